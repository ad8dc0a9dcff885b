/*
 * Draws an area tree into a context for an image or a print. The main area paints one background
 * for the whole picture, then each sub-area draws itself clipped to its frame. A leaf adds only
 * its front series' content, or its complete layer tree when the print options ask for the areas
 * as shown.
 */
#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartArea.h"
#include "platform/graphics/GraphicsContext.h"

using namespace platform;

namespace {

// The print option that asks for every area as shown over the view background.
constexpr uint64_t kPrintAreasAsShown = 4;

} // namespace

void BRChartArea::drawAreaImageInContext(GraphicsContext& context) const
{
    const bool asShown = (preferences()->printOptions() & kPrintAreasAsShown) != 0;
    const Rect bounds(Point(), m_frame.size);
    if (isMainArea()) {
        if (isEmpty()) {
            // An empty chart is rendered from its layers, without the separate background below.
            renderLayerTreeInContext(*m_layer, context);
            return;
        }
        if (asShown) {
            GraphicsStateSaver saver(context);
            context.setFillColor(BRColors::viewBackgroundColor());
            context.fillRect(bounds);
        } else {
            drawBackgroundGradientInRect(context, bounds);
        }
    } else if (asShown) {
        renderLayerTreeInContext(*m_layer, context);
        return;
    }
    if (!m_areas.empty()) {
        for (const auto& sub : m_areas) {
            if (sub->m_frame.isEmpty()) continue;
            GraphicsStateSaver saver(context);
            context.clipToRect(sub->m_frame);
            // Moves the origin to the sub-area's corner, since each area draws from (0, 0); the
            // saver undoes clip and shift before the next one.
            context.translateCTM(sub->m_frame.minX(), sub->m_frame.minY());
            sub->drawAreaImageInContext(context);
        }
        return;
    }
    const BRChartDisplayControllerPtr front = selectedDisplayController();
    // Content that is not attached directly to this area's layer is skipped.
    if (!front || !front->contentLayer() || front->contentLayer()->superlayer() != m_layer.get()) return;
    Layer& content = *front->contentLayer();
    const Rect placed = content.convertRectToLayer(content.bounds(), m_layer.get());
    GraphicsStateSaver saver(context);
    context.clipToRect(placed);
    // Takes the content's own bounds origin into account: placed at x 10 with bounds starting at x
    // 50, the shift is -40, so its x 50 lands on 10.
    context.translateCTM(placed.minX() - content.bounds().minX(), placed.minY() - content.bounds().minY());
    renderLayerTreeInContext(content, context);
}
