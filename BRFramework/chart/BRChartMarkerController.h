#pragma once

#include "BRFramework/chart/BRChartObject.h"
#include "platform/foundation/Geometry.h"
#include "platform/layers/Layer.h"

#include <memory>

class BRChartSeries;

// What a series display controller asks of the markers over its series (the hover bubble and the
// selection handles): where they live, how far the content is scrolled, and when they show. Every
// operation of this class does nothing and hasParentLayer() answers false, so a controller without
// markers works unchanged; the marker controller overrides them.
//
// Held by its display controller for as long as that lives. Main thread only.
class BRChartMarkerController : public BRChartObject {
public:
    // highlightParentLayer: the chart's main area layer, so that a bubble can reach over
    // neighbouring areas.
    BRChartMarkerController(std::shared_ptr<BRChartPreferences> preferences, std::shared_ptr<BRChartSeries> series,
                            platform::LayerPtr highlightParentLayer)
        : BRChartObject(std::move(preferences)), m_series(std::move(series)),
          m_highlightParentLayer(std::move(highlightParentLayer))
    {
    }

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    const platform::LayerPtr& highlightParentLayer() const { return m_highlightParentLayer; }

    virtual void setParentLayer(const platform::LayerPtr& layer) { (void)layer; }
    virtual bool hasParentLayer() const { return false; }
    virtual void setScrollOffset(platform::Point offset) { (void)offset; }
    virtual void setContentOffset(platform::Point offset) { (void)offset; }
    virtual void makeMarkersIfNecessary() {}
    virtual void updateFramesAndMakeVisible() {}
    virtual void orderInMarkers() {}
    virtual void orderOutMarkers() {}
    virtual void setIsInForeground(bool inForeground) { (void)inForeground; }
    // Hides the hover bubble and the selection handles' highlights.
    virtual void clearHighlights(bool animated) { (void)animated; }
    virtual void removeLayers() {}
    virtual void cleanup() {}

private:
    std::shared_ptr<BRChartSeries> m_series;
    platform::LayerPtr m_highlightParentLayer;
};
