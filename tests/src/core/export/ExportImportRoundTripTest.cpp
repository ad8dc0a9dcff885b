// What the export writes, the importers read back: the points with their values, the laps and
// (in TCX, whose time-only points carry them) the forced stops. The demo files import too.

#include "src/core/export/KesaTrackExport.h"
#include "src/core/export/KesaDemoFileCreator.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/store/KesaData.h"

#include <gtest/gtest.h>

#include <QBuffer>

using platform::Date;

namespace {

// 2020-05-01T10:00:00Z
constexpr double kStart = 610020000.0;

// Twelve points ten seconds and 12.5 m apart. The split points at 4 and 8 cut them into laps
// starting at points 0, 4 and 8, and the stop at 6 lies inside the middle lap, so a stop mistaken
// for a lap start would show up as a wrong count.
ActivityPtr runWithLapsAndAStop()
{
    TrackPointVector track;
    // Heart rate rises by one per point and cadence cycles through 80, 81 and 82, so an import
    // that shifts points by one place fails the comparison. Multiples of 12.5 are exact in binary,
    // which lets the distances be compared with EXPECT_EQ.
    for (int i = 0; i < 12; ++i)
        track.push_back(TrackPoint::initWithGPSTime(Date(kStart + i * 10), 0, 47 + i * 1e-4, 8 + i * 5e-5, 400 + i,
                                                    i * 12.5, std::nullopt, std::nullopt, 120 + i, 80 + i % 3, std::nullopt));
    track[4].setIsSplitPoint(true);
    track[8].setIsSplitPoint(true);
    track[6].setIsForcedStop(true);
    ActivityPtr activity = Activity::activityWithTrack(std::move(track));
    activity->setDate(Date(kStart));
    activity->updateTrackFlags();
    return activity;
}

// Exports into memory and imports the same bytes, so no file name can hint at the format. The
// result is null unless exactly one activity came back; callers have to check it before use.
ActivityPtr roundTrip(const ActivityPtr& activity, KesaExportFormat format)
{
    KesaData document;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(exportActivitiesToStream(document, {activity}, buffer, format));
    KesaDataImport collector;
    collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
    EXPECT_TRUE(collector.importFromData(buffer.data()));
    if (collector.activities().size() != 1) return nullptr;
    ActivityPtr imported = collector.activities()[0];
    imported->makeTrackAvailableImmediately();
    return imported;
}

size_t lapCount(Activity& activity)
{
    return activity.lapsWithAthlete(nullptr, nullptr).size();
}

} // namespace

TEST(ExportImportRoundTrip, PointsLapsAndForcedStopsSurvive)
{
    const ActivityPtr original = runWithLapsAndAStop();
    for (KesaExportFormat format : {KesaExportFormatTCXActivities, KesaExportFormatGPX}) {
        SCOPED_TRACE(format == KesaExportFormatGPX ? "GPX" : "TCX");
        const ActivityPtr imported = roundTrip(original, format);
        ASSERT_TRUE(imported);
        const TrackPointVector& before = original->trackPoints();
        const TrackPointVector& after = imported->trackPoints();
        // Has to stop the test on a mismatch: the loop indexes both tracks by the size of the
        // first.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].timeStamp(), before[i].timeStamp());
            // The tolerance is far below the steps between neighbours, 1e-4 degrees of latitude
            // and 5e-5 of longitude, so a swapped point cannot pass.
            EXPECT_NEAR(after[i].latitude(), before[i].latitude(), 1e-6);
            EXPECT_NEAR(after[i].longitude(), before[i].longitude(), 1e-6);
            EXPECT_NEAR(after[i].altitudeRaw(), before[i].altitudeRaw(), 0.05);
            EXPECT_EQ(after[i].heartrate(), before[i].heartrate());
            EXPECT_EQ(after[i].cadence(), before[i].cadence());
            // A lap starts at every split point (the import also marks the first point, which
            // opens no lap of its own).
            if (i > 0) { EXPECT_EQ(after[i].isSplitPoint(), before[i].isSplitPoint()); }
            // GPX has one segment per activity: forced stops travel in TCX only.
            if (format == KesaExportFormatTCXActivities) {
                EXPECT_EQ(after[i].isForcedStop(), before[i].isForcedStop());
                EXPECT_EQ(after[i].distance(), before[i].distance());
            }
        }
        EXPECT_EQ(lapCount(*imported), lapCount(*original));
        // The fixed number is needed beside the comparison above, which would also hold if both
        // activities had lost their laps.
        EXPECT_EQ(lapCount(*imported), 3u);
    }
}

TEST(ExportImportRoundTrip, DemoFilesImportAsRecentActivities)
{
    const Date now = *Date::fromISO8601(QStringLiteral("2026-03-10T12:00:00Z"));
    const QList<QUrl> urls = KesaDemoFileCreator::demoFileURLs(now);
    ASSERT_EQ(urls.size(), 2);
    KesaDataImport collector;
    collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
    for (const QUrl& url : urls) EXPECT_TRUE(collector.importFromURL(url.toLocalFile()));
    // Both entries are indexed in the loop below, and their order is that of the imports: the
    // first file is dated one day before now, the second two days.
    ASSERT_EQ(collector.activities().size(), 2u);
    for (const auto& [activity, day] : {std::pair{collector.activities()[0], "2026-03-09"},
                                        std::pair{collector.activities()[1], "2026-03-08"}}) {
        ASSERT_TRUE(activity->date());
        EXPECT_TRUE(activity->date()->iso8601String().startsWith(QLatin1String(day)));
        EXPECT_GT(activity->numberOfTrackPoints(), 100);
        // Stops here when there is no lap data, since the next line dereferences it.
        ASSERT_TRUE(activity->originalLapData());
        EXPECT_EQ(activity->originalLapData()->size(), 2u);
    }
}
