// Decoration, markers, the mapping between drawn positions and track indexes, and editing, through
// the track manager on a headless map.
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/input/InputEvent.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "tests/scenes/MapPaneFixtures.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <bit>

using mappane::activityOf;
using mappane::straightRun;
using Info = TrackViewManagementController::TrackInfo;

namespace {

// The expected texts join number and unit with this character, and the checks compare whole
// strings, so an ordinary space there would not match.
const QString hairSpace = QStringLiteral("\u200A");

// Reduces the dictionaries the manager returns for a marker to their texts, so that a test can ask
// whether one exact line is among them whatever its place in the list.
QStringList lineTexts(const platform::ValueArray& lines)
{
    QStringList texts;
    for (const auto& line : lines) texts << line.toDictionary().value(BRMarkerMetricTextInfoKey).toString();
    return texts;
}

// A minimal log entry for the heart-rate zones: it offers the two heart rates by key through its
// property table, because zonesValueFactorForZones takes no more specific type than
// platform::Object.
class LogEntry : public platform::Object {
public:
    LogEntry(double maximum, double resting) : m_maximum(maximum), m_resting(resting) {}
    const platform::PropertyTable& propertyTable() const override
    {
        // Built once and shared by all instances; the lambdas receive the object they are asked
        // about, so entries with different heart rates can use the same table.
        static const platform::PropertyTable table =
            platform::PropertyTable()
                .computed<LogEntry>("maximumHeartrate", [](const LogEntry& h) { return platform::Value(h.m_maximum); })
                .computed<LogEntry>("restingHeartrate", [](const LogEntry& h) { return platform::Value(h.m_resting); });
        return table;
    }

private:
    double m_maximum, m_resting;
};

// A run whose second half is twice as fast, climbing for a third, then flat, then descending.
std::vector<testsupport::Sample> changingRun()
{
    // Thirty samples, ten seconds apart. The tests pick index 5 as the slow, climbing part and
    // index 25 as the fast, descending part, so a change to the limits 10, 15 and 20 must keep
    // both inside their stretches.
    std::vector<testsupport::Sample> samples;
    double east = 0;
    for (int i = 0; i < 30; ++i) {
        testsupport::Sample s;
        s.t = 10.0 * i;
        // The step is added before it is stored, so the first sample lies at 20, sample 14 at 300
        // and sample 15 at 340. Steps of 20 and 40 in 10 s agree with the speeds of 2.0 and 4.0
        // set below.
        east += i < 15 ? 20 : 40;
        s.east = east;
        s.distance = east;
        s.speed = i < 15 ? 2.0 : 4.0;
        // Rises from 100 to 118 over samples 0 to 9, stays at 120 up to sample 20 and falls to 102
        // at sample 29, so sample 5 gains 2 per step and sample 25 loses 2.
        s.altitude = i < 10 ? 100 + 2.0 * i : (i < 20 ? 120 : 120 - 2.0 * (i - 20));
        samples.push_back(s);
    }
    return samples;
}

} // namespace

// Each test gets its own map, document, configuration, segment collection and manager, wired
// together before the test body runs. A test builds an activity, adds segments if it needs them,
// calls show() and then changes preferences through track() or posts notices; the outcome is read
// from the TrackInfo that show() returned. Segments added after show() are announced by a notice
// that the test posts itself.
class TrackViewDecorationTest : public ::testing::Test {
protected:
    TrackViewDecorationTest()
    {
        // Set before startup(), so that the headless map does not go looking for tiles.
        map->setTileLoadingDisabled(true);
        mapController->map()->setZoom(14);
        mapController->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0));
        mapController->startup();
        manager.setMapController(mapController);
    }
    // The destructor body runs before any member is destroyed, so the manager lets go of the map
    // controller while both still exist.
    ~TrackViewDecorationTest() override { manager.setMapController(nullptr); }
    // Returns a reference to the manager's own record, not a copy. Tests hold on to it and see the
    // track and markers change after each preference change or notice. The activity must have been
    // shown, as the lookup result is dereferenced unchecked.
    const Info& show(const ActivityPtr& activity)
    {
        manager.showActivities({activity});
        return *manager.infoForActivity(activity.get());
    }
    KesaDocumentTrackPreferences& track() { return *manager.effectiveTrackPreferences(); }
    // Each pass is a start index, an end index and a duration in seconds, the indexes counting the
    // activity's track points. The segment joins the collection before its passes, which refer to
    // it by id.
    KesaSegmentPtr addSegment(const ActivityPtr& activity, const QString& name,
                              std::vector<std::tuple<int64_t, int64_t, double>> passes)
    {
        auto segment = KesaSegment::initWithName(name, nullptr, nullptr, nullptr, {});
        segments->addSegments(std::vector<KesaSegmentPtr>{segment});
        for (const auto& [start, end, duration] : passes)
            segments->addMatchInfo(KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), std::nullopt, start, end,
                                                                                  duration, 100.0),
                                   *activity);
        return segment;
    }
    std::shared_ptr<BRMarker> only(const Info& info, const QString& kind)
    {
        const auto it = info.markerInfo.find(kind);
        return it == info.markerInfo.end() || it->second.size() != 1 ? nullptr : it->second.front();
    }

    // Marker texts are compared literally with "km" and "m", so the preferred units are fixed
    // here. As the first member it is in force before the others are built and is restored after
    // they are gone.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    std::shared_ptr<BRMapPreferences> map = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> mapController =
        std::make_shared<BRMapController>(map, nullptr, nullptr, platform::Size{800, 600});
    std::shared_ptr<KesaDocumentVariableConfiguration> configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    std::shared_ptr<KesaSegments> segments = std::make_shared<KesaSegments>();
    // Declared last because it is built from the members above; it is therefore also the first to
    // be destroyed.
    TrackViewManagementController manager{nullptr, configuration, nullptr, segments, document.types};
};

TEST_F(TrackViewDecorationTest, ZoneDecorationByPrimaryAndSecondaryZones)
{
    const ActivityPtr run = activityOf(document, changingRun());
    const Info& info = show(run);
    // Heart-rate zones (the default primary set) and a track without heart rate: nothing decorated.
    for (const auto& c : *info.track) EXPECT_FALSE(c->decorationColor());
    track().setDecoration(KesaDocumentTrackPreferences::DecorationFur); // the style that shows the secondary zones

    const struct {
        const char* name;
        int64_t secondary;
        bool fastStronger;
    } cases[] = {{"speed", 0, true}, {"pace (inverted)", 1, true}};
    for (const auto& c : cases) {
        // The secondary set is chosen first, so the switch of the primary set in the next line
        // works with both sets in place.
        track().setSecondaryZonesIndex(c.secondary);
        track().setPrimaryZonesIndex(0); // speed
        const BRMapTrack& drawn = *info.track;
        EXPECT_FALSE(drawn.front()->decorationColor()) << "the first drawn coordinate stays undecorated";
        EXPECT_TRUE(drawn[5]->decorationColor()) << c.name;
        // Point 5 runs at 2 m/s (7.2 km/h) and point 25 at 4 m/s (14.4 km/h), far enough apart to
        // fall into two speed zones.
        EXPECT_NE(*drawn[5]->decorationColor(), *drawn[25]->decorationColor()) << "slow and fast in other zones";
        // For pace the value falls as the runner speeds up: 500 s per km at point 5, 250 s per km
        // at point 25. The faster point must still get the greater strength, which holds only if
        // the scale is turned round.
        EXPECT_EQ(drawn[25]->decorationStrength() > drawn[5]->decorationStrength(), c.fastStronger) << c.name;
        // Back to the heart-rate set, so that the next choice of set 0 is a real change and
        // decorates anew. This also serves the gradient check after the loop.
        track().setPrimaryZonesIndex(3);
    }
    // Mirrored gradient zones: descents in the lower half of the strength range, climbs in the upper.
    track().setPrimaryZonesIndex(0);
    track().setSecondaryZonesIndex(6);
    // Point 5 climbs 2 over a step of 20, a gradient of 10 %; point 25 drops 2 over a step of 40,
    // which is -5 %. Level ground is the middle, 0.5, so the two must lie on either side of it.
    EXPECT_GT(info.track->at(5)->decorationStrength(), 0.5);
    EXPECT_LT(info.track->at(25)->decorationStrength(), 0.5);
}

TEST_F(TrackViewDecorationTest, ValueFactors)
{
    const auto sets = KesaDocumentZonesPreferences::defaultZones();
    // With these numbers the maximum gives a factor of 200, and the reserve gives 200 - 50 = 150
    // with the resting rate of 50 as the constant. All three results differ, so a mix-up of the
    // options shows.
    LogEntry entry(200, 50);
    const struct {
        const char* name;
        KesaDocumentZonesPtr zones;
        int64_t option;
        const platform::Object* entry;
        double factor, constant;
    } cases[] = {
        {"speed", sets[0], -1, nullptr, 3.6, 0},
        {"elevation", sets[2], -1, &entry, 1, 0},
        {"heart rate, no log entry", sets[3], 0, nullptr, 1, 0},
        {"heart rate, % of maximum", sets[3], 0, &entry, 200, 0},
        {"heart rate, % of reserve", sets[3], 1, &entry, 150, 50},
        {"heart rate, bpm", sets[3], 2, &entry, 1, 0},
    };
    for (const auto& c : cases) {
        // The heart-rate rows share one zones object, and an option set for one row stays for the
        // next. Each of those rows therefore sets its own; -1 leaves the set's option alone.
        // Option 0 appears twice, and without a log entry its factor drops from 200 to 1.
        if (c.option >= 0) c.zones->setZonesOptions(c.option);
        // Starts at 0 in every pass, so the 50 of the reserve row cannot carry over into the bpm
        // row.
        double constant = 0;
        EXPECT_DOUBLE_EQ(TrackViewManagementController::zonesValueFactorForZones(*c.zones, c.entry, &constant), c.factor) << c.name;
        EXPECT_DOUBLE_EQ(constant, c.constant) << c.name;
    }
}

TEST_F(TrackViewDecorationTest, SegmentDecorationCountsNestedPasses)
{
    const ActivityPtr run = activityOf(document, straightRun(12));
    // The outer pass covers 2 to 8 and the inner one 4 to 6, so at point 6 one pass ends while the
    // other goes on. The passes have to be counted: if any end switched the colour off, points 6
    // and 7 would lose it.
    addSegment(run, QStringLiteral("Outer"), {{2, 8, 60}});
    addSegment(run, QStringLiteral("Inner"), {{4, 6, 20}});
    const Info& info = show(run);
    std::vector<int64_t> coloured;
    for (const auto& c : *info.track)
        if (c->secondaryDecorationColor()) coloured.push_back(TrackViewManagementController::trackPointIndexFromCoordinate(*c));
    // The end index is not coloured itself: a pass from 2 to 8 colours 2 to 7.
    EXPECT_EQ(coloured, (std::vector<int64_t>{2, 3, 4, 5, 6, 7})) << "the inner pass ends inside the outer one";
    track().setShowSegments(false);
    for (const auto& c : *info.track) EXPECT_FALSE(c->secondaryDecorationColor());
    // A count of 0 means that the entry for this kind is gone from the map, not merely left with
    // an empty list.
    EXPECT_EQ(info.markerInfo.count(kTrackViewControllerMarkerInfoTypeSegmentInfoKey), 0u);
}

TEST_F(TrackViewDecorationTest, MarkersAtTheirPoints)
{
    // The split at 8 gives a lap marker there, and the last point, 19, gets one as well.
    auto samples = straightRun(20, {8});
    samples[4].stop = true;
    samples[19].stop = true; // a stop at the end: no moving point after it
    // Without an east value the point has no position and is left out of the drawn track, which is
    // what denies the peak at 15 its marker.
    samples[15].east.reset();
    ActivityPtr run = activityOf(document, samples);
    run->setTrackPeakIndexes({15, 12}); // 15 is not drawn
    // Switched on before the activity is shown, so that laps and stops are built in the same go.
    // In that case the lap marker at 19 keeps the stop marker away; the end of this test shows the
    // other case.
    configuration->defaultConfiguration()->trackConfiguration()->setShowStops(true);
    const Info& info = show(run);
    track().setShowPeaks(true); // stored again as it was: still one set
    const auto& laps = info.markerInfo.at(kTrackViewControllerMarkerInfoTypeLapKey);
    ASSERT_EQ(laps.size(), 2u) << "the split point and the last point";
    const auto& stops = info.markerInfo.at(kTrackViewControllerMarkerInfoTypeStopKey);
    ASSERT_EQ(stops.size(), 1u) << "19 carries the last lap marker";
    EXPECT_FALSE(std::static_pointer_cast<BRMapTrackAnnotationMarker>(stops[0])->markerText().isEmpty());
    const auto& peaks = info.markerInfo.at(kTrackViewControllerMarkerInfoTypePeakKey);
    ASSERT_EQ(peaks.size(), 1u) << "the undrawn peak gets none";
    EXPECT_EQ(std::static_pointer_cast<BRMapTrackAnnotationMarker>(peaks[0])->markerText(), QStringLiteral("412") + hairSpace + "m");

    // Stops turned on alone label the last point too: a stop without a moving point after it has no text.
    track().setShowStops(false);
    track().setShowStops(true);
    // Looked up afresh, as the reference taken earlier belongs to the markers from before the
    // stops were switched off and on.
    const auto& stopsNow = info.markerInfo.at(kTrackViewControllerMarkerInfoTypeStopKey);
    ASSERT_EQ(stopsNow.size(), 2u);
    // The markers follow the order of the track: the first belongs to point 4, the second to point
    // 19, the end of the run.
    EXPECT_TRUE(std::static_pointer_cast<BRMapTrackAnnotationMarker>(stopsNow[1])->markerText().isEmpty());
}

TEST_F(TrackViewDecorationTest, LapMarkerLinesStartAtThePreviousSplit)
{
    const ActivityPtr run = activityOf(document, straightRun(30, {10, 20}));
    const Info& info = show(run);
    const auto& laps = info.markerInfo.at(kTrackViewControllerMarkerInfoTypeLapKey);
    ASSERT_EQ(laps.size(), 3u);
    const auto second = std::static_pointer_cast<BRMapMultilineMetricMarker>(laps[1]);
    // Asks the manager again at each call, so the lines reflect the preferences of that moment and
    // not those at the time the marker was built.
    const auto lines = [&] {
        return lineTexts(manager.trackControllerNeedsMetricsForMarker(*info.trackController, *second, second->coordinate()));
    };
    // The second marker stands at point 20 and the split before it is at 10. Points lie 30 m
    // apart, so the lap measures 10 x 30 m = 0.30 km. Counted from the start, as in the absolute
    // setting below, it is 20 x 30 m = 0.60 km.
    EXPECT_TRUE(lines().contains(QStringLiteral("0.30") + hairSpace + "km")) << lines().join('|').toStdString();
    track().setAbsoluteSplitMetrics(true);
    // Fetched from the manager again instead of reusing the earlier marker, because changing the
    // preference may replace the lap markers.
    const auto again = std::static_pointer_cast<BRMapMultilineMetricMarker>(
        manager.infoForActivity(run.get())->markerInfo.at(kTrackViewControllerMarkerInfoTypeLapKey)[1]);
    EXPECT_TRUE(lineTexts(manager.trackControllerNeedsMetricsForMarker(*info.trackController, *again, again->coordinate()))
                    .contains(QStringLiteral("0.60") + hairSpace + "km"));

    // A click on the first lap marker selects from the start to its point.
    const auto first = std::static_pointer_cast<BRMapMultilineMetricMarker>(
        manager.infoForActivity(run.get())->markerInfo.at(kTrackViewControllerMarkerInfoTypeLapKey)[0]);
    manager.trackControllerDidClickOnMetricsMarker(*info.trackController, *first, first->coordinate(), platform::InputEvent{});
    ASSERT_EQ(info.trackController->selections().size(), 1u);
    EXPECT_EQ(info.trackController->selections()[0]->startIndex(), 0);
    // The first lap ends at the split at 10. Selections count positions in the drawn track, which
    // equal the track indexes here because every point has a position.
    EXPECT_EQ(info.trackController->selections()[0]->endIndex(), 10);
}

TEST_F(TrackViewDecorationTest, SegmentLabelsAndResultBubbles)
{
    const ActivityPtr run = activityOf(document, straightRun(30));
    // The slower pass comes first, so page 0 is the slowest and page 1 the fastest. A highlight
    // that just marked the first page as fastest would be caught.
    addSegment(run, QStringLiteral("Twice"), {{2, 8, 60}, {12, 15, 30}});
    addSegment(run, QStringLiteral("Once"), {{20, 24, 30}});
    addSegment(run, QStringLiteral("Point"), {{26, 26, 0}});
    const Info& info = show(run);
    ASSERT_EQ(info.markerInfo.at(kTrackViewControllerMarkerInfoTypeSegmentKey).size(), 3u) << "a label per segment";
    const auto& bubbles = info.markerInfo.at(kTrackViewControllerMarkerInfoTypeSegmentInfoKey);
    ASSERT_EQ(bubbles.size(), 2u) << "the one-point segment gets its label only";
    const auto twice = std::static_pointer_cast<BRMapPagingMultilineMetricMarker>(bubbles[0]);
    const auto once = std::static_pointer_cast<BRMapPagingMultilineMetricMarker>(bubbles[1]);
    EXPECT_EQ(twice->heading(), QStringLiteral("Twice"));
    EXPECT_EQ(twice->maxPages(), 2);
    EXPECT_EQ(twice->indexHighlights().size(), 2u) << "fastest and slowest";
    EXPECT_EQ(twice->indexHighlights().count(1), 1u) << "the 30 s pass is the fastest";
    // One pass has nothing to be compared with, so it is neither fastest nor slowest.
    EXPECT_TRUE(once->indexHighlights().empty());
    // The bubble lists the pass on its current page.
    twice->setCurrentPageIndex(0);
    // The first pass runs from 2 to 8: 6 steps of 30 m make 0.18 km. The second, from 12 to 15,
    // makes 3 x 30 m = 0.09 km, so the text tells which page was used.
    EXPECT_TRUE(lineTexts(manager.trackControllerNeedsMetricsForMarker(*info.trackController, *twice, twice->coordinate()))
                    .contains(QStringLiteral("0.18") + hairSpace + "km"));
    twice->setCurrentPageIndex(1);
    EXPECT_TRUE(lineTexts(manager.trackControllerNeedsMetricsForMarker(*info.trackController, *twice, twice->coordinate()))
                    .contains(QStringLiteral("0.09") + hairSpace + "km"));
    EXPECT_EQ(TrackViewManagementController::currentMatchInfoInPagingMarker(*twice)->startIndex(), 12);
    // With two pages the valid indexes are 0 and 1. For a page beyond them the lookup returns
    // null, and callers have to check for that.
    twice->setCurrentPageIndex(5);
    EXPECT_FALSE(TrackViewManagementController::currentMatchInfoInPagingMarker(*twice));
}

TEST_F(TrackViewDecorationTest, SegmentNotificationsAndTearingOff)
{
    const ActivityPtr run = activityOf(document, straightRun(30));
    const Info& info = show(run);
    EXPECT_EQ(info.markerInfo.count(kTrackViewControllerMarkerInfoTypeSegmentInfoKey), 0u);
    const auto segment = addSegment(run, QStringLiteral("Late"), {{5, 9, 40}});
    auto& center = platform::NotificationCenter::defaultCenter();
    // The notice names the segment and the activities concerned by their ids; the segment itself
    // is looked up in the collection, so it must have been added before the notice goes out.
    const platform::ValueDictionary userInfo{{kKesaSegmentNotificationSegmentIdKey, segment->uniqueId()},
                                             {kKesaSegmentNotificationActivityIdsKey, platform::ValueArray{run->uniqueId()}}};
    center.post(kKesaSegmentAddedNotificationName, segments.get(), userInfo);
    ASSERT_EQ(info.markerInfo.at(kTrackViewControllerMarkerInfoTypeSegmentInfoKey).size(), 1u);
    // Point 6 lies inside the new pass from 5 to 9, so the notice has to renew the track's colours
    // as well as the markers.
    EXPECT_TRUE(info.track->at(6)->secondaryDecorationColor());

    // A setup switch rebuilds all six kinds.
    const auto before = info.markerInfo;
    center.post(kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName, configuration.get());
    for (const auto& [kind, markers] : before) {
        ASSERT_EQ(info.markerInfo.at(kind).size(), markers.size()) << kind.toStdString();
        EXPECT_NE(info.markerInfo.at(kind).front(), markers.front()) << kind.toStdString();
    }

    // Tearing the bubble off deletes the segment; its own removal notice is not acted on twice.
    const auto bubble = std::static_pointer_cast<BRMapMultilineMetricMarker>(
        info.markerInfo.at(kTrackViewControllerMarkerInfoTypeSegmentInfoKey).front());
    manager.trackControllerDidTearOffMetrics(*info.trackController, *bubble, bubble->coordinate(), platform::InputEvent{});
    EXPECT_FALSE(segments->segmentById(segment->uniqueId()));
    EXPECT_FALSE(info.track->at(6)->secondaryDecorationColor());
    // The flag must be down again once the deletion is over, since it stands only for a removal
    // that the manager itself has under way.
    EXPECT_FALSE(manager.isDeletingSegment());

    // A removal from elsewhere takes the bubble and its label away.
    const auto other = addSegment(run, QStringLiteral("Other"), {{12, 16, 40}});
    center.post(kKesaSegmentAddedNotificationName, segments.get(),
                {{kKesaSegmentNotificationSegmentIdKey, other->uniqueId()},
                 {kKesaSegmentNotificationActivityIdsKey, platform::ValueArray{run->uniqueId()}}});
    EXPECT_TRUE(manager.segmentMarkerRepresentingSegmentId(kTrackViewControllerMarkerInfoTypeSegmentKey, other->uniqueId(),
                                                           *info.trackController));
    // The segment is still in the collection and the notice names only a foreign activity id, so
    // this run must keep its decoration.
    center.post(kKesaSegmentRemovedNotificationName, segments.get(),
                {{kKesaSegmentNotificationSegmentIdKey, other->uniqueId()},
                 {kKesaSegmentNotificationActivityIdsKey, platform::ValueArray{QStringLiteral("someone else")}}});
    EXPECT_TRUE(info.track->at(13)->secondaryDecorationColor()) << "another activity's notice changes nothing here";
}

TEST_F(TrackViewDecorationTest, MappingBetweenPositionsAndTrackIndexes)
{
    auto samples = straightRun(30);
    // Leaves 22 drawn points. Points 0 to 9 keep positions 0 to 9; points 15 to 26 move up to
    // positions 10 to 21, each position being the index minus 5. Point 20 is thus at position 15
    // and point 26, the last one drawn, at 21. The expected numbers below all follow from this.
    for (int i : {10, 11, 12, 13, 14, 27, 28, 29}) samples[size_t(i)].east.reset();
    const ActivityPtr run = activityOf(document, samples);
    const Info& info = show(run);
    // A start without a position moves forward to the next drawn point, and an end beyond the
    // drawn track moves back to the last one. In the third case 20 becomes 15 and 5 stays 5, so
    // the start remains greater than the end.
    const struct {
        int64_t from, to;
        int64_t start, end; // positions; -1: no selection
    } cases[] = {
        {10, 20, 10, 15},  // 10...14 have no position: starts at 15 (position 10)
        {3, 40, 3, 21},    // ends after the last drawn point: at the last
        {20, 5, 15, 5},    // backwards stays backwards
        {40, 50, -1, -1},  // starts after the last drawn point: nothing
    };
    for (const auto& c : cases) {
        // The manager still shows the same run, so the selection of the case before has to go;
        // otherwise the count of one, or of none, would mean nothing.
        info.trackController->removeAllSelections();
        manager.addOrUpdateSelectionWithId(nullptr, c.from, c.to, *run);
        if (c.start < 0) {
            EXPECT_TRUE(info.trackController->selections().empty()) << c.from;
            continue;
        }
        ASSERT_EQ(info.trackController->selections().size(), 1u) << c.from;
        EXPECT_EQ(info.trackController->selections()[0]->startIndex(), c.start) << c.from;
        EXPECT_EQ(info.trackController->selections()[0]->endIndex(), c.end) << c.from;
    }
    // Points 12 and 13 both lie in the gap from 10 to 14. With true the pair gives nothing; with
    // false, in the next line, both lead to point 15 at position 10, which is listed once and not
    // twice.
    EXPECT_EQ(TrackViewManagementController::mappedIndexes({12, 13}, *info.track, true), std::vector<int64_t>{});
    EXPECT_EQ(TrackViewManagementController::mappedIndexes({12, 13}, *info.track, false), std::vector<int64_t>{10});
    // Index 99 is past the end of the track and becomes the last drawn position, 21.
    EXPECT_EQ(TrackViewManagementController::mappedIndexes({2, 99}, *info.track, true), (std::vector<int64_t>{2, 21}));

    // A lap with no position at or after its start highlights nothing.
    manager.showLap(std::pair<int64_t, int64_t>{27, 29}, *run);
    // Points 27 to 29 have no position and nothing is drawn after them, so the start has nowhere
    // to move forward to.
    EXPECT_EQ(info.trackController->trackHighlightStartIndex(), BRMapTrackController::kNotFound);
    manager.showLap(std::pair<int64_t, int64_t>{3, 12}, *run);
    EXPECT_EQ(info.trackController->trackHighlightStartIndex(), 3);
    // The lap's end, 12, lies in the gap and moves back to point 9, whereas a start at 12 would
    // move forward to position 10. The highlight thus never reaches beyond the lap.
    EXPECT_EQ(info.trackController->trackHighlightEndIndex(), 9);
    manager.showLap(std::nullopt, *run);
    EXPECT_EQ(info.trackController->trackHighlightStartIndex(), BRMapTrackController::kNotFound);
}

TEST_F(TrackViewDecorationTest, EditingOnTheMap)
{
    const ActivityPtr run = activityOf(document, straightRun(10));
    const Info& info = show(run);
    // Kept from before the move, to show afterwards that the change of longitude left the latitude
    // as it was.
    const double latitude = run->trackPoints()[3].latitude();
    const auto moved = info.track->at(3);
    // Plays the part of a drag: the drawn coordinate moves first, and only the call below carries
    // its new place over to the activity's track point.
    moved->setLongitude(moved->longitude() + 0.001);
    int notices = 0;
    // Listens to this activity alone and counts during the one call. The observer captures a local
    // variable by reference, so it has to be removed before the test ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityTrackChangeNotificationName, run.get(), [&](const platform::Notification&) { ++notices; });
    manager.trackControllerDidMoveCoordinates(*info.trackController, {moved});
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(notices, 1) << "one change for the whole drag";
    EXPECT_DOUBLE_EQ(run->trackPoints()[3].longitude(), moved->longitude());
    EXPECT_DOUBLE_EQ(run->trackPoints()[3].latitude(), latitude);

    // The track editor's point selection reaches the map only in editing mode.
    const platform::ValueDictionary points{{kKesaDataActivityTrackNotificationPointsKey, platform::ValueArray{int64_t(4)}}};
    const auto* shown = manager.infoForActivity(run.get());
    // The same notice is posted twice, with editing mode as the only difference, so the selection
    // that appears the second time is due to the mode alone.
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityTrackPointSelectionNotificationName, run.get(), points);
    EXPECT_FALSE(shown->trackController->hasSelectedCoordinates());
    mapController->setEditing(true);
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityTrackPointSelectionNotificationName, run.get(), points);
    EXPECT_TRUE(shown->trackController->hasSelectedCoordinates());
    mapController->setEditing(false);
}

TEST_F(TrackViewDecorationTest, DecorationTurnedOnAgainRedecorates)
{
    const Info& info = show(activityOf(document, changingRun()));
    track().setPrimaryZonesIndex(0); // speed
    ASSERT_TRUE(info.track->at(5)->decorationColor());
    track().setDecoration(0);
    EXPECT_EQ(map->trackDecorationStyle(), 0);
    // Wiped by hand, because otherwise the colour found at the end could be one left over from
    // before the decoration was turned off.
    for (const auto& c : *info.track) c->setDecorationColor(std::nullopt);
    track().setDecoration(2);
    EXPECT_EQ(map->trackDecorationStyle(), 2);
    EXPECT_TRUE(info.track->at(5)->decorationColor()) << "from none to fur: decorated again";
}

namespace {

// A run of changing pace over a hill, with heart rate missing at the start and during a pause of
// two stop samples, and a lap.
std::vector<testsupport::Sample> runWithPauseAndLap()
{
    // Eighteen samples, ten seconds apart. They bring together what the zone sets have to cope
    // with: changing pace, a hill, gaps in the heart rate and a pause. The expected tables further
    // down hold for exactly these numbers, so any change here calls for new tables.
    std::vector<testsupport::Sample> samples;
    double east = 0;
    for (int i = 0; i < 18; ++i) {
        testsupport::Sample s;
        s.t = 10.0 * i;
        // The steps repeat every five samples: 15, 23, 31, 39 and 47, which over 10 s are 1.5 to
        // 4.7 m/s. The expected strengths show the same cycle.
        east += 15 + (i % 5) * 8;
        s.east = east;
        // Climbs by 3 per sample from 100 to the top at sample 9, 127, then falls by 3 per sample
        // to 103.
        s.altitude = 100 + (i < 9 ? 3.0 * i : 3.0 * (18 - i));
        // Gives rates from 120 to 149. Samples 0, 1, 10 and 11 get none, the last two being the
        // stops as well.
        if (i >= 2 && i != 10 && i != 11) s.heartrate = 120 + (i * 7) % 30;
        s.stop = i == 10 || i == 11;
        s.split = i == 6;
        samples.push_back(s);
    }
    return samples;
}

// Each drawn coordinate's zone ('-': none) and its strength.
std::pair<std::string, std::vector<double>> decorationOf(const BRMapTrack& track, const KesaDocumentZones& zones)
{
    // Both results get one entry per drawn coordinate, decorated or not, so position k in the text
    // and in the list belong to the same point.
    std::string colours;
    std::vector<double> strengths;
    for (const auto& c : track) {
        char zone = '-';
        // An undecorated coordinate never enters the loop body and keeps '-'. The zone's colour is
        // made opaque for the comparison, so its own alpha plays no part. Pass the set the track
        // was coloured from, the primary one, or the colours will not be found. The search does
        // not stop at a match: if zones share a colour, the last counts. One digit per zone
        // suffices up to index 9.
        for (size_t k = 0; k < zones.items().size() && c->decorationColor(); ++k)
            if (zones.items()[k] && *c->decorationColor() == zones.items()[k]->color().withAlphaComponent(1.0))
                zone = char('0' + k);
        colours += zone;
        strengths.push_back(c->decorationStrength());
    }
    return {colours, strengths};
}

} // namespace

// Every drawn coordinate's zone colour and strength as they are, over the run above, for zone sets
// of a speed, an altitude and a heart rate (missing at times) in either place. A band shows the
// colours alone; fur shows the strengths too, also once it replaces a band.
TEST_F(TrackViewDecorationTest, ZoneDecorationOfARunStaysAsItWas)
{
    using Track = KesaDocumentTrackPreferences;
    // The values are written out in full because they are compared bit by bit: 0.19999999999999996
    // is what 1 - 0.8 gives in double arithmetic, and is not the same number as 0.2. The leading 1
    // belongs to the first coordinate, which has no colour. After it the strengths run through
    // 0.2, 0.6, 0.8, 0.9 and 0 with the five steps of the pace.
    const std::vector<double> speedByPace = {1,
                                             0.19999999999999996,
                                             0.59999999999999998,
                                             0.80000000000000004,
                                             0.90000000000000002,
                                             0,
                                             0.19999999999999996,
                                             0.59999999999999998,
                                             0.80000000000000004,
                                             0.90000000000000002,
                                             0,
                                             0.19999999999999996,
                                             0.80000000000000004,
                                             0.90000000000000002,
                                             0,
                                             0.19999999999999996,
                                             0.59999999999999998};
    // The order matters, as each case starts from the state the one before left behind. The
    // altitude set finds the whole hill in one zone, so only the strengths vary. In the heart-rate
    // case the points without a rate show zone 1. The last two cases differ in style alone.
    const struct {
        int32_t style;
        int64_t primary, secondary;
        const char* colours;
        std::vector<double> strengths; // empty: not shown
    } cases[] = {
        {Track::DecorationFur, 0, 1, "-1223112231123112", speedByPace},
        {Track::DecorationFur,
         2,
         0,
         "-1111111111111111",
         {1, 0.20000000000000001, 0.29999999999999999, 0.29999999999999999, 0.40000000000000002, 0.20000000000000001,
          0.20000000000000001, 0.29999999999999999, 0.29999999999999999, 0.40000000000000002, 0.20000000000000001,
          0.20000000000000001, 0.29999999999999999, 0.40000000000000002, 0.20000000000000001, 0.20000000000000001,
          0.29999999999999999}},
        {Track::DecorationFur,
         3,
         2,
         "-1999999991199999",
         {1, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001,
          0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001,
          0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001, 0.20000000000000001,
          0.20000000000000001}},
        {Track::DecorationBand, 0, 1, "-1223112231123112", {}},
        {Track::DecorationFur, 0, 1, "-1223112231123112", speedByPace},
    };
    // Shown once for all cases, so that each has to reach its result by changing preferences on a
    // track that is already decorated.
    const Info& info = show(activityOf(document, runWithPauseAndLap()));
    // Taken from the configuration the manager works with, so that the colours compared are those
    // of the sets in use.
    const auto sets = configuration->defaultConfiguration()->zonesConfiguration()->zones();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", zone sets " << c.primary << " and "
                                        << c.secondary);
        track().setDecoration(c.style);
        // The setters are called only for a real change. Between the last two cases neither index
        // differs, so the switch from band to fur must bring the strengths by itself, with no help
        // from a newly chosen set.
        if (track().primaryZonesIndex() != c.primary) track().setPrimaryZonesIndex(c.primary);
        if (track().secondaryZonesIndex() != c.secondary) track().setSecondaryZonesIndex(c.secondary);
        const auto [colours, strengths] = decorationOf(*info.track, *sets[size_t(c.primary)]);
        EXPECT_EQ(colours, c.colours);
        if (c.strengths.empty()) continue;
        // Has to hold before the loop, which reads both lists by the same index.
        ASSERT_EQ(strengths.size(), c.strengths.size());
        // EXPECT_DOUBLE_EQ would let values a few units in the last place apart pass. Comparing
        // the bits also catches a mere reordering of the arithmetic, and even tells 0 from -0.
        for (size_t k = 0; k < strengths.size(); ++k)
            EXPECT_EQ(std::bit_cast<uint64_t>(strengths[k]), std::bit_cast<uint64_t>(c.strengths[k]))
                << "coordinate " << k << ": " << strengths[k];
    }
}
