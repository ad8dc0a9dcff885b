/*
 * Runs fitlog workbooks through KesaFitlogReader and checks what the collector then holds. The
 * fixture workbook covers an activity with a track, one with only a summary and an empty one,
 * which is kept only on request. A small workbook built in the last test shows where category and
 * name end up under each combination of options. Options are set on the collector before the
 * import.
 */
#include "src/core/import/xml/KesaFitlogReader.h"

#include "XMLReaderTestSupport.h"
#include "src/core/model/KesaWeatherData.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

void importWorkbook(KesaDataImport& collector, const QByteArray& bytes)
{
    // The document stays in a local because the nodes found in it are used until the import
    // returns.
    const BRXMLDocument document = parse(bytes);
    KesaFitlogReader(collector).importFitlogActivities(
        document.rootElement().findNodeWithPath({"FitnessWorkbook", "AthleteLog", "Activity"}));
}

} // namespace

TEST(KesaFitlogReader, ActivitiesWithTrackAndFromSummary)
{
    auto collector = makeCollector();
    importWorkbook(*collector, fixture("fitlog/workbook.fitlog"));
    // The third activity has no duration and no points: left out without importEmptyActivities.
    ASSERT_EQ(collector->activities().size(), 2u);

    const Activity& run = *collector->activities()[0];
    EXPECT_EQ(run.date(), utc("2014-05-01T08:00:00Z"));
    ASSERT_EQ(run.trackPoints().size(), 3u); // the point with only "tm" is skipped
    EXPECT_EQ(point(run, 0).heartrate(), 120);
    EXPECT_TRUE(point(run, 0).hasValidCoordinate());
    // A point without position lies at 0/0, which counts as none; offsets keep their fraction.
    const TrackPoint& noPosition = point(run, 1);
    // Half a second past 08:05:00, this is the first point not earlier than the second lap's
    // start, hence the split checked below.
    EXPECT_EQ(noPosition.timeStamp(), utc("2014-05-01T08:05:00.5Z"));
    EXPECT_FALSE(noPosition.hasValidCoordinate());
    EXPECT_EQ(noPosition.heartrate(), 145);
    EXPECT_EQ(noPosition.cadence(), 86);
    EXPECT_EQ(noPosition.power(), 210);
    // "1,50" is not a number: no heart rate rather than a wrong one.
    EXPECT_EQ(point(run, 2).heartrate(), std::nullopt);
    EXPECT_EQ(point(run, 2).distance(), 2000);
    // Laps starting at 08:00:00 and 08:05:00 split at the first points not earlier.
    EXPECT_TRUE(point(run, 1).isSplitPoint());

    EXPECT_EQ(run.duration(), 600);
    EXPECT_EQ(run.distance(), 2000);
    EXPECT_EQ(run.calories(), 150);
    EXPECT_EQ(run.location(), u"Riverside");
    EXPECT_EQ(run.tags(), QStringList{QStringLiteral("Morning loop")});
    EXPECT_EQ(run.plainNotes(), u"Cold start");
    EXPECT_EQ(run.weatherData()->condition(), u"clear"); // "Frosty" wins over the text
    EXPECT_EQ(run.weatherData()->temperature(), 4.5);
    // The lap without StartTime gives neither a split nor lap values.
    ASSERT_EQ(lapCount(run), 2u);
    const platform::ValueDictionary first = lap(run, 0);
    const std::pair<const char*, double> expected[] = {
        {"totalTime", 300}, {"distance", 1000},  {"calories", 70},  {"avgHeartrate", 140}, {"maxHeartrate", 155},
        {"avgCadence", 85}, {"maxCadence", 90}, {"avgPower", 200}, {"maxPower", 310},
    };
    // Values are read as doubles, so the check does not depend on whether a lap value was stored
    // as an integer or a fraction.
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(first.value(QString::fromLatin1(key)).toDouble(), value);
    }
    // Only two values are stored for this lap: those it lacks are left out of the dictionary
    // rather than entered as 0.
    EXPECT_EQ(lap(run, 1).size(), 2);

    const Activity& summaryOnly = *collector->activities()[1];
    EXPECT_TRUE(summaryOnly.trackPoints().empty());
    EXPECT_EQ(summaryOnly.date(), utc("2014-05-02T09:00:00Z"));
    EXPECT_EQ(summaryOnly.duration(), 1800);
    EXPECT_EQ(summaryOnly.distance(), 5000);
    EXPECT_EQ(summaryOnly.calories(), 400);
    EXPECT_EQ(summaryOnly.weatherData()->condition(), u"rain"); // unmapped "Windy", then the text
    // A lap is kept even though this activity has no point at which to split.
    EXPECT_EQ(lapCount(summaryOnly), 1u);
}

TEST(KesaFitlogReader, EmptyActivitiesOnlyWhenWanted)
{
    auto collector = makeCollector();
    // Has to be set before the import, since the reader decides while reading whether to keep an
    // activity without duration and points.
    collector->setImportEmptyActivities(true);
    importWorkbook(*collector, fixture("fitlog/workbook.fitlog"));
    ASSERT_EQ(collector->activities().size(), 3u);
    EXPECT_EQ(collector->activities()[2]->date(), utc("2014-05-03T09:00:00Z"));
}

TEST(KesaFitlogReader, CategoryAndNameGoWhereTheOptionsSay)
{
    struct Case {
        const char* name;
        unsigned categoryOption;
        bool nameAsRoute;
        bool withLocation;
        QString location, route;
        QStringList tags;
    };
    // Option 2 makes the category a tag; the name is then dropped unless it is wanted as route.
    // With 0 or 1 the name itself becomes the tag. As a route, the name moves to the location when
    // the activity has none, and the route stays empty.
    const Case cases[] = {
        {"category as tag, name not read", 2, false, true, "Riverside", {}, {"Running"}},
        {"name as tag", 0, false, true, "Riverside", {}, {"Morning loop"}},
        {"name as tag beside a type", 1, false, false, {}, {}, {"Morning loop"}},
        {"name as route", 0, true, true, "Riverside", "Morning loop", {}},
        {"name as location when there is none", 0, true, false, "Morning loop", {}, {}},
        {"name as route, category as tag", 2, true, true, "Riverside", "Morning loop", {"Running"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The duration of 60 s keeps the activity from counting as empty, so it is imported
        // without the setting for empty activities.
        const QByteArray xml = QByteArray("<FitnessWorkbook><AthleteLog><Activity StartTime=\"2014-05-01T08:00:00Z\">"
                                          "<Duration TotalSeconds=\"60\"/><Name>Morning loop</Name>")
                             + (c.withLocation ? "<Location Name=\"Riverside\"/>" : "")
                             + "<Category Name=\"Running\"/></Activity></AthleteLog></FitnessWorkbook>";
        auto collector = makeCollector();
        collector->setFitlogCategoryImportOption(c.categoryOption);
        collector->setImportFitlogNameAsRoute(c.nameAsRoute);
        importWorkbook(*collector, xml);
        ASSERT_EQ(collector->activities().size(), 1u);
        const Activity& activity = *collector->activities()[0];
        EXPECT_EQ(activity.location(), c.location);
        EXPECT_EQ(activity.route(), c.route);
        // Tags are optional; value_or lets an activity without tags match the empty list in the
        // table.
        EXPECT_EQ(activity.tags().value_or(QStringList()), c.tags);
    }
}
