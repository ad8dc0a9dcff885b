#pragma once

// FIT files of made-up activities for the benchmarks that import many of them.

#include "platform/foundation/values/Date.h"
#include "src/core/import/fit/KesaFitProfile.h"
#include "tests/support/FitFileWriter.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <string>

namespace benchfit {

// One FIT file of an activity: `minutes` of 1 s records on a winding route from (latitude,
// longitude) starting at `start`, with a lap each ten minutes; a ride or a run.
inline QByteArray fitActivity(int minutes, double latitude, double longitude, double speed, int seed, double start,
                              bool ride)
{
    using namespace fitwriter;
    namespace F = KesaFitField;
    enum : uint8_t { kFileId, kRecord, kLap, kSession, kActivity };
    FitFileWriter w;
    const int64_t first = fitTime(platform::Date(start));
    w.define(kFileId, KesaFitMesgFileId, profile::fileId());
    w.data(kFileId, {{F::FileId::type, int64_t(KesaFitValue::fileActivity)},
                     {F::FileId::manufacturer, int64_t(1)},
                     {F::FileId::serialNumber, int64_t(1000 + seed)},
                     {F::FileId::timeCreated, first}});
    w.define(kRecord, KesaFitMesgRecord, profile::record());
    w.define(kLap, KesaFitMesgLap, profile::lap());
    // The records are laid out here (the writer's general form is slow for thousands).
    std::string records;
    const auto put = [&records](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) records.push_back(char(value >> (8 * i)));
    };
    const int points = minutes * 60;
    records.reserve(size_t(points) * 26);
    double distance = 0;
    for (int i = 0; i < points; ++i) {
        const double heading = std::sin((i + seed * 97) / 300.0) * 3.0 + i / 5000.0 + seed;
        const double pace = 1.0 + 0.15 * std::sin((i + seed) / 700.0);
        latitude += std::cos(heading) * speed * pace / 111195.0;
        longitude += std::sin(heading) * speed * pace / 75800.0;
        distance += speed * pace;
        records.push_back(char(kRecord));
        put(uint64_t(first + i), 4);
        put(uint64_t(uint32_t(int32_t(latitude * 2147483648.0 / 180.0))), 4);
        put(uint64_t(uint32_t(int32_t(longitude * 2147483648.0 / 180.0))), 4);
        put(uint64_t((400 + 50 * std::sin((i + seed) / 900.0) + 500) * 5), 2);
        put(uint64_t(120 + (i / 60 + seed) % 45), 1);
        put(uint64_t(80 + (i + seed) % 9), 1);
        put(uint64_t(distance * 100), 4);
        put(uint64_t(speed * pace * 1000), 2);
        put(uint64_t(150 + (i * 7 + seed) % 120), 2);
        put(18, 1);
    }
    w.raw(records);
    for (int lap = 0; lap * 600 < points; ++lap) {
        const int64_t lapStart = first + lap * 600, lapEnd = first + std::min(points, (lap + 1) * 600);
        w.data(kLap, {{F::timestamp, lapEnd},
                      {F::Lap::startTime, lapStart},
                      {F::Lap::totalElapsedTime, (lapEnd - lapStart) * 1000},
                      {F::Lap::totalTimerTime, (lapEnd - lapStart) * 1000}});
    }
    w.define(kSession, KesaFitMesgSession, profile::session());
    w.data(kSession, {{F::timestamp, first + points},
                      {F::Session::startTime, first},
                      {F::Session::sport, int64_t(ride ? 2 : 1)},
                      {F::Session::totalElapsedTime, int64_t(points) * 1000},
                      {F::Session::totalTimerTime, int64_t(points) * 1000},
                      {F::Session::totalDistance, int64_t(distance * 100)}});
    w.define(kActivity, KesaFitMesgActivity, profile::activity());
    w.data(kActivity, {{F::timestamp, first + points}, {F::Activity::numSessions, int64_t(1)}});
    return w.bytes();
}

} // namespace benchfit
