#pragma once

#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/BRChartSelectionMarkerOwner.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Observable.h"
#include "platform/layers/Layer.h"

#include <memory>
#include <vector>

class BRChartAnnotationMarker;
class BRChartPointHighlightMarker;
class BRChartSelectionMarkerController;
class BRChartSeries;
class BRChartSeriesSelection;
class BRMarker;

// The markers floating over one display controller's series: the slanted tags of annotated points,
// the value bubble that follows the pointer, and for each range selection a
// BRChartSelectionMarkerController with its two handles and optional metrics bubble. It anchors
// them at drawn values, keeps them in step with scrolling, zooming and the selections, answers hit
// tests on the handles and gives the metric lines (from the series' delegate).
//
// Anchoring a marker at value i of a point: the value's drawn origin (chart coordinates) moved by
// contentOffset, scrollOffset and (-0.5, -0.5); with line offsets, one point up for a value that
// is not negative (line, dots, bar) or down for a negative one (line, dots; a negative bar keeps
// it); the value's dimensions and radius come along. The bubble's anchor is converted into the
// highlight parent layer (the chart's main area layer), limited to the parent layer's bounds less
// the scope bar's height.
//
// Selection marker controllers are kept in the order added, each holding its selection: the key
// is the selection object itself, so an entry can never stand for a later selection at the same
// address. Selection handles follow changes only while the series is in front (isInForeground).
//
// Observes the preferences' horizontalZoom from creation to destruction (make it after any
// observer that must see a zoom first, such as the display controller that places the points).
// Held by its display controller; main thread only.
class BRChartMarkerController : public BRChartObject,
                                public BRChartSelectionMarkerOwner,
                                public platform::KeyValueObserver {
public:
    // highlightParentLayer: the chart's main area layer, so that a bubble can reach over
    // neighbouring areas.
    BRChartMarkerController(std::shared_ptr<BRChartPreferences> preferences, std::shared_ptr<BRChartSeries> series,
                            platform::LayerPtr highlightParentLayer);
    ~BRChartMarkerController() override;
    BRChartMarkerController(const BRChartMarkerController&) = delete;
    BRChartMarkerController& operator=(const BRChartMarkerController&) = delete;

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    const platform::LayerPtr& highlightParentLayer() const { return m_highlightParentLayer; }
    const platform::LayerPtr& parentLayer() const { return m_parentLayer; }
    // The layer of the tags and selection markers; the existing ones move there.
    void setParentLayer(const platform::LayerPtr& layer);
    bool hasParentLayer() const { return bool(m_parentLayer); }

    platform::Point contentOffset() const { return m_contentOffset; }
    void setContentOffset(platform::Point offset) { m_contentOffset = offset; }
    platform::Point scrollOffset() const { return m_scrollOffset; }
    // A different offset moves every tag and selection marker by the difference (animated); the
    // bubble stays.
    void setScrollOffset(platform::Point offset);
    bool isInForeground() const override { return m_isInForeground; }
    void setIsInForeground(bool inForeground) { m_isInForeground = inForeground; }

    // ---- Anchoring ----

    // Anchors marker at value valueIndex of point pointIndex of series (see the class comment);
    // forBubble converts into the highlight parent layer with the anchor limits less topBarHeight.
    // False, leaving the marker alone, when the point or value does not exist.
    bool setupMarker(BRMarker& marker, const BRChartSeries& series, int64_t pointIndex, int64_t valueIndex,
                     bool applyLineOffsets, double topBarHeight, bool forBubble = false) const override;
    // Anchors marker, then measures and places a marker never placed, or moves a placed one to the
    // new anchor keeping its size; both without animation.
    void updateMarkerFrame(BRMarker& marker, const BRChartSeries& series, int64_t pointIndex, int64_t valueIndex,
                           bool showIfHidden, bool applyLineOffsets) const;

    // ---- Annotation tags ----

    const std::vector<std::shared_ptr<BRChartAnnotationMarker>>& markers() const { return m_markers; }
    // A tag for each visible annotated point of the series, in order, when there are none yet.
    void addMarkers();
    void makeMarkersIfNecessary() { addMarkers(); }
    void updateMarkerFramesShowingHiddenMarkers(bool showHidden);
    // Places the tags and selection handles and shows them.
    void updateFramesAndMakeVisible();
    void setMarkersHidden(bool hidden);
    void orderInMarkers() { setMarkersHidden(false); }
    void orderOutMarkers() { setMarkersHidden(true); }
    // Takes the tags' layers out of the tree.
    void removeLayers();
    // Drops the tags and the bubble.
    void cleanup();
    void offsetMarkers(platform::Point offset);
    void offsetSelectionMarkers(platform::Point offset);
    static void offsetMarker(BRMarker& marker, platform::Point offset);

    // ---- The bubble under the pointer ----

    const std::shared_ptr<BRChartPointHighlightMarker>& highlightPointMarker() const { return m_highlightPointMarker; }
    // Made on first use; anchored with line offsets, given the point and placed without animation.
    void updateHighlightMarkerForPoint(const std::shared_ptr<BRChartSeries>& series, int64_t pointIndex,
                                       int64_t valueIndex, double topBarHeight);
    void clearHighlightPointMarker();

    // ---- Selections ----

    const std::vector<std::shared_ptr<BRChartSelectionMarkerController>>& selectionMarkers() const
    {
        return m_selectionMarkers;
    }
    // The entry of that selection object, nullptr for none.
    BRChartSelectionMarkerController* selectionMarkersFor(const BRChartSeriesSelection* selection) const;
    // Makes the selection's handles (replacing an entry for the same selection); placed at once in
    // the foreground.
    void addSelection(const std::shared_ptr<BRChartSeriesSelection>& selection, bool highlightingEndpoint,
                      bool showMetrics);
    void removeSelection(const BRChartSeriesSelection* selection);
    void removeAllSelections();
    // In the foreground only: every selection's handles anchored again (without animation inside a
    // transaction without actions).
    void updateSelectionMarkers(bool animated);
    // The selection whose start or end handle holds point (start handles first), with that
    // handle's point index; nullptr for none.
    std::shared_ptr<BRChartSeriesSelection> selectionForMarkersAtPoint(platform::Point point, int64_t* pointIndex) const;
    // Bounces the handle being dragged (the end when draggingEnd, else the start).
    void bounceSelection(const BRChartSeriesSelection* selection, int direction);

    // BRMultilineMetricMarkerDelegate: for a selection, what the series' delegate gives.
    platform::ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker& marker,
                                               const platform::Value& representedObject) override;
    // horizontalZoom: the tags placed again (hidden ones stay hidden) and, in the foreground, the
    // handles (forced, animated).
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    std::shared_ptr<BRChartSeries> m_series;
    platform::LayerPtr m_highlightParentLayer;
    platform::LayerPtr m_parentLayer;
    std::vector<std::shared_ptr<BRChartAnnotationMarker>> m_markers;
    platform::Point m_contentOffset;
    platform::Point m_scrollOffset;
    std::shared_ptr<BRChartPointHighlightMarker> m_highlightPointMarker;
    std::vector<std::shared_ptr<BRChartSelectionMarkerController>> m_selectionMarkers;
    bool m_isInForeground = false;
};
