// Edits in the track editor taken back one by one from the keyboard: each step's Undo and Redo
// items in the Edit menu name that step, and a trim of the first points moves the activity's start
// to its new first point, which its undo gives back.
#include "ShownDocumentFixture.h"

#include <QMessageBox>

using namespace apptest;

namespace {

struct KesaTrackEditUndoStepsTest : shownwindow::ShownDocumentFixture {
    // In the open track editor: a click on the row of the point.
    void clickPointRow(int point)
    {
        TrackEditorViewController* editor = window->trackEditorController();
        ASSERT_TRUE(editor && editor->view()->isVisible());
        BROutlineView* outline = editor->outlineView();
        const QModelIndex row = editor->model()->index(point, 0);
        outline->scrollTo(row);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(row).center());
    }
    // A click on the row of the point, then Trim ▸ Trim Before.
    void trimBeforePoint(int point)
    {
        clickPointRow(point);
        // The trim button's menu runs until an item is chosen: chosen from within it.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QAction* trimBefore = menu->actions().value(0);
            ASSERT_TRUE(trimBefore && trimBefore->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(trimBefore).center());
        });
        QTest::mouseClick(window->trackEditorController()->trimButton(), Qt::LeftButton);
        settle();
    }
    // A click on the row of the point, then the Split button, confirmed in its sheet.
    void splitAtPoint(int point)
    {
        clickPointRow(point);
        QTest::mouseClick(window->trackEditorController()->splitButton(), Qt::LeftButton);
        QMessageBox* sheet = nullptr;
        ASSERT_TRUE(testsupport::runUntil([&] {
            sheet = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return sheet && sheet->isVisible();
        }));
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : sheet->buttons())
            if (sheet->buttonRole(button) == QMessageBox::AcceptRole) confirm = button;
        ASSERT_TRUE(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        settle();
    }
    // The offscreen platform leaves no window active after a popup; a desktop gives the activation
    // back to the window.
    void backToWindow()
    {
        QMainWindow& main = *document->windowForSheet();
        main.activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &main; }));
    }
    // Ctrl+Z or Ctrl+Shift+Z where the user's focus is in the window.
    void keyOnWindow(Qt::KeyboardModifiers modifiers)
    {
        backToWindow();
        QMainWindow& main = *document->windowForSheet();
        QWidget* focus = main.focusWidget();
        if (!focus || qobject_cast<QLineEdit*>(focus)) focus = &main;
        QTest::keyClick(focus, Qt::Key_Z, modifiers);
        settle();
    }
    // The step's group closes at the end of its turn of the event loop.
    void settle()
    {
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
    }
    // The Edit menu's item that sends the command, as it shows while the menu is open.
    QString editMenuItem(const QString& command)
    {
        QMainWindow& main = *document->windowForSheet();
        QMenu* edit = nullptr;
        QAction* found = nullptr;
        for (QAction* title : main.menuBar()->actions())
            if (title->menu())
                for (QAction* item : title->menu()->actions())
                    if (platform::CommandActions::commandOf(item) == command) {
                        edit = title->menu();
                        found = item;
                    }
        if (!found) return QStringLiteral("no item");
        edit->popup(main.mapToGlobal(QPoint(0, 0)));
        const QString text = found->text();
        QTest::keyClick(edit, Qt::Key_Escape);
        backToWindow();
        return text;
    }
};

} // namespace

TEST_F(KesaTrackEditUndoStepsTest, EachStepIsNamedForItselfAndATrimOfTheFirstPointsMovesTheStart)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    const auto& all = data()->activities();
    const auto mapped = std::find_if(all.begin() + 1, all.end(),
                                     [](const ActivityPtr& a) { return a->hasTrackFlag(TrackFlagCoordinates); });
    ASSERT_NE(mapped, all.end());
    const ActivityPtr ride = *mapped;
    clickInList(ride);
    chooseFromMenuBar(KesaCommandNames::showActivityTrackData); // View ▸ Edit Track Data
    backToWindow();
    ASSERT_TRUE(window->trackEditorController());
    ASSERT_EQ(window->trackEditorController()->activity(), ride);

    std::vector<platform::Date> times;
    for (const TrackPoint& point : *ride->track()) {
        ASSERT_TRUE(point.timeStamp());
        times.push_back(*point.timeStamp());
    }
    const std::optional<platform::Date> start = ride->date();
    const int64_t activitiesBefore = data()->countOfActivities();
    constexpr int kTrimmed = 12;
    // The ride starts at its first point; shifted so that a start left behind shows.
    ASSERT_TRUE(start && times.front().timeIntervalSinceReferenceDate >= start->timeIntervalSinceReferenceDate);
    ASSERT_GT(times[kTrimmed].timeIntervalSinceReferenceDate, start->timeIntervalSinceReferenceDate);

    struct Row {
        const char* step;
        std::function<void()> action;
        QString undoItem, redoItem;
        std::optional<platform::Date> start; // the ride's start afterwards
        size_t points;                       // the ride's points afterwards
        int64_t added;                       // activities the document holds beyond those at the start
    };
    const Row rows[] = {
        {"Trim ▸ Trim Before a point", [&] { trimBeforePoint(kTrimmed); }, QStringLiteral("Undo Trim Track"),
         QStringLiteral("Redo"), times[kTrimmed], times.size() - kTrimmed, 0},
        {"Split at a later point", [&] { splitAtPoint(20); }, QStringLiteral("Undo Splitting Track"),
         QStringLiteral("Redo"), times[kTrimmed], times.size() - kTrimmed, 2},
        {"Ctrl+Z: the split goes", [&] { keyOnWindow(Qt::ControlModifier); }, QStringLiteral("Undo Trim Track"),
         QStringLiteral("Redo Splitting Track"), times[kTrimmed], times.size() - kTrimmed, 0},
        {"Ctrl+Z: the trim goes", [&] { keyOnWindow(Qt::ControlModifier); }, QStringLiteral("Undo"),
         QStringLiteral("Redo Trim Track"), start, times.size(), 0},
        {"Ctrl+Shift+Z: the trim again", [&] { keyOnWindow(Qt::ControlModifier | Qt::ShiftModifier); },
         QStringLiteral("Undo Trim Track"), QStringLiteral("Redo Splitting Track"), times[kTrimmed],
         times.size() - kTrimmed, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        row.action();
        if (HasFatalFailure()) break;
        EXPECT_EQ(editMenuItem(KesaCommandNames::undo), row.undoItem);
        EXPECT_EQ(editMenuItem(KesaCommandNames::redo), row.redoItem);
        EXPECT_EQ(ride->date(), row.start);
        EXPECT_EQ(ride->track()->size(), row.points);
        EXPECT_EQ(data()->countOfActivities(), activitiesBefore + row.added);
        expectShowsTheDocument(row.step);
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}
