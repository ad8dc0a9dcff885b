/*
 * Sends Qt events to the scope bar view and checks what its bar makes of them: focus walking by
 * Tab, keys and clicks choosing items, tooltips, layout after a resize and the popup menu. Events
 * are delivered synchronously, but window activation and focus depend on the window system and are
 * awaited with runUntil. Item frames have y up while Qt's points have y down, so positions are
 * converted before they are sent. Items are held as raw pointers, good only while the view and its
 * bar exist.
 */
#include "BRFramework/widgets/BRScopeBarView.h"
#include "platform/appkit/ResponderChain.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Delivery is complete when sendEvent returns, and by then the widget may have been destroyed, as
// in the popup test. Only the event, which the caller's full expression keeps alive, is read
// afterwards.
bool send(QWidget* widget, QEvent&& event)
{
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    send(widget, QKeyEvent(QEvent::KeyPress, key, modifiers, text));
}

// Qt reports Shift-Tab as a key of its own, Key_Backtab, with the Shift modifier still set, so
// both have to be given.
void pressTab(QWidget* widget, bool backwards = false)
{
    pressKey(widget, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier,
             backwards ? QString() : QStringLiteral("\t"));
}

// A window of a field, a scope bar view and a field, for the focus to walk through.
struct BarWindow {
    BarWindow()
    {
        // The layout makes window the parent of the three widgets added to it, so window destroys
        // them and the raw pointers need no delete.
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        view = new BRScopeBarView;
        view->setMinimumSize(300, 22);
        after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        BRScopeBar& bar = view->bar();
        bar.addLabelWithTitle(QStringLiteral("Show"));
        first = bar.addButtonWithTitle(QStringLiteral("Speed"), std::nullopt, QImage()).get();
        bar.addSeparator();
        last = bar.addButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage(), BRScopeBarItemAlignmentRight).get();
        window.resize(400, 120);
        window.show();
        window.activateWindow();
    }
    QWidget window;
    QLineEdit* before;
    BRScopeBarView* view;
    QLineEdit* after;
    BRScopeBarButton* first;
    BRScopeBarButton* last;
};

struct RecordingBarDelegate : BRScopeBarDelegate {
    void BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button) override { selected.push_back(button); }
    void BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton& button) override { popups.push_back(&button); }
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, Point, const QImage&) override {}
    std::vector<BRScopeBarButton*> selected;
    std::vector<BRScopeBarButton*> popups;
};

// Qt's buttons state is the one after the event: on a release the left button is named as the
// cause but is no longer held.
QMouseEvent mouse(QEvent::Type type, QPointF at)
{
    return QMouseEvent(type, at, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

// The widget point (y down) of an item's centre.
QPoint centreOf(const BRScopeBarView& view, const BRScopeBarButton& item)
{
    // For example, in a view 24 high an item whose centre is at y 10 from the bottom is hit at 14
    // from the top.
    return QPoint(int(item.frame().midX()), int(view.height() - item.frame().midY()));
}

} // namespace

TEST(BRScopeBarView, TabWalksThroughTheItemsAndOnWhileAClickGivesNoFocus)
{
    BarWindow w;
    // A widget has focus only in the active window, so the later focus checks need this first.
    ASSERT_TRUE(testsupport::runUntil([&] { return w.window.isActiveWindow(); }));
    w.before->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return w.before->hasFocus(); }));

    // Tab in: the first item that can take focus (not the label); Tab: the next (past the
    // separator); Tab on the last: out to the next field.
    pressTab(w.before);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.view->hasFocus(); }));
    EXPECT_EQ(w.view->bar().focusedButton(), w.first);
    pressTab(w.view);
    EXPECT_EQ(w.view->bar().focusedButton(), w.last);
    pressTab(w.view);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.after->hasFocus(); }));
    // Leaving the view clears the focused item, so the next entry chooses by direction: first for
    // Tab, last for Shift-Tab.
    EXPECT_EQ(w.view->bar().focusedButton(), nullptr);
    // Shift-Tab back in: the last item.
    pressTab(w.after, true);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.view->hasFocus(); }));
    EXPECT_EQ(w.view->bar().focusedButton(), w.last);
    // The first Shift-Tab goes from the last item to the first, the second out to the field
    // before.
    pressTab(w.view, true);
    pressTab(w.view, true);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.before->hasFocus(); }));

    // A click selects the item but brings no focus.
    send(w.view, mouse(QEvent::MouseButtonPress, centreOf(*w.view, *w.first)));
    send(w.view, mouse(QEvent::MouseButtonRelease, centreOf(*w.view, *w.first)));
    EXPECT_TRUE(w.first->selected());
    EXPECT_TRUE(w.before->hasFocus());
    EXPECT_FALSE(w.view->hasFocus());
}

TEST(BRScopeBarView, SpaceAndArrowsChooseTheFocusedItem)
{
    BarWindow w;
    RecordingBarDelegate delegate;
    BRScopeBar& bar = w.view->bar();
    bar.setDelegate(&delegate);
    auto menu = std::make_shared<PopupMenu>();
    menu->items.push_back({QStringLiteral("Distance")});
    // A pull-down item opens its menu; a split popup item is selected instead.
    w.first->setMenu(menu);
    // Only the first item is made a pull-down; the last keeps the default, which acts as a split
    // popup.
    w.first->setSplitPopupButton(false);
    w.last->setMenu(menu);
    // Focus is set on the bar directly and the keys are sent straight to the view, so this test
    // need not wait for the window to become active.
    bar.setFocusedButton(w.first);
    pressKey(w.view, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    pressKey(w.view, Qt::Key_Down);
    pressKey(w.view, Qt::Key_Up);
    EXPECT_EQ(delegate.popups, (std::vector<BRScopeBarButton*>{w.first, w.first, w.first}));
    bar.setFocusedButton(w.last);
    pressKey(w.view, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Still three: Space on the split item went to selection and asked for no popup.
    EXPECT_EQ(delegate.popups.size(), 3u);
    EXPECT_EQ(delegate.selected, std::vector<BRScopeBarButton*>{w.last});
    // Without a menu the arrows do nothing to the item.
    w.last->setMenu(nullptr);
    pressKey(w.view, Qt::Key_Down);
    EXPECT_EQ(delegate.selected.size(), 1u);
    // The delegate is declared after the window and is destroyed first, so the bar must let go of
    // it here.
    bar.setDelegate(nullptr);
}

TEST(BRScopeBarView, ResizeMovesItemsAndTooltipsAndTransparencyIsNotOpaque)
{
    BRScopeBarView view;
    view.resize(300, 24);
    BRScopeBarButton* right =
        view.bar().addButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage(), BRScopeBarItemAlignmentRight).get();
    right->setTooltip(QStringLiteral("Show the pace"));
    view.updateLayout();
    view.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return view.isVisible(); }));
    // Right-aligned items end 4 pt before the view's edge: 300 − 4 = 296, and 396 after the
    // resize, which lays out without a call to updateLayout.
    EXPECT_EQ(right->frame().maxX(), 296);

    view.resize(400, 24);
    EXPECT_EQ(right->frame().maxX(), 396);
    const QPoint at = centreOf(view, *right);
    send(&view, QHelpEvent(QEvent::ToolTip, at, view.mapToGlobal(at)));
    EXPECT_EQ(QToolTip::text(), "Show the pace");

    EXPECT_TRUE(view.isOpaque());
    view.bar().setTransparentBackground(true);
    EXPECT_FALSE(view.isOpaque());
}

TEST(BRScopeBarView, PopupMenuOpensUnderTheItemAndTheViewMayGoMeanwhile)
{
    // On the heap because the menu's action deletes it; the view is its child and goes with it.
    auto* window = new QWidget;
    window->setGeometry(40, 40, 320, 100);
    auto* view = new BRScopeBarView(window);
    view->setGeometry(10, 10, 300, 24);
    auto menu = std::make_shared<PopupMenu>();
    bool chosen = false;
    PopupMenuItem close{QStringLiteral("Close the window")};
    close.action = [&] {
        chosen = true;
        delete window;
    };
    menu->items.push_back(close);
    BRScopeBarButton* item = view->bar().addButtonWithTitle(QStringLiteral("Views"), std::nullopt, QImage()).get();
    item->setMenu(menu);
    item->setSplitPopupButton(false);
    window->show();
    ASSERT_TRUE(testsupport::runUntil([&] { return view->isVisible(); }));
    view->updateLayout();

    // Shown just below the item (1 pt right, 4 pt down), at least as wide; choosing the item
    // destroys the window, view and bar while the click is still being handled.
    QPoint expected = view->mapToGlobal(QPoint(int(item->frame().minX() + 1), int(view->height() - item->frame().minY() + 4)));
    QRect shown;
    // The press below does not return until the menu closes, so the choice is queued beforehand
    // and runs in the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        // Copied now, as the popup is gone by the time the checks run.
        shown = popup->geometry();
        popup->setActiveAction(popup->actions().value(0));
        send(popup, QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    });
    // Taken before the click, like the expected position, because the item no longer exists
    // afterwards. Rounded up, so a width of 51.2 asks for at least 52.
    const int minimumWidth = int(std::ceil(item->frame().width()));
    // The press alone opens the menu. No release follows, since the view has been deleted when
    // this returns.
    send(view, mouse(QEvent::MouseButtonPress, centreOf(*view, *item)));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(shown.topLeft(), expected);
    EXPECT_GE(shown.width(), minimumWidth);
}
