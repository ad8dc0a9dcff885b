// The mapping between drawn track positions and track point indexes, and what is built on it:
// range selections, the lap highlight, the answers to the track controllers and editing on the map.
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/input/InputEvent.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"

#include <algorithm>

namespace {

constexpr int64_t kNotFound = TrackViewManagementPointIndexInfo::kNotFound;

// Gives null for a coordinate that has no represented object or one of another type. Callers have
// to test for that before using it.
const TrackViewManagementPointIndexInfo* pointIndexInfoOf(const BRMapCoordinate& coordinate)
{
    return dynamic_cast<const TrackViewManagementPointIndexInfo*>(coordinate.representedObject().get());
}

// Tells a marker's kind by where it was recorded, comparing addresses, as the marker doesn't carry
// its kind itself. The answers to metrics requests and clicks depend on it, so a marker missing
// from the record is treated as no particular kind.
bool isRecordedUnder(const TrackViewManagementController::TrackInfo& info, const QString& typeId, const BRMarker& marker)
{
    const auto it = info.markerInfo.find(typeId);
    if (it == info.markerInfo.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const auto& m) { return m.get() == &marker; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mapping

int64_t TrackViewManagementController::trackPointIndexFromCoordinate(const BRMapCoordinate& coordinate)
{
    const auto* info = pointIndexInfoOf(coordinate);
    return info ? info->index() : kNotFound;
}

// Turns a track point index into a position in the drawn track, which may hold fewer points than
// the activity. With points 0, 5, 10 drawn, index 5 gives position 1. Index 6 gives position 2 in
// a loose search and kNotFound in an exact one. The loose search stops at the first index not
// below the wanted one, so the drawn points must be in ascending order.
int64_t TrackViewManagementController::mappedIndex(int64_t trackIndex, const BRMapTrack& track, int64_t start,
                                                   bool mustMatchExactly)
{
    // A negative start is treated as 0, and a start past the end finds nothing.
    for (int64_t position = std::max<int64_t>(0, start); position < int64_t(track.size()); ++position) {
        const int64_t index = trackPointIndexFromCoordinate(*track[size_t(position)]);
        // Coordinates without an index are passed over in the loose search. The test against
        // kNotFound keeps that special value from being compared as if it were a real index.
        if (index == trackIndex || (!mustMatchExactly && index != kNotFound && index >= trackIndex)) return position;
    }
    return kNotFound;
}

// Maps several indexes in one pass over the track. The set hands them over in ascending order, so
// each search can go on from the position found before instead of starting again at 0.
std::vector<int64_t> TrackViewManagementController::mappedIndexes(const std::set<int64_t>& trackIndexes,
                                                                  const BRMapTrack& track, bool mustMatchExactly)
{
    std::vector<int64_t> positions;
    int64_t start = 0;
    for (const int64_t trackIndex : trackIndexes) {
        const int64_t position = mappedIndex(trackIndex, track, start, mustMatchExactly);
        if (position != kNotFound) {
            // Neighbouring indexes can fall on the same drawn point. With 0, 5, 10 drawn, a loose
            // search for 6 and 7 finds position 2 twice and keeps it once, so the result may be
            // shorter than the input.
            if (positions.empty() || positions.back() != position) positions.push_back(position);
            // The next search starts at this position and not after it, because the next index may
            // be answered by the same point.
            start = position;
            continue;
        }
        // A range that runs past the last drawn point is closed at the track's end. With 0, 5, 10
        // drawn and 5 and 12 wanted, 5 gives position 1, 12 is not found, and the last position 2
        // completes the pair. This applies only when just one position is missing: for 5, 12, 14
        // the answer is position 1 alone. A single index gets no such help.
        if (trackIndexes.size() >= 2 && positions.size() + 1 == trackIndexes.size() && !track.empty())
            positions.push_back(int64_t(track.size()) - 1);
        break;
    }
    return positions;
}

// ---------------------------------------------------------------------------------------------
// Selections and the lap highlight

void TrackViewManagementController::addOrUpdateSelectionWithId(const std::shared_ptr<const void>& identifier, int64_t from,
                                                               int64_t to, const Activity& activity)
{
    // Selections asked for from outside are ignored while the track is being edited on the map.
    if (mapIsEditing()) return;
    const TrackInfo* info = infoForActivity(&activity);
    if (!info) return;
    // The set puts the two ends in ascending order and joins them if they are equal, so the
    // direction of the range is lost here and restored below.
    const std::vector<int64_t> positions = mappedIndexes({from, to}, *info->track, false);
    if (positions.empty()) return;
    int64_t first = positions.front(), last = positions.back();
    // A range given backwards keeps its direction. With 0, 5, 10 drawn, from 10 to 5 maps to
    // positions 1 and 2, and the swap makes the selection run from 2 to 1. If only one position
    // came back, both ends are the same and the swap changes nothing.
    if (to < from) std::swap(first, last);
    info->trackController->updateSelectionWithId(identifier, first, last);
}

void TrackViewManagementController::removeSelectionsWithIds(const std::vector<std::shared_ptr<const void>>& identifiers,
                                                            const Activity& activity)
{
    if (const TrackInfo* info = infoForActivity(&activity)) info->trackController->removeAllSelectionsWithIds(identifiers);
}

// Answers the activity whose track holds the current selection and translates its first and last
// coordinates into track point indexes. Either pointer may be null. On a null answer neither is
// written, and an end whose coordinate carries no index is reported as kNotFound.
TrackViewManagementController::ActivityPtr TrackViewManagementController::currentSelectionBoundaries(int64_t* startIndex,
                                                                                                     int64_t* endIndex) const
{
    if (!m_mapController) return nullptr;
    std::shared_ptr<BRMapTrackController> controller;
    std::vector<BRMapCoordinatePtr> coordinates;
    if (!m_mapController->currentSelectionController(&controller, &coordinates) || !controller || coordinates.empty())
        return nullptr;
    const TrackInfo* info = infoForTrackController(*controller);
    if (!info) return nullptr;
    if (startIndex) *startIndex = trackPointIndexFromCoordinate(*coordinates.front());
    if (endIndex) *endIndex = trackPointIndexFromCoordinate(*coordinates.back());
    return info->activity;
}

void TrackViewManagementController::showLap(std::optional<std::pair<int64_t, int64_t>> lapRange, const Activity& activity)
{
    const TrackInfo* info = infoForActivity(&activity);
    if (!info) return;
    // No range means that no lap is chosen any more, so the highlight is taken away. Otherwise
    // highlightTrackOfActivity does the work.
    if (!lapRange) {
        info->trackController->removeTrackHighlights();
        return;
    }
    highlightTrackOfActivity(activity, lapRange->first, lapRange->second);
}

void TrackViewManagementController::highlightTrackOfActivity(const Activity& activity, int64_t from, int64_t to)
{
    const TrackInfo* info = infoForActivity(&activity);
    if (!info || !m_mapController) return;
    const ActivityTrack& track = activity.activityTrack();
    // Both searches go inwards, forward from the lap's start and backward from its end, so points
    // without a position at the edges are left out and the highlight doesn't reach into the
    // neighbouring laps.
    const int64_t start = track.trackPointIndexWithValidCoordinateBeginningAtIndex(from, 1);
    const int64_t end = track.trackPointIndexWithValidCoordinateBeginningAtIndex(to, -1);
    // A lap without a drawn point at either end (the search answers -1) highlights nothing.
    if (start < 0 || end < 0) return;
    const std::vector<int64_t> positions = mappedIndexes({start, end}, *info->track, false);
    // Two positions are needed to draw a stretch. When both ends fall on the same drawn point,
    // mappedIndexes returns only one, and the map is neither highlighted nor scrolled.
    if (positions.size() < 2) return;
    info->trackController->highlightTrackFromIndex(positions.front(), positions.back());
    m_mapController->scrollToTrackOfController(*info->trackController);
}

void TrackViewManagementController::ensureSegmentsVisible()
{
    // The preference is written only when it is off, so calling this with segments already shown
    // sets nothing.
    if (const auto track = effectiveTrackPreferences(); track && !track->showSegments()) track->setShowSegments(true);
}

// The page the bubble shows decides which pass is meant, so the answer changes as the user turns
// pages. Callers must rule out user marker bubbles first: they are paging markers as well, but the
// unchecked cast takes their user info for segment passes.
std::shared_ptr<KesaSegmentMatchInfo> TrackViewManagementController::currentMatchInfoInPagingMarker(const BRMarker& marker)
{
    const auto* paging = dynamic_cast<const BRMapPagingMultilineMetricMarker*>(&marker);
    if (!paging) return nullptr;
    const auto infos = std::static_pointer_cast<TrackViewSegmentMatchInfos>(paging->userInfo());
    const int64_t page = paging->currentPageIndex();
    // Page numbers start at 0, so with three passes the pages 0 to 2 are valid. Missing passes or
    // a page outside them give null, which callers have to expect.
    if (!infos || page < 0 || page >= int64_t(infos->size())) return nullptr;
    return (*infos)[size_t(page)];
}

// ---------------------------------------------------------------------------------------------
// Answers to the track controllers

bool TrackViewManagementController::usesPace(const Activity& activity) const
{
    // Without the table of activity types the answer is false, so the metrics are asked for
    // without pace.
    return m_activityTypes && m_activityTypes->usesPaceForActivityType(activity.activityTypeId());
}

// The kind under which the marker was recorded decides which metrics it shows: a lap, a user
// marker, a segment pass, or plain figures for the point. An unknown track or a coordinate without
// an index gives an empty list.
platform::ValueArray TrackViewManagementController::trackControllerNeedsMetricsForMarker(
    BRMapTrackController& controller, const BRMapMultilineMetricMarker& marker, const BRMapCoordinatePtr& coordinate)
{
    const TrackInfo* info = infoForTrackController(controller);
    const auto* indexInfo = coordinate ? pointIndexInfoOf(*coordinate) : nullptr;
    if (!info || !indexInfo) return {};
    const bool pace = usesPace(*info->activity);
    int64_t index = indexInfo->index();
    if (isRecordedUnder(*info, kTrackViewControllerMarkerInfoTypeLapKey, marker)) {
        // A lap's true end may not have been drawn. The neighbouring coordinate then keeps its
        // index in splitPointIndex, and the lap has to be measured there and not at the drawn
        // point.
        if (indexInfo->splitPointIndex() != kNotFound) index = indexInfo->splitPointIndex();
        // Inside a counting scope each metrics controller is switched to counting in order just
        // once, however many lap markers ask. Those switched here are noted in m_countingLaps; one
        // that was counting already is not added again.
        if (m_lapCountingScopes > 0 && !info->metricsController->isCountingLapsInOrder()) {
            info->metricsController->beginCountingLapsInOrder();
            m_countingLaps.push_back(info->metricsController);
        }
        const auto track = effectiveTrackPreferences();
        return info->metricsController->lapMetricsAtIndex(index, track && track->absoluteSplitMetrics(), pace);
    }
    if (const auto userMarker = userMarkerOfBubble(*info, marker)) return userMarkerMetrics(*info, *userMarker);
    if (isRecordedUnder(*info, kTrackViewControllerMarkerInfoTypeSegmentInfoKey, marker)) {
        const auto match = currentMatchInfoInPagingMarker(marker);
        if (!match) return {};
        return info->metricsController->segmentQuickMetricsFromIndex(match->startIndex(), match->endIndex(), pace);
    }
    // A marker of no special kind gets the figures for its own point, with the same index as both
    // ends of the range.
    return info->metricsController->quickMetricsFromIndex(index, index, pace);
}

platform::ValueArray TrackViewManagementController::trackControllerNeedsMetricsForSelection(
    BRMapTrackController& controller, const BRMapTrackSelectionPtr& selection)
{
    const TrackInfo* info = infoForTrackController(controller);
    if (!info || !selection) return {};
    // The selection holds positions in the drawn track, while the metrics controller expects track
    // point indexes. The coordinates at both ends supply the translation.
    const auto start = controller.coordinateAtIndex(selection->startIndex());
    const auto end = controller.coordinateAtIndex(selection->endIndex());
    if (!start || !end) return {};
    return info->metricsController->quickMetricsFromIndex(trackPointIndexFromCoordinate(*start),
                                                          trackPointIndexFromCoordinate(*end), usesPace(*info->activity));
}

QString TrackViewManagementController::trackControllerNeedsPlaceholderText(BRMapTrackController& controller)
{
    const TrackInfo* info = infoForTrackController(controller);
    if (!info) return QString();
    const int64_t order = info->activity->selectionOrderIndex();
    // The order starts at 0 and the text at 1, so an order of 2 is shown as 3. An activity that
    // isn't selected is numbered 1.
    return platform::format(platform::localized(QStringLiteral("TRACK-NUM:%ld")),
                            order == Activity::kNotSelected ? int64_t(1) : order + 1);
}

void TrackViewManagementController::trackControllerDidClickOnMetricsMarker(BRMapTrackController& controller,
                                                                           const BRMapMultilineMetricMarker& marker,
                                                                           const BRMapCoordinatePtr& coordinate,
                                                                           const platform::InputEvent& event)
{
    const TrackInfo* info = infoForTrackController(controller);
    if (!info || !coordinate) return;
    // One click on a lap selects its range, while user markers and segments react only to a double
    // click that opens their editor. A single click on those two does nothing here.
    if (isRecordedUnder(*info, kTrackViewControllerMarkerInfoTypeLapKey, marker)) {
        const int64_t index = trackPointIndexFromCoordinate(*coordinate);
        // The marker stands at the lap's end, so the start is looked up from the point before it.
        // A negative answer, as when no earlier point begins the lap, becomes 0, the track's first
        // point.
        const int64_t lapStart =
            std::max<int64_t>(0, info->activity->activityTrack().trackPointStartIndexForLapEndingAtIndex(index - 1));
        controller.removeAllSelections();
        // The lap selection goes in without an identifier, after the others have been removed, so
        // it is the only one left on the track.
        addOrUpdateSelectionWithId(nullptr, lapStart, index, *info->activity);
    } else if (const auto userMarker = userMarkerOfBubble(*info, marker); userMarker && event.clickCount == 2) {
        if (m_delegate)
            m_delegate->trackViewManagementControllerWantsToEditUserMarker(*this, info->activity, userMarker,
                                                                           coordinate);
    } else if (isRecordedUnder(*info, kTrackViewControllerMarkerInfoTypeSegmentInfoKey, marker) && event.clickCount == 2) {
        if (m_delegate)
            m_delegate->trackViewManagementControllerWantsToEditSegmentEndingAtCoordinate(*this, coordinate,
                                                                                          currentMatchInfoInPagingMarker(marker));
    }
}

// ---------------------------------------------------------------------------------------------
// Editing on the map

void TrackViewManagementController::trackControllerDidMoveCoordinates(BRMapTrackController& controller,
                                                                      const std::vector<BRMapCoordinatePtr>& coordinates)
{
    // By now the drawn coordinates already hold their new places. This brings the activity's
    // points into line by comparing the two and recording the differences.
    const TrackInfo* info = infoForTrackController(controller);
    if (!info) return;
    Activity& activity = *info->activity;
    const TrackPointVector& points = activity.trackPoints();
    KesaActivityTrackEditor::TrackPointChanges changes;
    for (const BRMapCoordinatePtr& coordinate : coordinates) {
        const int64_t index = trackPointIndexFromCoordinate(*coordinate);
        if (index < 0 || index >= int64_t(points.size())) continue;
        const TrackPoint& point = points[size_t(index)];
        // Latitude and longitude are compared one by one, so a point moved straight north yields
        // one change and a point that didn't move yields none.
        if (coordinate->latitude() != point.latitude())
            changes.push_back({index, QStringLiteral("coordinate.latitude"), platform::Value(coordinate->latitude())});
        if (coordinate->longitude() != point.longitude())
            changes.push_back({index, QStringLiteral("coordinate.longitude"), platform::Value(coordinate->longitude())});
    }
    // Without this an edit that moved nothing would still go to the editor under the undo name.
    if (changes.empty()) return;
    // While the flag is set activityTrackChangeNotification does nothing. The drawn coordinates
    // are where these values came from, so writing them back and updating the map would be wasted
    // work. It must be set before the editor changes the points and lowered right after.
    m_isApplyingCoordinateChanges = true;
    KesaActivityTrackEditor(activity, nullptr)
        .modifyTrackPointsWithChanges(changes, platform::localized(QStringLiteral("UNDO:Coordinate change")));
    m_isApplyingCoordinateChanges = false;
}

void TrackViewManagementController::trackControllerDidSelectCoordinates(BRMapTrackController& controller,
                                                                       const std::vector<BRMapCoordinatePtr>& coordinates)
{
    const TrackInfo* info = infoForTrackController(controller);
    if (!info || !m_editorDelegate) return;
    const int64_t count = int64_t(info->activity->trackPoints().size());
    std::set<int64_t> indexes;
    for (const BRMapCoordinatePtr& coordinate : coordinates) {
        const int64_t index = trackPointIndexFromCoordinate(*coordinate);
        if (index >= 0 && index < count) indexes.insert(index);
    }
    // The set removes duplicates and sorts the indexes. An empty set is passed on too, which is
    // how the delegate learns that nothing is selected any more.
    m_editorDelegate->trackViewManagementControllerDidChangeCoordinateSelection(*this, indexes);
}

// Finds the drawn coordinates for a list of track point indexes. They come back in track order,
// whatever the order of the list, and points that were not drawn are simply missing. A value that
// isn't an array gives an empty result.
std::vector<BRMapCoordinatePtr> TrackViewManagementController::findMapCoordinates(const TrackInfo& info,
                                                                                  const platform::Value& points) const
{
    std::set<int64_t> wanted;
    if (points.isArray())
        for (const platform::Value& point : points.toArray()) wanted.insert(point.toInt());
    std::vector<BRMapCoordinatePtr> found;
    for (const BRMapCoordinatePtr& coordinate : *info.track) {
        // Stops once there are as many hits as wanted indexes, which spares walking the rest of a
        // long track. It relies on a point being drawn only once; a second coordinate with the
        // same index would use up another's place.
        if (found.size() >= wanted.size()) break;
        if (wanted.contains(trackPointIndexFromCoordinate(*coordinate))) found.push_back(coordinate);
    }
    return found;
}

// Carries changes made to the points elsewhere over to the drawn track, the opposite way to
// trackControllerDidMoveCoordinates. The sender must be the activity, as it is cast without a
// check.
void TrackViewManagementController::activityTrackChangeNotification(const platform::Notification& notification)
{
    if (m_isApplyingCoordinateChanges || !m_mapController) return;
    const TrackInfo* info = infoForActivity(static_cast<const Activity*>(notification.sender));
    const platform::Value points = notification.userInfo.value(kKesaDataActivityTrackNotificationPointsKey);
    if (!info || !points.isArray()) return;
    const std::vector<BRMapCoordinatePtr> coordinates = findMapCoordinates(*info, points);
    if (coordinates.empty()) return;
    const TrackPointVector& track = info->activity->trackPoints();
    for (const BRMapCoordinatePtr& coordinate : coordinates) {
        const TrackPoint& point = track[size_t(trackPointIndexFromCoordinate(*coordinate))];
        // The coordinates are the track's own shared objects, so changing them here changes the
        // drawn track. That has to happen before the controller and then the map are told to
        // update.
        coordinate->setLatitude(point.latitude());
        coordinate->setLongitude(point.longitude());
    }
    info->trackController->updateCoordinates(coordinates);
    m_mapController->updateTrackOfController(*info->trackController);
}

// Point selections made elsewhere are shown on the map only while it is being edited;
// trackControllerDidSelectCoordinates reports in the other direction.
void TrackViewManagementController::activityTrackPointSelectionNotification(const platform::Notification& notification)
{
    if (!mapIsEditing()) return;
    const TrackInfo* info = infoForActivity(static_cast<const Activity*>(notification.sender));
    const platform::Value points = notification.userInfo.value(kKesaDataActivityTrackNotificationPointsKey);
    if (!info || !points.isArray()) return;
    const std::vector<BRMapCoordinatePtr> coordinates = findMapCoordinates(*info, points);
    // If none of the selected points is drawn, the selection on the map stays as it is.
    if (!coordinates.empty()) info->trackController->selectCoordinates(coordinates);
}
