/*
 * Checks the tiles view of activities, from the array controller that filters and sorts them to
 * the grid that draws the tiles on screen. Activating the view connects it to the document and
 * fills the arranged objects; deactivating empties them, so tests of tiles activate first and then
 * let the event loop run to have them laid out. The tests read observation and redraw flags
 * directly from the tiles. Commands sent by clicks and buttons go up the responder chain to a
 * recorder at its end, which keeps their names in order.
 */
#include "src/app/views/ActivityCollectionViewController.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/Predicate.h"
#include "src/core/settings/AppPreferences.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "tests/scenes/BrowseFixture.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace C = BrowsingCommands;
using platform::Value;
using platform::ValueArray;

namespace {

// Takes every command and keeps its name: the end of every chain.
class RecordingResponder : public platform::Responder {
public:
    // Makes itself the application delegate for as long as it lives. There is one such place, so
    // two recorders must not exist at the same time.
    RecordingResponder() { platform::ResponderChain::setApplicationDelegate(this); }
    ~RecordingResponder() override { platform::ResponderChain::setApplicationDelegate(nullptr); }
    // Claims every command name, so nothing that reaches the end of the chain is lost unrecorded.
    bool respondsToCommand(const QString&) const override { return true; }
    bool performCommand(const platform::Command& command) override
    {
        commands << command.name;
        return true;
    }
    QStringList commands;
};

// The tiles view of a 40-activity document in a window 700 × 400 (three columns, three rows shown).
struct TilesFixture {
    TilesFixture()
    {
        // The document and settings are passed in here, so they are declared above and already
        // built.
        tiles = std::make_unique<ActivityCollectionViewController>(data, preferences);
        window.resize(700, 400);
        tiles->view()->setParent(&window);
        tiles->view()->setGeometry(0, 0, 700, 400);
        tiles->setDelegate(&window);
        // Counts the view's reports of a changed selection. The lambda holds this, so a fixture
        // must stay where it was built.
        tiles->setChangeAction([this](QObject*) { ++reports; });
        window.show();
    }
    // Counts in the order of the document, which need not be the order the tiles are arranged in.
    ActivityPtr activity(int index) const { return data->activities()[size_t(index)]; }
    BRCollectionViewController& grid() { return tiles->collectionView()->controller(); }

    std::shared_ptr<KesaData> data = browsefixture::document(40, 60);
    std::shared_ptr<KesaDocumentPreferences> preferences = std::make_shared<KesaDocumentPreferences>();
    QWidget window;
    // Declared after the window and so destroyed before it, while its view is still a living child
    // of that window.
    std::unique_ptr<ActivityCollectionViewController> tiles;
    int reports = 0;
};

// Strictly greater: an activity of exactly the given distance is filtered out.
platform::PredicatePtr distanceAbove(double metres)
{
    return platform::ComparisonPredicate::keyPathComparison(QStringLiteral("distance"),
                                                            platform::ComparisonPredicate::Operator::GreaterThan,
                                                            Value(metres));
}

} // namespace

TEST(ActivityCollectionBase, ActivationFilterSelectionAndDeactivation)
{
    TilesFixture f;
    BRArrayController& content = f.tiles->arrayController();
    // A filter on a hidden view changes nothing; the predicate of the activation applies.
    f.tiles->setFilterPredicate(distanceAbove(0));
    EXPECT_TRUE(content.arrangedObjects().empty());
    // A selection can only be restored from what passes the filter. Activity 39 is asked for, but
    // nothing is above 20000, so the collection stays empty.
    f.tiles->activateView(true, distanceAbove(20000), ValueArray{Value(f.activity(39))});
    EXPECT_EQ(content.arrangedObjects().size(), 0u) << "no activity is that long";
    // Hides the view again, so that the next activation starts from an unconnected state.
    f.tiles->activateView(false, nullptr, std::nullopt);

    // Forgets the reports of the steps above, so that the count below covers one activation.
    f.reports = 0;
    f.tiles->activateView(true, distanceAbove(5000), ValueArray{Value(f.activity(39))});
    EXPECT_TRUE(f.tiles->objectControllerConnected());
    ASSERT_EQ(f.tiles->currentSelection().size(), 1u);
    EXPECT_EQ(f.tiles->currentSelection()[0].toObject<Activity>(), f.activity(39));
    EXPECT_EQ(f.reports, 1) << "the restored selection is reported once, nothing in between";
    for (const Value& v : content.arrangedObjects()) EXPECT_GT(v.toObject<Activity>()->distance(), 5000);

    // While shown a filter applies at once; a new activity of the document joins.
    f.tiles->setFilterPredicate(nullptr);
    EXPECT_EQ(content.arrangedObjects().size(), 40u);
    const ActivityPtr newest = tilesheet::fixtureActivity(30);
    // Dated later than the rest of the document, which makes it the most recent one whatever its
    // place in the arrangement.
    newest->setDate(platform::Date(9e8));
    // Added to the document alone; the shown view picks it up by itself and goes from 40 to 41.
    f.data->appendActivities({newest});
    EXPECT_EQ(content.arrangedObjects().size(), 41u);

    // Most recent: the newest by date, wherever it is arranged.
    f.tiles->selectMostRecentActivity();
    EXPECT_EQ(f.tiles->currentObject().toObject<Activity>(), newest);

    f.tiles->activateView(false, nullptr, std::nullopt);
    EXPECT_FALSE(f.tiles->objectControllerConnected());
    EXPECT_TRUE(content.arrangedObjects().empty()) << "a hidden view holds no activities";
    f.tiles->selectMostRecentActivity(); // an empty collection: nothing happens
    EXPECT_TRUE(f.tiles->currentSelection().empty());
}

TEST(ActivityCollectionBase, NoObservationOutlivesTheView)
{
    // Taken before the fixture exists, as only the difference counts and other live observations
    // must not disturb it.
    const int64_t before = ViewObservations::liveCount();
    {
        TilesFixture f;
        f.tiles->activateView(true, nullptr, std::nullopt);
        // Lets the tiles be laid out, since those on screen bring observations of their own.
        QCoreApplication::processEvents();
        EXPECT_GT(ViewObservations::liveCount(), before);
        f.tiles->activateView(false, nullptr, std::nullopt);
        // The view is left active on purpose: its destruction has to end the observations without
        // a deactivation before it, and also those begun by a second activation.
        f.tiles->activateView(true, nullptr, std::nullopt);
    }
    EXPECT_EQ(ViewObservations::liveCount(), before);
}

TEST(ActivityCollectionView, SortOrderFollowsTheSettings)
{
    TilesFixture f;
    struct Case {
        QString key;
        bool ascending;
        std::vector<platform::SortKey> keys;
    };
    // Sorting by anything but the date adds the date as a second key in the same direction. Two
    // equal distances, sorted descending, thus stand with the later date first; the date itself
    // needs no second key.
    for (const Case& c : {Case{"distance", false, {{"distance", false}, {"date", false}}},
                          Case{"date", true, {{"date", true}}}, Case{"calories", true, {{"calories", true}, {"date", true}}}}) {
        f.tiles->setCurrentSortDescriptorKey(c.key);
        f.tiles->setCurrentSortOrderAscending(c.ascending);
        EXPECT_EQ(f.tiles->sortDescriptors(), c.keys) << c.key.toStdString();
        // The array controller must have received the same keys, even though the view was never
        // activated here.
        EXPECT_EQ(f.tiles->arrayController().sortKeys(), c.keys);
    }
    // The same key again rearranges nothing.
    int arrangements = 0;
    // Added only now, so the changes made in the loop are not counted.
    auto token = f.tiles->arrayController().addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { ++arrangements; },
        QStringLiteral("arrangedObjects"));
    // The loop ended with calories, so this sets the value that is already there.
    f.tiles->setCurrentSortDescriptorKey(QStringLiteral("calories"));
    EXPECT_EQ(arrangements, 0);
    // The menu's sort entries reach the settings through the controller's own command.
    const auto& entries = f.tiles->activitySortByMenuDescriptors();
    const auto distance = std::find_if(entries.begin(), entries.end(), [](const ActivitySortEntry& e) { return e.key == "distance"; });
    // The command carries the position of the entry in the menu's list and not its key; the third
    // entry would send 2.
    f.tiles->performCommand({C::changeCurrentSortDescriptor, int(distance - entries.begin())});
    EXPECT_EQ(f.preferences->collectionSortKey(), QStringLiteral("distance"));
    f.tiles->performCommand({C::makeSortOrderDescending, {}});
    // The loop left the order ascending, so false here shows that the command reached the
    // settings.
    EXPECT_FALSE(f.preferences->collectionSortAscending());
    // The observer refers to a local counter and is removed before that goes away.
    f.tiles->arrayController().removeObserver(token.get());
}

TEST(ActivityCollectionView, TilesOnScreenAreObservedAndRedrawnAlone)
{
    TilesFixture f;
    // The order is fixed before the activation, so that first and last below are places in a known
    // arrangement.
    f.preferences->setValueForKey(Value(QStringLiteral("date")), QStringLiteral("collectionSortKey"));
    f.tiles->activateView(true, nullptr, std::nullopt);
    QCoreApplication::processEvents();
    // Three rows of three tiles show about 9 of 40 activities, so the first is on screen and the
    // last is far below it.
    const ActivityPtr first = f.tiles->currentObjectCollection()[0].toObject<Activity>();
    const ActivityPtr last = f.tiles->currentObjectCollection().back().toObject<Activity>();
    EXPECT_TRUE(f.tiles->isObservingActivity(first.get()));
    EXPECT_FALSE(f.tiles->isObservingActivity(last.get())) << "not on screen";

    // A weather change redraws that tile alone; a unit change all of them.
    for (BRCollectionViewItem* item : f.grid().visibleItems()) item->layer()->clearNeedsDisplay();
    first->weatherData()->setTemperature(30.0);
    int dirty = 0;
    // Each flag adds 0 or 1, so the sum is the number of tiles waiting to be redrawn.
    for (BRCollectionViewItem* item : f.grid().visibleItems()) dirty += item->layer()->needsDisplay();
    EXPECT_EQ(dirty, 1);
    EXPECT_TRUE(f.grid().layerRepresentingItem(Value(first))->needsDisplay());
    const int64_t units = AppPreferences::sharedPreferences().unitOptions();
    // Flips one bit of the units and then writes the old value back. Both are real changes, and
    // the shared preferences end as they began, which matters to the tests that run after this
    // one.
    AppPreferences::sharedPreferences().setValueForKey(Value(int64_t(units ^ 16)), QStringLiteral("unitOptions"));
    AppPreferences::sharedPreferences().setValueForKey(Value(units), QStringLiteral("unitOptions"));
    for (BRCollectionViewItem* item : f.grid().visibleItems()) EXPECT_TRUE(item->layer()->needsDisplay());

    // Scrolled to the end the first tile is let go; scrolled back it is taken up again.
    f.grid().setScrollOffset(f.grid().scrollOffsetMax());
    EXPECT_FALSE(f.tiles->isObservingActivity(first.get()));
    EXPECT_TRUE(f.tiles->isObservingActivity(last.get()));
    EXPECT_EQ(f.tiles->anchorFrameForActivity(first, C::showCurrentActivityWeather, nullptr), platform::Rect())
        << "a tile scrolled away anchors nothing";
    f.grid().setScrollOffset(0);
    EXPECT_TRUE(f.tiles->isObservingActivity(first.get()));

    BrowsingAnchorInfo info;
    const platform::Rect anchor = f.tiles->anchorFrameForActivity(first, C::editCurrentActivityType, &info);
    EXPECT_FALSE(anchor.isEmpty());
    // Less than 200 is the upper half of the 400 high view, so y is counted from the top here.
    EXPECT_LT(anchor.maxY(), 200) << "the first row is at the top of the window";
    // Only the flag is of interest: it tells the caller that the frame is a stand-by for a button
    // that does not exist.
    f.tiles->anchorFrameForActivity(first, C::showCurrentActivityOptions, &info);
    EXPECT_TRUE(info.primaryAnchorNotAvailable) << "no button for that command: the tile's content";
}

// A change of what a tile shows redraws that tile alone: its track set anew, its rating, its place
// in the selection.
TEST(ActivityCollectionView, AChangeOfAnActivityRedrawsItsTileAlone)
{
    TilesFixture f;
    f.preferences->setValueForKey(Value(QStringLiteral("date")), QStringLiteral("collectionSortKey"));
    f.tiles->activateView(true, nullptr, std::nullopt);
    QCoreApplication::processEvents();
    const ActivityPtr first = f.tiles->currentObjectCollection()[0].toObject<Activity>();
    // The track change below keeps the first two points and would read past the end of a shorter
    // track.
    ASSERT_GE(first->trackPoints().size(), 2u);
    // Each change is applied to the same activity in turn, so a row meets the state the row before
    // it left.
    const std::vector<std::pair<const char*, std::function<void(Activity&)>>> changes = {
        {"track",
         [](Activity& a) { a.setTrack(TrackPointVector(a.trackPoints().begin(), a.trackPoints().begin() + 2)); }},
        {"rating", [](Activity& a) { a.setRating(4.0); }},
        // An activity not selected holds the largest index: it becomes the first selected.
        {"selection order", [](Activity& a) { a.setSelectionOrderIndex(a.selectionOrderIndex() == 0 ? 1 : 0); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Cleared again for each row, as the change before has left the tile marked.
        for (BRCollectionViewItem* item : f.grid().visibleItems()) item->layer()->clearNeedsDisplay();
        change(*first);
        int dirty = 0;
        for (BRCollectionViewItem* item : f.grid().visibleItems()) dirty += item->layer()->needsDisplay();
        EXPECT_EQ(dirty, 1);
        EXPECT_TRUE(f.grid().layerRepresentingItem(Value(first))->needsDisplay());
    }
}

TEST(ActivityCollectionView, DoubleClicksAndButtonsSendTheirCommands)
{
    TilesFixture f;
    RecordingResponder recorder;
    f.tiles->activateView(true, nullptr, std::nullopt);
    QCoreApplication::processEvents();
    BRCollectionViewItem* item = f.grid().visibleItems().front();
    const Value object = item->layer()->representedObject();
    platform::InputEvent click;
    click.type = platform::InputEventType::MouseDown;
    // The count alone tells a double click from a single one; the view is handed the event
    // directly, without a window system in between.
    click.clickCount = 2;
    f.tiles->collectionViewMouseUp(f.grid(), click, {10, 10}, object, 0, *item->layer(), false);
    // The double click gives the first command and the six button numbers the other four, so two
    // of the numbers send nothing.
    for (int button = 0; button <= 5; ++button) f.tiles->collectionItemControllerDidPressButton(f.tiles->activityController(), button);
    EXPECT_EQ(recorder.commands, (QStringList{C::editCurrentActivity, C::showCurrentActivityWeather, C::editCurrentActivityType,
                                              C::showCurrentActivityLaps, C::showCurrentActivityEquipment}));
}

// The first click of a double click reaches the tile (here its weather button); the second edits.
TEST(ActivityCollectionView, TheFirstClickOfADoubleClickReachesTheTile)
{
    TilesFixture f;
    RecordingResponder recorder;
    f.tiles->activateView(true, nullptr, std::nullopt);
    QCoreApplication::processEvents();
    BRCollectionViewItem* item = f.grid().visibleItems().front();
    const Value object = item->layer()->representedObject();
    platform::BitmapContext drawn(item->layer()->bounds().size, 1.0);
    // Draws the tile into a bitmap first, because the renderer knows the places of its buttons
    // only from laying out that activity.
    f.tiles->collectionViewNeedsDisplayOfItem(f.grid(), object, 0, *item->layer(), drawn.context(), false);
    CollectionActivityController& renderer = f.tiles->activityController();
    // One renderer serves all tiles and keeps its state per activity, so the storage of this
    // activity has to be active while the rectangle is read and is released straight after.
    renderer.activateStateStorageForObject(object.toObject<Activity>().get());
    const platform::Rect weather = renderer.rectOfButton(1);
    renderer.deactivateStateStorage();
    ASSERT_FALSE(weather.isEmpty());

    platform::InputEvent click;
    const platform::Point at{weather.midX(), weather.midY()};
    // Plays press and release with count 1 and then again with count 2 at the same point. The
    // first pair sends the weather command, the second only the edit command, so the button does
    // not answer twice.
    for (int count : {1, 2}) {
        click.clickCount = count;
        click.type = platform::InputEventType::MouseDown;
        f.tiles->collectionViewMouseDown(f.grid(), click, at, object, 0, *item->layer(), false);
        click.type = platform::InputEventType::MouseUp;
        f.tiles->collectionViewMouseUp(f.grid(), click, at, object, 0, *item->layer(), false);
    }
    EXPECT_EQ(recorder.commands, (QStringList{C::showCurrentActivityWeather, C::editCurrentActivity}));
}
