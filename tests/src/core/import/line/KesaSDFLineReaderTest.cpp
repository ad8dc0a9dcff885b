/*
 * Feeds SDF text through the line dispatch and checks the single activity that comes out. The
 * [HEADER] section supplies the start, the duration and the summary values, the [POINTS] section
 * the track. Samples either state their own date or count seconds from the header's start, so what
 * the header holds decides which samples can be read at all.
 */
#include "LineTestSupport.h"

#include "src/core/import/line/KesaSDFLineReader.h"
#include "support/TestSupport.h"

#include <QFile>

TEST(KesaSDFLineReader, TimeStamps)
{
    struct Case { const char* date; const char* time; std::optional<QString> stamp; };
    // The day comes first, so 05.06.2008 is 5 June and 05.13.2008 fails for its month 13. Seconds
    // may follow a point or a colon, and single-digit days and months are padded in the result.
    const Case cases[] = {
        {"05.06.2008", "10:46.01", "2008-06-05 10:46:01"}, {"5.6.2008", "10:46:01", "2008-06-05 10:46:01"},
        {"05.13.2008", "10:46:01", {}},                    {"32.06.2008", "10:46:01", {}},
        {"05.06", "10:46:01", {}},                         {"xx.06.2008", "10:46:01", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(QString::fromLatin1(c.date), QString::fromLatin1(c.time)),
                  c.stamp)
            << c.date << " " << c.time;
    EXPECT_EQ(KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(QStringLiteral("05.06.2008 10:46.01")),
              QStringLiteral("2008-06-05 10:46:01"));
    // Date and time are parted by exactly one space; a second one makes the whole stamp
    // unreadable.
    EXPECT_EQ(KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(QStringLiteral("05.06.2008  10:46.01")), std::nullopt);
}

TEST(KesaSDFLineReader, HeaderAndSamplesMakeOneActivity)
{
    QFile file(testsupport::fixturePath(QStringLiteral("import/line/run.sdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LineImport import;
    ASSERT_TRUE(import.read(file.readAll()));
    // Stops the test here on failure, since activity() and track() below reach for the first
    // activity.
    ASSERT_EQ(import.activityCount(), 1u);
    const Activity& activity = import.activity();
    EXPECT_EQ(activity.location(), QStringLiteral("Lakeside loop"));
    // AVGHR 15 is no heart rate; the later AVGHR line is taken.
    EXPECT_EQ(activity.averageHeartrate(), 141);
    EXPECT_EQ(activity.minHeartrate(), 95);
    EXPECT_EQ(activity.maxHeartrate(), 172);
    EXPECT_EQ(activity.duration(), 3600);
    EXPECT_EQ(activity.distance(), 10500);

    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 3u); // the line with day 32 and the unknown tag give none
    EXPECT_EQ(track[0].timeStamp(), utc("2008-06-05 10:46:01"));
    EXPECT_DOUBLE_EQ(track[0].latitude(), 60.1699);
    // A missing value becomes 0 here and fails the comparison, where reading an empty optional
    // would be undefined.
    EXPECT_DOUBLE_EQ(track[1].speed().value_or(0), 3.6);
    EXPECT_DOUBLE_EQ(track[1].distance().value_or(0), 14);
    EXPECT_EQ(track[2].heartrate(), 150);
    EXPECT_DOUBLE_EQ(track[2].distance().value_or(0), 28);
    EXPECT_DOUBLE_EQ(track[2].speed().value_or(0), 3.7);
}

TEST(KesaSDFLineReader, HeaderOnlyFiles)
{
    // Only AVGHR in the header: the activity info holds that alone; with a DURATION and a DATE but
    // no samples the activity has no track.
    LineImport import;
    // STARTTIME dates the activity just as DATE does in the other tests.
    ASSERT_TRUE(import.read("[HEADER]\nAVGHR=130\nSTARTTIME=01.02.2010 07:00.00\nDURATION=1800\n[POINTS]\n"));
    ASSERT_EQ(import.activityCount(), 1u);
    EXPECT_EQ(import.activity().date(), utc("2010-02-01 07:00:00"));
    EXPECT_EQ(import.activity().averageHeartrate(), 130);
    EXPECT_EQ(import.activity().maxHeartrate(), std::nullopt);
    EXPECT_EQ(import.activity().duration(), 1800);
    EXPECT_FALSE(import.activity().hasTrackData());

    LineImport noDuration;
    // A start alone is not enough: with neither samples nor a duration there is no activity to
    // make.
    EXPECT_FALSE(noDuration.read("[HEADER]\nDATE=01.02.2010 07:00.00\n[POINTS]\n"));
    LineImport noSections;
    // The same kind of parameters without the section lines are not taken for an SDF file.
    EXPECT_FALSE(noSections.read("NAME=x\nDATE=01.02.2010 07:00.00\nDURATION=1800\n"));
}

TEST(KesaSDFLineReader, TimedSamplesCountFromTheStart)
{
    // MONITORLOG lines are a second apart, the one without a heart rate included.
    LineImport import;
    ASSERT_TRUE(import.read("[HEADER]\nDATE=05.06.2008 10:46.01\n[POINTS]\n"
                            "\"MONITORLOG\",120\n\"MONITORLOG\",\n\"MONITORLOG\",122\n"
                            "\"ALTHR\",10,350,125\n"));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 4u);
    // ALTHR states its own offset, 10 seconds from the start, while MONITORLOG lines count up by
    // position. The empty second line still uses up second 1, so the value 122 lands on second 2.
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 1, 2, 10}));
    EXPECT_EQ(track[0].timeStamp(), utc("2008-06-05 10:46:01"));
    EXPECT_EQ(track[1].heartrate(), std::nullopt);
    EXPECT_EQ(track[2].heartrate(), 122);
    EXPECT_EQ(track[3].heartrate(), 125);
    EXPECT_DOUBLE_EQ(track[3].altitude(), 350);

    // Without a start, timed samples are not read.
    LineImport noStart;
    // Both kinds of sample need the header's start, even ALTHR with its explicit offset; with none
    // readable and no duration, the file is refused.
    EXPECT_FALSE(noStart.read("[HEADER]\n[POINTS]\n\"MONITORLOG\",120\n\"ALTHR\",10,350,125\n"));
}
