// The layout pass of the area tree: sub-area frames by weight in whole points, the leaves' scope
// bar, fade strip and series frames, the display controllers' fitting (shared horizontal axes,
// unified zero lines, one vertical axis width among sibling leaves), and the layers moved into
// place.
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartAreaRoot.h"
#include "BRFramework/chart/BRChartHost.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace platform;

namespace {

constexpr double kTopFadeHeight = 6.0;

bool controllerIsPie(const BRChartSeriesDisplayController& controller)
{
    return controller.series()->displayType() == BRChartDisplayTypePie;
}

} // namespace

double BRChartArea::dividerWidth() const { return preferences()->areaDividerWidth(); }

void BRChartArea::layout(bool withoutAnimation) { positionLayers(withoutAnimation, false); }

void BRChartArea::positionLayers(bool withoutAnimation, bool finalizeIfNecessary)
{
    bool laidOutLeaf = false;
    // Taken before the pass for comparison with what the leaves need afterwards. The areas are
    // divided again at most once, so the pass cannot go round endlessly.
    const std::vector<double> needed = leafHeightsNeeded();
    BRChartAxisWidths widths = layoutSubareasOrComponents(&laidOutLeaf);
    // What a leaf needs is measured by the pass itself (its scope bar, axes and legend at its new
    // width): a pass that changed it divides the areas again by what they need now.
    if (!m_areas.empty() && leafHeightsNeeded() != needed) widths = layoutSubareasOrComponents(&laidOutLeaf);
    // Leaves below another area were already fitted by layoutSubareasOrComponents of that area.
    // Only a leaf laid out on its own, such as the incoming area of a carousel rotation, has to be
    // fitted here with its own widths.
    if (finalizeIfNecessary && laidOutLeaf) finalizeLayoutComponentsUsingVerticalAxisWidth(widths);
    // Follows the last fitting and precedes applyLayout, so content is prepared for the final
    // frames before the layers move.
    prepareFittedContent();
    applyLayout(withoutAnimation);
    applyLayoutAnimations();
    if (BRChartAreaRoot* root = mainArea()) root->chartHost().areaTreeDidLayOut();
}

double BRChartArea::minimumReadableHeight() const
{
    if (m_areas.empty()) return leafHeightNeeded();
    double height = 0.0;
    for (const auto& area : m_areas) {
        const double needed = area->minimumReadableHeight();
        // Stacked sub-areas add up, while those side by side need only the tallest one's height.
        // Two stacked leaves needing 120 and 150 with a divider of 1 need 271.
        height = m_splitSubareasVertically ? height + needed : std::max(height, needed);
    }
    if (m_splitSubareasVertically) height += double(m_areas.size() - 1) * dividerWidth();
    return height;
}

double BRChartArea::leafHeightNeeded() const
{
    if (m_displayControllers.empty()) return 0.0;
    // Uses the width and scope bar height of the latest layout, so the result can change during a
    // pass; positionLayers compares for that reason.
    const double width = m_frame.width();
    double content = 0.0;
    for (const auto& controller : m_displayControllers)
        content = std::max(content, controller->minimumFrameHeightForPlotHeight(kMinimumPlotHeight, width));
    // The bar shows only in a leaf more than three times its height.
    const double bar = !preferences()->hidesLegend() && m_scopeBar ? m_scopeFrame.height() : 0.0;
    // The extra point satisfies the strict comparison in layoutAreaComponents: a bar of 30 needs a
    // leaf of 91, as at 90 it would not be less than a third.
    return std::ceil(std::max({kMinimumReadableHeight, content + bar, 3.0 * bar + 1.0}));
}

std::vector<double> BRChartArea::leafHeightsNeeded() const
{
    std::vector<double> heights;
    const std::function<void(const BRChartArea&)> collect = [&](const BRChartArea& area) {
        // Leaves are gathered in tree order, so two lists from the same tree can be compared
        // element by element.
        if (area.m_areas.empty()) heights.push_back(area.leafHeightNeeded());
        for (const auto& sub : area.m_areas) collect(*sub);
    };
    collect(*this);
    return heights;
}

// Works down the tree: a leaf measures itself and returns its axis widths, while an area with
// sub-areas divides its frame first, because the leaves measure against it. Only a leaf sets the
// flag, which tells its parent that there are controllers to fit.
BRChartAxisWidths BRChartArea::layoutSubareasOrComponents(bool* laidOutLeaf)
{
    if (m_areas.empty()) {
        layoutAreaComponents();
        const BRChartAxisWidths widths = layoutSeriesControllerComponents();
        if (laidOutLeaf) *laidOutLeaf = true;
        return widths;
    }
    layoutSubareas();
    bool leafBelow = false;
    BRChartAxisWidths widest;
    for (const auto& area : m_areas) {
        const BRChartAxisWidths w = area->layoutSubareasOrComponents(&leafBelow);
        widest.normal = std::max(widest.normal, w.normal);
        widest.pie = std::max(widest.pie, w.pie);
    }
    // Direct sub-areas are fitted only after all were measured, as each gets the widest axis among
    // them. Pies keep a width of their own, so they neither widen the other axes nor are widened
    // by them.
    if (leafBelow)
        for (const auto& area : m_areas) area->finalizeLayoutComponentsUsingVerticalAxisWidth(widest);
    // Empty widths go up, so the common width stays among siblings and does not reach the levels
    // above.
    return {};
}

// Divides `usable` by weight in whole points while respecting minimums. Weights 1, 1, 2 over 400
// with minimums 150, 50, 50 first give 100, 100, 200; the first is held at 150, the others share
// 250 as 83 and 166, and the point left over makes the first 151. Mismatched lists or no usable
// extent give zeros.
std::vector<double> BRChartArea::subareaExtents(const std::vector<double>& weights, double usable,
                                                const std::vector<double>& minimums)
{
    const size_t n = weights.size();
    std::vector<double> sizes(n, 0.0);
    if (n == 0 || minimums.size() != n || !(usable > 0.0)) return sizes;
    double sum = 0.0;
    for (double weight : weights) sum += weight;
    // Without a positive finite sum of weights, all sub-areas count the same, which also avoids
    // dividing by zero.
    const bool equal = !(sum > 0.0) || !std::isfinite(sum);
    const auto weightOf = [&](size_t i) { return equal ? 1.0 : std::max(0.0, weights[i]); };
    double least = 0.0;
    for (double minimum : minimums) least += std::isfinite(minimum) ? std::max(0.0, minimum) : 0.0;
    // Minimums that do not fit together are scaled down in proportion: 300 and 500 in an extent of
    // 400 become 150 and 250.
    const double scale = least > usable ? usable / least : 1.0;
    const auto floorOf = [&](size_t i) {
        return std::isfinite(minimums[i]) ? std::trunc(std::max(0.0, minimums[i]) * scale) : 0.0;
    };

    // Sub-areas whose share falls below the floor are held at it; the others share the rest by
    // weight, and holding one may push another below: repeat until none is.
    std::vector<bool> held(n, false);
    // Each repeated round holds at least one more sub-area and none is ever released, so the loop
    // ends.
    for (bool changed = true; changed;) {
        changed = false;
        double free = usable, weight = 0.0;
        for (size_t i = 0; i < n; ++i) {
            if (held[i])
                free -= floorOf(i);
            else
                weight += weightOf(i);
        }
        for (size_t i = 0; i < n; ++i) {
            if (held[i]) continue;
            const double share = weight > 0.0 ? weightOf(i) / weight * free : 0.0;
            // Shares in this round use the free extent from its start; the effect of a new hold
            // shows only in the next round.
            if (share < floorOf(i)) {
                held[i] = true;
                changed = true;
            }
        }
        if (changed) continue;
        double used = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double share = held[i] ? floorOf(i) : (weight > 0.0 ? std::trunc(weightOf(i) / weight * free) : 0.0);
            sizes[i] = std::isfinite(share) && share > 0.0 ? share : 0.0;
            used += sizes[i];
        }
        double remainder = usable - used;
        // Rounding down loses less than a point per share; the whole points lost are handed out
        // one each from the front.
        for (size_t i = 0; i < n && remainder >= 1.0; ++i) {
            sizes[i] += 1.0;
            remainder -= 1.0;
        }
    }
    return sizes;
}

void BRChartArea::layoutSubareas()
{
    const size_t n = m_areas.size();
    if (n == 0) return;
    const double extent = m_splitSubareasVertically ? m_frame.height() : m_frame.width();
    // The dividers between the areas come off first, and the rest is made whole so that
    // whole-point sizes can fill it.
    const double usable = std::trunc(extent - double(n - 1) * dividerWidth());
    // Every sub-area keeps the minimum a divider keeps, or an equal share where the extent cannot
    // give every one that; stacked, each also keeps the height its series need to be readable.
    const double share =
        std::min(m_splitSubareasVertically ? kMinimumSplitHeight : kMinimumSplitWidth, std::trunc(usable / double(n)));
    std::vector<double> weights, minimums;
    weights.reserve(n);
    minimums.reserve(n);
    for (const auto& area : m_areas) {
        weights.push_back(area->m_space);
        // Only a stacked split can give an area more height, so the readable height counts there
        // alone. A share of 60 with a readable height of 140 gives a minimum of 140.
        minimums.push_back(m_splitSubareasVertically ? std::max(share, area->minimumReadableHeight()) : share);
    }
    const std::vector<double> sizes = subareaExtents(weights, usable, minimums);

    Point origin(0, 0);
    for (size_t i = 0; i < n; ++i) {
        Rect frame(origin.x, origin.y, m_frame.width(), m_frame.height());
        if (m_splitSubareasVertically) {
            frame.size.height = sizes[i];
            origin.y += sizes[i] + dividerWidth();
        } else {
            frame.size.width = sizes[i];
            origin.x += sizes[i] + dividerWidth();
        }
        // Frames are relative to this area, not to the whole chart, and span its full extent
        // across the split.
        m_areas[i]->m_frame = frame;
    }
}

void BRChartArea::layoutAreaComponents()
{
    // Everything is reset first, so a leaf without controllers or with a hidden legend keeps no
    // bar frame or fade from an earlier pass.
    m_scopeFrame = m_topFadeFrame = Rect();
    m_seriesDisplayFrame = Rect(0, 0, m_frame.width(), m_frame.height());
    m_scheduleScopeBarFadeIn = m_scheduleScopeBarFadeOut = false;
    if (m_displayControllers.empty()) return;

    if (!preferences()->hidesLegend() && m_scopeBar) {
        const Size bar = m_scopeBar->sizeInFrame(m_seriesDisplayFrame);
        if (bar.width > 0.0 && bar.height > 0.0) {
            const double height = m_seriesDisplayFrame.height();
            m_scopeFrame = m_seriesDisplayFrame;
            m_scopeFrame.size.height = bar.height;
            // The bar gets a strip only if it is lower than a third of the leaf; the series frame
            // then shrinks by its height. A bar of 30 fits at 91 but not at 90.
            if (bar.height < height / 3.0) {
                m_scopeFrame.origin.y = height - bar.height;
                m_seriesDisplayFrame.size.height -= bar.height;
                if (!m_scopeFrameCurrentlyVisible) m_scheduleScopeBarFadeIn = true;
            } else {
                // Too low a leaf puts the bar just beyond its edge and leaves the full height to
                // the series.
                m_scopeFrame.origin.y = height;
                if (m_scopeFrameCurrentlyVisible) m_scheduleScopeBarFadeOut = true;
            }
        }
    }
    // Computed after the bar has taken its strip, so the fade lies along the edge of the remaining
    // series frame.
    m_topFadeFrame = Rect(m_seriesDisplayFrame.minX(), m_seriesDisplayFrame.maxY() - kTopFadeHeight,
                          m_seriesDisplayFrame.width(), kTopFadeHeight);
}

bool BRChartArea::seriesControllerCanShareHorizontalAxis(const BRChartSeriesDisplayController& controller) const
{
    return !controllerIsPie(controller) && !controller.series()->useCustomTextLabelsOnXAxis();
}

BRChartDisplayControllerPtr BRChartArea::effectiveHorizontalAxisProviderForSeries(const BRChartSeries& series) const
{
    BRChartDisplayControllerPtr provider;
    double longest = -std::numeric_limits<double>::max();
    for (const auto& controller : m_displayControllers) {
        if (!seriesControllerCanShareHorizontalAxis(*controller)) continue;
        const BRChartSeries& s = *controller->series();
        // Only series with the same unit value and minimum increase can share an axis, and the one
        // with the most units provides it: of 30 and 90 units, the 90. The strict comparison lets
        // the first win a tie, so all matching series agree on one provider, which finds itself
        // and borrows from none.
        if (s.totalUnits() > longest && s.unitValue() == series.unitValue()
            && s.unitMinIncrease() == series.unitMinIncrease()) {
            provider = controller;
            longest = s.totalUnits();
        }
    }
    return provider;
}

BRChartAxisWidths BRChartArea::layoutSeriesControllerComponents()
{
    const Rect& frame = m_seriesDisplayFrame;
    for (const auto& controller : m_displayControllers) {
        // Old links are cleared in all controllers before any new one is made; clearing within the
        // loop below could erase a flag just set on a later provider.
        controller->setHorizontalAxisProvider(nullptr);
        controller->setProvidesEffectiveHorizontalAxis(false);
    }
    double axisHeight = 0.0;
    for (const auto& controller : m_displayControllers) {
        if (seriesControllerCanShareHorizontalAxis(*controller)) {
            const auto provider = effectiveHorizontalAxisProviderForSeries(*controller->series());
            if (provider && provider != controller) {
                controller->setHorizontalAxisProvider(provider);
                provider->setProvidesEffectiveHorizontalAxis(true);
            }
        }
        controller->prepareFitInFrame(frame);
        if (!controllerIsPie(*controller)) axisHeight = std::max(axisHeight, controller->horizontalAxis().height());
    }
    // Must come after every controller is prepared and before the vertical axes are measured,
    // since changing their ranges can change their widths.
    normalizeVerticalAxisZeroOffsets();
    BRChartAxisWidths widths;
    for (const auto& controller : m_displayControllers) {
        // All controllers get the tallest horizontal axis, pies included, so their plots start at
        // the same height.
        controller->resetHorizontalAxisHeight(axisHeight);
        controller->prepareVerticalAxisInFrame(frame);
        double& w = controllerIsPie(*controller) ? widths.pie : widths.normal;
        w = std::max(w, controller->verticalAxis().width());
    }
    return widths;
}

// Lines up the zero lines of the series in a leaf. With one common unit label, the axes get a
// joint range: 0 to 50 and -10 to 30 become -10 to 50. With differing labels the ranges cannot be
// merged, so the axes are moved to the mean zero offset instead.
void BRChartArea::normalizeVerticalAxisZeroOffsets()
{
    size_t candidates = 0, inside = 0;
    double lowest = 0.0, highest = 0.0, insideSum = 0.0;
    bool sameUnit = true;
    QString firstUnit;
    for (const auto& controller : m_displayControllers) {
        const BRChartVerticalAxis& axis = controller->verticalAxis();
        const double z = axis.zeroOffset();
        // The ends 0 and 1 count for the joint range, but only offsets strictly between them enter
        // the mean below.
        if (z >= 0.0 && z <= 1.0) {
            const QString unit = axis.unitLabel();
            if (candidates == 0) {
                lowest = axis.minValue();
                highest = axis.maxValue();
                firstUnit = unit;
                // A missing unit label never counts as shared, not even with another missing one.
                sameUnit = !unit.isNull();
            } else {
                lowest = std::min(lowest, axis.minValue());
                highest = std::max(highest, axis.maxValue());
                if (unit.isNull() || unit != firstUnit) sameUnit = false;
            }
            ++candidates;
        }
        if (z > 0.0 && z < 1.0) {
            ++inside;
            insideSum += z;
        }
    }
    if (candidates > 0 && sameUnit) {
        if (candidates >= 2)
            for (const auto& controller : m_displayControllers)
                controller->verticalAxis().adjustZeroOffsetToUnifiedMinValue(lowest, highest);
    } else if (inside >= 2) {
        // Needs two or more zero lines inside their axes: offsets 0.2 and 0.4 move to 0.3. The
        // mean is applied to every controller, including those that did not contribute to it.
        const double mean = insideSum / double(inside);
        for (const auto& controller : m_displayControllers) controller->verticalAxis().adjustMinMaxForNewZeroOffset(mean);
    }
}

void BRChartArea::finalizeLayoutComponentsUsingVerticalAxisWidth(BRChartAxisWidths widths)
{
    const double topBar = m_scopeFrameCurrentlyVisible ? std::trunc(m_scopeFrame.height()) : 0.0;
    for (const auto& controller : m_displayControllers)
        controller->fitInFrame(m_seriesDisplayFrame, controllerIsPie(*controller) ? widths.pie : widths.normal, topBar);
}

void BRChartArea::prepareFittedContent()
{
    for (const auto& area : m_areas) area->prepareFittedContent();
    for (const auto& controller : m_displayControllers) controller->prepareFittedContent();
}

void BRChartArea::applyLayout(bool withoutAnimation)
{
    // Lives until the end of the function, so the sub-areas' own applyLayout(false) calls below
    // also run within the quiet transaction.
    std::optional<QuietTransaction> quiet;
    if (withoutAnimation) quiet.emplace();
    // The main area's layer is not placed by this pass; only sub-areas are positioned inside their
    // parent's layer.
    if (!isMainArea()) {
        m_layer->setPosition(m_frame.origin);
        m_layer->setBounds(Rect(0, 0, m_frame.width(), m_frame.height()));
    }
    updateLayerContentMode();
    m_layer->setNeedsDisplay();
    applySubareaOrComponentLayout();
}

void BRChartArea::applySubareaOrComponentLayout()
{
    if (!m_areas.empty()) {
        // Attached before their applyLayout, because updateLayerContentMode sizes the background
        // band by the layer's contents scale.
        for (const auto& area : m_areas)
            if (!area->m_layer->superlayer()) addSublayerAndUpdateContentsScale(*m_layer, area->m_layer);
        for (const auto& area : m_areas) area->applyLayout(false);
        return;
    }
    if (m_scopeLayer) {
        if (!m_scheduleScopeBarFadeIn && !m_scheduleScopeBarFadeOut) {
            setBoundsOfLayer(m_scopeLayer, m_scopeFrame);
        } else {
            // The fade moves the bar afterwards; its size is set now, so its buttons lay out.
            m_scopeLayer->setBounds(Rect(0, 0, m_scopeFrame.width(), m_scopeFrame.height()));
        }
        if (m_scopeBar) m_scopeBar->setItemFrames();
    }
    if (m_topFadeLayer) setBoundsOfLayer(m_topFadeLayer, m_topFadeFrame);
    applySeriesControllerComponentsFrames();
}

void BRChartArea::applySeriesControllerComponentsFrames()
{
    const auto front = selectedDisplayController();
    for (const auto& controller : m_displayControllers)
        controller->applyLayerFrames(controller->series()->selected(), front.get());
}

void BRChartArea::applyLayoutAnimations()
{
    if (!m_areas.empty()) {
        for (const auto& area : m_areas) area->applyLayoutAnimations();
        return;
    }
    if (m_scheduleScopeBarFadeIn)
        orderInScopeBar();
    else if (m_scheduleScopeBarFadeOut)
        orderOutScopeBar();
}

void BRChartArea::orderOutScopeBar()
{
    if (m_scopeLayer) m_scopeLayer->setPosition(m_scopeFrame.origin);
}

void BRChartArea::orderInScopeBar()
{
    if (m_scopeLayer) m_scopeLayer->setPosition({m_scopeFrame.minX(), m_scopeFrame.minY() - m_scopeFrame.height()});
}

void BRChartArea::setBoundsOfLayer(const LayerPtr& layer, const Rect& frame)
{
    // An empty frame takes the layer out of the tree, as with a hidden legend; the test is written
    // so that a NaN size does the same. A later usable frame attaches it again below, once it has
    // its place and size.
    if (!(frame.width() > 0.0 && frame.height() > 0.0)) {
        layer->removeFromSuperlayer();
        return;
    }
    // Neither layer draws a picture of its own (the fade strip is transparent, the scope bar draws
    // its background into a band of its own, kept over a change of width): a layout only places them.
    layer->setPosition(frame.origin);
    layer->setBounds(Rect(0, 0, frame.width(), frame.height()));
    if (!layer->superlayer()) addSublayerAndUpdateContentsScale(*m_layer, layer);
}
