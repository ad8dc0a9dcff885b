// The window and the document's other windows after an undo or a redo: the browsing filter is
// applied again (a search typed in any display mode filters it), the secondary windows' status
// strips and the sidebar's badges follow, a redone custom group is back in the sidebar, and the
// undo keys reach the document from every focus.
#include "ShownDocumentFixture.h"

#include "BRFramework/widgets/BRStatusViewController.h"
#include "src/app/views/CustomActivityGroupEditorSheetController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/app/window/KesaProgramKeys.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include <QContextMenuEvent>

namespace {

struct KesaWindowFollowsUndoTest : shownwindow::ShownDocumentFixture {
    // The activities the browsing filter passes now, against what the shown view lists.
    void expectListsWhatTheFilterPasses(const std::string& step)
    {
        SCOPED_TRACE(step);
        const platform::PredicatePtr filter = window->browsing().filterPredicate();
        std::vector<ActivityPtr> passing;
        for (const ActivityPtr& activity : data()->activities())
            if (!filter || filter->evaluateWithObject(platform::Value(activity))) passing.push_back(activity);
        EXPECT_TRUE(shownwindow::sameSet(window->browsing().currentActivityCollection(), passing))
            << "the view lists what the filter passes";
        expectShowsTheDocument(step);
    }
    // The step the turn made is closed.
    void settle()
    {
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
    }
    // The Edit menu's Undo or Redo, clicked in the open menu.
    void undo() { chooseFromMenuBar(KesaCommandNames::undo); }
    void redo() { chooseFromMenuBar(KesaCommandNames::redo); }
    // A key pressed where the focus of the window is (the window itself when no widget has it).
    void keyOn(QWidget& other, int key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = other.focusWidget();
        QTest::keyClick(focus ? focus : &other, Qt::Key(key), modifiers);
        clock.advance(1.0);
    }
    // The display mode as the toolbar's switch sets it.
    void showMode(int mode)
    {
        data()->preferences()->setDisplayMode(mode);
        clock.advance(1.0);
        ASSERT_EQ(window->browsing().currentActivityDisplayController(), window->displayController(mode));
    }
    void activate(QWidget& other)
    {
        other.activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &other; }));
    }
};

const int kDisplayModes[] = {KesaWindowController::Tiles, KesaWindowController::List, KesaWindowController::Calendar,
                             KesaWindowController::Segments};

} // namespace

// A search typed while each display mode shows filters that view at once, and clearing it lists
// every activity again.
TEST_F(KesaWindowFollowsUndoTest, ASearchTypedWhileEachDisplayModeShowsFiltersIt)
{
    openDocument(KesaWindowController::Tiles);
    browsefixture::addSegmentPasses(*data(), 3, 2);
    const ActivityPtr loop3 = activityAt(QStringLiteral("Loop 3"));
    for (const int mode : kDisplayModes) {
        SCOPED_TRACE(mode);
        showMode(mode);
        typeSearch(QStringLiteral("Loop 3"));
        EXPECT_EQ(window->browsing().currentActivityCollection(), std::vector<ActivityPtr>{loop3});
        expectListsWhatTheFilterPasses("typed");
        typeSearch(QString());
        EXPECT_EQ(window->browsing().currentActivityCollection().size(), data()->activities().size());
        expectListsWhatTheFilterPasses("cleared");
        if (HasFatalFailure()) break;
    }
}

// With a search typed, an edit makes an activity match and the view lists it; Undo takes the match
// back and Redo gives it again: every view, the panes and the status strip follow each time.
TEST_F(KesaWindowFollowsUndoTest, UndoAndRedoOfAnEditThatChangesASearchMatchFilterAgain)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::Tiles);
    for (const int mode : kDisplayModes) {
        SCOPED_TRACE(mode);
        typeSearch(QString());
        showMode(mode);
        typeSearch(QStringLiteral("Harbour"));
        ASSERT_TRUE(window->browsing().currentActivityCollection().empty());
        const ActivityPtr edited = activityAt(QStringLiteral("Loop 2"));
        edited->setLocation(QStringLiteral("Harbour")); // what the details editor's location field sets
        settle();
        typeSearch(QStringLiteral("Harbour")); // typed again: the view lists the edited activity
        ASSERT_EQ(window->browsing().currentActivityCollection(), std::vector<ActivityPtr>{edited});
        window->browsing().setCurrentActivitySelection({edited}); // what a click on it selects
        clock.advance(1.0);

        undo();
        ASSERT_EQ(edited->location(), QStringLiteral("Loop 2"));
        expectListsWhatTheFilterPasses("undone");
        EXPECT_TRUE(window->browsing().currentActivitySelection().empty());

        redo();
        ASSERT_EQ(edited->location(), QStringLiteral("Harbour"));
        expectListsWhatTheFilterPasses("redone");
        edited->setLocation(QStringLiteral("Loop 2"));
        settle();
        if (HasFatalFailure()) break;
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

// The equipment window's status strip counts the items after an undo and a redo made with the keys
// in that window.
TEST_F(KesaWindowFollowsUndoTest, TheEquipmentWindowsStatusStripFollowsUndoAndRedo)
{
    KesaProgramKeys::install();
    openDocument(KesaWindowController::List);
    chooseFromMenuBar(QStringLiteral("toggleKesaEquipment"));
    KesaEquipmentWindowController* equipment = document->equipmentController();
    ASSERT_TRUE(equipment && equipment->window());
    QWidget& other = *equipment->window();
    ASSERT_EQ(equipment->statusText(), EquipmentWindowRules::statusText(0));

    data()->equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Shoes"))); // the new item sheet's OK
    clock.advance(1.0);
    EXPECT_EQ(equipment->statusText(), EquipmentWindowRules::statusText(1)) << "added";
    activate(other);
    keyOn(other, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(data()->equipment()->items().empty());
    EXPECT_EQ(equipment->statusText(), EquipmentWindowRules::statusText(0)) << "undone";
    keyOn(other, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(data()->equipment()->items().size(), 1u);
    EXPECT_EQ(equipment->statusText(), EquipmentWindowRules::statusText(1)) << "redone";
}

// The document's first custom group, made from the sidebar's menu, undone together with the import
// before it and redone: the group is back in the document's tree and in the sidebar.
TEST_F(KesaWindowFollowsUndoTest, RedoOfTheFirstCustomGroupPutsItBackInTheSidebar)
{
    openDocument(KesaWindowController::List);
    ActivityGroups& groups = *data()->activityGroups();
    ASSERT_FALSE(groups.customGroupsRoot());
    QMainWindow& main = *document->windowForSheet();
    const QString file = path(QStringLiteral("run.gpx"));
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")), file));
    ASSERT_TRUE(window->importer().importFiles({file}));
    ASSERT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
    clock.advance(1.0);
    if (QWidget* sheet = QApplication::activeWindow(); sheet && sheet != &main) {
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->isVisible() && button->isDefault()) QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isVisible(); }));
    }
    activate(main);
    const int64_t imported = data()->countOfActivities();

    // Add Custom Group… of the sidebar's menu, opened on the all-activities row, and OK in the editor.
    ActivityGroupsViewController& sidebar = *window->groupsViewController();
    QTreeView* outline = sidebar.outline();
    const QModelIndex all = sidebar.indexOfNode(groups.groups()->findNodeOfType(ActivityGroupTypeAll).get());
    ASSERT_TRUE(all.isValid());
    const QPoint at = outline->visualRect(all).center();
    QTest::mouseClick(outline->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
    QApplication::sendEvent(outline->viewport(), &event);
    QMenu* menu = sidebar.outlineMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    QAction* add = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Add Custom Group…")) add = action;
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
    CustomActivityGroupEditorSheetController* editor = window->search().customActivityGroupEditor();
    ASSERT_TRUE(editor && editor->okButton());
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    activate(main);
    clock.advance(1.0);
    ASSERT_TRUE(groups.customGroupsRoot() && groups.customGroupsRoot()->count() == 1);
    const ActivityGroupNodePtr made = groups.customGroupsRoot()->nodes().front();
    ASSERT_TRUE(sidebarRow(made->title()).isValid());

    undo(); // the group
    EXPECT_FALSE(sidebarRow(made->title()).isValid());
    undo(); // the import
    ASSERT_LT(data()->countOfActivities(), imported);
    redo();
    redo();
    ASSERT_EQ(data()->countOfActivities(), imported);
    ASSERT_TRUE(groups.customGroupsRoot());
    EXPECT_EQ(groups.customGroupsRoot()->nodes(), std::vector<ActivityGroupNodePtr>{made});
    EXPECT_EQ(groups.customGroupsRoot()->findRootOfNode(made.get()), groups.customGroupsRoot().get());
    EXPECT_TRUE(sidebarRow(made->title()).isValid()) << "the sidebar shows the redone group";
    expectShowsTheDocument("redone");
}

// Ctrl+Z in the summary window after a click on its status strip undoes the document's last step.
TEST_F(KesaWindowFollowsUndoTest, CtrlZAfterAClickOnTheSummaryWindowsStatusStripUndoes)
{
    KesaProgramKeys::install();
    openDocument(KesaWindowController::List);
    const ActivityPtr activity = activityAt(QStringLiteral("Loop 2"));
    activity->setLocation(QStringLiteral("Harbour")); // what the details editor's location field sets
    clock.advance(1.0);
    chooseFromMenuBar(QStringLiteral("showTrainingSummary"));
    KesaSummaryWindowController* summary = document->summaryWindowController();
    ASSERT_TRUE(summary && summary->window() && summary->statusViewController());
    QWidget& other = *summary->window();
    activate(other);
    QWidget* strip = summary->statusViewController()->view();
    ASSERT_TRUE(strip->isVisible());
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
    clock.advance(1.0);
    keyOn(other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(activity->location(), QStringLiteral("Loop 2"));
    keyOn(other, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(activity->location(), QStringLiteral("Harbour"));
}

// A custom group's badge counts its activities after a trim in the track editor and its undo while
// the editor stays open, and the sidebar draws it again.
TEST_F(KesaWindowFollowsUndoTest, ACustomGroupsBadgeFollowsTheUndoOfATrimWithTheTrackEditorOpen)
{
    ActivityPtr ride;
    ActivityGroupNodePtr group;
    openDocument(KesaWindowController::List, [&](KesaData& fixture) {
        const auto& all = fixture.activities();
        ride = *std::find_if(all.begin() + 1, all.end(),
                             [](const ActivityPtr& a) { return a->hasTrackFlag(TrackFlagCoordinates); });
        // Half the ride: trimmed after its tenth point the ride leaves the group, whole it is in it.
        group = fixture.activityGroups()->customGroupWithPredicate(platform::CompoundPredicate::andPredicate(
            {platform::ComparisonPredicate::keyPathComparison(QStringLiteral("distance"),
                                                              platform::ComparisonPredicate::Operator::GreaterThan,
                                                              ride->distance().value_or(0) / 2)}));
        group->setUsageCounterByCountingMatchingActivities(all); // as the group editor's OK counts
        fixture.activityGroups()->addCustomGroup(group);
    });
    group = data()->activityGroups()->customGroupsRoot()->nodes().front();
    ride = activityAt(ride->location());
    const auto matching = [&] {
        const auto& all = data()->activities();
        return int64_t(std::count_if(all.begin(), all.end(), [&](const ActivityPtr& a) {
            return group->predicate()->evaluateWithObject(platform::Value(a));
        }));
    };
    QWidget* viewport = window->groupsViewController()->outline()->viewport();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    viewport->installEventFilter(&counter);
    clickInList(ride);
    chooseFromMenuBar(KesaCommandNames::showActivityTrackData);
    activate(*document->windowForSheet());
    ASSERT_TRUE(window->trackEditorController() && window->trackEditorController()->activity() == ride);
    const int64_t before = matching();
    ASSERT_EQ(group->usageCounter(), before);

    struct Step {
        const char* step;
        std::function<void()> act;
    };
    std::vector<int64_t> counts;
    for (const Step& row :
         {Step{"a trim",
               [&] {
                   const size_t points = ride->track()->size();
                   trimAfterPoint(10);
                   ASSERT_TRUE(testsupport::runUntil([&] { return ride->track()->size() != points; }));
               }},
          Step{"its undo", [&] { undo(); }}, Step{"its redo", [&] { redo(); }}}) {
        SCOPED_TRACE(row.step);
        row.act();
        activate(*document->windowForSheet());
        clock.advance(1.0);
        counter.paints = 0;
        clock.advance(KesaDataRecorder::kCustomGroupsRecountDelay + 1.0);
        ASSERT_FALSE(data()->recorder().isCustomGroupsRecountPending());
        QCoreApplication::processEvents();
        EXPECT_EQ(group->usageCounter(), matching());
        counts.push_back(matching());
        EXPECT_GT(counter.paints, 0) << "the badge drawn again";
    }
    EXPECT_EQ(counts, (std::vector<int64_t>{before - 1, before, before - 1})) << "the trim takes the ride out";
    ASSERT_TRUE(window->trackEditorController() && window->trackEditorController()->view()->isVisible());
}
