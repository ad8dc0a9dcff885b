#include "src/core/import/xml/KesaSportsDataReader.h"

#include "XMLReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

void importRuns(KesaDataImport& collector, const QByteArray& bytes)
{
    const BRXMLDocument document = parse(bytes);
    BRXMLElement root = document.rootElement();
    KesaSportsDataReader(collector).importNikePlusSportsData(
        root.isElementNodeWithName("plusService") ? root.findNodeWithPath({"plusService", "sportsData"}) : root);
}

} // namespace

TEST(KesaSportsDataReader, RunFromSummaryAndSampledDistances)
{
    auto collector = makeCollector();
    importRuns(*collector, fixture("sportsdata/run.xml"));
    ASSERT_EQ(collector->activities().size(), 1u);
    const Activity& run = *collector->activities()[0];
    EXPECT_EQ(run.date(), utc("2008-04-18T02:51:37Z"));
    EXPECT_EQ(run.location(), u"Lunch run");
    EXPECT_DOUBLE_EQ(*run.distance(), 3.1 * 1609.344);
    EXPECT_EQ(run.duration(), 40);
    EXPECT_EQ(run.calories(), 310);

    // Samples every 10 s in miles; "bad" leaves a gap. Heart rates share the distances' interval
    // (0 is no contact); the cadence list is sampled every 5 s and is not used.
    struct Expected {
        double seconds;
        double miles;
        std::optional<int64_t> heartrate;
    };
    const Expected expected[] = {{0, 0.0, std::nullopt}, {10, 0.02, 140}, {20, 0.05, 145}, {40, 0.1, 155}};
    ASSERT_EQ(run.trackPoints().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = point(run, i);
        EXPECT_EQ(p.timeStamp(), utc("2008-04-18T02:51:37Z").dateByAddingTimeInterval(expected[i].seconds));
        EXPECT_DOUBLE_EQ(*p.distance(), expected[i].miles * 1609.344);
        EXPECT_EQ(p.heartrate(), expected[i].heartrate);
        EXPECT_EQ(p.cadence(), std::nullopt);
        EXPECT_FALSE(p.hasValidCoordinate());
    }

    // The whole run is one lap; a summary heart rate of 20 is left out.
    ASSERT_EQ(lapCount(run), 1u);
    const platform::ValueDictionary summary = lap(run, 0);
    EXPECT_EQ(summary.value(QStringLiteral("totalTime")).toDouble(), 40);
    EXPECT_EQ(summary.value(QStringLiteral("avgHeartrate")).toInt(), 151);
    EXPECT_EQ(summary.value(QStringLiteral("maxHeartrate")).toInt(), 172);
    EXPECT_FALSE(summary.contains(QStringLiteral("minHeartrate")));
}

TEST(KesaSportsDataReader, StartTimesNeedAZone)
{
    struct Case {
        const char* text;
        std::optional<platform::Date> date;
    };
    const Case cases[] = {
        {"2008-04-17T19:51:37-07:00", utc("2008-04-18T02:51:37Z")},
        {"2008-04-17T19:51:37+0200", utc("2008-04-17T17:51:37Z")},
        {"2008-04-17T19:51:37", std::nullopt},
        {"2008-04-17T19:51:37Z", utc("2008-04-17T19:51:37Z")},
        {"yesterday evening at seven", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KesaSportsDataReader::runStartDate(QString::fromLatin1(c.text)), c.date);
    }
}

TEST(KesaSportsDataReader, RunsWithoutDistanceListOrUsableStart)
{
    // In a wrapper: a run in kilometres without samples, one whose start has no zone (skipped),
    // one without duration (skipped) and one timed by the element's own startTime.
    const QByteArray xml =
        "<plusService><sportsData><runSummary><time>2009-01-01T10:00:00+01:00</time><duration>600000</duration>"
        "<distance>2.5</distance></runSummary></sportsData>"
        "<sportsData><runSummary><time>2009-01-02T10:00:00</time><duration>600000</duration></runSummary></sportsData>"
        "<sportsData><runSummary><time>2009-01-03T10:00:00+01:00</time></runSummary></sportsData>"
        "<sportsData><startTime>2009-01-04T10:00:00+01:00</startTime><runSummary><duration>60000</duration>"
        "<distance unit=\"mi\">1</distance></runSummary>"
        "<extendedDataList><extendedData dataType=\"distance\" intervalType=\"time\" intervalUnit=\"min\" "
        "intervalValue=\"1\">0, 1</extendedData></extendedDataList></sportsData></plusService>";
    auto collector = makeCollector();
    importRuns(*collector, xml);
    ASSERT_EQ(collector->activities().size(), 2u);
    const Activity& first = *collector->activities()[0];
    EXPECT_TRUE(first.trackPoints().empty());
    EXPECT_EQ(first.date(), utc("2009-01-01T09:00:00Z"));
    EXPECT_EQ(first.distance(), 2500);
    EXPECT_EQ(first.duration(), 600);
    // A list timed in minutes is not a distance list: a track-less activity.
    const Activity& second = *collector->activities()[1];
    EXPECT_TRUE(second.trackPoints().empty());
    EXPECT_EQ(second.date(), utc("2009-01-04T09:00:00Z"));
    EXPECT_DOUBLE_EQ(*second.distance(), 1609.344);
}
