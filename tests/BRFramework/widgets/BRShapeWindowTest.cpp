/*
 * Drives popovers attached to a parent window through opening, reveal, closing and painting. A
 * host window with a focused field stands in for the application, and a bundle of controller,
 * content and delegate counts the callbacks that reach them. Time comes from a stepped clock: a
 * test opens the popover, advances the clock to just before or just after an expected moment, and
 * checks the state there. Tests that reuse one host close each popover before opening the next, so
 * focus and key status start from a known point.
 */
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "BRFramework/widgets/BRScopeBarView.h"

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using testsupport::runUntil;

namespace {

// Log lines written while a test runs.
std::vector<QString>& logLines()
{
    // Qt's message handler is a plain function pointer, so the lambda installed below cannot
    // capture anything; the lines have to live in static storage that it can reach.
    static std::vector<QString> lines;
    return lines;
}

// Messages are collected and not passed on to the previous handler while this lives. Each new
// capture clears the shared list, so two must not overlap; the destructor puts the previous
// handler back.
struct LogCapture {
    LogCapture()
    {
        logLines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            logLines().push_back(text);
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Matches whole messages, not parts of them.
    int count(const QString& text) const { return int(std::count(logLines().begin(), logLines().end(), text)); }
    QtMessageHandler m_previous;
};

// A content of two fields that counts what its popover asked of it.
struct Content : BRShapeWindowViewController {
    // The base class receives a fresh widget, which view() then returns. The layout makes the
    // label and both fields children of that widget, so the raw pointers below are good for as
    // long as the view exists.
    explicit Content(QSize size) : BRShapeWindowViewController(new QWidget)
    {
        auto* layout = new QVBoxLayout(view());
        heading = new QLabel(QStringLiteral("Heading"));
        first = new QLineEdit;
        second = new QLineEdit;
        layout->addWidget(heading);
        layout->addWidget(first);
        layout->addWidget(second);
        view()->resize(size);
    }
    void disconnectObject() override { ++disconnects; }
    void cancelEdits() override { ++cancels; }
    QLabel* heading;
    QLineEdit* first;
    QLineEdit* second;
    int disconnects = 0;
    int cancels = 0;
};

// Counts instead of setting flags, so that a second notification for the same popover would show
// up as 2.
struct Delegate : BRShapeWindowControllerDelegate {
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController&) override { ++outOfOrder; }
    void shapeWindowControllerWindowDidClose(BRShapeWindowController&) override { ++closed; }
    int outOfOrder = 0;
    int closed = 0;
};

// An 800 × 600 window with a field that has the focus.
struct ShapeHost {
    ShapeHost()
    {
        window.resize(800, 600);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 100, 24);
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus only in an active window, and activation arrives
        // through the event loop; hence the wait before setFocus and another one after it.
        runUntil([&] { return window.isActiveWindow(); });
        field->setFocus();
        runUntil([&] { return field->hasFocus(); });
    }
    QWidget window;
    QLineEdit* field;
};

struct Popover {
    // The parameter content hides the member of the same name: the initialiser reads the size from
    // the parameter, while the body needs this->content to reach the shared pointer.
    Popover(ShapeHost& host, BRShapeAnchorMode mode, QRectF anchor, QSize content)
        : controller(std::make_shared<BRShapeWindowController>(&host.window, anchor)),
          content(std::make_shared<Content>(content))
    {
        controller->setAnchorMode(mode);
        controller->setViewController(this->content);
        // The controller is given the address of a member, so a Popover must stay where it was
        // built.
        controller->setDelegate(&delegate);
    }
    // A 300 × 200 popover either way: a tip over a 40 × 40 target, a tab around a 60 × 20 button.
    static Popover standard(ShapeHost& host, BRShapeAnchorMode mode)
    {
        // Both branches create the result directly in the caller's variable, which keeps the
        // delegate's address valid. The margins make up the 300 × 200: 280 + 2 * 10 across; 160 +
        // 10 below + 30 above for the tip, 158 + 10 + 32 for the tab.
        return mode == BRShapeAnchorMode::Tip ? Popover(host, mode, {300, 200, 40, 40}, {280, 160})
                                              : Popover(host, mode, {300, 200, 60, 20}, {280, 158});
    }
    // Needs an existing window, since it dereferences without a check; shown() below is the one to
    // use once the popover may be gone.
    BRShapeWindow& window() const { return *controller->shapeWindow(); }
    std::shared_ptr<BRShapeWindowController> controller;
    std::shared_ptr<Content> content;
    Delegate delegate;
};

// Escape typed into a field of the popover.
void pressEscape(QWidget* widget)
{
    // sendEvent delivers before it returns, so the caller can check the effect on the next line.
    widget->setFocus();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget)
{
    // In the host window (2, 2) lies outside the field, which starts at (10, 10). The press alone
    // is sent, without a release.
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The diagonal of a 300 × 200 popover covered at 4500 per second: 360.6 / 4500 is about 0.080 s.
// The strip step of a tip takes a fifth of that, about 0.016 s.
const double kRevealSeconds = std::hypot(300.0, 200.0) / 4500.0;

bool shown(const Popover& p)
{
    // A controller without a window counts as not shown, so this also works after a close.
    const BRShapeWindow* window = p.controller->shapeWindow();
    return window && window->isVisible();
}

} // namespace

TEST(BRShapeWindow, ZoomInOnTheSteppedClock)
{
    ShapeHost host;
    {
        // A tip: 0.016 s into the strip beyond the client view, then 0.08 s to the full frame.
        testsupport::SteppedClock clock;
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tip);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        const Rect target = p.window().targetFrame();
        ASSERT_EQ(target.size, Size(300, 200));
        EXPECT_EQ(p.window().alphaValue(), 0.0);
        // Computes the expected steps from the same target, client rectangle and edge, so the
        // check follows the edge the controller chose.
        const std::vector<BRShapeRevealStep> steps =
            BRShapeRevealSteps(target, {10, 10, 280, 160}, p.controller->anchorEdge(), BRShapeAnchorMode::Tip);
        // Stops 0.0005 s before the end of the first step; the next advance goes 0.0005 s past it.
        clock.advance(kRevealSeconds / 5 - 0.0005);
        EXPECT_NE(p.window().frame(), steps[0].frame);
        clock.advance(0.001);
        EXPECT_EQ(p.window().frame(), steps[0].frame);
        // The strip lies beyond the client view, so nothing of the content is uncovered yet
        // although the window is already opaque.
        EXPECT_EQ(p.window().clipFrame().height(), 0.0);
        EXPECT_EQ(p.window().alphaValue(), 1.0);
        // The clock now stands at about 0.0956 s, 0.0005 s short of the whole 0.016 + 0.080; the
        // following 0.001 s crosses the end.
        clock.advance(kRevealSeconds - 0.001);
        EXPECT_FALSE(p.window().orderFrontAnimationComplete());
        clock.advance(0.001);
        EXPECT_TRUE(p.window().orderFrontAnimationComplete());
        EXPECT_EQ(p.window().frame(), target);
        EXPECT_EQ(p.window().clipFrame(), Rect(10, 10, 280, 160));
        // The focus went to the first field, and the client view fills the clip container.
        EXPECT_TRUE(p.content->first->hasFocus());
        // Frames count y from the bottom, widget geometry from the top: 200 - (10 + 160) = 30.
        EXPECT_EQ(p.window().clipView()->geometry(), QRect(10, 30, 280, 160));
        EXPECT_EQ(p.content->view()->geometry(), QRect(0, 0, 280, 160));
        // The widget sits at the target frame in the window (y down).
        EXPECT_EQ(p.window().geometry(), QRect(int(target.minX()), int(600 - target.maxY()), 300, 200));
        p.controller->closeImmediatelyAndDoNotNotify();
    }
    {
        // A tab: one step of 0.08 s.
        testsupport::SteppedClock clock;
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tab);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        EXPECT_EQ(p.window().targetFrame().size, Size(300, 200));
        clock.advance(kRevealSeconds / 5 + 0.001);
        // At about the same time the tip's clip still had no height; without a strip step the tab
        // uncovers its content from the start.
        EXPECT_GT(p.window().clipFrame().height(), 0.0); // uncovering already
        // Adds up to 0.001 s less than the full reveal, and the last advance brings the clock to
        // its end.
        clock.advance(kRevealSeconds * 4 / 5 - 0.002);
        EXPECT_FALSE(p.window().orderFrontAnimationComplete());
        clock.advance(0.001);
        EXPECT_TRUE(p.window().orderFrontAnimationComplete());
        p.controller->closeImmediatelyAndDoNotNotify();
    }
}

// A hide in mid-reveal lets the running step finish but starts no further one. The two hide times,
// about 0.008 s and 0.040 s, fall on either side of the step change at 0.016 s, so the first case
// stays short of the target frame and the second reaches it.
TEST(BRShapeWindow, HideDuringTheRevealStopsTheRest)
{
    ShapeHost host;
    struct Case {
        const char* name;
        double hideAt;
        int logged;
        bool reachedTarget; // the step running at the hide completes
    };
    const Case cases[] = {
        {"in the first step: silently", kRevealSeconds / 10, 0, false},
        {"in the last step: the finishing step logs", kRevealSeconds / 2, 1, true},
    };
    const QString canceling = QStringLiteral("Canceling window animation step 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the clock and the popover, so it is destroyed after them and still
        // catches what they log on the way out. A new one for each case starts the count at zero.
        LogCapture log;
        testsupport::SteppedClock clock;
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tip);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        const Rect target = p.window().targetFrame();
        clock.advance(c.hideAt);
        p.controller->closeWindowAndMakeParentKey(false);
        // The first call's choice stands, which is why makeParentKeyWhenClosed() is still false
        // further down.
        p.controller->closeWindowAndMakeParentKey(true); // ignored
        // Past the end the reveal would have had; the fade-out (0.15 s) still runs.
        clock.advance(0.1 - c.hideAt);
        EXPECT_EQ(log.count(canceling), c.logged);
        // Holds even where the frame arrived at the target: an interrupted reveal does not count
        // as complete.
        EXPECT_FALSE(p.window().orderFrontAnimationComplete());
        EXPECT_EQ(p.window().frame() == target, c.reachedTarget);
        EXPECT_LT(p.window().alphaValue(), 1.0);
        clock.advance(0.2);
        EXPECT_EQ(p.delegate.closed, 1);
        EXPECT_EQ(p.content->disconnects, 1);
        EXPECT_FALSE(p.controller->makeParentKeyWhenClosed());
        // Nothing of the closed popover happens afterwards.
        clock.advance(1.0);
        EXPECT_EQ(p.delegate.closed, 1);
        EXPECT_EQ(log.count(canceling), c.logged);
    }
}

// Each way of closing differs in two results: whether the content is told to cancel its edits, and
// whether the parent's field gets the focus back. Escape cancels without handing the focus back,
// cancelEditing does both, finishEditing only hands it back, and a click outside does neither.
TEST(BRShapeWindow, ClosingByEscapeKeyLossOrEditing)
{
    ShapeHost host;
    enum class Action { Escape, ClickOutside, FinishEditing, CancelEditing };
    struct Case {
        const char* name;
        Action action;
        bool closesWhenLoosingKey;
        bool closes;
        int cancels;
        bool parentKey;
    };
    const Case cases[] = {
        {"Escape in a field", Action::Escape, false, true, 1, false},
        {"click outside, sticky", Action::ClickOutside, false, false, 0, false},
        {"click outside, closing on key loss", Action::ClickOutside, true, true, 0, false},
        {"finish editing", Action::FinishEditing, false, true, 0, true},
        {"cancel editing", Action::CancelEditing, false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SteppedClock clock;
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tab);
        p.controller->setClosesWhenLoosingKey(c.closesWhenLoosingKey);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        // Well past the 0.08 s reveal, because key loss is ignored until the popover is fully
        // open.
        clock.advance(0.2);
        ASSERT_TRUE(p.content->first->hasFocus());
        switch (c.action) {
        // Goes to the second field, not the one that got the focus on opening, so Escape has to
        // work from any field.
        case Action::Escape: pressEscape(p.content->second); break;
        case Action::ClickOutside: click(&host.window); break;
        case Action::FinishEditing: p.content->finishEditing(); break;
        case Action::CancelEditing: p.content->cancelEditing(); break;
        }
        // Closing is reported at once, while the delegate hears of it after the fade-out, hence
        // the advance before the next checks.
        EXPECT_EQ(p.controller->controllerIsClosing(), c.closes);
        EXPECT_EQ(p.content->cancels, c.cancels);
        clock.advance(0.2);
        EXPECT_EQ(p.delegate.closed, c.closes ? 1 : 0);
        if (c.closes) {
            EXPECT_EQ(host.field->hasFocus(), c.parentKey);
            EXPECT_FALSE(shown(p));
        } else {
            EXPECT_TRUE(shown(p));
            // A sticky popover survives the click and would still be open when the next case
            // starts.
            p.controller->closeImmediatelyAndDoNotNotify();
        }
        // Several cases end without the focus in this field, and the next popover needs the same
        // starting point.
        host.field->setFocus();
    }
}

TEST(BRShapeWindow, KeyLossOnlyAfterTheRevealAndNotIntoAMenu)
{
    ShapeHost host;
    testsupport::SteppedClock clock;
    {
        // Losing key status while revealing does not close.
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tab);
        p.controller->setClosesWhenLoosingKey(true);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        // Only 0.01 s of the 0.08 s have passed, so the reveal is still running when the click
        // comes.
        clock.advance(0.01);
        click(&host.window);
        EXPECT_FALSE(p.controller->controllerIsClosing());
        p.controller->closeImmediatelyAndDoNotNotify();
    }
    {
        // A menu opened inside leaves it key; another window taking activation does not.
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tab);
        p.controller->setClosesWhenLoosingKey(true);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        clock.advance(0.2);
        // The menu has a field of the popover as its parent, which ties it to the popover; the
        // panel further down has no parent and is a window of its own.
        QMenu menu(p.content->first);
        menu.addAction(QStringLiteral("Kilometres"));
        // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
        menu.popup(p.content->first->mapToGlobal(QPoint(0, 20)));
        ASSERT_TRUE(runUntil([&] { return menu.isVisible(); }));
        testsupport::runPendingEvents(); // the focus and activation changes of the menu's opening
        EXPECT_FALSE(p.controller->controllerIsClosing());
        menu.close();
        ASSERT_TRUE(runUntil([&] { return !menu.isVisible(); }));
        EXPECT_FALSE(p.controller->controllerIsClosing());

        QWidget panel; // the colour panel
        panel.resize(100, 100);
        panel.show();
        panel.activateWindow();
        ASSERT_TRUE(runUntil([&] { return panel.isActiveWindow(); }));
        EXPECT_TRUE(p.controller->controllerIsClosing());
        // The other window took the activation, so the parent must not grab it back when the
        // popover has closed.
        EXPECT_FALSE(p.controller->makeParentKeyWhenClosed());
        clock.advance(0.2);
        EXPECT_EQ(p.delegate.closed, 1);
    }
}

TEST(BRShapeWindow, ParentWindowClosingAndMissing)
{
    testsupport::SteppedClock clock;
    {
        // Closing the parent window closes its popovers at once, telling no one.
        ShapeHost host;
        Popover p = Popover::standard(host, BRShapeAnchorMode::Tip);
        p.controller->setAutoreleasesWhenClosed(true);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        // In the middle of the tip's last step, so a running animation has to be stopped as well.
        clock.advance(0.05);
        // Watches the controller without keeping it alive; after the reset below, anything still
        // holding it would keep this pointer from expiring.
        std::weak_ptr<BRShapeWindowController> weak = p.controller;
        host.window.close();
        EXPECT_FALSE(shown(p));
        // Gives a leftover animation or delayed notification time to show itself before the counts
        // are checked.
        clock.advance(1.0);
        EXPECT_EQ(p.delegate.closed, 0);
        EXPECT_EQ(p.content->disconnects, 0);
        p.controller.reset();
        EXPECT_TRUE(weak.expired()); // no reference of its own is left behind
    }
    {
        // The parent window destroyed under an open popover: the content view survives with its
        // controller, the controller outlives the window.
        auto host = std::make_unique<ShapeHost>();
        Popover p = Popover::standard(*host, BRShapeAnchorMode::Tab);
        ASSERT_TRUE(p.controller->orderFrontWindow());
        clock.advance(0.01);
        host.reset();
        EXPECT_EQ(p.controller->shapeWindow(), nullptr);
        EXPECT_NE(p.content->view(), nullptr);
        // A QWidget deletes its children, so the content view has to be taken out of the popover's
        // window before that goes down with its parent.
        EXPECT_EQ(p.content->view()->parent(), nullptr);
        clock.advance(1.0);
        // With the window gone, a late request to close must have no effect, not even a
        // notification.
        p.controller->closeWindowAndMakeParentKey(true);
        EXPECT_EQ(p.delegate.closed, 0);
    }
    {
        // Without a parent window the popover is refused, and the refusal logged.
        LogCapture log;
        auto controller = std::make_shared<BRShapeWindowController>();
        EXPECT_FALSE(controller->orderFrontWindow());
        EXPECT_EQ(log.count(QStringLiteral("A popover without a parent window is not shown")), 1);
    }
}

namespace {

// Tints the band above its content's heading.
struct TintingController : BRShapeWindowController {
    TintingController(QWidget* window, QRectF anchor) : BRShapeWindowController(window, anchor) {}
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, Color& color) override
    {
        // Hands out the pointer as it stands, so heading is filled in before the popover opens.
        topView = heading;
        color = Color::deviceRGB(1, 0, 0);
        return true;
    }
    QWidget* heading = nullptr;
};

} // namespace

TEST(BRShapeWindow, BubbleAndTheBandAboveAHeading)
{
    ShapeHost host;
    testsupport::SteppedClock clock;
    auto controller = std::make_shared<TintingController>(&host.window, QRectF(300, 200, 60, 20));
    auto content = std::make_shared<Content>(QSize(280, 158));
    controller->setViewController(content);
    controller->heading = content->heading;
    ASSERT_TRUE(controller->orderFrontWindow());
    clock.advance(0.2);
    BRShapeWindow& window = *controller->shapeWindow();
    const QImage image = window.grab().toImage();
    // Taken in the popover's own coordinates, y down. The probes stay 2 pixels above and below
    // this edge.
    const int headingBottom = content->heading->mapTo(&window, QPoint(0, content->heading->height())).y();
    // Red from the top of the bubble's body down to the heading's bottom edge, the popover's white
    // below it.
    const QColor red(255, 0, 0);
    EXPECT_EQ(image.pixelColor(5, headingBottom - 2), red);
    EXPECT_EQ(image.pixelColor(5, 25), red);
    for (QPoint white : {QPoint(5, headingBottom + 2), QPoint(2, 190)}) {
        const QColor colour = image.pixelColor(white);
        // Green tells the two colours apart, 0 in the red band and 255 in white; the alpha check
        // leaves room for a slightly translucent bubble.
        EXPECT_EQ(colour.green(), 255);
        EXPECT_GE(colour.alpha(), 249);
    }
    // The mask is transparent beside the tab and opaque white inside the body; the window's mouse
    // mask below has to agree with it.
    EXPECT_EQ(window.backgroundView()->shapeMaskImageWithSize({300, 200}).pixelColor(0, 5).alpha(), 0);
    EXPECT_EQ(window.backgroundView()->shapeMaskImageWithSize({300, 200}).pixelColor(150, 100), QColor(Qt::white));
    // Only the bubble takes the mouse: not the corner beside the tab.
    EXPECT_FALSE(window.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(window.mask().contains(QPoint(150, 100)));
    controller->closeImmediatelyAndDoNotNotify();
}

TEST(BRShapeWindow, FadeInAndZoomOutTimes)
{
    // The other show and hide: a fade-in of 0.35 s and a zoom-out of 0.1 s to a frame, after which
    // the controller removes the window and tells its delegate.
    ShapeHost host;
    testsupport::SteppedClock clock;
    Popover p = Popover::standard(host, BRShapeAnchorMode::Tab);
    const BRShapeWindowPlacement placement = p.controller->placement();
    const BRShapeWindowPlacement::Target target = placement.target();
    BRShapeWindow& window = p.window();
    // The test drives the window itself instead of calling orderFrontWindow(), so it supplies the
    // parent and the client view. Qt hides a widget when its parent changes, so this comes before
    // showing it.
    window.setParent(&host.window);
    window.setClientView(p.content->view(), {10, 10, 280, 158});
    window.showWindowUsingFadeInWithTargetFrame(target.frame);
    EXPECT_EQ(window.frame(), target.frame);
    // 0.349 s is just short of the 0.35 s fade; 0.002 s more takes it past the end. The zoom-out
    // is bracketed in the same way around 0.1 s.
    clock.advance(0.349);
    EXPECT_FALSE(window.orderFrontAnimationComplete());
    EXPECT_GT(window.alphaValue(), 0.9);
    clock.advance(0.002);
    EXPECT_TRUE(window.orderFrontAnimationComplete());
    EXPECT_EQ(window.alphaValue(), 1.0);
    EXPECT_TRUE(p.content->first->hasFocus());

    const Rect to = placement.zoomStartFrame(target.edge);
    window.hideWindowUsingZoomoutToFrame(to);
    // The content disappears at once, before the frame starts to shrink.
    EXPECT_FALSE(window.clipView()->isVisible());
    clock.advance(0.099);
    EXPECT_EQ(p.delegate.closed, 0);
    clock.advance(0.002);
    EXPECT_EQ(window.frame(), to);
    EXPECT_EQ(window.alphaValue(), 0.0);
    EXPECT_EQ(p.delegate.closed, 1);
}

TEST(BRShapeWindow, AccessoryPopoverRedrawsItsButtonInTheTab)
{
    ShapeHost host;
    testsupport::SteppedClock clock;
    auto* bar = new BRScopeBarView(&host.window);
    bar->setGeometry(0, 400, 400, 24);
    bar->show();
    auto button = bar->bar().addButtonWithTitle(QStringLiteral("Series"), std::nullopt, QImage());
    button->setSelected(true);
    // Lays out the bar before the button's frame is read for the anchor.
    bar->updateLayout();
    const Rect f = button->frame();
    // The button's frame counts y from the bottom of the bar, the anchor from the top of the
    // window. A button whose maxY is 22 would give 400 + 24 - 22 = 402.
    const QRectF anchor(bar->x() + f.minX(), bar->y() + bar->height() - f.maxY(), f.width(), f.height());

    // Dark pixels inside the tab: the button's drawing, which a plain popover does not have.
    const auto darkPixelsInTab = [&](BRShapeWindowController& controller) {
        controller.setViewController(std::make_shared<Content>(QSize(200, 120)));
        EXPECT_TRUE(controller.orderFrontWindow());
        clock.advance(0.2);
        BRShapeWindow& window = *controller.shapeWindow();
        const QImage image = window.grab().toImage();
        // Moves the anchor into the popover's coordinates and drops 2 pixels on each side, which
        // keeps the tab's outline out of the count. The loops use <= because QRect's bottom() and
        // right() are the last row and column inside.
        const QRect tab = anchor.toRect().translated(-window.pos()).adjusted(2, 2, -2, -2);
        int dark = 0;
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x) dark += image.pixelColor(x, y).lightness() < 200 ? 1 : 0;
        controller.closeImmediatelyAndDoNotNotify();
        return dark;
    };
    BRScopeBarAccessoryWindowController accessory(button, nullptr, &host.window, anchor);
    EXPECT_GT(darkPixelsInTab(accessory), 50);
    EXPECT_EQ(accessory.anchorEdge(), BRRectEdge::MaxY); // above its button, with room there
    BRShapeWindowController plain(&host.window, anchor);
    // Opens on the same side as the accessory popover, so the tab covers the same place and the
    // two counts can be compared.
    plain.setPreferredAnchorEdge(BRRectEdge::MaxY);
    EXPECT_EQ(darkPixelsInTab(plain), 0);
}
