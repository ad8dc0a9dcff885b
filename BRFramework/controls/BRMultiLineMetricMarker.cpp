/*
 * Gathers a bubble's lines from a delegate, merges in those of its group members, and measures and
 * draws them through m_drawer. Sizing has to come first: sizeOfContent resolves the lines and
 * stores them in the drawer, and drawGlossyContentInRect draws what is stored there without asking
 * the delegate again. Changed data therefore shows only after another sizing pass. The border
 * added while sizing is taken off again by metricsContentRectForRect when drawing, so the two must
 * agree.
 */
#include "BRFramework/controls/BRMultiLineMetricMarker.h"

#include <cmath>

using namespace platform;

namespace {
// From this many group members on, only the last member with lines is shown.
constexpr size_t kFullGroupLimit = 4;
}

BRMultiLineMetricMarker::BRMultiLineMetricMarker(std::shared_ptr<const BRMarkerPreferences> preferences,
                                                 Layer* parentLayer, double zPosition)
    : BRGlossyContentMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeNormal);
    m_drawer = BRMarkerMetricsDrawer(bubbleTextAttr(), bubbleShadowAttr(), bubbleReliefOffset());
}

void BRMultiLineMetricMarker::setTintColor(const std::optional<Color>& tint)
{
    BRGlossyContentMarker::setTintColor(tint);
    m_drawer.setTextAttributes(bubbleTextAttr());
    m_drawer.setReliefTextAttributes(bubbleShadowAttr());
}

ValueArray BRMultiLineMetricMarker::metrics() const
{
    if (!m_delegate) return {};
    return m_delegate->multiLineMetricMarker(*this, m_representedObject);
}

void BRMultiLineMetricMarker::addSeparatorToGroupMetrics(ValueArray& metrics)
{
    metrics.push_back(ValueDictionary{{BRMarkerMetricSeparatorKey, BRMarkerMetricSeparatorKey}});
}

bool BRMultiLineMetricMarker::addMetricsOfMarker(const BRMarker& marker, ValueArray& metrics) const
{
    // metricsResolvingGroups starts with the own lines, so a group that lists this marker too must
    // not add them twice.
    if (&marker == this) return false;
    const auto* other = dynamic_cast<const BRMultiLineMetricMarker*>(&marker);
    if (!other) return false;
    // Asks for the member's plain lines, not its resolved ones: a member's own group is not
    // followed, which also keeps groups that refer to each other from recursing.
    ValueArray lines = other->metrics();
    if (lines.empty()) return false;
    if (!metrics.empty()) addSeparatorToGroupMetrics(metrics);
    metrics.insert(metrics.end(), lines.begin(), lines.end());
    return true;
}

ValueArray BRMultiLineMetricMarker::metricsResolvingGroups() const
{
    ValueArray own = metrics();
    const auto& members = group();
    if (members.empty()) return own;
    ValueArray result = std::move(own);
    if (members.size() < kFullGroupLimit) {
        for (const auto& member : members) {
            if (member) addMetricsOfMarker(*member, result);
        }
    } else {
        addSeparatorToGroupMetrics(result);
        // Runs from the back and stops at the first member that adds lines; with members A, B, C,
        // D where D has none, C's are shown.
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (*it && addMetricsOfMarker(**it, result)) break;
        }
    }
    return result;
}

Rect BRMultiLineMetricMarker::metricsContentRectForRect(const Rect& rect) const
{
    const double border = metricMarkerBorderSize();
    return rect.insetBy(border, border);
}

Size BRMultiLineMetricMarker::sizeOfContent()
{
    if (!m_delegate) return {};
    ValueArray lines = metricsResolvingGroups();
    if (lines.empty()) return {};
    m_drawer.setMetrics(std::move(lines));
    const Size measured = m_drawer.sizeOfContent();
    const Size size{std::ceil(measured.width), std::ceil(measured.height)};
    // Tested before the padding goes on; otherwise an empty text would come out as a bubble of
    // bare margin and border.
    if (size.width == 0.0 && size.height == 0.0) return size;
    const double grow = 2 * margin() + 2 * metricMarkerBorderSize();
    return {size.width + grow, size.height + grow};
}

void BRMultiLineMetricMarker::positionLayerFrameWithContentSize(Size size)
{
    setLayerFrame(Rect(0, 0, size.width, size.height));
}

void BRMultiLineMetricMarker::drawGlossyContentInRect(GraphicsContext& context, const Rect& rect)
{
    BRGlossyContentMarker::drawGlossyContentInRect(context, rect);
    m_drawer.drawMetricsInRect(context, metricsContentRectForRect(rect), false);
}
