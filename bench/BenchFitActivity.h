/*
 * Builds the file front to back: file id, records, laps, session, activity, with each message's
 * definition written before its data. Records are packed by hand and handed over as raw bytes, so
 * their order and widths must match profile::record(); the other messages go through the writer
 * field by field. The distance reached by the record loop becomes the session's total.
 */
#pragma once

// FIT files of made-up activities for the benchmarks that import many of them.

#include "bench/BenchRoute.h"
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
    // Local message numbers: define ties each to a layout, and later data refers to the layout by
    // this number.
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
    // Appends the low size bytes, lowest first: put(300, 2) adds 0x2C, 0x01. Higher bytes are
    // dropped.
    const auto put = [&records](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) records.push_back(char(value >> (8 * i)));
    };
    const int points = minutes * 60;
    // 26 bytes a record: one header byte and 25 bytes of fields, as put below.
    records.reserve(size_t(points) * 26);
    double distance = 0;
    for (const testsupport::Sample& sample : benchroute::windingRoute(points, latitude, longitude, speed, seed)) {
        distance = *sample.distance;
        records.push_back(char(kRecord));
        put(uint64_t(first + int64_t(sample.t)), 4);
        // Degrees become semicircles, 2^31 to 180 degrees, so 47 gives 560731841. Going through
        // int32_t keeps the two's complement bits of southern and western values.
        put(uint64_t(uint32_t(int32_t(sample.latitude * 2147483648.0 / 180.0))), 4);
        put(uint64_t(uint32_t(int32_t(sample.longitude * 2147483648.0 / 180.0))), 4);
        // Stored in fifths of a metre above -500 m: 400 m gives 4500.
        put(uint64_t((sample.altitude + 500) * 5), 2);
        put(uint64_t(*sample.heartrate), 1);
        put(uint64_t(*sample.cadence), 1);
        put(uint64_t(distance * 100), 4);
        put(uint64_t(*sample.speed * 1000), 2);
        put(uint64_t(*sample.power), 2);
        put(uint64_t(*sample.temperature), 1);
    }
    w.raw(records);
    // The last lap may be short: 25 minutes give laps starting at 0, 600 and 1200 s, the third
    // ending at 1500.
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
