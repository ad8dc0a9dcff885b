// The scroll offset of a display controller: its limits, synchronised scrolling through the
// preferences, paging with an animation, drag steps, inertial scrolling and the zoom centre.
#include "BRFramework/chart/BRChartSeriesDisplayController.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartMarkerController.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr double kPagingDuration = 0.25;
// A page moves by three quarters of the axis width, so a quarter of what was shown stays in view:
// 300 pixels on an axis 400 wide.
constexpr double kPagingShare = 0.75;
// Seconds between two inertia steps, and also the factor that turns a rate in pixels per second
// into the pixels of one step.
constexpr double kAutoScrollInterval = 0.025;
// The rate is divided by this after each inertia step: 400 pixels per second gives a step of 10,
// then about 296 gives a step of 7, and so on until the step truncates to nothing.
constexpr double kAutoScrollDeceleration = 1.35;
// A release later than this after the last drag step does not scroll on.
constexpr double kInertiaWindow = 0.15;
// The scroller thumb is kept under the pointer when the content misses the wanted place by more.
constexpr double kThumbSlack = 0.5;

} // namespace

// What the paging animation writes into: its "newScrollOffset" goes to the controller until the
// controller lets go (cleared before the controller stops the animation or dies), so the
// animation never holds the controller nor reaches one that is gone.
class BRChartSeriesDisplayController::PagingTarget : public Object {
public:
    explicit PagingTarget(BRChartSeriesDisplayController* controller) : controller(controller) {}

    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = PropertyTable(Object::staticPropertyTable())
                                               .property("newScrollOffset", &PagingTarget::newScrollOffset,
                                                         &PagingTarget::setNewScrollOffset);
        return table;
    }
    Value newScrollOffset() const
    {
        return controller ? BRValueAnimation::pointValue(controller->scrollOffset()) : Value();
    }
    void setNewScrollOffset(Value value)
    {
        const std::optional<Point> point = BRValueAnimation::pointFromValue(value);
        if (controller && point) controller->pagingStep(*point);
    }

    BRChartSeriesDisplayController* controller;
};

void BRChartSeriesDisplayController::setScrollOffset(Point offset)
{
    // An unchanged offset stops here, so neither the markers nor the followers are told of a
    // scroll that did not happen.
    if (offset == m_scrollOffset) return;
    m_scrollOffset = offset;
    m_markerController->setScrollOffset(offset);
    // A follower may let go of this provider while reacting: walk a copy.
    const std::vector<BRChartSeriesDisplayController*> followers = m_followers;
    for (BRChartSeriesDisplayController* follower : followers) follower->providerScrollOffsetDidChange();
}

void BRChartSeriesDisplayController::scrollOffsetLimits(double& minX, double& maxX) const
{
    const double width = m_horizontalAxisPositionRect.width();
    // Offsets are zero or negative, since scrolling on moves the content to the left. At zoom 3 on
    // an axis 400 wide, minX is -800; at zoom 1 both limits are zero and nothing scrolls.
    minX = -(effectiveHorizontalZoom() * width - width);
    maxX = 0.0;
}

Point BRChartSeriesDisplayController::limitScrollOffsetToMaxima(Point offset) const
{
    double minX, maxX;
    scrollOffsetLimits(minX, maxX);
    offset.x = std::max(minX, std::min(maxX, offset.x));
    return offset;
}

// Moves to the nearest allowed offset and tells whether there was anything to move, which the
// inertia uses to stop at an edge. With synchronised scrolling just the factor is written to the
// preferences; the offset follows when observeValueForKeyPath hears of it, and updateDisplay plays
// no part.
bool BRChartSeriesDisplayController::setNewScrollOffset(Point offset, bool updateDisplay)
{
    offset = limitScrollOffsetToMaxima(offset);
    if (offset == m_scrollOffset) return false;
    if (preferences()->usesSynchronizedScrolling()) {
        double minX, maxX;
        scrollOffsetLimits(minX, maxX);
        const double range = minX - maxX;
        QuietTransaction quiet;
        // The offset becomes a share of the range, so charts of different widths can follow it:
        // -200 of a range of -800 gives 0.25. Without a range the factor is 0 instead of a
        // division by zero.
        preferences()->setHorizontalScrollOffsetFactor(range != 0.0 ? offset.x / range : 0.0);
        return true;
    }
    const Point old = m_scrollOffset;
    {
        QuietTransaction quiet;
        setScrollOffset(offset);
    }
    if (updateDisplay) {
        scrollContent();
        if (offset.x != old.x) redraw({LayerRole::HorizontalAxis});
        if (offset.y != old.y) redraw({LayerRole::VerticalAxis});
    }
    return true;
}

void BRChartSeriesDisplayController::setScrollOffsetByHorizontalScrollOffsetFactor(double factor)
{
    double minX, maxX;
    scrollOffsetLimits(minX, maxX);
    // The inverse of the factor written by setNewScrollOffset: 0.25 of a range of -800 gives -200.
    // It goes to setScrollOffset directly, because setNewScrollOffset would write the factor back
    // to the preferences.
    setScrollOffset({(minX - maxX) * factor, m_scrollOffset.y});
}

// ---- Drag steps and inertia ----

void BRChartSeriesDisplayController::setNewScrollOffsetByDelta(double delta, double timestamp)
{
    const double elapsed = timestamp - m_dragTimestamp;
    // The speed of the latest step alone, taken over by dragEndedAtTimestamp: 8 pixels in 0.02
    // seconds make 400 per second. Two steps with the same timestamp give no speed.
    m_dragDeltaPixelsPerSecond = elapsed > 0.0 ? delta / elapsed : 0.0;
    m_dragTimestamp = timestamp;
    setNewScrollOffset({m_scrollOffset.x + delta, m_scrollOffset.y});
}

void BRChartSeriesDisplayController::dragEndedAtTimestamp(double timestamp)
{
    if (timestamp - m_dragTimestamp < kInertiaWindow && m_dragDeltaPixelsPerSecond != 0.0)
        autoScrollOffsetWithScrollRate(m_dragDeltaPixelsPerSecond);
}

void BRChartSeriesDisplayController::autoScrollOffsetWithScrollRate(double rate)
{
    // A step still waiting is cancelled first, so that two chains of steps never scroll the same
    // chart together.
    invalidateAutoScrollOffsetTimer();
    const double next = autoScrollWithRate(rate);
    if (next == 0.0) return;
    // Cancelled by cleanup and the destructor, so it never runs on a controller that is gone.
    m_autoScrollTimer = MainQueue::after(kAutoScrollInterval, [this, next] {
        m_autoScrollTimer = CancellationToken();
        autoScrollOffsetWithScrollRate(next);
    });
}

double BRChartSeriesDisplayController::autoScrollWithRate(double rate)
{
    // Truncation is what ends the inertia: below 40 pixels per second the step is less than one
    // pixel and becomes 0.
    const double step = std::trunc(kAutoScrollInterval * rate);
    if (step == 0.0) return 0.0;
    // At an edge the offset no longer changes, so the returned 0 ends the chain there too.
    const bool moved = setNewScrollOffset({m_scrollOffset.x + step, m_scrollOffset.y});
    return moved ? rate / kAutoScrollDeceleration : 0.0;
}

void BRChartSeriesDisplayController::invalidateAutoScrollOffsetTimer()
{
    m_autoScrollTimer.cancel();
    m_autoScrollTimer = CancellationToken();
}

// ---- Paging ----

void BRChartSeriesDisplayController::scrollWithDelta(double delta, bool animated)
{
    if (delta == 0.0) return;
    clearHighlights(false);
    // Animated, just the sign of delta counts and the distance is that of a page.
    if (animated)
        autoScrollWithDirection(delta < 0 ? -1 : 1);
    else
        setNewScrollOffset({m_scrollOffset.x + delta, m_scrollOffset.y});
}

void BRChartSeriesDisplayController::autoScrollWithDirection(int direction)
{
    const double width = m_horizontalAxisPositionRect.width();
    const Point target = limitScrollOffsetToMaxima(
        {m_scrollOffset.x + std::trunc(direction * width * kPagingShare), m_scrollOffset.y});
    // At the edge there is no page to turn, and a paging still under way is left to finish.
    if (target.x == m_scrollOffset.x) return;
    stopPaging();
    m_pagingTarget = std::make_shared<PagingTarget>(this);
    m_valueAnimation = std::make_shared<BRValueAnimation>(kPagingDuration, FrameAnimation::EaseOut, m_pagingTarget,
                                                          QStringLiteral("newScrollOffset"), m_scrollOffset, target, true);
    m_valueAnimation->startAnimation();
}

void BRChartSeriesDisplayController::pagingStep(Point offset)
{
    // Each frame passes the limits again, as the zoom or the width may change during the
    // animation, and with synchronised scrolling it reaches the other charts as well.
    setNewScrollOffset(offset);
    // The last frame: the animation ends by itself (it keeps itself alive through that frame).
    if (m_valueAnimation && m_valueAnimation->currentProgress() >= 1.0f) {
        m_pagingTarget->controller = nullptr;
        m_pagingTarget.reset();
        m_valueAnimation.reset();
    }
}

void BRChartSeriesDisplayController::stopPaging()
{
    if (m_pagingTarget) m_pagingTarget->controller = nullptr;
    if (m_valueAnimation) m_valueAnimation->stopAnimation();
    m_pagingTarget.reset();
    m_valueAnimation.reset();
}

// ---- Zoom ----

void BRChartSeriesDisplayController::setHorizonalAxisCenterPoint(Point point)
{
    const Rect& axis = m_horizontalAxisPositionRect;
    // A point at 150 on an axis from 50 with width 400 gives 0.25. An axis without width gives a
    // value that is not finite, which becomes 0 before the clamp.
    const double centre = (point.x - axis.minX()) / axis.width();
    preferences()->setHorizontalZoomCenter(std::clamp(std::isfinite(centre) ? centre : 0.0, 0.0, 1.0));
}

void BRChartSeriesDisplayController::updateHorizontalZoom(double zoom)
{
    Rect zoomed = m_horizontalAxisPositionRect;
    zoomed.size.width *= effectiveHorizontalZoom();
    m_horizontalAxis->buildLabelsForRect(zoomed);
    updateChartContent(0.0, zoom, true);
}

void BRChartSeriesDisplayController::adjustScrollOffsetToNewZoom(double newZoom, double oldZoom)
{
    const double centre = std::trunc(preferences()->horizontalZoomCenter() * m_horizontalAxisPositionRect.width());
    // Keeps the content under the centre in place. Going from zoom 1 to 2 with the centre at 200
    // and offset 0 gives 2 * (0 - 200) + 200 = -200. The limits applied next already use the new
    // zoom, as the preferences hold it by now.
    const double x = newZoom / oldZoom * (m_scrollOffset.x - centre) + centre;
    setScrollOffset(limitScrollOffsetToMaxima({x, m_scrollOffset.y}));
}

// ---- Dragging on the horizontal axis ----

void BRChartSeriesDisplayController::dragHorizontalAxisTo(double pointerX, double timestamp)
{
    const double dx = pointerX - m_dragOrigin.x;
    m_dragOrigin.x = pointerX;
    if (m_scrollerState != 2) {
        setNewScrollOffsetByDelta(dx, timestamp);
        return;
    }
    // The thumb: no inertia after it is let go.
    m_dragDeltaPixelsPerSecond = 0.0;
    m_dragTimestamp = timestamp;
    const double zoom = effectiveHorizontalZoom();
    // The thumb runs against the content and covers its range in steps smaller by the zoom: at
    // zoom 4, 10 pixels to the right move the offset by -40.
    const double wanted = m_scrollOffset.x - dx * zoom;
    setNewScrollOffset({wanted, m_scrollOffset.y});
    // Read back, because the limits may have held the offset short of the wanted place. With -850
    // wanted, -800 applied and zoom 4, the origin goes back by 12.5, so the pointer has to return
    // that far before the thumb moves again.
    const double applied = m_scrollOffset.x;
    if (std::abs(applied - wanted) > kThumbSlack) m_dragOrigin.x -= (applied - wanted) / zoom;
}
