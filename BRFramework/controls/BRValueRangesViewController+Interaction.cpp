/*
 * Turns pointer, keyboard and timer input into moves of range boundaries. An event finds its
 * divider or range by hit test or keyboard focus; movePositionOfDividerByDeltaX converts points
 * into scale values, movePositionOfDivider has adjustRangeMaxValue limit the result, and the
 * range's setter tells the observers. A drag that comes back with a direction can start a timer,
 * which goes on shifting the boundaries until it is stopped. m_mouseDivider is the divider hovered
 * or dragged, m_keyboardDivider the one the arrow keys move; both may be the same divider, so
 * pointer moves leave the keyboard one's highlight alone.
 */
#include "BRFramework/controls/BRValueRangesViewController.h"

#include "platform/layers/Transaction.h"

#include <cmath>
#include <limits>

using namespace platform;

namespace {

constexpr double kBumpDuration = 0.1;

int signOf(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

} // namespace

// ---------------------------------------------------------------- hit tests

BRValueRangeDivider* BRValueRangesViewController::dividerForPoint(Point p) const
{
    BRValueRangeDivider* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& divider : m_dividers) {
        if (divider->isHidden()) continue;
        const Rect frame = divider->layer()->frame();
        if (!frame.contains(p)) {
            // Dividers are expected in order from left to right, so the first miss after a hit
            // ends the search. Of the frames hit, the nearest centre wins: at x = 106, a divider
            // centred on 110 beats one centred on 100.
            if (best) break;
            continue;
        }
        const double distance = std::abs(frame.midX() - p.x);
        if (distance < bestDistance) {
            best = divider.get();
            bestDistance = distance;
        }
    }
    return best;
}

BRValueRange* BRValueRangesViewController::rangeForPoint(Point p) const
{
    if (m_ranges.empty() || !contentRect().contains(p)) return nullptr;
    const double px = p.x - contentRect().minX();
    for (size_t i = m_ranges.size(); i-- > 0;) {
        // Searched from the right, the first boundary at or left of the point is the lower end of
        // the range wanted, which is the next one. With boundaries at 0, 50 and 100, a point at 60
        // stops at index 1 and gives range 2; one at 120 has no next range and gives null.
        if (offsetForRange(m_ranges[i].get()) <= px) return i + 1 < m_ranges.size() ? m_ranges[i + 1].get() : nullptr;
    }
    return m_ranges[0].get();
}

// ---------------------------------------------------------------- moving

double BRValueRangesViewController::movePositionOfDivider(BRValueRangeDivider& divider, double delta,
                                                          bool adjustDelta, bool recursive, bool precisionMovement,
                                                          int* direction)
{
    BRValueRange& range = *divider.range();
    // Rounds away from zero, so a small step still moves by a whole unit: 0.25 becomes 1 and −0.25
    // becomes −1.
    if (adjustDelta && m_integerValues) delta = delta < 0 ? std::floor(delta) : std::ceil(delta);
    if (precisionMovement && std::abs(delta) > m_minimumDifference) delta = std::copysign(m_minimumDifference, delta);
    const double target = range.maxValue() + delta;
    double value = adjustRangeMaxValue(target, divider, direction);
    if (recursive) {
        // What the limit kept back is pushed on to the neighbour, which may push its own in turn.
        // For a target of 50 and a value of 45 the neighbour is asked to move by 5, then the limit
        // is worked out again. A rest against the direction of movement is no shortfall and pushes
        // nothing. The pushes report into locals, so the caller's direction stays that of the
        // first attempt.
        const double rest = target - value;
        if (rest != 0 && signOf(rest) == signOf(delta)) {
            const int index = indexOfDivider(&divider);
            const int neighbour = delta < 0 ? index - 1 : index + 1;
            if (index >= 0 && neighbour >= 0 && neighbour < int(m_dividers.size())) {
                int ownDirection = 0;
                movePositionOfDivider(*m_dividers[size_t(neighbour)], rest, false, true, false, &ownDirection);
                int localDirection = 0;
                value = adjustRangeMaxValue(target, divider, &localDirection);
            }
        }
    }
    // Assigning announces even an equal value to observers, so an unchanged one is skipped.
    if (value != range.maxValue()) range.setMaxValue(value);
    return range.maxValue();
}

double BRValueRangesViewController::movePositionOfDividerByDeltaX(BRValueRangeDivider& divider, double deltaX,
                                                                  bool adjustDelta, bool recursive,
                                                                  bool precisionMovement, int* direction)
{
    const auto scaleWidth = [this] { return contentRect().width() - 2 * contentOverhang(); };
    double lo = minimumValue(), hi = maximumValue(), width = scaleWidth();
    // Written as a negation so that NaN is refused along with zero and negative widths, before the
    // division below.
    if (!(width > 0)) return 0.0;
    const double delta = (hi - lo) * deltaX / width;
    const double oldValue = divider.range()->maxValue();
    const double newValue = movePositionOfDivider(divider, delta, adjustDelta, recursive, precisionMovement, direction);
    if (newValue == oldValue) return 0.0;
    const int index = indexOfDivider(&divider);
    // The outer dividers stay at the ends while the scale grows.
    if ((index == 0 && deltaX < 0) || (index == int(m_dividers.size()) - 1 && deltaX > 0)) return deltaX;
    // Pushing neighbours may have moved the ends of the scale, so the way back to points uses the
    // new ones.
    if (recursive) {
        lo = minimumValue();
        hi = maximumValue();
    }
    if (!(hi - lo > 0)) return 0.0;
    return width * (newValue - oldValue) / (hi - lo);
}

int BRValueRangesViewController::indexOfDivider(const BRValueRangeDivider* divider) const
{
    for (size_t i = 0; i < m_dividers.size(); ++i)
        if (m_dividers[i].get() == divider) return int(i);
    return -1;
}

// ---------------------------------------------------------------- automatic extension

void BRValueRangesViewController::startAutoAdjustingDivider(BRValueRangeDivider* divider, int direction)
{
    // A running extension is left alone: later drag events neither restart the first delay nor
    // reset the acceleration.
    if (m_autoTimer) return;
    m_autoAdjustmentDivider = divider;
    m_autoDirection = direction;
    m_autoAccelerationIndex = 0;
    m_autoTimer = Timer::scheduledTimer(kAutoAdjustmentFirstDelay, false,
                                        [this](Timer& timer) { autoMinMaxAdjustmentTimerExpired(timer); });
}

void BRValueRangesViewController::stopAutoAdjustingMinMax()
{
    if (m_autoTimer) m_autoTimer->invalidate();
    m_autoTimer.reset();
    m_autoAdjustmentDivider = nullptr;
    m_autoDirection = 0;
    m_autoAccelerationIndex = 0;
    // The tick counter is kept: it counts on into the next extension.
}

void BRValueRangesViewController::autoMinMaxAdjustmentTimerExpired(Timer& timer)
{
    // A timer that has been replaced or stopped no longer matches m_autoTimer, and its late firing
    // is dropped.
    if (&timer != m_autoTimer.get() || m_autoDirection == 0) return;
    if (!timer.repeats()) {
        m_autoTimer = Timer::scheduledTimer(kAutoAdjustmentInterval, true,
                                            [this](Timer& t) { autoMinMaxAdjustmentTimerExpired(t); });
    }
    autoAdjustmentWithAcceleration();
}

void BRValueRangesViewController::autoAdjustmentWithAcceleration()
{
    if (!m_autoAdjustmentDivider || m_autoDirection == 0) return;
    double factor = 1.0;
    const auto& factors = m_preferences->autoAdjustmentAccelerationFactors();
    if (!factors.empty()) {
        // The counter runs from 0 to 9, and the tick that finds 9 moves on to the next factor.
        // Starting at 0, ticks 1 to 9 use the first factor and tick 10 already the second; a count
        // kept from an earlier extension shortens the first stage. At the last factor the counter
        // stands still.
        if (m_autoAccelerationIndex < int(factors.size()) - 1) {
            if (m_autoAccelerationCounter >= 9) {
                m_autoAccelerationCounter = 0;
                ++m_autoAccelerationIndex;
            } else {
                ++m_autoAccelerationCounter;
            }
        }
        factor = factors[size_t(std::min(m_autoAccelerationIndex, int(factors.size()) - 1))];
    }
    const int dir = m_autoDirection;
    double step = dir * factor * m_minimumDifference;
    BRValueRange* start = m_autoAdjustmentDivider->range().get();
    const auto towards = [dir](BRValueRange* range) { return dir < 0 ? range->previousRange() : range->nextRange(); };
    BRValueRange* from = start;
    // Finds the nearest range in the direction of travel whose flag equals dir, −1 or 1 as in
    // AbsoluteBoundary. Its limit applies to the boundary just before it, from: with from at 95, a
    // step of 10 and a limit of 100, the step shrinks to 5. The min and max against 0 stop a
    // boundary already past the limit from being pulled back.
    for (BRValueRange* s = towards(from); s; from = s, s = towards(s)) {
        if (s->hasAbsoluteBoundary() != dir) continue;
        const double limit = s->absoluteBoundary();
        if (dir < 0 && from->maxValue() + step < limit) step = std::min(0.0, limit - from->maxValue());
        if (dir > 0 && from->maxValue() + step > limit) step = std::max(0.0, limit - from->maxValue());
        break;
    }
    // The lowest boundary stays at or above 0 for positive values, also while the scale extends.
    if (dir < 0 && m_positiveValues && !m_ranges.empty() && m_ranges[0]->maxValue() + step < 0)
        step = std::min(0.0, -m_ranges[0]->maxValue());
    if (step == 0) return;
    // The same step goes to the divider's boundary and those beyond it, which keeps their
    // distances. An open-ended range has NaN for its boundary and ends the walk.
    for (BRValueRange* range = start; range && !range->isOpenEnded(); range = towards(range))
        range->setMaxValue(range->maxValue() + step);
}

// ---------------------------------------------------------------- pointer

void BRValueRangesViewController::dividerDraggingBeganOnDivider(BRValueRangeDivider* divider)
{
    if (!divider && m_focused) return;
    m_mouseDivider = divider;
    if (!divider) return;
    divider->setHighlit(false);
    divider->setDragging(true);
    if (m_focused) setKeyboardDivider(divider);
}

void BRValueRangesViewController::dividerDraggingEndedOnDivider(BRValueRangeDivider* divider)
{
    if (BRValueRangeDivider* old = m_mouseDivider) {
        // With keyboard focus the dragging state stays on, since setKeyboardDivider uses it to
        // keep the active divider raised.
        if (!m_focused) old->setDragging(false);
        old->setNudge(0);
        // Holds the range through the delegate call, whatever the delegate does to the bar's
        // ranges.
        BRValueRangePtr range = old->range();
        if (m_delegate) m_delegate->valueRangesDidCompleteDragOfRange(*this, *range);
    }
    m_mouseDivider = divider;
    if (divider) divider->setHighlit(true);
}

void BRValueRangesViewController::mouseDown(const InputEvent& event)
{
    if (!m_preferences->isInteractive()) return;
    stopAutoAdjustingMinMax();
    const Point p = event.location;
    // Option looks past the dividers, so a click reaches the range under them.
    BRValueRangeDivider* divider = event.hasModifier(ModifierOption) ? nullptr : dividerForPoint(p);
    m_mousePoint = m_mouseMovementPoint = p;
    dividerDraggingBeganOnDivider(divider);
    if (divider) {
        if (m_preferences->permanentlyHighlightClickedRange()) m_highlitRange = nullptr;
        // A null range tells the delegate that a divider was hit. m_colorPanelRange is left as it
        // was, so colours picked afterwards still go to the earlier range.
        if (m_delegate) m_delegate->valueRangesDidClickRange(*this, nullptr);
        return;
    }
    m_colorPanelRange = rangeForPoint(p);
    if (!m_colorPanelRange) return;
    BRValueRange* range = m_colorPanelRange;
    if (m_colorPanel) {
        m_usedColorPanel = true;
        m_colorPanel->takeOver(range->color().value_or(Color::calibratedWhite(1.0)),
                               [this](const Color& color) { colorPanelUpdatedColor(color); });
    }
    if (m_delegate) m_delegate->valueRangesDidClickRange(*this, range);
}

void BRValueRangesViewController::colorPanelUpdatedColor(const Color& color)
{
    if (!m_colorPanelRange) return;
    m_colorPanelRange->setColor(color);
    m_rangesLayer->setNeedsDisplay();
}

void BRValueRangesViewController::mouseDragged(const InputEvent& event)
{
    if (!m_preferences->isInteractive()) return;
    if (!m_mouseDivider) {
        stopAutoAdjustingMinMax();
        return;
    }
    BRValueRangeDivider& divider = *m_mouseDivider;
    const Point p = event.location;
    const double dx = p.x - m_mousePoint.x;
    const double c = divider.layer()->frame().midX();
    double delta = 0.0;
    // The divider follows when the pointer is beyond its centre on one side and still moving to
    // that side. After an overshoot to 130 with the centre held at 100, coming back to 120 gives
    // 0; leftward movement counts once the pointer has passed the centre.
    if (p.x < c && p.x < m_mouseMovementPoint.x)
        delta = std::min(dx, 0.0);
    else if (p.x > c && p.x > m_mouseMovementPoint.x)
        delta = std::max(dx, 0.0);
    if (delta == 0) {
        m_mousePoint.x = p.x;
        m_mouseMovementPoint = p;
        return;
    }
    if (divider.isFixed()) divider.setNudge(delta > 0 ? 1 : -1);
    int direction = 0;
    const double moved = movePositionOfDividerByDeltaX(divider, delta, false, event.hasModifier(ModifierControl),
                                                       event.hasModifier(ModifierShift), &direction);
    // The anchor stays behind by what the divider did not cover: with delta 10 and moved 6 it lies
    // 4 behind the pointer, and those 4 points count in the next event.
    m_mousePoint.x = p.x - (delta - moved);
    if (direction != 0 && m_preferences->autoAdjustBoundaryValues()) {
        startAutoAdjustingDivider(&divider, direction);
        m_mouseMovementPoint = p;
        return;
    }
    m_mouseMovementPoint = p;
    stopAutoAdjustingMinMax();
}

void BRValueRangesViewController::mouseUp(const InputEvent& event)
{
    if (!m_preferences->isInteractive()) return;
    stopAutoAdjustingMinMax();
    dividerDraggingEndedOnDivider(event.hasModifier(ModifierOption) ? nullptr : dividerForPoint(event.location));
}

void BRValueRangesViewController::mouseMovedOverDivider(BRValueRangeDivider* divider)
{
    if (m_mouseDivider && m_mouseDivider != divider && m_mouseDivider != m_keyboardDivider)
        m_mouseDivider->setHighlit(false);
    m_mouseDivider = divider;
    if (divider) divider->setHighlit(true);
}

void BRValueRangesViewController::mouseMovedAway()
{
    if (m_mouseDivider && m_mouseDivider != m_keyboardDivider) m_mouseDivider->setHighlit(false);
    m_mouseDivider = nullptr;
}

void BRValueRangesViewController::mouseMoved(const InputEvent& event)
{
    if (!m_preferences->isInteractive()) return;
    BRValueRangeDivider* divider = event.hasModifier(ModifierOption) ? nullptr : dividerForPoint(event.location);
    BRValueRange* range = nullptr;
    if (divider) {
        mouseMovedOverDivider(divider);
    } else {
        mouseMovedAway();
        range = rangeForPoint(event.location);
        if (range) m_highlitRange = range;
    }
    // When permanentlyHighlightClickedRange is set, the last highlighted range stays while the
    // pointer is over a divider or outside the ranges.
    if ((!range || divider) && !m_preferences->permanentlyHighlightClickedRange()) m_highlitRange = nullptr;
}

void BRValueRangesViewController::mouseExited(const InputEvent&)
{
    if (!m_preferences->isInteractive()) return;
    stopAutoAdjustingMinMax();
    // A divider being dragged is kept, so the drag goes on outside the bar.
    if (m_mouseDivider && !m_mouseDivider->dragging()) {
        m_mouseDivider->setHighlit(false);
        m_mouseDivider = nullptr;
    }
}

// ---------------------------------------------------------------- keyboard

bool BRValueRangesViewController::acceptsFirstResponder(FocusReason reason) const
{
    return m_preferences->isInteractive() && (reason == FocusReason::Tab || reason == FocusReason::BackTab);
}

bool BRValueRangesViewController::becomeFirstResponder(FocusReason reason)
{
    if (!m_preferences->isInteractive()) return false;
    // With no keyboard divider yet, Tab enters at the first divider and BackTab at the last. A bar
    // without dividers still takes the focus.
    moveToNextKeyboardDividerWithDirection(reason == FocusReason::BackTab ? -1 : 1);
    m_focused = true;
    m_containerLayer->setNeedsDisplay();
    return true;
}

void BRValueRangesViewController::resignFirstResponder()
{
    if (m_keyboardDivider) {
        m_keyboardDivider->setFocused(false);
        m_keyboardDivider->setDragging(false);
        m_keyboardDivider = nullptr;
    }
    m_focused = false;
    m_containerLayer->setNeedsDisplay();
}

void BRValueRangesViewController::setKeyboardDivider(BRValueRangeDivider* divider)
{
    if (m_keyboardDivider && m_keyboardDivider != divider) {
        m_keyboardDivider->setHighlit(false);
        m_keyboardDivider->setFocused(false);
        m_keyboardDivider->setDragging(false);
    }
    m_keyboardDivider = divider;
    if (divider) {
        divider->setFocused(true);
        divider->setDragging(true);
    }
}

bool BRValueRangesViewController::moveToNextKeyboardDividerWithDirection(int direction)
{
    BRValueRangeDivider* next = nullptr;
    if (m_keyboardDivider) {
        const int index = indexOfDivider(m_keyboardDivider) + direction;
        if (index >= 0 && index < int(m_dividers.size())) next = m_dividers[size_t(index)].get();
    } else if (!m_dividers.empty()) {
        next = direction >= 1 ? m_dividers.front().get() : m_dividers.back().get();
    }
    // Past either end next is null: the keyboard divider is cleared, and false tells the caller
    // that there was no divider to go to.
    setKeyboardDivider(next);
    return next != nullptr;
}

bool BRValueRangesViewController::moveKeyboardDividerWithDirection(int direction, const InputEvent& event)
{
    if (!m_keyboardDivider) return false;
    BRValueRangeDivider& divider = *m_keyboardDivider;
    int ignored = 0;
    // One arrow press asks for 1 point. adjustDelta is true here, unlike in a drag, so with
    // integer values that point becomes at least a whole unit: on a 0 to 100 scale 400 wide, 0.25
    // becomes 1.
    const double moved = movePositionOfDividerByDeltaX(divider, direction, true, event.hasModifier(ModifierControl),
                                                       event.hasModifier(ModifierShift), &ignored);
    if (moved == 0) return false;
    if (divider.isFixed()) {
        // A short bump shows that the end of the scale changed.
        auto keep = std::static_pointer_cast<BRValueRangeDivider>(divider.shared_from_this());
        Transaction::begin();
        Transaction::setAnimationDuration(kBumpDuration);
        // keep holds the divider until the bump has run back, even if the bar drops it in between.
        Transaction::setCompletionBlock([keep] {
            Transaction::begin();
            Transaction::setAnimationDuration(kBumpDuration);
            keep->setNudge(0);
            Transaction::commit();
        });
        divider.setNudge(direction);
        Transaction::commit();
    }
    return true;
}

bool BRValueRangesViewController::keyDown(const InputEvent& event)
{
    if (!m_preferences->isInteractive()) return false;
    const char16_t key = event.keyCharacter();
    if (key == FunctionKey::RightArrow) return moveKeyboardDividerWithDirection(1, event);
    if (key == FunctionKey::LeftArrow) return moveKeyboardDividerWithDirection(-1, event);
    return false;
}

bool BRValueRangesViewController::insertTab() { return moveToNextKeyboardDividerWithDirection(1); }

bool BRValueRangesViewController::insertBacktab() { return moveToNextKeyboardDividerWithDirection(-1); }

void BRValueRangesViewController::windowDidBecomeKey(bool key)
{
    m_windowKey = key;
    m_containerLayer->setNeedsDisplay();
    // Gaining the key state raises the keyboard divider again if the bar has the focus. Losing it
    // lowers the divider but keeps m_keyboardDivider, so the same one returns.
    if (key && !m_focused) return;
    if (m_keyboardDivider) {
        m_keyboardDivider->setFocused(key);
        m_keyboardDivider->setDragging(key);
    }
}
