/*
 * Checks an overlay that slides over its parent window, the way it takes Escape, and a button at
 * the top of a window. The slides run on a stepped clock, so positions in mid-slide can be
 * compared with the easing curve. Focus and activation come from the window system instead, so
 * those tests wait for them with runUntil before relying on them.
 */
#include "BRFramework/widgets/BRViewOverlayWindow.h"
#include "BRFramework/widgets/BRWindowButton.h"
#include "BRFramework/BRColors.h"

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// One log for both notices, so their order is checked along with their number.
struct SlideNotices : BRViewOverlayWindowDelegate {
    std::vector<std::string> log;
    void viewOverlayWindowDidFinishOrderInAnimation(BRViewOverlayWindow&) override { log.push_back("in"); }
    void viewOverlayWindowDidFinishOrderOutAnimation(BRViewOverlayWindow&) override { log.push_back("out"); }
};

struct EscapeField : QLineEdit {
    using QLineEdit::QLineEdit;
    int escapes = 0;
    void keyPressEvent(QKeyEvent* event) override
    {
        // Counted before QLineEdit handles the key, so the number tells whether the event got as
        // far as the field at all.
        if (event->key() == Qt::Key_Escape) ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

// sendEvent runs event filters before the widget's own handler, so the key can still be taken
// before the field counts it.
void escape(QWidget* focused)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focused, &event);
}

} // namespace

TEST(BRViewOverlayWindow, SlidesInAndOutOnTheSteppedClockAndTellsItsDelegate)
{
    testsupport::SteppedClock clock;
    QWidget parent;
    parent.resize(500, 300);
    parent.show();
    parent.activateWindow();
    // A widget has keyboard focus only in the active window, so the focus check after the slide
    // depends on this.
    ASSERT_TRUE(testsupport::runUntil([&] { return parent.isActiveWindow(); }));
    auto* overlay = new BRViewOverlayWindow(&parent);
    auto* field = new QLineEdit(overlay);
    field->setGeometry(10, 10, 100, 24);
    SlideNotices notices;
    overlay->setDelegate(&notices);
    EXPECT_EQ(overlay->parentWidget(), &parent);

    overlay->slideInFromFrame(QRect(500, 0, 200, 300), QRect(300, 0, 200, 300));
    EXPECT_TRUE(overlay->isVisible());
    clock.advance(0.25);
    // From 500 to 300, half the way is 400; the tolerance of 1 covers rounding to whole pixels.
    EXPECT_NEAR(overlay->x(), 400, 1); // ease in-out: half-way at half time
    EXPECT_TRUE(notices.log.empty());
    clock.advance(0.25);
    // At 0.5 s the slide is over: the frame is the target exactly, and the notice has been sent.
    EXPECT_EQ(overlay->geometry(), QRect(300, 0, 200, 300));
    EXPECT_EQ(notices.log, (std::vector<std::string>{"in"}));
    EXPECT_TRUE(field->hasFocus()); // the first key view
    EXPECT_FALSE(overlay->isSliding());

    overlay->slideOutToFrame(QRect(500, 0, 200, 300));
    clock.advance(0.25);
    // The curve is cubic: 0.5 * 0.5 * 0.5 = 0.125 of the 200 points, which puts x at 325.
    EXPECT_NEAR(overlay->x(), 300 + 200 * 0.125, 1); // ease in: an eighth at half time
    clock.advance(0.25);
    EXPECT_EQ(overlay->x(), 500);
    EXPECT_EQ(notices.log, (std::vector<std::string>{"in", "out"}));
    EXPECT_TRUE(overlay->isVisible()); // hiding is the delegate's task
}

TEST(BRViewOverlayWindow, EscapeLeavesFullScreenOnlyOverAFullScreenParent)
{
    QWidget parent;
    parent.resize(500, 300);
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(testsupport::runUntil([&] { return parent.isActiveWindow(); }));
    auto* overlay = new BRViewOverlayWindow(&parent);
    auto* field = new EscapeField(overlay);
    overlay->showWindowAtTargetFrame(QRect(100, 50, 200, 100));
    field->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return field->hasFocus(); }));

    escape(field); // windowed: the field sees it
    EXPECT_EQ(field->escapes, 1);
    EXPECT_FALSE(parent.isFullScreen());

    parent.showFullScreen();
    ASSERT_TRUE(parent.isFullScreen());
    // The same key and field as before; only the parent's full-screen state differs.
    escape(field);
    EXPECT_FALSE(parent.isFullScreen());
    EXPECT_EQ(field->escapes, 1); // taken before the field
}

TEST(BRWindowButton, HangsFromTheTopAndClicksOnlyWithoutMoving)
{
    QWidget window;
    window.setGeometry(100, 100, 600, 300);
    window.show();
    int clicks = 0;
    BRWindowButton* button = addWindowTitleBarButton(window, QStringLiteral("Sync"), BRColors::blueColor(),
                                                     [&](BRWindowButton&) { ++clicks; });
    const platform::Size size = button->requiredSize();
    EXPECT_EQ(button->size(), QSize(int(size.width), int(size.height)));
    // The width is a whole number, so the int() conversion above cuts nothing off.
    EXPECT_EQ(size.width, std::ceil(size.width));
    EXPECT_GT(size.width, 64.0);
    // The button keeps 50 points from the right edge. One 80 wide would stand at 470 in a window
    // of 600, and at 570 once the window is 700 wide.
    EXPECT_EQ(button->geometry().topLeft(), QPoint(600 - button->width() - 50, 0));
    window.resize(700, 300);
    EXPECT_EQ(button->x(), 700 - button->width() - 50);
    // Without a title the size falls to the minimum, which the titled button exceeds in width.
    EXPECT_EQ(BRWindowButton(QString(), BRColors::blueColor(), {}).requiredSize(), (platform::Size{64, 8}));

    auto click = [&](QPointF press, QPointF release, bool moveWindow) {
        QMouseEvent down(QEvent::MouseButtonPress, press, button->mapTo(&window, press), button->mapToGlobal(press),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &down);
        EXPECT_TRUE(button->isPressed());
        // The move must come between the two events. The release maps its global position
        // afterwards, so the same spot in the button then lies 5 points further right on screen.
        if (moveWindow) window.move(window.pos() + QPoint(5, 0));
        QMouseEvent up(QEvent::MouseButtonRelease, release, button->mapTo(&window, release), button->mapToGlobal(release),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &up);
        // The pressed state ends with every release, whether or not it counted as a click.
        EXPECT_FALSE(button->isPressed());
    };
    struct Case {
        const char* name;
        QPointF release;
        bool moveWindow;
        int clicks;
    };
    const QPointF press(20, 10);
    // The limit lies just below 2 points: 1.9 still clicks, 2 does not. In the last case the
    // position within the button is unchanged, so that alone cannot decide a click.
    const Case cases[] = {
        {"released where pressed", press, false, 1},
        {"moved 1.9 pt", press + QPointF(1.9, 0), false, 1},
        {"moved 2 pt", press + QPointF(0, 2), false, 0},
        {"the window moved while pressed", press, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button's callback adds to this same variable, so each case starts from 0.
        clicks = 0;
        click(press, c.release, c.moveWindow);
        EXPECT_EQ(clicks, c.clicks);
    }
}
