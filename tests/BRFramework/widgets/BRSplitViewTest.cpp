/*
 * Drives a two-pane split view through its public calls and through synthetic mouse events, then
 * compares divider positions, pane widths and the order of delegate notices. SplitFixture builds
 * the same 400-wide view for each test and logs callbacks into Notices, which tests drain with
 * take() so that an expectation covers just the steps since the last drain. Animated tests advance
 * a SteppedClock by hand instead of waiting. A position is the length of the permanent pane,
 * counted from the left edge; the collapsible pane gets what is left after the divider.
 */
#include "BRFramework/widgets/BRSplitView.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <gtest/gtest.h>

namespace {

struct Notices : BRSplitViewDelegate {
    std::vector<std::string> log;
    void splitViewAnimationCompletedWithPosition(BRSplitView&) override { log.push_back("completed"); }
    void splitViewDidHideCollapsibleView(BRSplitView&) override { log.push_back("hide"); }
    void splitViewDidShowCollapsibleView(BRSplitView&) override { log.push_back("show"); }
    void splitViewdDidMoveDivider(BRSplitView&) override { log.push_back("moved"); }
    // Hands over the log and leaves it empty, so the next comparison starts afresh.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// A 400 × 200 split view beside a vertical divider: permanent pane first, collapsible second.
struct SplitFixture {
    // The panes are added first because the collapsible one must already be in the view when it is
    // named. The delegate is attached last, so the log holds nothing from this setup. QSplitter
    // owns the widgets added to it, hence the raw pointers.
    SplitFixture()
    {
        view.addWidget(permanent);
        view.addWidget(collapsible);
        view.setCollapsibleView(collapsible);
        view.resize(400, 200);
        view.show();
        view.setSuperDelegate(&notices);
        t = view.dividerThickness();
    }
    BRSplitView view{Qt::Horizontal};
    QWidget* permanent = new QWidget;
    QWidget* collapsible = new QWidget;
    Notices notices;
    double t = 0;
};

// Only the difference between the two positions is used: the press lands on the handle wherever it
// stands. Pass the current position as the start, or the divider is asked for some other place
// than the end position; 200 to 150 is a move of −50.
void dragHandle(BRSplitView& view, double from, double to)
{
    // Handle 1 is the divider between the two panes; QSplitter keeps handle 0 hidden.
    QSplitterHandle* handle = view.handle(1);
    const QPointF inHandle(1, 10);
    const QPointF global = handle->mapToGlobal(inHandle);
    QMouseEvent press(QEvent::MouseButtonPress, inHandle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    const QPointF moved = global + QPointF(to - from, 0);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // The local point is worked out again from the same global point, because the handle may have
    // moved under the pointer since the last event.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(moved), moved, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

} // namespace

TEST(BRSplitView, DragsAreFreeLimitedOrSnapped)
{
    SplitFixture f;
    const double t = f.t;
    struct Case {
        const char* name;
        // The minimum counts from the near edge, the maximum from the far one: a maximum of 80 in
        // a view of 400 stops the divider at 320.
        double minimum, maximum;
        double proposed, expected;
    };
    const Case cases[] = {
        {"no limits: free", -100, -100, 17, 17},
        {"no limits: free near the end", -100, -100, 380, 380},
        {"below the minimum", 100, 80, 50, 100},
        {"beyond the maximum (kept from the far end, without the divider)", 100, 80, 340, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.view.setMinimumPosition(c.minimum);
        f.view.setMaximumPosition(c.maximum);
        // Puts the divider back to the same start, so no case depends on the one before.
        f.view.setPosition(200);
        EXPECT_EQ(f.view.positionForDrag(c.proposed), c.expected);
    }
    // Dragged past the middle between the limit and the far end, the collapsible pane collapses.
    f.view.setMinimumPosition(100);
    f.view.setMaximumPosition(80);
    // The limit is 320 and the far end 400, so the middle is 360: 361 goes on to the end, 359
    // falls back to the limit.
    EXPECT_EQ(f.view.positionForDrag(361), 400.0);
    EXPECT_EQ(f.view.positionForDrag(359), 320.0);

    // A real drag of the handle goes through the same rules.
    f.view.setPosition(200);
    dragHandle(f.view, 200, 150);
    EXPECT_EQ(f.view.currentPosition(), 150.0);
    dragHandle(f.view, 150, 50);
    EXPECT_EQ(f.view.currentPosition(), 100.0);

    // Two-way: the collapsible pane is 60 or 150 long; a drag snaps to the nearer, never collapses.
    f.view.setTwoWayFixedPosition(true);
    f.view.setMinimumPosition(60);
    f.view.setMaximumPosition(150);
    // Divider positions, named after the pane length they leave: the short pane of 60 goes with
    // the larger position.
    const double shortPane = 400 - 60 - t, longPane = 400 - 150 - t;
    EXPECT_EQ(f.view.positionForDrag(longPane + 10), longPane);
    EXPECT_EQ(f.view.positionForDrag(shortPane - 10), shortPane);
    // In the plain mode a drag this close to the end would collapse the pane.
    EXPECT_EQ(f.view.positionForDrag(399), shortPane);
    EXPECT_EQ(f.view.positionForDrag((shortPane + longPane) / 2), shortPane); // a tie: the first
    EXPECT_FALSE(f.view.canCollapseSubview(f.collapsible));
}

TEST(BRSplitView, TwoWayToggleAlternatesOnTheSteppedClock)
{
    // Declared before the fixture and so destroyed after it: the view never outlives the clock.
    testsupport::SteppedClock clock;
    SplitFixture f;
    f.view.setTwoWayFixedPosition(true);
    f.view.setMinimumPosition(60);
    f.view.setMaximumPosition(150);
    const double shortPane = 400 - 60 - f.t, longPane = 400 - 150 - f.t;
    f.view.dragDivider(shortPane);
    // Maximised speaks of the divider's position, not of the collapsible pane, which is at its
    // shorter length here.
    EXPECT_TRUE(f.view.twoWayFixedPositionIsMaximised());
    // Drops whatever the drag reported, so the log below belongs to the toggle alone.
    f.notices.take();

    f.view.toggleMinmax();
    EXPECT_FALSE(f.view.twoWayFixedPositionIsMaximised());
    EXPECT_TRUE(f.view.isAnimating());
    // The animation takes 0.2 seconds; this is the first half.
    clock.advance(0.1);
    EXPECT_NEAR(f.view.currentPosition(), (shortPane + longPane) / 2, 1.0); // ease in-out: half-way at half time
    EXPECT_TRUE(f.notices.log.empty()); // nothing reported while moving
    clock.advance(0.1);
    EXPECT_FALSE(f.view.isAnimating());
    EXPECT_EQ(f.view.currentPosition(), longPane);
    EXPECT_EQ(f.collapsible->width(), 150);
    EXPECT_EQ(f.notices.take(), (std::vector<std::string>{"moved", "completed"}));
    f.view.toggleMinmax();
    clock.advance(0.2);
    EXPECT_EQ(f.view.currentPosition(), shortPane);
    EXPECT_TRUE(f.view.twoWayFixedPositionIsMaximised());
}

TEST(BRSplitView, CollapsedPaneReopensAtItsRememberedPositionOrTheLimit)
{
    testsupport::SteppedClock clock;
    SplitFixture f;
    f.view.setMinimumPosition(50);
    f.view.setPosition(300);
    EXPECT_EQ(f.view.lastUncollapsedPosition(), 300.0);
    f.notices.take();

    f.view.toggleCollapsedView();
    clock.advance(0.2);
    EXPECT_TRUE(f.view.isCollapsed());
    // With the divider hidden too, the permanent pane gets the full 400, not 400 − t.
    EXPECT_TRUE(f.view.handle(1)->isHidden());
    EXPECT_EQ(f.permanent->width(), 400);
    // Collapsing reports a hide and no move.
    EXPECT_EQ(f.notices.take(), (std::vector<std::string>{"hide", "completed"}));
    // The collapsed position of 400 must not replace the remembered one, or the pane could not
    // reopen where it was.
    EXPECT_EQ(f.view.lastUncollapsedPosition(), 300.0);

    // The remembered 300 now lies beyond the limit 400 − 150 − t: it reopens at the limit.
    f.view.setMaximumPosition(150);
    f.view.toggleCollapsedView();
    clock.advance(0.2);
    EXPECT_FALSE(f.view.isCollapsed());
    EXPECT_FALSE(f.view.handle(1)->isHidden());
    EXPECT_EQ(f.view.currentPosition(), 400 - 150 - f.t);
    EXPECT_EQ(f.notices.take(), (std::vector<std::string>{"show", "moved", "completed"}));

    // Collapsed again, a remembered position within the limit is taken as it is; moves while
    // shown report no second show.
    f.view.setPosition(200);
    f.view.toggleCollapsedView();
    clock.advance(0.2);
    f.view.toggleCollapsedView();
    clock.advance(0.2);
    EXPECT_EQ(f.view.currentPosition(), 200.0);
    // The log was not drained in between: the first move comes from setPosition, the next two
    // notices from collapsing, the last three from reopening.
    EXPECT_EQ(f.notices.take(), (std::vector<std::string>{"moved", "hide", "completed", "show", "moved", "completed"}));
}

TEST(BRSplitView, FixedSizePaneKeepsItsLengthWhenTheViewIsResized)
{
    SplitFixture f;
    f.view.setFixedSizeCollapsibleView(true);
    f.view.setFixedViewSize(120);
    // Growing and shrinking both fall on the permanent pane: at 600 it gets 480 − t, at 330 it
    // gets 210 − t.
    for (int width : {600, 500, 330}) {
        SCOPED_TRACE(width);
        f.view.resize(width, 200);
        EXPECT_EQ(f.collapsible->width(), 120);
        EXPECT_EQ(f.permanent->width(), width - 120 - int(f.t));
    }
    // Its divider cannot be dragged.
    EXPECT_EQ(f.view.positionForDrag(100), 330 - 120 - f.t);

    // Restoring positions is for the plain mode only.
    f.view.restorePosition(100);
    // Had the position been applied, the pane would be 330 − 100 − t long.
    EXPECT_EQ(f.collapsible->width(), 120);
}

TEST(BRSplitView, PlainResizeLeavesTheNonAutosizingPaneAlone)
{
    SplitFixture f;
    f.view.setPosition(150);
    f.view.setNonAutosizingSubview(f.permanent);
    f.view.resize(600, 200);
    // The 200 points added by the resize all go to the other pane.
    EXPECT_EQ(f.permanent->width(), 150);
    f.collapsible->hide();
    EXPECT_TRUE(BRSplitView::isHidingViewContainer(f.collapsible));
}
