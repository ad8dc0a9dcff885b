// The unit's answers to the pointer (the day-number tab), the fade of the other days while one is
// marked, and the flash that points out a day.
#include "BRFramework/calendar/BRCalendarUnitController.h"

#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using platform::Layer;
using platform::Point;
using platform::Transaction;

// ---- the day-number tab -------------------------------------------------------------------------

void BRCalendarUnitController::removeActionHighlight()
{
    // The delayed block must be cancelled as well as the visible state; left pending, it would
    // mark its day after the highlight had been removed.
    m_pendingHighlight.cancel();
    m_pendingHighlight = {};
    if (m_actionHighlight) m_actionHighlight->setHighlightState(BRCalendarHighlightNone);
    m_actionHighlight = nullptr;
}

void BRCalendarUnitController::setActionHighlightAtPoint(Point point, BRCalendarDayLayer& dayLayer)
{
    // m_actionHighlight is set when the delay has run, so a repeated call for the same day before
    // that cancels the pending block and starts the delay again. The state is chosen from the
    // point given now, not from where the pointer is later.
    if (!preferences()->supportsDayHighlight() || m_actionHighlight == &dayLayer) return;
    removeActionHighlight();
    if (dayLayer.dateOutsideUnitRange()) return;
    const int32_t state =
        dayLayer.highlightBounds().contains(point) ? BRCalendarHighlightHovered : BRCalendarHighlightShown;
    // The block may outlive the unit or the day, for example when makeDaysAndLayout drops layers,
    // so it holds both weakly and does nothing if either is gone.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    std::weak_ptr<Layer> weakDay = dayLayer.weak_from_this();
    m_pendingHighlight = platform::MainQueue::after(kHighlightDelay, [weakSelf, weakDay, state] {
        const auto self = std::static_pointer_cast<BRCalendarUnitController>(weakSelf.lock());
        const auto day = std::static_pointer_cast<BRCalendarDayLayer>(weakDay.lock());
        if (!self || !day) return;
        day->setHighlightState(state);
        self->m_actionHighlight = day.get();
    });
}

void BRCalendarUnitController::respondToMouseMove(Point point, BRCalendarDayLayer& dayLayer)
{
    if (!preferences()->supportsDayHighlight() || m_actionHighlight != &dayLayer) return;
    if (dayLayer.highlightState() == BRCalendarHighlightNone) return;
    dayLayer.setHighlightState(dayLayer.highlightBounds().contains(point) ? BRCalendarHighlightHovered
                                                                          : BRCalendarHighlightShown);
}

bool BRCalendarUnitController::respondToClickOrTap(Point point, BRCalendarDayLayer& dayLayer)
{
    if (!preferences()->supportsDayHighlight() || m_actionHighlight != &dayLayer) return false;
    if (dayLayer.highlightState() == BRCalendarHighlightNone || !dayLayer.highlightBounds().contains(point))
        return false;
    dayLayer.setHighlightState(BRCalendarHighlightPressed);
    return true;
}

bool BRCalendarUnitController::respondToClickOrTapEnd(Point point, BRCalendarDayLayer& dayLayer)
{
    if (!preferences()->supportsDayHighlight() || m_actionHighlight != &dayLayer) return false;
    // The pressed state ends wherever the release happens; the result tells the caller whether it
    // was still on the tab.
    const bool inside = dayLayer.highlightBounds().contains(point);
    dayLayer.setHighlightState(inside ? BRCalendarHighlightHovered : BRCalendarHighlightShown);
    return inside;
}

// ---- activation and flash -----------------------------------------------------------------------

void BRCalendarUnitController::activateLayer(const BRCalendarDayLayer* dayLayer, double opacity)
{
    Transaction::begin();
    Transaction::setAnimationDuration(kActivationDuration);
    // A null layer matches no day, so all take the given opacity; with an opacity of 1 that undoes
    // an earlier fade. Days already at their target are not touched.
    for (const auto& day : m_dayLayers) {
        const double target = day.get() == dayLayer ? 1.0 : opacity;
        if (day->opacity() != target) day->setOpacity(target);
    }
    Transaction::commit();
}

namespace {

// Swell and shrink factors of the flash; after the last the day returns to its own size.
constexpr double kFlashFactors[] = {1, -1, 2, -2, 3, -3, 5, -5};
constexpr int kFlashSteps = int(std::size(kFlashFactors));

// Each step's completion block starts the next one. The step after the last factor sets the
// identity transform and no block, which ends the chain, as does a layer that has gone away.
void flashStep(const std::weak_ptr<Layer>& weakLayer, int step)
{
    const platform::LayerPtr layer = weakLayer.lock();
    if (!layer) return;
    platform::Transform3D transform;
    if (step < kFlashSteps) {
        const double f = kFlashFactors[step];
        const double w = layer->bounds().size.width, h = layer->bounds().size.height;
        const double m = std::max(w, h);
        if (m > 0) {
            // For a longer side of 100 the first swell is min(25, 14) / 1 = 14, a scale of 1.14,
            // and the first shrink is 8, a scale of 0.92. The factor 5 leaves 2.8.
            const double e = std::min(0.25 * m, f > 0 ? 14.0 : 8.0) / std::abs(f);
            const double scale = f > 0 ? 1 + e / m : 1 - e / m;
            // The days are anchored at their origin, so scaling alone would move the centre.
            // Shifting back by half the change holds it: a side of 100 that grows by 14 moves by
            // -7.
            const double sign = f > 0 ? -1.0 : 1.0;
            transform = platform::Transform3D::makeScale(scale, scale)
                            .concat(platform::Transform3D::makeTranslation(sign * w / m * e / 2, sign * h / m * e / 2));
        }
    }
    Transaction::begin();
    Transaction::setAnimationDuration(BRCalendarUnitController::kFlashStepDuration);
    Transaction::setAnimationTimingFunction(platform::TimingFunction::named(platform::TimingFunction::Name::EaseInEaseOut));
    if (step < kFlashSteps) Transaction::setCompletionBlock([weakLayer, step] { flashStep(weakLayer, step + 1); });
    layer->setTransform(transform);
    Transaction::commit();
}

} // namespace

void BRCalendarUnitController::flashDayLayer(const BRCalendarDayLayerPtr& dayLayer)
{
    if (dayLayer) flashStep(dayLayer, 0);
}

void BRCalendarUnitController::flashDayForDate(Date date)
{
    // Day layers run in ascending date order, so the last match is the nearest day at or before
    // the date. A date past the unit flashes its last day, and one before it flashes nothing.
    BRCalendarDayLayerPtr latest;
    for (const auto& day : m_dayLayers) {
        if (!day->dateOutsideUnitRange() && day->date() <= date) latest = day;
    }
    flashDayLayer(latest);
}
