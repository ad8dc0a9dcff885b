#pragma once

#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/BRChartSelectionMarkerOwner.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Observable.h"
#include "platform/layers/Layer.h"

#include <memory>

class BRChartMultiLineMetricMarker;
class BRChartPointSelectionMarker;
class BRChartSeriesSelection;

// The markers of one range selection: a handle at its start and at its end point and, when metrics
// were asked for and its series supportsMetrics, a metrics bubble beside them while the
// preferences' showSelectionMetrics is on (turning it off drops the bubble, on makes a new one).
//
// It observes the selection's end points (the handles follow while the owner is in the
// foreground) and its handle highlights (copied to the handles), and while it shows metrics the
// preferences' showSelectionMetrics; all until it is destroyed.
//
// Made and held by its owner (the marker controller), which outlives it; holds its selection.
// Main thread only.
class BRChartSelectionMarkerController : public BRChartObject, public platform::KeyValueObserver {
public:
    BRChartSelectionMarkerController(BRChartSelectionMarkerOwner& owner, std::shared_ptr<BRChartSeriesSelection> selection,
                                     std::shared_ptr<BRChartPreferences> preferences, const platform::LayerPtr& parentLayer,
                                     bool highlightingEndpoint, bool showMetrics);
    ~BRChartSelectionMarkerController() override;
    BRChartSelectionMarkerController(const BRChartSelectionMarkerController&) = delete;
    BRChartSelectionMarkerController& operator=(const BRChartSelectionMarkerController&) = delete;

    const std::shared_ptr<BRChartSeriesSelection>& selection() const { return m_selection; }
    const std::shared_ptr<BRChartPointSelectionMarker>& startMarker() const { return m_startMarker; }
    const std::shared_ptr<BRChartPointSelectionMarker>& endMarker() const { return m_endMarker; }
    const std::shared_ptr<BRChartMultiLineMetricMarker>& metricMarker() const { return m_metricMarker; }
    bool showsMetrics() const { return m_showsMetrics; }

    // Anchors each handle again when forced or when its point is no longer the selection's end
    // (without line offsets, placed without animation); then the bubble when a handle changed.
    void updateMarkers(bool forced);
    // The handles take the selection's highlight flags.
    void updateHighlights();
    // Handles that have a point, and the bubble, move into place again.
    void updateMarkerLocation();
    void setupMetrics();
    void removeMetrics();
    // The point index of the handle whose frame holds point (start first), BRChartNotFound for none.
    int64_t pointInMarker(platform::Point point) const;
    void hide();
    void setParentLayer(platform::Layer* layer);
    void setLayerHidden(bool hidden);

    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    BRChartSelectionMarkerOwner& m_owner;
    std::shared_ptr<BRChartSeriesSelection> m_selection;
    std::shared_ptr<BRChartPointSelectionMarker> m_startMarker;
    std::shared_ptr<BRChartPointSelectionMarker> m_endMarker;
    std::shared_ptr<BRChartMultiLineMetricMarker> m_metricMarker;
    bool m_showsMetrics = false;
};
