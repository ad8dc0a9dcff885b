/*
 * Turns drags, toggles and timed moves into pane sizes, with setPosition as the point where they
 * meet. A drag runs from Handle through dragDivider and positionForDrag, which applies the
 * constraints; a timed move runs from animatePositionChange through AnimationTarget to
 * setAnimatedSplitFactor, without them. didResizeSubviews then records the result and tells the
 * delegate, but not while a move runs. m_animatedSplitFactor is the shared switch for that: below
 * 1 a move is running, at 1 the view is at rest.
 */
#include "BRFramework/widgets/BRSplitView.h"

#include "BRFramework/controls/BRValueAnimation.h"

#include <QMouseEvent>
#include <QSplitterHandle>
#include <algorithm>
#include <cmath>

using namespace platform;

// The divider: its drag asks the view where the divider may go.
class BRSplitView::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, BRSplitView* view) : QSplitterHandle(orientation, view), m_view(view) {}

protected:
    // None of the three mouse handlers calls the base class, so QSplitterHandle's own dragging
    // does not run and the view's constraints alone decide where the divider goes.
    void mousePressEvent(QMouseEvent* event) override
    {
        // Keeps where inside the handle the press fell, so the divider does not jump to the
        // pointer: pressed 3 pixels in, a pointer at 203 in the view asks for position 200.
        if (event->button() == Qt::LeftButton) m_offset = pick(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Measured in the view's coordinates, because the handle itself moves under the pointer
        // during the drag and its local coordinates shift with it.
        m_view->dragDivider(pick(m_view->mapFromGlobal(event->globalPosition())) - m_offset);
    }
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    double pick(QPointF point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }
    BRSplitView* m_view;
    double m_offset = 0.0;
};

// Hands an animation's eased progress to the view while it lives.
class BRSplitView::AnimationTarget : public BRValueAnimationDelegate {
public:
    explicit AnimationTarget(BRSplitView& view) : m_view(&view) {}
    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        // Progress from an animation that has since been replaced no longer matches m_animation
        // and is dropped, so two moves cannot pull the divider in turn.
        if (m_view && m_view->m_animation.get() == &animation) m_view->setAnimatedSplitFactor(progress);
    }

private:
    QPointer<BRSplitView> m_view;
};

BRSplitView::BRSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

BRSplitView::~BRSplitView()
{
    if (m_animation) m_animation->stopAnimation();
}

QSplitterHandle* BRSplitView::createHandle() { return new Handle(orientation(), this); }

double BRSplitView::currentPosition() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0.0 : s.first();
}

double BRSplitView::availableSize() const { return orientation() == Qt::Horizontal ? width() : height(); }

QWidget* BRSplitView::permanentView() const
{
    // Without a collapsible pane the comparison below fails and pane 0 counts as the permanent
    // one.
    if (count() != 2) return nullptr;
    return widget(0) == m_collapsibleView ? widget(1) : widget(0);
}

double BRSplitView::currentFixedViewSize() const
{
    if (m_twoWayFixedPosition) return m_twoWayFixedPositionIsMaximised ? m_minimumPosition : m_maximumPosition;
    return m_fixedViewSize;
}

bool BRSplitView::isCollapsed() const { return m_collapsibleView && isHidingViewContainer(m_collapsibleView); }

bool BRSplitView::isHidingViewContainer(const QWidget* view)
{
    // isHidden is true for a pane hidden itself, not for one that is merely invisible because its
    // window or parent is not shown; such a pane does not count as collapsed for that reason.
    return view->isHidden() || view->width() == 0 || view->height() == 0;
}

void BRSplitView::setCollapsibleView(QWidget* view)
{
    m_collapsibleView = view;
    const int index = view ? indexOf(view) : -1;
    // QSplitter accepts a size of 0 only for a pane marked collapsible and otherwise gives it its
    // minimum size, so the collapse in setPosition depends on this flag. The pane must already be
    // in the splitter: for null or a stranger the index is -1 and no pane is collapsible.
    for (int i = 0; i < count(); ++i) setCollapsible(i, i == index && !m_twoWayFixedPosition);
    updateStretchFactors();
}

void BRSplitView::setFixedSizeCollapsibleView(bool fixed)
{
    m_fixedSizeCollapsibleView = fixed;
    updateStretchFactors();
}

void BRSplitView::setTwoWayFixedPosition(bool twoWay)
{
    m_twoWayFixedPosition = twoWay;
    // Run again for the same pane because two-way mode takes its collapsibility away and leaving
    // the mode gives it back.
    setCollapsibleView(m_collapsibleView);
}

void BRSplitView::setShouldNeverShowDivider(bool never)
{
    m_shouldNeverShowDivider = never;
    updateDividerVisibility();
}

void BRSplitView::setNonAutosizingSubview(QWidget* view)
{
    m_nonAutosizingSubview = view;
    updateStretchFactors();
}

// Moves ---------------------------------------------------------------------------------------------

void BRSplitView::animatePositionChange(double from, double to, int dividerIndex)
{
    if (m_animation) m_animation->stopAnimation();
    m_animatedSplitCurrent = from;
    m_animatedSplitTarget = to;
    m_animatedSplitOffset = dividerIndex;
    // Marks the move as running before the animation starts, so isAnimating() already lifts the
    // constraints and silences didResizeSubviews at the first step.
    m_animatedSplitFactor = 0.0;
    m_animation = std::make_shared<BRValueAnimation>(kAnimationDuration, FrameAnimation::EaseInOut,
                                                     std::make_shared<AnimationTarget>(*this), Value());
    m_animation->startAnimation();
}

void BRSplitView::setAnimatedSplitFactor(double factor)
{
    if (factor == m_animatedSplitFactor) return;
    // Stored before setPosition so that the last step, with factor 1, already counts as at rest:
    // its didResizeSubviews then records the position and sends the notices held back during the
    // move.
    m_animatedSplitFactor = factor;
    // From 300 to 500, a factor of 0.25 places the divider at 350.
    setPosition((m_animatedSplitTarget - m_animatedSplitCurrent) * factor + m_animatedSplitCurrent, m_animatedSplitOffset);
    if (factor < 1.0) return;
    // Released before the delegate is told, so that a new move started from the notice is not
    // thrown away here.
    m_animation.reset();
    if (m_superDelegate) m_superDelegate->splitViewAnimationCompletedWithPosition(*this);
}

void BRSplitView::toggleCollapsedView()
{
    const double available = availableSize();
    const double t = dividerThickness();
    double target;
    // An open pane is closed by aiming at the full length, which setPosition treats as a collapse.
    // A collapsed pane reopens to its fixed size, else to the remembered position, else to a
    // position derived from the limits.
    if (!isCollapsed())
        target = available;
    else if (m_fixedSizeCollapsibleView)
        target = available - m_fixedViewSize - t;
    else if (m_lastUncollapsedPosition != kUnset && m_lastUncollapsedPosition >= m_minimumPosition) {
        // The view may have shrunk since the position was noted, so it is cut to the present
        // limit: with 500 available, a maximum of 100 and t = 1 the limit is 399, and a remembered
        // 450 becomes 399 while 300 stays.
        const double limit = available - m_maximumPosition - t;
        target = m_lastUncollapsedPosition <= limit ? m_lastUncollapsedPosition : limit;
    } else
        target = currentPosition() == m_maximumPosition ? m_minimumPosition : available - m_maximumPosition - t;
    animatePositionChange(currentPosition(), target, 0);
}

void BRSplitView::toggleMinmax()
{
    // The flag still describes the state being left, so this picks the length of the other one.
    // With 500 available, lengths 100 and 200 and t = 1, a maximised view goes from position 399
    // to 299.
    const double length = m_twoWayFixedPositionIsMaximised ? m_maximumPosition : m_minimumPosition;
    animatePositionChange(currentPosition(), availableSize() - length - dividerThickness(), 0);
    // Flipped at once, not at the end of the move, so a resize during the move already uses the
    // new length through currentFixedViewSize.
    m_twoWayFixedPositionIsMaximised = !m_twoWayFixedPositionIsMaximised;
}

void BRSplitView::toggleMinmaxSimple()
{
    // Here both limits are used as divider positions, unlike in toggleMinmax, where they are
    // lengths of the collapsible pane. Any position other than the maximum goes to the maximum
    // first.
    animatePositionChange(currentPosition(),
                          currentPosition() == m_maximumPosition ? m_minimumPosition : m_maximumPosition, 0);
}

void BRSplitView::restorePosition(double position)
{
    if (m_fixedViewSize != 0.0 || m_twoWayFixedPosition) return;
    if (position >= m_minimumPosition && position <= availableSize() - m_maximumPosition - dividerThickness())
        setPosition(position, 0);
}

void BRSplitView::restorePositionToMinPosition() { restorePosition(m_minimumPosition); }

void BRSplitView::restorePositionToMaxPosition()
{
    restorePosition(availableSize() - m_maximumPosition - dividerThickness());
}

// Constraints ----------------------------------------------------------------------------------------

bool BRSplitView::canCollapseSubview(const QWidget* view) const
{
    return view && view == m_collapsibleView && !m_twoWayFixedPosition;
}

double BRSplitView::constrainMinCoordinate(double proposed, int) const
{
    if (isAnimating()) return proposed;
    const double available = availableSize();
    const double t = dividerThickness();
    // constrainMaxCoordinate gives the same value in this mode, so a drag has a single place to
    // go: 500 available, a fixed size of 200 and t = 1 leave only 299.
    if (m_fixedSizeCollapsibleView && m_fixedViewSize > 0.0) return std::max(proposed, available - m_fixedViewSize - t);
    if (m_twoWayFixedPosition) return std::max(proposed, available - m_maximumPosition - t);
    return m_minimumPosition == kUnset ? proposed : std::max(proposed, m_minimumPosition);
}

double BRSplitView::constrainMaxCoordinate(double proposed, int) const
{
    if (isAnimating()) return proposed;
    const double available = availableSize();
    const double t = dividerThickness();
    if (m_fixedSizeCollapsibleView && m_fixedViewSize > 0.0) return std::min(proposed, available - m_fixedViewSize - t);
    if (m_twoWayFixedPosition) return std::min(proposed, available - m_minimumPosition - t);
    return m_maximumPosition == kUnset ? proposed : std::min(proposed, available - m_maximumPosition);
}

double BRSplitView::constrainSplitPosition(double proposed, int) const
{
    if (isAnimating() || !m_twoWayFixedPosition) return proposed;
    const double available = availableSize();
    const double t = dividerThickness();
    const double first = available - m_minimumPosition - t;
    const double second = available - m_maximumPosition - t;
    // With 500 available, lengths 100 and 200 and t = 1 the candidates are 399 and 299; a proposed
    // 360 is 39 and 61 away and snaps to 399. A tie goes to the first.
    return std::fabs(proposed - first) <= std::fabs(proposed - second) ? first : second;
}

bool BRSplitView::shouldHideDividerAtIndex(int) const { return isCollapsed() || m_shouldNeverShowDivider; }

bool BRSplitView::shouldAdjustSizeOfSubview(const QWidget* view) const
{
    return m_fixedSizeCollapsibleView || view != m_nonAutosizingSubview;
}

double BRSplitView::positionForDrag(double proposed) const
{
    if (isAnimating()) return proposed;
    const double available = availableSize();
    const double position = constrainSplitPosition(proposed, 0);
    const double low = constrainMinCoordinate(0.0, 0);
    const double high = constrainMaxCoordinate(available - dividerThickness(), 0);
    // With 500 available and a maximum of 100, high is 400 and the middle 450: a drag to 440 falls
    // back to 400, one to 460 collapses the pane.
    if (canCollapseSubview(m_collapsibleView) && position > high + (available - high) / 2.0) return available;
    // In a view too small for both limits high drops below low, which std::clamp does not allow;
    // the upper bound is raised to low, so the lower limit wins.
    return std::clamp(position, low, std::max(low, high));
}

void BRSplitView::dragDivider(double proposed) { setPosition(positionForDrag(proposed), 0); }

// Placing and resizing -----------------------------------------------------------------------------------

void BRSplitView::setPosition(double position, int dividerIndex)
{
    if (count() != 2 || dividerIndex != 0) return;
    const int available = int(std::lround(availableSize()));
    const int t = handleWidth();
    const int first = int(std::lround(std::clamp(position, 0.0, double(available))));
    // Reaching the last t pixels is enough: with 500 available and t = 1, a rounded position of
    // 499 collapses the pane.
    const bool collapse = m_collapsibleView && first >= available - t && canCollapseSubview(m_collapsibleView);
    if (collapse) {
        // Handle 1 is the divider between the panes; QSplitter keeps handle 0 hidden.
        handle(1)->hide();
        setSizes(m_collapsibleView == widget(1) ? QList<int>{available, 0} : QList<int>{0, available});
    } else {
        if (!m_shouldNeverShowDivider) handle(1)->show();
        // Read after the handle may have been shown, since the two lengths and the visible divider
        // must add up to the available size: 300 + 1 + 199 for 500.
        const int shown = handle(1)->isHidden() ? 0 : t;
        const int firstLength = std::min(first, available - shown);
        setSizes({firstLength, available - shown - firstLength});
    }
    didResizeSubviews();
}

void BRSplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The base class has just shared the new length between both panes; this gives the collapsible
    // one its fixed length back. At 800 with a fixed size of 200 and t = 1 the panes become 599
    // and 200. A collapsed pane is left alone, or resizing would open it.
    if ((m_fixedSizeCollapsibleView || m_twoWayFixedPosition) && m_collapsibleView && !isCollapsed() && count() == 2) {
        const int available = int(std::lround(availableSize()));
        const int fixed = int(std::lround(currentFixedViewSize()));
        const int shown = handle(1)->isHidden() ? 0 : handleWidth();
        setSizes(m_collapsibleView == widget(1) ? QList<int>{available - fixed - shown, fixed}
                                                : QList<int>{fixed, available - fixed - shown});
    }
    didResizeSubviews();
}

void BRSplitView::didResizeSubviews()
{
    if (isAnimating() || !m_collapsibleView || count() != 2) return;
    updateDividerVisibility();
    if (isCollapsed()) {
        const bool changed = !m_wasPreviouslyCollapsed;
        // Updated before the delegate is called, so a further change made from the notice does not
        // report the same hide again.
        m_wasPreviouslyCollapsed = true;
        if (changed && m_superDelegate) m_superDelegate->splitViewDidHideCollapsibleView(*this);
        // Returning here keeps m_lastUncollapsedPosition at its value from before the collapse,
        // which toggleCollapsedView needs to reopen the pane; a collapse also sends no move
        // notice.
        return;
    }
    m_lastUncollapsedPosition = currentPosition();
    const bool changed = m_wasPreviouslyCollapsed;
    m_wasPreviouslyCollapsed = false;
    if (changed && m_superDelegate) m_superDelegate->splitViewDidShowCollapsibleView(*this);
    if (m_twoWayFixedPosition) {
        const double available = availableSize();
        const double t = dividerThickness();
        // A drag can switch between the two lengths without toggleMinmax, so the flag is derived
        // again from whichever position is nearer; a tie counts as maximised.
        m_twoWayFixedPositionIsMaximised = std::fabs(m_lastUncollapsedPosition - (available - m_minimumPosition - t))
            <= std::fabs(m_lastUncollapsedPosition - (available - m_maximumPosition - t));
    }
    if (m_superDelegate) m_superDelegate->splitViewdDidMoveDivider(*this);
}

void BRSplitView::updateDividerVisibility()
{
    if (count() < 2) return;
    const bool hide = shouldHideDividerAtIndex(0);
    if (handle(1)->isHidden() != hide) handle(1)->setHidden(hide);
}

void BRSplitView::updateStretchFactors()
{
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        const bool keeps = m_nonAutosizingSubview && !shouldAdjustSizeOfSubview(pane);
        // The non-autosizing pane gets 0 and the other 1, so the other takes up a change of
        // length. In fixed-size mode no pane is exempt and both get 1; with no such pane named,
        // all get 0.
        setStretchFactor(i, m_nonAutosizingSubview ? (keeps ? 0 : 1) : 0);
    }
}
