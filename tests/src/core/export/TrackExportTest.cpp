/*
 * Builds activities in memory, exports them as GPX, TCX activities, TCX courses or CSV, and checks
 * the resulting text. Most tests go through a helper that writes to a memory buffer and returns
 * the text; the tests of files and of write errors call the export functions directly.
 * Expectations come from fixture files, from fragments searched in the text, or from a second
 * program that parses the exported file. The locale test changes settings of the whole process and
 * puts them back at its end, so tests that run after it see the usual number formats.
 */
#include "src/core/export/KesaTrackExport.h"

#include "src/core/store/KesaData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QLocale>

#include <clocale>
#include <string>

#include <tuple>

using platform::Date;

namespace {

// 2020-05-01T10:00:00Z
constexpr double kTrackStart = 610020000.0;

// Seconds count from kTrackStart, so 10 gives 10:00:10. Latitude and longitude of zero stand for a
// point without position, an altitude of zero for one without altitude, and an empty distance for
// a track that recorded none.
TrackPoint point(double seconds, double latitude, double longitude, double altitude, std::optional<double> distance,
                 std::optional<int64_t> heartrate)
{
    return TrackPoint::initWithGPSTime(Date(kTrackStart + seconds), 0, latitude, longitude, altitude, distance,
                                       std::nullopt, std::nullopt, heartrate, std::nullopt, std::nullopt);
}

// A small run: a first point with every common channel, a split point, a forced stop without
// altitude, and a point without position that carries the running-dynamics channels.
ActivityPtr smallRun()
{
    TrackPointVector track;
    track.push_back(TrackPoint::initWithGPSTime(Date(kTrackStart), 0, 47.1, 8.2, 410.5, 0.0, 2.5, 18.5, 120, 80, 200));
    track.push_back(point(10, 47.1001, 8.2001, 411, 15.0, 125));
    // The setters on track.back() change the point pushed last, so they have to stay directly
    // behind its push_back.
    track.back().setIsSplitPoint(true);
    track.back().setCadence(82);
    track.push_back(point(30, 47.1002, 8.2002, 0, 30.0, 130));
    track.back().setIsForcedStop(true);
    track.push_back(point(40, 0, 0, 0, 40.0, 131));
    track.back().setVerticalOscillation(0.085);
    track.back().setStanceTime(0.25);
    track.back().setLeftRightBalance(51);
    track.back().setGearInfoFrontNumber(2, 50, 5, 17);
    ActivityPtr activity = Activity::activityWithTrack(std::move(track));
    activity->setDate(Date(kTrackStart));
    activity->setActivityTypeId(QStringLiteral("Running"));
    // The ampersand and angle brackets here, and both kinds of quotes in the notes, make the
    // export escape them in XML.
    activity->setLocation(QStringLiteral("Park & <Lake>"));
    activity->setNotes(platform::Value(QStringLiteral("A 'quick' \"run\"")));
    activity->setDuration(40.0);
    activity->setDistance(40.0);
    activity->updateTrackFlags();
    // The laps as the model keeps them (their values are the calculations' business).
    std::vector<LapMetricsPtr> laps;
    // The laps share point 1, the split point: the first runs from 0 to 1, the second from 1 to 3.
    // Their durations, 10 + 30, and distances, 15 + 25, add up to the 40 s and 40 m set on the
    // activity.
    for (auto [start, end, duration, distance, maxSpeed, calories] :
         {std::tuple{0, 1, 10.0, 15.0, 1.5, 2}, std::tuple{1, 3, 30.0, 25.0, 2.5, 3}}) {
        // The size is read before the new lap is added, so the numbers passed are 1 and then 2.
        laps.push_back(LapMetrics::lapMetricsWithActivity(activity.get(), start, end, int64_t(laps.size()) + 1));
        laps.back()->setDuration(duration);
        laps.back()->setDistance(distance);
        laps.back()->setMaxSpeed(maxSpeed);
        laps.back()->setCalories(calories);
    }
    activity->setLaps(std::move(laps));
    return activity;
}

// A failed export is reported with its error text but does not end the test; the caller still gets
// whatever was written up to then.
QString exported(KesaData& data, const std::vector<ActivityPtr>& activities, KesaExportFormat format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::Error error;
    EXPECT_TRUE(exportActivitiesToStream(data, activities, buffer, format, &error)) << error.description().toStdString();
    return QString::fromUtf8(buffer.data());
}

} // namespace

// What one export writes, byte for byte: declarations, indentation, number forms, escaped names
// and notes, laps, the two time-only points before a forced stop, and which points each format
// leaves out.
TEST(TrackExport, GoldenTextsOfASmallRun)
{
    KesaData data;
    const ActivityPtr run = smallRun();
    const std::pair<KesaExportFormat, const char*> cases[] = {
        {KesaExportFormatGPX, "small-run.gpx"},
        {KesaExportFormatTCXActivities, "small-run.tcx"},
        {KesaExportFormatTCXCourses, "small-run-course.tcx"},
        {KesaExportFormatCSV, "small-run.csv"},
    };
    for (const auto& [format, fixture] : cases) {
        QFile expected(testsupport::fixturePath(QStringLiteral("export/%1").arg(fixture)));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << fixture;
        // The fixture is opened without text mode, so line endings are compared too. On a mismatch
        // the fixture name tells which format differs.
        EXPECT_EQ(exported(data, {run}, format).toStdString(), expected.readAll().toStdString()) << fixture;
    }
}

TEST(TrackExport, SportNamesOnlyRunningAndBiking)
{
    KesaData data;
    const ActivityPtr run = smallRun();
    for (const auto& [type, sport] : {std::pair{"Biking", "<Activity Sport=\"Biking\">"},
                                      std::pair{"Running", "<Activity Sport=\"Running\">"},
                                      std::pair{"Walking", "<Activity Sport=\"Other\">"},
                                      std::pair{"", "<Activity Sport=\"Other\">"}}) {
        // The same activity is given a new type in each round. Walking and the empty type both
        // have to come out as Other.
        run->setActivityTypeId(QString::fromLatin1(type));
        EXPECT_TRUE(exported(data, {run}, KesaExportFormatTCXActivities).contains(QLatin1String(sport))) << type;
    }
}

// The steps build on each other: each changes the type or location of the same run and leaves the
// other as the step before set it.
TEST(TrackExport, TrackNamesAndCourseNames)
{
    KesaData data;
    const ActivityPtr run = smallRun();
    EXPECT_EQ(encodedLocationAndActivityType(data, *run), "Park & <Lake> ---- Running");
    run->setActivityTypeId(QString());
    EXPECT_EQ(encodedLocationAndActivityType(data, *run), "Park & <Lake>");
    run->setActivityTypeId(QStringLiteral("Running"));
    run->setLocation(QString());
    // The separator stays in front of the type when the location is missing, whereas a missing
    // type drops it, as the case before shows.
    EXPECT_EQ(encodedLocationAndActivityType(data, *run), "---- Running");
    // Without a location the GPX track has no name, type or not.
    EXPECT_FALSE(exported(data, {run}, KesaExportFormatGPX).contains(QLatin1String("<name>")));
    // A course without location or route is named by its date.
    EXPECT_EQ(TCXCourseName(*run), "2020-05-01T10:00:00Z");
    run->setActivityTypeId(QString());
    // With neither location nor type the result is a null string, which isNull tells apart from an
    // empty one.
    EXPECT_TRUE(encodedLocationAndActivityType(data, *run).isNull());
}

// Laps follow the split points: three after the first point make four laps, each starting at its
// first point; GPX laps are numbered on across activities.
TEST(TrackExport, LapsFromSplitPoints)
{
    KesaData data;
    TrackPointVector track;
    // Points lie ten seconds apart, so the split points 2, 4 and 6 fall on 10:00:20, 10:00:40 and
    // 10:01:00, the lap starts expected in the TCX text.
    for (int i = 0; i < 8; ++i) track.push_back(point(i * 10, 47 + i * 1e-4, 8 + i * 1e-4, 400, i * 20.0, 120));
    for (int i : {2, 4, 6}) track[size_t(i)].setIsSplitPoint(true);
    // The track is passed without std::move because it is shifted and used again for the second
    // activity; the first has to keep its own times.
    const ActivityPtr first = Activity::activityWithTrack(track);
    for (TrackPoint& p : track) p.offsetTimeStamp(3600);
    const ActivityPtr second = Activity::activityWithTrack(track);

    const QString tcx = exported(data, {first}, KesaExportFormatTCXActivities);
    EXPECT_EQ(tcx.count(QLatin1String("<Lap StartTime=")), 4);
    for (const char* start : {"2020-05-01T10:00:00Z", "2020-05-01T10:00:20Z", "2020-05-01T10:00:40Z", "2020-05-01T10:01:00Z"})
        EXPECT_TRUE(tcx.contains(QStringLiteral("<Lap StartTime=\"%1\">").arg(start))) << start;

    const QString gpx = exported(data, {first, second}, KesaExportFormatGPX);
    // Three indexes for each of the two activities, 0 to 2 and 3 to 5: GPX has one for each split
    // point, while the TCX text above has four laps for a single activity.
    for (int index = 0; index < 6; ++index)
        EXPECT_TRUE(gpx.contains(QStringLiteral("<index>%1</index>").arg(index))) << index;
    EXPECT_FALSE(gpx.contains(QLatin1String("<index>6</index>")));
    // The last split point of the second activity: 60 s into the track plus the offset of 3600 s.
    EXPECT_TRUE(gpx.contains(QLatin1String("<startTime>2020-05-01T11:01:00Z</startTime>")));
}

// Values of a thousand and more are written as plain numbers in every format, with a decimal point
// and no thousands separator, also while the program runs under a German locale.
TEST(TrackExport, LargeValuesAreNeverGrouped)
{
    const char* const numeric = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the pointer refers
    // to.
    const std::string savedNumeric = numeric ? numeric : "C";
    const QLocale savedLocale;
    // The C library's numbers German where the system has the locale; Qt's always.
    testsupport::setGermanNumericLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TrackPointVector track;
    track.push_back(
        TrackPoint::initWithGPSTime(Date(kTrackStart), 0, 47.1, 8.2, 1012.25, 12000.0, 4.5, 18.5, 150, 85, 1010));
    // The point ends at 12345.6 m while the lap below is given 12345.678 m, so the two
    // DistanceMeters elements can be told apart in the TCX text.
    track.push_back(TrackPoint::initWithGPSTime(Date(kTrackStart + 3725.25), 0, 47.2, 8.3, 1234.5, 12345.6, 5.5, 19.5,
                                                160, 90, 1234));
    ActivityPtr run = Activity::activityWithTrack(std::move(track));
    run->setDate(Date(kTrackStart));
    run->setActivityTypeId(QStringLiteral("Running"));
    run->setDuration(3725.25);
    run->setDistance(12345.6);
    run->updateTrackFlags();
    std::vector<LapMetricsPtr> laps{LapMetrics::lapMetricsWithActivity(run.get(), 0, 1, 1)};
    laps.back()->setDuration(3725.25);
    laps.back()->setDistance(12345.678);
    laps.back()->setCalories(1500);
    run->setLaps(std::move(laps));
    KesaData data;
    // The fragment for 1012.25 is left open after 1012.2, so it accepts one decimal or two. In CSV
    // the duration has one decimal, and 3725.25 becomes 3725.2 there.
    const std::pair<KesaExportFormat, std::vector<const char*>> cases[] = {
        {KesaExportFormatGPX, {"<ele>1234.5</ele>", "<ele>1012.2", "<gpxdata:hr>160<"}},
        {KesaExportFormatTCXActivities,
         {"<TotalTimeSeconds>3725.25</TotalTimeSeconds>", "<DistanceMeters>12345.678000</DistanceMeters>",
          "<Calories>1500</Calories>", "<AltitudeMeters>1234.500</AltitudeMeters>",
          "<DistanceMeters>12345.600000</DistanceMeters>", "<Watts>1234</Watts>"}},
        {KesaExportFormatTCXCourses, {"<TotalTimeSeconds>3725.25</TotalTimeSeconds>", "<AltitudeMeters>1234.500<"}},
        {KesaExportFormatCSV, {";1234.50;", ";12345.6;", ";1234;", ";3725.2;"}},
    };
    for (const auto& [format, expected] : cases) {
        const QString text = exported(data, {run}, format);
        SCOPED_TRACE(text.toStdString());
        for (const char* part : expected) EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
        // Catches both 12345,6 and 12,345. The CSV columns are separated by semicolons, so they do
        // not trigger it.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\d,\\d")))) << "a decimal comma or a group";
        // Looks for one to three digits, a separator, three digits and then a decimal mark, as in
        // 12.345,6 or 12'345.6. A plain 12345.678000 does not match, since no word boundary lies
        // inside its digits.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b\\d{1,3}[.\\x{2019}' ]\\d{3}[.,]\\d"))))
            << "a grouped number";
    }
    // Reached even when a check above fails, because those are all EXPECT; an ASSERT would return
    // early and leave the German locale to the following tests.
    QLocale::setDefault(savedLocale);
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
}

// An activity without recorded distances gets TCX distances measured along its coordinates; a point
// without position adds nothing to them.
TEST(TrackExport, DistancesMeasuredWhenTheTrackHasNone)
{
    KesaData data;
    TrackPointVector track;
    track.push_back(point(0, 47.0, 8.0, 400, std::nullopt, 120));
    track.push_back(point(10, 47.001, 8.0, 400, std::nullopt, 120)); // about 111 m north
    track.push_back(point(20, 0, 0, 0, std::nullopt, 120));
    track.push_back(point(30, 47.002, 8.0, 400, std::nullopt, 120));
    const ActivityPtr activity = Activity::activityWithTrack(track);
    activity->updateTrackFlags();
    const QString tcx = exported(data, {activity}, KesaExportFormatTCXActivities);
    const QRegularExpression distance(QStringLiteral("<DistanceMeters>([0-9.]+)</DistanceMeters>"));
    std::vector<double> distances;
    for (auto it = distance.globalMatch(tcx); it.hasNext();) distances.push_back(it.next().captured(1).toDouble());
    // The first is the lap's (no lap values: one lap of the model's own), then one per point.
    ASSERT_GE(distances.size(), 4u);
    // Counted from the end, so the lap distance in front of the points does not matter. The size
    // check above keeps end() - 4 inside the vector.
    const std::vector<double> points(distances.end() - 4, distances.end());
    EXPECT_DOUBLE_EQ(points[0], 0);
    EXPECT_NEAR(points[1], 111.2, 0.5);
    // The point without position repeats the distance reached before it.
    EXPECT_DOUBLE_EQ(points[2], points[1]);
    // Measured from the second point straight to the fourth, another 0.001 degrees north. Had the
    // zero coordinates been taken as a place, the sum would run to thousands of kilometres.
    EXPECT_NEAR(points[3], 222.4, 1.0);
}

namespace {

// A device that takes a few bytes and then fails, as a full disk does.
class FailingDevice : public QIODevice {
public:
    // Opened on construction, since QIODevice refuses writes to a device that is not open for
    // writing.
    FailingDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // A block that would pass 100 bytes in total is refused whole: after 80 bytes, a block of
        // 30 returns -1 and the count stays at 80.
        if (m_written + length > 100) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += length;
        return length;
    }

private:
    qint64 m_written = 0;
};

} // namespace

TEST(TrackExport, WriteErrorsAreReportedAndLeaveNoPartialFile)
{
    KesaData data;
    const ActivityPtr run = smallRun();

    FailingDevice device;
    platform::Error error;
    EXPECT_FALSE(exportActivitiesToStream(data, {run}, device, KesaExportFormatGPX, &error));
    EXPECT_TRUE(error.isSet());

    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("run.gpx"));
    EXPECT_TRUE(exportActivities(data, {run}, path, KesaExportFormatGPX, &error));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The closing tag at the very end shows that the text was written completely.
    EXPECT_TRUE(written.readAll().endsWith("</gpx>\n"));
    // Replacing: the old file goes whole; nothing else is left in the folder.
    EXPECT_TRUE(exportActivities(data, {run}, path, KesaExportFormatCSV, &error));
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    // The path still ends in .gpx, but the format argument alone decides what is written.
    EXPECT_TRUE(replaced.readAll().startsWith("timestamp;"));
    // A temporary file left behind by either export would appear in this list.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("run.gpx")});

    // A folder that does not exist: an error and no file.
    platform::Error missing;
    const QString nowhere = QDir(folder).filePath(QStringLiteral("missing/run.gpx"));
    EXPECT_FALSE(exportActivities(data, {run}, nowhere, KesaExportFormatGPX, &missing));
    EXPECT_TRUE(missing.isSet());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// Another program reads the exported tracks: the same points, the same first and last times.
TEST(TrackExport, GpsbabelReadsTheExportedTracks)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) GTEST_SKIP() << "gpsbabel is not installed";

    KesaData data;
    TrackPointVector track;
    // Fifty points five seconds apart: the last is 49 * 5 = 245 s after the start, hence 10:04:05
    // below.
    for (int i = 0; i < 50; ++i)
        track.push_back(TrackPoint::initWithGPSTime(Date(kTrackStart + i * 5), 0, 47 + i * 1e-4, 8 + i * 2e-4, 400 + i,
                                                    i * 15.0, 3.0, std::nullopt, 130 + i % 7, 85, std::nullopt));
    track[20].setIsSplitPoint(true);
    // The stop puts time-only points into the TCX text as well, yet the other program still has to
    // list exactly 50 points.
    track[30].setIsForcedStop(true);
    const ActivityPtr activity = Activity::activityWithTrack(track);
    activity->updateTrackFlags();

    const QString folder = testsupport::temporaryFolder();
    for (const auto& [format, gpsbabelFormat] :
         {std::pair{KesaExportFormatGPX, "gpx"}, std::pair{KesaExportFormatTCXActivities, "gtrnctr"}}) {
        SCOPED_TRACE(gpsbabelFormat);
        const QString path = QDir(folder).filePath(QStringLiteral("track.%1").arg(gpsbabelFormat));
        const QString csv = path + QStringLiteral(".csv");
        ASSERT_TRUE(exportActivities(data, {activity}, path, format));
        QProcess process;
        // Reads tracks from the exported file and writes them as CSV with a header line; utc=0
        // keeps the times in UTC, whatever the zone of the machine.
        process.start(gpsbabel, {QStringLiteral("-t"), QStringLiteral("-i"), QString::fromLatin1(gpsbabelFormat),
                                 QStringLiteral("-f"), path, QStringLiteral("-o"), QStringLiteral("unicsv,utc=0"),
                                 QStringLiteral("-F"), csv});
        // Also false when the program could not be started, so the exit code is read only after a
        // finished run.
        ASSERT_TRUE(process.waitForFinished(testsupport::workDeadlineMs()));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Carriage returns are removed so that the last column of each line carries none, and
        // empty parts are skipped so that the final newline does not count as a point.
        QStringList lines = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QStringList header = lines.takeFirst().split(QLatin1Char(','));
        // Columns are found by name, so their place may differ between the two formats.
        const qsizetype date = header.indexOf(QStringLiteral("Date")), time = header.indexOf(QStringLiteral("Time"));
        ASSERT_GE(date, 0);
        ASSERT_GE(time, 0);
        EXPECT_EQ(lines.size(), 50);
        const auto stamp = [&](const QString& line) {
            const QStringList fields = line.split(QLatin1Char(','));
            // value() gives an empty string for a missing field, so a short line fails the
            // comparison instead of reading past the list.
            return fields.value(date) + QLatin1Char(' ') + fields.value(time);
        };
        EXPECT_EQ(stamp(lines.first()), "2020/05/01 10:00:00");
        EXPECT_EQ(stamp(lines.last()), "2020/05/01 10:04:05");
    }
}
