/*
 * Turns drawn values into marker positions and keeps the markers there. Tags, the bubble and
 * (through their owner pointer) the selection entries can all be anchored by setupMarker, which
 * reads the origins the series' points currently have, so those points must be placed before a
 * marker is. Scrolling takes a shorter path: existing anchors are shifted by the difference,
 * without reading the points again. A zoom change anchors the tags anew, and the selection handles
 * too while the series is in front.
 */
#include "BRFramework/chart/BRChartMarkerController.h"

#include "BRFramework/chart/BRChartAnnotationMarker.h"
#include "BRFramework/chart/BRChartMultiLineMetricMarker.h"
#include "BRFramework/chart/BRChartPointHighlightMarker.h"
#include "BRFramework/chart/BRChartPointSelectionMarker.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "BRFramework/chart/BRChartSelectionMarkerController.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "platform/layers/Transaction.h"

#include <optional>

using namespace platform;

namespace {

const QString kHorizontalZoomKeyPath = QStringLiteral("horizontalZoom");
// Only the address of this constant matters: registration, removal and the callback compare it, so
// the character has no meaning.
const char kHorizontalZoomChangeContext = 'z';

// Tells a marker whose layer has no size yet, and so was never placed, from one that can simply be
// moved.
bool isZero(Size size) { return size.width == 0.0 && size.height == 0.0; }

} // namespace

BRChartMarkerController::BRChartMarkerController(std::shared_ptr<BRChartPreferences> preferences,
                                                 std::shared_ptr<BRChartSeries> series, LayerPtr highlightParentLayer)
    : BRChartObject(std::move(preferences)), m_series(std::move(series)),
      m_highlightParentLayer(std::move(highlightParentLayer))
{
    this->preferences()->addObserver(this, kHorizontalZoomKeyPath, ObservingOptionNew, &kHorizontalZoomChangeContext);
}

BRChartMarkerController::~BRChartMarkerController()
{
    // The registration holds a plain pointer to this object, so it has to end here, with the same
    // key path and context it was made with.
    preferences()->removeObserver(this, kHorizontalZoomKeyPath, &kHorizontalZoomChangeContext);
    // The selection markers use this controller as their owner while they go.
    m_selectionMarkers.clear();
}

void BRChartMarkerController::setParentLayer(const LayerPtr& layer)
{
    // A null layer is passed on as null. The layer is also stored because tags and selection
    // entries made later start from it.
    m_parentLayer = layer;
    for (const auto& marker : m_markers) marker->setParentLayer(layer.get());
    for (const auto& entry : m_selectionMarkers) entry->setParentLayer(layer.get());
}

void BRChartMarkerController::setScrollOffset(Point offset)
{
    if (offset == m_scrollOffset) return;
    const Point delta{offset.x - m_scrollOffset.x, offset.y - m_scrollOffset.y};
    // Each anchor already contains the old scroll offset, so adding the difference gives what
    // setupMarker would compute with the new one. Going from x = -30 to x = -50 shifts the anchors
    // by -20.
    offsetMarkers(delta);
    offsetSelectionMarkers(delta);
    m_scrollOffset = offset;
}

// ---- Anchoring ----

bool BRChartMarkerController::setupMarker(BRMarker& marker, const BRChartSeries& series, int64_t pointIndex,
                                          int64_t valueIndex, bool applyLineOffsets, double topBarHeight,
                                          bool forBubble) const
{
    const BRChartPoint* point = series.pointAtIndex(pointIndex);
    // Both indexes are checked before the marker is touched, so a false return leaves its previous
    // anchor intact. The sign test must precede the cast to size_t.
    if (!point || valueIndex < 0 || valueIndex >= int64_t(point->pointValues().size())) return false;
    const BRChartDataPointValue& value = point->pointValues()[size_t(valueIndex)];
    // For example, an origin of (100, 40) with content offset (10, 0) and scroll offset (-30, 0)
    // gives (79.5, 39.5); a positive line value with line offsets then ends at y = 40.5.
    Point anchor{value.origin.x + m_contentOffset.x + m_scrollOffset.x - 0.5,
                 value.origin.y + m_contentOffset.y + m_scrollOffset.y - 0.5};
    if (applyLineOffsets) {
        // Zero counts as not negative, so its marker moves up.
        const bool negative = value.value < 0.0;
        switch (series.displayType()) {
        case BRChartDisplayTypeLine:
        case BRChartDisplayTypeDots:
            anchor.y += negative ? -1.0 : 1.0;
            break;
        case BRChartDisplayTypeBar:
            if (!negative) anchor.y += 1.0;
            break;
        default:
            break;
        }
    }
    // When either layer is missing, the anchor stays in the parent layer's coordinates and the
    // marker's earlier limits remain.
    if (forBubble && m_parentLayer && m_highlightParentLayer) {
        anchor = m_parentLayer->convertPointToLayer(anchor, m_highlightParentLayer.get());
        Rect limits = m_parentLayer->convertRectToLayer(m_parentLayer->bounds(), m_highlightParentLayer.get());
        // Only the height shrinks while the origin stays, so with y pointing up the strip is cut
        // from the top: 300 high with a 20 high bar leaves 280.
        limits.size.height -= topBarHeight;
        marker.setAnchorLimits(limits);
    }
    marker.setAnchorOrigin(anchor);
    marker.setAnchorDimensions(value.dimensions);
    marker.setAnchorRadius(value.radius);
    return true;
}

void BRChartMarkerController::updateMarkerFrame(BRMarker& marker, const BRChartSeries& series, int64_t pointIndex,
                                                int64_t valueIndex, bool showIfHidden, bool applyLineOffsets) const
{
    if (!setupMarker(marker, series, pointIndex, valueIndex, applyLineOffsets, 0.0)) return;
    // A first placement ignores showIfHidden; the flag matters only for a marker that already has
    // a size.
    if (isZero(marker.layer()->bounds().size))
        marker.moveIntoPlaceWithAnimation(false);
    else
        marker.updatePositionWithAnimation(false, showIfHidden);
}

// ---- Annotation tags ----

void BRChartMarkerController::addMarkers()
{
    // Tags are built only into an empty list, so a later change of annotations or visible points
    // shows up only after cleanup() has emptied it.
    if (!m_markers.empty() || !m_series) return;
    // Through the list of shown points: a long line's reduction hides most of its points, and
    // reading every (large) point for its visibility cost a cache miss a point.
    for (const int64_t i : m_series->visibleIndexes()) {
        if (m_series->pointAtIndex(i)->annotation().isNull()) continue;
        m_markers.push_back(std::make_shared<BRChartAnnotationMarker>(m_series, i, 0, preferences(), m_parentLayer.get()));
    }
}

void BRChartMarkerController::updateMarkerFramesShowingHiddenMarkers(bool showHidden)
{
    for (const auto& marker : m_markers)
        updateMarkerFrame(*marker, *marker->series(), marker->pointIndex(), marker->valueIndex(), showHidden, true);
}

void BRChartMarkerController::updateFramesAndMakeVisible()
{
    updateMarkerFramesShowingHiddenMarkers(true);
    // The loop runs over a copy, which keeps the entries alive and the iteration valid should an
    // update change the list. Unlike updateSelectionMarkers, this does not ask whether the series
    // is in front.
    const auto entries = m_selectionMarkers;
    for (const auto& entry : entries) {
        entry->updateMarkers(true);
        entry->setLayerHidden(false);
    }
}

void BRChartMarkerController::setMarkersHidden(bool hidden)
{
    for (const auto& marker : m_markers) marker->setLayerHidden(hidden);
    for (const auto& entry : m_selectionMarkers) entry->setLayerHidden(hidden);
}

// m_parentLayer itself is kept, so hasParentLayer() does not change and a selection added
// afterwards still receives that layer.
void BRChartMarkerController::removeLayers()
{
    for (const auto& marker : m_markers) marker->removeLayer();
    // The handles must not stay behind in an area the series left; setParentLayer brings them back.
    for (const auto& entry : m_selectionMarkers) entry->setParentLayer(nullptr);
}

// Selection entries survive this; only removeSelection, removeAllSelections or destruction drops
// them.
void BRChartMarkerController::cleanup()
{
    m_markers.clear();
    clearHighlightPointMarker();
}

void BRChartMarkerController::offsetMarkers(Point offset)
{
    for (const auto& marker : m_markers) offsetMarker(*marker, offset);
}

void BRChartMarkerController::offsetSelectionMarkers(Point offset)
{
    for (const auto& entry : m_selectionMarkers) {
        offsetMarker(*entry->startMarker(), offset);
        offsetMarker(*entry->endMarker(), offset);
        // The metrics bubble is optional, whereas both handles must exist.
        if (entry->metricMarker()) offsetMarker(*entry->metricMarker(), offset);
    }
}

void BRChartMarkerController::offsetMarker(BRMarker& marker, Point offset)
{
    marker.setAnchorOrigin({marker.anchorOrigin().x + offset.x, marker.anchorOrigin().y + offset.y});
    // Animated, but without revealing a marker that is hidden.
    marker.updatePositionWithAnimation(true, false);
}

// ---- Bubble ----

void BRChartMarkerController::updateHighlightMarkerForPoint(const std::shared_ptr<BRChartSeries>& series,
                                                            int64_t pointIndex, int64_t valueIndex, double topBarHeight)
{
    if (!series) return;
    if (!m_highlightPointMarker)
        m_highlightPointMarker = std::make_shared<BRChartPointHighlightMarker>(preferences(), m_highlightParentLayer.get());
    BRChartPointHighlightMarker& bubble = *m_highlightPointMarker;
    // When the point or value does not exist, an existing bubble keeps its former point and place.
    if (!setupMarker(bubble, *series, pointIndex, valueIndex, true, topBarHeight, true)) return;
    // The point is set before the placing, because placing measures the bubble and its size
    // depends on what it shows.
    bubble.setPoint(series, pointIndex, valueIndex);
    bubble.setNeedsUpdateConditionally();
    bubble.moveIntoPlaceWithAnimation(false);
}

void BRChartMarkerController::clearHighlightPointMarker() { m_highlightPointMarker.reset(); }

// ---- Selections ----

BRChartSelectionMarkerController* BRChartMarkerController::selectionMarkersFor(const BRChartSeriesSelection* selection) const
{
    for (const auto& entry : m_selectionMarkers)
        if (entry->selection().get() == selection) return entry.get();
    return nullptr;
}

void BRChartMarkerController::addSelection(const std::shared_ptr<BRChartSeriesSelection>& selection,
                                           bool highlightingEndpoint, bool showMetrics)
{
    if (!selection) return;
    // A replaced selection moves to the end of the list, which also puts it last in hit tests.
    removeSelection(selection.get());
    auto entry = std::make_shared<BRChartSelectionMarkerController>(*this, selection, preferences(), m_parentLayer,
                                                                    highlightingEndpoint, showMetrics);
    m_selectionMarkers.push_back(entry);
    // In the background the entry stays unplaced until updateSelectionMarkers runs in the
    // foreground or updateFramesAndMakeVisible is called.
    if (m_isInForeground) entry->updateMarkers(true);
}

void BRChartMarkerController::removeSelection(const BRChartSeriesSelection* selection)
{
    std::erase_if(m_selectionMarkers, [selection](const auto& entry) { return entry->selection().get() == selection; });
}

void BRChartMarkerController::removeAllSelections()
{
    // The entries go after the list is empty, in case a going marker leads back here.
    auto entries = std::move(m_selectionMarkers);
    m_selectionMarkers.clear();
}

void BRChartMarkerController::updateSelectionMarkers(bool animated)
{
    if (!m_isInForeground) return;
    // Declared at function level so that the transaction stays open through the whole loop; inside
    // the if it would end before any marker moved.
    std::optional<QuietTransaction> quiet;
    if (!animated) quiet.emplace();
    const auto entries = m_selectionMarkers;
    for (const auto& entry : entries) entry->updateMarkers(true);
}

std::shared_ptr<BRChartSeriesSelection> BRChartMarkerController::selectionForMarkersAtPoint(Point point,
                                                                                          int64_t* pointIndex) const
{
    for (const auto& entry : m_selectionMarkers) {
        const int64_t index = entry->pointInMarker(point);
        // Where handles of several selections overlap, the one added first wins. Without a hit,
        // pointIndex is not written.
        if (index == BRChartNotFound) continue;
        if (pointIndex) *pointIndex = index;
        return entry->selection();
    }
    return nullptr;
}

void BRChartMarkerController::bounceSelection(const BRChartSeriesSelection* selection, int direction)
{
    const BRChartSelectionMarkerController* entry = selectionMarkersFor(selection);
    if (!entry) return;
    (selection->draggingEnd() ? entry->endMarker() : entry->startMarker())->bounceWithDirection(direction);
}

ValueArray BRChartMarkerController::multiLineMetricMarker(const BRMultiLineMetricMarker& marker,
                                                          const Value& representedObject)
{
    (void)marker;
    // The represented object has to be the selection itself; anything else, or a series without a
    // delegate, yields an empty array.
    const auto selection = representedObject.toObject<BRChartSeriesSelection>();
    const auto delegate = m_series ? m_series->delegate() : nullptr;
    if (!selection || !delegate) return {};
    return delegate->chartSeriesNeedsMetricsForSelection(*m_series, *selection);
}

void BRChartMarkerController::observeValueForKeyPath(const QString& keyPath, Object* object,
                                                     const ValueDictionary& change, const void* context)
{
    (void)object, (void)change;
    if (context != &kHorizontalZoomChangeContext || keyPath != kHorizontalZoomKeyPath) return;
    // Tags follow the zoom even in the background, so they are in the right place when shown
    // again.
    updateMarkerFramesShowingHiddenMarkers(false);
    if (m_isInForeground) updateSelectionMarkers(true);
}
