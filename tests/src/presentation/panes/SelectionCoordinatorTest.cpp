// The selection coordinators: a range dragged in one chart series reaches the map track, the other
// series of the activity and its synchronised distributions, and the delegate; a range on the map
// reaches the chart; removals, echoes, blocks and the companion; the athlete coordinator's series
// and table paths.
#include "ChartManagerTestSupport.h"

#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "src/presentation/panes/KesaAthleteSelectionCoordinator.h"
#include "src/presentation/panes/TrackViewManagementController.h"
#include "tests/scenes/MapPaneFixtures.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {

// Counts the blocks a coordinator is sent.
struct CountingCompanion final : KesaBaseSelectionCoordinator {
    // Counts first and then does the real work, so the companion is blocked as usual while it is
    // being observed.
    void lockSelections() override
    {
        ++locks;
        KesaBaseSelectionCoordinator::lockSelections();
    }
    void unlockSelections() override
    {
        ++unlocks;
        KesaBaseSelectionCoordinator::unlockSelections();
    }
    int locks = 0;
    int unlocks = 0;
};

// The activity is compared by address: the delegate must be given the same object, not an equal
// one.
struct Heard {
    const Activity* activity;
    int64_t from, to;
    bool operator==(const Heard&) const = default;
};

struct RecordingDelegate final : KesaActivitySelectionCoordinatorDelegate {
    void activitySelectionCoordinatorDidChangeSelectionForActivity(KesaActivitySelectionCoordinator&,
                                                                  const std::shared_ptr<Activity>& activity,
                                                                  int64_t from, int64_t to) override
    {
        // Recorded before the hook runs, so the hook already finds the current entry in the list.
        heard.push_back({activity.get(), from, to});
        // Lets a test look at the map and the chart in the very moment of the notification, which
        // shows the order of the updates and not just their final state.
        if (onHeard) onHeard();
    }
    std::vector<Heard> heard;
    std::function<void()> onHeard;
};

// 200 samples a second apart, 3 m east each, every one with a position and a heart rate.
std::vector<testsupport::Sample> easyRun()
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 200; ++i) {
        testsupport::Sample s{.t = double(i)};
        s.east = 3.0 * i;
        s.distance = 3.0 * i;
        // Swings between 130 and 150, so that the heart-rate distribution has more than one value
        // to sort.
        s.heartrate = int64_t(140 + 10 * std::sin(i * 0.05));
        samples.push_back(s);
    }
    return samples;
}

// A chart may hold a group with sub-series instead of a plain series. Selections are made on the
// series inside, so the first one is taken; a null series is passed through.
std::shared_ptr<BRChartSeries> leaf(const std::shared_ptr<BRChartSeries>& series)
{
    return series && series->hasSubSeries() ? series->subSeries().front() : series;
}

// One window's chart and map around one activity coordinator: heart rate and speed lines and a
// heart-rate distribution that follows the selection, and the activity's track on a headless map.
class SelectionWindow : public ::testing::Test {
protected:
    // The order matters: the chart gets its frame and layer first, the managers are created around
    // the coordinator, and the activity is loaded last. The series and the track controller exist
    // only after that and are looked up at the end.
    SelectionWindow()
    {
        main->setFrame(platform::Rect(0, 0, 900, 600));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({900, 600});
        chart = ChartViewManagementController::create(chartPreferences, variable, nullptr, coordinator, nullptr,
                                                      ChartViewManagementModeActivity);
        chart->setChart(main, &host);
        // Keeps the map from requesting tiles, so the tests need no network.
        mapPreferences->setTileLoadingDisabled(true);
        mapController->map()->setZoom(14);
        mapController->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0));
        mapController->startup();
        track->setMapController(mapController);
        coordinator->setDelegate(delegate);

        // Chart and map are given the same activity object, which is what lets a range in one find
        // its counterpart in the other.
        chart->setupChartForActivities({activity});
        track->showActivities({activity});
        heart = leaf(main->seriesWithId(KLChartTypeIdentifier(KLHeartRateChartType)));
        speed = leaf(main->seriesWithId(KLChartTypeIdentifier(KLSpeedChartType)));
        pie = leaf(main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution")));
        // Looked up by the activity's address, and valid only after showActivities() has made the
        // entry.
        trackController = track->infoForActivity(activity.get())->trackController;
    }
    ~SelectionWindow() override
    {
        // Both managers go while the coordinator they are linked to still exists, and the
        // compositor lets go of the chart's layer before the members are destroyed.
        track.reset();
        chart.reset();
        compositor.setRootLayer(nullptr);
    }

    // A range dragged by the user in a series: started, then its end moved.
    std::shared_ptr<BRChartSeriesSelection> drag(const std::shared_ptr<BRChartSeries>& series, int64_t from, int64_t to)
    {
        const auto controller = main->controllerForSeries(series.get());
        // Starts as an empty range with both ends at the same point, like a mouse press. The
        // update that follows moves the end, so one drag makes two changes.
        const auto selection = controller->startSelectionWithIdentifier(nullptr, series, from, from, true, false, false);
        controller->updateSelection(selection, from, to);
        return selection;
    }
    BRChartSelectionList selectionsIn(const std::shared_ptr<BRChartSeries>& series) const
    {
        BRChartSelectionList found;
        // One controller can hold the selections of several series, so they are filtered by the
        // series asked for.
        for (const auto& selection : *main->controllerForSeries(series.get())->selections())
            if (selection->series() == series) found.push_back(selection);
        return found;
    }
    std::pair<int64_t, int64_t> trackRangeOnMap(const BRMapTrackSelection& selection) const
    {
        // The selection's indexes count the coordinates drawn on the map. They are translated
        // through the coordinates into track point indexes, the unit in which the chart's
        // boundaries are given, so that the two can be compared.
        return {TrackViewManagementController::trackPointIndexFromCoordinate(*trackController->coordinateAtIndex(selection.startIndex())),
                TrackViewManagementController::trackPointIndexFromCoordinate(*trackController->coordinateAtIndex(selection.endIndex()))};
    }

    // The first member, so the metric units are in force while all the others are built and until
    // they are gone.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    // Must stand before the activity, which is made from this document.
    mappane::TypedDocument document;
    ActivityPtr activity = mappane::activityOf(document, easyRun());
    // The coordinator first: it outlives both managers.
    std::shared_ptr<KesaActivitySelectionCoordinator> coordinator = std::make_shared<KesaActivitySelectionCoordinator>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<KesaDocumentChartPreferences> chartPreferences = std::make_shared<KesaDocumentChartPreferences>();
    // Two lines over the track and one distribution: the mirror series and the follower that the
    // tests look for.
    std::shared_ptr<KesaDocumentVariableConfiguration> variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        setupWithItems(QString(), {lineItem(KLHeartRateChartType), lineItem(KLSpeedChartType),
                                   kindItem(KLHeartRateChartType, KesaChartItemKindDistribution)}));
    std::shared_ptr<BRChartMainArea> main = std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    RecordingManagementHost host;
    std::shared_ptr<ChartViewManagementController> chart;
    std::shared_ptr<BRMapPreferences> mapPreferences = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> mapController =
        std::make_shared<BRMapController>(mapPreferences, nullptr, nullptr, platform::Size{800, 600});
    // Takes the coordinator as a plain pointer, so the coordinator must be declared earlier and
    // destroyed later than this manager.
    std::unique_ptr<TrackViewManagementController> track = std::make_unique<TrackViewManagementController>(
        coordinator.get(), std::make_shared<KesaDocumentVariableConfiguration>(), nullptr, std::make_shared<KesaSegments>(),
        document.types);
    std::shared_ptr<BRChartSeries> heart, speed, pie;
    std::shared_ptr<BRMapTrackController> trackController;
};

// Creating the managers is enough to link them to the coordinator, and destroying them has to
// clear the link. A stale pointer would be followed at the next selection.
TEST_F(SelectionWindow, TheManagersLinkThemselvesAndLetGo)
{
    EXPECT_EQ(coordinator->chartController(), chart);
    EXPECT_EQ(coordinator->trackController(), track.get());
    ASSERT_TRUE(heart && speed && pie && trackController);
    // The series reports to the coordinator directly. The cast picks the base under which it is
    // registered, so that the addresses can be compared.
    EXPECT_EQ(heart->delegate().get(), static_cast<BRChartSeriesDelegate*>(coordinator.get()));
    track.reset();
    // Cleared by the manager's destruction alone; the test doesn't call the coordinator to unlink
    // it.
    EXPECT_EQ(coordinator->trackController(), nullptr);
    chart.reset();
    EXPECT_EQ(coordinator->chartController(), nullptr);
}

TEST_F(SelectionWindow, AChartDragReachesMapSeriesDistributionAndDelegateInThatOrder)
{
    // When the delegate hears, the map, the speed series and the pie show the range already.
    std::pair<int64_t, int64_t> onMap{-1, -1};
    // The starting values are ones that a finished update can't leave, so a notification that
    // comes too early is noticed.
    size_t inSpeed = 0;
    int64_t pieEnd = -1;
    delegate->onHeard = [&] {
        // Guarded, because an empty list here would be the very failure under test and must not
        // crash the hook.
        if (!trackController->selections().empty()) onMap = trackRangeOnMap(*trackController->selections().front());
        inSpeed = selectionsIn(speed).size();
        pieEnd = pie->distributionEndIndex();
    };
    const auto selection = drag(heart, 40, 120);
    // The boundary is read from the selection and not taken as 40 and 120: the drag is given in
    // chart points, and a point may cover several track points.
    const auto [from, to] = selection->selectionIndexBoundary();
    ASSERT_EQ(delegate->heard.size(), 2u) << "the start and the moved end, once each";
    // Only the last entry is compared with the final range; the first one belongs to the start of
    // the drag.
    EXPECT_EQ(delegate->heard.back(), (Heard{activity.get(), from, to}));
    EXPECT_EQ(onMap, std::make_pair(from, to));
    EXPECT_EQ(inSpeed, 1u);
    EXPECT_EQ(pieEnd, to);

    // No echo: one selection on the map, one in each series, all under the dragged one's identifier.
    ASSERT_EQ(trackController->selections().size(), 1u);
    EXPECT_EQ(trackController->selections()[0]->identifier(), std::shared_ptr<const void>(selection->identifier()));
    EXPECT_EQ(selectionsIn(heart).size(), 1u);
    // A mirrored selection that reported back would add a second one here or in the heart series.
    ASSERT_EQ(selectionsIn(speed).size(), 1u);
    EXPECT_EQ(selectionsIn(speed)[0]->identifier(), selection->identifier());
    // Both flags are down again after the drag; one left up would swallow the next change.
    EXPECT_FALSE(coordinator->chartToTrack());
    EXPECT_FALSE(coordinator->isBlockedTemporarily());

    // Removing the heart series' selections removes the same identifiers from the map and the
    // speed series; the pie shows the whole track again.
    main->controllerForSeries(heart.get())->removeAllSelections();
    EXPECT_TRUE(trackController->selections().empty());
    EXPECT_TRUE(selectionsIn(speed).empty());
    // 199 is the last index of the 200 samples, so the distribution covers the whole track once
    // more.
    EXPECT_EQ(pie->distributionEndIndex(), 199);
}

TEST_F(SelectionWindow, AMapDragReachesEverySeriesButNoDelegate)
{
    const auto selection = trackController->addSelectionWithStartIndex(30, 30);
    // The start was already mirrored. The move has to find that mirrored selection again and
    // change it, not add a second one.
    trackController->updateSelection(selection, 30, 90);
    // The delegate hears of chart selections; a range that comes from the map is mirrored without
    // telling it.
    EXPECT_TRUE(delegate->heard.empty());
    ASSERT_EQ(selectionsIn(heart).size(), 1u) << "the move updated the mirrored selection";
    ASSERT_EQ(selectionsIn(speed).size(), 1u);
    const auto mirrored = selectionsIn(heart)[0];
    EXPECT_EQ(mirrored->selectionIndexBoundary(), std::make_pair(int64_t(30), int64_t(90)));
    // Both series share one identifier, which is how later changes and the removal find them.
    EXPECT_EQ(selectionsIn(speed)[0]->identifier(), mirrored->identifier());
    EXPECT_EQ(pie->distributionEndIndex(), 90);
    EXPECT_EQ(trackController->selections().size(), 1u) << "nothing came back onto the map";

    // A chart change of the mirrored selection finds the map's own selection again.
    main->controllerForSeries(heart.get())->updateSelection(mirrored, mirrored->startPoint(), mirrored->startPoint() + 100);
    ASSERT_EQ(trackController->selections().size(), 1u);
    // The same object as before: the way back updates the map's selection instead of replacing it.
    EXPECT_EQ(trackController->selections()[0], selection);
    // Only the end was moved, so comparing the second index is enough.
    EXPECT_EQ(trackRangeOnMap(*selection).second, mirrored->selectionIndexBoundary().second);

    // Removing it on the map removes the chart selections with its identifier.
    trackController->removeSelection(selection);
    EXPECT_TRUE(selectionsIn(heart).empty());
    EXPECT_TRUE(selectionsIn(speed).empty());

    // A lap marker's selection (made without identifier) also arrives, and leaves, as one.
    track->addOrUpdateSelectionWithId(nullptr, 10, 50, *activity);
    // The null identifier must not keep the marker's range from arriving; the update below then
    // has to meet the same chart selection.
    ASSERT_EQ(selectionsIn(heart).size(), 1u);
    trackController->updateSelection(trackController->selections()[0], 10, 60);
    EXPECT_EQ(selectionsIn(heart).size(), 1u);
    trackController->removeAllSelections();
    EXPECT_TRUE(selectionsIn(heart).empty());
}

// A block stops both directions, while a missing delegate or track manager takes away only its own
// part.
TEST_F(SelectionWindow, BlockedOrUnlinkedCoordinatorsPassNothingOn)
{
    coordinator->lockSelections();
    // Raised twice and lowered once below, to show that a single unlock is enough.
    coordinator->lockSelections();
    // The dragged series still gets its own selection; only the passing on is stopped.
    drag(heart, 40, 120);
    EXPECT_TRUE(trackController->selections().empty());
    EXPECT_TRUE(selectionsIn(speed).empty());
    trackController->addSelectionWithStartIndex(10, 20);
    EXPECT_EQ(selectionsIn(speed).size(), 0u);
    EXPECT_TRUE(delegate->heard.empty());
    coordinator->unlockSelections();
    EXPECT_FALSE(coordinator->isBlockedTemporarily()) << "a flag, not a counter";
    // Clears what the blocked drags left behind, so that the counts below start from zero.
    main->controllerForSeries(heart.get())->removeAllSelections();
    trackController->removeAllSelections();

    // Without a delegate the mirroring is the same.
    coordinator->setDelegate({});
    // The delegate is the last receiver and an optional one; map and speed series must be served
    // without it.
    drag(heart, 40, 120);
    EXPECT_EQ(trackController->selections().size(), 1u);
    EXPECT_EQ(selectionsIn(speed).size(), 1u);

    // Without a track manager the chart side still works; without a chart manager the map side
    // is dropped quietly.
    main->controllerForSeries(heart.get())->removeAllSelections();
    track.reset();
    // With the map's manager gone, the coordinator has to skip that step and still reach the other
    // series.
    drag(heart, 10, 60);
    EXPECT_EQ(selectionsIn(speed).size(), 1u);
}

// The range each kind of series stands for, and its metric lines, on series made by hand:
// points k covering track indexes 10k to 10k + 9, a selection from point 1 to point 3.
TEST(SelectionCoordinatorRanges, ByKindAndChartMode)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const ActivityPtr activity = run(100);
    using Range = std::optional<std::pair<int64_t, int64_t>>;
    // Each row gives the kind of series, the chart's mode and the expected range. Points 1 to 3
    // run from 10 to 3 * 10 + 9 = 39. A best counts as its start point alone, which is 10 to 19.
    const struct Case {
        const char* what;
        KesaChartItemKind kind;
        ChartViewManagementMode mode;
        bool unknownStart; // the start point covers no track point (-1)
        Range mirrored;
        bool metrics;
    } cases[] = {
        {"a sequence: its boundary", KesaChartItemKindPlain, ChartViewManagementModeActivity, false, std::pair{10, 39}, true},
        {"pool lengths: the same", KesaChartItemKindSwim, ChartViewManagementModeActivity, false, std::pair{10, 39}, true},
        {"bests: the start point's whole range", KesaChartItemKindBests, ChartViewManagementModeActivity, false, std::pair{10, 19}, true},
        {"a distribution in an activity chart: nothing", KesaChartItemKindDistribution, ChartViewManagementModeActivity, false, std::nullopt, false},
        {"a distribution in a history chart: its boundary", KesaChartItemKindDistribution, ChartViewManagementModeHistory, false, std::pair{10, 39}, false},
        {"athlete values: nothing", KesaChartItemKindAthlete, ChartViewManagementModeHistory, false, std::nullopt, false},
        {"-1 at an end: nothing", KesaChartItemKindPlain, ChartViewManagementModeActivity, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so the counts of locks and notifications start at zero.
        const auto coordinator = std::make_shared<KesaActivitySelectionCoordinator>();
        const auto companion = std::make_shared<CountingCompanion>();
        const auto delegate = std::make_shared<RecordingDelegate>();
        coordinator->setCompanionCoordinator(companion);
        coordinator->setDelegate(delegate);
        // Not used by name again, but it has to live through the row: it links itself to the
        // coordinator and carries the mode that the expected range depends on.
        const auto chart = ChartViewManagementController::create(std::make_shared<KesaDocumentChartPreferences>(), nullptr,
                                                                 nullptr, coordinator, nullptr, c.mode);
        auto series = std::make_shared<BRChartSeries>();
        for (int k = 0; k < 6; ++k)
            series->addPoint(BRChartPoint::chartDataPointWithValue(k, QString(), 1.0, c.unknownStart && k == 1 ? -1 : 10 * k,
                                                                   10 * k + 9));
        // Athlete values belong to no activity, so that row gets a null one.
        series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(
            kindItem(KLHeartRateChartType, c.kind), c.kind == KesaChartItemKindAthlete ? nullptr : activity));
        // Begins at point 1, which is also the point that carries -1 in the row with the unknown
        // start.
        const auto selection = BRChartSeriesSelection::selectionWithSeries(series, 1);
        selection->setEndPoint(3);

        EXPECT_EQ(coordinator->trackRangeOfSelection(*series, *selection, false), c.mirrored);
        // The metric lines don't follow the range: a distribution in a history chart has a range
        // but no metrics.
        EXPECT_EQ(!coordinator->chartSeriesNeedsMetricsForSelection(*series, *selection).empty(), c.metrics);
        // Called directly, as a chart controller would do after adding a selection, so no drag or
        // layout is needed.
        coordinator->chartSeriesDidAddSelection(*series, selection, {selection});
        // One notification if there is a range and none otherwise.
        EXPECT_EQ(delegate->heard.size(), c.mirrored ? 1u : 0u);
        EXPECT_EQ(companion->locks, 1) << "locked and unlocked also when nothing is mirrored";
        // As many unlocks as locks; one too few would leave the companion blocked for good.
        EXPECT_EQ(companion->unlocks, 1);
        EXPECT_FALSE(companion->isBlockedTemporarily());
    }
}

// The block is a flag and not a counter, so a coordinator that always unlocked its companion would
// also lift a block raised by someone else. It has to leave a companion that was already blocked
// as it found it.
TEST(SelectionCoordinatorCompanion, ABlockItsOwnerRaisedStaysAndRemovalsBlockItToo)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    // No chart manager is created here, so the calls also show that the coordinator works without
    // one.
    const auto coordinator = std::make_shared<KesaActivitySelectionCoordinator>();
    const auto companion = std::make_shared<CountingCompanion>();
    coordinator->setCompanionCoordinator(companion);
    auto series = std::make_shared<BRChartSeries>();
    for (int k = 0; k < 3; ++k) series->addPoint(BRChartPoint::chartDataPointWithValue(k, QString(), 1.0, 10 * k, 10 * k + 9));
    series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(lineItem(KLHeartRateChartType), run(30)));
    const auto selection = BRChartSeriesSelection::selectionWithSeries(series, 0);

    companion->lockSelections(); // blocked by its own chart manager meanwhile
    coordinator->chartSeriesDidAddSelection(*series, selection, {selection});
    EXPECT_TRUE(companion->isBlockedTemporarily()) << "the block its owner raised is not lifted";
    companion->unlockSelections();

    // A baseline, because the block raised above has been counted too.
    const int locks = companion->locks;
    coordinator->chartSeriesWillRemoveAllSelections({selection});
    EXPECT_EQ(companion->locks, locks + 1);
    // The direction flag has to be down again after a removal as well.
    EXPECT_FALSE(coordinator->chartToTrack());
    EXPECT_TRUE(coordinator->chartSeriesNeedsMetricsForSelection(*series, *selection).empty())
        << "no chart manager: no metric lines";
}

// ---- The athlete coordinator ----


struct RecordingAthleteDelegate final : KesaAthleteSelectionCoordinatorDelegate {
    void athleteSelectionCoordinatorDidUpdateSelection(KesaAthleteSelectionCoordinator&, const platform::ObjectPtr& identifier,
                                                       int64_t from, int64_t to) override
    {
        // Stores the identifier along with the range, since the athlete side reports which
        // selection changed and not an activity.
        heard.push_back({identifier, from, to});
    }
    struct Entry {
        platform::ObjectPtr identifier;
        int64_t from, to;
    };
    std::vector<Entry> heard;
};


TEST(AthleteSelectionCoordinator, SeriesAndTablePaths)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> log;
    // Six entries one day apart (86400 seconds), each with a weight and a resting heart rate, so
    // both series have a point for the same days.
    for (int k = 0; k < 6; ++k) {
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
        entry->setDate(platform::Date(800000000.0 + k * 86400.0));
        entry->setWeight(70.0 + k);
        entry->setRestingHeartrate(50.0 + k);
        log.push_back(entry);
    }
    // Both items are athlete lines and differ only in their type; the value type is the default
    // for that type.
    const auto item = [](KLChartType type) {
        return KesaDocumentChartConfigurationItem::itemWithChartType(
            type, KesaChartItemKindAthlete, KesaDocumentChartConfigurationItem::defaultChartValueTypeForChartType(type),
            KesaChartDisplayTypeLine);
    };
    const auto coordinator = std::make_shared<KesaAthleteSelectionCoordinator>();
    const auto companion = std::make_shared<CountingCompanion>();
    const auto delegate = std::make_shared<RecordingAthleteDelegate>();
    coordinator->setCompanionCoordinator(companion);
    coordinator->setDelegate(delegate);
    const auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        setupWithItems(QString(), {item(KLAthleteWeightChartType), item(KLAthleteHeartRateChartType)}));
    const auto main = std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    main->setFrame(platform::Rect(0, 0, 900, 600));
    platform::LayerCompositor compositor;
    compositor.setRootLayer(main->layer());
    compositor.setViewSize({900, 600});
    // The activity coordinator is null and the athlete coordinator is given: this chart has
    // athlete series alone.
    auto chart = ChartViewManagementController::create(std::make_shared<KesaDocumentHistoryPreferences>(), variable, nullptr,
                                                       nullptr, coordinator, ChartViewManagementModeHistory);
    EXPECT_EQ(coordinator->chartController(), chart);
    chart->setChart(main);
    // The log has to be there before the setup, because with an empty list of activities it is the
    // source of the series.
    chart->setAthleteHistory(log);
    chart->setupChartForActivities({});
    // The two series are indexed right after this, in the order of the setup's items.
    ASSERT_EQ(main->data().size(), 2u);
    const auto weights = main->data()[0];
    const auto hearts = main->data()[1];
    // Filters by series for the same reason as in the window fixture: one controller may hold
    // selections of several.
    const auto selectionsIn = [&](const std::shared_ptr<BRChartSeries>& series) {
        BRChartSelectionList found;
        for (const auto& selection : *main->controllerForSeries(series.get())->selections())
            if (selection->series() == series) found.push_back(selection);
        return found;
    };

    // A drag in the weights reaches the heart rates under its identifier, and the delegate.
    const auto controller = main->controllerForSeries(weights.get());
    const auto dragged = controller->startSelectionWithIdentifier(nullptr, weights, 1, 3, true, false, false);
    ASSERT_EQ(selectionsIn(hearts).size(), 1u);
    EXPECT_EQ(selectionsIn(hearts)[0]->identifier(), dragged->identifier());
    // One entry, because the drag is started with its final range and not moved afterwards.
    ASSERT_EQ(delegate->heard.size(), 1u);
    EXPECT_EQ(delegate->heard[0].identifier, dragged->identifier());
    // The delegate is given the range in the selection's own indexes, not the points 1 and 3 used
    // for the drag.
    EXPECT_EQ(std::make_pair(delegate->heard[0].from, delegate->heard[0].to), dragged->selectionIndexBoundary());
    EXPECT_EQ(companion->locks, 1);
    // Locked and unlocked once each for a single drag, so the companion is free again.
    EXPECT_EQ(companion->unlocks, 1);
    // Metric lines belong to activity series; an athlete selection asks for none.
    EXPECT_TRUE(coordinator->chartSeriesNeedsMetricsForSelection(*weights, *dragged).empty());

    // Removal removes the same identifiers; the delegate hears nothing of it.
    controller->removeAllSelections();
    // The mirrored selection is found by its identifier, although the removal was made in the
    // other series.
    EXPECT_TRUE(selectionsIn(hearts).empty());
    EXPECT_EQ(delegate->heard.size(), 1u);

    // The table: every athlete selection goes, its rows come in under tableSelectionId everywhere.
    main->controllerForSeries(hearts.get())->startSelectionWithIdentifier(nullptr, hearts, 0, 1, true, false, false);
    // The table speaks in the indexes that the points cover, so rows 2 to 4 are given as the start
    // index of point 2 and the end index of point 4.
    const int64_t from = weights->pointsData()[2].startIndex(), to = weights->pointsData()[4].endIndex();
    coordinator->tableSelectionIndexesChangedFrom(from, to);
    for (const auto& series : {weights, hearts}) {
        // Exactly one each: the heart-rate drag and its mirror in the weights have both made way
        // for the table's range.
        ASSERT_EQ(selectionsIn(series).size(), 1u);
        // The table's rows always come under this fixed identifier, so a later table selection can
        // be told from a drag.
        EXPECT_EQ(selectionsIn(series)[0]->identifier(), coordinator->tableSelectionId());
        EXPECT_EQ(selectionsIn(series)[0]->startPoint(), 2);
    }
    EXPECT_EQ(delegate->heard.size(), 2u) << "the heart-rate drag only; the table's rows are not reported";

    // Blocked: nothing passes, neither from the chart nor from the table.
    chart->removeAllAthleteSelections();
    coordinator->lockSelections();
    // The dragged series keeps this selection itself, so the check below looks at the other
    // series.
    controller->startSelectionWithIdentifier(nullptr, weights, 1, 3, true, false, false);
    coordinator->tableSelectionIndexesChangedFrom(from, to);
    // Empty for both reasons at once: neither the drag nor the table's rows got through the block.
    EXPECT_TRUE(selectionsIn(hearts).empty());
    coordinator->unlockSelections();

    chart.reset();
    // The coordinator doesn't keep the chart manager alive, and its link is gone once the test's
    // pointer is reset.
    EXPECT_EQ(coordinator->chartController(), nullptr);
    // The layer is taken off before the chart area and the compositor go out of scope.
    compositor.setRootLayer(nullptr);
}

} // namespace
