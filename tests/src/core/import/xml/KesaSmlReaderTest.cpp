#include "src/core/import/xml/KesaSmlReader.h"

#include "XMLReaderTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace xmltest;

namespace {

// Reads a document the way the root dispatch hands it on: the sml form when it has a header and
// samples, else the older multi-root form (wrapped in one root).
bool importSamples(KesaSmlReader& reader, const QByteArray& bytes)
{
    const bool sml = bytes.contains("<sml>");
    const BRXMLDocument document = sml ? parse(bytes) : parseWrapped(bytes);
    const BRXMLElement root = document.rootElement();
    if (sml) {
        return reader.importSuuntoMovescount2XML(root.findNodeWithPath({"sml", "DeviceLog", "Header"}), {}, {},
                                                 root.findNodeWithPath({"sml", "DeviceLog", "Samples"}),
                                                 root.findNodeWithPath({"sml", "DeviceLog", "R-R"}));
    }
    return reader.importSuuntoMovescount2XML(
        root.findNodeWithPath({"fixroot", "header"}), root.findNodeWithPath({"fixroot", "samples"}),
        root.findNodeWithPath({"fixroot", "Laps"}), root.findNodeWithPath({"fixroot", "Samples"}),
        root.findNodeWithPath({"fixroot", "R-R"}));
}

bool importSamples(KesaDataImport& collector, const QByteArray& bytes)
{
    KesaSmlReader reader(collector);
    return importSamples(reader, bytes);
}

} // namespace

TEST(KesaSmlReader, SamplesWithPausesLapsAndUnitConversions)
{
    for (bool preferBarometric : {false, true}) {
        SCOPED_TRACE(preferBarometric);
        auto collector = makeCollector();
        collector->setPreferBarometricElevationReading(preferBarometric);
        ASSERT_TRUE(importSamples(*collector, fixture("sml/events.sml")));
        ASSERT_EQ(collector->activities().size(), 1u);
        const Activity& run = *collector->activities()[0];
        const platform::Date start = utc("2015-07-01T08:00:00Z"); // DateTime without zone: local
        EXPECT_EQ(run.duration(), 180);
        EXPECT_EQ(run.distance(), 600);
        EXPECT_EQ(run.calories(), 100); // 420 kJ
        EXPECT_FALSE(run.compressedRRData().isEmpty());

        // The two samples of the first second are one point; the sample during the pause is
        // skipped; the one that resumes is a forced stop; the last is timed by its Time because
        // its UTC text is the header's.
        const double seconds[] = {0, 60, 120, 130, 150, 180};
        ASSERT_EQ(run.trackPoints().size(), std::size(seconds));
        for (size_t i = 0; i < std::size(seconds); ++i) {
            SCOPED_TRACE(i);
            const TrackPoint& p = point(run, i);
            EXPECT_EQ(p.timeStamp(), start.dateByAddingTimeInterval(seconds[i]));
            EXPECT_EQ(p.isSplitPoint(), i == 1 || i == 2);
            EXPECT_EQ(p.isForcedStop(), i == 4);
        }
        const TrackPoint& first = point(run, 0);
        EXPECT_NEAR(first.latitude(), 57.29578, 1e-5); // 1 rad
        EXPECT_NEAR(first.longitude(), 0.2 * 180 / std::numbers::pi, 1e-9);
        EXPECT_EQ(first.heartrate(), 150);              // 2.5 Hz
        EXPECT_NEAR(*first.temperature(), 20, 1e-9);    // 293.15 K
        EXPECT_EQ(first.speed(), 3.0);                  // from the second sample of the second
        EXPECT_EQ(first.cadence(), 90);                 // 1.5 Hz
        EXPECT_EQ(first.altitudeRaw(), preferBarometric ? 40 : 45);

        // Two interval laps of 60 s each (the second ends at 120 s absolute) and the rest.
        ASSERT_EQ(lapCount(run), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lap(run, i), (platform::ValueDictionary{{QStringLiteral("totalTime"), 60.0},
                                                             {QStringLiteral("distance"), 200.0},
                                                             {QStringLiteral("calories"), 33}}));
        }
    }
}

TEST(KesaSmlReader, OlderFormWithGapStopsLapsAndRRData)
{
    auto collector = makeCollector();
    ASSERT_TRUE(importSamples(*collector, fixture("sml/multiroot.xml")));
    ASSERT_EQ(collector->activities().size(), 1u);
    const Activity& activity = *collector->activities()[0];
    // Recorded every second: the gap of 3 s marks a stop, the gap of 2 s does not.
    const double seconds[] = {0, 1, 3, 6};
    ASSERT_EQ(activity.trackPoints().size(), std::size(seconds));
    for (size_t i = 0; i < std::size(seconds); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = point(activity, i);
        EXPECT_EQ(p.timeStamp(), utc("2013-01-10T12:00:00Z").dateByAddingTimeInterval(seconds[i]));
        EXPECT_EQ(p.isForcedStop(), i == 3);
        // Laps of 3 s, then a stop lap and 3 s more.
        EXPECT_EQ(p.isSplitPoint(), i == 2 || i == 3);
        // No sample has a heart rate: it comes from the R-R intervals (500 ms).
        EXPECT_EQ(p.heartrate(), 120);
    }
    EXPECT_EQ(point(activity, 0).altitudeRaw(), 12); // GPS altitude
    // The unknown activity type does not lose the R-R data.
    EXPECT_FALSE(activity.compressedRRData().isEmpty());
    ASSERT_EQ(lapCount(activity), 2u);
    EXPECT_EQ(lap(activity, 0), (platform::ValueDictionary{{QStringLiteral("totalTime"), 3.0},
                                                          {QStringLiteral("distance"), 15.0}}));
    EXPECT_EQ(lap(activity, 1), (platform::ValueDictionary{{QStringLiteral("totalTime"), 4.0},
                                                          {QStringLiteral("distance"), 22.0}}));
}

TEST(KesaSmlReader, PoolSwimLengthsAreResetForEveryFile)
{
    auto collector = makeCollector();
    KesaSmlReader reader(*collector);
    const QByteArray swim = fixture("sml/pool-swim.sml");
    ASSERT_TRUE(importSamples(reader, swim));
    // The same swim a day later through the same reader: its lengths do not start from the
    // previous file's last turn.
    ASSERT_TRUE(importSamples(reader, QByteArray(swim).replace("2015-07-02", "2015-07-03")));
    ASSERT_EQ(collector->activities().size(), 2u);
    for (const auto& activity : collector->activities()) {
        SCOPED_TRACE(activity->date()->timeIntervalSinceReferenceDate);
        EXPECT_TRUE(activity->trackPoints().empty());
        EXPECT_EQ(activity->duration(), 90);
        struct Length {
            double seconds, totalTime;
            const char* stroke;
        };
        const Length lengths[] = {{30, 30, "Breaststroke"}, {62, 32, "Breaststroke"}, {90, 28, "Freestyle"}};
        ASSERT_EQ(lapCount(*activity), std::size(lengths));
        for (size_t i = 0; i < std::size(lengths); ++i) {
            SCOPED_TRACE(i);
            const platform::ValueDictionary length = lap(*activity, i);
            EXPECT_EQ(length.value(QStringLiteral("timestamp")).toDate(),
                      activity->date()->dateByAddingTimeInterval(lengths[i].seconds));
            EXPECT_EQ(length.value(QStringLiteral("totalTime")).toDouble(), lengths[i].totalTime);
            EXPECT_EQ(length.value(QStringLiteral("distance")).toDouble(), 25); // the pool's length
            EXPECT_TRUE(length.value(QStringLiteral("isActiveExercise")).toBool());
            EXPECT_EQ(length.value(QStringLiteral("exerciseDescription")).toString(), lengths[i].stroke);
        }
    }
}

TEST(KesaSmlReader, SampleTimes)
{
    // Header time in UTC; samples timed by UTC, by Time, or not at all.
    const QByteArray xml = "<header><DateTime>2015-07-01T08:00:00Z</DateTime></header><samples>"
                           "<sample><UTC>2015-07-01T08:00:00Z</UTC><Time>5</Time><Distance>1</Distance></sample>"
                           "<sample><UTC>2015-07-01T08:00:10Z</UTC><Time>7</Time><Distance>2</Distance></sample>"
                           "<sample><UTC>2015-07-01T10:00:20</UTC><Time>15</Time><Distance>3</Distance></sample>"
                           "<sample><UTC>2015-07-01T10:00:30</UTC><Distance>4</Distance></sample>"
                           "<sample><Distance>5</Distance></sample>"
                           "</samples>";
    auto collector = makeCollector();
    ASSERT_TRUE(importSamples(*collector, xml));
    ASSERT_EQ(collector->activities().size(), 1u);
    const Activity& activity = *collector->activities()[0];
    struct Expected {
        double seconds, distance;
    };
    const Expected expected[] = {{5, 1}, {10, 2}, {15, 3}, {30, 4}};
    ASSERT_EQ(activity.trackPoints().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(point(activity, i).timeStamp(), utc("2015-07-01T08:00:00Z").dateByAddingTimeInterval(expected[i].seconds));
        EXPECT_EQ(point(activity, i).distance(), expected[i].distance);
    }
}

TEST(KesaSmlReader, StrokeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Butterfly", "SWIM:Butterfly"},      {"BACKSTROKE", "SWIM:Backstroke"}, {"Breaststroke", "SWIM:Breaststroke"},
        {"breaststoke", "SWIM:Breaststroke"}, {"Freestyle", "SWIM:Freestyle"},   {"drill", "SWIM:Drill"},
        {"Medley", "SWIM:None"},              {"", "SWIM:None"},
    };
    for (const auto& [style, key] : cases) {
        SCOPED_TRACE(style);
        EXPECT_EQ(KesaSmlReader::swimStrokeKey(QString::fromLatin1(style)), QString::fromLatin1(key));
    }
}

TEST(KesaSmlReader, HeaderAloneIsRecognisedWithoutActivity)
{
    auto collector = makeCollector();
    EXPECT_TRUE(importSamples(*collector, "<header><Duration>10</Duration></header>"));
    EXPECT_TRUE(collector->activities().empty());
}
