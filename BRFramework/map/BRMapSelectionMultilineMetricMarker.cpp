/*
 * Turns a metric bubble into one that can shrink to a small tab by scaling its layer, not by
 * laying it out again. The m_collapsed flag decides both the resting transform and what is drawn,
 * and the scale comes from the current frame's width. Because the content is shrunk with the
 * layer, the tab's dots are drawn enlarged by the inverse scale. The hover variant uses the same
 * code but is held expanded.
 */
#include "BRFramework/map/BRMapSelectionMultilineMetricMarker.h"

#include "platform/graphics/GraphicsContext.h"

using namespace platform;

// The preferences go to the base as a copy, not moved, because m_collapsed is read from them after
// the base is built; they must not be null.
BRMapSelectionMultilineMetricMarker::BRMapSelectionMultilineMetricMarker(BRMapCoordinatePtr coordinate,
                                                                         BRMapCoordinatePtr previousCoordinate,
                                                                         BRMapExtentsPtr extents,
                                                                         BRMapPreferencesPtr preferences,
                                                                         Layer* parentLayer, double zPosition)
    : BRMapDragableMultilineMetricMarker(std::move(coordinate), std::move(previousCoordinate), std::move(extents),
                                         preferences, parentLayer, zPosition)
    , m_collapsed(preferences->collapseSelectionMetricMarker())
{
}

void BRMapSelectionMultilineMetricMarker::toggle()
{
    // Flipped before anything else, since the redraw and currentTransform go by the new state.
    m_collapsed = !m_collapsed;
    mapPreferences()->setCollapseSelectionMetricMarker(m_collapsed);
    setLayerNeedsDisplay(); // the metrics, or the tab's dots
    // The base's pop grows to the expanded bubble, its settle shrinks to the tab.
    if (m_collapsed) {
        if (isActive()) deactivate();
        else deactivateAnimation();
    } else {
        activate();
    }
}

void BRMapSelectionMultilineMetricMarker::positionLayerFrameWithContentSize(Size size)
{
    // The frame has to be placed before the transform is set, because the collapsed scale is
    // derived from the frame's width.
    placeFrameWithContentSize(size);
    setLayerTransform(currentTransform());
}

// A frame 204 wide with a margin of 2 has a body of 200 and so a scale of 0.1. Without a body the
// scale is 1, which avoids dividing by zero.
double BRMapSelectionMultilineMetricMarker::collapsedScale() const
{
    const double body = layerFrame().width() - 2 * margin();
    return body > 0 ? kCollapsedWidth / body : 1.0;
}

Transform3D BRMapSelectionMultilineMetricMarker::inactiveTransform() const
{
    return transformWithScale(collapsedScale());
}

void BRMapSelectionMultilineMetricMarker::drawGlossyContentInRect(GraphicsContext& context, const Rect& rect)
{
    if (!m_collapsed) {
        BRMapDragableMultilineMetricMarker::drawGlossyContentInRect(context, rect);
        return;
    }
    // Three dots 3 points wide, 2 points apart once shrunk to the tab, in the text's colour.
    const double scale = collapsedScale();
    // At a scale of 0.1 the dots are drawn 30 wide and 20 apart.
    const double dot = 3.0 / scale, gap = 2.0 / scale;
    const auto text = bubbleTextAttr();
    const Color colour = text ? text->effectiveForegroundColor() : Color::calibratedWhite(1.0);
    // Half of three dots and two gaps, so the row is centred.
    const double left = rect.midX() - 1.5 * dot - gap;
    GraphicsStateSaver saver(context);
    context.setFillColor(colour);
    for (int i = 0; i < 3; ++i) context.fillEllipseInRect({left + i * (dot + gap), rect.midY() - dot / 2, dot, dot});
}

// Goes 0.05 below the tab's scale, 0.1 becoming 0.05. A scale of 0.05 or less is kept as it is, so
// the subtraction can't reach zero or turn negative.
Transform3D BRMapSelectionMultilineMetricMarker::underdriveTransform() const
{
    const double k = collapsedScale();
    return transformWithScale(k > 0.05 ? k - 0.05 : k);
}

BRMapPointHoverMultilineMetricMarker::BRMapPointHoverMultilineMetricMarker(BRMapCoordinatePtr coordinate,
                                                                           BRMapCoordinatePtr previousCoordinate,
                                                                           BRMapExtentsPtr extents,
                                                                           BRMapPreferencesPtr preferences,
                                                                           Layer* parentLayer)
    : BRMapSelectionMultilineMetricMarker(std::move(coordinate), std::move(previousCoordinate), std::move(extents),
                                          std::move(preferences), parentLayer, kZPosition)
{
    // The base constructor may have read a collapsed state from the settings; this overrides it
    // without writing back.
    setCollapsed(false);
}
