// The Edit menu and the keys of every window: Undo and Redo of the document's steps (titled with the
// step's name, the edited mark following), Delete of the selected activities from the browsing
// views' keys, and every command of the table reachable. Keys are pressed on the window.
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/AppDelegate.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "src/app/window/KesaProgramKeys.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/browsing/ActivityContextMenu.h"
#include "src/presentation/commands/KesaCommandTable.h"
#include "src/presentation/commands/KesaWindowCommands.h"
#include "src/presentation/panes/KesaSearchMenu.h"
#include "src/presentation/panes/KesaToolbarItems.h"
#include "support/SteppedClock.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace apptest;
namespace N = KesaCommandNames;

// Opens documents in real windows and offers helpers that read the menus, the list and the
// selection. The stepped clock is a member, so it is in place before a test body opens its first
// window, and tests advance it after a change to let timed work finish.
struct KesaEditMenuTest : AppFixture {
    testsupport::SteppedClock clock;

    std::shared_ptr<KesaDocument> shownDocument(int activities)
    {
        return shownDocument(documentWithActivities(activities));
    }
    // Writes the data as a package, opens it and returns once its window is active, because key
    // presses and menu shortcuts depend on the active window. Returns null when no ordinary
    // controller came up, which callers check with ASSERT_TRUE.
    std::shared_ptr<KesaDocument> shownDocument(const std::shared_ptr<KesaData>& data)
    {
        auto document = open(writePackage(path(QStringLiteral("edit.kesalog4")), data), true);
        if (!document || !document->controller()) return nullptr;
        // Keeps the map from loading tiles, so the tests do not depend on a tile source.
        document->controller()->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        QMainWindow* main = document->windowForSheet();
        main->activateWindow();
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, hence EXPECT here.
        EXPECT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == main; }));
        return document;
    }
    // Looks an item up by the command it sends, not by its title, since titles such as that of
    // Undo change with the step. The search covers submenus too, takes the first match and gives
    // null when no item sends the command.
    static QAction* item(QMainWindow& main, const QString& command)
    {
        for (QAction* action : main.menuBar()->findChildren<QAction*>())
            if (platform::CommandActions::commandOf(action) == command) return action;
        return nullptr;
    }
    // The Edit menu's items as they show while it is open (it closes again when the state is read).
    struct OpenEditMenu {
        // Holds the menu open for the length of a scope. The destructor hides it and waits for the
        // window to be active again, so the scope must end before keys are pressed on the window.
        QMainWindow& main;
        QMenu* menu = nullptr;
        explicit OpenEditMenu(QMainWindow& window) : main(window)
        {
            // The ampersand marking the mnemonic is part of the action's text and is removed
            // before comparing.
            for (QAction* action : main.menuBar()->actions())
                if (action->menu() && action->text().remove(QLatin1Char('&')) == QStringLiteral("Edit")) menu = action->menu();
            // Unlike exec(), popup() returns at once, so the test can go on to read the items
            // while the menu is showing.
            menu->popup(main.mapToGlobal(QPoint(0, 0)));
        }
        ~OpenEditMenu()
        {
            menu->hide();
            // The offscreen platform leaves no window active once a popup closed; a desktop gives the
            // activation back to the window.
            main.activateWindow();
            testsupport::runUntil([this] { return QApplication::activeWindow() == &main; });
        }
    };
    // The texts the list shows in the activity's row.
    static QStringList listRow(KesaWindowController& window, const ActivityPtr& activity)
    {
        auto* list = dynamic_cast<ActivityOutlineViewController*>(window.browsing().currentActivityDisplayController());
        // An empty result means either that the browser is not in list mode or that no row holds
        // the activity. Tests that compare rows therefore switch to the list first.
        if (!list) return {};
        QAbstractItemModel& model = *list->outlineView()->model();
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row) {
            // The indexes have no parent, so only top-level rows are looked at and laps beneath an
            // activity are not.
            if (list->model()->objectAtIndex(model.index(row, 0)).toObject<Activity>() != activity) continue;
            for (int column = 0; column < model.columnCount(); ++column) texts << model.index(row, column).data().toString();
        }
        return texts;
    }
    static std::vector<ActivityPtr> listed(KesaDocument& document)
    {
        return document.controller()->browsing().currentActivityCollection();
    }
    // Keys pressed where the user's focus is: the browser's view.
    static QWidget* browser(KesaDocument& document)
    {
        QWidget* view = document.controller()->browsing().currentActivityDisplayController()->view();
        // The view itself is the first choice, then its neighbour in the focus chain, but a child
        // that accepts focus by click overrides both, as that is where a user's click would put
        // it.
        QWidget* target = view->focusPolicy() != Qt::NoFocus ? view : view->nextInFocusChain();
        for (QWidget* child : view->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::ClickFocus) {
                target = child;
                break;
            }
        target->setFocus(Qt::MouseFocusReason);
        return target;
    }
    static void settle(KesaDocument& document)
    {
        // Waits until the open undo group has closed. Without this, two edits made one after the
        // other could fall into the same group and be undone together.
        testsupport::runUntil([&] { return document.undoManager().groupingLevel() == 0; });
        QApplication::processEvents();
    }
};

TEST_F(KesaEditMenuTest, CtrlZUndoesTheLastStepAndCtrlShiftZRedoesItWithTheStepsNameInTheMenu)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    // The row comparisons below go through listRow, which reads nothing but the list view.
    window.browsing().switchToDisplayMode(KesaWindowController::List);
    clock.advance(1.0);
    // The middle one of three, so an edit or undo that hit the first or last row by mistake would
    // be noticed.
    const ActivityPtr activity = listed(*document)[1];
    window.browsing().setCurrentActivitySelection({activity});
    clock.advance(1.0);
    {
        const OpenEditMenu opened(main);
        EXPECT_FALSE(item(main, N::undo)->isEnabled()) << "nothing to undo yet";
        EXPECT_FALSE(item(main, N::redo)->isEnabled());
    }

    const double distance = activity->distance().value_or(0.0);
    // Taken before the edit, as the undone edit must bring back exactly these texts.
    const QStringList rowBefore = listRow(window, activity);
    activity->setDistance(distance + 5000.0); // what the details editor's distance field sets
    // The name is given while the step's group may still be open; settle() then waits for it to
    // close, so that the name belongs to this step.
    document->undoManager().setActionName(QStringLiteral("Change Distance"));
    settle(*document);
    clock.advance(1.0);
    ASSERT_NE(listRow(window, activity), rowBefore) << "the list shows the edit";
    EXPECT_TRUE(main.isWindowModified());
    {
        const OpenEditMenu opened(main);
        EXPECT_TRUE(item(main, N::undo)->isEnabled());
        EXPECT_EQ(item(main, N::undo)->text(), QStringLiteral("Undo Change Distance"));
    }

    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier);
    clock.advance(1.0);
    EXPECT_EQ(activity->distance().value_or(0.0), distance);
    EXPECT_EQ(listRow(window, activity), rowBefore) << "the list follows the undone edit";
    // The edited mark follows the position in the undo history: undoing the one step made since
    // opening returns to the saved state, and redoing it sets the mark again.
    EXPECT_FALSE(main.isWindowModified()) << "back at the saved state";
    {
        const OpenEditMenu opened(main);
        EXPECT_TRUE(item(main, N::redo)->isEnabled());
        EXPECT_EQ(item(main, N::redo)->text(), QStringLiteral("Redo Change Distance"));
    }

    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    clock.advance(1.0);
    EXPECT_EQ(activity->distance().value_or(0.0), distance + 5000.0);
    EXPECT_NE(listRow(window, activity), rowBefore);
    EXPECT_TRUE(main.isWindowModified());
    // Undone once more so that there is a step for Ctrl+Y to redo. Without it the redo stack would
    // be empty after the Ctrl+Shift+Z above.
    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(activity->distance().value_or(0.0), distance);
    QTest::keyClick(browser(*document), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(activity->distance().value_or(0.0), distance + 5000.0) << "Ctrl+Y redoes too";
}

// Undo chosen twice in the Edit menu takes back two steps in turn, and Redo chosen there once makes
// the earlier step again; each item names its step, and the edited mark follows.
TEST_F(KesaEditMenuTest, TwoUndosThenOneRedoChosenInTheEditMenu)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document);
    QMainWindow& main = *document->windowForSheet();
    const ActivityPtr activity = listed(*document)[1];
    const double distance = activity->distance().value_or(0.0);
    const QString location = activity->location();
    activity->setDistance(distance + 5000.0); // what the details editor's fields set, one step each
    document->undoManager().setActionName(QStringLiteral("Change Distance"));
    // Settling between the two edits is what makes them two steps; the titles expected below
    // depend on it.
    settle(*document);
    activity->setLocation(QStringLiteral("Harbour"));
    document->undoManager().setActionName(QStringLiteral("Change Location"));
    settle(*document);
    clock.advance(1.0);

    // Opens the menu, checks the item's title and clicks it. The menu object lives until the end
    // of the block, so the window is active again when the next choice opens the menu anew.
    const auto choose = [&](const QString& command, const QString& title) {
        const OpenEditMenu opened(main);
        QAction* action = item(main, command);
        ASSERT_TRUE(action && action->isEnabled()) << title.toStdString();
        EXPECT_EQ(action->text(), title);
        // actionGeometry() is in the menu's own coordinates, which is what mouseClick expects for
        // the widget it is given.
        QTest::mouseClick(opened.menu, Qt::LeftButton, {}, opened.menu->actionGeometry(action).center());
        settle(*document);
        clock.advance(1.0);
    };
    struct Row {
        QString command, title;
        double distance;
        QString location;
        bool edited;
    };
    // The distance and location after each choice, starting from both edits made. The first undo
    // takes back the location alone, the second the distance as well, which reaches the saved
    // state and clears the edited mark. The redo then brings back the distance but not the
    // location.
    const Row rows[] = {
        {N::undo, QStringLiteral("Undo Change Location"), distance + 5000.0, location, true},
        {N::undo, QStringLiteral("Undo Change Distance"), distance, location, false},
        {N::redo, QStringLiteral("Redo Change Distance"), distance + 5000.0, location, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        choose(row.command, row.title);
        // A failed ASSERT inside the lambda leaves just the lambda, so the test has to stop here
        // itself.
        if (HasFatalFailure()) return;
        EXPECT_EQ(activity->distance().value_or(0.0), row.distance);
        EXPECT_EQ(activity->location(), row.location);
        EXPECT_EQ(main.isWindowModified(), row.edited);
    }
    // Two steps undone and one redone leave one step on each side: the distance change to undo and
    // the location change to redo.
    const OpenEditMenu opened(main);
    EXPECT_TRUE(item(main, N::undo)->isEnabled());
    EXPECT_EQ(item(main, N::redo)->text(), QStringLiteral("Redo Change Location")) << "the later step is left to redo";
}

// Follows one selection of two activities through delete, undo and redo, checking the data, the
// browser's list, the selection and the status strip, since each of them has to come back by undo.
TEST_F(KesaEditMenuTest, TheDeleteKeyDeletesTheSelectionAsOneStepAndUndoBringsItBackSelected)
{
    const auto document = shownDocument(4);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    const auto all = listed(*document);
    // Two neighbours from the middle of four, so deleting has to leave both the first and the
    // last.
    const std::vector<ActivityPtr> chosen = {all[1], all[2]};

    // Nothing selected: Delete is disabled and the key deletes nothing.
    window.browsing().setCurrentActivitySelection({});
    clock.advance(1.0);
    {
        const OpenEditMenu opened(main);
        EXPECT_FALSE(item(main, N::deleteSelection)->isEnabled());
    }
    // The key is tried as well as the menu item, because a disabled item alone would not prove
    // that the key does nothing in the browser's view.
    QTest::keyClick(browser(*document), Qt::Key_Delete);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 4);

    window.browsing().setCurrentActivitySelection(chosen);
    clock.advance(1.0);
    const QString statusBefore = window.panes().statusText();
    QTest::keyClick(browser(*document), Qt::Key_Delete);
    settle(*document);
    clock.advance(1.0);
    // Both activities go in one step: 4 - 2 = 2, and the single undo below has to return the count
    // to 4.
    EXPECT_EQ(document->kesaData()->countOfActivities(), 2) << "no question asked";
    EXPECT_EQ(listed(*document).size(), 2u);
    {
        const OpenEditMenu opened(main);
        EXPECT_EQ(item(main, N::undo)->text(), QStringLiteral("Undo Delete Activity"));
    }

    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier);
    // The restored selection may arrive later than the key press, so it is waited for before being
    // compared.
    EXPECT_TRUE(testsupport::runUntil([&] { return window.browsing().currentActivitySelection().size() == 2; }));
    clock.advance(1.0);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 4);
    EXPECT_EQ(listed(*document).size(), 4u);
    auto selected = window.browsing().currentActivitySelection();
    // Compared as sets, because the order of the selection is not part of what undo promises here.
    EXPECT_EQ(std::set<ActivityPtr>(selected.begin(), selected.end()), std::set<ActivityPtr>(chosen.begin(), chosen.end()));
    EXPECT_EQ(window.panes().statusText(), statusBefore) << "the status strip counts them again";
    EXPECT_FALSE(main.isWindowModified());

    // Backspace deletes as well; redo after undo deletes again.
    QTest::keyClick(browser(*document), Qt::Key_Backspace);
    settle(*document);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 2);
    // The count is 4 again after this undo and the redo that follows brings it back to 2, so
    // deleting by Backspace is shown to be a step like the one before.
    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 4);
    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 2);
}

// An import has to be one step: a single undo returns the data, the browser's list and the edited
// mark to what they were before it.
TEST_F(KesaEditMenuTest, UndoOfAnImportRemovesTheImportedActivities)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    const QString file = path(QStringLiteral("run.gpx"));
    // The import reads a copy placed in the test's own directory, not the shared fixture.
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")), file));
    ASSERT_TRUE(window.importer().importFiles({file}));
    // The import goes on after importFiles() returns, so the count is read only once the sync
    // manager has stopped and the undo group has closed.
    ASSERT_TRUE(testsupport::runUntil([&] { return !window.syncManager()->isRunning(); }));
    settle(*document);
    clock.advance(1.0);
    ASSERT_EQ(document->kesaData()->countOfActivities(), 3);
    // The sync sheet showing the import's result is closed by its button, as a user does.
    if (QWidget* sheet = QApplication::activeWindow(); sheet && sheet != document->windowForSheet()) {
        // The sheet's visible default button is the one that dismisses it. The window has to be
        // active again before the undo key is pressed.
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->isVisible() && button->isDefault()) QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isVisible(); }));
        document->windowForSheet()->activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == document->windowForSheet(); }));
    }
    QTest::keyClick(browser(*document), Qt::Key_Z, Qt::ControlModifier);
    clock.advance(1.0);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 2);
    // Checks the browser against the data itself: an activity still listed but no longer among the
    // data's would be a leftover of the undone import.
    const auto& kept = document->kesaData()->activities();
    for (const ActivityPtr& shown : listed(*document))
        EXPECT_NE(std::find(kept.begin(), kept.end(), shown), kept.end()) << "the browser lists the undone import no more";
    EXPECT_FALSE(document->windowForSheet()->isWindowModified());
}

// Undo must reach the document from a second window that has no browser of its own, while the
// close key must act on that second window.
TEST_F(KesaEditMenuTest, UndoAndCloseKeysWorkFromTheDocumentsOtherWindows)
{
    // Installed before the windows open, as the keys below are pressed on the summary window and
    // not on the document's main window.
    KesaProgramKeys::install();
    const auto document = shownDocument(2);
    ASSERT_TRUE(document);
    const ActivityPtr activity = listed(*document)[0];
    const QString before = activity->location();
    activity->setLocation(QStringLiteral("Harbour"));
    settle(*document);

    KesaSummaryWindowController* summary = document->showTrainingSummary();
    ASSERT_TRUE(summary && summary->window());
    platform::Window& other = *summary->window();
    other.activateWindow();
    ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &other; }));
    // The edit was made before the summary window opened, so this shows that both windows share
    // the document's undo history.
    QTest::keyClick(&other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(activity->location(), before);
    QTest::keyClick(&other, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::runUntil([&] { return !other.isVisible(); }));
}

// Every command the window's rule decides is sent by something a user reaches (a menu item, a
// toolbar control, a context menu or a key), and every row's command is taken by the one its row
// names.
TEST_F(KesaEditMenuTest, EveryValidatedCommandHasASenderAndEveryRowItsHandler)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    // Some commands need a current activity, so one is selected before handlers are asked whether
    // they take the commands.
    window.browsing().setCurrentActivitySelection({listed(*document)[0]});
    AppDelegate delegate(&defaults, &preferences);

    // Gathers the command names from the senders: the window's actions, the toolbar, the menu
    // bar's table, the context menu and the search menu. A set suits this because one command may
    // be sent from several places.
    QSet<QString> sent;
    for (QAction* action : main.findChildren<QAction*>()) sent.insert(platform::CommandActions::commandOf(action));
    for (const auto& row : KesaToolbarItems::items()) sent.insert(QString::fromLatin1(row.command));
    for (const QString& command : KesaCommandTable::menuBarCommands()) sent.insert(command);
    const auto context = ActivityContextMenu::make(ActivityContextMenuOptions{true, true, true, {}}, {},
                                                   [&](const ActivityContextMenu::MenuCommand& command) { sent.insert(command.name); }, {});
    // Running an entry's action ends in the callback above, which merely records the name, so
    // going through the whole menu deletes or edits nothing.
    for (const platform::PopupMenuItem& entry : context->items)
        if (entry.action) entry.action();
    sent.insert(KesaSearchMenu::clearSearchFiltersCommand);
    sent.insert(KesaSearchMenu::makeGroupFromSearchFilterCommand);

    for (const QString& command : KesaWindowCommands::validatedCommands())
        EXPECT_TRUE(sent.contains(command)) << "nothing sends " << command.toStdString();

    for (const KesaCommandTable::Row& row : KesaCommandTable::rows()) {
        bool taken = false;
        // Each kind of handler is asked in its own way. For the focused view it is the responder
        // chain from the window that has to find a target, and a null target counts as not taken.
        switch (row.handler) {
        case KesaCommandTable::Handler::Document: taken = document->respondsToCommand(row.name); break;
        case KesaCommandTable::Handler::DocumentController: taken = controller->respondsToCommand(row.name); break;
        case KesaCommandTable::Handler::FocusedView: taken = platform::ResponderChain::targetForCommand(row.name, &main); break;
        case KesaCommandTable::Handler::Application: taken = delegate.respondsToCommand(row.name); break;
        default: {
            // One of the window's controllers: the one the row names takes it, and the window
            // passes it there.
            platform::Responder* handler = window.commandHandler(row.handler);
            // Both answers are needed: the controller has to take the command, and the window has
            // to respond to it too, or it would never be passed on.
            taken = handler && handler->respondsToCommand(row.name) && window.respondsToCommand(row.name);
            break;
        }
        }
        EXPECT_TRUE(taken) << row.name.toStdString() << " is taken by no one";
    }
}

// Delete and the other activity commands need a current activity: with nothing selected they are
// disabled in every display mode, whatever each view keeps as its current row.
TEST_F(KesaEditMenuTest, WithNothingSelectedTheActivityCommandsAreDisabledInEveryDisplayMode)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    for (const int32_t mode : {KesaWindowController::Tiles, KesaWindowController::List, KesaWindowController::Calendar,
                               KesaWindowController::Segments}) {
        window.browsing().switchToDisplayMode(mode);
        clock.advance(1.0);
        // Selecting and then clearing leaves a view with the chance to keep a current row, which
        // is exactly the state in which the commands must still be disabled.
        window.browsing().setCurrentActivitySelection({listed(*document)[0]});
        clock.advance(1.0);
        window.browsing().setCurrentActivitySelection({});
        clock.advance(1.0);
        QTest::mouseClick(browser(*document), Qt::LeftButton, {}, QPoint(2, 2)); // a click on no activity
        clock.advance(1.0);
        // A precondition: had the click at (2, 2) landed on an activity, the checks below would
        // say nothing about an empty selection.
        ASSERT_TRUE(window.browsing().currentActivitySelection().empty()) << mode;
        QList<QAction*> actions;
        for (QMenu* menu : main.menuBar()->findChildren<QMenu*>()) actions += menu->actions();
        // Validates the collected items directly against the window, so their enabled state is up
        // to date without opening each menu.
        platform::CommandActions::validate(actions, &main);
        for (const QString& command :
             {N::deleteSelection, N::editCurrentActivity, N::exportActivity, N::showCurrentActivityWeather})
            EXPECT_FALSE(item(main, command)->isEnabled()) << command.toStdString() << " in mode " << mode;
        // The browser's context menu, opened on no activity, says the same.
        const platform::PopupMenuPtr context = window.browsing().currentActivityDisplayController()->activityMenu();
        for (const platform::PopupMenuItem& entry : context->items) {
            // Context menu entries are recognised by their localized titles, looked up with the
            // same keys, so the check does not depend on the language.
            if (entry.title == platform::localized(QStringLiteral("UI:OSX:Activity:Menu:Context:Delete")) ||
                entry.title == platform::localized(QStringLiteral("UI:OSX:Activity:Menu:Context:Edit"))) {
                EXPECT_FALSE(entry.enabled) << entry.title.toStdString() << " in mode " << mode;
            }
        }
    }
}

// A lap row alone gives the list a current activity, the lap's, but selects no activity: Delete
// is disabled and its key takes nothing away.
TEST_F(KesaEditMenuTest, ALapRowAloneInTheListLeavesNothingToDelete)
{
    // The rows need laps beneath them here, since the test opens an activity and moves on to its
    // first lap.
    const auto document = shownDocument(browsefixture::document(3, 60));
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    window.browsing().switchToDisplayMode(KesaWindowController::List);
    clock.advance(1.0);
    auto* list = dynamic_cast<ActivityOutlineViewController*>(window.browsing().currentActivityDisplayController());
    ASSERT_TRUE(list);
    BROutlineView* outline = list->outlineView();
    const QModelIndex first = outline->model()->index(0, 0);
    // The click selects the activity's row and gives the list the focus, so the arrow keys start
    // from there.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(first).center());
    QTest::keyClick(outline, Qt::Key_Right); // opens the activity's laps
    QTest::keyClick(outline, Qt::Key_Down);  // its first lap, alone
    clock.advance(1.0);
    // Both preconditions matter together: an activity is current, yet none is selected. If
    // deleting went by the current activity, it would remove the lap's.
    ASSERT_TRUE(window.browsing().currentActivity()) << "the lap's activity is current";
    ASSERT_TRUE(window.browsing().currentActivitySelection().empty());

    QList<QAction*> actions;
    for (QMenu* menu : main.menuBar()->findChildren<QMenu*>()) actions += menu->actions();
    platform::CommandActions::validate(actions, &main);
    EXPECT_FALSE(item(main, N::deleteSelection)->isEnabled());
    const platform::PopupMenuPtr context = list->activityMenu();
    for (const platform::PopupMenuItem& entry : context->items) {
        if (entry.title == platform::localized(QStringLiteral("UI:OSX:Activity:Menu:Context:Delete"))) {
            EXPECT_FALSE(entry.enabled) << "the context menu says the same";
        }
    }
    const int64_t count = document->kesaData()->countOfActivities();
    // The key goes straight to the outline, bypassing the disabled menu item, to show that the
    // view's own handling refuses as well.
    QTest::keyClick(outline, Qt::Key_Delete);
    settle(*document);
    EXPECT_EQ(document->kesaData()->countOfActivities(), count);
    // An unchanged count is not enough: a deletion of nothing could still have left a step in the
    // history and an item to undo.
    EXPECT_FALSE(document->undoManager().canUndo()) << "no empty step";
}

// Edit Zones… of the Activity menu, chosen with the mouse, opens the zones editor over the window.
TEST_F(KesaEditMenuTest, TheActivityMenusEditZonesItemOpensTheZonesEditor)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document);
    KesaWindowController& window = *document->controller();
    QMainWindow& main = *document->windowForSheet();
    QMenu* activityMenu = nullptr;
    for (QAction* action : main.menuBar()->actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == QStringLiteral("Activity"))
            activityMenu = action->menu();
    // Checked before use, as the menu is found by its title and stays null when no title matches.
    ASSERT_TRUE(activityMenu);
    activityMenu->popup(main.mapToGlobal(QPoint(20, 20)));
    // An item can be clicked only where it is drawn, so the menu has to be visible before its
    // geometry is used.
    ASSERT_TRUE(testsupport::runUntil([&] { return activityMenu->isVisible(); }));
    QAction* zones = item(main, N::editZones);
    ASSERT_TRUE(zones && zones->isEnabled());
    EXPECT_EQ(zones->text(), QStringLiteral("Edit Zones…"));
    QTest::mouseClick(activityMenu, Qt::LeftButton, {}, activityMenu->actionGeometry(zones).center());
    // The editor may open after the click has been handled, so its appearance is waited for. A
    // null zonesEditor() means none is open.
    EXPECT_TRUE(testsupport::runUntil([&] { return window.search().zonesEditor() != nullptr; }));
}
