#pragma once

// A training log of 10,000 activities, each with a short track file (60 points), written once per
// benchmark run into a temporary folder by the store's package writer.

#include "tests/support/TrackSamples.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/KesaDataPackage.h"

#include <QTemporaryDir>

namespace benchdocument {

constexpr int kActivities = 10000;

inline TrackPointVector smallTrack(double start)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 60; ++i)
        samples.push_back({.t = double(i),
                           .offset = double(i),
                           .latitude = 47.0 + i * 1e-4,
                           .longitude = 8.0 + i * 1e-4,
                           .altitude = 400,
                           .distance = i * 5.0,
                           .speed = 5.0,
                           .temperature = 20.0,
                           .heartrate = 120 + i % 10,
                           .cadence = 80,
                           .power = 200});
    return testsupport::trackOfSamples(samples, start);
}

// Activity i of the large document: a small track starting i days after a fixed date, 10,000 + i
// metres in an hour, its track flags, extents and start and end places worked out.
inline ActivityPtr dailyActivity(int i)
{
    const double start = 600000000.0 + i * 86400.0;
    ActivityPtr activity = Activity::activityWithTrack(smallTrack(start));
    activity->setDate(platform::Date(start));
    activity->setDistance(10000.0 + i);
    activity->setDuration(3600.0);
    activity->updateTrackFlags();
    // As an import leaves it: the track's extents and its start and end places stored (a tile
    // draws its track from them).
    activity->recalculateExtentsAndStartEndLocation();
    return activity;
}

// Writes a package of `count` such activities, a day apart, at path; false when the write failed.
// Writes a new package at path holding the activities, a display mode of 0 or more stored in its
// settings; false when the write failed.
inline bool writePackageOfActivities(const QString& path, const std::vector<ActivityPtr>& activities, int displayMode = -1)
{
    KesaData data;
    if (displayMode >= 0) data.preferences()->setDisplayMode(displayMode);
    data.addActivitiesNotUndoable(activities);
    for (const ActivityPtr& a : activities) {
        a->setSummaryIsDirty(true);
        a->setTrackIsDirty(true);
    }
    KesaDataPackageSave::Options options;
    options.sync = false;
    auto save = data.package().prepareSave(path, true);
    return save->write(options);
}

// A display mode of 0 or more is stored in the document's settings.
inline bool writeLargeDocument(const QString& path, int count = kActivities, int displayMode = -1)
{
    std::vector<ActivityPtr> activities;
    activities.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ActivityPtr a = dailyActivity(i);
        a->setLocation(QStringLiteral("Place %1").arg(i % 50));
        activities.push_back(a);
    }
    return writePackageOfActivities(path, activities, displayMode);
}

// The package's path; name is its file name in the run's temporary folder.
inline const QString& largeDocumentPath(const QString& name = QStringLiteral("Large.kesa"))
{
    static QTemporaryDir folder;
    static const QString path = [&] {
        const QString p = folder.path() + QLatin1Char('/') + name;
        writeLargeDocument(p);
        return p;
    }();
    return path;
}

} // namespace benchdocument
