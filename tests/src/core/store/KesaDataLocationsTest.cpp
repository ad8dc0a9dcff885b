/*
 * Checks how location names and routes pass between activities whose recorded areas overlap or
 * whose distances and ascents are close. The first two tests ask KesaDataLocations directly about
 * a filled KesaData. The others go through Document, where a typed edit on one activity reaches
 * its neighbours by way of the document's observation, inside the same undo group as the edit.
 * Propagation hangs on a shared application preference, so those tests hold a PropagationSetting
 * for as long as they need it. Areas differ only by a shift in latitude, which makes the overlap
 * easy to control.
 */
#include "src/core/store/KesaDataLocations.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/RecordingTestSupport.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataRecorder.h"

#include <gtest/gtest.h>

using namespace recordingtest;

namespace {

// A recording over a small square area whose south-west corner lies `north` degrees north of 47°N.
ActivityPtr inArea(double north, const char* location = nullptr)
{
    TrackPointVector track = recordedTrack(kWatch, 11, 700000000.0);
    // Longitude stays the same for all areas, so the shift alone decides the overlap: 0 covers the
    // same ground, 0.0005 still overlaps in part, and 1 or 2 degrees leave nothing in common.
    for (TrackPoint& point : track) point.setLatitude(point.latitude() + north);
    ActivityPtr activity = Activity::activityWithTrack(std::move(track));
    activity->recalculateExtentsAndStartEndLocation();
    // Without a name the location stays null, which is what the propagation tests look for with
    // isNull().
    if (location) activity->setLocation(QString::fromUtf8(location));
    return activity;
}

// Switches location propagation on for a test and back afterwards.
class PropagationSetting {
public:
    // The old value is read in the initializer, before the body overwrites it; the preferences
    // object is shared, so a value left behind would leak into later tests.
    explicit PropagationSetting(bool on) : m_saved(AppPreferences::sharedPreferences().applyLocationChangeToOtherActivities())
    {
        AppPreferences::sharedPreferences().setApplyLocationChangeToOtherActivities(on);
    }
    ~PropagationSetting() { AppPreferences::sharedPreferences().setApplyLocationChangeToOtherActivities(m_saved); }

private:
    bool m_saved;
};

// A document wired for undo. The undo manager is declared before the data, so it is destroyed
// after it and the raw pointer handed to setUndoManager stays valid for the data's whole life.
struct Document {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    Document(const std::vector<ActivityPtr>& activities)
    {
        // Steps are opened and closed by hand in edit(), not by turns of an event loop.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        // Added without an undo record, so the first undo() in a test takes back the test's edit
        // and not the adding.
        data->addActivitiesNotUndoable(activities);
    }
    // Whatever the change sets off, propagation to neighbours included, is recorded in this one
    // group and is undone by a single undo().
    template <class F> void edit(F&& change)
    {
        undo.beginUndoGrouping();
        change();
        undo.endUndoGrouping();
    }
};

} // namespace

TEST(KesaDataLocations, ProximityListsOverlappingActivitiesMostOverlappingFirst)
{
    ActivityPtr subject = inArea(0);
    ActivityPtr half = inArea(0.0005, "Half");
    ActivityPtr same = inArea(0, "Same");
    ActivityPtr far = inArea(1, "Far");
    ActivityPtr unnamed = inArea(0.0002);
    KesaData data;
    data.appendActivities({subject, half, same, far, unnamed});
    const KesaDataLocations locations(data);

    // The two flags choose activities with a location and activities without one. "unnamed" lies
    // closer to the subject than "half" but is left out here, and the subject never lists itself.
    const auto named = locations.activitiesInProximityOf(*subject, true, false);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].activity, same);
    EXPECT_EQ(named[1].activity, half);
    EXPECT_GT(named[0].proximity, named[1].proximity);
    const auto empty = locations.activitiesInProximityOf(*subject, false, true);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].activity, unnamed);
    EXPECT_TRUE(locations.activitiesInProximityOf(*subject, false, false).empty());
    // Of the candidates the one with the largest overlap is taken, here the activity on exactly
    // the same ground.
    EXPECT_EQ(locations.findActivityInSameArea(*subject), same);
}

TEST(KesaDataLocations, ANewActivityTakesTheLocationOfItsAreaAndTheRouteOfASimilarActivity)
{
    // A location of blanks counts as none on the new activity, but as a location on a known one.
    ActivityPtr known = inArea(0, "Lake");
    known->setRoute(QStringLiteral("North shore"));
    known->setDistance(10000);
    known->setAscent(100);
    KesaData data;
    data.appendActivities({known});
    const KesaDataLocations locations(data);

    // The area is nearly the known one, and distance and ascent are near enough too: 10400 against
    // 10000 and 116 against 100. Both location and route are therefore taken over.
    ActivityPtr fresh = inArea(0.0001, "   ");
    fresh->setDistance(10400);
    fresh->setAscent(116);
    locations.findLocationAndRouteOfActivity(*fresh);
    EXPECT_EQ(fresh->location(), QStringLiteral("Lake"));
    EXPECT_EQ(fresh->route(), QStringLiteral("North shore"));

    // Away from every known area: the location stays, the route follows distance and ascent.
    struct Case {
        double distance, ascent;
        const char* route; // nullptr: none found
    };
    // Each pair sits on both sides of a limit, measured against the known 10000 and 100. A
    // distance 490 longer still matches and 500 does not; an ascent 16.9 higher still matches and
    // 17 does not. The limits themselves are excluded.
    const Case cases[] = {{10490, 100, "North shore"}, {10500, 100, nullptr}, {10000, 116.9, "North shore"},
                          {10000, 117, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Two degrees away from the known activity but bearing the same location name.
        ActivityPtr elsewhere = inArea(2, "Lake");
        elsewhere->setDistance(c.distance);
        elsewhere->setAscent(c.ascent);
        locations.findLocationAndRouteOfActivity(*elsewhere);
        EXPECT_EQ(elsewhere->location(), QStringLiteral("Lake"));
        EXPECT_EQ(elsewhere->route(), c.route ? QString::fromUtf8(c.route) : QString());
    }

    // An activity of no document (an import's) is placed among the document's.
    ActivityPtr imported = inArea(0);
    locations.findLocationAndRouteOfActivity(*imported);
    EXPECT_EQ(imported->location(), QStringLiteral("Lake"));
}

TEST(KesaDataLocations, ATypedLocationGoesToOverlappingActivitiesWithoutOneAndUndoesWithIt)
{
    PropagationSetting on(true);
    ActivityPtr edited = inArea(0);
    ActivityPtr neighbour = inArea(0.0003);
    ActivityPtr named = inArea(0.0003, "Other");
    ActivityPtr far = inArea(1);
    Document doc({edited, neighbour, named, far});

    doc.edit([&] { edited->setLocation(QStringLiteral("Lake")); });
    EXPECT_EQ(neighbour->location(), QStringLiteral("Lake"));
    EXPECT_EQ(named->location(), QStringLiteral("Other"));
    EXPECT_TRUE(far->location().isNull());
    // The flag that marks propagation in progress has to be down again afterwards, or later typed
    // locations would no longer be handed on.
    EXPECT_FALSE(doc.data->recorder().automaticallySettingLocationsOrRoute());

    // One undo clears both activities, because the neighbour's change was recorded in the group of
    // the edit that caused it.
    doc.undo.undo();
    EXPECT_TRUE(edited->location().isNull());
    EXPECT_TRUE(neighbour->location().isNull());
}

TEST(KesaDataLocations, NothingIsPropagatedWhileUndoingOrWhenSwitchedOff)
{
    ActivityPtr edited = inArea(0, "Old");
    ActivityPtr neighbour = inArea(0.0003);
    Document doc({edited, neighbour});
    {
        PropagationSetting on(true);
        // Clearing propagates nothing; undoing brings "Old" back without handing it on.
        doc.edit([&] { edited->setLocation(QString()); });
        doc.undo.undo();
        EXPECT_EQ(edited->location(), QStringLiteral("Old"));
        EXPECT_TRUE(neighbour->location().isNull());
    }
    // The inner scope has ended, so the earlier setting is already restored before this one saves
    // it.
    PropagationSetting off(false);
    doc.edit([&] { edited->setLocation(QStringLiteral("Lake")); });
    EXPECT_TRUE(neighbour->location().isNull());
}

TEST(KesaDataLocations, NeitherARedoNorWhatPropagationWritesIsPassedOn)
{
    PropagationSetting on(true);
    ActivityPtr edited = inArea(0);
    Document doc({edited});
    doc.edit([&] { edited->setLocation(QStringLiteral("Lake")); });
    doc.undo.undo();
    // A neighbour that came after the edit: redoing the edit hands the location to nobody.
    ActivityPtr late = inArea(0.0003);
    doc.data->addActivitiesNotUndoable({late});
    doc.undo.redo();
    EXPECT_EQ(edited->location(), QStringLiteral("Lake"));
    EXPECT_TRUE(late->location().isNull());
    // A change made while propagation writes other activities is not propagated again.
    doc.data->recorder().setAutomaticallySettingLocationsOrRoute(true);
    doc.edit([&] { edited->setLocation(QStringLiteral("Valley")); });
    doc.data->recorder().setAutomaticallySettingLocationsOrRoute(false);
    EXPECT_TRUE(late->location().isNull());
}

TEST(KesaDataLocations, ATypedRouteGoesToActivitiesOnTheSameRouteWithoutOne)
{
    PropagationSetting on(true);
    // All four share one area and one location, so only the distance and an existing route can
    // tell them apart.
    const auto make = [](double distance, const char* route) {
        ActivityPtr activity = inArea(0, "Lake");
        activity->setDistance(distance);
        if (route) activity->setRoute(QString::fromUtf8(route));
        return activity;
    };
    ActivityPtr edited = make(10000, nullptr);
    // 300 more than the edited 10000 counts as the same route, while the 1000 more of "longer"
    // does not.
    ActivityPtr similar = make(10300, nullptr);
    ActivityPtr longer = make(11000, nullptr);
    ActivityPtr routed = make(10000, "South shore");
    Document doc({edited, similar, longer, routed});

    doc.edit([&] { edited->setRoute(QStringLiteral("North shore")); });
    EXPECT_EQ(similar->route(), QStringLiteral("North shore"));
    EXPECT_TRUE(longer->route().isNull());
    EXPECT_EQ(routed->route(), QStringLiteral("South shore"));
}
