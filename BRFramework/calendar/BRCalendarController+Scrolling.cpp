// The calendar controller's scrolling: unit dates, reference units, inserting units, animated
// scrolls and snaps, drags and trackpad deltas, and showing a date.
#include "BRFramework/calendar/BRCalendarController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using platform::Calendar;
using platform::Date;
using platform::Rect;

namespace {

// Without a current configuration the spacing counts as 0, so the row and offset arithmetic below
// still works, with the units touching.
double unitSpacing(const BRCalendarPreferences& preferences)
{
    const auto configuration = preferences.currentConfiguration();
    return configuration ? configuration->metrics().unitSpacing : 0.0;
}

} // namespace

// ---- unit dates ---------------------------------------------------------------------------------

Date BRCalendarController::unitReferenceDateRelativeToDate(Date date, int offset) const
{
    // Offsets count places down the list, not time: insertUnits passes 1 for the first unit below
    // its reference and -1 for the last one above. Flipping the sign here is what lets the callers
    // ignore the date order. Mini mode steps by months, as month mode does.
    if (preferences()->orderedDescending()) offset = -offset;
    const unsigned unit = preferences()->displayMode() == BRCalendarDisplayModeWeek ? BRDateUnitWeek : BRDateUnitMonth;
    return dateBySubtractingUnits(date, unit, offset, *m_formatters.calendar);
}

int BRCalendarController::numberOfUnitsFromDate(Date from, Date to) const
{
    const Calendar& calendar = *m_formatters.calendar;
    if (preferences()->displayMode() == BRCalendarDisplayModeWeek) {
        // Whole weeks between the weeks' first days (an hour of daylight saving either way).
        const double seconds = calendar.startOfWeek(to).timeIntervalSinceDate(calendar.startOfWeek(from));
        // Rounding absorbs the odd hour: a week that is an hour short has 601200 seconds, 0.994 of
        // a week, which truncation would turn into 0.
        return std::abs(int(std::lround(seconds / (7 * 86400.0))));
    }
    // Months are numbered through the years so that a year's end needs no special case: November
    // 2023 is 24287 and February 2024 is 24290, three units apart. The result has no sign; the
    // direction comes from scrollDirectionForTargetDate.
    const auto months = [&](Date date) {
        return calendar.component(Calendar::Year, date) * 12 + calendar.component(Calendar::Month, date);
    };
    return std::abs(months(to) - months(from));
}

int BRCalendarController::numberOfRowsFromDate(Date from, Date to) const
{
    // Rounds up to whole rows: 7 units in 3 columns give (7 + 2) / 3 = 3 rows, and 0 units give 0.
    // The lower bound of 1 keeps the division valid.
    const int columns = std::max(1, currentUnitGrid().columns);
    return (numberOfUnitsFromDate(from, to) + columns - 1) / columns;
}

// ---- reference units ----------------------------------------------------------------------------

BRCalendarUnitControllerPtr BRCalendarController::referenceUnitForScrollDirection(int direction, bool inUnitsFrame) const
{
    // Direction -1 yields the first unit that counts as visible and 1 the last. This relies on
    // m_units being ordered from top left to bottom right. The result is null for other directions
    // or when no unit counts.
    if (direction != -1 && direction != 1) return nullptr;
    const Rect frame = inUnitsFrame ? m_unitsFrame : currentVisibleUnitsFrame();
    const auto configuration = preferences()->currentConfiguration();
    const bool halfMustShow = configuration && configuration->metrics().autoAdjustUnitsToFillClientHeight;
    const auto counts = [&](const BRCalendarUnitController& unit) {
        const Rect f = unit.frame();
        // Where units are fitted to the height, a unit also needs its middle at or above the lower
        // edge. With the edge at 0 and a height of 100, a unit starting at -40 counts and one
        // starting at -60 does not.
        return f.intersects(frame) && (!halfMustShow || f.minY() + 0.5 * f.size.height >= frame.minY());
    };
    BRCalendarUnitControllerPtr last;
    for (const auto& unit : m_units) {
        if (counts(*unit)) {
            if (direction < 0) return unit;
            last = unit;
        } else if (last) {
            // The visible units form one run in the ordered list, so the first miss after a hit
            // ends the search.
            break;
        }
    }
    return last;
}

void BRCalendarController::insertUnits(int direction, Date referenceDate, const Rect& referenceFrame, int rows,
                                       int startRow)
{
    const BRCalendarUnitGrid grid = currentUnitGrid();
    const double w = grid.unitSize.width, h = grid.unitSize.height, s = unitSpacing(*preferences());
    const int n = grid.columns;
    // Rows before startRow are left out, yet the dates still count from the reference. The
    // positions subtract startRow, so the first row made lies directly next to referenceFrame
    // however far away its dates are.
    for (int r = startRow; r < rows; ++r) {
        for (int c = 0; c < n; ++c) {
            // With 3 columns, the first row below gets offsets 1, 2, 3 and the first row above
            // gets -3, -2, -1, so both read from left to right in list order.
            const int offset = direction > 0 ? r * n + c + 1 : -(r * n + n - c);
            const Date date = unitReferenceDateRelativeToDate(referenceDate, offset);
            const bool shown = std::any_of(m_units.begin(), m_units.end(), [date](const BRCalendarUnitControllerPtr& unit) {
                return unit->referenceDate() == date;
            });
            // A date already on display keeps its unit; a second one would put the same date in
            // m_units twice.
            if (shown) continue;
            const double x = m_unitsFrame.minX() + c * (w + s);
            if (direction > 0) {
                const double y = referenceFrame.minY() - (h + s) * (r + 1 - startRow);
                m_units.push_back(makeUnit(Rect(x, y, w, h), date, false));
            } else {
                const double y = referenceFrame.maxY() + s + (h + s) * (r - startRow);
                // At index c: the list stays ordered top-left to bottom-right.
                const auto unit = makeUnit(Rect(x, y, w, h), date, false);
                // Each further row above goes in front of the row inserted before it. The index is
                // capped at the list's size because skipped dates can leave the list shorter than
                // c.
                m_units.insert(m_units.begin() + std::min<ptrdiff_t>(c, ptrdiff_t(m_units.size())), unit);
            }
        }
    }
}

// ---- animated scrolling -------------------------------------------------------------------------

bool BRCalendarController::autoScrollWithDirection(int direction, double offset, int rows, int startRow,
                                                   Completion completion)
{
    // False means that another scroll is running and this request, with its completion, is
    // dropped. True does not promise movement: without a reference unit nothing is started and the
    // completion is not called.
    if (m_scrollInProgress) return false;
    const auto reference = referenceUnitForScrollDirection(direction, false);
    if (!reference) return true;
    m_scrollInProgress = true;
    // The completion block keeps this number. A later scroll or stopScrolling changes the member,
    // so a block from an earlier scroll recognises itself as outdated.
    const uint64_t generation = ++m_scrollGeneration;
    {
        // The new units must be in place without animation before the slide, because the loop
        // below moves them together with the old ones.
        platform::QuietTransaction quiet;
        insertUnits(direction, reference->referenceDate(), reference->frame(), rows, startRow);
    }
    // A quarter of a second per row, held between 0.25 and 0.5: a snap with 0 rows takes 0.25, and
    // 2 or more rows take 0.5.
    const double duration = std::min(std::max((rows - startRow) * 0.25, 0.25), 0.5);
    const std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    platform::Transaction::setCompletionBlock([weakSelf, generation, completion = std::move(completion)] {
        const auto self = std::static_pointer_cast<BRCalendarController>(weakSelf.lock());
        // A scroll stopped on the way (a layout took over) finishes nothing.
        if (!self || generation != self->m_scrollGeneration || !self->m_scrollInProgress) return;
        self->finishScroll(completion);
    });
    for (const auto& unit : m_units) unit->offsetFrame(0, offset, true, duration);
    platform::Transaction::commit();
    return true;
}

void BRCalendarController::finishScroll(Completion completion)
{
    // The order matters. updateReferenceDate picks a unit by its index, which is right only after
    // the offscreen units have left the list. The flag falls before the completion runs, so the
    // completion can start another scroll.
    cleanupUnits();
    updateReferenceDate();
    m_scrollInProgress = false;
    if (completion) completion();
}

void BRCalendarController::stopScrolling()
{
    // The generation moves first: removing the animations ends the scroll's transaction.
    ++m_scrollGeneration;
    m_scrollInProgress = false;
    for (const auto& unit : m_units) unit->stopAnimations();
    for (const auto& unit : m_unitCache) unit->stopAnimations();
}

bool BRCalendarController::scrollWithDirection(int direction, int rows, Completion completion)
{
    const BRCalendarUnitGrid grid = currentUnitGrid();
    const double s = unitSpacing(*preferences());
    // A long jump inserts only the last screenful of rows.
    const int startRow = std::max(0, rows - grid.topRows - grid.rows);
    const double offset = std::trunc((rows - startRow) * (s + grid.unitSize.height) * direction);
    return autoScrollWithDirection(direction, offset, rows, startRow, std::move(completion));
}

int BRCalendarController::scrollDirectionForTargetDate(Date target, Date& referenceDate, Rect& referenceFrame) const
{
    const auto top = referenceUnitForScrollDirection(-1, true);
    const auto bottom = referenceUnitForScrollDirection(1, true);
    // With no unit in the units' frame the result is 0 and both output arguments stay untouched.
    if (!top || !bottom) return 0;
    const bool descending = preferences()->orderedDescending();
    // Reference dates mark the start of a unit, so a target inside the bottom unit can still give
    // a direction: 20 March is after 1 March. scrollToDate then counts 0 rows and does not move.
    const bool up = descending ? target > top->referenceDate() : target < top->referenceDate();
    const bool down = descending ? target < bottom->referenceDate() : target > bottom->referenceDate();
    const auto& reference = up ? top : bottom;
    referenceDate = reference->referenceDate();
    referenceFrame = reference->frame();
    return up ? -1 : down ? 1 : 0;
}

void BRCalendarController::scrollToDate(std::optional<Date> date, Completion completion)
{
    if (!date) return;
    Date referenceDate;
    Rect referenceFrame;
    const int direction = scrollDirectionForTargetDate(*date, referenceDate, referenceFrame);
    if (direction != 0) {
        const int rows = numberOfRowsFromDate(referenceDate, *date);
        if (rows != 0) {
            // When the reference unit is itself cut off at the lower edge, one more row is added
            // to make up for its missing part.
            scrollWithDirection(direction, isFramePartiallyCutOffAndNotAtTop(referenceFrame) ? rows + 1 : rows,
                                std::move(completion));
            return;
        }
    }
    // Nothing has to move, so the completion runs at once, before this call returns. scrollToToday
    // relies on this to flash a day that is already shown.
    if (completion) completion();
}

void BRCalendarController::scrollToUnitContainingDate(Date date)
{
    if (const auto unit = unitForDate(date)) makeUnitFullyVisible(*unit);
    else scrollToDate(date);
}

void BRCalendarController::makeUnitFullyVisible(const BRCalendarUnitController& unit)
{
    // Only a unit cut off at the lower edge causes a scroll; one cut off at the upper edge is left
    // as it is.
    if (isFramePartiallyCutOffAndNotAtTop(unit.frame())) scrollDown();
}

bool BRCalendarController::isFramePartiallyCutOffAndNotAtTop(const Rect& frame) const
{
    const auto configuration = preferences()->currentConfiguration();
    const double margin = configuration ? configuration->metrics().unitMargin : 0.0;
    // The y axis points up. The unit must reach below the units' frame by more than the margin
    // while its top lies under the frame's top. A unit aligned with the top fails the second test,
    // as scrolling down would push its beginning out of view.
    return m_unitsFrame.minY() > margin + frame.minY() && m_unitsFrame.maxY() > frame.maxY();
}

// ---- drags and trackpad -------------------------------------------------------------------------

void BRCalendarController::addToScrollOffset(double delta)
{
    if (m_units.empty()) return;
    const double h = m_units.front()->frame().size.height;
    // One event moves by at most one unit height, so the single row inserted below is enough to
    // cover it. Rounding keeps the frames on whole steps; a delta of 0.4 becomes 0 and is dropped.
    const double c = std::round(std::clamp(delta, -h, h));
    if (c == 0) return;
    const int direction = c < 0 ? -1 : 1;
    if (!referenceUnitForScrollDirection(direction, false)) return;
    const double s = unitSpacing(*preferences());
    const Rect visible = currentVisibleUnitsFrame();
    // The row beyond the outermost unit, so that no gap opens behind a unit only partly shown.
    const auto& outermost = direction > 0 ? m_units.back() : m_units.front();
    const Rect moved = outermost->frame().offsetBy(0, c);
    platform::QuietTransaction quiet;
    // The row is inserted before the move, at positions taken from the unmoved frame, and then
    // shifts with the others. With the visible edge at 0, a unit at 5, a spacing of 10 and a delta
    // of 20, the gap would start at 15, so a row is needed.
    if (direction > 0 && moved.minY() - s > visible.minY())
        insertUnits(1, outermost->referenceDate(), outermost->frame(), 1, 0);
    else if (direction < 0 && visible.maxY() > moved.maxY() + s)
        insertUnits(-1, outermost->referenceDate(), outermost->frame(), 1, 0);
    for (const auto& unit : m_units) unit->offsetFrame(0, c, false, 0);
    // The units go to the cache without being cleaned up, so makeUnit can take them again while
    // the drag goes on. finishScroll empties the cache later.
    moveOffscreenUnitsToCache();
    m_dragScrollOffset += c;
    m_dragScrollDirection = direction;
}

void BRCalendarController::finalizeUnitDrag()
{
    m_dragScrollDirection = 0;
    const auto top = topUnit();
    if (!top) return;
    const Rect frame = top->frame();
    // The part of the top unit that lies above the units' frame; it is negative when the unit
    // hangs below the line.
    const double e = frame.maxY() - m_unitsFrame.maxY();
    // Already in line: nothing to slide (and no scroll to hold up the keys).
    if (e == 0 || frame.size.height <= 0) return;
    // The nearer row wins. With height 100, spacing 10 and the line at 500, a unit topping at 530
    // slides back by 30. One topping at 570 has its lower edge at 470, so everything moves up 10 +
    // 30 = 40, which brings the next row's top from 460 to 500.
    if (e / frame.size.height < 0.5)
        autoScrollWithDirection(-1, -e, 0, 0, {});
    else
        autoScrollWithDirection(1, unitSpacing(*preferences()) + (m_unitsFrame.maxY() - frame.minY()), 1, 0, {});
}

void BRCalendarController::performFinalizeUnitDrag()
{
    m_pendingSnap = {};
    m_dragInProgress = false;
    finalizeUnitDrag();
}

void BRCalendarController::cancelPendingSnap()
{
    // A snap waits in two stages, first the look-ahead and then the delayed snap. Either may be
    // pending, so both are cancelled.
    m_lookAhead.cancel();
    m_lookAhead = {};
    m_pendingSnap.cancel();
    m_pendingSnap = {};
}

bool BRCalendarController::scrollWheel(const platform::InputEvent& event)
{
    if (!event.hasPreciseScrollingDeltas) {
        if (event.scrollingDeltaY == 0) return false;
        // Wheels without precise deltas scroll by whole rows, rounded up so that a delta of 0.3
        // still moves one row.
        const int rows = int(std::ceil(std::abs(event.scrollingDeltaY)));
        scrollWithDirection(event.scrollingDeltaY > 0 ? -1 : 1, rows);
        return true;
    }
    // Events during an animated scroll are consumed without effect, as moving the units by hand
    // would disturb the running slide.
    if (m_scrollInProgress) return true;
    // Each precise event withdraws the waiting snap first. Only the end of a gesture, the end of
    // its momentum or an event without phases arranges a new one, so no snap comes in the middle
    // of a drag.
    cancelPendingSnap();
    if (event.scrollingDeltaY != 0) {
        m_dragInProgress = true;
        addToScrollOffset(-event.scrollingDeltaY);
    }
    const std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The queued blocks hold the controller weakly: a waiting snap does not keep it alive and does
    // nothing once it is gone.
    const auto scheduleSnap = [weakSelf](double delay) {
        const auto self = std::static_pointer_cast<BRCalendarController>(weakSelf.lock());
        if (!self) return;
        self->m_pendingSnap = platform::MainQueue::after(delay, [weakSelf] {
            if (const auto owner = std::static_pointer_cast<BRCalendarController>(weakSelf.lock()))
                owner->performFinalizeUnitDrag();
        });
    };
    if (event.momentumPhase == platform::EventPhase::Ended) {
        performFinalizeUnitDrag();
    } else if (event.phase == platform::EventPhase::Ended) {
        // Momentum may follow: a scroll event within the look-ahead cancels it; else the snap
        // comes kSnapDelay after this event.
        m_lookAhead = platform::MainQueue::after(kMomentumLookAhead, [weakSelf, scheduleSnap] {
            if (const auto self = std::static_pointer_cast<BRCalendarController>(weakSelf.lock())) {
                self->m_lookAhead = {};
                // The look-ahead has already used part of the wait, so only the rest is scheduled
                // and the total remains kSnapDelay.
                scheduleSnap(kSnapDelay - kMomentumLookAhead);
            }
        });
    } else if (event.phase == platform::EventPhase::None && event.momentumPhase == platform::EventPhase::None) {
        // No phases at all (common under X11): every event re-arms the snap.
        scheduleSnap(kSnapDelay);
    }
    return true;
}
