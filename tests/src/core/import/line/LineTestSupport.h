#pragma once

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/line/KesaLineImportReader.h"

#include <gtest/gtest.h>

// A collector and the line dispatch, with short ways to look at what was read.
struct LineImport {
    KesaDataImport collector;
    KesaLineImportReader reader;

    bool read(const char* text, const QString& path = {}) { return read(QByteArray(text), path); }
    bool read(const QByteArray& bytes, const QString& path = {}) { return reader.importData(collector, bytes, path); }

    size_t activityCount() const { return collector.activities().size(); }
    const Activity& activity(size_t index = 0) const { return *collector.activities().at(index); }
    const TrackPointVector& track(size_t index = 0) const
    {
        static const TrackPointVector none;
        const TrackPointVector* points = activity(index).track();
        return points ? *points : none;
    }
};

// "2008-06-05 10:46:01" as UTC.
inline platform::Date utc(const char* text)
{
    return *dateWithTimestamp(QString::fromLatin1(text) + QStringLiteral(" +0000"));
}

// Seconds from the first point's time to each point's time.
inline std::vector<double> secondsFromFirst(const TrackPointVector& track)
{
    std::vector<double> seconds;
    for (const TrackPoint& point : track)
        seconds.push_back(point.timeStamp()->timeIntervalSinceDate(*track.front().timeStamp()));
    return seconds;
}
