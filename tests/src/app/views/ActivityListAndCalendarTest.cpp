/*
 * Drives the activity list and the activity calendar inside a real window and checks what they
 * store, select, report, send and draw. Shown builds a view controller over a fixture document,
 * activates it and counts its change reports, while Recorder registers as application delegate and
 * keeps the names of the commands that reach it. Tests act through Qt headers and selection
 * models, the controllers' own methods or mouse events, then compare the preferences, the
 * selection and the recorded names. The application delegate and the unit options source are
 * shared by the whole process, so the code that sets them also puts them back or replaces them
 * before it ends.
 */
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"

#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "src/core/units/Units.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"
#include "tests/scenes/CalendarUnitScene.h"
#include "tests/scenes/BrowseFixture.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace C = BrowsingCommands;
using platform::Value;
using platform::ValueArray;

namespace {

// Registers a raw pointer to itself, so it has to clear the slot when it dies. Tests declare it
// after Shown: commands sent while the view is set up are not recorded, and it is gone before the
// view is torn down. Two recorders alive at once would not work, because the later one takes the
// slot and either destructor empties it.
class Recorder : public platform::Responder {
public:
    Recorder() { platform::ResponderChain::setApplicationDelegate(this); }
    ~Recorder() override { platform::ResponderChain::setApplicationDelegate(nullptr); }
    // Accepting every name keeps an unexpected command from being filtered out before
    // performCommand, so it shows up in the list and fails the comparison.
    bool respondsToCommand(const QString&) const override { return true; }
    bool performCommand(const platform::Command& command) override
    {
        // Names are kept in order of arrival, and tests compare the whole list, so a repeated or
        // reordered command counts as a difference.
        commands << command.name;
        return true;
    }
    QStringList commands;
};

// Member order matters here. The view is built from data and preferences, which must be declared
// before it, and members die in reverse order, so the controller goes before the window, the
// preferences and the data. The change action captures this, so an instance has to stay where it
// was built.
template <class View> struct Shown {
    // A test that needs stored settings fills a preferences object first and passes it in, so the
    // view meets them while it is being set up. The same object is shared afterwards, and what the
    // view stores can be read from either pointer.
    explicit Shown(std::shared_ptr<KesaDocumentPreferences> settings = std::make_shared<KesaDocumentPreferences>())
        : preferences(std::move(settings)), view(std::make_unique<View>(data, preferences))
    {
        window.resize(800, 500);
        view->view()->setParent(&window);
        view->view()->setGeometry(0, 0, 800, 500);
        view->setDelegate(&window);
        // Counting starts before activation, so reports made during set-up are included. Tests
        // therefore reset the counter or compare with a value they noted earlier.
        view->setChangeAction([this](QObject*) { ++reports; });
        window.show();
        view->activateView(true, nullptr, std::nullopt);
        // Lets the events queued by showing and activating the view run before a test asks for
        // rectangles or layers.
        QCoreApplication::processEvents();
    }
    // The first number is the count of activities: the calendar test adds one event and expects 60
    // + 1 = 61 combined items. Tests that use row 30 or the first 20 rows also rely on it being
    // large enough.
    std::shared_ptr<KesaData> data = browsefixture::document(60, 40);
    std::shared_ptr<KesaDocumentPreferences> preferences;
    QWidget window;
    std::unique_ptr<View> view;
    int reports = 0;
};

} // namespace

TEST(ActivityOutlineView, StoredNotesSortsByDateAndSortsAreStored)
{
    auto settings = std::make_shared<KesaDocumentPreferences>();
    // Stored before the list exists, so the path under test is the one that restores a sort.
    // Neither the key nor the descending direction survives: the list ends up with date,
    // ascending.
    settings->setOutlineSortDescriptorKey(QStringLiteral("notes"));
    settings->setOutlineSortDescriptorAscending(false);
    Shown<ActivityOutlineViewController> list(settings);
    EXPECT_EQ(list.view->contentController().sortKeys(), (std::vector<platform::SortKey>{{"date", true}}));
    const auto& arranged = list.view->contentController().arrangedObjects();
    // The sort key alone would not prove that the rows were rearranged, so the first and last
    // dates are compared as well.
    EXPECT_LT(arranged.front().toObject<Activity>()->date(), arranged.back().toObject<Activity>()->date());

    // A click on the distance header sorts by it and stores it.
    const int distance = list.view->model()->columnWithIdentifier(QStringLiteral("distance"));
    // Setting the indicator emits the header's sort signal. Qt::DescendingOrder arrives as false
    // in the sort key's second field, and the same pair is stored in the preferences.
    list.view->outlineView()->header()->setSortIndicator(distance, Qt::DescendingOrder);
    EXPECT_EQ(list.view->contentController().sortKeys(), (std::vector<platform::SortKey>{{"distance", false}}));
    EXPECT_EQ(settings->outlineSortDescriptorKey(), QStringLiteral("distance"));
    EXPECT_FALSE(settings->outlineSortDescriptorAscending());
}

TEST(ActivityOutlineView, ColumnSetupsRestoredStoreNothingMovedByHandStore)
{
    Shown<ActivityOutlineViewController> first;
    QHeaderView* header = first.view->outlineView()->header();
    // moveSection takes visual positions counted from zero, so the column shown fourth moves to
    // sixth place. It emits the same section-moved signal as a drag of the header.
    header->moveSection(3, 5);
    const Value stored = first.preferences->outlineColumnSetup();
    ASSERT_FALSE(stored.isNull()) << "a column moved by hand is stored";

    // A new list restores that setup; its own moves while restoring store nothing.
    int writes = 0;
    // Added only after the first list has stored its setup, so the count covers what the second
    // list does. Counting writes also catches a store of an equal value, which comparing the
    // setups would miss.
    auto token = first.preferences->addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { ++writes; },
        QStringLiteral("outlineColumnSetup"));
    auto second = std::make_unique<ActivityOutlineViewController>(first.data, first.preferences);
    second->view();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(first.preferences->outlineColumnSetup(), stored);
    // The observer refers to the local counter, and the preferences belong to the first list,
    // which is declared earlier and outlives that counter. Without the removal, a later change
    // would write to a dead variable.
    first.preferences->removeObserver(token.get());
}

TEST(ActivityOutlineView, LapsWinTheReportAndDoubleClicksFollowModifiers)
{
    Shown<ActivityOutlineViewController> list;
    Recorder recorder;
    LapMetricsPtr reportedLap;
    list.view->setLapSelectionHandler([&](const LapMetricsPtr& lap) { reportedLap = lap; });
    BROutlineView& outline = *list.view->outlineView();
    const QModelIndex row = list.view->model()->index(0, 0);
    outline.expand(row);
    const QModelIndex lapRow = list.view->model()->index(1, 0, row);
    ASSERT_TRUE(lapRow.isValid());
    // Drops the reports made while the view was activated and the row expanded, so the next
    // selection has to bring the count to exactly 1.
    list.reports = 0;
    outline.selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.reports, 1);
    // The Select flag adds to the selection and does not replace it, so the activity and its
    // second lap are now both selected. The change action stays at one call, and the lap goes to
    // the lap handler.
    outline.selectionModel()->select(lapRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.reports, 1) << "an activity with one of its laps reports the lap";
    ASSERT_TRUE(reportedLap);
    EXPECT_EQ(reportedLap, list.view->model()->objectAtIndex(lapRow).toObject<LapMetrics>());
    EXPECT_EQ(list.view->currentSelection().size(), 1u) << "laps left out of the activities";

    // Four double clicks give three commands: the invalid index sends nothing, a plain click
    // edits, Option opens the type, and Option with Shift shows the weather.
    list.view->outlineViewDoubleClick(QModelIndex(), 0);
    list.view->outlineViewDoubleClick(row, 0);
    list.view->outlineViewDoubleClick(row, platform::ModifierOption);
    list.view->outlineViewDoubleClick(row, platform::ModifierOption | platform::ModifierShift);
    EXPECT_EQ(recorder.commands, (QStringList{C::editCurrentActivity, C::editCurrentActivityType, C::showCurrentActivityWeather}));
}

TEST(ActivityOutlineView, SelectionBelowExpandedLapsScrollsToItsOwnRowAndAnchorsThere)
{
    Shown<ActivityOutlineViewController> list;
    BROutlineView& outline = *list.view->outlineView();
    // The expanded laps sit above row 30, so its place on screen is further down than its index
    // suggests. Scrolling by row number times row height would stop short of it.
    for (int row = 0; row < 20; ++row) outline.expand(list.view->model()->index(row, 0));
    const ActivityPtr target = list.view->contentController().arrangedObjects()[30].toObject<Activity>();
    list.view->setCurrentSelection({Value(target)});
    const QRect rect = outline.visualRect(list.view->model()->index(30, 0));
    EXPECT_TRUE(outline.viewport()->rect().contains(rect)) << "row 30 itself is in view";

    // The anchor depends on the row being visible. Row 30 gives a square as wide as the row is
    // high, while row 0, now scrolled out of the viewport, gives an empty rectangle.
    const platform::Rect anchor = list.view->anchorFrameForActivity(target, C::editCurrentActivity, nullptr);
    EXPECT_EQ(anchor.width(), rect.height()) << "a square of the row's height";
    const ActivityPtr far = list.view->contentController().arrangedObjects()[0].toObject<Activity>();
    EXPECT_EQ(list.view->anchorFrameForActivity(far, C::editCurrentActivity, nullptr), platform::Rect()) << "scrolled away";
}

// A selection given as a list selects exactly its rows, each run of neighbouring rows as one range
// (many single-row ranges make every later look at the selection walk them all).
TEST(ActivityOutlineView, AGivenSelectionSelectsItsRowsWithOneRangeARun)
{
    Shown<ActivityOutlineViewController> list;
    const platform::ValueArray& arranged = list.view->contentController().arrangedObjects();
    ASSERT_GE(arranged.size(), 10u);
    // Given out of order on purpose: 7, 2, 3, 4, 9 has to be sorted before neighbours can be
    // joined, which leaves the three ranges 2 to 4, 7 and 9.
    const platform::ValueArray chosen = {arranged[7], arranged[2], arranged[3], arranged[4], arranged[9]};
    list.view->setCurrentSelection(chosen);
    QItemSelectionModel& model = *list.view->outlineView()->selectionModel();
    EXPECT_EQ(model.selection().size(), 3) << "rows 2 to 4, 7 and 9";
    std::vector<int> rows;
    for (const QModelIndex& row : model.selectedRows()) rows.push_back(row.row());
    // selectedRows makes no promise about order, so the rows are sorted before the comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 7, 9}));

    list.view->setCurrentSelection(arranged);
    // All rows are one unbroken run, so a single range covers the whole list, however many
    // activities it has.
    EXPECT_EQ(model.selection().size(), 1);
    EXPECT_EQ(list.view->currentSelection().size(), arranged.size());
}

TEST(ActivityCalendarView, EditAndDeleteApplyToOneKindAtATime)
{
    Shown<ActivityCalendarViewController> calendar;
    Recorder recorder;
    auto event = std::make_shared<KesaEvent>(platform::Date(7.4e8 + 3600));
    event->setName(QStringLiteral("Club race"));
    calendar.data->events()->addEvent(event);
    const auto& combined = calendar.view->combinedContent();
    ASSERT_EQ(combined.size(), 61u);
    EXPECT_EQ(combined.back().toObject<KesaEvent>(), event) << "events after every activity";

    const ActivityPtr activity = calendar.data->activities()[0];
    struct Case {
        ValueArray selection;
        QStringList sent;
        bool enabled;
    };
    // The same two calls are made for each selection. A mixed selection sends nothing and disables
    // editing; an event alone turns them into the event commands; an activity alone gives the
    // activity commands. The edit item is validated under its activity name in all three cases,
    // also when an event is selected.
    for (const Case& c : {Case{{Value(activity), Value(event)}, {}, false},
                          Case{{Value(event)}, {C::editCurrentEvent, C::deleteCurrentEvents}, true},
                          Case{{Value(activity)}, {C::editCurrentActivity, C::deleteSelection}, true}}) {
        calendar.view->setCurrentSelection(c.selection);
        // Cleared after the selection is set, so the list holds only what the edit and delete
        // calls send.
        recorder.commands.clear();
        calendar.view->editCurrentActivity();
        calendar.view->deleteSelection();
        EXPECT_EQ(recorder.commands, c.sent);
        platform::CommandValidation edit{C::editCurrentActivity, std::nullopt};
        EXPECT_EQ(calendar.view->validateMenuCommand(edit, {}), c.enabled);
    }
    calendar.view->setCurrentSelection({Value(event)});
    EXPECT_TRUE(calendar.view->currentSelection().empty()) << "events report no activity";
    EXPECT_EQ(calendar.view->currentEvent(), event);
}

TEST(ActivityCalendarView, NewEventAtADayAndRememberedModeAndOrder)
{
    Shown<ActivityCalendarViewController> calendar;
    Recorder recorder;
    // A free-standing layer that is not part of the calendar. Its date and bounds are all that is
    // set, and its 100 by 80 size comes back as the size of the new event's anchor.
    BRCalendarDayLayer day;
    day.setDate(platform::Date(7.5e8));
    day.setBounds(platform::Rect(0, 0, 100, 80));
    calendar.view->editNewEventAtDayLayer(day);
    ASSERT_TRUE(calendar.view->contextEvent());
    EXPECT_EQ(calendar.view->contextEvent()->name(), platform::localized(QStringLiteral("UI-EVENTS:New Event")));
    EXPECT_EQ(recorder.commands, QStringList{C::editNewEvent});
    EXPECT_TRUE(calendar.data->events()->items().empty()) << "not part of the document before the editor confirms";
    EXPECT_EQ(calendar.view->anchorFrameForEvent(calendar.view->contextEvent()).size, platform::Size(100, 80))
        << "the new event's editor anchors at the clicked day";

    // Changed on the calendar widget's own preferences, to show that they are carried over to the
    // document's. Descending set to false there reads as ascending true on the view controller.
    calendar.view->calendarView()->preferences()->setDisplayMode(1);
    calendar.view->calendarView()->preferences()->setOrderedDescending(false);
    EXPECT_EQ(calendar.preferences->calendarDisplayMode(), 1);
    EXPECT_FALSE(calendar.preferences->calendarOrderedDescending());
    EXPECT_TRUE(calendar.view->currentSortOrderAscending());
}

TEST(ActivityOutlineView, CellsShowMeasuresInTheChosenUnits)
{
    // Static storage lets the lambda below read the value without capturing it. Assigning to it
    // later switches the units without installing another source.
    static int64_t unitOptions;
    unitOptions = kUnitOptionsAllMetric;
    AppPreferences::sharedPreferences();
    units::setCurrentUnitOptionsSource([] { return unitOptions; });
    Shown<ActivityOutlineViewController> list;
    const platform::ArrayControllerItemModel& model = *list.view->model();
    const QModelIndex first = model.index(0, 0);
    const ActivityPtr activity = model.objectAtIndex(first).toObject<Activity>();
    ASSERT_TRUE(activity);
    // Asks the model for the text on each call, so a change of distance or units shows at the next
    // read without any reset of the model.
    const auto cell = [&](const char* column) {
        return model.index(0, model.columnWithIdentifier(QString::fromLatin1(column))).data().toString();
    };
    // 12345 m is 12.345 km and shows as 12.35; 3725 s is 3600 + 120 + 5, which shows as 1:02:05.
    activity->setDistance(12345.0);
    activity->setDuration(3725.0);
    EXPECT_TRUE(cell("distance").startsWith(QStringLiteral("12.35")) && cell("distance").endsWith(QStringLiteral("km")))
        << qPrintable(cell("distance"));
    EXPECT_TRUE(cell("duration").startsWith(QStringLiteral("1:02:05"))) << qPrintable(cell("duration"));
    EXPECT_EQ(cell("activityTypeId"), activity->localizedActivityType());
    EXPECT_FALSE(cell("date").contains(QLatin1Char(':'))) << "the date column shows no time: " << qPrintable(cell("date"));

    // Without the metric options the same 12345 m becomes miles: 12345 / 1609.344 is about 7.67.
    unitOptions = 0;
    EXPECT_TRUE(cell("distance").startsWith(QStringLiteral("7.67"))) << "miles once the units change: " << qPrintable(cell("distance"));
    // The source is shared by the whole process, so later tests get one that always answers
    // metric, whatever value this test left behind.
    units::setCurrentUnitOptionsSource([] { return kUnitOptionsAllMetric; });
}

// A weather change of an activity on screen redraws its day; another activity's does not.
TEST(ActivityCalendarView, AWeatherChangeRedrawsItsDay)
{
    Shown<ActivityCalendarViewController> calendar;
    const ActivityPtr newest = calendar.data->activities().back();
    calendar.view->setCurrentSelection({Value(newest)});
    QCoreApplication::processEvents();
    const BRCalendarDayLayerPtr day = calendar.view->calendarView()->layerRepresentingItem(newest);
    ASSERT_TRUE(day) << "the selected activity's day is on screen";
    // Selecting and scrolling may have marked the layer already. Clearing the mark makes the two
    // checks below depend on the weather changes alone.
    day->clearNeedsDisplay();
    calendar.data->activities().front()->weatherData()->setTemperature(-5.0);
    EXPECT_FALSE(day->needsDisplay());
    newest->weatherData()->setTemperature(31.0);
    EXPECT_TRUE(day->needsDisplay());
}

namespace {

// Where the calendar shows the item, in the view's coordinates; none (and why) when it is not on screen.
std::optional<QPoint> pointOfItem(BRCalendarView& view, const ActivityPtr& item, std::string* why)
{
    // Pending layer changes are applied first, because the positions read below come from the
    // layer tree.
    platform::Transaction::flush();
    BRCalendarController& calendar = view.controller();
    const BRCalendarDayLayerPtr day = calendar.layerRepresentingItem(item);
    // An activity may have no date. The unit then stays null, and the caller gets a reason instead
    // of a point.
    const auto unit = item->date() ? calendar.unitForDate(*item->date()) : nullptr;
    if (!day || !unit) {
        *why = day ? "no unit" : "no day layer";
        return std::nullopt;
    }
    calendarscene::drawLayer(*unit, *day); // a drawing places the day's items
    const auto items = calendar.itemsForDay(day->date(), true);
    const auto found = std::find(items.begin(), items.end(), item);
    // Checked after the drawing, since that is what fills in the area for the day's items. The
    // item must also be among the items listed for that day, or its index below would be
    // meaningless.
    if (!day->dayContentsRect() || found == items.end()) {
        *why = day->dayContentsRect() ? "not among the day's items" : "no item area";
        return std::nullopt;
    }
    // The frame depends on the item's position and on how many items share the day, so both come
    // from the same list.
    const platform::Rect rect =
        unit->frameRectForItem(int(found - items.begin()), int(items.size()), *day->dayContentsRect());
    // The centre of the frame is converted to the root layer and then flipped: in a view 500 high,
    // a root y of 120 becomes widget y 380.
    const platform::Point root = day->convertPointToLayer({rect.midX(), rect.midY()}, calendar.rootLayer().get());
    return QPoint(int(root.x), int(view.height() - root.y)); // the root layer's y points up
}

} // namespace

// A click on an activity in the calendar selects it, as in the tiles and the list, and reports the
// selection once; a double click edits the activity under the pointer, whatever was selected.
TEST(ActivityCalendarView, AClickSelectsTheItemAndADoubleClickEditsIt)
{
    // Declared first, so it is in place before the view is built and remains until the view is
    // gone.
    testsupport::SteppedClock clock;
    auto settings = std::make_shared<KesaDocumentPreferences>();
    settings->setValueForKey(Value(int64_t(BRCalendarDisplayModeWeek)), QStringLiteral("calendarDisplayMode"));
    Shown<ActivityCalendarViewController> calendar(settings);
    Recorder recorder;
    BRCalendarView& view = *calendar.view->calendarView();
    const std::vector<ActivityPtr>& activities = calendar.data->activities();
    const ActivityPtr newest = activities.back();
    calendar.view->setCurrentSelection({Value(newest)}); // brings its days on screen
    clock.advance(1.0);
    // Emptied again, so that the selection checked after the click can only have come from the
    // click.
    calendar.view->setCurrentSelection({});
    std::string why;
    const std::optional<QPoint> newestAt = pointOfItem(view, newest, &why);
    ASSERT_TRUE(newestAt) << why;
    // Noted after the two programmatic selections, so the click has to add exactly one report.
    const int reports = calendar.reports;
    QTest::mouseClick(&view, Qt::LeftButton, {}, *newestAt);
    // Also separates this click from the pair below, which would otherwise follow it at the same
    // moment.
    clock.advance(1.0);
    ASSERT_EQ(calendar.view->currentSelection(), ValueArray{Value(newest)});
    EXPECT_EQ(calendar.view->currentObject().toObject<Activity>(), newest);
    EXPECT_EQ(calendar.reports, reports + 1);
    EXPECT_TRUE(recorder.commands.isEmpty());

    // With nothing selected, two clicks on the newest at one moment: the second edits it.
    calendar.view->setCurrentSelection({});
    QTest::mouseClick(&view, Qt::LeftButton, {}, *newestAt);
    // The clock has not moved since the previous click, so this one counts as the second of a
    // double click. Only it sends a command; the first merely selects.
    QTest::mouseClick(&view, Qt::LeftButton, {}, *newestAt);
    EXPECT_EQ(calendar.view->currentSelection(), ValueArray{Value(newest)});
    EXPECT_EQ(recorder.commands, QStringList{C::editCurrentActivity});
}
