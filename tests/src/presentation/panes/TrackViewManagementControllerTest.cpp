/*
 * Runs the manager that draws activities' tracks, markers and places against a headless map, and
 * checks what ends up on that map. A test builds activities from straight-line samples, hands them
 * to showActivities or showPlacesForActivities, and reads the result back through the manager's
 * info for the activity or from the map itself. Changes made to the current setup through the
 * fixture's track() act on the tracks already shown, so many checks follow a setter directly. The
 * zoom preference is shared by the whole process, which is why the fixture saves it and puts it
 * back. Observer counts are compared as exact sums to show that nothing stays registered once its
 * object is gone.
 */
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "src/core/model/TrackPointMarker.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "tests/scenes/MapPaneFixtures.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using mappane::activityOf;
using mappane::straightRun;
using testsupport::Sample;
using Kinds = TrackViewManagementController::MarkerKinds;

namespace {

const QString kLap = kTrackViewControllerMarkerInfoTypeLapKey;
const QString kGeneral = kTrackViewControllerMarkerInfoTypeGeneralMarkerKey;
const QString kStop = kTrackViewControllerMarkerInfoTypeStopKey;
const QString kPeak = kTrackViewControllerMarkerInfoTypePeakKey;
const QString kSegment = kTrackViewControllerMarkerInfoTypeSegmentKey;
const QString kSegmentInfo = kTrackViewControllerMarkerInfoTypeSegmentInfoKey;
const QString kUser = kTrackViewControllerMarkerInfoTypeUserMarkerKey;
// Serves both the counting and the search for a marker's kind in the last test. A kind left out
// here is not counted, and its markers print as "?".
const QString kKinds[] = {kLap, kGeneral, kUser, kStop, kPeak, kSegment, kSegmentInfo};

// Reads the recorded index back from each drawn coordinate, so a jump in the result, such as 5 to
// 8, shows which points were dropped.
std::vector<int64_t> indexesOf(const BRMapTrack& track)
{
    std::vector<int64_t> indexes;
    for (const auto& c : track) indexes.push_back(TrackViewManagementController::trackPointIndexFromCoordinate(*c));
    return indexes;
}

// The cast is unchecked, so the coordinate must carry a TrackViewManagementPointIndexInfo, as
// those of a converted track do.
int64_t splitOf(const BRMapCoordinate& c)
{
    return static_cast<const TrackViewManagementPointIndexInfo*>(c.representedObject().get())->splitPointIndex();
}

// A kind without an entry and a kind with an empty list both count as 0, so the tests do not
// depend on which of the two the manager leaves behind.
std::map<QString, size_t> countsOf(const TrackViewManagementController::TrackInfo& info)
{
    std::map<QString, size_t> counts;
    for (const QString& kind : kKinds) {
        const auto it = info.markerInfo.find(kind);
        counts[kind] = it == info.markerInfo.end() ? 0 : it->second.size();
    }
    return counts;
}

} // namespace

// A headless map (no tiles) and a track manager with the document's default setup and segments.
class TrackViewTest : public ::testing::Test {
protected:
    TrackViewTest()
    {
        // Turned off before startup, so that the map has no chance to ask for a tile.
        map->setTileLoadingDisabled(true);
        mapController->map()->setZoom(14);
        mapController->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0));
        mapController->startup();
        manager = std::make_unique<TrackViewManagementController>(nullptr, configuration, nullptr, segments,
                                                                  document.types);
        // The map is attached when its zoom and centre are already set. Attaching also registers
        // the manager's two observations of map settings, which the observation test sees
        // disappear again on detaching.
        manager->setMapController(mapController);
    }
    ~TrackViewTest() override
    {
        // The manager goes first, while the map, the setups and the segments still exist, and
        // before the shared preference changes back.
        manager.reset();
        AppPreferences::sharedPreferences().setMapZoomToSelectedActivity(zoomToSelected);
    }
    // The activity must be on display at the time of the call. The tests ask again after showing
    // other activities instead of holding on to the reference.
    const TrackViewManagementController::TrackInfo& infoOf(const ActivityPtr& activity)
    {
        const auto* info = manager->infoForActivity(activity.get());
        EXPECT_TRUE(info);
        return *info;
    }
    // Asks the manager on each call, so it follows along when another setup becomes current.
    KesaDocumentTrackPreferences& track() { return *manager->effectiveTrackPreferences(); }

    // Declared first, so the units are metric before the other members are built and remain so
    // until they are destroyed.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    // Read while the fixture is built, which is before a test body can change the preference.
    bool zoomToSelected = AppPreferences::sharedPreferences().mapZoomToSelectedActivity();
    mappane::TypedDocument document;
    std::shared_ptr<BRMapPreferences> map = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> mapController = std::make_shared<BRMapController>(map, nullptr, nullptr, platform::Size{800, 600});
    std::shared_ptr<KesaDocumentVariableConfiguration> configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    std::shared_ptr<KesaSegments> segments = std::make_shared<KesaSegments>();
    // Declared last because its constructor is given the setups, the segments and the document's
    // types, and the map controller is attached after that.
    std::unique_ptr<TrackViewManagementController> manager;
};

// Twelve samples cover the ways a point can be left out: 1, 2 and 11 have no position, and 6 and 7
// continue the stop begun at 5. That leaves 0, 3, 4, 5, 8, 9 and 10.
TEST(TrackViewConversion, DrawnPointsAndLapBoundaries)
{
    mappane::TypedDocument document;
    auto samples = straightRun(12);
    samples[1].east.reset();  // no position
    samples[2].east.reset(), samples[2].split = true; // a split without a position: its lap ends at 3
    samples[5].stop = samples[6].stop = samples[7].stop = true; // a run of stops: 5 alone is drawn
    samples[8].split = true;
    samples[11].east.reset();  // the last point has no position: 10 ends the last lap
    const BRMapTrackPtr track = TrackViewManagementController::convertedTrackFromActivityTrack(*activityOf(document, samples));
    EXPECT_EQ(indexesOf(*track), (std::vector<int64_t>{0, 3, 4, 5, 8, 9, 10}));
    std::vector<int64_t> splits;
    for (const auto& c : *track) splits.push_back(splitOf(*c));
    const int64_t none = TrackViewManagementPointIndexInfo::kNotFound;
    // Point 3 names split 2, which has no position of its own, and point 10 names itself as the
    // end of the last lap. The split at 8 stands on its own drawn point and is expected to report
    // kNotFound, like the points that end no lap.
    EXPECT_EQ(splits, (std::vector<int64_t>{none, 2, none, none, none, none, 10}));
}

TEST_F(TrackViewTest, ShowingKeepsTracksAndColoursBySelectionOrder)
{
    // Without zooming, showing the tracks leaves the map's position out of this test.
    AppPreferences::sharedPreferences().setMapZoomToSelectedActivity(false);
    const ActivityPtr a = activityOf(document, straightRun(20));
    const ActivityPtr b = activityOf(document, straightRun(20), QStringLiteral("Biking"));
    const ActivityPtr noTrack = Activity::activity();
    // The selection order is the reverse of the order in which the activities are passed below, so
    // colours or a setup taken from the argument order would fail the checks.
    a->setSelectionOrderIndex(1);
    b->setSelectionOrderIndex(0);
    // The activity without a track is dropped and does not count as a second one, so a keeps the
    // map's own colour.
    manager->showActivities({a, noTrack});
    ASSERT_EQ(manager->allDisplayedActivities(), (std::vector<ActivityPtr>{a}));
    EXPECT_FALSE(infoOf(a).trackController->trackColor()) << "one track: the map's colour";
    const auto controllerOfA = infoOf(a).trackController;

    manager->showActivities({a, b});
    EXPECT_EQ(infoOf(a).trackController, controllerOfA) << "kept, not added again";
    EXPECT_EQ(infoOf(a).trackController->trackColor(), BRColors::colorForMultiSeriesChartSeriesWithIndex(1));
    EXPECT_EQ(infoOf(b).trackController->trackColor(), BRColors::colorForMultiSeriesChartSeriesWithIndex(0));
    EXPECT_EQ(manager->currentConfiguration(), configuration->configurationForActivity(b.get())) << "b was selected first";
    EXPECT_EQ(mapController->trackControllers().size(), 2u);

    // Going back to a single track has to clear the series colour that b was given while two were
    // shown.
    manager->showActivities({b});
    EXPECT_EQ(manager->allDisplayedActivities(), (std::vector<ActivityPtr>{b}));
    EXPECT_FALSE(infoOf(b).trackController->trackColor());
    manager->showActivities({});
    EXPECT_FALSE(manager->isDisplayingTracks());
    EXPECT_TRUE(mapController->trackControllers().empty());
    EXPECT_FALSE(a->hasObservers()) << "activities are left alone once they are no longer shown";
}

TEST_F(TrackViewTest, ZoomsToAllTracksWhenAsked)
{
    AppPreferences::sharedPreferences().setMapZoomToSelectedActivity(true);
    // With animation off the zoom has its final value as soon as showActivities returns, so it can
    // be compared at once.
    map->setAnimateZoomToTrack(false);
    auto far = straightRun(40);
    // The steps between samples grow from 30 m to 3 km, so the 39 steps between 40 samples make
    // 117 km, too long for zoom 14 on an 800 by 600 map.
    for (auto& s : far) *s.east *= 100;
    const double before = mapController->map()->zoom();
    manager->showActivities({activityOf(document, far)});
    EXPECT_LT(mapController->map()->zoom(), before) << "zoomed out to the 117 km track";
}

// The map hands a clicked place's represented objects back untyped: only the activities of the
// places shown come back, in the order handed, anything else is left out.
TEST_F(TrackViewTest, PlacesHandBackOnlyTheActivitiesShownAsPlaces)
{
    // The three runs are made from equal samples, so their tracks cannot tell the hidden one from
    // the two shown.
    const ActivityPtr a = activityOf(document, straightRun(10));
    const ActivityPtr b = activityOf(document, straightRun(10));
    const ActivityPtr notShown = activityOf(document, straightRun(10));
    manager->showPlacesForActivities({a, b}, false);
    // The integer is no activity at all, so a handle has to be matched against the places shown
    // before it may be treated as one. The order b, a differs from the order shown, which proves
    // that the result follows the click.
    const std::vector<std::shared_ptr<void>> clicked{b, notShown, std::make_shared<int>(7), nullptr, a};
    EXPECT_EQ(manager->activitiesOfPlaces(clicked), (std::vector<ActivityPtr>{b, a}));
    manager->showPlacesForActivities({}, false);
    EXPECT_TRUE(manager->activitiesOfPlaces({a}).empty()) << "no place shown any more";
}

// The places asked for again (the list arranged anew) leave the map where the user put it; other
// places are fitted.
TEST_F(TrackViewTest, TheSamePlacesAgainKeepTheUsersZoomAndOthersAreFitted)
{
    map->setAnimateZoomToPlaces(false);
    // Moves a whole run east by the given number of metres, so that the distance between places
    // decides how far out the map must zoom.
    const auto runAt = [&](double east) {
        auto samples = straightRun(10);
        for (auto& s : samples) *s.east += east;
        return activityOf(document, samples);
    };
    const ActivityPtr a = runAt(0), b = runAt(3000), c = runAt(40000);
    BRMap& shown = *mapController->map();
    manager->showPlacesForActivities({a, b}, false);
    const double fitted = shown.zoom();
    // Stands for the user zooming in by two levels. The value differs from the fitted one, so a
    // second fitting would be noticed.
    shown.zoomToNonAnimatedly(fitted + 2);
    // The same two places in the other order count as the same places, so the comparison must not
    // depend on the order of the list.
    manager->showPlacesForActivities({b, a}, false);
    EXPECT_EQ(shown.zoom(), fitted + 2) << "the same places: the user's zoom stays";
    manager->showPlacesForActivities({a, b, c}, false);
    // Compared with the first fitted zoom and not with the user's: the third place lies 40 km
    // east, so a map that shows it as well must be further out than the one fitted to two places 3
    // km apart.
    EXPECT_LT(shown.zoom(), fitted) << "the places of a longer list fitted";
    EXPECT_EQ(manager->activitiesOfPlaces({a, b, c}), (std::vector<ActivityPtr>{a, b, c}));
}

TEST_F(TrackViewTest, DirectionArrowsReadTheTracksStepLengthsWithTheSamePlaces)
{
    // A winding run with holes and a run of stops, so that some drawn points are not neighbours.
    AppPreferences::sharedPreferences().setMapZoomToSelectedActivity(true);
    // The zoom has to be settled before the arrows are read, or the two readings could belong to
    // different zooms.
    map->setAnimateZoomToTrack(false);
    auto samples = straightRun(600);
    // A sine wave of 400 m height that repeats about every 251 samples, so the 600 samples bend
    // through more than two full waves and the steps differ in length.
    for (size_t i = 0; i < samples.size(); ++i) samples[i].north = 400 * std::sin(double(i) / 40);
    for (size_t hole : {30, 31, 250}) samples[hole].east.reset();
    // Only 100 is drawn of this stop, so the drawn step from 100 to 103 spans three recorded
    // steps, as the holes make others span two or three.
    samples[100].stop = samples[101].stop = samples[102].stop = true;
    const ActivityPtr a = activityOf(document, samples);
    manager->showActivities({a});
    BRMapTrackMarkerController& markers = *infoOf(a).trackController->markerController();
    // Collects the addresses of the coordinates under the arrows, so equal lists mean the very
    // same track points and not merely nearby ones. No arrows at all gives an empty list.
    const auto arrowsOf = [&] {
        std::vector<const BRMapCoordinate*> at;
        if (auto arrows = markers.allMarkersOfClass<BRMapDirectionMarker>())
            for (const auto& arrow : *arrows) at.push_back(arrow->coordinate().get());
        return at;
    };
    const auto read = arrowsOf();
    // Two empty lists would be equal too, so the comparison below needs some arrows to mean
    // anything.
    ASSERT_GT(read.size(), 3u);
    markers.trackCoordinatesDidChange(); // forgets the lengths: the map measures every step
    // Places the arrows anew, now without the step lengths that came with the track. The result
    // must match the first reading, address by address and in the same order.
    markers.updateAutomaticMarkers();
    EXPECT_EQ(arrowsOf(), read);
}

TEST_F(TrackViewTest, ObservationsStandExactlyWhileTheirObjectsAre)
{
    // The resting level with a map attached and nothing shown: 8 observations and 4 notifications.
    // The sums below are built on it, so a leak shows up as a wrong total.
    const size_t idle = manager->observationCount();
    const size_t idleNotifications = manager->notificationCount();
    EXPECT_EQ(idle, 1u + 5u + 2u) << "unit options, five zoom keys, two map settings";
    EXPECT_EQ(idleNotifications, 2u + 2u) << "setups store and segments";
    const ActivityPtr a = activityOf(document, straightRun(10));
    const ActivityPtr b = activityOf(document, straightRun(10));
    // Only a has a marker, so the label keys are counted once while both are shown and still count
    // after b has gone.
    const auto marker = a->addTrackMarkerAtTrackIndex(4); // its label is watched while it is shown
    const size_t label = TrackPointMarker::labelKeys().size();
    manager->showActivities({a, b});
    const size_t zoneItems = 7 * 10 * 2;
    // With both activities shown this is 8 + 14 + 140 + 6 = 168 plus the label keys. Three
    // observations belong to each activity, so hiding b below leaves 165 plus the label keys.
    EXPECT_EQ(manager->observationCount(), idle + 14 + zoneItems + 3 * 2 + label);
    EXPECT_EQ(manager->notificationCount(), idleNotifications + 7 * 2 + 2 * 2);
    EXPECT_TRUE(track().hasObservers());

    manager->showActivities({a});
    EXPECT_EQ(manager->observationCount(), idle + 14 + zoneItems + 3 + label);
    EXPECT_FALSE(b->hasObservers());

    // Another setup becomes current: the observers move with it.
    const auto old = manager->currentConfiguration();
    configuration->makeConfigurationForActivity(a.get(), KesaVariableConfigurationKind(1));
    // The activity is shown again before the current setup is read, since this is the call after
    // which the test expects the switch.
    manager->showActivities({a});
    // If the setup had stayed the same, the checks on moved observers would prove nothing, so the
    // test stops here in that case.
    ASSERT_NE(manager->currentConfiguration(), old);
    EXPECT_FALSE(old->trackConfiguration()->hasObservers());
    // The total equals the one before the switch: what was taken off the old setup has been put on
    // the new one, once.
    EXPECT_EQ(manager->observationCount(), idle + 14 + zoneItems + 3 + label);

    // Taking the map away while a is still shown drops the two map settings from the sum. The
    // observations of the activity and of its setup stay, as they do not depend on the map.
    manager->setMapController(nullptr);
    EXPECT_EQ(manager->observationCount(), idle - 2 + 14 + zoneItems + 3 + label) << "the map's two settings";
    // Ends the manager early so that the objects it watched can be inspected. The fixture's own
    // reset afterwards finds an empty pointer and does nothing.
    manager.reset();
    EXPECT_FALSE(a->hasObservers());
    EXPECT_FALSE(marker->hasObservers());
    EXPECT_FALSE(configuration->configurationForActivity(a.get())->trackConfiguration()->hasObservers());
}

TEST_F(TrackViewTest, EachSettingAddsOrRemovesItsOwnKind)
{
    // Splits at 10 and 20 cut the 30 samples into three laps, hence three lap markers. The two
    // general markers come with the user's two under the same setting.
    auto samples = straightRun(30, {10, 20});
    samples[5].stop = true;
    ActivityPtr a = activityOf(document, samples);
    a->setTrackPeakIndexes({12, 25, 3});
    a->addTrackMarkerAtTrackIndex(15);
    a->addTrackMarkerAtTrackIndex(22);
    manager->showActivities({a});
    // The activity is already on display, so these calls have to add their markers to the existing
    // track without another showActivities.
    track().setShowStops(true);
    track().setShowPeaks(true);
    track().setShowSplitMarkers(true);
    track().setShowMyMarkers(true);
    const std::map<QString, size_t> all = {{kLap, 3},  {kGeneral, 2}, {kUser, 2},       {kStop, 1},
                                           {kPeak, 3}, {kSegment, 0}, {kSegmentInfo, 0}};
    ASSERT_EQ(countsOf(infoOf(a)), all);

    const struct {
        const char* name;
        std::function<void(KesaDocumentTrackPreferences&, bool)> set;
        std::vector<QString> kinds;
    } rows[] = {
        {"showStops", [](auto& t, bool on) { t.setShowStops(on); }, {kStop}},
        {"showPeaks", [](auto& t, bool on) { t.setShowPeaks(on); }, {kPeak}},
        {"showSplitMarkers", [](auto& t, bool on) { t.setShowSplitMarkers(on); }, {kLap}},
        {"showMyMarkers", [](auto& t, bool on) { t.setShowMyMarkers(on); }, {kGeneral, kUser}},
    };
    // Comparing the counts of every kind after each switch catches a setting that also removes,
    // doubles or fails to restore markers of another kind.
    for (const auto& row : rows) {
        row.set(track(), false);
        auto without = all;
        for (const QString& kind : row.kinds) without[kind] = 0;
        EXPECT_EQ(countsOf(infoOf(a)), without) << row.name << " off removes only its kind";
        row.set(track(), true);
        EXPECT_EQ(countsOf(infoOf(a)), all) << row.name << " on adds it back";
    }
    // A copy of the list, kept so that the markers from before the change can be compared with
    // those after it. Equal counts alone would not show that they were replaced.
    const auto laps = infoOf(a).markerInfo.at(kLap);
    track().setAbsoluteSplitMetrics(true);
    EXPECT_EQ(countsOf(infoOf(a)), all);
    EXPECT_NE(infoOf(a).markerInfo.at(kLap), laps) << "lap markers made again";
    const auto peaks = infoOf(a).markerInfo.at(kPeak);
    track().setNumberOfPeaks(1);
    EXPECT_EQ(infoOf(a).markerInfo.at(kPeak), peaks) << "the number of peaks alone changes nothing";
    // The new number of peaks is read when the peak markers are made, so they are switched off and
    // on to go from three to one.
    track().setShowPeaks(false);
    track().setShowPeaks(true);
    EXPECT_EQ(countsOf(infoOf(a)).at(kPeak), 1u);
    // A number of zero gives no peak markers even while the setting that shows them is on.
    track().setNumberOfPeaks(0);
    track().setShowPeaks(false);
    track().setShowPeaks(true);
    EXPECT_EQ(countsOf(infoOf(a)).at(kPeak), 0u);
}

TEST_F(TrackViewTest, MapSettingsFollowTheSetupBothWays)
{
    const ActivityPtr a = activityOf(document, straightRun(10));
    manager->showActivities({a});
    // From the setup to the map: the direction arrows, the decoration and the drawing style must
    // have reached the map when the setter returns.
    track().setShowDirection(false);
    EXPECT_FALSE(map->showsDirectionMarkers());
    track().setDecorationOrientation(1);
    EXPECT_EQ(map->trackDecorationOrientation(), 1);
    track().setTrackDrawingStyle(2);
    EXPECT_EQ(map->trackDrawingStyle(), 2u);
    // From here on the change starts on the map and has to arrive in the setup, the opposite
    // direction to the lines above.
    map->setCollapseSelectionMetricMarker(true);
    EXPECT_TRUE(track().collapseSelectionMetrics());
    const auto providers = map->mapProviders();
    // The second provider is picked below, so the list must have at least two entries. Its
    // position, 1, is what the setup stores.
    ASSERT_GE(providers.size(), 2u);
    map->setMapProvider(providers[1]);
    EXPECT_EQ(track().mapProviderIndex(), 1) << "a provider chosen on the map is stored in the setup";
    EXPECT_TRUE(map->logRequestURLFormat().isEmpty()) << "no address set: nothing is asked of the maker's site";
    EXPECT_TRUE(map->mapInfoRequestURIFormat().isEmpty());
}

TEST_F(TrackViewTest, MarkersOfAFreshTrackStandOnTheirPointsInOrderWithTheirFigures)
{
    // Every kind at once on a track with laps (one split without a position), stops, peaks, the
    // user's markers and two passes of a segment: each marker by kind, track point and the lines
    // of its bubble, in the order the map holds (and draws) them.
    auto samples = straightRun(40, {8, 16, 30});
    // Gives the track heart rates between 120 and 150. They are recorded but do not appear in the
    // bubble lines expected below.
    for (int i = 0; i < 40; ++i) samples[size_t(i)].heartrate = 120 + (i * 7) % 31;
    samples[12].east.reset(), samples[12].split = true;
    samples[5].stop = samples[6].stop = samples[22].stop = true;
    ActivityPtr a = activityOf(document, samples);
    a->setTrackPeakIndexes({25, 3, 18});
    a->addTrackMarkerAtTrackIndex(10);
    a->addTrackMarkerAtTrackIndex(27);
    auto segment = KesaSegment::initWithName(QStringLiteral("Climb"), nullptr, nullptr, nullptr, {});
    // The segment is added before its match infos, which refer to it by its unique id.
    segments->addSegments(std::vector<KesaSegmentPtr>{segment});
    for (const auto& [start, end] : {std::pair<int64_t, int64_t>{2, 14}, {20, 33}})
        segments->addMatchInfo(KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), std::nullopt, start,
                                                                            end, double(end - start) * 10, 100.0),
                               *a);
    manager->showActivities({a});
    track().setShowStops(true);
    track().setShowPeaks(true);
    track().setShowSplitMarkers(true);
    track().setShowMyMarkers(true);
    track().setShowSegments(true);
    // The setters above added their markers one after another. Hiding and showing the activity
    // builds the track anew with every setting on, so the order checked is that of a fresh build
    // and not that of the calls.
    manager->showActivities({});
    manager->showActivities({a}); // a fresh track with every kind

    const auto& info = infoOf(a);
    QStringList shown;
    // Walks the map's own list, which fixes the order, and looks each marker up in the manager's
    // info to learn its kind. A marker on the map that the info does not hold keeps the "?" and
    // fails the comparison.
    for (const auto& marker : dynamic_cast<BRMapTrackMarkerController&>(*info.trackController->markers()).markers()) {
        QString kind = QStringLiteral("?");
        for (const QString& k : kKinds) {
            const auto it = info.markerInfo.find(k);
            if (it != info.markerInfo.end() &&
                std::find(it->second.begin(), it->second.end(), marker) != it->second.end())
                kind = k.mid(34).chopped(3); // "kTrackViewControllerMarkerInfoType...Key"
        }
        QString line = kind;
        if (const auto* bubble = dynamic_cast<const BRMapMultilineMetricMarker*>(marker.get())) {
            line += QStringLiteral(" %1:").arg(
                TrackViewManagementController::trackPointIndexFromCoordinate(*bubble->coordinate()));
            // The hair spaces (U+200A) in the displayed text become ordinary ones, so the expected
            // lines can be typed and read plainly.
            for (const auto& metric : bubble->metrics())
                line += QStringLiteral(" ") +
                        metric.toDictionary().value(BRMarkerMetricTextInfoKey).toString().replace(QChar(0x200A), u' ');
        } else if (const auto* label = dynamic_cast<const BRMapTrackAnnotationMarker*>(marker.get())) {
            line += QStringLiteral(" %1").arg(
                TrackViewManagementController::trackPointIndexFromCoordinate(*label->coordinate()));
        }
        shown << line;
    }
    // Markers from segments, peaks, stops and laps come sorted by track point, then the general
    // ones, then the user's. A step is 10 s and 30 m, and stopped steps do not count. Lap 4 runs
    // from 16 to 30: 14 steps less the stop at 22 make 130 s and 390 m, shown as 2:10 and 0.39 km
    // at 5:33 per km. The segment from 2 to 14 has 12 steps less two stops: 1:40 and 0.30 km. The
    // lap split at 12 has no position, so its marker stands on 13.
    const QStringList expected = {
        QStringLiteral("Segment 2"),
        QStringLiteral("Peak 3"),
        QStringLiteral("Stop 5"),
        QStringLiteral("Lap 8: Lap 1 1:00 min 0.18 km 5:33 /km"),
        QStringLiteral("Lap 13: Lap 2 0:30 min 0.09 km 5:33 /km"),
        QStringLiteral("SegmentInfo 14: 1:40 min 0.30 km 5:33 /km 4.0 % 200 W 18 kJ"),
        QStringLiteral("Lap 16: Lap 3 0:30 min 0.09 km 5:33 /km"),
        QStringLiteral("Peak 18"),
        QStringLiteral("Stop 22"),
        QStringLiteral("Peak 25"),
        QStringLiteral("Lap 30: Lap 4 2:10 min 0.39 km 5:33 /km"),
        QStringLiteral("Lap 39: Lap 5 1:30 min 0.27 km 5:33 /km"),
        QStringLiteral("GeneralMarker 0"),
        QStringLiteral("GeneralMarker 39"),
        QStringLiteral("UserMarker 10: 1:20 min 0.24 km 10 m / 0 m"),
        QStringLiteral("UserMarker 27: 4:00 min 0.72 km 27 m / 0 m"),
    };
    EXPECT_EQ(shown, expected);
}
