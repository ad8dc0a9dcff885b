// What the pointer does inside one series: hovering, pressing, dragging and releasing on the
// content, the axes, the scroller thumb, the section bands and the selection handles, and the
// selection operations the hosts call.
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartMarkerController.h"
#include "BRFramework/chart/BRChartMeasurementController.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "BRFramework/chart/BRChartSeriesDisplayController.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace platform;

namespace {

// The lowest strip of the horizontal axis that is not part of the section bands.
constexpr double kSectionStripInset = 6.0;

// Lookups that do not report a value index give the first value.
BRChartPointHit withValueIndex(BRChartPointHit hit)
{
    // A miss passes through unchanged; only a real hit gets value index 0, so later comparisons
    // and highlights work with a definite index.
    if (hit && hit.valueIndex == BRChartNotFound) hit.valueIndex = 0;
    return hit;
}

bool sameHit(const std::optional<BRChartPointHit>& a, const std::optional<BRChartPointHit>& b)
{
    // Two empty hits count as equal, which lets a pointer moving over empty space skip the
    // clearing work on each move.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->series == b->series && a->pointIndex == b->pointIndex && a->valueIndex == b->valueIndex;
}

} // namespace

// ---- Hit testing ----

bool BRChartSeriesDisplayController::isPointInLayerFrame(Point point, const LayerPtr& layer) const
{
    // A layer without a superlayer is not on display, and its frame may be left over from earlier,
    // so it takes no hits.
    return layer && layer->superlayer() && layer->frame().contains(point);
}

Point BRChartSeriesDisplayController::convertPointToLayer(Point point, const LayerPtr& layer) const
{
    if (!layer) return point;
    Point converted = m_parentLayer ? m_parentLayer->convertPointToLayer(point, layer.get()) : point;
    // Points of the content layer are also freed of the content rectangle's origin and the scroll
    // offset. With minX 40 and a horizontal offset of -100, a layer x of 90 becomes 90 - (40 -
    // 100) = 150.
    if (layer == contentLayer()) {
        converted.x -= m_contentRect.minX() + effectiveScrollOffset().x;
        converted.y -= m_contentRect.minY() + m_scrollOffset.y;
    }
    return converted;
}

LayerPtr BRChartSeriesDisplayController::layerForPoint(Point point, Point* converted) const
{
    // During a drag the pressed layer wins wherever the pointer goes, so a caller may get a point
    // outside that layer's frame and must test rectangles itself. Release and mouse exit reset
    // m_dragLayer; until then hit testing stays captured.
    LayerPtr found = m_dragLayer;
    if (!found) {
        // The axes are tried before the content, so an axis takes the point where the frames
        // overlap.
        for (const LayerPtr& candidate : {verticalAxisLayer(), horizontalAxisLayer(), contentLayer()}) {
            if (!isPointInLayerFrame(point, candidate)) continue;
            found = candidate;
            break;
        }
    }
    if (found && converted) *converted = convertPointToLayer(point, found);
    return found;
}

BRChartPointHit BRChartSeriesDisplayController::findChartDataPointByPoint(Point chartPoint) const
{
    return withValueIndex(m_series->findChartDataPointByPoint(chartPoint, chartPoint, false, false));
}

BRChartPointHit BRChartSeriesDisplayController::findChartDataPointByPoint(Point chartPoint, Point referencePoint,
                                                                          const BRChartSeries* inSeries,
                                                                          bool findByXValueOnly) const
{
    // The third argument is true just when no series is given; a drag passes its selection's
    // series here so that the hit stays in that series.
    return withValueIndex(
        m_series->findChartDataPointByPoint(chartPoint, referencePoint, inSeries == nullptr, findByXValueOnly, inSeries));
}

bool BRChartSeriesDisplayController::handlesClickOrTapInChartAtPoint(Point point) const
{
    return isPointInLayerFrame(point, horizontalAxisLayer());
}

bool BRChartSeriesDisplayController::isPointInSelectionMarker(Point point) const
{
    return m_markerController->selectionForMarkersAtPoint(point, nullptr) != nullptr;
}

bool BRChartSeriesDisplayController::isPointInSection(Point point) const
{
    if (!m_series->sections() || !isPointInLayerFrame(point, horizontalAxisLayer())) return false;
    return isPointInSectionRect(convertPointToLayer(point, horizontalAxisLayer()));
}

bool BRChartSeriesDisplayController::isPointInSectionRect(Point axisPoint) const
{
    // The inset is cut off at minY and the far edge stays where it was: for an axis from y 100 to
    // 130 the bands take 106 to 130.
    const Rect& axis = m_horizontalAxisPositionRect;
    return Rect(axis.minX(), axis.minY() + kSectionStripInset, axis.width(), axis.height() - kSectionStripInset)
        .contains(axisPoint);
}

double BRChartSeriesDisplayController::xUnitsForPointInHorizontalAxis(Point axisPoint) const
{
    const double extent = effectiveHorizontalZoom() * m_horizontalAxisPositionRect.width();
    // Written as a negated comparison so that a NaN extent is caught along with zero and negative
    // ones before the division below.
    if (!(extent > 0.0)) return 0.0;
    // The scroll offset is taken off first, then the zoomed width is scaled to units. With width
    // 500, zoom 2, offset -250 and 100 total units, a point 250 into the axis gives x 500 and 100
    // * 500 / 1000 = 50 units.
    const double x = axisPoint.x - m_horizontalAxisPositionRect.minX() - effectiveScrollOffset().x;
    return m_series->totalUnits() * x / extent;
}

int64_t BRChartSeriesDisplayController::sectionIndexForPointInHorizontalAxis(Point axisPoint) const
{
    const auto& sections = m_series->sections();
    if (!sections || sections->empty()) return BRChartNotFound;
    const double units = xUnitsForPointInHorizontalAxis(axisPoint);
    double start = 0.0;
    for (size_t i = 0; i < sections->size(); ++i) {
        const double end = start + (*sections)[i].units;
        // Both ends are inclusive and the first match wins, so a shared border belongs to the
        // earlier section: with units 10 and 20, position 10 gives index 0.
        if (start <= units && units <= end) return int64_t(i);
        start = end;
    }
    // Just past the end (the last band may be drawn a little wider than its units).
    if (units >= start && units <= start + sections->back().units) return int64_t(sections->size() - 1);
    return BRChartNotFound;
}

bool BRChartSeriesDisplayController::isAddSelectionMaskInEvent(const InputEvent& event)
{
    return event.hasModifier(ModifierCommand);
}

// ---- Pointer events ----

std::optional<BRChartPointHit> BRChartSeriesDisplayController::respondToMoveAtPoint(Point point)
{
    int64_t markerPoint = BRChartNotFound;
    // Handles come before the layers because they can lie over the content or stick out of it.
    // Their own selection is exempted from the clearing, or the highlight set just before would be
    // lost.
    if (const auto selection = m_markerController->selectionForMarkersAtPoint(point, &markerPoint)) {
        selection->setHighlights(markerPoint);
        clearHighlightSettingNewHighlight(false, true, true, true, selection.get());
        return std::nullopt;
    }
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    if (layer && layer == contentLayer()) {
        const BRChartPointHit hit = findChartDataPointByPoint(converted);
        // This sets or clears the highlighted point, so the clearing call further down passes
        // false for clearHighlightPoint and leaves that result alone.
        updateHighlightMarkerForPoint(hit ? std::optional(hit) : std::nullopt);
        setHorizonalAxisCenterPoint(point);
        clearHighlightSettingNewHighlight(false, true, false, true);
        // An empty hit is turned into nullopt, so the caller can test the optional alone.
        if (!hit) return std::nullopt;
        return hit;
    }
    if (layer && layer == horizontalAxisLayer()) {
        bool scroller = false, section = false;
        // The thumb is tested before the sections, since it can cover them. State 1 is set while
        // the pointer is over the thumb, 2 when it is pressed and 0 otherwise.
        if (effectiveHorizontalAxis().scrollerThumbRect().contains(converted)) {
            setScrollerState(1);
            scroller = true;
        } else if (m_series->sections() && isPointInSectionRect(converted)) {
            setHighlightSectionIndex(sectionIndexForPointInHorizontalAxis(converted));
            section = true;
        }
        setHorizonalAxisCenterPoint(point);
        // The two last flags spare whichever of the thumb state and section highlight was just set
        // and clear the other one.
        clearHighlightSettingNewHighlight(false, true, true, true, nullptr, !scroller, !section);
        return std::nullopt;
    }
    setHorizonalAxisCenterPoint({0, 0});
    clearHighlights(true);
    return std::nullopt;
}

bool BRChartSeriesDisplayController::respondToClickOrTapAtPoint(Point point, const InputEvent& event)
{
    // Each press starts without a dragged selection; the branches below set one when the press
    // takes hold of a handle, extends a selection or starts one.
    m_draggedSelection.reset();
    m_draggingSelectionHandle = false;
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    int64_t markerPoint = BRChartNotFound;
    const auto selection = m_markerController->selectionForMarkersAtPoint(point, &markerPoint);

    if ((layer && layer == contentLayer()) || selection) {
        // A handle can be grabbed outside the content frame. The point was then converted for
        // another layer or not at all, so it is converted again for the content, where the drag
        // will run.
        if (layer != contentLayer()) converted = convertPointToLayer(point, contentLayer());
        m_dragLayer = contentLayer();
        m_dragOrigin = converted;
        if (selection) {
            m_draggedSelection = selection;
            m_draggingSelectionHandle = true;
            // The selection is told which of its points was grabbed before any drag arrives,
            // because later updates hand it just the new point through draggedToPoint.
            selection->startDragAtPoint(markerPoint);
            m_markerController->bounceSelection(selection.get(), 1);
            return true;
        }
        const auto last = lastSelection();
        // Shift extends the newest selection instead of starting another. Series whose points are
        // individual datasets have no ranges to extend and fall through to an ordinary press.
        if (last && event.hasModifier(ModifierShift) && !last->series()->pointsRepresentIndividualDatasets()) {
            m_draggedSelection = last;
            const BRChartPointHit hit = findChartDataPointByPoint(converted, m_dragOrigin, last->series().get(), false);
            // Without a hit the selection keeps its end, but the press still counts as handled and
            // later drag events go on moving that selection.
            if (hit) moveSelectionEndToPoint(hit.pointIndex);
            return true;
        }
        respondToClickOrTapInChartAtPoint(converted, event);
        return true;
    }
    if (layer && layer == horizontalAxisLayer()) {
        m_dragLayer = layer;
        m_dragOrigin = converted;
        respondToClickOrTapInHorizontalAxisAtPoint(converted);
        return true;
    }
    if (layer && layer == verticalAxisLayer()) {
        // The press is claimed so that the drag stays captured here; respondToMouseDragToPoint has
        // no branch for this layer and does nothing with it.
        m_dragLayer = layer;
        m_dragOrigin = converted;
        return true;
    }
    return false;
}

void BRChartSeriesDisplayController::respondToClickOrTapInChartAtPoint(Point chartPoint, const InputEvent& event)
{
    if (!preferences()->allowsSelection()) return;
    const BRChartPointHit hit = findChartDataPointByPoint(chartPoint);
    // What is stored is the index of the value within the point, not the index of the point.
    if (hit) m_rangeStartIndex = hit.valueIndex;
    if (preferences()->clearBubbleOnClick() || !hit) clearHighlights();
    // This is called without a hit too: the null series creates nothing, but unless the add
    // modifier is held the existing selections are removed first, so a press on empty content
    // deselects.
    startSelectionInSeries(hit.series, hit.pointIndex, isAddSelectionMaskInEvent(event), true, true);
    m_draggingSelectionHandle = bool(hit);
}

void BRChartSeriesDisplayController::respondToClickOrTapInHorizontalAxisAtPoint(Point axisPoint)
{
    if (effectiveHorizontalAxis().scrollerThumbRect().contains(axisPoint)) setScrollerState(2);
    // Remembered for the release, which selects the section only if it ends over the same one. The
    // strip above the bands is not excluded here; the release checks it.
    m_clickedSectionIndex = m_series->sections() ? sectionIndexForPointInHorizontalAxis(axisPoint) : BRChartNotFound;
}

void BRChartSeriesDisplayController::respondToMouseDragToPoint(Point point, double timestamp, const InputEvent& event)
{
    // A drag is followed only after a press that set a layer; after mouse exit the remaining drag
    // events end here.
    if (!m_dragLayer) return;
    const Point converted = convertPointToLayer(point, m_dragLayer);
    if (m_dragLayer == contentLayer()) {
        if (const auto dragged = m_draggedSelection) {
            // While a handle is held the search goes by x alone, so the pointer may leave the line
            // vertically without losing the point.
            const BRChartPointHit hit =
                findChartDataPointByPoint(converted, m_dragOrigin, dragged->series().get(), m_draggingSelectionHandle);
            if (hit && !dragged->series()->pointsRepresentIndividualDatasets()) moveSelectionEndToPoint(hit.pointIndex);
            return;
        }
        const BRChartDisplayType type = m_series->displayType();
        // Reached when the press caught no selection. In line and dot charts the drag starts one
        // at the first point it finds; startSelectionInSeries makes it the dragged selection, so
        // the next event takes the branch above.
        if (type != BRChartDisplayTypeLine && type != BRChartDisplayTypeDots) return;
        if (!preferences()->allowsSelection()) return;
        const BRChartPointHit hit = findChartDataPointByPoint(converted, m_dragOrigin, nullptr, false);
        if (!hit) return;
        m_rangeStartIndex = hit.valueIndex;
        if (hit.series->pointsRepresentIndividualDatasets()) return;
        startSelectionInSeries(hit.series, hit.pointIndex, isAddSelectionMaskInEvent(event), true, true);
        m_draggingSelectionHandle = true;
    } else if (m_dragLayer == horizontalAxisLayer()) {
        // Any movement on the axis turns the press into a scroll, so the release no longer selects
        // a section.
        m_clickedSectionIndex = BRChartNotFound;
        dragHorizontalAxisTo(converted.x, timestamp);
    }
}

void BRChartSeriesDisplayController::respondToClickOrTapEndAtPoint(Point point, double timestamp)
{
    dragEndedAtTimestamp(timestamp);
    Point converted;
    // m_dragLayer is still set, so after a drag this answers the pressed layer even when the
    // pointer has left it. That is why the thumb and section rectangles are tested again below.
    const LayerPtr layer = layerForPoint(point, &converted);
    int32_t state = 0;
    int64_t section = BRChartNotFound;
    if (layer && layer == horizontalAxisLayer()) {
        if (effectiveHorizontalAxis().scrollerThumbRect().contains(converted)) {
            // The button is up but the pointer is still over the thumb, so it returns to the hover
            // state rather than to 0.
            state = 1;
        } else if (m_series->sections() && isPointInSectionRect(converted) &&
                   m_clickedSectionIndex != BRChartNotFound &&
                   sectionIndexForPointInHorizontalAxis(converted) == m_clickedSectionIndex) {
            // Press on section 2 and release over section 3 selects nothing; both must name the
            // same index, with no drag between them.
            selectSectionWithIndex(m_clickedSectionIndex);
            section = m_clickedSectionIndex;
        }
    }
    setScrollerState(state);
    m_dragLayer.reset();
    m_dragTimestamp = 0.0;
    if (const auto dragged = m_draggedSelection) {
        // The highlight stays if the pointer still rests on one of this selection's handles, as it
        // would after a plain move to that place.
        if (m_markerController->selectionForMarkersAtPoint(point, nullptr) != dragged) dragged->resetHighlights();
        m_markerController->bounceSelection(dragged.get(), -1);
    }
    // Needed after a section click as well: starting its selection made it the dragged one, and
    // without this reset it would stay so after the release.
    m_draggedSelection.reset();
    setHighlightSectionIndex(section);
    m_clickedSectionIndex = BRChartNotFound;
}

bool BRChartSeriesDisplayController::respondToDoubleClickOrTapAtPoint(Point point, const InputEvent& event)
{
    (void)event;
    if (!isPointInLayerFrame(point, horizontalAxisLayer())) return false;
    setHorizonalAxisCenterPoint(point);
    return true;
}

void BRChartSeriesDisplayController::respondToMouseExit()
{
    // Leaving the view ends the drag: with m_dragLayer empty, hit testing goes back to the layer
    // frames.
    clearHighlights();
    setScrollerState(0);
    m_dragLayer.reset();
    m_dragTimestamp = 0.0;
    m_draggedSelection.reset();
}

// ---- Highlight ----

void BRChartSeriesDisplayController::updateHighlightMarkerForPoint(const std::optional<BRChartPointHit>& hit)
{
    // Moves within the same value end here, so the highlight is not cleared and drawn again for
    // each of them.
    if (sameHit(hit, m_highlightPoint)) return;
    // When a new hit follows, the highlight layer and marker are not hidden in between; they are
    // moved from the old point to the new one.
    clearHighlightSettingNewHighlight(hit.has_value(), true, true, true);
    if (hit) updateHighlightPoint(*hit);
}

void BRChartSeriesDisplayController::updateHighlightPoint(const BRChartPointHit& hit)
{
    m_highlightPoint = withValueIndex(hit);
    // The series may be missing or the index out of range. The hit is still remembered, but no
    // point gets marked.
    if (BRChartPoint* point = hit.series ? hit.series->pointAtIndex(hit.pointIndex) : nullptr) {
        point->setHighlighted(true);
        point->setHighlightedValueIndex(m_highlightPoint->valueIndex);
    }
    {
        QuietTransaction quiet;
        redraw({LayerRole::Highlight});
        // An earlier clear may have hidden the layer, so it is shown again after the redraw was
        // asked for, without animation.
        if (const LayerPtr& l = highlightLayer()) l->setHidden(false);
    }
    updateHighlightMarker();
}

void BRChartSeriesDisplayController::updateHighlightMarker()
{
    if (!m_highlightPoint) return;
    m_markerController->updateHighlightMarkerForPoint(m_highlightPoint->series, m_highlightPoint->pointIndex,
                                                      m_highlightPoint->valueIndex, m_topBarHeight);
}

void BRChartSeriesDisplayController::setHighlightPoint(std::optional<BRChartPointHit> hit)
{
    if (hit)
        updateHighlightPoint(*hit);
    else
        clearHighlightSettingNewHighlight(false, false, true, false);
}

void BRChartSeriesDisplayController::clearHighlightSettingNewHighlight(bool newHighlight, bool animated,
                                                                      bool clearHighlightPoint, bool clearSelection,
                                                                      const BRChartSeriesSelection* except,
                                                                      bool clearScrollerHighlights,
                                                                      bool clearSectionHighlights)
{
    // With neither the point nor the selections to clear, the scroller and section flags are
    // ignored too.
    if (!clearHighlightPoint && !clearSelection) return;
    // Held in an optional so that, when animation is off, the transaction stays open to the end of
    // the function and covers all the changes below.
    std::optional<QuietTransaction> quiet;
    if (!animated) quiet.emplace();
    if (clearHighlightPoint) {
        if (m_highlightPoint) {
            const BRChartPointHit old = *m_highlightPoint;
            if (BRChartPoint* point = old.series ? old.series->pointAtIndex(old.pointIndex) : nullptr)
                point->setHighlighted(false);
            // Reset before the redraw, so that the highlight layer finds no point to draw.
            m_highlightPoint.reset();
            // The layer draws nothing now (and redraws when the next highlight comes).
            if (!newHighlight) redraw({LayerRole::Highlight});
        }
        // Hiding happens even if no point was highlighted, so a layer or marker left visible is
        // put away as well.
        if (!newHighlight) {
            if (const LayerPtr& l = highlightLayer()) l->setHidden(true);
            m_markerController->clearHighlightPointMarker();
        }
    }
    if (clearSelection) {
        // A copy: a change of highlight is announced, and an observer may change the list.
        const BRChartSelectionList selections = *m_selections;
        for (const auto& selection : selections)
            if (selection.get() != except) selection->resetHighlights();
    }
    if (clearScrollerHighlights) setScrollerState(0);
    if (clearSectionHighlights) setHighlightSectionIndex(BRChartNotFound);
}

void BRChartSeriesDisplayController::setScrollerState(int32_t state)
{
    // Called on nearly every pointer move; the axis is redrawn only when the state really differs.
    if (state == m_scrollerState) return;
    m_scrollerState = state;
    redraw({LayerRole::HorizontalAxis});
}

void BRChartSeriesDisplayController::setHighlightSectionIndex(int64_t index)
{
    if (index == m_highlightSectionIndex) return;
    m_highlightSectionIndex = index;
    redraw({LayerRole::HorizontalAxis});
}

// ---- Selections ----

std::shared_ptr<BRChartSeriesSelection> BRChartSeriesDisplayController::startSelectionWithIdentifier(
    ObjectPtr identifier, const std::shared_ptr<BRChartSeries>& series, int64_t fromPoint, int64_t toPoint,
    bool addingNewSelection, bool highlightingEndPoint, bool showMetrics)
{
    // The old selections go before the arguments are checked, so a call with a null series or an
    // unknown point still clears them and then answers null.
    if (!addingNewSelection) removeAllSelections();
    m_draggedSelection.reset();
    if (!series || fromPoint == BRChartNotFound || !series->pointAtIndex(fromPoint)) return nullptr;
    auto selection = BRChartSeriesSelection::selectionWithSeries(series, fromPoint);
    selection->setIdentifier(std::move(identifier));
    // An end that does not exist in the series is ignored, and the selection keeps the end it was
    // created with.
    if (toPoint != BRChartNotFound && series->pointAtIndex(toPoint)) selection->setEndPoint(toPoint);
    // Listed before the delegate hears of it, so the list passed to the delegate already holds the
    // new selection.
    m_selections->push_back(selection);
    redraw({LayerRole::Selection});
    // Pie charts and series of individual datasets get a selection without handles or bubble, as
    // there is no range to drag.
    if (!series->pointsRepresentIndividualDatasets() && series->displayType() != BRChartDisplayTypePie)
        m_markerController->addSelection(selection, highlightingEndPoint, showMetrics);
    if (const auto delegate = m_series->delegate()) {
        const BRChartSelectionList all = *m_selections;
        delegate->chartSeriesDidAddSelection(*series, selection, all);
    }
    // The delegate may have removed it meanwhile: then nothing drags it.
    if (std::find(m_selections->begin(), m_selections->end(), selection) != m_selections->end())
        m_draggedSelection = selection;
    return selection;
}

std::shared_ptr<BRChartSeriesSelection> BRChartSeriesDisplayController::startSelectionInSeries(
    const std::shared_ptr<BRChartSeries>& series, int64_t point, bool addingNewSelection, bool highlightingEndPoint,
    bool showMetrics)
{
    // Both ends are the same point, a range of one that later drags widen.
    return startSelectionWithIdentifier(nullptr, series, point, point, addingNewSelection, highlightingEndPoint,
                                        showMetrics);
}

void BRChartSeriesDisplayController::updateSelection(const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                     int64_t fromPoint, int64_t toPoint)
{
    if (!selection) return;
    bool changed;
    {
        QuietTransaction quiet;
        // In single point mode the start is dropped and both ends take toPoint: a request for 3 to
        // 9 selects 9 to 9.
        const int64_t start = preferences()->singlePointSelection() ? toPoint : fromPoint;
        changed = selection->setStartPointEndPoint(start, toPoint);
        if (changed) redraw({LayerRole::Selection});
    }
    // Sent after the quiet transaction has closed, so what the delegate changes is not covered by
    // it, and not sent when the ends stayed as they were.
    if (changed) didUpdateSelection(selection);
}

void BRChartSeriesDisplayController::updateSelectionToPoint(const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                            int64_t point)
{
    if (!selection) return;
    // Single point mode moves both ends together; otherwise draggedToPoint lets the selection work
    // out its new range from the dragged point.
    if (preferences()->singlePointSelection()) {
        updateSelection(selection, point, point);
        return;
    }
    bool changed;
    {
        QuietTransaction quiet;
        changed = selection->draggedToPoint(point);
        if (changed) redraw({LayerRole::Selection});
    }
    if (changed) didUpdateSelection(selection);
}

void BRChartSeriesDisplayController::moveSelectionEndToPoint(int64_t point)
{
    if (m_draggedSelection) updateSelectionToPoint(m_draggedSelection, point);
}

void BRChartSeriesDisplayController::didUpdateSelection(const std::shared_ptr<BRChartSeriesSelection>& selection)
{
    if (m_measurementController)
        m_measurementController->setSelectionStartPoint(selection->startPoint(), selection->endPoint());
    if (const auto delegate = m_series->delegate()) {
        // The delegate gets a copy, since it may add or remove selections while it is still using
        // the list.
        const BRChartSelectionList all = *m_selections;
        delegate->chartSeriesDidUpdateSelection(*selection->series(), selection, all);
    }
}

void BRChartSeriesDisplayController::updateSelectionWithId(const ObjectPtr& identifier,
                                                           const std::shared_ptr<BRChartSeries>& series,
                                                           int64_t fromPoint, int64_t toPoint)
{
    // Updates for a chart that is not visible are dropped, not kept for later.
    if (!m_isVisible) return;
    // Updates the selection with this identifier or adds one beside the others, without end
    // highlighting or metrics. A null identifier matches nothing, so each such call adds a new
    // selection.
    if (const auto selection = selectionWithIdentifier(identifier))
        updateSelection(selection, fromPoint, toPoint);
    else
        startSelectionWithIdentifier(identifier, series, fromPoint, toPoint, true, false, false);
}

void BRChartSeriesDisplayController::removeSelection(const std::shared_ptr<BRChartSeriesSelection>& selection)
{
    if (!selection) return;
    // The marker controller lets go of its handles first, while the selection is still in the
    // list.
    m_markerController->removeSelection(selection.get());
    std::erase(*m_selections, selection);
    if (m_draggedSelection == selection) m_draggedSelection.reset();
    redraw({LayerRole::Selection});
}

void BRChartSeriesDisplayController::removeSelectionsWithIds(const std::vector<ObjectPtr>& identifiers)
{
    // The local pointer keeps the selection alive while removeSelection erases its entry; an
    // identifier without a match is passed over.
    for (const ObjectPtr& identifier : identifiers)
        if (const auto selection = selectionWithIdentifier(identifier)) removeSelection(selection);
}

void BRChartSeriesDisplayController::removeAllSelections()
{
    // The delegate is told before anything is removed and receives the full list, which may be
    // empty. This also happens whenever a new selection replaces the old ones.
    if (const auto delegate = m_series->delegate()) {
        const BRChartSelectionList all = *m_selections;
        delegate->chartSeriesWillRemoveAllSelections(all);
    }
    m_markerController->removeAllSelections();
    m_selections->clear();
    m_draggedSelection.reset();
    redraw({LayerRole::Selection});
}

std::shared_ptr<BRChartSeriesSelection> BRChartSeriesDisplayController::lastSelection() const
{
    return m_selections->empty() ? nullptr : m_selections->back();
}

std::shared_ptr<BRChartSeriesSelection> BRChartSeriesDisplayController::selectionWithIdentifier(
    const ObjectPtr& identifier) const
{
    // Selections started by the pointer carry a null identifier, so searching for null would find
    // one of those by accident.
    if (!identifier) return nullptr;
    for (const auto& selection : *m_selections)
        if (selection->identifier() == identifier) return selection;
    return nullptr;
}

void BRChartSeriesDisplayController::selectSectionWithIndex(int64_t index)
{
    const auto& sections = m_series->sections();
    if (!sections || index < 0 || index >= int64_t(sections->size())) return;
    double start = 0.0;
    // The start is the sum of the units before the section: with units 10, 20 and 30, index 2
    // covers 30 to 60.
    for (int64_t i = 0; i < index; ++i) start += (*sections)[size_t(i)].units;
    const double end = start + (*sections)[size_t(index)].units;
    int64_t first = BRChartNotFound, last = BRChartNotFound;
    // A section without matching points leaves the present selections in place, because they are
    // removed only inside the call below.
    if (findChartDataPointRangeFromStartUnits(start, end, &first, &last))
        startSelectionWithIdentifier(nullptr, m_series, first, last, false, false, true);
}

bool BRChartSeriesDisplayController::findChartDataPointRangeFromStartUnits(double startUnits, double endUnits,
                                                                           int64_t* startPoint, int64_t* endPoint) const
{
    const bool bars = m_series->displayType() == BRChartDisplayTypeBar;
    int64_t first = BRChartNotFound, last = BRChartNotFound;
    double firstPosition = 0.0, firstWidth = 0.0;
    double position = 0.0;
    for (int64_t i = 0; i < m_series->count(); ++i) {
        const double units = m_series->pointAtIndex(i)->units();
        // A range that fits inside the units of one point selects that point, before any rounding
        // to neighbours. The outputs are written here and at the end, never when the answer is
        // false.
        if (startUnits >= position && endUnits <= position + units) {
            *startPoint = *endPoint = i;
            return true;
        }
        // Bars are compared by their left edge for the start and right edge for the end, other
        // types by one position at the end of their units. With points of 1 unit, the range 2 to 5
        // gives bars 2 to 4 but line points 1 to 4.
        if (!bars) position += units;
        // A point less than half its units before the start still counts. With line points of 1
        // unit and a start of 2.4, the point at 2 is taken because it is 0.4 away.
        if (first == BRChartNotFound &&
            (position - startUnits >= 0.0 || std::abs(position - startUnits) < units / 2.0)) {
            first = i;
            firstPosition = position;
            firstWidth = units;
        }
        if (bars) position += units;
        // The last match wins, so the end moves on with each point that lies before endUnits or
        // less than half its units past it.
        if (first != BRChartNotFound && (endUnits - position >= 0.0 || std::abs(endUnits - position) < units / 2.0))
            last = i;
        // Positions grow along the series, so once one is past the end no later point can belong
        // to the range.
        if (endUnits < position) break;
    }
    // Reached with an empty series or a start beyond the last point.
    if (first == BRChartNotFound) return false;
    if (last == BRChartNotFound) {
        if (endUnits > firstPosition + firstWidth) return false;
        // The start was rounded to a point whose end lies too far past the range. For bars of 1
        // unit, 1.8 to 2.3 finds bar 2 as first, but its right edge 3 is 0.7 away, so bar 2 alone
        // is selected.
        last = first;
    }
    *startPoint = first;
    *endPoint = last;
    return true;
}
