/*
 * Drives a layer host with synthetic Qt events and checks what its input receiver gets and what
 * the receiver can ask of the host in return. Events go in through send, are turned into y-up
 * InputEvents, and the receiver's answer comes back as the Qt event's accepted flag. In the other
 * direction, receiver.host() offers cursors, drags, tool tips, focus and menus, and is usable only
 * while the receiver is set on a host. Checks that depend on focus or visibility first wait for
 * the window system.
 */
#include "platform/layerhost/LayerHostWidget.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records what reaches it; takes what the flags say.
struct RecordingReceiver : InputReceiver {
    // Every event is recorded before the answer is chosen, so refused ones can be checked too. Tab
    // is refused even when keys are taken, which leaves Qt to move the focus.
    bool handleEvent(const InputEvent& event) override
    {
        events.push_back(event);
        // Runs inside the delivery, before the answer is returned, so a test can call back into
        // the host in the middle of an event.
        if (onEvent) onEvent(event);
        switch (event.type) {
        case InputEventType::KeyDown:
        case InputEventType::KeyUp: return takesKeys && event.keyCharacter() != FunctionKey::Tab;
        case InputEventType::ScrollWheel: return takesScrolls;
        default: return true;
        }
    }
    // The reason is kept even when focus is refused, which lets a test tell a refused offer from
    // one that was never made.
    bool focusIn(FocusReason reason) override
    {
        focusReasons.push_back(reason);
        return acceptsFocus;
    }
    void focusLost() override { ++focusLosses; }
    QString toolTip(quintptr tag, Point location) override
    {
        toolTipRequests.emplace_back(tag, location);
        return QStringLiteral("tip %1").arg(tag);
    }
    std::vector<InputEventType> types() const
    {
        std::vector<InputEventType> result;
        for (const InputEvent& e : events) result.push_back(e.type);
        return result;
    }

    std::vector<InputEvent> events;
    std::vector<FocusReason> focusReasons;
    std::vector<std::pair<quintptr, Point>> toolTipRequests;
    std::function<void(const InputEvent&)> onEvent;
    int focusLosses = 0;
    bool takesKeys = true;
    bool takesScrolls = true;
    bool acceptsFocus = true;
};

// sendEvent delivers synchronously, so a temporary event is enough and the receiver's records are
// complete on return. The result is the accepted flag, not sendEvent's own return value.
bool send(QWidget& widget, QEvent&& event)
{
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// Follows Qt's convention: a move names no button of its own, and held is the state after the
// event, so a release of the only button passes NoButton.
QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, at, at, button, held, Qt::NoModifier);
}

// A window with a line edit before and after the host, for focus to move between.
struct FocusWindow {
    // The layout gives all three widgets to the window, which deletes them. They are created in
    // the order in which Tab is to visit them, and the window is activated because focus is only
    // given inside an active window.
    FocusWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        host = new LayerHostWidget;
        after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(host);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
    }
    QWidget window;
    QLineEdit* before;
    LayerHostWidget* host;
    QLineEdit* after;
};

// Qt reports Shift-Tab as its own key, Key_Backtab, with the Shift modifier still set.
void pressTab(QWidget* widget, bool backwards = false)
{
    send(*widget, QKeyEvent(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier));
}

} // namespace

TEST(LayerHostInput, ClicksDragsWheelKeysAndToolTipsReachTheReceiver)
{
    LayerHostWidget host;
    host.resize(200, 100);
    RecordingReceiver receiver;
    host.setInputReceiver(&receiver);
    ASSERT_TRUE(receiver.isHosted());

    // A click and a drag, located y-up in the root layer.
    EXPECT_TRUE(send(host, mouse(QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton)));
    send(host, mouse(QEvent::MouseMove, {25, 40}, Qt::LeftButton));
    send(host, mouse(QEvent::MouseButtonRelease, {25, 40}, Qt::NoButton));
    send(host, mouse(QEvent::MouseMove, {26, 41}, Qt::NoButton));
    EXPECT_EQ(receiver.types(), (std::vector<InputEventType>{InputEventType::MouseDown, InputEventType::MouseDragged,
                                                             InputEventType::MouseUp, InputEventType::MouseMoved}));
    // The host is 100 high, so y 30 from the top becomes 100 - 30 = 70, and the drag's 40 becomes
    // 60.
    EXPECT_EQ(receiver.events[0].location, Point(20, 70));
    EXPECT_EQ(receiver.events[1].location, Point(25, 60));
    // Qt drops moves with no button held unless the widget tracks the mouse, so the MouseMoved
    // above depends on this.
    EXPECT_TRUE(host.hasMouseTracking());
    // After a resize the flip follows the new height.
    host.resize(200, 150);
    send(host, mouse(QEvent::MouseMove, {0, 0}, Qt::NoButton));
    EXPECT_EQ(receiver.events.back().location, Point(0, 150));

    // Wheels and keys the receiver does not take go on to the parent.
    receiver.events.clear();
    // The pixel delta is empty and the angle delta is 120, one notch of a common wheel, which is
    // expected to arrive as a scrollingDeltaY of 1.
    const auto wheel = [] {
        return QWheelEvent({10, 10}, {10, 10}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    };
    EXPECT_TRUE(send(host, wheel()));
    receiver.takesScrolls = false;
    EXPECT_FALSE(send(host, wheel()));
    EXPECT_TRUE(send(host, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a")));
    receiver.takesKeys = false;
    EXPECT_FALSE(send(host, QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b")));
    // Two wheels and two keys: the refused ones were offered to the receiver as well.
    ASSERT_EQ(receiver.events.size(), 4u);
    EXPECT_EQ(receiver.events[0].scrollingDeltaY, 1);
    EXPECT_EQ(receiver.events[2].characters, "a");
    EXPECT_EQ(receiver.events[3].characters, "b");

    // A tooltip rectangle asks the receiver for its text where the pointer rests, and only there.
    host.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return host.isVisible(); }));
    receiver.host().addToolTipRect(Rect(10, 100, 50, 20), 7); // y-up: 30 to 50 from the top
    send(host, QHelpEvent(QEvent::ToolTip, QPoint(15, 40), host.mapToGlobal(QPoint(15, 40))));
    ASSERT_EQ(receiver.toolTipRequests.size(), 1u);
    EXPECT_EQ(receiver.toolTipRequests[0].first, 7u);
    // The host is now 150 high, so 40 from the top is 150 - 40 = 110, inside the rectangle's 100
    // to 120. The next event, 10 from the top, is at 140 and misses it.
    EXPECT_EQ(receiver.toolTipRequests[0].second, Point(15, 110));
    EXPECT_EQ(QToolTip::text(), "tip 7");
    EXPECT_FALSE(send(host, QHelpEvent(QEvent::ToolTip, QPoint(15, 10), host.mapToGlobal(QPoint(15, 10)))));
    receiver.host().removeAllToolTips();
    send(host, QHelpEvent(QEvent::ToolTip, QPoint(15, 40), host.mapToGlobal(QPoint(15, 40))));
    // The count is still one, so neither the miss nor the event after the removal asked for a
    // text.
    EXPECT_EQ(receiver.toolTipRequests.size(), 1u);

    // Letting the receiver go takes the services back; events then reach nobody.
    host.setInputReceiver(nullptr);
    EXPECT_FALSE(receiver.isHosted());
    receiver.events.clear();
    send(host, mouse(QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton));
    EXPECT_TRUE(receiver.events.empty());
}

TEST(LayerHostInput, CursorRequestsAndDragStartTakeEffect)
{
    // The receiver outlives the host, which lets go of it when destroyed.
    RecordingReceiver receiver;
    LayerHostWidget host;
    host.resize(200, 100);
    host.setInputReceiver(&receiver);

    struct Case {
        Cursor cursor;
        Qt::CursorShape shape;
    };
    for (const Case& c : {Case{Cursor::PointingHand, Qt::PointingHandCursor}, Case{Cursor::OpenHand, Qt::OpenHandCursor},
                          Case{Cursor::ClosedHand, Qt::ClosedHandCursor}, Case{Cursor::ResizeUp, Qt::SizeVerCursor},
                          Case{Cursor::ResizeLeftRight, Qt::SizeHorCursor},
                          Case{Cursor::DisappearingItem, Qt::ForbiddenCursor}, Case{Cursor::Arrow, Qt::ArrowCursor}}) {
        receiver.host().setCursor(c.cursor);
        EXPECT_EQ(host.cursor().shape(), c.shape);
    }

    // The receiver starts a drag while handling a drag event: the hook sees the image, where it
    // hangs under the pointer, and the typed data.
    std::vector<std::pair<QSize, QPoint>> drags;
    QByteArray carried;
    // The hook's answer is what startDrag is expected to return, as dropped shows below. The
    // drag's data is copied out here, while the QDrag is known to exist.
    host.setDragHook([&](QDrag& drag) {
        drags.emplace_back(drag.pixmap().size(), drag.hotSpot());
        carried = drag.mimeData()->data(QStringLiteral("application/x-series"));
        return true;
    });
    bool dropped = false;
    receiver.onEvent = [&](const InputEvent& event) {
        // The press comes through here too; only the drag event may start a drag, so the single
        // move gives exactly one.
        if (event.type != InputEventType::MouseDragged) return;
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        dropped = receiver.host().startDrag({image, {-5, -15}, {{QStringLiteral("application/x-series"), "speed"}}});
    };
    send(host, mouse(QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton));
    send(host, mouse(QEvent::MouseMove, {30, 30}, Qt::LeftButton));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(drags[0].first, QSize(40, 20));
    // The image's bottom-left corner 5 points left of and 15 below the pointer: the pointer
    // is 5 from its left edge and 5 from its top.
    EXPECT_EQ(drags[0].second, QPoint(5, 5));
    EXPECT_EQ(carried, "speed");
}

TEST(LayerHostInput, FocusComesWithItsReasonAndOnlyWhenTaken)
{
    FocusWindow w;
    RecordingReceiver receiver;
    w.host->setInputReceiver(&receiver);
    // Setting focus in a window that is not yet active would not make hasFocus true, so activation
    // is awaited first.
    ASSERT_TRUE(testsupport::runUntil([&] { return w.window.isActiveWindow(); }));
    w.before->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return w.before->hasFocus(); }));

    // Tab in, Tab on (the receiver does not take Tab keys: Qt moves the focus), Shift-Tab back.
    pressTab(w.before);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.host->hasFocus(); }));
    pressTab(w.host);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.after->hasFocus(); }));
    // Only the Tab out of the host counts as a loss; being offered focus does not.
    EXPECT_EQ(receiver.focusLosses, 1);
    pressTab(w.after, true);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.host->hasFocus(); }));
    EXPECT_EQ(receiver.focusReasons, (std::vector<FocusReason>{FocusReason::Tab, FocusReason::BackTab}));

    // Refused, Tab passes on to the next widget; a click brings no focus.
    receiver.acceptsFocus = false;
    w.before->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return w.before->hasFocus(); }));
    pressTab(w.before);
    ASSERT_TRUE(testsupport::runUntil([&] { return w.after->hasFocus(); }));
    send(*w.host, mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton));
    send(*w.host, mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton));
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_FALSE(receiver.host().takeFocus());
    // The refused request still reached the receiver, with Other as its reason, since neither Tab
    // nor a click caused it.
    EXPECT_EQ(receiver.focusReasons.back(), FocusReason::Other);

    // Taken, a click or a request brings it, and giving it up lets it go.
    receiver.acceptsFocus = true;
    send(*w.host, mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton));
    send(*w.host, mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton));
    EXPECT_TRUE(w.host->hasFocus());
    EXPECT_EQ(receiver.focusReasons.back(), FocusReason::Click);
    receiver.host().giveUpFocus();
    EXPECT_FALSE(receiver.host().hasFocus());
    EXPECT_TRUE(receiver.host().takeFocus());
    // Moves on from the host as Tab would, so focus lands on the line edit after it.
    EXPECT_TRUE(receiver.host().focusNextKeyView());
    EXPECT_TRUE(w.after->hasFocus());
    // The receiver is declared after the window and so destroyed before it; the host has to let go
    // of it first.
    w.host->setInputReceiver(nullptr);
}

TEST(LayerHostInput, MenuOpensAtThePointWithOrWithoutAnItemOverIt)
{
    QWidget window;
    window.setGeometry(50, 50, 300, 200);
    auto* host = new LayerHostWidget(&window);
    host->setGeometry(10, 10, 200, 100);
    RecordingReceiver receiver;
    host->setInputReceiver(&receiver);
    window.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return host->isVisible(); }));

    std::vector<QString> chosen;
    PopupMenu menu;
    for (const char* title : {"One", "Two", "Three"}) {
        PopupMenuItem item;
        item.title = QString::fromLatin1(title);
        // The title is copied into the action, because item is gone by the time the menu runs it.
        item.action = [&chosen, t = item.title] { chosen.push_back(t); };
        menu.items.push_back(item);
    }
    // The order becomes One, separator, Two, Three, so index 3 means Three here and in the popUp
    // calls below.
    menu.items.insert(menu.items.begin() + 1, PopupMenuItem::separator());
    menu.items[3].state = MenuItemState::On;
    menu.minimumWidth = 150;

    // Where the shown menu lies, and the item to choose (none: closed without a choice).
    struct Seen {
        QRect geometry;
        QRect placedItem;
        bool checked = false;
    };
    // Opens the menu and acts on it from within. popUpMenu returns only once the menu has closed,
    // so the inspection is queued beforehand and runs in the menu's own event loop. That is also
    // why the timer may capture seen and the arguments by reference.
    const auto popUp = [&](std::optional<size_t> placed, int choose) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown) return;
            const QList<QAction*> actions = shown->actions();
            seen.geometry = shown->geometry();
            // actionGeometry is relative to the menu; adding the menu's position gives screen
            // coordinates, which can be compared with point.
            seen.placedItem = shown->actionGeometry(actions[int(placed.value_or(0))]).translated(shown->pos());
            seen.checked = actions[3]->isChecked();
            if (choose < 0) {
                shown->close();
                return;
            }
            // Making the action active and pressing Return chooses it the way a keyboard user
            // would, so the item's action runs and popUpMenu reports a choice.
            shown->setActiveAction(actions[choose]);
            send(*shown, QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        });
        const bool result = receiver.host().popUpMenu(menu, {40, 30}, placed);
        return std::make_pair(result, seen);
    };
    // The point (40, 30) y-up in the host is (40, 70) from its top-left.
    const QPoint point = host->mapToGlobal(QPoint(40, 70));
    const auto [choseNone, below] = popUp(std::nullopt, -1);
    EXPECT_FALSE(choseNone);
    EXPECT_EQ(below.geometry.topLeft(), point);
    EXPECT_GE(below.geometry.width(), 150);
    EXPECT_TRUE(below.checked);
    // With an item given, the menu is shifted so that this item's corner, not the menu's, lies at
    // the point.
    const auto [choseThree, over] = popUp(size_t(3), 3);
    EXPECT_TRUE(choseThree);
    EXPECT_EQ(over.placedItem.topLeft(), point);
    // Closing the first menu ran no action, so the one entry comes from the second.
    EXPECT_EQ(chosen, (std::vector<QString>{"Three"}));
    host->setInputReceiver(nullptr);
}
