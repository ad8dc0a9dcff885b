#pragma once

// A small text format for the pipeline's tests and benchmark, read by a fake reader that hands
// what it read to the import sink, so that detection, the controller and post-processing can be
// tested without any real file format:
//
//   TEST-ACTIVITY start=<seconds since 2001> points=<n> [fit] [type=<id or name>] [rr] [laps] [alt=<m>]
//   TEST-LOG date=<seconds since 2001> weight=<kg>
//
// one activity or athlete-log entry a line: n points one second apart (none: a 600 s activity
// without track) at the altitude given (400 m), "fit" marks it read from a FIT file, "rr" adds R-R
// data, "laps" one device lap. A file whose first line is neither is not recognised.

#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportReader.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <cmath>
#include <functional>

namespace importtest {

inline const QByteArray kActivityLine = QByteArrayLiteral("TEST-ACTIVITY");
inline const QByteArray kLogLine = QByteArrayLiteral("TEST-LOG");

// One activity line.
inline QByteArray activityLine(double start, int points, const QByteArray& extra = {})
{
    QByteArray line = kActivityLine + " start=" + QByteArray::number(start, 'f', 0) + " points=" + QByteArray::number(points);
    if (!extra.isEmpty()) line += ' ' + extra;
    return line + '\n';
}

inline QByteArray logLine(double date, double weight)
{
    return kLogLine + " date=" + QByteArray::number(date, 'f', 0) + " weight=" + QByteArray::number(weight) + '\n';
}

inline bool readActivityLines(KesaImportSink& sink, const QByteArray& data)
{
    if (!data.startsWith(kActivityLine) && !data.startsWith(kLogLine)) return false;
    for (const QByteArray& line : data.split('\n')) {
        if (line.startsWith(kLogLine)) {
            double date = 0, weight = 0;
            for (const QByteArray& word : line.split(' ')) {
                if (word.startsWith("date=")) date = word.mid(5).toDouble();
                else if (word.startsWith("weight=")) weight = word.mid(7).toDouble();
            }
            auto item = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(date));
            item->setWeight(weight);
            sink.addAthleteLogEntry(item);
            continue;
        }
        if (!line.startsWith(kActivityLine)) continue;
        double start = 0, altitude = 400;
        int points = 0;
        ImportedActivity activity;
        bool laps = false;
        for (const QByteArray& word : line.split(' ')) {
            if (word.startsWith("start=")) start = word.mid(6).toDouble();
            else if (word.startsWith("points=")) points = word.mid(7).toInt();
            else if (word == "fit") activity.info.fitSport = 1;
            else if (word.startsWith("type=")) activity.info.activityType = QString::fromUtf8(word.mid(5));
            else if (word == "rr") activity.info.rrData = QByteArray("\xe8\x03\xe8\x03", 4);
            else if (word == "laps") laps = true;
            else if (word.startsWith("alt=")) altitude = word.mid(4).toDouble();
        }
        if (laps)
            activity.laps.push_back(platform::ValueDictionary{{kKesaLapTotalTimeKey, 60.0}, {kKesaLapDistanceKey, 100.0}});
        if (points == 0) {
            activity.summary.duration = 600;
            activity.summary.distance = 1000;
            sink.addSummaryActivity(platform::Date(start), activity);
            continue;
        }
        // Positions differ between activities (the import hash does not read time stamps).
        const double latitude = 46.0 + std::fmod(start / 3600.0, 100.0) * 0.01;
        const double longitude = 8.0 + std::fmod(std::floor(start / 86400.0), 1000.0) * 1e-3;
        for (int i = 0; i < points; ++i)
            activity.addPoint({.timeStamp = platform::Date(start + i),
                                                     .latitude = latitude + i * 1e-4, .longitude = longitude + i * 1e-5,
                                                     .altitude = altitude, .distance = i * 3.0, .speed = 3.0,
                                                     .heartrate = 120 + i % 7});
        sink.addImportedActivity(activity);
    }
    return true;
}

// A reader for the format above. `name` is its format name; every call is counted.
class FakeReader : public KesaImportReader {
public:
    explicit FakeReader(QString name = QStringLiteral("fake"), QByteArray recognisedPrefix = kActivityLine)
        : m_name(std::move(name)), m_prefix(std::move(recognisedPrefix))
    {
    }
    QString formatName() const override { return m_name; }
    bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) override
    {
        ++calls;
        paths.append(localPath);
        if (onImport) onImport();
        if (m_prefix == kActivityLine) return readActivityLines(sink, data);
        if (!data.startsWith(m_prefix)) return false;
        return true;
    }
    bool importDictionary(KesaImportSink&, const platform::ValueDictionary& object) override
    {
        ++dictionaryCalls;
        return object.contains(m_name);
    }

    std::atomic<int> calls{0};
    int dictionaryCalls = 0;
    QStringList paths;
    std::function<void()> onImport; // runs inside every importData call (on the import thread)

private:
    QString m_name;
    QByteArray m_prefix;
};

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(data) == data.size();
}

} // namespace importtest
