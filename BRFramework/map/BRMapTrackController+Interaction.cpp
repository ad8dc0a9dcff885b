// How a track answers the pointer and the keys: hover, range selections, bubbles and, in edit
// mode, selecting and dragging single points.

#include "BRFramework/BRGeometry.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapPoofEffect.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

namespace {

// How many neighbours on either side of a selected point follow its drag. At 5 the factor is down
// to about 0.04, so the cut hardly shows.
constexpr int64_t kRubberbandReach = 5;


} // namespace

void BRMapTrackController::setCursor(Cursor cursor, Point point)
{
    // Only inside the map's content, as the map controller's own cursors.
    if (m_cursorHost && m_map->contentLayoutRect().contains(point)) m_cursorHost->host().setCursor(cursor);
}

// ---- hit testing -------------------------------------------------------------------------------

int64_t BRMapTrackController::mapCoordinateIndexNearPoint(Point point) const
{
    // Stays -1 when no visible point lies closer than kHitDistance. The comparison is strict, so
    // of two equally near points the one with the lower index wins.
    int64_t best = -1;
    double bestDistance = kHitDistance;
    const BRMapTrack& track = *m_track;
    for (size_t i = 0; i < track.size(); ++i) {
        if (!track[i]->visible()) continue;
        const double d = BRPointDistance(track[i]->mapPoint(), point);
        if (d < bestDistance) {
            bestDistance = d;
            best = int64_t(i);
        }
    }
    return best;
}

BRMapCoordinatePtr BRMapTrackController::mapCoordinateNearPoint(Point point) const
{
    return coordinateAtIndex(mapCoordinateIndexNearPoint(point));
}

BRMapTrackSelectionPtr BRMapTrackController::findSelectionAndIndexNearMousePoint(Point point, int64_t* index) const
{
    // Both ends of each selection compete and the nearest one within reach wins; on a tie the
    // first one found stays. The index is written only on a hit, so callers set it to -1
    // beforehand.
    BRMapTrackSelectionPtr found;
    double best = std::numeric_limits<double>::max();
    for (const BRMapTrackSelectionPtr& selection : m_selections) {
        for (const int64_t end : {selection->startIndex(), selection->endIndex()}) {
            const BRMapCoordinatePtr c = coordinateAtIndex(end);
            if (!c) continue;
            const double d = BRPointDistance(c->mapPoint(), point);
            if (d < kSelectionEndHitDistance && d < best) {
                best = d;
                found = selection;
                if (index) *index = end;
            }
        }
    }
    return found;
}

Point BRMapTrackController::verifiedMouseDownPoint(Point point) const
{
    // A press close to the last hover position is treated as if made there, so it takes the point
    // the hover highlighted even if the pointer slipped a little. The tolerance holds for each
    // axis separately, which makes it a square.
    if (std::abs(point.x - m_lastMouseMovedPoint.x) <= kHoverSnap && std::abs(point.y - m_lastMouseMovedPoint.y) <= kHoverSnap)
        return m_lastMouseMovedPoint;
    return point;
}

// ---- pointer -----------------------------------------------------------------------------------

bool BRMapTrackController::respondToClickOrTapAtPoint(Point point, const InputEvent& event)
{
    const Point p = verifiedMouseDownPoint(point);
    // Starts afresh with each press; the release reads it to tell whether the press already
    // changed the point selection.
    m_mouseDownChangedSelection = false;
    const bool command = event.hasModifier(ModifierCommand), shift = event.hasModifier(ModifierShift);
    if (m_editing) {
        const int64_t i = mapCoordinateIndexNearPoint(p);
        if (i < 0) return false;
        const BRMapCoordinatePtr coordinate = coordinateAtIndex(i);
        setHighlightCoordinate(coordinate);
        m_mouseDownChangedSelection = selectCoordinate(coordinate, i, command, shift, false);
        // Only notes the reference for a possible drag; the dragging information is built at the
        // first drag event. Control switches the rubber band off, as in flagsChanged.
        prepareForDraggingCoordinate(coordinate, i, p, !event.hasModifier(ModifierControl));
        return true;
    }
    BRMapTrackMarkerController* markers = markerController();
    const bool selectionsShown = shouldDisplayTrackDetail(DetailSelection);
    int64_t i = -1;
    // Targets are tried in a fixed order: selection ends, selection bubbles, draggable metrics,
    // fixed metrics and last the track's points. respondToMoveToPoint follows the same order, so
    // the hover shows what a press would take.
    BRMapTrackSelectionPtr selection = findSelectionAndIndexNearMousePoint(p, &i);
    if (!selection && markers) {
        std::shared_ptr<BRMapDragableMultilineMetricMarker> dragable = markers->selectionMetricsAtPoint(p);
        if (!dragable)
            dragable = std::dynamic_pointer_cast<BRMapDragableMultilineMetricMarker>(markers->metricsAtPoint(p, true));
        if (dragable) {
            m_clickedDragableMetrics = dragable;
            dragable->respondToClickOrTapAtPoint(p);
            return true;
        }
        // Only remembered here; the click counts at the release, if the pointer is still on the
        // same marker.
        if (auto fixed = markers->metricsAtPoint(p, false)) {
            m_clickedFixedMetrics = fixed;
            return true;
        }
    }
    // When a selection was found, i already holds the index of its end.
    if (!selection) i = mapCoordinateIndexNearPoint(p);
    if (i < 0) {
        // A press beside the track clears the dragged selection, so that a following drag doesn't
        // change an earlier range. The false result says that the track took nothing.
        if (selectionsShown) startDraggingSelection(nullptr);
        return false;
    }
    if (selectionsShown) {
        if (selection) {
            selection->startDragAtIndex(i);
        } else {
            // Fetched before the selections may be removed. Shift extends this last selection,
            // Command adds another one, and a plain press replaces them all.
            const BRMapTrackSelectionPtr last = lastSelection();
            if (!command && !shift) removeAllSelections();
            if (shift && last) {
                selection = last;
                updateSelectionDraggedToIndex(selection, i);
            } else {
                // A new selection begins as a single point, start and end both i, and the drag
                // widens it from there.
                selection = addSelectionWithStartIndex(i, i);
            }
            selection->setHighlights(i);
            if (m_markers) m_markers->selectionDidChange(selection);
        }
        setHighlightCoordinate(nullptr);
        startDraggingSelection(selection);
    }
    return true;
}

bool BRMapTrackController::respondToClickOrTapEndAtPoint(Point point, const InputEvent& event)
{
    BRMapTrackMarkerController* markers = markerController();
    const int64_t i = mapCoordinateIndexNearPoint(point);
    std::shared_ptr<BRMapMultilineMetricMarker> under;
    // Looked up in the same order as at the press, so that it can be compared with the marker
    // pressed then.
    if (markers) {
        under = markers->selectionMetricsAtPoint(point);
        if (!under) under = markers->metricsAtPoint(point, true);
        if (!under) under = markers->metricsAtPoint(point, false);
    }
    if (i >= 0) setCursor(Cursor::PointingHand, point);
    // The press keeps only weak references. A marker that has gone since then gives null, and the
    // release falls through to the cases below.
    const std::shared_ptr<BRMapDragableMultilineMetricMarker> dragable = m_clickedDragableMetrics.lock();
    const std::shared_ptr<BRMapMultilineMetricMarker> fixed = m_clickedFixedMetrics.lock();
    if (m_editing) {
        if (m_draggingInfo) {
            // Dragging information exists only after a drag event, which tells a drag from a
            // click. The commit also ends the drag; the second call below then finds nothing left
            // to drop.
            commitNewDraggedCoordinateLocations();
        } else if (!m_mouseDownChangedSelection && !event.hasModifier(ModifierCommand) && !event.hasModifier(ModifierShift)) {
            // A press on an already selected point leaves the group intact so that it can be
            // dragged. Without a drag, the release narrows the selection: with 3, 4 and 5
            // selected, a click on 4 leaves only 4.
            if (const BRMapCoordinatePtr coordinate = coordinateAtIndex(i)) selectCoordinate(coordinate, i, false, false, true);
        }
        endDraggingCoordinate();
    } else if (dragable) {
        if (dragable->respondToClickOrTapEndAtPoint(point)) {
            if (dragable->didTearOff()) {
                if (auto bubble = std::dynamic_pointer_cast<BRMapSelectionMultilineMetricMarker>(dragable)) {
                    // A selection bubble stands for its range, so tearing it off removes the
                    // selection. Other metrics are reported to the marker controller instead.
                    if (BRMapTrackSelectionPtr selection = markers ? markers->trackSelectionForMetricsMarker(bubble.get()) : nullptr)
                        removeSelection(selection);
                    if (m_parentLayer) BRMapPoofEffect::showAtPoint(*m_parentLayer, point);
                } else if (markers) {
                    markers->didTearOffMetrics(*dragable, event);
                }
                setCursor(Cursor::PointingHand, point);
            }
        } else if (auto bubble = std::dynamic_pointer_cast<BRMapSelectionMultilineMetricMarker>(dragable)) {
            // The marker didn't take the release as its own, so it counts as a plain click.
            bubble->toggle();
        } else if (markers && under) {
            markers->didClickOnMetrics(*under, event);
        }
    } else if (fixed) {
        if (fixed == under && markers) markers->didClickOnMetrics(*fixed, event);
    } else if (shouldDisplayTrackDetail(DetailSelection)) {
        endDraggingSelection();
    }
    // Forgotten in every case, so that the next drag or release doesn't act on a marker from this
    // press.
    m_clickedDragableMetrics.reset();
    m_clickedFixedMetrics.reset();
    return i >= 0 || under != nullptr;
}

bool BRMapTrackController::respondToMoveToPoint(Point point, const InputEvent& event)
{
    // Stored before anything else, since verifiedMouseDownPoint compares the next press with it.
    m_lastMouseMovedPoint = point;
    BRMapTrackMarkerController* markers = markerController();
    int64_t i = -1;
    const BRMapTrackSelectionPtr selection = findSelectionAndIndexNearMousePoint(point, &i);
    if (!selection) i = mapCoordinateIndexNearPoint(point);
    bool answer = false;
    // Cleared when the pointer is on a metrics marker, so that the track points beneath are not
    // highlighted as well.
    bool tail = true;
    if (selection) {
        setHighlightCoordinate(nullptr);
    } else if (markers) {
        std::shared_ptr<BRMapDragableMultilineMetricMarker> dragable = markers->selectionMetricsAtPoint(point);
        const bool isSelectionBubble = bool(dragable);
        if (!dragable)
            dragable = std::dynamic_pointer_cast<BRMapDragableMultilineMetricMarker>(markers->metricsAtPoint(point, true));
        if (dragable) {
            setHighlightCoordinate(nullptr);
            setCursor(Cursor::PointingHand, point);
            if (isSelectionBubble) {
                markers->activateMetrics(nullptr);
            } else {
                markers->activateMetrics(dragable);
                dragable->respondToMoveToPoint(point);
            }
            answer = true;
            tail = false;
        } else if (auto fixed = markers->metricsAtPoint(point, false)) {
            setCursor(Cursor::PointingHand, point);
            markers->activateMetrics(fixed);
            answer = true;
            tail = false;
        }
    }
    if (tail) {
        const BRMapCoordinatePtr coordinate = coordinateAtIndex(i);
        if (!selection) {
            const bool option = event.hasModifier(ModifierOption);
            // With Option held, the preceding point is passed along as well; the first point has
            // none.
            setHighlightCoordinate(coordinate, option && i > 0 ? coordinateAtIndex(i - 1) : nullptr, option);
        }
        if (coordinate) {
            // Markers close to the point give way while the pointer is there and come back once it
            // leaves the track.
            if (markers) markers->hideMarkersNearCoordinateTemporarily(*coordinate);
            setCursor(Cursor::PointingHand, point);
            answer = true;
        } else if (markers) {
            markers->showTemporarilyHiddenMarkers();
            markers->activateMetrics(nullptr);
        }
    }
    // Runs on every move, with a null selection when no selection end is near.
    updateSelectionHighlightsForSelection(selection, i);
    return answer;
}

void BRMapTrackController::respondToDragToPoint(Point point, const InputEvent&)
{
    if (m_editing) {
        // The press itself may have emptied the selection: Command on the only selected point
        // removes it.
        if (m_selectedCoordinates.empty()) return;
        // Builds the information at the first drag event only, so the saved original places remain
        // those from before the drag.
        startDragging();
        if (m_draggingInfo && !m_draggingInfo->empty()) draggedCoordinateToLocation(point);
        return;
    }
    if (const auto dragable = m_clickedDragableMetrics.lock()) {
        dragable->respondToDragToPoint(point);
        setCursor(dragable->didTearOff() ? Cursor::DisappearingItem : Cursor::PointingHand, point);
        return;
    }
    // A press on a fixed marker swallows the drag, so that it doesn't change a range underneath.
    if (m_clickedFixedMetrics.lock()) return;
    BRMapTrackMarkerController* markers = markerController();
    const int64_t i = mapCoordinateIndexNearPoint(point);
    // Away from the track the dragged range keeps the last index it reached.
    if (i < 0) {
        if (markers) markers->showTemporarilyHiddenMarkers();
        setHighlightCoordinate(nullptr);
        return;
    }
    if (shouldDisplayTrackDetail(DetailSelection) && m_draggedSelection) updateSelectionDraggedToIndex(m_draggedSelection, i);
    if (markers) markers->hideMarkersNearCoordinateTemporarily(*coordinateAtIndex(i));
}

void BRMapTrackController::respondToClickOrTapOutside()
{
    m_clickedDragableMetrics.reset();
    m_clickedFixedMetrics.reset();
}

// ---- keys --------------------------------------------------------------------------------------

bool BRMapTrackController::keyDown(const InputEvent& event)
{
    if (!m_editing || event.keyCharacter() != FunctionKey::Escape) return false;
    if (m_draggingInfo) {
        // Ending the drag drops its information without writing coordinates, so nothing is left
        // that a later release could commit.
        endDraggingCoordinate();
        revertDraggedCoordinateLocations();
    } else {
        cancelCoordinateSelection();
    }
    return true;
}

bool BRMapTrackController::flagsChanged(const InputEvent& event)
{
    const bool option = event.hasModifier(ModifierOption);
    // The reference is set from the press until the drag ends, so pressing or releasing Control in
    // between switches the rubber band at once.
    if (m_editing && m_draggedReferenceCoordinate) {
        coordinateDraggingRubberbandOptionChangedTo(!event.hasModifier(ModifierControl));
        return false;
    }
    BRMapTrackMarkerController* markers = markerController();
    // Option pressed while the hover marker is hidden has nothing to act on; releasing it is still
    // passed on.
    if (!markers || (option && markers->isHoverMarkerHidden())) return false;
    if (preferences()->supportsPointInfo()) markers->showHoverMetricMarker(option);
    return false;
}

// ---- point selection ---------------------------------------------------------------------------

bool BRMapTrackController::selectCoordinate(const BRMapCoordinatePtr& coordinate, int64_t index, bool toggleSelection,
                                            bool rangeSelection, bool clearSelection)
{
    bool changed = false;
    const bool selected = m_selectedCoordinates.contains(coordinate);
    // Command keeps the selected points, and so does a plain press on one of them. Shift without
    // Command, a plain press on an unselected point and the narrowing click at release all start
    // from an empty set.
    const bool keep = toggleSelection || (!rangeSelection && !clearSelection && selected);
    if (!keep) {
        m_selectedCoordinates.clear();
        // Counts as a change even if the same point is put back below.
        changed = true;
    }
    if (rangeSelection && m_lastSelectionClickedIndex != -1) {
        const int64_t lo = std::min(index, m_lastSelectionClickedIndex), hi = std::max(index, m_lastSelectionClickedIndex);
        // A range click on the anchor itself, or reaching outside the track, adds nothing.
        if (lo < hi && lo >= 0 && hi < int64_t(m_track->size())) {
            // The ends are included, and inserting into a set makes points that were already
            // selected harmless.
            for (int64_t k = lo; k <= hi; ++k) m_selectedCoordinates.insert((*m_track)[size_t(k)]);
            changed = true;
        }
    } else if (toggleSelection && m_selectedCoordinates.contains(coordinate)) {
        m_selectedCoordinates.erase(coordinate);
        changed = true;
    } else if (!m_selectedCoordinates.contains(coordinate)) {
        // Also reached by a range click without an anchor, which then selects the one point.
        m_selectedCoordinates.insert(coordinate);
        changed = true;
    }
    // A range click leaves the anchor in place: after a click on 4, Shift on 8 selects 4 to 8, and
    // Shift on 2 then selects 2 to 4.
    if (!rangeSelection || m_lastSelectionClickedIndex == -1) m_lastSelectionClickedIndex = index;
    if (BRMapTrackMarkerController* markers = markerController()) markers->updateSelectedCoordinates(m_selectedCoordinates);
    // Told even when nothing changed. The points come from an unordered set, so the delegate can't
    // rely on track order.
    if (m_editorDelegate)
        m_editorDelegate->trackControllerDidSelectCoordinates(
            *this, std::vector<BRMapCoordinatePtr>(m_selectedCoordinates.begin(), m_selectedCoordinates.end()));
    return changed;
}

void BRMapTrackController::selectCoordinates(const std::vector<BRMapCoordinatePtr>& coordinates)
{
    m_selectedCoordinates = std::unordered_set<BRMapCoordinatePtr>(coordinates.begin(), coordinates.end());
    m_lastSelectionClickedIndex = -1;
    if (BRMapTrackMarkerController* markers = markerController()) markers->updateSelectedCoordinates(m_selectedCoordinates);
    // The first coordinate given becomes the anchor for a later range click. With an empty list,
    // or one whose first point is not on the track, there is no anchor.
    if (coordinates.empty()) return;
    const auto it = std::find(m_track->begin(), m_track->end(), coordinates.front());
    if (it != m_track->end()) m_lastSelectionClickedIndex = int64_t(it - m_track->begin());
}

// Doesn't inform the editor delegate; cancelCoordinateSelection adds that.
void BRMapTrackController::unselectCoordinates()
{
    m_selectedCoordinates.clear();
    m_lastSelectionClickedIndex = -1;
    if (BRMapTrackMarkerController* markers = markerController()) markers->updateSelectedCoordinates(m_selectedCoordinates);
}

void BRMapTrackController::cancelCoordinateSelection()
{
    unselectCoordinates();
    endDraggingCoordinate();
    if (m_editorDelegate) m_editorDelegate->trackControllerDidSelectCoordinates(*this, {});
}

void BRMapTrackController::setEditing(bool editing)
{
    if (editing == m_editing) return;
    // Changed before the layers are fitted below, since their extent depends on the mode.
    m_editing = editing;
    BRMapTrackMarkerController* markers = markerController();
    if (editing) {
        // Range selections belong to the normal mode and are dropped for good; leaving edit mode
        // doesn't bring them back.
        removeAllSelections();
        m_decorationLayer->removeFromSuperlayer();
        m_decorationLayer->setHidden(true);
        m_selectionLayer->setHidden(true);
        if (markers) markers->hideAllMarkers();
    } else {
        if (markers) markers->removeSelectionPointMarkers();
        if (m_parentLayer) addSublayerAndUpdateContentsScale(*m_parentLayer, m_decorationLayer);
        m_decorationLayer->setHidden(false);
        m_selectionLayer->setHidden(false);
        if (m_markers) m_markers->didUpdateCoordinateMapping(false, false, false, false, false);
    }
    // The layers span the whole view while editing and only the drawn track otherwise: fitted to
    // their new bounds, they are drawn afresh (what they held was drawn for the old bounds and
    // would be stretched over the new ones).
    fitLayers();
    fullLayerUpdate();
}

// ---- dragging points ---------------------------------------------------------------------------

double BRMapTrackController::rubberbandFactor(int64_t k)
{
    if (k < -kRubberbandReach || k > kRubberbandReach) return 0;
    // The normal density at k / 2 over its peak.
    const double x = double(k) / 2;
    // Gives 1 at the selected point, then about 0.88, 0.61, 0.32, 0.14 and 0.04 for the neighbours
    // one to five steps away.
    return std::exp(-x * x / 2);
}

void BRMapTrackController::prepareForDraggingCoordinate(const BRMapCoordinatePtr& coordinate, int64_t index,
                                                        Point referencePoint, bool usingRubberBanding)
{
    m_draggedReferenceCoordinate = coordinate;
    m_draggedReferenceCoordinateIndex = index;
    if (BRMapTrackMarkerController* markers = markerController()) markers->setHoverEditMode(true);
    // The start point stays fixed while the last point follows each drag event. Their difference
    // is the whole movement, which applyRubberBandingToDraggedCoordinates needs.
    m_draggedStartPoint = referencePoint;
    m_lastDragPoint = referencePoint;
    m_dragUsesRubberbanding = usingRubberBanding;
}

void BRMapTrackController::startDragging()
{
    if (!m_draggingInfo) makeDraggingInformation();
}

void BRMapTrackController::makeDraggingInformation()
{
    // Every point first, then the rubber band around each selected one, then only the points that
    // move at all: later steps touch those alone.
    const BRMapTrack& track = *m_track;
    std::vector<BRMapTrackDraggingInfo> info(track.size());
    for (size_t i = 0; i < track.size(); ++i) {
        const bool selected = m_selectedCoordinates.contains(track[i]);
        // Selected points follow the pointer fully; all others start at 0 and are marked as rubber
        // band points, whatever factor they get below.
        info[i] = {track[i], int64_t(i), track[i]->mapPoint(), selected ? 1.0 : 0.0, !selected};
    }
    const int64_t n = int64_t(info.size());
    for (int64_t i = 0; i < n; ++i) {
        // Only selected points spread a band. Neighbours are not marked as selected by it, so
        // bands don't spread further.
        if (info[size_t(i)].isRubberbandPoint) continue;
        for (int64_t k = -kRubberbandReach; k <= kRubberbandReach; ++k) {
            const int64_t j = i + k;
            if (j < 0 || j >= n) continue;
            // The larger factor wins instead of the sum, so no point moves further than the
            // pointer. With 10 and 13 selected, point 11 gets 0.88 from the one and 0.61 from the
            // other and keeps 0.88.
            info[size_t(j)].dragFactor = std::max(info[size_t(j)].dragFactor, rubberbandFactor(k));
        }
    }
    // Has to wait until the bands are done, because they use track indices as positions in this
    // vector, which no longer match afterwards.
    std::erase_if(info, [](const BRMapTrackDraggingInfo& each) { return each.dragFactor == 0.0; });
    m_draggingInfo = std::move(info);
}

void BRMapTrackController::draggedCoordinateToLocation(Point point)
{
    if (!m_draggingInfo) return;
    const Point delta{point.x - m_lastDragPoint.x, point.y - m_lastDragPoint.y};
    // Moves on even while the rubber band is off, so that switching it on later can catch up with
    // the whole movement.
    m_lastDragPoint = point;
    for (const BRMapTrackDraggingInfo& each : *m_draggingInfo) {
        if (each.isRubberbandPoint && !m_dragUsesRubberbanding) continue;
        const Point p = each.coordinate->mapPoint();
        // Adds this event's step to the present place: for a pointer step of 10, a point with
        // factor 0.61 moves 6.1. Latitude and longitude stay as they are until the commit.
        each.coordinate->setMapPoint({p.x + each.dragFactor * delta.x, p.y + each.dragFactor * delta.y});
    }
    redisplay(m_trackLayer);
    if (BRMapTrackMarkerController* markers = markerController()) {
        // The markers are placed after the points have moved, so that they follow the new map
        // points.
        markers->updateHoverMarkerLocation();
        markers->updateSelectionPointMarkerLocations();
    }
}

void BRMapTrackController::coordinateDraggingRubberbandOptionChangedTo(bool usingRubberBanding)
{
    // Only a real change of the option moves points; being told the same state again leaves them
    // where they are.
    if (usingRubberBanding && !m_dragUsesRubberbanding) applyRubberBandingToDraggedCoordinates();
    else if (!usingRubberBanding && m_dragUsesRubberbanding) restoreRubberbandedCoordinates();
    m_dragUsesRubberbanding = usingRubberBanding;
    redisplay(m_trackLayer);
}

void BRMapTrackController::applyRubberBandingToDraggedCoordinates()
{
    if (!m_draggingInfo) return;
    // The pointer's whole movement so far, which the selected points have followed.
    const Point moved{m_lastDragPoint.x - m_draggedStartPoint.x, m_lastDragPoint.y - m_draggedStartPoint.y};
    for (const BRMapTrackDraggingInfo& each : *m_draggingInfo) {
        if (!each.isRubberbandPoint) continue;
        // Computed from the original place, so switching repeatedly doesn't add up. From x 50 with
        // factor 0.61, a pointer movement of 30 leads to 68.3.
        each.coordinate->setMapPoint({each.originalMapPoint.x + each.dragFactor * moved.x,
                                      each.originalMapPoint.y + each.dragFactor * moved.y});
    }
}

void BRMapTrackController::restoreRubberbandedCoordinates()
{
    if (!m_draggingInfo) return;
    // Only the neighbours go back; the selected points keep following the pointer.
    for (const BRMapTrackDraggingInfo& each : *m_draggingInfo)
        if (each.isRubberbandPoint) each.restorePoint();
}

void BRMapTrackController::endDraggingCoordinate()
{
    if (BRMapTrackMarkerController* markers = markerController()) markers->setHoverEditMode(false);
    // Drops the information without moving any point back. Whoever ends a drag has to commit
    // beforehand or revert if the movement is to be kept or undone.
    m_draggingInfo.reset();
    m_draggedReferenceCoordinate.reset();
    m_draggedReferenceCoordinateIndex = -1;
}

void BRMapTrackController::commitNewDraggedCoordinateLocations()
{
    if (!m_draggingInfo) return;
    // The map's inverse projection: interpolating over the visible extents would put points at the
    // wrong latitude, the more so the lower the zoom.
    std::vector<BRMapCoordinatePtr> moved;
    for (const BRMapTrackDraggingInfo& each : *m_draggingInfo) {
        // With the rubber band off these points are back at their original places, so their
        // coordinates are left untouched and they are not reported as moved.
        if (each.isRubberbandPoint && !m_dragUsesRubberbanding) continue;
        const BRMapCoordinatePtr at = m_map->coordinateAtPoint(each.coordinate->mapPoint());
        // A point for which the map gives no coordinate keeps its former latitude and longitude.
        if (!at) continue;
        each.coordinate->setLatitude(at->latitude());
        each.coordinate->setLongitude(at->longitude());
        moved.push_back(each.coordinate);
    }
    if (!moved.empty()) {
        // The extents are brought up to date before the delegate hears of the move, so that it
        // finds them matching the new coordinates.
        updateTrackExtents();
        if (m_editorDelegate) m_editorDelegate->trackControllerDidMoveCoordinates(*this, moved);
    }
    endDraggingCoordinate();
}

// A drag changes only map points and leaves latitude and longitude alone until the commit, so
// there are no stored coordinates to put back.
void BRMapTrackController::revertDraggedCoordinateLocations() { redrawTrack(); }
