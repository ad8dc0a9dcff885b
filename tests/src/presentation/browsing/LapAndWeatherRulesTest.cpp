/*
 * Checks the decisions behind the lap view and the weather popover as plain values, without a
 * view: tables of cases go through the rule functions and the results are compared. Small helpers
 * build numbered laps and groups of condition names, and one test runs the same functions on the
 * groups from the preferences. The fixture tests then drive a popover model through fetch, answer,
 * failure and closing against a local server. They share the one forecast manager of the process,
 * so the fixture configures it before a test and clears it afterwards. Answers arrive only while
 * the event loop runs, hence the waits with runUntil.
 */
#include "src/presentation/browsing/LapViewRules.h"
#include "src/presentation/browsing/WeatherDetailsModel.h"
#include "src/presentation/browsing/WeatherViewRules.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/weather/BRWeatherForecastManager.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace LapViewRules;
using namespace WeatherViewRules;

// Makes laps of ten indexes each with numbers from 1: a count of 3 gives 0 to 9, 10 to 19 and 20
// to 29, numbered 1, 2 and 3. They have no activity, so tests should ask them for little more than
// their number.
std::vector<LapMetricsPtr> lapsNumbered(int count)
{
    std::vector<LapMetricsPtr> laps;
    for (int i = 0; i < count; ++i) laps.push_back(LapMetrics::lapMetricsWithActivity(nullptr, i * 10, i * 10 + 9, i + 1));
    return laps;
}

TEST(LapGrid, ShapeAndSizeFollowTheNumberOfLaps)
{
    const platform::Size item{180, 98};
    const double scroller = 15;
    const platform::Size current{300, 200};
    struct Case {
        size_t laps;
        int columns, rows;
    };
    // Up to three laps stand in one column. From four on there are two columns and half as many
    // rows, rounded up, so 5 laps need 3 rows. Rows stop at 4: 9 and 300 laps both get 2 by 4, and
    // the rest is reached by scrolling.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {5, 2, 3}, {6, 2, 3}, {7, 2, 4}, {9, 2, 4}, {300, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laps);
        ASSERT_EQ(gridShape(c.laps), (GridShape{c.columns, c.rows}));
        const std::optional<GridResize> resize = gridResize(c.laps, item, scroller, current);
        ASSERT_TRUE(resize);
        // One point lies between neighbouring items, and the scroller and a fixed border come on
        // top. For 4 laps the width is 2 * 180 + 1 + 15 + 16 = 392 and the height 2 * 98 + 1 + 8 =
        // 205. Against the current 300 by 200 the changes are 92 and 5.
        const double width = c.columns * 180 + (c.columns - 1) + scroller + 16;
        const double height = c.rows * 98 + (c.rows - 1) + 8;
        EXPECT_EQ(resize->collectionSize, (platform::Size{width, height}));
        EXPECT_EQ(resize->widthChange, width - 300);
        EXPECT_EQ(resize->heightChange, height - 200);
    }
    // No laps: the grid keeps the size it was made with.
    EXPECT_FALSE(gridShape(0));
    EXPECT_FALSE(gridResize(0, item, scroller, current));
}

TEST(LapDetails, HiddenPartRowsLetTheRowsBelowMoveUp)
{
    // Rows 30 points apart (y down); the shift of each row for the given flags.
    const double y[] = {10, 40, 70, 100};
    struct Case {
        std::vector<bool> shown;
        std::vector<double> shifts; // of the shown rows; hidden rows 0
    };
    // A shown row moves up by 30 for each hidden row above it, and with y down that is a negative
    // shift. In the fourth case rows 0 and 2 are hidden, so row 1 moves by -30 and row 3 by -60.
    // Hidden rows report 0, so with nothing shown the whole answer is zeros.
    const Case cases[] = {
        {{true, true, true, true}, {0, 0, 0, 0}},
        {{false, false, true, false}, {0, 0, -60, 0}}, // only the group: into the exercise row's place
        {{true, false, true, true}, {0, 0, -30, -30}},
        {{false, true, false, true}, {0, -30, 0, -60}},
        {{false, false, false, false}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<PartRow> rows;
        for (size_t i = 0; i < 4; ++i) rows.push_back({bool(c.shown[i]), y[i]});
        EXPECT_EQ(partRowShifts(rows), c.shifts);
    }
}

TEST(LapDetails, PartRowsFollowTheTypesWords)
{
    // A type without any part words hides all four rows, and a null type must give the same
    // answer. The group name alone is enough for hasPartDetails() and shows just the third row.
    KesaActivityType none;
    EXPECT_FALSE(none.hasPartDetails());
    EXPECT_EQ(partRowsShown(&none), (std::vector<bool>{false, false, false, false}));
    KesaActivityType groupOnly;
    groupOnly.setExerciseGroupName(QStringLiteral("Set group"));
    EXPECT_TRUE(groupOnly.hasPartDetails());
    EXPECT_EQ(partRowsShown(&groupOnly), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(partRowsShown(nullptr), (std::vector<bool>{false, false, false, false}));
}

TEST(LapDetails, PagingStopsAtBothEndsAndTitlesNameThePartAndNumber)
{
    LapPager pager(lapsNumbered(3), QStringLiteral("Lap"));
    EXPECT_EQ(pager.menuTitles(), (QStringList{QStringLiteral("Lap 1"), QStringLiteral("Lap 2"), QStringLiteral("Lap 3")}));
    ASSERT_TRUE(pager.selectLapAtIndex(0));
    EXPECT_FALSE(pager.previousEnabled());
    EXPECT_TRUE(pager.nextEnabled());
    // A refused step answers false and leaves the index where it was, here at 0.
    EXPECT_FALSE(pager.selectPrevious());
    EXPECT_EQ(pager.index(), 0u);
    EXPECT_TRUE(pager.selectNext());
    EXPECT_TRUE(pager.selectNext());
    EXPECT_EQ(pager.currentTitle(), QStringLiteral("Lap 3"));
    EXPECT_TRUE(pager.previousEnabled());
    EXPECT_FALSE(pager.nextEnabled());
    EXPECT_FALSE(pager.selectNext()); // no wrap-around
    EXPECT_EQ(pager.index(), 2u);
    // Index 3 is one past the last lap. The call is refused and lap 3, at index 2, stays selected.
    EXPECT_FALSE(pager.selectLapAtIndex(3));
    EXPECT_EQ(pager.lap()->lapNumber(), 3);

    // Without laps: no lap, nothing to page to, an empty menu.
    LapPager empty({}, QStringLiteral("Lap"));
    EXPECT_FALSE(empty.selectLapAtIndex(0));
    EXPECT_FALSE(empty.lap());
    EXPECT_FALSE(empty.previousEnabled());
    EXPECT_FALSE(empty.nextEnabled());
    EXPECT_FALSE(empty.selectNext());
    EXPECT_TRUE(empty.menuTitles().isEmpty());
    EXPECT_TRUE(empty.currentTitle().isEmpty());
}

// ---- weather ----------------------------------------------------------------------------------

ConditionGroups groupsOf(const std::vector<std::vector<const char*>>& names)
{
    // Builds groups in the order given, which matters because selections are group and entry
    // indexes and the last group serves as the fallback. The same text is passed for both
    // arguments, so a test compares with the words it wrote.
    ConditionGroups groups;
    for (const auto& group : names) {
        std::vector<LocalizedNameMapPtr> entries;
        for (const char* name : group)
            entries.push_back(LocalizedNameMap::localizedNameMapWithName(QString::fromLatin1(name), QString::fromLatin1(name)));
        groups.push_back(entries);
    }
    return groups;
}

TEST(WeatherConditions, SelectionAndChoiceFollowTheGroups)
{
    const ConditionGroups groups = groupsOf({{"clear"}, {"light rain", "rain", "heavy rain"}, {"unknown"}});
    struct Case {
        const char* condition;
        bool fallBack;
        ConditionSelection expected;
    };
    // A selection is a group index and, for a group of several entries, the entry's index in it.
    // "heavy rain" is entry 2 of group 1, while "clear" stands alone in group 0 and so has no
    // modifier. Without the fallback an unknown condition selects nothing.
    const Case cases[] = {
        {"clear", true, {0, std::nullopt}},
        {"light rain", true, {1, 0}},
        {"heavy rain", false, {1, 2}},
        {"volcanic ash", true, {2, std::nullopt}}, // unknown to every group: the last group
        {"volcanic ash", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // A null condition is passed on as a null QString, meaning that no condition is set. The
        // trace needs a real text, since a string cannot be made from a null pointer.
        SCOPED_TRACE(c.condition ? c.condition : "none");
        EXPECT_EQ(selectionForCondition(groups, c.condition ? QString::fromLatin1(c.condition) : QString(), c.fallBack),
                  c.expected);
    }
    // The fallback picks the last group, and without groups there is none, so the selection stays
    // empty even with the fallback asked for.
    EXPECT_EQ(selectionForCondition({}, QStringLiteral("clear"), true), ConditionSelection{});

    // A three-entry group chosen without a segment stores its middle entry; "heavy" its heavy one.
    EXPECT_EQ(conditionForChoice(groups, 1, std::nullopt), QStringLiteral("rain"));
    EXPECT_EQ(conditionForChoice(groups, 1, 2), QStringLiteral("heavy rain"));
    EXPECT_EQ(conditionForChoice(groups, 0, 1), QStringLiteral("clear")); // a modifier the group lacks
    EXPECT_TRUE(conditionForChoice(groups, 7, 0).isNull());
    // This is the entry that represents a group when no segment is chosen: the middle one of
    // three, the only one of a single entry.
    EXPECT_EQ(shownEntryIndex(groups[1]), 1u);
    EXPECT_EQ(shownEntryIndex(groups[0]), 0u);
}

TEST(WeatherConditions, TheSettingsGroupsEndWithUnknownAndEveryGroupHasOneOrThreeEntries)
{
    // The real table must keep what the rules above rely on. The fallback takes the last group, so
    // "unknown" has to stay at the end. Three entries are needed for a middle one to stand for the
    // group.
    const ConditionGroups& groups = AppPreferences::sharedPreferences().weatherCarouselData();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back().front()->name(), QStringLiteral("unknown"));
    for (const auto& group : groups) EXPECT_TRUE(group.size() == 1 || group.size() == 3);
    const ConditionSelection rain = selectionForCondition(groups, QStringLiteral("heavy rain"), true);
    ASSERT_TRUE(rain.group);
    EXPECT_EQ(rain.modifier, 2u);
    // Without a segment the group's middle entry is answered, so choosing the group again turns
    // "heavy rain" into "rain".
    EXPECT_EQ(conditionForChoice(groups, *rain.group, std::nullopt), QStringLiteral("rain"));
}

TEST(WeatherHeadings, DatePlaceCoordinateAndUnknownPlace)
{
    struct Case {
        const char* date;
        const char* path;
        const char* coordinate;
        const char* expected;
    };
    // The region path wins over the coordinate, which is used just when the path is empty. With
    // neither, the place is "Unknown Location". An empty date drops the "on" part and leaves the
    // rest of the sentence whole.
    const Case cases[] = {
        {"Jun 3, 2026", "Zurich, Switzerland", "47.1 N", "Conditions on Jun 3, 2026 in Zurich, Switzerland"},
        {"", "Zurich, Switzerland", "", "Conditions in Zurich, Switzerland"},
        {"Jun 3, 2026", "", "47.1 N", "Conditions on Jun 3, 2026 in 47.1 N"},
        {"", "", "", "Conditions in Unknown Location"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headingWithDate(QString::fromUtf8(c.date), QString::fromUtf8(c.path), QString::fromUtf8(c.coordinate)),
                  QString::fromUtf8(c.expected));
    EXPECT_EQ(headingForLocation(QStringLiteral("Bern")), QStringLiteral("Current conditions in Bern"));
    EXPECT_TRUE(headingForLocation(QString()).isNull());

    // An activity: region path reversed with the long country name, else its start coordinate.
    auto activity = Activity::activity();
    // The country code comes out as the country's long name, and the order runs from the city up
    // to the country. The expected date is made with formatDate() too, so the check does not
    // depend on how this machine writes dates.
    activity->setRegionInfoCountryCode(QStringLiteral("CH"));
    activity->setRegionInfoDivision(QStringLiteral("Zurich"));
    activity->setRegionInfoCity(QStringLiteral("Winterthur"));
    activity->setDate(platform::Date::fromUnixTime(1.78e9));
    EXPECT_EQ(headingForActivity(*activity),
              QStringLiteral("Conditions on %1 in Winterthur, Zurich, Switzerland").arg(formatDate(activity->date())));
    auto located = Activity::activity();
    // No region is set here, so the start coordinate is the place. Just the beginning of the
    // coordinate text is compared, leaving its further format open.
    located->setStartLocation(std::make_shared<GeoCoordinate>(47.5, 8.25, 0, 0));
    EXPECT_TRUE(headingForActivity(*located).contains(QStringLiteral(" in 47.5"))) << headingForActivity(*located).toStdString();
    // Latitude 0 with longitude 0 counts as no coordinate and gives a null text.
    EXPECT_TRUE(formattedCoordinate(BRMapCoordinate::mapCoordinateWithLatitude(0, 0, 0).get()).isNull());
}

TEST(WeatherPopover, ButtonsByCoordinateRequestSuccessAndEditability)
{
    // The expected values are manual entry, progress and fetch, in that order. Progress shows just
    // while a request runs, and it hides the other two. Fetching needs both a coordinate and a
    // configured service; manual entry needs neither, but it does need an editable popover.
    struct Case {
        PopoverState state;
        PopoverControls expected;
    };
    // hasCoordinate, serviceConfigured, fetching, didGather, hasWeather, editable
    const Case cases[] = {
        {{true, true, false, false, false, true}, {true, false, true}},
        {{true, true, true, false, false, true}, {false, true, false}},   // a request runs
        {{true, true, false, true, true, true}, {false, false, false}},   // one succeeded
        {{false, true, false, false, false, true}, {true, false, false}}, // no coordinate
        {{true, false, false, false, false, true}, {true, false, false}}, // no service
        {{true, true, false, false, false, false}, {false, false, true}}, // read-only
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(controlsForState(cases[i].state), cases[i].expected);
    }
}

TEST(WeatherPopover, ManualEntryFillsConditionAndDirectionOnly)
{
    KesaWeatherData empty;
    applyManualEntryDefaults(empty);
    EXPECT_EQ(empty.condition(), QStringLiteral("clear"));
    EXPECT_EQ(empty.windDirection(), QStringLiteral("NONE"));
    // Values already present win over the defaults: "rain" and "SW" survive the call, while the
    // empty record above received "clear" and "NONE".
    KesaWeatherData rainy;
    rainy.setCondition(QStringLiteral("rain"));
    rainy.setWindDirection(QStringLiteral("SW"));
    applyManualEntryDefaults(rainy);
    EXPECT_EQ(rainy.condition(), QStringLiteral("rain"));
    EXPECT_EQ(rainy.windDirection(), QStringLiteral("SW"));
    EXPECT_TRUE(feelsLikeText(empty).isEmpty());
}

// The weather popover's model against a fake weather service on 127.0.0.1.
class WeatherFetching : public ::testing::Test {
protected:
    // The in-memory secret store is in place before configure() sets the API key. Plain HTTP has
    // to be allowed first as well, because the local server is reached over it on the loopback
    // address.
    void SetUp() override
    {
        platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
        BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
        configure(true);
        QFile file(testsupport::fixturePath(QStringLiteral("weather/clear.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        server.body = file.readAll();
    }
    // The manager outlives the fixture, and its address points to a server that ends with the
    // fixture. Clearing both settings keeps the next test from starting with them.
    void TearDown() override { configure(false); }
    void configure(bool on)
    {
        BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
        client.setAPIKey(on ? QStringLiteral("0123456789abcdef0123456789abcdef") : QString());
        client.setBaseURL(on ? server.url(QStringLiteral("/forecast/")) : QUrl());
    }
    // The model gets a plain pointer to the fixture's undo manager, which outlives the models
    // because they are locals of the test bodies. Without withCoordinate the model is handed a
    // null coordinate.
    std::shared_ptr<WeatherDetailsModel> model(KesaWeatherDataPtr record, bool withCoordinate = true)
    {
        return std::make_shared<WeatherDetailsModel>(
            std::move(record), withCoordinate ? BRMapCoordinate::mapCoordinateWithLatitude(47.5, 8.25, 0) : nullptr,
            platform::Date::fromUnixTime(1.5e9), false, &undo);
    }

    platform::UndoManager undo;
    testsupport::LocalHttpServer server;
};

TEST_F(WeatherFetching, AnEmptyRecordWithACoordinateFetchesOnceAndTheAnswerIsOneUndoStep)
{
    // An activity's record in a document under undo.
    undo.setGroupsByEvent(false);
    // The record must belong to an activity in a document with an undo manager, so that the answer
    // is registered for undo. Adding the activity is cleared from the stack afterwards, which
    // leaves the weather step as the only one to find there.
    auto data = std::make_shared<KesaData>();
    data->setUndoManager(&undo);
    auto activity = Activity::activity();
    data->addActivitiesNotUndoable({activity});
    undo.removeAllActions();
    const KesaWeatherDataPtr record = activity->weatherData();
    ASSERT_TRUE(record);
    const auto popover = model(record);
    // The callback is set before the fetch starts, so changes counts the whole run. Two calls are
    // expected from the start of the request to its finished answer.
    int changes = 0;
    popover->setStateChanged([&] { ++changes; });
    ASSERT_TRUE(popover->fetchIfEmpty());
    EXPECT_TRUE(popover->fetchingData());
    EXPECT_EQ(popover->controls(), (PopoverControls{false, true, false}));
    EXPECT_FALSE(popover->gatherWeatherInformation()); // one at a time
    ASSERT_TRUE(testsupport::runUntil([&] { return !popover->fetchingData(); }));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(record->condition(), QStringLiteral("clear"));
    EXPECT_TRUE(popover->didGatherWeatherData());
    EXPECT_EQ(popover->controls(), (PopoverControls{false, false, false}));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(popover->fetchIfEmpty()); // no longer empty
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Weather"));
    // A single undo must empty both the stack and the record. Had the answer been registered value
    // by value, canUndo() would still be true here.
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(record->hasAnyWeatherInformation());
}

TEST_F(WeatherFetching, NothingIsSentWithoutACoordinateOrAConfiguredService)
{
    auto record = std::make_shared<KesaWeatherData>();
    const auto withoutPlace = model(record, false);
    EXPECT_FALSE(withoutPlace->fetchIfEmpty());
    EXPECT_EQ(withoutPlace->controls(), (PopoverControls{true, false, false})); // manual entry, no fetch
    // Manual entry writes the default condition into the record. The record then has weather, and
    // the button for manual entry goes away.
    withoutPlace->enterDataManually();
    EXPECT_EQ(record->condition(), QStringLiteral("clear"));
    EXPECT_FALSE(withoutPlace->controls().manualEntryVisible);

    configure(false);
    const auto unconfigured = model(std::make_shared<KesaWeatherData>());
    EXPECT_FALSE(unconfigured->fetchIfEmpty());
    EXPECT_FALSE(unconfigured->controls().refetchVisible);
    EXPECT_FALSE(WeatherDetailsModel::weatherServiceConfigured());
    // Runs the events already queued before the requests are counted, so that one started late on
    // the event loop has its chance to show up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(WeatherFetching, AFailureKeepsTheValuesAndOffersTheFetchAgain)
{
    // The record already holds a temperature, so it is not empty and fetchIfEmpty() would refuse.
    // The test therefore calls gatherWeatherInformation() directly.
    server.status = 500;
    auto record = std::make_shared<KesaWeatherData>();
    record->setTemperature(12);
    const auto popover = model(record);
    ASSERT_TRUE(popover->gatherWeatherInformation());
    ASSERT_TRUE(testsupport::runUntil([&] { return !popover->fetchingData(); }));
    EXPECT_EQ(record->temperature(), 12.0);
    EXPECT_FALSE(record->hasCondition());
    EXPECT_FALSE(popover->didGatherWeatherData());
    EXPECT_TRUE(popover->controls().refetchVisible);
}

TEST_F(WeatherFetching, AnAnswerAfterClosingChangesNothing)
{
    // The server keeps its answer back, which lets the popover close while the request is under
    // way. The first round disconnects a model that lives on, the second also destroys it.
    server.holdAnswers = true;
    auto record = std::make_shared<KesaWeatherData>();
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        auto popover = model(record);
        ASSERT_TRUE(popover->gatherWeatherInformation());
        // Waiting for the held request proves that it reached the server. Closing earlier would
        // test a request that was perhaps never sent.
        ASSERT_TRUE(testsupport::runUntil([&] { return server.heldCount() == 1; }));
        popover->disconnect();
        if (destroyed) popover.reset();
        server.releaseHeld();
        // The manager must have finished with the answer before the record is checked; otherwise
        // an unchanged record would only mean that the answer had not come yet.
        ASSERT_TRUE(testsupport::runUntil([] { return BRWeatherForecastManager::sharedManager().runningRequestCount() == 0; }));
        EXPECT_FALSE(record->hasAnyWeatherInformation());
        if (popover) { EXPECT_TRUE(popover->fetchingData()); } // never touched again
    }
}

} // namespace
