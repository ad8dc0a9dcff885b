/*
 * Builds Polar exercise files as text, reads them through LineImport and checks the points that
 * come out; the SMode and start time decoders are also called directly. The time of a sample is
 * not in the file: it follows from StartTime, Interval and the sample's place in [HRData], so most
 * tests compare seconds from the first point. Points closer than two seconds to the last one kept
 * are left out, which is why there can be fewer points than samples.
 */
#include "LineTestSupport.h"

#include "src/core/import/line/KesaHRMLineReader.h"
#include "support/TestSupport.h"

#include <QFile>

namespace {

// An exercise file with the given Interval and SMode and these HRData lines.
QByteArray hrm(int interval, const char* smode, const QStringList& samples, const char* extra = "")
{
    QString text = QStringLiteral("[Params]\nDate=20090412\nStartTime=10:15:30.0\nInterval=%1\n").arg(interval);
    // An empty smode leaves the line out altogether; the tests that do so give a heart rate alone
    // in each sample.
    if (*smode)
        text += QStringLiteral("SMode=%1\n").arg(QString::fromLatin1(smode));
    // Goes in ahead of [HRData], so an extra section such as [IntTimes] must bring its own heading
    // and final line break.
    text += QString::fromLatin1(extra);
    text += QStringLiteral("[HRData]\n") + samples.join(u'\n') + u'\n';
    return text.toUtf8();
}

QStringList repeated(const char* line, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString::fromLatin1(line);
    return lines;
}

} // namespace

TEST(KesaHRMLineReader, SModeAndStart)
{
    struct Case { const char* text; bool speed, cadence, altitude, power, metric; };
    // The first four digits switch on speed, cadence, altitude and power, and a 1 in the eighth
    // place means units that are not metric. Four digits are enough, with metric as the default;
    // with three, no column is switched on, not even those given.
    const Case cases[] = {
        {"11100000", true, true, true, false, true}, {"00011001", false, false, false, true, false},
        {"1111", true, true, true, true, true},       {"111", false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const auto mode = KesaHRMLineReader::decodePolarSMode(QString::fromLatin1(c.text));
        EXPECT_EQ(std::tuple(mode.haveSpeed, mode.haveCadence, mode.haveAltitude, mode.havePower, mode.metricUnits),
                  std::tuple(c.speed, c.cadence, c.altitude, c.power, c.metric))
            << c.text;
    }
    struct StartCase { const char* date; const char* time; std::optional<platform::Date> start; };
    // Text after the time and fractions of a second are ignored, and the hour may have one digit.
    // A date of seven digits or with month 13 gives no start.
    const StartCase starts[] = {
        {"20090412", "10:15:30.0 Uhr", utc("2009-04-12 10:15:30")},
        {"20090412", "9:05:00.5", utc("2009-04-12 09:05:00")},
        {"2009041", "10:15:30", {}},
        {"20091312", "10:15:30", {}},
    };
    for (const auto& c : starts)
        EXPECT_EQ(KesaHRMLineReader::makeTimestampFromPolarDate(QString::fromLatin1(c.date), QString::fromLatin1(c.time)),
                  c.start)
            << c.date << " " << c.time;
}

TEST(KesaHRMLineReader, SamplesLieAnIntervalApartAndAtLeastTwoSeconds)
{
    LineImport everyFive;
    ASSERT_TRUE(everyFive.read(hrm(5, "", repeated("120", 100))));
    std::vector<double> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(5.0 * i);
    EXPECT_EQ(secondsFromFirst(everyFive.track()), expected);
    EXPECT_EQ(everyFive.track().front().timeStamp(), utc("2009-04-12 10:15:30"));

    LineImport everySecond;
    ASSERT_TRUE(everySecond.read(hrm(1, "", repeated("120", 5))));
    // Samples at 0, 1, 2, 3 and 4 s: those at 1 and 3 s are too close to the point before them.
    EXPECT_EQ(secondsFromFirst(everySecond.track()), (std::vector<double>{0, 2, 4}));
}

TEST(KesaHRMLineReader, RRIntervals)
{
    // Beats at 0, 1, 2 and 2.5 s: the points at 1 and 2.5 s lie less than 2 s after the last one.
    LineImport import;
    ASSERT_TRUE(import.read(hrm(238, "", {"1000", "1000", "500", "500"})));
    const TrackPointVector& track = import.track();
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 2}));
    // The rate is 60000 divided by the milliseconds: 1000 gives 60. The point at 2 s comes from
    // the third sample, so its 500 gives 120.
    EXPECT_EQ(track[0].heartrate(), 60);
    EXPECT_EQ(track[1].heartrate(), 120);

    // An interval of 0 ms or less has no rate and no length: the sample is passed over.
    LineImport zero;
    ASSERT_TRUE(zero.read(hrm(238, "", {"0", "-5", "1000", "1000", "1000"})));
    // 0 and -5 do not move the clock, so the three beats of 1000 ms lie at 0, 1 and 2 s and the
    // middle one is left out.
    EXPECT_EQ(secondsFromFirst(zero.track()), (std::vector<double>{0, 2}));
    EXPECT_EQ(zero.track()[0].heartrate(), 60);
}

TEST(KesaHRMLineReader, SpeedDistanceAndUnits)
{
    struct Case { const char* smode; double speed; };
    // Speeds are in tenths, so 250 is 25.0: 25 / 3.6 m/s in km/h, or 25 * 0.44704 = 11.176 m/s in
    // miles per hour when the eighth digit is 1.
    for (const auto& c : {Case{"10000000", 25.0 / 3.6}, Case{"10000001", 11.176}}) {
        LineImport import;
        ASSERT_TRUE(import.read(hrm(5, c.smode, {"120\t250", "121\t250"})));
        const TrackPointVector& track = import.track();
        ASSERT_EQ(track.size(), 2u) << c.smode;
        EXPECT_NEAR(track[0].speed().value_or(0), c.speed, 1e-9) << c.smode;
        // The distance grows by speed times the interval with every sample.
        EXPECT_NEAR(track[1].distance().value_or(0), 2 * 5 * c.speed, 1e-9) << c.smode;
    }
}

TEST(KesaHRMLineReader, NotesLapsAndSections)
{
    QFile file(testsupport::fixturePath(QStringLiteral("import/line/intervals.hrm")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LineImport import;
    ASSERT_TRUE(import.read(file.readAll()));
    const Activity& activity = import.activity();
    EXPECT_EQ(activity.plainNotes(), QStringLiteral("Hill repeats\nlegs heavy"));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 3u); // the second [Params] section is not read again
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 300, 600}));
    EXPECT_EQ(track[0].cadence(), 80);
    EXPECT_DOUBLE_EQ(track[1].altitude(), 355);
    EXPECT_EQ(track[2].speed(), std::nullopt);
    // The lap of 600 s marks the first point after it; the point at 600 s is not after it.
    EXPECT_FALSE(track[2].isSplitPoint());
}

TEST(KesaHRMLineReader, ALapEndsAtTheFirstPointAfterIt)
{
    LineImport import;
    // Samples lie at 0, 250, 500 and 750 s, so the lap end at 600 s falls between the last two.
    ASSERT_TRUE(import.read(hrm(250, "", repeated("120", 4), "[IntTimes]\n0:10:00.0\t120\n")));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 4u);
    EXPECT_FALSE(track[2].isSplitPoint()); // 500 s
    EXPECT_TRUE(track[3].isSplitPoint());  // 750 s
    // The offset leads from the point back to the true lap end, here -150 s, so the exact time is
    // not lost.
    EXPECT_DOUBLE_EQ(track[3].timeStampOffset(), 600.0 - 750.0);
}

TEST(KesaHRMLineReader, FilesThatAreNotRead)
{
    // Each text has one defect. Both files lacking a [Params] entry still hold a usable sample, so
    // the missing entry alone stops the read.
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"interval 204", hrm(204, "", {"120", "121"})},
        {"no values", hrm(5, "", {"x", ""})},
        {"no start", "[Params]\nInterval=5\n[HRData]\n120\n"},
        {"no interval", "[Params]\nDate=20090412\nStartTime=10:15:30\n[HRData]\n120\n"},
    };
    for (const auto& c : cases) {
        LineImport import;
        EXPECT_FALSE(import.read(c.bytes)) << c.name;
        // A failed read must also leave the collector empty, without a half-built activity.
        EXPECT_EQ(import.activityCount(), 0u) << c.name;
    }
}
