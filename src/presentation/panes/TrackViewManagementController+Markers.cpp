// The markers along the shown tracks, recorded by kind, and the route segments' changes.
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapPoofEffect.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/input/InputEvent.h"
#include "src/core/model/Activity.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/segments/KesaSegmentMatchInfoCollection.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "src/presentation/panes/TrackViewManagementContexts.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The coordinate must carry a TrackViewManagementPointIndexInfo: the cast is unchecked and the
// result is dereferenced at once. Code that may meet a coordinate without one has to use
// trackPointIndexFromCoordinate, which tests the type and answers kNotFound.
const TrackViewManagementPointIndexInfo& markerIndexInfoOf(const BRMapCoordinate& coordinate)
{
    return *static_cast<const TrackViewManagementPointIndexInfo*>(coordinate.representedObject().get());
}

// The kinds that resetMarkersOfTrackController clears before it builds the markers anew. A new
// kind must be listed here as well, or its old markers would survive a reset and stand beside the
// new ones.
const QString kAllKinds[] = {kTrackViewControllerMarkerInfoTypeLapKey, kTrackViewControllerMarkerInfoTypeGeneralMarkerKey,
                             kTrackViewControllerMarkerInfoTypeUserMarkerKey, kTrackViewControllerMarkerInfoTypeStopKey,
                             kTrackViewControllerMarkerInfoTypePeakKey, kTrackViewControllerMarkerInfoTypeSegmentKey,
                             kTrackViewControllerMarkerInfoTypeSegmentInfoKey};

// The time from the stop at index to the next moving point with a position; null when there is none.
QString stopText(const Activity& activity, int64_t index)
{
    // The search starts one past the stop so that the stop itself can't be the answer. Activity
    // and index are taken on trust here: the caller has already checked that index lies within the
    // track points.
    const TrackPoint* moving = activity.activityTrack().movingTrackPointWithValidCoordinateBeginningAtIndex(index + 1, 1);
    const auto stopTime = activity.trackPoints()[size_t(index)].timeStamp();
    // Both time stamps are optional, and without either of them there is no duration to show. The
    // marker is still added then, only with a null text.
    if (!moving || !moving->timeStamp() || !stopTime) return QString();
    return TimeIntervalValueTransformer()
        .transformedValue(platform::Value(moving->timeStamp()->timeIntervalSinceDate(*stopTime)))
        .toString();
}

// The altitude goes through the small distance transformer before it is formatted, and the unit
// name comes from the same preferences. The format drops the decimals, so a converted 1234.6 shows
// as 1235.
QString peakText(double altitude)
{
    return platform::format(platform::localized(QStringLiteral("METR-SDIST:%.0f\\U200A%@")),
                            SmallDistanceValueTransformer().transformedValue(platform::Value(altitude)).toDouble(),
                            AppPreferences::sharedPreferences().smallDistanceUnitName());
}

// Two marker classes can hold user info, and neither is reached through BRMarker itself, hence the
// two casts; another class gives null. The last cast is unchecked, so pass only markers of the
// segment kinds: a user marker's bubble holds a TrackPointMarker in the same place.
std::shared_ptr<TrackViewSegmentMatchInfos> userInfoOf(const BRMarker& marker)
{
    std::shared_ptr<void> info;
    if (const auto* bubble = dynamic_cast<const BRMapMultilineMetricMarker*>(&marker)) info = bubble->userInfo();
    else if (const auto* label = dynamic_cast<const BRMapTrackAnnotationMarker*>(&marker)) info = label->userInfo();
    return std::static_pointer_cast<TrackViewSegmentMatchInfos>(info);
}

// True when one of the passes held by the marker belongs to the segment. A marker without user
// info represents no segment.
bool representsSegment(const BRMarker& marker, const QString& segmentId)
{
    const auto infos = userInfoOf(marker);
    if (!infos) return false;
    return std::any_of(infos->begin(), infos->end(), [&](const auto& info) { return info->segmentId() == segmentId; });
}

// The positions, in track order, of the coordinates that can carry a lap, stop, peak or segment
// marker: the laps and stops the conversion found, and the coordinates of the peaks' and segment
// passes' points.
std::vector<size_t> markerPositions(const TrackViewManagementController::ConvertedPoints& read,
                                    const std::unordered_set<int64_t>& peaks,
                                    const std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>>& collections)
{
    // These are already positions in the drawn track, while peaks and segment passes come as track
    // point indexes and have to be translated by addPointAt first.
    std::vector<size_t> positions = read.lapsAndStops;
    const auto addPointAt = [&](int64_t index) {
        // The binary search needs read.indexes in ascending order. With indexes 0, 5, 10, 15 the
        // point 10 gives position 2; the point 7 lands on 10, fails the equality test and is
        // dropped, as it was not drawn.
        const auto it = std::lower_bound(read.indexes.begin(), read.indexes.end(), index);
        if (it != read.indexes.end() && *it == index) positions.push_back(size_t(it - read.indexes.begin()));
    };
    for (const int64_t index : peaks) addPointAt(index);
    for (const auto& collection : collections) {
        // Only the first pass of a collection places markers, just as in
        // setupMarkersForTrackController, which compares with the same start and end. The two must
        // stay in step, or a fresh track would miss its segment markers. front() relies on the
        // caller having left out empty collections.
        addPointAt(collection->infos().front()->startIndex());
        addPointAt(collection->infos().front()->endIndex());
    }
    std::sort(positions.begin(), positions.end());
    // A point can be a lap and a peak at once. Laps and stops at 1 and 3 plus a peak at position 1
    // give 1, 3, 1; sorted and made unique they become 1, 3. Without this the position would be
    // visited twice and get its markers twice. Sorting comes first because unique only joins
    // neighbours.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace

// Records a marker under its kind, which is how it is found again for removal, for metrics and for
// clicks. A marker put on the map without passing through here would not be taken away by a reset.
// The reveal list only collects; the caller reveals the whole batch at the end.
void TrackViewManagementController::addMarker(const std::shared_ptr<BRMarker>& marker, const QString& typeId,
                                              MarkerList* reveal, TrackInfo& info, bool revealNewMarkers)
{
    if (!marker || typeId.isEmpty()) return;
    info.markerInfo[typeId].push_back(marker);
    if (revealNewMarkers && reveal) reveal->push_back(marker);
}

// Adds the markers of the wanted kinds to one track and removes none, so a kind that is already
// shown must be removed first or it appears twice. An empty segmentId means all segments. With
// read given, only the positions that can carry a marker are visited; without it the whole drawn
// track is walked.
void TrackViewManagementController::setupMarkersForTrackController(const BRMapTrackController& controller,
                                                                   const MarkerKinds& kinds, const QString& segmentId,
                                                                   bool revealNewMarkers, const ConvertedPoints* read)
{
    // The controller passed in serves only to look up the track's record; the markers are added
    // through the controller held in that record. A track that isn't shown, or missing
    // preferences, ends the call with nothing added.
    TrackInfo* found = mutableInfo(controller);
    const auto preferences = effectiveTrackPreferences();
    if (!found || !preferences) return;
    TrackInfo& info = *found;
    BRMapTrackController& trackController = *info.trackController;
    const Activity& activity = *info.activity;
    const TrackPointVector& points = activity.trackPoints();

    std::unordered_set<int64_t> peaks;
    if (kinds.peaks)
        for (const int64_t index : activity.trackPeakIndexes()) {
            // The limit keeps the leading entries of trackPeakIndexes, in the order the activity
            // gives them. With a limit of 3 and five peaks the last two are left out; a limit of 0
            // keeps none.
            if (int64_t(peaks.size()) >= preferences->numberOfPeaks()) break;
            peaks.insert(index);
        }
    std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>> collections;
    // Collections stay empty without the segment store, which is why the loop below can use
    // m_segments without testing it. Empty collections are dropped here too, since the code after
    // this reads the first pass of each.
    if (kinds.segments && m_segments)
        for (auto& collection : m_segments->segmentSortedMatchInfoCollectionsForActivity(activity))
            if (!collection->infos().empty() && (segmentId.isEmpty() || collection->infos().front()->segmentId() == segmentId))
                collections.push_back(std::move(collection));

    // A fresh track names the coordinates that can carry a marker; the rest carry none.
    const std::vector<size_t> visited = read ? markerPositions(*read, peaks, collections) : std::vector<size_t>();
    const size_t count = read ? visited.size() : info.track->size();
    MarkerList reveal;
    for (size_t k = 0; k < count; ++k) {
        // k counts visited positions, not drawn ones, when read is given: with visited 1, 3 the
        // second round has k = 1 but works on position 3. The bubbles are given position, never k.
        const size_t position = read ? visited[k] : k;
        const BRMapCoordinatePtr& coordinate = (*info.track)[position];
        const TrackViewManagementPointIndexInfo& indexInfo = markerIndexInfoOf(*coordinate);
        const int64_t i = indexInfo.index();
        // The index comes from the drawn coordinate and is used to reach into the track points, so
        // one outside them is skipped rather than read.
        if (i < 0 || i >= int64_t(points.size())) continue;
        const TrackPoint& point = points[size_t(i)];
        // Lap, stop and peak share one chain, so a point gets at most one of them, in that order
        // of preference. A split point that was not drawn itself is known by the splitPointIndex
        // kept on a drawn coordinate. If laps are switched off, the same point can still show as a
        // stop or a peak.
        if (kinds.laps && (point.isSplitPoint() || indexInfo.splitPointIndex() != TrackViewManagementPointIndexInfo::kNotFound)) {
            addMarker(trackController.addMultilineMetricMarkerAtCoordinate(coordinate, 0, position),
                      kTrackViewControllerMarkerInfoTypeLapKey, &reveal, info, revealNewMarkers);
        } else if (kinds.stops && point.isStop()) {
            addMarker(trackController.addAnnotationMarkerAtCoordinate(coordinate, stopText(activity, i), BRColors::trackStop()),
                      kTrackViewControllerMarkerInfoTypeStopKey, &reveal, info, revealNewMarkers);
        } else if (kinds.peaks && peaks.contains(i)) {
            addMarker(trackController.addAnnotationMarkerAtCoordinate(coordinate, peakText(coordinate->altitude()),
                                                                      BRColors::trackPeak()),
                      kTrackViewControllerMarkerInfoTypePeakKey, &reveal, info, revealNewMarkers);
        }
        // Segments stand outside the chain above, so a lap's end can also carry a segment's
        // marker, and several segments may start or end at the same point.
        for (const auto& collection : collections) {
            const auto& first = collection->infos().front();
            // The marker takes all passes along, not just the first. They are what
            // representsSegment searches later, and the bubble's current page picks one of them in
            // currentMatchInfoInPagingMarker.
            auto infos = std::make_shared<TrackViewSegmentMatchInfos>(collection->infos());
            const auto segment = m_segments->segmentById(first->segmentId());
            // A segment the store doesn't know leaves the name null; the markers are then added
            // without a name.
            const QString name = segment ? segment->name() : QString();
            // The start gets a label with the name, the end a bubble with a page for each pass.
            // Where both fall on one point the label wins and no bubble is added.
            if (i == first->startIndex()) {
                auto label = trackController.addAnnotationMarkerAtCoordinate(
                    coordinate, name, BRColors::trackSegmentMarkerColor().value_or(BRColors::trackSegmentColor()));
                label->setUserInfo(infos);
                addMarker(label, kTrackViewControllerMarkerInfoTypeSegmentKey, &reveal, info, revealNewMarkers);
            } else if (i == first->endIndex()) {
                auto bubble = trackController.addPagingMultilineMetricMarkerAtCoordinate(coordinate, 1.0, position);
                bubble->setUserInfo(infos);
                bubble->setTintColor(BRColors::trackSegmentMarkerColor());
                bubble->setHeadingBackgroundColor(BRColors::trackSegmentHeadingBackgroundColor());
                const int64_t passes = int64_t(collection->infos().size());
                // Fastest and slowest only mean something when there are passes to compare. With
                // three passes, the fastest at 2 and the slowest at 0, pages 2 and 0 get their
                // colours and page 2 is the highlighted one; the preference decides whether the
                // bubble also opens there. A single pass gets neither colour.
                if (passes >= 2) {
                    bubble->setIndexHighlights({{collection->fastestIndex(), BRColors::trackSegmentHighlightFastestBackgroundColor()},
                                                {collection->slowestIndex(), BRColors::trackSegmentHighlightSlowestBackgroundColor()}});
                    bubble->setHighlightPageIndex(collection->fastestIndex());
                    if (AppPreferences::sharedPreferences().mapInitiallyShowFastestSegment())
                        bubble->setCurrentPageIndex(collection->fastestIndex());
                }
                bubble->setHeading(name);
                bubble->setMaxPages(passes);
                addMarker(bubble, kTrackViewControllerMarkerInfoTypeSegmentInfoKey, &reveal, info, revealNewMarkers);
            }
        }
    }
    // Start and Finish sit on the first and last drawn coordinates, which need not be the
    // activity's first and last points. The test for an empty track must stay, as front() and
    // back() may not be called on an empty vector. A track of one coordinate gets both labels on
    // it.
    if (kinds.markers && !info.track->empty()) {
        addMarker(trackController.addAnnotationMarkerAtCoordinate(
                      info.track->front(), platform::localized(QStringLiteral("UI:MAP:TRACK:LABEL:Start")),
                      BRColors::trackSplitMarkerStart()),
                  kTrackViewControllerMarkerInfoTypeGeneralMarkerKey, &reveal, info, revealNewMarkers);
        addMarker(trackController.addAnnotationMarkerAtCoordinate(
                      info.track->back(), platform::localized(QStringLiteral("UI:MAP:TRACK:LABEL:Finish")),
                      BRColors::trackSplitMarkerFinish()),
                  kTrackViewControllerMarkerInfoTypeGeneralMarkerKey, &reveal, info, revealNewMarkers);
    }
    if (kinds.userMarkers) addUserMarkers(info, &reveal, revealNewMarkers);
    // All new markers are revealed together, after the last one has been recorded.
    if (revealNewMarkers && !reveal.empty()) trackController.revealMarkers(reveal);
}

// Each marker a bubble at its drawn point (or the next one drawn), headed by its title; the lines
// come from its switches when the bubble asks (userMarkerMetrics). The manager watches each shown
// marker's label so that an edit in its popover shows at once.
void TrackViewManagementController::addUserMarkers(TrackInfo& info, MarkerList* reveal, bool revealNewMarkers)
{
    for (const std::shared_ptr<TrackPointMarker>& marker : info.activity->markers()) {
        // The loose search takes the drawn point itself or the next one after it. With points 0,
        // 5, 10 drawn, a marker at 6 lands on position 2, while one at 12 has nothing after it and
        // gets no bubble.
        const int64_t position = mappedIndex(marker->index(), *info.track, 0, false);
        if (position == TrackViewManagementPointIndexInfo::kNotFound) continue;
        const BRMapCoordinatePtr& at = (*info.track)[size_t(position)];
        auto bubble = info.trackController->addPagingMultilineMetricMarkerAtCoordinate(at, 0.5, size_t(position));
        if (!bubble) continue;
        // The bubble must carry its marker before addMarker records it: userMarkerOfBubble takes a
        // bubble recorded under this kind as proof that its user info is a TrackPointMarker.
        bubble->setUserInfo(marker);
        bubble->setHeading(marker->title());
        addMarker(bubble, kTrackViewControllerMarkerInfoTypeUserMarkerKey, reveal, info, revealNewMarkers);
        for (const QString& key : TrackPointMarker::labelKeys())
            observe(*marker, key, platform::ObservingOptionNew,
                    trackviewcontexts::kTrackViewControllerUserMarkerLabelChangeContext);
        // Remembers what is being observed, so that stopObservingUserMarkers can end it.
        // userMarkersChanged also searches this list to find the track a changed marker belongs
        // to.
        info.observedUserMarkers.push_back(marker);
    }
}

// Observation ends before the list is cleared, because the list is what tells which markers are
// observed. Clearing it first would leave the observers in place with no way back to them.
void TrackViewManagementController::stopObservingUserMarkers(TrackInfo& info)
{
    for (const auto& marker : info.observedUserMarkers) stopObserving(marker.get());
    info.observedUserMarkers.clear();
}

// The bubble is matched by address against those recorded as user markers. That match is what
// makes both unchecked casts valid, since bubbles of other kinds hold something else in their user
// info. Any other marker gives null.
std::shared_ptr<TrackPointMarker> TrackViewManagementController::userMarkerOfBubble(const TrackInfo& info,
                                                                                    const BRMarker& bubble) const
{
    const auto it = info.markerInfo.find(kTrackViewControllerMarkerInfoTypeUserMarkerKey);
    if (it == info.markerInfo.end()) return nullptr;
    for (const auto& marker : it->second)
        if (marker.get() == &bubble)
            return std::static_pointer_cast<TrackPointMarker>(
                static_cast<const BRMapMultilineMetricMarker&>(bubble).userInfo());
    return nullptr;
}

// Takes the address of either the activity or one of its observed markers and compares it without
// reading through it. The track's user marker bubbles are then all rebuilt rather than one being
// patched.
void TrackViewManagementController::userMarkersChanged(const platform::Object* activityOrMarker)
{
    const auto preferences = effectiveTrackPreferences();
    for (const auto& info : m_tracks) {
        const auto& markers = info->observedUserMarkers;
        if (info->activity.get() != activityOrMarker
            && std::none_of(markers.begin(), markers.end(), [&](const auto& m) { return m.get() == activityOrMarker; }))
            continue;
        // This also empties the observed list that markers refers to, so the reference must not be
        // relied on for the old entries after this call. Removal happens even when the preference
        // is off; only the rebuilding depends on it.
        removeUserMarkersInTrackController(*info->trackController, kTrackViewControllerMarkerInfoTypeUserMarkerKey);
        if (preferences && preferences->showMyMarkers())
            setupMarkersForTrackController(*info->trackController, {.userMarkers = true}, QString(), true);
        // The first matching track ends the search. It also keeps the loop from testing further
        // tracks after the lists have been rebuilt.
        return;
    }
}

platform::ValueArray TrackViewManagementController::userMarkerMetrics(const TrackInfo& info,
                                                                      const TrackPointMarker& marker) const
{
    // Finds the nearest earlier marker whatever order the markers are kept in. With markers at 40,
    // 90 and 150, the one at 150 is measured from 90 and the one at 40 from 0, the track's start.
    // The strict comparison keeps the marker itself, and others at the same point, from counting
    // as the previous one.
    int64_t previous = 0;
    for (const auto& other : info.activity->markers())
        if (other->index() < marker.index()) previous = std::max(previous, other->index());
    return info.metricsController->markerMetrics(marker, previous);
}

// Answers the activity whose drawn track is hit, or null. trackIndex may be null and is written
// only on a hit, so the caller's value stays as it was on a miss.
TrackViewManagementController::ActivityPtr
TrackViewManagementController::trackPointNearMapPoint(platform::Point point, int64_t* trackIndex) const
{
    for (auto it = m_tracks.rbegin(); it != m_tracks.rend(); ++it) { // the track drawn last lies on top
        const BRMapCoordinatePtr coordinate = (*it)->trackController->mapCoordinateNearPoint(point);
        if (!coordinate) continue;
        const int64_t index = markerIndexInfoOf(*coordinate).index();
        // A hit whose index lies outside the activity's points doesn't end the search; the tracks
        // underneath still get their turn.
        if (index < 0 || index >= int64_t((*it)->activity->trackPoints().size())) continue;
        if (trackIndex) *trackIndex = index;
        return (*it)->activity;
    }
    return nullptr;
}

TrackViewManagementController::MarkerKinds
TrackViewManagementController::markerKindsOf(const KesaDocumentTrackPreferences& track)
{
    MarkerKinds kinds;
    kinds.laps = track.showSplitMarkers();
    // One preference governs two kinds: the Start and Finish labels and the user's own bubbles
    // come and go together.
    kinds.markers = kinds.userMarkers = track.showMyMarkers();
    kinds.stops = track.showStops();
    kinds.peaks = track.showPeaks();
    kinds.segments = track.showSegments();
    return kinds;
}

// Adds to every shown track without clearing anything. Pass only kinds that are not on the map
// yet; resetTrackMarkers is the way to rebuild those that are.
void TrackViewManagementController::addMarkers(const MarkerKinds& kinds)
{
    for (const auto& info : m_tracks) setupMarkersForTrackController(*info->trackController, kinds, QString(), true);
}

// Works for whichever kind typeId names, not just the user's own markers. A kind with no record on
// this track is left alone, so calling it twice does no harm.
void TrackViewManagementController::removeUserMarkersInTrackController(const BRMapTrackController& controller,
                                                                       const QString& typeId)
{
    TrackInfo* info = mutableInfo(controller);
    if (!info) return;
    const auto it = info->markerInfo.find(typeId);
    if (it == info->markerInfo.end()) return;
    // The order matters: observation ends while the markers are still known, then the map drops
    // them, and the record is erased last because removeMarkers reads its list.
    if (typeId == kTrackViewControllerMarkerInfoTypeUserMarkerKey) stopObservingUserMarkers(*info);
    info->trackController->removeMarkers(it->second);
    info->markerInfo.erase(it);
}

void TrackViewManagementController::removeUserMarkersWithTypeId(const QString& typeId)
{
    for (const auto& info : m_tracks) removeUserMarkersInTrackController(*info->trackController, typeId);
}

void TrackViewManagementController::resetTrackMarkers()
{
    for (const auto& info : m_tracks) resetMarkersOfTrackController(*info->trackController, true);
}

// The old markers go even when there are no preferences, in which case none are added back.
// Removal has to come first, since setupMarkersForTrackController only adds.
void TrackViewManagementController::resetMarkersOfTrackController(const BRMapTrackController& controller,
                                                                  bool revealNewMarkers)
{
    for (const QString& kind : kAllKinds) removeUserMarkersInTrackController(controller, kind);
    if (const auto preferences = effectiveTrackPreferences())
        setupMarkersForTrackController(controller, markerKindsOf(*preferences), QString(), revealNewMarkers);
}

// typeId chooses between a segment's label and its bubble. The list is searched from the back, so
// the marker added last wins when several represent the same segment. Only the two segment kinds
// may be asked for, because userInfoOf trusts the type of what it finds.
std::shared_ptr<BRMarker> TrackViewManagementController::segmentMarkerRepresentingSegmentId(
    const QString& typeId, const QString& segmentId, const BRMapTrackController& controller) const
{
    const TrackInfo* info = infoForTrackController(controller);
    if (!info) return nullptr;
    const auto it = info->markerInfo.find(typeId);
    if (it == info->markerInfo.end()) return nullptr;
    for (auto marker = it->second.rbegin(); marker != it->second.rend(); ++marker)
        if (representsSegment(**marker, segmentId)) return *marker;
    return nullptr;
}

bool TrackViewManagementController::removeSegmentMarker(const std::shared_ptr<BRMarker>& marker, const QString& segmentId,
                                                        TrackInfo& info)
{
    const auto bubbles = info.markerInfo.find(kTrackViewControllerMarkerInfoTypeSegmentInfoKey);
    // Only a bubble recorded on this track is accepted, so a null marker or one from another track
    // changes nothing and answers false.
    if (!marker || bubbles == info.markerInfo.end()
        || std::find(bubbles->second.begin(), bubbles->second.end(), marker) == bubbles->second.end())
        return false;
    MarkerList remove = {marker};
    // The bubble stands at the segment's end and the label at its start. They are separate markers
    // tied only by the segment id, so the label is looked up and taken away with the bubble.
    if (auto label = segmentMarkerRepresentingSegmentId(kTrackViewControllerMarkerInfoTypeSegmentKey, segmentId,
                                                        *info.trackController))
        remove.push_back(label);
    info.trackController->removeMarkers(remove);
    return true;
}

void TrackViewManagementController::segmentAddedNotification(const platform::Notification& notification)
{
    if (mapIsEditing()) return;
    const QString segmentId = notification.userInfo.value(kKesaSegmentNotificationSegmentIdKey).toString();
    const platform::Value ids = notification.userInfo.value(kKesaSegmentNotificationActivityIdsKey);
    for (const auto& info : m_tracks) {
        // A track is touched only if its activity is named in the notification. The array test
        // comes first, so a notification without a list of ids touches none.
        if (!ids.isArray() || std::find(ids.toArray().begin(), ids.toArray().end(), platform::Value(info->activity->uniqueId()))
                                  == ids.toArray().end())
            continue;
        // The segment's colouring along the track is redone between the two calls that frame it,
        // and the markers are added once that is finished.
        info->trackController->willStartRedecorating();
        decorateSegmentsOfTrackController(*info->trackController);
        info->trackController->didFinishRedecorating();
        // The segment id limits the work to the new segment. Without it the markers of the
        // segments already shown would be added a second time.
        setupMarkersForTrackController(*info->trackController, {.segments = true}, segmentId, true);
    }
}

void TrackViewManagementController::segmentRemovedNotification(const platform::Notification& notification)
{
    // The flag is up while trackControllerDidTearOffMetrics deletes a segment. That method removes
    // the markers and redoes the decoration itself, so a notification arriving meanwhile is
    // ignored.
    if (mapIsEditing() || m_isDeletingSegment) return;
    const QString segmentId = notification.userInfo.value(kKesaSegmentNotificationSegmentIdKey).toString();
    const platform::Value ids = notification.userInfo.value(kKesaSegmentNotificationActivityIdsKey);
    bool removed = false;
    for (const auto& info : m_tracks) {
        if (!ids.isArray() || std::find(ids.toArray().begin(), ids.toArray().end(), platform::Value(info->activity->uniqueId()))
                                  == ids.toArray().end())
            continue;
        const auto bubble = segmentMarkerRepresentingSegmentId(kTrackViewControllerMarkerInfoTypeSegmentInfoKey, segmentId,
                                                               *info->trackController);
        if (bubble && removeSegmentMarker(bubble, segmentId, *info)) removed = true;
    }
    // The decoration is redone once after all tracks have been handled, and not at all if no
    // bubble was removed.
    if (removed) redoSegmentDecoration();
}

// A torn off bubble means deletion: of the user's marker, or of the segment whose pass is on the
// current page. The user marker test comes first because its bubble is a paging marker too, and
// currentMatchInfoInPagingMarker would take its user info for segment passes.
void TrackViewManagementController::trackControllerDidTearOffMetrics(BRMapTrackController& controller,
                                                                     const BRMapMultilineMetricMarker& marker,
                                                                     const BRMapCoordinatePtr&,
                                                                     const platform::InputEvent& event)
{
    TrackInfo* info = mutableInfo(controller);
    if (!info) return;
    if (const auto userMarker = userMarkerOfBubble(*info, marker)) {
        if (m_mapController) BRMapPoofEffect::showAtPoint(*m_mapController->rootLayer(), event.location);
        // The activity's change takes the bubble away (userMarkersChanged); refused, it stays.
        if (m_delegate)
            m_delegate->trackViewManagementControllerDidTearOffUserMarker(*this, info->activity, userMarker);
        return;
    }
    if (!m_segments) return;
    const auto match = currentMatchInfoInPagingMarker(marker);
    if (!match) return;
    // The flag must be up before the store removes the segment and stay up until the decoration is
    // redone, so that segmentRemovedNotification keeps out of the way.
    m_isDeletingSegment = true;
    const QString segmentId = match->segmentId();
    const auto bubble = segmentMarkerRepresentingSegmentId(kTrackViewControllerMarkerInfoTypeSegmentInfoKey, segmentId, controller);
    removeSegmentMarker(bubble, segmentId, *info);
    // The whole segment is removed, not just the pass on the shown page. The decoration follows
    // afterwards, when the store no longer holds the segment.
    m_segments->removeSegmentWithId(segmentId);
    redoSegmentDecoration();
    m_isDeletingSegment = false;
    if (m_mapController) BRMapPoofEffect::showAtPoint(*m_mapController->rootLayer(), event.location);
}
