#include "BRFramework/map/BRMapSelectionMultilineMetricMarker.h"

using namespace platform;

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
    m_collapsed = !m_collapsed;
    mapPreferences()->setCollapseSelectionMetricMarker(m_collapsed);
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
    placeFrameWithContentSize(size);
    setLayerTransform(currentTransform());
}

double BRMapSelectionMultilineMetricMarker::collapsedScale() const
{
    const double body = layerFrame().width() - 2 * margin();
    return body > 0 ? kCollapsedWidth / body : 1.0;
}

Transform3D BRMapSelectionMultilineMetricMarker::inactiveTransform() const
{
    return transformWithScale(collapsedScale());
}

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
    setCollapsed(false);
}
