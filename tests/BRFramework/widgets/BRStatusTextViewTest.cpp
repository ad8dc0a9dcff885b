/*
 * Checks the status text view by itself, then the controller that sets it in a strip with an
 * optional progress indicator. Mouse events are built by sendPress, sendMove and sendRelease and
 * sent straight to a widget, while drawing is judged by counting paints or reading pixels. The
 * text's rectangle is known once the text has been painted, so tests wait with runUntil or force a
 * repaint before aiming clicks at it. Tests of click length and fading advance a SteppedClock;
 * painting and window activation run on the real event loop.
 */
#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/Clock.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts paint events, including those caused by render(), so that a test can tell whether a
// change asked for a redraw.
class CountingTextView : public BRStatusTextView {
public:
    using BRStatusTextView::BRStatusTextView;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        BRStatusTextView::paintEvent(event);
    }
};

// A press (and release) as the window would deliver them; the press propagates to parents when
// ignored. Returns whether someone took the press.
bool sendPress(QWidget* widget, QPointF local, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void sendMove(QWidget* widget, QPointF local)
{
    // A move names no button of its own; the left one appears among those held, which makes it a
    // drag.
    QMouseEvent event(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendRelease(QWidget* widget, QPointF local)
{
    // Qt leaves the released button out of the held buttons, so none remain.
    QMouseEvent event(QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Qt gives milliseconds, the stepped clock runs in seconds: 400 becomes 0.4.
double doubleClickInterval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0; }

// Stands behind the text view and accepts presses, where a plain QWidget would ignore them; the
// count shows which presses the text view let through.
struct Background : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

TEST(BRStatusTextView, EqualTextRedrawsNothingAndTheTextIsCentred)
{
    Background window;
    window.resize(300, 16);
    auto* view = new CountingTextView(&window);
    view->setGeometry(0, 0, 300, 16);
    window.show();
    view->setText(QStringLiteral("12 activities"));
    // The first paint must be over before the count is taken, or it would pass for a redraw caused
    // by the calls below.
    ASSERT_TRUE(testsupport::runUntil([&] { return view->paints > 0; }));
    const int painted = view->paints;
    view->setText(QStringLiteral("12 ") + QStringLiteral("activities")); // another string, equal
    // Centred and zero kern are already in force, so setting them again must ask for no repaint
    // either.
    view->setTextAlignment(TextAlignment::Center);
    view->setTextKern(0.0);
    testsupport::runPendingEvents(); // a repaint asked for would be done now
    EXPECT_EQ(view->paints, painted);

    const Rect area = view->textRect();
    EXPECT_GT(area.width(), 40.0);
    EXPECT_NEAR(area.midX(), 150.0, 0.5);
    // The rectangle is as high as the view, not as the letters.
    EXPECT_EQ(area.height(), 16.0);
    view->setTextAlignment(TextAlignment::Right);
    // repaint() draws before it returns, so the rectangle read next belongs to the right-aligned
    // text.
    view->repaint();
    EXPECT_NEAR(view->textRect().maxX(), 300.0, 0.5);
}

namespace {

// The darkest grey of the view's text, drawn over white.
int darkestInk(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image);
    // Starts at white, so a view that draws nothing gives 255; a larger result means lighter text.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

TEST(BRStatusTextView, LightensWhenItsWindowIsNotMain)
{
    Window a, b;
    a.setGeometry(0, 0, 300, 40);
    b.setGeometry(400, 0, 300, 40);
    auto* view = new CountingTextView;
    view->setText(QStringLiteral("Ready"));
    a.setCentralWidget(view);
    a.show();
    b.show();
    a.activateWindow();
    // Activation is asynchronous, so the ink is measured once the window really is the main one.
    ASSERT_TRUE(testsupport::runUntil([&] { return a.isMainWindow(); }));
    const int mainInk = darkestInk(*view);
    // Read after darkestInk(), whose render() counts as a paint; read earlier, that paint alone
    // would satisfy the wait below.
    const int painted = view->paints;
    b.activateWindow();
    ASSERT_TRUE(testsupport::runUntil([&] { return b.isMainWindow() && view->paints > painted; }));
    EXPECT_GT(darkestInk(*view), mainInk + 40);
    // A colour of its own is not lightened.
    view->setTextColor(Color::calibratedWhite(0.0));
    // The view's window is still not the main one here, so black staying dark shows that the
    // lightening was skipped.
    EXPECT_LT(darkestInk(*view), 40);
}

TEST(BRStatusTextView, ClicksCountOnlyOnTheTextWithinTheDoubleClickInterval)
{
    testsupport::SteppedClock clock;
    Background window;
    window.resize(300, 16);
    auto* view = new BRStatusTextView(&window);
    view->setGeometry(0, 0, 300, 16);
    window.show();
    int actions = 0;
    view->setAction([&](BRStatusTextView& sender) {
        EXPECT_EQ(&sender, view);
        ++actions;
    });
    view->setText(QStringLiteral("Syncing"));
    ASSERT_TRUE(testsupport::runUntil([&] { return !view->textRect().isEmpty(); }));
    const Rect area = view->textRect();
    // Height 8 is the middle of the 16-point view; the second point lies 20 to the left of the
    // text, still on the view but off the text.
    const QPointF onText(area.midX(), 8), beside(area.minX() - 20, 8);
    // Just past the limit, whatever interval the platform is set to.
    const double late = doubleClickInterval() + 0.05;

    struct Case {
        const char* name;
        QPointF press, release;
        double held;
        bool ignore;
        int actions;
        int backgroundPresses;
    };
    const Case cases[] = {
        {"quick click on the text", onText, onText, 0.05, false, 1, 0},
        {"released beside the text", onText, beside, 0.05, false, 0, 0},
        {"held past the double-click interval", onText, onText, late, false, 0, 0},
        {"ignoring mouse events", onText, onText, 0.05, true, 0, 0},
        {"pressed beside the text: the widget behind takes it", beside, onText, 0.05, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        window.presses = 0;
        view->setIgnoreMouseEvents(c.ignore);
        // Moves time on between cases, so a timestamp left over from the previous press cannot
        // match this one.
        clock.advance(1.0);
        const double pressedAt = Clock::now();
        sendPress(view, c.press);
        if (c.press == onText) {
            EXPECT_DOUBLE_EQ(view->mouseDownTimestamp(), pressedAt); // kept even when ignoring
        }
        clock.advance(c.held);
        // Sent to the text view even when the press went to the window behind: a release on the
        // text without a press on it must not count as a click.
        sendRelease(view, c.release);
        EXPECT_EQ(actions, c.actions);
        // While ignoring mouse events the view still takes the press, so the background count
        // stays 0 in that case too.
        EXPECT_EQ(window.presses, c.backgroundPresses);
    }

    // An empty text draws nothing; a click where the old text was still counts.
    view->setIgnoreMouseEvents(false);
    view->setText(QString());
    view->repaint();
    // Painting an empty text leaves the last rectangle in place, which is what the click below
    // relies on.
    EXPECT_EQ(view->textRect(), area);
    actions = 0;
    sendPress(view, onText);
    sendRelease(view, onText);
    EXPECT_EQ(actions, 1);
}

// The whole change takes 0.6 seconds: 0.25 to fade out, the swap at alpha 0, a pause of 0.1, then
// 0.25 to fade in.
TEST(BRStatusTextView, AnimatedChangeFadesOutSwapsPausesAndFadesIn)
{
    testsupport::SteppedClock clock;
    BRStatusTextView view;
    view.setText(QStringLiteral("old"));
    view.setText(QStringLiteral("new"), true);
    // The old text stays until it has faded out completely.
    EXPECT_EQ(view.text(), QStringLiteral("old"));
    clock.advance(0.125);
    EXPECT_GT(view.alpha(), 0.0);
    EXPECT_LT(view.alpha(), 1.0);
    clock.advance(0.125);
    EXPECT_EQ(view.alpha(), 0.0);
    EXPECT_EQ(view.text(), QStringLiteral("new"));
    // This is 0.349 seconds in, a thousandth before the pause ends.
    clock.advance(0.099);
    EXPECT_EQ(view.alpha(), 0.0); // the pause
    // The rest of the pause, the fade in, and a sliver more so that rounding in the summed times
    // cannot leave the fade just short of its end.
    clock.advance(0.001 + 0.25 + 1e-6);
    EXPECT_EQ(view.alpha(), 1.0);
    // Without animation: at once, no fade.
    view.setText(QStringLiteral("plain"), false);
    EXPECT_EQ(view.text(), QStringLiteral("plain"));
    EXPECT_EQ(view.alpha(), 1.0);
}

namespace {

struct StripDelegate : QObject, BRStatusViewControllerDelegate {
    int clicks = 0;
    void statusViewControllerWasClicked(BRStatusViewController&) override { ++clicks; }
};

} // namespace

TEST(BRStatusViewController, BuildsTheStripAndLaysItOut)
{
    for (bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "with indicator" : "without indicator");
        BRStatusViewController controller(withProgress);
        // Chosen before the view is first asked for, so that view() gives the bare strip and not
        // the effect view around it.
        controller.setUsesVisualEffectsBackground(false);
        QWidget* strip = controller.view();
        EXPECT_TRUE(qobject_cast<BRStatusViewControllerBackgroundView*>(strip));
        EXPECT_EQ(strip->size(), QSize(480, 20));
        // Frames y-down: (20, 4, 440, 16) y-up is (20, 0, 440, 16).
        EXPECT_EQ(controller.statusText()->geometry(), withProgress ? QRect(24, 0, 436, 16) : QRect(20, 0, 440, 16));
        EXPECT_EQ(controller.progressView() != nullptr, withProgress);
        strip->show();
        strip->resize(600, 30);
        // Width added to the strip goes to the text: 120 more turns 440 into 560 and 436 into 556.
        // Added height goes above it: the text's bottom stays 4 from the strip's, as 20 − 16 and
        // 30 − 26 show.
        EXPECT_EQ(controller.statusText()->geometry(), withProgress ? QRect(24, 10, 556, 16) : QRect(20, 10, 560, 16));
        if (!withProgress) {
            // The call must cope with there being no indicator; the checks further down would
            // dereference null, so this round ends here.
            controller.showProgress(); // nothing to show
            continue;
        }
        BRUIProgressView* progress = controller.progressView();
        // The indicator ends at 4 + 18 = 22, two points before the text starts at 24.
        EXPECT_EQ(progress->geometry(), QRect(4, 6, 18, 18));
        EXPECT_TRUE(progress->isHidden());
        EXPECT_TRUE(progress->isIndeterminate());
        EXPECT_FALSE(progress->isAnimating());
        controller.showProgress();
        EXPECT_FALSE(progress->isHidden());
        EXPECT_TRUE(progress->isAnimating());
        controller.hideProgress();
        EXPECT_TRUE(progress->isHidden());
        EXPECT_FALSE(progress->isAnimating());
        // Two sources of long work overlapping (background tasks, a save): shown until both
        // hid it; a source showing it twice hides it once.
        const int save = 0;
        controller.showProgress();
        // The address identifies the source and the value behind it plays no part; calls without
        // an argument share one default source.
        controller.showProgress(&save);
        controller.showProgress();
        // Ends the default source although it was shown twice; the save still keeps the indicator
        // visible.
        controller.hideProgress();
        EXPECT_FALSE(progress->isHidden());
        EXPECT_TRUE(progress->isAnimating());
        controller.hideProgress(&save);
        EXPECT_TRUE(progress->isHidden());
        EXPECT_FALSE(progress->isAnimating());

        // The ring fills its 18-point view but for a point all round: full progress draws a ring
        // 16 points across, 3 wide, hollow in the middle.
        progress->setIndeterminate(false, false);
        progress->setProgress(1.0);
        // The indicator is hidden by now, but grab() draws a hidden widget as well.
        const QImage ring = progress->grab().toImage();
        // An assertion that stops the test, since the pixel reads below rely on one image pixel
        // per point and would otherwise hit the wrong places.
        ASSERT_EQ(ring.size(), QSize(18, 18));
        // The ring's fill is its blue at alpha 0.1 over nothing (the view draws no background).
        const auto drawn = [&](int x, int y) { return qAlpha(ring.pixel(x, y)) > 0; };
        // The ring spans pixels 1 to 16, so its 3-wide band covers 1 to 3 on one side and 14 to 16
        // on the other; 2 and 15 are the middles.
        for (const QPoint p : {QPoint(2, 9), QPoint(15, 9), QPoint(9, 2), QPoint(9, 15)}) EXPECT_TRUE(drawn(p.x(), p.y())) << p.x() << "," << p.y();
        // The hollow centre, and three corners that lie outside the circle.
        for (const QPoint p : {QPoint(9, 9), QPoint(0, 0), QPoint(17, 17), QPoint(0, 17)}) EXPECT_FALSE(drawn(p.x(), p.y())) << p.x() << "," << p.y();
    }
    // Wrapped in the effect view unless told otherwise.
    BRStatusViewController wrapped(true);
    EXPECT_TRUE(qobject_cast<BRVisualEffectView*>(wrapped.view()));
    EXPECT_EQ(wrapped.effectiveVisualEffectsBlendingMode(), 1);
}

TEST(BRStatusViewController, ClickTellsTheDelegateAndTheBackgroundDragsTheWindow)
{
    Window window;
    window.setGeometry(100, 100, 480, 100);
    BRStatusViewController controller(true);
    StripDelegate delegate;
    controller.setDelegate(&delegate);
    QWidget* strip = controller.view();
    window.setCentralWidget(strip);
    window.show();
    // Without animation the text is in place at once and the wait below is for its painting alone.
    controller.setStatus(QStringLiteral("3 activities"), false);
    BRStatusTextView* text = controller.statusText();
    ASSERT_TRUE(testsupport::runUntil([&] { return !text->textRect().isEmpty(); }));
    const Rect area = text->textRect();
    const QPointF onText(area.midX(), 8);

    // A click on the text: the delegate hears of it, the window stays.
    const QPoint start = window.pos();
    EXPECT_TRUE(sendPress(text, onText));
    // A drag that begins on the text must not move the window, nor spoil the click when the
    // release is back on the text.
    sendMove(text, onText + QPointF(25, 10));
    sendRelease(text, onText);
    EXPECT_EQ(delegate.clicks, 1);
    EXPECT_EQ(window.pos(), start);

    // Beside the text: the press falls through to the strip, whose drag moves the window.
    const QPointF beside(area.minX() - 30, 8);
    EXPECT_TRUE(sendPress(text, beside));
    QWidget* background = text->parentWidget(); // inside the effect view that wraps it
    // The same point in the strip's coordinates, so that the move is exactly (25, 10) away from
    // the press.
    const QPointF inStrip = text->mapTo(background, beside);
    sendMove(background, inStrip + QPointF(25, 10));
    // The window has moved by now, so this local point lies a further (25, 10) along on the
    // screen; the release must not move the window a second time.
    sendRelease(background, inStrip + QPointF(25, 10));
    EXPECT_EQ(window.pos(), start + QPoint(25, 10));
    EXPECT_EQ(delegate.clicks, 1);

    // The indicator is not background: no drag.
    controller.showProgress();
    const QPoint before = window.pos();
    sendPress(controller.progressView(), QPointF(9, 9));
    // Goes to the strip itself, which would move the window if the press on the indicator had
    // started a drag.
    sendMove(background, QPointF(40, 15));
    EXPECT_EQ(window.pos(), before);
    sendRelease(background, QPointF(40, 15));
}
