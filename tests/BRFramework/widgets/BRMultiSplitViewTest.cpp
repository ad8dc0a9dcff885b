#include "BRFramework/widgets/BRMultiSplitView.h"

#include "support/SteppedClock.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::SteppedClock;

namespace {

struct Pane : QWidget, BRSplitAreaAppearing {
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) override { appearedIn.push_back(area.name()); }
    std::vector<QString> appearedIn;
};

struct SplitRecordingDelegate : BRMultiSplitViewDelegate {
    void multiSplitViewDidOrderInView(BRMultiSplitView&, QWidget* in, QWidget* out) override { orders.push_back({in, out}); }
    void multiSplitViewDidResizeArea(BRMultiSplitView&, BRMultiSplitLayoutArea& area) override { resized.push_back(&area); }
    std::vector<std::pair<QWidget*, QWidget*>> orders;
    std::vector<BRMultiSplitLayoutArea*> resized;
};

std::vector<QString>* capturedLines = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines) capturedLines->push_back(message);
}

// 400 × 300, side by side: "left" (weight 1, minimum 100; two alternative panes), "middle"
// (weight 2, minimum 150) stacking "bottom" (minimum 50) under the fixed "top" (80, minimum 40),
// and the fixed "right" (100, minimum 60). With 1-pt dividers: left 0–100, middle 101–299 (bottom
// 0–219, top 220–300), right 300–400.
struct SplitWindow {
    explicit SplitWindow(const std::optional<ValueDictionary>& layout = std::nullopt)
    {
        auto make = [](const QString& name, double space, double min, double preferred, std::vector<QObject*> views) {
            return BRMultiSplitLayoutArea::areaWithName(name, space, min, 0, preferred, false, std::move(views), false);
        };
        left = make("left", 1, 100, 0, {leftPane, otherPane});
        bottom = make("bottom", 1, 50, 0, {bottomPane});
        top = make("top", 1, 40, 80, {topPane});
        middle = BRMultiSplitLayoutArea::areaWithName("middle", 2, 150, 0, 0, true, {bottom, top}, false);
        right = make("right", 1, 60, 100, {rightPane});
        view.resize(400, 300);
        view.show();
        view.setDelegate(&delegate);
        view.addAreas({left, middle, right}, false, layout);
    }
    ~SplitWindow() { view.setDelegate(nullptr); }

    double length(const BRMultiSplitLayoutAreaPtr& area) const { return area->sizeInArea(*area->superArea()); }
    void drag(Point from, Point to)
    {
        view.mouseDown(from);
        view.mouseDragged(to);
        view.mouseUp();
    }

    Pane* leftPane = new Pane;
    Pane* otherPane = new Pane;
    Pane* bottomPane = new Pane;
    Pane* topPane = new Pane;
    Pane* rightPane = new Pane;
    BRMultiSplitLayoutAreaPtr left, bottom, top, middle, right;
    SplitRecordingDelegate delegate;
    BRMultiSplitView view;
};

} // namespace

TEST(BRMultiSplitView, PlacesPanesClipViewsAndDividersWithYUp)
{
    SplitWindow w;
    EXPECT_EQ(w.left->frame(), Rect(0, 0, 100, 300));
    EXPECT_EQ(w.middle->frame(), Rect(101, 0, 198, 300));
    EXPECT_EQ(w.bottom->frame(), Rect(101, 0, 198, 219));
    EXPECT_EQ(w.top->frame(), Rect(101, 220, 198, 80));
    EXPECT_EQ(w.right->frame(), Rect(300, 0, 100, 300));

    // The lowest area is at the widget's bottom; each pane fills its clip view.
    auto* bottomClip = qobject_cast<QWidget*>(w.bottom->clipView());
    ASSERT_TRUE(bottomClip);
    EXPECT_EQ(bottomClip->geometry(), QRect(101, 81, 198, 219));
    EXPECT_EQ(w.bottomPane->parentWidget(), bottomClip);
    EXPECT_EQ(w.bottomPane->geometry(), QRect(0, 0, 198, 219));
    EXPECT_TRUE(w.bottomPane->isVisible());
    EXPECT_FALSE(w.otherPane->parentWidget()); // alternatives wait for an order-in

    // Dividers after every sub-area but the last: 1 pt wide, over the whole other extent.
    auto* leftDivider = qobject_cast<QWidget*>(w.left->dividerView());
    auto* bottomDivider = qobject_cast<QWidget*>(w.bottom->dividerView());
    ASSERT_TRUE(leftDivider && bottomDivider);
    EXPECT_EQ(leftDivider->geometry(), QRect(100, 0, 1, 300));
    EXPECT_EQ(bottomDivider->geometry(), QRect(101, 80, 198, 1));
    EXPECT_FALSE(w.right->dividerView());
    EXPECT_FALSE(w.top->dividerView());

    // A resize lays out again.
    w.view.resize(500, 300);
    EXPECT_EQ(w.right->frame(), Rect(400, 0, 100, 300));
    EXPECT_EQ(w.length(w.left) + w.length(w.middle), 398);
}

TEST(BRMultiSplitView, DividerStripsCursorsAndRouting)
{
    SplitWindow w;
    struct Case {
        Point point;
        std::optional<Cursor> cursor;
    };
    // left is at its minimum: only toward middle; top/bottom and middle/right both ways; away from
    // the strips (3 pt to each side of the divider) none.
    const Case cases[] = {
        {{100.5, 150}, Cursor::ResizeRight}, {{97.0, 150}, Cursor::ResizeRight}, {{104.5, 150}, std::nullopt},
        {{200, 219.5}, Cursor::ResizeUpDown}, {{299.5, 10}, Cursor::ResizeLeftRight}, {{50, 150}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(w.view.resizeCursorForPoint(c.point), c.cursor) << c.point.x << "," << c.point.y;
    EXPECT_EQ(w.view.trackingRects().size(), 3u);

    // Presses on a strip go to the view; beside it to the pane.
    QWidget* onStrip = w.view.childAt(100, 150);
    ASSERT_TRUE(onStrip);
    EXPECT_EQ(onStrip->parentWidget(), &w.view);
    EXPECT_FALSE(qobject_cast<BRMultiSplitDividerView*>(onStrip));
    EXPECT_EQ(w.view.childAt(50, 150), w.leftPane);
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 150), QPointF(100, 150), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(onStrip, &move);
    EXPECT_EQ(onStrip->cursor().shape(), Qt::SizeHorCursor);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 150), QPointF(100, 150), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(onStrip, &press);
    EXPECT_TRUE(w.view.isDraggingDivider());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 150), QPointF(100, 150), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(onStrip, &release);
    EXPECT_FALSE(w.view.isDraggingDivider());

    // Beside a hidden area, or an area whose minimum equals its maximum: no strip, no cursor.
    w.top->setHidden(true);
    w.left->setMaximumSize(100);
    w.view.updateViewFramesInArea(w.view.root());
    w.view.updateTrackingAreas();
    EXPECT_EQ(w.view.trackingRects().size(), 1u); // middle | right only
    EXPECT_EQ(w.view.resizeCursorForPoint({100.5, 150}), std::nullopt);
    EXPECT_EQ(w.view.resizeCursorForPoint({200, 299.5}), std::nullopt);
    EXPECT_EQ(w.view.dividerRectForIndex(0, *w.middle), Rect());
}

TEST(BRMultiSplitView, DraggingStopsAtLimitsAndFixedSizesFollow)
{
    SplitWindow w;
    // Left toward middle by 149: middle stops at its minimum of 150.
    w.drag({100.5, 150}, {250, 150});
    EXPECT_EQ(w.length(w.left), 148);
    EXPECT_EQ(w.length(w.middle), 150);
    EXPECT_EQ(w.delegate.resized, (std::vector<BRMultiSplitLayoutArea*>{&w.view.root()}));
    EXPECT_DOUBLE_EQ(w.left->space() + w.middle->space(), 1.0); // fractions of the flexible length
    EXPECT_EQ(w.right->space(), 1);                              // fixed areas keep their weight

    // Middle can give nothing to left (at its minimum); left toward middle again does nothing.
    w.drag({148.5, 150}, {300, 150});
    EXPECT_EQ(w.length(w.middle), 150);

    // The fixed right area dragged 30 smaller takes 70 as its preferred size, and the saved
    // layout carries it; 50 more stops at its minimum of 60.
    w.drag({299.5, 150}, {329.5, 150});
    EXPECT_EQ(w.right->preferredSize(), 70);
    EXPECT_EQ(w.length(w.right), 70);
    w.drag({329.5, 150}, {380, 150});
    EXPECT_EQ(w.length(w.right), 60);
    const ValueDictionary saved = w.view.currentLayout();
    const ValueDictionary& rightSaved = saved.value(kBRMultiSplitViewAreaSubAreasKey).toArray()[2].toDictionary();
    EXPECT_EQ(rightSaved.value(kBRMultiSplitViewAreaPreferredSizeKey).toDouble(), 60);

    // A vertical divider: top (fixed, above) grows when the divider goes down.
    w.drag({200, 219.5}, {200, 200});
    EXPECT_EQ(w.top->preferredSize(), 100);
    EXPECT_EQ(w.length(w.bottom), 199);

    // A new window given the saved layout comes up the same.
    SplitWindow restored(w.view.currentLayout());
    EXPECT_EQ(restored.view.currentLayout(), w.view.currentLayout());
    for (auto [a, b] : {std::pair{w.left, restored.left}, {w.right, restored.right}, {w.top, restored.top}})
        EXPECT_EQ(a->frame(), b->frame()) << a->name().toStdString();
}

TEST(BRMultiSplitView, HidesAndRevealsOnTheSteppedClock)
{
    SteppedClock clock;
    SplitWindow w;
    int completions = 0;
    w.view.hideAreasWithNames({"right", "unknown"}, 0.25, [&](auto* list) {
        EXPECT_EQ(list, nullptr);
        ++completions;
    });
    ASSERT_TRUE(w.view.isAnimatingAreas());
    clock.advance(0.125);
    // Ease-in, last frame at 7/60 s: 100 × (1 − (7/15)³) = 89.8.
    EXPECT_EQ(w.length(w.right), 90);
    EXPECT_EQ(w.length(w.left) + w.length(w.middle) + w.length(w.right), 398);

    // A second hide while one runs is dropped with a warning; its completion never runs.
    std::vector<QString> lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    bool secondRan = false;
    w.view.hideAreasWithNames({"left"}, 0.25, [&](auto*) { secondRan = true; });
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("BRMultiSplitView - Warning: Attempt to restart areaSizingAnimation while it is still running"));
    EXPECT_FALSE(w.left->animating());

    clock.advance(0.2);
    EXPECT_FALSE(w.view.isAnimatingAreas());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(w.view.isAreaHidden("right"));
    EXPECT_EQ(w.length(w.left) + w.length(w.middle), 399);
    // The last sub-area hidden: middle's divider lies just past the root's end.
    EXPECT_EQ(qobject_cast<QWidget*>(w.middle->dividerView())->geometry(), QRect(400, 0, 1, 300));
    EXPECT_EQ(w.view.trackingRects().size(), 2u);

    // Unknown names: nothing runs, the completion is not called.
    w.view.hideAreasWithNames({"nothing"}, 0.25, [&](auto*) { ++completions; });
    EXPECT_FALSE(w.view.isAnimatingAreas());
    EXPECT_TRUE(w.view.isAreaHidden("nothing"));
    EXPECT_EQ(w.view.areaWithName("nothing"), nullptr);

    // Revealing grows from 0 with ease-out and tells the pane first.
    w.view.revealAreaNamed("right");
    EXPECT_EQ(w.rightPane->appearedIn, (std::vector<QString>{"right"}));
    EXPECT_EQ(w.length(w.right), 0);
    clock.advance(0.125);
    EXPECT_EQ(w.length(w.right), 85); // ease-out: 100 × (1 − (8/15)³) = 84.8
    // Not the first sub-area: its pane keeps its full size and is uncovered in place.
    EXPECT_EQ(w.rightPane->width(), 100);
    clock.advance(0.2);
    EXPECT_EQ(w.length(w.right), 100);
    EXPECT_FALSE(w.view.isAreaHidden("right"));
    EXPECT_EQ(completions, 1);

    // Revealing an area that is not hidden collapses it and grows it back.
    w.view.revealAreaNamed("left");
    EXPECT_EQ(w.length(w.left), 0);
    clock.advance(1.0 / 60);
    EXPECT_LT(w.length(w.left), 30);
    // The first sub-area's pane slides in from the divider's side: its right edge on the clip's.
    auto* leftClip = qobject_cast<QWidget*>(w.left->clipView());
    EXPECT_EQ(w.leftPane->geometry().right(), leftClip->width() - 1);
    EXPECT_EQ(w.leftPane->width(), 100);
    clock.advance(0.3);
    EXPECT_EQ(w.length(w.left), 100);
    EXPECT_EQ(w.leftPane->geometry(), QRect(0, 0, 100, 300));
}

TEST(BRMultiSplitView, SwitchesViewsBySliding)
{
    SteppedClock clock;
    SplitWindow w;
    w.view.prepareAnimatedOrderInView(w.otherPane, *w.left);
    EXPECT_EQ(w.otherPane->geometry(), QRect(100, 0, 100, 300)); // after the active view: to its right
    EXPECT_EQ(w.otherPane->appearedIn, (std::vector<QString>{"left"}));

    w.view.orderInView(w.otherPane, *w.left, true);
    EXPECT_EQ(w.left->activeView(), w.otherPane);
    clock.advance(0.125);
    // Ease-in-out, last frame at 7/60 s: (14/15)³ / 2 = 0.41 of the way.
    EXPECT_NEAR(w.leftPane->x(), -41, 1);
    EXPECT_NEAR(w.otherPane->x(), 59, 1);
    // An order-in while one slides does nothing, not even a change of the active view.
    w.view.orderInView(w.leftPane, *w.left, true);
    EXPECT_EQ(w.left->activeView(), w.otherPane);
    EXPECT_TRUE(w.delegate.orders.empty());

    clock.advance(0.2);
    EXPECT_FALSE(w.view.isSwitchingViews());
    EXPECT_EQ(w.otherPane->geometry(), QRect(0, 0, 100, 300));
    EXPECT_TRUE(w.leftPane->isHidden());
    EXPECT_EQ(w.delegate.orders, (std::vector<std::pair<QWidget*, QWidget*>>{{w.otherPane, w.leftPane}}));

    // Without animation: swapped at once, no delegate call.
    w.view.orderInView(w.leftPane, *w.left, false);
    EXPECT_TRUE(w.leftPane->isVisible());
    EXPECT_TRUE(w.otherPane->isHidden());
    EXPECT_EQ(w.leftPane->geometry(), QRect(0, 0, 100, 300));
    EXPECT_EQ(w.delegate.orders.size(), 1u);
}

TEST(BRMultiSplitView, PlaceholderRectanglesGoToTheirProxy)
{
    struct Proxy : BRMultiSplitLayoutAreaPlaceholderViewProxy {
        void multiSplitViewDidChangeFrameOfPlaceholder(BRMultiSplitView&, BRMultiSplitLayoutAreaPlaceholderView&,
                                                       const Rect& rect) override
        {
            rects.push_back(rect);
        }
        std::vector<Rect> rects;
    } proxy;
    auto* placeholder = BRMultiSplitLayoutAreaPlaceholderView::placeholderViewWithProxy(&proxy);
    auto* background = new QWidget;
    auto slot = BRMultiSplitLayoutArea::areaWithName("slot", 1, 0, 0, 0, false, std::vector<QObject*>{placeholder}, false);
    auto side = BRMultiSplitLayoutArea::areaWithName("side", 1, 0, 0, 0, false, std::vector<QObject*>{new QWidget}, false);
    auto outer = BRMultiSplitLayoutArea::areaWithName("outer", 1, 0, 0, 0, false, {side, slot}, {}, false, background);
    auto strip = BRMultiSplitLayoutArea::areaWithName("strip", 1, 0, 0, 50, false, std::vector<QObject*>{new QWidget}, false);
    BRMultiSplitView view;
    view.resize(201, 151);
    view.show();
    view.addAreas({strip, outer}, true, std::nullopt);

    // outer lies above the 50-pt strip; the placeholder's rect is in outer's (the background's) terms.
    EXPECT_EQ(outer->frame(), Rect(0, 51, 201, 100));
    ASSERT_FALSE(proxy.rects.empty());
    EXPECT_EQ(proxy.rects.back(), Rect(101, 0, 100, 100));
    EXPECT_FALSE(placeholder->parentWidget());
    EXPECT_FALSE(slot->clipView());
    EXPECT_EQ(background->parentWidget(), &view);
    EXPECT_EQ(background->geometry(), QRect(0, 0, 201, 100));
    placeholder->setProxy(nullptr);
}
