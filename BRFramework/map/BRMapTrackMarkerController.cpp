/*
 * Keeps the markers of one track in step with the map: bubbles, stars, arrows and the like in one
 * list, the hover and placeholder markers, a marker set per range selection, and point markers for
 * selected coordinates. A new coordinate mapping either hides them or places them again, list
 * first and arrows last, because arrows are laid out on a grid around what the list already shows.
 * Bubbles ask this controller for their metrics and report clicks to it, and it passes both on to
 * the marker delegate. Markers are shared objects, so removal clears their delegate pointer as
 * well as dropping them from the lists.
 */
#include "BRFramework/map/BRMapTrackMarkerController.h"

#include "BRFramework/BRGeometry.h"

#include "BRFramework/geo/BRMapExtents.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The coordinate a marker stands at, for the markers that have one.
const BRMapCoordinatePtr* coordinateOfMarker(const BRMarker& marker)
{
    // The result points at the marker's own shared pointer, so it is valid only while the marker
    // lives. That pointer can itself be null, which is why callers test both levels.
    if (const auto* m = dynamic_cast<const BRMapCoordinateMarker*>(&marker)) return &m->coordinate();
    if (const auto* m = dynamic_cast<const BRMapMultilineMetricMarker*>(&marker)) return &m->coordinate();
    if (const auto* m = dynamic_cast<const BRMapStarMarker*>(&marker)) return &m->coordinate();
    if (const auto* m = dynamic_cast<const BRMapPointHighlightMarker*>(&marker)) return &m->coordinate();
    if (const auto* m = dynamic_cast<const BRMapTrackAnnotationMarker*>(&marker)) return &m->coordinate();
    return nullptr;
}


} // namespace

// ---- BRMapSelectionMarkerController ------------------------------------------------------------

BRMapSelectionMarkerController::BRMapSelectionMarkerController(BRMapTrackPtr track, BRMapTrackSelectionPtr selection,
                                                               BRMapPreferencesPtr preferences, Layer* parentLayer,
                                                               bool visible)
    : BRMapObject(preferences)
    , m_track(std::move(track))
    , m_trackSelection(std::move(selection))
    , m_startMarker(std::make_shared<BRMapSelectionMarker>(preferences, parentLayer))
    , m_endMarker(std::make_shared<BRMapSelectionMarker>(preferences, parentLayer))
    , m_metricMarker(BRMapMultilineMetricMarker::create<BRMapSelectionMultilineMetricMarker>(nullptr, nullptr, nullptr,
                                                                                           preferences, parentLayer))
{
    m_metricMarker->setTintColor(preferences->trackSelectionColor());
    // Must come before the first updateIndexes: hide() sets m_hidden, which keeps placeEndMarker
    // and updateIndexes from moving the new markers into place.
    if (!visible) hide();
}

// The search starts one step beyond index, so the coordinate at index is not a result. From index
// 4 with direction -1 it looks at 3, 2, 1, 0 and then gives null. The direction must be 1 or -1;
// with 0 a hidden coordinate at index would be tested forever.
BRMapCoordinatePtr BRMapSelectionMarkerController::nextVisibleCoordinateFromIndex(int64_t index, int direction) const
{
    const int64_t count = int64_t(m_track->size());
    for (int64_t i = index + direction; i >= 0 && i < count; i += direction)
        if ((*m_track)[size_t(i)]->visible()) return (*m_track)[size_t(i)];
    return nullptr;
}

// Falls back to the other direction when the wanted side has no visible coordinate, as at the ends
// of the track: from index 0 backwards it finds nothing, sets reversed and searches from 1
// upwards. Null means that neither side has one; reversed is true then too. reversed may be null.
BRMapCoordinatePtr BRMapSelectionMarkerController::nextVisibleCoordinateFromIndex(int64_t index, int direction,
                                                                                  bool* reversed) const
{
    BRMapCoordinatePtr next = nextVisibleCoordinateFromIndex(index, direction);
    if (reversed) *reversed = !next;
    return next ? next : nextVisibleCoordinateFromIndex(index, -direction);
}

// Gives one end marker its coordinate and the neighbour it is oriented by, and tells whether
// either changed. An index outside the track gives a null coordinate, and the marker is then not
// moved.
bool BRMapSelectionMarkerController::placeEndMarker(BRMapSelectionMarker& marker, int64_t index, int direction)
{
    const int64_t count = int64_t(m_track->size());
    BRMapCoordinatePtr coordinate = index >= 0 && index < count ? (*m_track)[size_t(index)] : nullptr;
    BRMapCoordinatePtr previous = nextVisibleCoordinateFromIndex(index, direction, nullptr);
    // Compared by identity, so a drag that stays on the same coordinates causes no placement work.
    if (coordinate == marker.coordinate() && previous == marker.previousCoordinate()) return false;
    marker.setCoordinate(std::move(coordinate));
    marker.setPreviousCoordinate(std::move(previous));
    if (!m_hidden && marker.coordinate()) marker.moveIntoPlaceWithAnimation(false);
    return true;
}

// Reads both ends from the selection and works for either order. For 10 to 20, d is 1: the start
// marker pairs with the first visible coordinate from 11 up, the end marker with the first from 19
// down. For 20 to 10, d is -1, both searches turn round and the metric bubble gets an inverted
// track orientation.
void BRMapSelectionMarkerController::updateIndexes()
{
    const int64_t s = m_trackSelection->startIndex(), e = m_trackSelection->endIndex();
    const int d = s <= e ? 1 : -1;
    // Each gate looks into the range: the start forwards, the end backwards.
    const bool startChanged = placeEndMarker(*m_startMarker, s, d);
    // Evaluated as its own statement, not joined to the start's result by a short-circuit, so that
    // the end marker is placed even when the start has already changed.
    const bool endChanged = placeEndMarker(*m_endMarker, e, -d);
    if (!startChanged && !endChanged) return;
    // The bubble stands at the end of the selection, so it copies the pair that placeEndMarker has
    // just worked out and has to follow it.
    m_metricMarker->setCoordinate(m_endMarker->coordinate());
    m_metricMarker->setPreviousCoordinate(m_endMarker->previousCoordinate());
    m_metricMarker->setInvertTrackOrientation(d == -1);
    if (!m_hidden && m_metricMarker->coordinate()) m_metricMarker->moveIntoPlaceWithAnimation(false);
}

void BRMapSelectionMarkerController::updateHighlights()
{
    m_startMarker->setHighlit(m_trackSelection->startHighlit());
    m_endMarker->setHighlit(m_trackSelection->endHighlit());
}

// Also ends a hidden state: m_hidden is cleared first, so later index changes place the markers
// again. Markers without a coordinate are passed over, since they have no point to go to.
void BRMapSelectionMarkerController::updateMarkerLocation()
{
    m_hidden = false;
    for (BRMapSelectionMarker* marker : {m_startMarker.get(), m_endMarker.get()}) {
        if (!marker->coordinate()) continue;
        marker->setNeedsUpdate();
        marker->moveIntoPlaceWithAnimation(false);
    }
    if (m_metricMarker->coordinate()) m_metricMarker->moveIntoPlaceWithAnimation(false);
}

void BRMapSelectionMarkerController::hide()
{
    // Remembered as a flag because updateIndexes still runs while hidden: coordinates go on being
    // updated, and updateMarkerLocation can place the markers from them later.
    m_hidden = true;
    m_startMarker->hide();
    m_endMarker->hide();
    m_metricMarker->hide();
}

void BRMapSelectionMarkerController::prepareRemovalFromMap()
{
    m_startMarker->removeLayer();
    m_endMarker->removeLayer();
    m_metricMarker->removeLayer();
}

// ---- BRMapTrackMarkerController: creation and removal ------------------------------------------

BRMapTrackMarkerController::BRMapTrackMarkerController(BRMapTrackMarkerOwner* owner, BRMapTrackPtr track,
                                                       BRMapPreferencesPtr preferences, LayerPtr parentLayer,
                                                       BRMapTrackControllerMarkerDelegate* delegate)
    : BRMapObject(preferences)
    , m_owner(owner)
    , m_track(std::move(track))
    , m_parentLayer(std::move(parentLayer))
    , m_hoverMarker(std::make_shared<BRMapHoverMarker>(preferences, m_parentLayer.get()))
    , m_hoverMetricMarker(BRMapMultilineMetricMarker::create<BRMapPointHoverMultilineMetricMarker>(
          nullptr, nullptr, nullptr, preferences, m_parentLayer.get()))
    , m_trackLocationMarker(std::make_shared<BRMapFixedLocationMarker>(preferences, m_parentLayer.get()))
    , m_markerDelegate(delegate)
{
    m_hoverMetricMarker->setTintColor(Color::calibratedWhite(0.0, 0.5));
    // Starts hidden because it has no coordinate until updateHoverCoordinate gives it one together
    // with a previous coordinate.
    m_hoverMetricMarker->hide();
    m_hoverMetricMarker->setDelegate(this);
}

// Bubbles can outlive the controller through shared pointers that metricsAtPoint or the add
// methods handed out. Their raw delegate pointer to this object is therefore cleared here and in
// the two removal methods.
BRMapTrackMarkerController::~BRMapTrackMarkerController()
{
    removeAllMarkers();
    removeAllSelections();
    m_hoverMetricMarker->setDelegate(nullptr);
}

void BRMapTrackMarkerController::prepareRemovalFromMap()
{
    // Both calls empty their lists, so the destructor can make them again afterwards without
    // effect.
    removeAllMarkers();
    removeAllSelections();
    m_trackLocationMarker->removeLayer();
    m_hoverMarker->removeLayer();
    m_hoverMetricMarker->removeLayer();
}

// ---- placement ---------------------------------------------------------------------------------

void BRMapTrackMarkerController::didUpdateCoordinateMapping(bool zoomChanged, bool firstUpdate, bool hideMarkers,
                                                            bool showPlaceholder, bool animated)
{
    // Hiding leaves the markers in their lists with their coordinates, so a later mapping that
    // shows markers needs no rebuild of the list.
    if (hideMarkers) {
        hideAllMarkers();
    } else {
        updateMarkerPlacementWithAnimation(animated);
        updateHoverMarkerLocation();
        updateSelectionMarkerLocation();
        updateSelectionPointMarkerLocations();
        // Last, because the arrows avoid the frames that the placement above has just given the
        // other markers. When neither the zoom changed nor this is the first update, the existing
        // arrows are kept; they were moved with the rest of m_markers.
        if (preferences()->performanceMode() == 0 && (zoomChanged || firstUpdate)) updateAutomaticMarkers();
    }
    // Independent of hideMarkers: the placeholder has its own flag and can be shown while the
    // others are hidden. It stands at the centre of the track's extents, so without extents it is
    // hidden.
    if (showPlaceholder && m_owner && m_owner->trackExtents()) {
        m_trackLocationMarker->setMapPoint(m_owner->trackExtents()->centerMapPoint());
        m_trackLocationMarker->setMarkerText(m_markerDelegate ? m_markerDelegate->trackControllerNeedsPlaceholderText(m_owner->trackController())
                                                              : QString());
        m_trackLocationMarker->setNeedsUpdate();
        m_trackLocationMarker->moveIntoPlaceWithAnimation(false);
    } else {
        m_trackLocationMarker->hide();
    }
}

void BRMapTrackMarkerController::updateMarkerPlacementWithAnimation(bool animated)
{
    // All frames first, then all layers: markers that look at each other's frames see the new ones.
    // A bubble moved apart from others is placed again, with the content it was measured with.
    for (const BRMarkerPtr& marker : m_markers) marker->setContentSizeHeld(true);
    for (const BRMarkerPtr& marker : m_markers) marker->moveIntoPlaceNotCommittingLocation();
    // Needs the frames of the loop above and may change them, so it has to run before the loop
    // that commits locations. Committing earlier would put bubbles on the map at places they are
    // about to leave.
    separateMetricBubbles();
    for (const BRMarkerPtr& marker : m_markers) marker->commitLocationWithAnimation(animated);
    for (const BRMarkerPtr& marker : m_markers) marker->setContentSizeHeld(false);
}

namespace {

// A bubble that takes part in the placement pass: not torn off (it stays where it was dropped).
BRMapMultilineMetricMarker* placeableBubble(const BRMarkerPtr& marker)
{
    // The result is a plain pointer into the shared marker, null for markers that are not bubbles,
    // for bubbles without a frame and for torn-off ones.
    auto* bubble = dynamic_cast<BRMapMultilineMetricMarker*>(marker.get());
    if (!bubble || !bubble->hasFrame()) return nullptr;
    if (auto* dragable = dynamic_cast<BRMapDragableMultilineMetricMarker*>(bubble); dragable && dragable->didTearOff()) return nullptr;
    return bubble;
}

} // namespace

// Adds to the vector without clearing it, so frames from several sources can be gathered in one.
// Hidden bubbles are left out since they cover nothing.
void BRMapTrackMarkerController::appendShownBubbleFrames(std::vector<Rect>& frames) const
{
    for (const BRMarkerPtr& marker : m_markers)
        if (const BRMapMultilineMetricMarker* bubble = placeableBubble(marker); bubble && !bubble->isHidden())
            frames.push_back(bubble->placedBodyFrame());
}

// Greedy, in list order: each bubble keeps clear of the owner's frames and of the bubbles before
// it, so the earlier one keeps its place and the later one moves. With a step of 10 and a maximum
// of 30, a covered bubble tries 10, 20 and 30 and stops at the first free distance. If none is
// free it stays at 30, overlap and all.
void BRMapTrackMarkerController::separateMetricBubbles()
{
    std::vector<Rect> placed = m_owner ? m_owner->bubbleFramesToKeepClearOf() : std::vector<Rect>();
    const auto coversPlaced = [&placed](const Rect& body) {
        return std::any_of(placed.begin(), placed.end(), [&body](const Rect& other) { return body.intersects(other); });
    };
    for (const BRMarkerPtr& marker : m_markers) {
        BRMapMultilineMetricMarker* bubble = placeableBubble(marker);
        if (!bubble) continue;
        // Each pass starts again from no extra distance. Otherwise a bubble once pushed out would
        // stay out after the obstacle had gone.
        if (bubble->extraDistanceFromTrack() != 0) {
            bubble->setExtraDistanceFromTrack(0);
            bubble->moveIntoPlaceNotCommittingLocation();
        }
        for (double extra = kBubbleSeparationStep; extra <= kMaxBubbleSeparation && coversPlaced(bubble->placedBodyFrame());
             extra += kBubbleSeparationStep) {
            bubble->setExtraDistanceFromTrack(extra);
            bubble->moveIntoPlaceNotCommittingLocation();
        }
        // Recorded after the move, so that later bubbles avoid where this one ends up and not
        // where it began.
        placed.push_back(bubble->placedBodyFrame());
    }
}

void BRMapTrackMarkerController::hideMarkers()
{
    for (const BRMarkerPtr& marker : m_markers) marker->hide();
}

void BRMapTrackMarkerController::hideAllMarkers()
{
    hideMarkers();
    m_hoverMarker->hide();
    hideSelectionMarkers();
    hideSelectionPointMarkers();
}

// ---- hover -------------------------------------------------------------------------------------

void BRMapTrackMarkerController::updateHoverCoordinate(const BRMapCoordinatePtr& coordinate,
                                                       const BRMapCoordinatePtr& previous, bool showMetricMarker)
{
    // A repeated coordinate is dropped here, whatever the other arguments say. To show or hide the
    // bubble while the pointer stays on one coordinate, showHoverMetricMarker is the call to use.
    if (coordinate == m_hoverMarker->coordinate()) return;
    m_hoverMarker->setCoordinate(coordinate);
    if (!coordinate) {
        m_hoverMarker->hide();
        m_hoverMetricMarker->hide();
        return;
    }
    m_hoverMarker->setNeedsUpdate();
    m_hoverMarker->moveIntoPlaceWithAnimation(false);
    if (!previous) return; // the lens alone
    m_hoverMetricMarker->setCoordinate(coordinate);
    m_hoverMetricMarker->setPreviousCoordinate(previous);
    m_hoverMetricMarker->setRepresentedObject(Value(coordinate));
    // The bubble's coordinates are set even when it is not to be shown, so that
    // showHoverMetricMarker(true) can bring it up later at the right place.
    if (showMetricMarker) m_hoverMetricMarker->moveIntoPlaceWithAnimation(false);
}

// Acts only when the state changes, and a bubble that has no coordinate yet is not shown. Placing
// is also what brings a hidden bubble back.
void BRMapTrackMarkerController::showHoverMetricMarker(bool show)
{
    if (show && m_hoverMetricMarker->isHidden() && m_hoverMetricMarker->coordinate())
        m_hoverMetricMarker->moveIntoPlaceWithAnimation(false);
    else if (!show && !m_hoverMetricMarker->isHidden()) m_hoverMetricMarker->hide();
}

void BRMapTrackMarkerController::updateHoverMarkerLocation()
{
    if (!m_hoverMarker->coordinate()) return;
    m_hoverMarker->moveIntoPlaceWithAnimation(false);
    // A hidden bubble is skipped because moving it into place would show it again.
    if (!m_hoverMetricMarker->isHidden()) m_hoverMetricMarker->moveIntoPlaceWithAnimation(false);
}

void BRMapTrackMarkerController::setHoverEditMode(bool editMode)
{
    m_hoverMarker->setEditMode(editMode);
    // Leaving edit mode does not bring the bubble back; the next hover coordinate or
    // showHoverMetricMarker does.
    if (editMode) m_hoverMetricMarker->hide();
}

// ---- markers near the pointer ------------------------------------------------------------------

void BRMapTrackMarkerController::hideMarkersNearCoordinateTemporarily(const BRMapCoordinate& coordinate)
{
    // Distances are measured between map points, and a marker exactly kNearDistance away counts as
    // near. The pass works both ways: markers near the coordinate are hidden or activated, those
    // that no longer are get restored. It can thus be repeated for each pointer position without
    // an undo in between.
    const Point centre = coordinate.mapPoint();
    for (const BRMarkerPtr& marker : m_markers) {
        const BRMapCoordinatePtr* at = coordinateOfMarker(*marker);
        const bool near = at && *at && BRPointDistance((*at)->mapPoint(), centre) <= kNearDistance;
        if (auto* arrow = dynamic_cast<BRMapDirectionMarker*>(marker.get())) {
            if (near) arrow->hideTemporarily();
            else if (arrow->isTemporarilyHidden()) arrow->show();
        } else if (marker->supportsActivation()) {
            if (near) marker->activate();
            else marker->deactivate();
        }
    }
}

// The counterpart for when there is no near coordinate any more. It looks at the state of the
// markers, not at a record of what was hidden, so calling it twice does no harm.
void BRMapTrackMarkerController::showTemporarilyHiddenMarkers()
{
    for (const BRMarkerPtr& marker : m_markers) {
        if (auto* arrow = dynamic_cast<BRMapDirectionMarker*>(marker.get())) {
            if (arrow->isTemporarilyHidden()) arrow->show();
        } else if (marker->supportsActivation() && marker->isActive()) {
            marker->deactivate();
        }
    }
}

// ---- range selections --------------------------------------------------------------------------

BRMapSelectionMarkerController* BRMapTrackMarkerController::selectionMarkers(const BRMapTrackSelectionPtr& selection) const
{
    // Selections are matched by identity, not by their range. The returned pointer is owned by
    // m_selections and ends with the entry.
    for (const auto& entry : m_selections)
        if (entry->trackSelection() == selection) return entry.get();
    return nullptr;
}

// A null selection or one already listed is ignored, so each selection has at most one set of
// markers.
void BRMapTrackMarkerController::addSelection(const BRMapTrackSelectionPtr& selection, bool visible)
{
    if (!selection || selectionMarkers(selection)) return;
    auto entry = std::make_unique<BRMapSelectionMarkerController>(m_track, selection, preferences(), m_parentLayer.get(),
                                                                  visible);
    entry->metricMarker()->setDelegate(this);
    BRMapSelectionMarkerController& added = *entry;
    // Listed before the first placement: multiLineMetricMarker finds the selection of a bubble
    // through this list. If placing an unlisted bubble asked for metrics, it would be answered as
    // an ordinary marker. The reference taken above stays valid, since moving the unique_ptr does
    // not move the object.
    m_selections.push_back(std::move(entry));
    added.updateIndexes();
    added.updateHighlights();
}

// Layers and delegate are dealt with before the erase, because the bubble is shared and someone
// who got it from selectionMetricsAtPoint may still hold it. An unknown selection is ignored.
void BRMapTrackMarkerController::removeSelection(const BRMapTrackSelectionPtr& selection)
{
    const auto it = std::find_if(m_selections.begin(), m_selections.end(),
                                 [&](const auto& entry) { return entry->trackSelection() == selection; });
    if (it == m_selections.end()) return;
    (*it)->metricMarker()->setDelegate(nullptr);
    (*it)->prepareRemovalFromMap();
    m_selections.erase(it);
}

void BRMapTrackMarkerController::removeAllSelections()
{
    for (const auto& entry : m_selections) {
        entry->metricMarker()->setDelegate(nullptr);
        entry->prepareRemovalFromMap();
    }
    m_selections.clear();
}

void BRMapTrackMarkerController::selectionDidChange(const BRMapTrackSelectionPtr& selection)
{
    if (BRMapSelectionMarkerController* entry = selectionMarkers(selection)) {
        entry->updateIndexes();
        entry->updateHighlights();
    }
}

void BRMapTrackMarkerController::updateSelectionMarkerLocation()
{
    for (const auto& entry : m_selections) entry->updateMarkerLocation();
}

void BRMapTrackMarkerController::hideSelectionMarkers()
{
    for (const auto& entry : m_selections) entry->hide();
}

// Where bubbles overlap, the selection added first wins.
std::shared_ptr<BRMapSelectionMultilineMetricMarker> BRMapTrackMarkerController::selectionMetricsAtPoint(Point point) const
{
    for (const auto& entry : m_selections)
        if (entry->metricMarker()->isPointInTransformedFrame(point)) return entry->metricMarker();
    return nullptr;
}

// Null means that the marker is not the bubble of a range selection; multiLineMetricMarker uses
// that to tell the two kinds apart.
BRMapTrackSelectionPtr BRMapTrackMarkerController::trackSelectionForMetricsMarker(const BRMarker* marker) const
{
    for (const auto& entry : m_selections)
        if (entry->metricMarker().get() == marker) return entry->trackSelection();
    return nullptr;
}

// ---- edit-mode point markers -------------------------------------------------------------------

void BRMapTrackMarkerController::updateSelectedCoordinates(const std::unordered_set<BRMapCoordinatePtr>& coordinates)
{
    // Brings the markers in line with the given set: with markers for A and B and the set {B, C},
    // A loses its layer, B keeps its marker and C gets a new one. Markers are keyed by plain
    // pointer while the set holds shared pointers, hence the linear search by address.
    std::erase_if(m_selectedCoordinateMarkers, [&](const auto& entry) {
        const bool gone = !std::any_of(coordinates.begin(), coordinates.end(),
                                       [&](const BRMapCoordinatePtr& c) { return c.get() == entry.first; });
        if (gone) entry.second->removeLayer();
        return gone;
    });
    const BRMapPreferences& settings = *preferences();
    for (const BRMapCoordinatePtr& coordinate : coordinates) {
        // The set must not contain null, as each element is dereferenced here. Coordinates that
        // are not visible get no new marker.
        if (!coordinate->visible() || m_selectedCoordinateMarkers.contains(coordinate.get())) continue;
        auto marker = std::make_shared<BRMapCoordinateSelectionPointMarker>(
            coordinate, preferences(), m_parentLayer.get(), settings.trackThickness(), settings.trackSelectionColor());
        marker->moveIntoPlaceWithAnimation(false);
        m_selectedCoordinateMarkers.emplace(coordinate.get(), std::move(marker));
    }
}

void BRMapTrackMarkerController::updateSelectionPointMarkerLocations()
{
    for (const auto& [coordinate, marker] : m_selectedCoordinateMarkers) marker->moveIntoPlaceWithAnimation(false);
}

void BRMapTrackMarkerController::hideSelectionPointMarkers()
{
    for (const auto& [coordinate, marker] : m_selectedCoordinateMarkers) marker->hide();
}

void BRMapTrackMarkerController::removeSelectionPointMarkers()
{
    for (const auto& [coordinate, marker] : m_selectedCoordinateMarkers) marker->removeLayer();
    m_selectedCoordinateMarkers.clear();
}

// ---- bubbles -----------------------------------------------------------------------------------

std::shared_ptr<BRMapMultilineMetricMarker> BRMapTrackMarkerController::metricsAtPoint(Point point, bool dragable) const
{
    // Looks at dragable bubbles or at the others, never both in one call. Among overlapping ones
    // the active bubble wins wherever it is in the list; failing that, the one added first.
    std::shared_ptr<BRMapMultilineMetricMarker> found;
    for (const auto& metrics : m_metricMarkers) {
        if (bool(dynamic_cast<BRMapDragableMultilineMetricMarker*>(metrics.get())) != dragable) continue;
        if (!metrics->isPointInTransformedFrame(point)) continue;
        if (metrics->isActive()) return metrics;
        if (!found) found = metrics;
    }
    return found;
}

// Leaves at most this one bubble active. Null deactivates them all, and a bubble that does not
// support activation still makes the others inactive.
void BRMapTrackMarkerController::activateMetrics(const std::shared_ptr<BRMapMultilineMetricMarker>& metrics)
{
    if (metrics && metrics->supportsActivation() && !metrics->isActive()) metrics->activate();
    for (const auto& other : m_metricMarkers)
        if (other != metrics && other->isActive()) other->deactivate();
}

void BRMapTrackMarkerController::didClickOnMetrics(const BRMapMultilineMetricMarker& metrics, const InputEvent& event)
{
    if (m_markerDelegate && m_owner)
        m_markerDelegate->trackControllerDidClickOnMetricsMarker(m_owner->trackController(), metrics, metrics.coordinate(), event);
}

void BRMapTrackMarkerController::didTearOffMetrics(const BRMapMultilineMetricMarker& metrics, const InputEvent& event)
{
    if (m_markerDelegate && m_owner)
        m_markerDelegate->trackControllerDidTearOffMetrics(m_owner->trackController(), metrics, metrics.coordinate(), event);
}

// Answers a bubble's request for its lines. Selection bubbles are recognised first, as their
// metrics cover a range; other map bubbles, the hover bubble included, are asked for by
// coordinate. Without a delegate or an owner the answer is empty.
ValueArray BRMapTrackMarkerController::multiLineMetricMarker(const BRMultiLineMetricMarker& marker, const Value&)
{
    if (!m_markerDelegate || !m_owner) return {};
    if (BRMapTrackSelectionPtr selection = trackSelectionForMetricsMarker(&marker))
        return m_markerDelegate->trackControllerNeedsMetricsForSelection(m_owner->trackController(), selection);
    const auto* bubble = dynamic_cast<const BRMapMultilineMetricMarker*>(&marker);
    if (!bubble) return {};
    return m_markerDelegate->trackControllerNeedsMetricsForMarker(m_owner->trackController(), *bubble, bubble->coordinate());
}

// ---- adding, removing and showing markers ------------------------------------------------------

template <class Marker> std::shared_ptr<Marker> BRMapTrackMarkerController::appendMarker(std::shared_ptr<Marker> marker)
{
    // Only lists the marker; placing it is a separate step, through revealMarkers or the next
    // placement pass. The order of adding matters, since separateMetricBubbles lets earlier
    // bubbles keep their place.
    m_markers.push_back(marker);
    return marker;
}

// A bubble goes into two lists: m_metricMarkers for hit tests, activation and clearing delegates,
// m_markers for placement. Removal has to take it out of both. zOffset is relative to kMetricZ, so
// 0 gives the usual height.
template <class Marker>
std::shared_ptr<Marker> BRMapTrackMarkerController::appendMetricMarker(const BRMapCoordinatePtr& coordinate,
                                                                       const BRMapCoordinatePtr& previous, double zOffset)
{
    auto marker = BRMapMultilineMetricMarker::create<Marker>(coordinate, previous,
                                                             m_owner ? m_owner->trackExtents() : nullptr, preferences(),
                                                             m_parentLayer.get(), zOffset + kMetricZ);
    marker->setDelegate(this);
    marker->setRepresentedObject(Value(coordinate));
    m_metricMarkers.push_back(marker);
    return appendMarker(marker);
}

std::shared_ptr<BRMapMultilineMetricMarker> BRMapTrackMarkerController::addMultilineMetricMarker(
    const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous, double zOffset)
{
    return appendMetricMarker<BRMapMultilineMetricMarker>(coordinate, previous, zOffset);
}

std::shared_ptr<BRMapPagingMultilineMetricMarker> BRMapTrackMarkerController::addPagingMultilineMetricMarker(
    const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous, double zOffset)
{
    return appendMetricMarker<BRMapPagingMultilineMetricMarker>(coordinate, previous, zOffset);
}

std::shared_ptr<BRMapStarMarker> BRMapTrackMarkerController::addStarMarker(const BRMapCoordinatePtr& coordinate,
                                                                           const Color& color)
{
    auto marker = std::make_shared<BRMapStarMarker>(coordinate, preferences(), m_parentLayer.get());
    marker->setTintColor(color);
    return appendMarker(marker);
}

std::shared_ptr<BRMapPointHighlightMarker> BRMapTrackMarkerController::addHighlightMarker(
    const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous, const QString& text, const Color& color)
{
    auto marker = std::make_shared<BRMapPointHighlightMarker>(coordinate, previous, preferences(), m_parentLayer.get());
    marker->setMarkerText(text);
    marker->setTintColor(color);
    return appendMarker(marker);
}

std::shared_ptr<BRMapTrackAnnotationMarker> BRMapTrackMarkerController::addAnnotationMarker(
    const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous, const QString& text, const Color& color)
{
    auto marker = std::make_shared<BRMapTrackAnnotationMarker>(coordinate, previous, preferences(), m_parentLayer.get());
    marker->setType(BRMarkerTypeNormal);
    marker->setMarkerText(text);
    marker->setTintColor(color);
    return appendMarker(marker);
}

std::shared_ptr<BRMapDirectionMarker> BRMapTrackMarkerController::addDirectionMarker(const BRMapCoordinatePtr& coordinate,
                                                                                     const BRMapCoordinatePtr& previous)
{
    return appendMarker(std::make_shared<BRMapDirectionMarker>(coordinate, previous, preferences(), m_parentLayer.get()));
}

void BRMapTrackMarkerController::removeAllMarkers()
{
    for (const BRMarkerPtr& marker : m_markers) marker->removeLayer();
    // Has to come before the lists are cleared, while the bubbles can still be reached.
    for (const auto& metrics : m_metricMarkers) metrics->setDelegate(nullptr);
    m_markers.clear();
    m_metricMarkers.clear();
}

// Drops markers from the lists by identity and clears the delegate of bubbles, but leaves their
// layers alone; removeDirectionMarkers deals with those itself. Markers no longer listed are
// passed over.
void BRMapTrackMarkerController::removeMarkers(const std::vector<BRMarkerPtr>& markers)
{
    for (const BRMarkerPtr& marker : markers) {
        std::erase(m_markers, marker);
        std::erase_if(m_metricMarkers, [&](const auto& metrics) {
            if (metrics != marker) return false;
            metrics->setDelegate(nullptr);
            return true;
        });
    }
}

void BRMapTrackMarkerController::revealMarkers(const std::vector<BRMarkerPtr>& markers)
{
    for (const BRMarkerPtr& marker : markers) {
        if (marker->supportsRevealing()) marker->reveal();
        else marker->moveIntoPlaceWithAnimation(true);
    }
}

void BRMapTrackMarkerController::concealMarkers(const std::vector<BRMarkerPtr>& markers)
{
    for (const BRMarkerPtr& marker : markers) marker->conceal();
}

// Compares the address of the info, not its content. A null info matches the first annotation that
// has none.
std::shared_ptr<BRMapTrackAnnotationMarker> BRMapTrackMarkerController::annotationMarkerWithUserInfo(
    const std::shared_ptr<void>& info) const
{
    for (const BRMarkerPtr& marker : m_markers) {
        auto annotation = std::dynamic_pointer_cast<BRMapTrackAnnotationMarker>(marker);
        if (annotation && annotation->userInfo() == info) return annotation;
    }
    return nullptr;
}

// ---- direction arrows --------------------------------------------------------------------------

void BRMapTrackMarkerController::updateAutomaticMarkers()
{
    // The old arrows must go first: addDirectionMarkers reserves cells for the markers still
    // listed, so remaining arrows would block the places of the new ones. Without animation they
    // leave the list at once.
    removeDirectionMarkers(false);
    const bool editing = m_owner && m_owner->editing();
    if (!editing && preferences()->showsDirectionMarkers()) addDirectionMarkers(false);
}

void BRMapTrackMarkerController::initializeDirectionMarkerGrid(Point southWest, Point northEast)
{
    // Rounded up so that a partly covered last cell counts: with cells of 40, a width of 100 gives
    // 3 columns. An extent without width or height gives an empty grid, in which the bounds checks
    // refuse each cell. The assign also clears earlier reservations.
    m_gridColumns = int64_t(std::ceil((northEast.x - southWest.x) / kGridCell));
    m_gridRows = int64_t(std::ceil((northEast.y - southWest.y) / kGridCell));
    m_grid.assign(size_t(std::max<int64_t>(m_gridColumns, 0) * std::max<int64_t>(m_gridRows, 0)), false);
}

BRMapTrackMarkerController::GridPoint BRMapTrackMarkerController::gridPointForPoint(Point point, Point offset) const
{
    // Truncates towards zero: with cells of 40, an offset of 95 is cell 2, but -10 is cell 0 as
    // well. Points just left of or below the grid thus share the first cell, and
    // addDirectionMarkers rejects them by their negative distance from the cell's edge.
    return {int64_t(std::trunc((point.x - offset.x) / kGridCell)), int64_t(std::trunc((point.y - offset.y) / kGridCell))};
}

bool BRMapTrackMarkerController::directionGridCellAvailable(GridPoint cell) const
{
    // Cells outside the grid are never taken by an arrow: no two arrows could be told apart there.
    if (cell.column < 0 || cell.row < 0 || cell.column >= m_gridColumns || cell.row >= m_gridRows) return false;
    // Cells are stored row by row: with 5 columns, row 2 and column 1 is entry 11. The same
    // formula is used in reserveSpaceForGridPoint.
    return !m_grid[size_t(cell.row * m_gridColumns + cell.column)];
}

void BRMapTrackMarkerController::reserveSpaceForGridPoint(GridPoint cell)
{
    // Ignored rather than an error, so that a marker standing outside the extents needs no check
    // by the caller.
    if (cell.column < 0 || cell.row < 0 || cell.column >= m_gridColumns || cell.row >= m_gridRows) return;
    m_grid[size_t(cell.row * m_gridColumns + cell.column)] = true;
}

void BRMapTrackMarkerController::reserveSpaceForExistingMarkers(Point southWest)
{
    for (const BRMarkerPtr& marker : m_markers) {
        if (marker->isHidden() || marker->layerFrame().isEmpty()) continue;
        reserveSpaceForGridPoint(gridPointForPoint(marker->layerPosition(), southWest));
        // Markers lying below the arrows would be drawn over, so their whole frame is kept free.
        // Those at or above the arrows' height take only the cell of their position.
        if (marker->layerZPosition() < BRMapDirectionMarker::kZPosition) reserveSpaceUnderMarker(*marker, southWest);
    }
}

void BRMapTrackMarkerController::reserveSpaceUnderMarker(const BRMarker& marker, Point southWest)
{
    // An arrow reaches half its side from its point, so no arrow may have its point within that
    // distance of what the marker shows (its frame turned and scaled as drawn).
    const double reach = BRMapDirectionMarker::kSide / 2;
    const Rect covered = marker.transformedLayerFrame().insetBy(-reach, -reach);
    // Converting an infinite or NaN double to an integer is undefined in C++, so such a frame is
    // left out before cells are computed.
    if (!std::isfinite(covered.minX()) || !std::isfinite(covered.minY()) || !std::isfinite(covered.maxX())
        || !std::isfinite(covered.maxY()))
        return;
    // Rounded down, not truncated: a frame ending left of or below the grid covers none of it.
    const auto cellIndex = [](double offset) { return int64_t(std::floor(offset / kGridCell)); };
    // Clamped to the grid, which bounds the loops even for a huge frame. With cells of 40 and a
    // reach of 8, a frame from 100 to 140 grows to 92 to 148 and takes columns 2 and 3. A frame
    // wholly left of the grid gives a last column below 0, so the loop does not run.
    const int64_t firstColumn = std::max<int64_t>(cellIndex(covered.minX() - southWest.x), 0);
    const int64_t lastColumn = std::min(cellIndex(covered.maxX() - southWest.x), m_gridColumns - 1);
    const int64_t firstRow = std::max<int64_t>(cellIndex(covered.minY() - southWest.y), 0);
    const int64_t lastRow = std::min(cellIndex(covered.maxY() - southWest.y), m_gridRows - 1);
    for (int64_t row = firstRow; row <= lastRow; ++row)
        for (int64_t column = firstColumn; column <= lastColumn; ++column) reserveSpaceForGridPoint({column, row});
}

void BRMapTrackMarkerController::adoptCoordinateStepLengths(std::vector<double> lengths)
{
    m_coordinateStepLengths = std::move(lengths);
    // The sums were built from the old lengths; clearing them makes cumulativeDistances add up
    // again at its next call.
    m_cumulativeDistances.clear();
}

const std::vector<double>& BRMapTrackMarkerController::cumulativeDistances()
{
    // The cached sums count as current while their number equals the track's. New step lengths
    // with the same count are covered by adoptCoordinateStepLengths, which empties the cache.
    if (m_cumulativeDistances.size() == m_track->size()) return m_cumulativeDistances;
    const BRMapTrack& track = *m_track;
    // Lengths are used only if there is one for each coordinate; entry i is the step from i - 1 to
    // i, and entry 0 is not read. A NaN entry means an unknown step and is measured here, as are
    // all steps when the counts differ.
    const bool known = m_coordinateStepLengths.size() == track.size();
    m_cumulativeDistances.resize(track.size());
    double sum = 0;
    for (size_t i = 0; i < track.size(); ++i) {
        if (i > 0) {
            const double step = known ? m_coordinateStepLengths[i] : std::nan("");
            sum += std::isnan(step) ? track[i - 1]->distanceTo(*track[i]) : step;
        }
        m_cumulativeDistances[i] = sum;
    }
    return m_cumulativeDistances;
}

void BRMapTrackMarkerController::addDirectionMarkers(bool animated)
{
    if (!m_owner || !m_owner->trackExtents() || m_track->empty()) return;
    const BRMapExtents& extents = *m_owner->trackExtents();
    const Point sw = extents.southWest()->mapPoint(), ne = extents.northEast()->mapPoint();
    const double screen = BRPointDistance(sw, ne);
    // A track whose extents measure no more than one cell from corner to corner gets no arrows.
    if (screen <= kGridCell) return;
    initializeDirectionMarkerGrid(sw, ne);
    reserveSpaceForExistingMarkers(sw);
    // Turns the spacing from map points into distance along the ground at the present scale. If
    // the diagonal is 10000 long and spans 500 map points, one point is 20, and an arrow spacing
    // of 100 points becomes 2000.
    const double spacing = extents.southWest()->distanceTo(*extents.northEast()) / screen * kArrowSpacing;
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(spacing > 0) || !std::isfinite(spacing)) return;

    // Candidates lie at least one spacing of track past the last arrow (or the start): found by a
    // search of the running distances. A candidate whose cell is taken, or that lies within the
    // inset of its cell's edge, passes the turn on to the next coordinate.
    const std::vector<double>& along = cumulativeDistances();
    const BRMapTrack& track = *m_track;
    std::vector<BRMarkerPtr> added;
    size_t from = 0;
    // With running distances 0, 40, 90, 130, 210 and a spacing of 100, the first candidate is
    // index 3. If its cell is refused, index 4 is tried, still measured from the start. The binary
    // search needs distances that do not decrease.
    size_t i = size_t(std::lower_bound(along.begin(), along.end(), along[from] + spacing) - along.begin());
    while (i < track.size()) {
        const Point p = track[i]->mapPoint();
        const GridPoint cell = gridPointForPoint(p, sw);
        // The point's place within its cell. With cells of 40 and an inset of 5 it must lie
        // between 5 and 35, so arrows in neighbouring cells are at least 10 apart; the grid alone
        // would let them almost touch across an edge.
        const double inX = p.x - sw.x - double(cell.column) * kGridCell, inY = p.y - sw.y - double(cell.row) * kGridCell;
        const bool inside = inX >= kGridInset && inX <= kGridCell - kGridInset && inY >= kGridInset
                         && inY <= kGridCell - kGridInset;
        if (inside && directionGridCellAvailable(cell)) {
            reserveSpaceForGridPoint(cell);
            added.push_back(addDirectionMarker(track[i], i > 0 ? track[i - 1] : nullptr));
            // The next arrow is spaced from where this one really stands, not from where it was
            // first due, so delays do not bring later arrows closer together.
            from = i;
            i = size_t(std::lower_bound(along.begin() + ptrdiff_t(i), along.end(), along[from] + spacing) - along.begin());
        } else {
            ++i;
        }
    }
    if (added.empty()) return;
    if (animated) {
        revealMarkers(added);
        return;
    }
    for (const BRMarkerPtr& marker : added) marker->moveIntoPlaceWithAnimation(false);
}

void BRMapTrackMarkerController::removeDirectionMarkers(bool animated)
{
    std::vector<BRMarkerPtr> arrows;
    // Collected into a list of their own, because removeMarkers changes m_markers. In the animated
    // case the completion block's copy also keeps the arrows alive until it has run.
    for (const BRMarkerPtr& marker : m_markers)
        if (dynamic_cast<BRMapDirectionMarker*>(marker.get())) arrows.push_back(marker);
    if (arrows.empty()) return;
    Transaction::begin();
    if (animated) {
        Transaction::setAnimationDuration(kRemovalDuration);
        // By identity when the animation ends: the list may have changed meanwhile.
        Transaction::setCompletionBlock([weak = std::weak_ptr<int>(m_alive), this, arrows] {
            // The controller may be gone when the animation ends. m_alive dies with it, so this
            // test has to come before the first use of a member.
            if (weak.expired()) return;
            removeMarkers(arrows);
        });
        concealMarkers(arrows);
    } else {
        Transaction::setDisableActions(true);
        // removeMarkers does not touch layers, so they are taken off here first.
        for (const BRMarkerPtr& arrow : arrows) arrow->removeLayer();
        removeMarkers(arrows);
    }
    Transaction::commit();
}
