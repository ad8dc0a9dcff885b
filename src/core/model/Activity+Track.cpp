// The activity's track: loading on demand, building point by point, track flags, markers and
#include "src/core/model/TrackStepLengths.h"
// laps. The searches over the points are ActivityTrack's.
#include "src/core/model/Activity.h"

#include "BRFramework/BRDateArithmetic.h"

#include "platform/foundation/dispatch/NotificationCenter.h"

#include <algorithm>
#include <utility>

using platform::Date;
using platform::Value;

// ---------------------------------------------------------------------------------------------
// Loading on demand

KesaTrackCoordinator* Activity::trackCoordinator() const
{
    // Null for an activity without m_kesaData; the loading methods then turn to the activity's own
    // compressed cache.
    return m_kesaData ? m_kesaData->trackCoordinator() : nullptr;
}

// True means that loading was asked for, not that the points are there: the cache may be empty or
// fail to decode. False means that there was nothing to load, because the track is present or the
// activity has no points.
bool Activity::makeTrackAvailable()
{
    // Comes before the early return, so it also takes effect for a track that is already loaded.
    keepTrackLoaded();
    if (m_track || m_numberOfTrackPoints <= 0) return false;
    if (KesaTrackCoordinator* coordinator = trackCoordinator()) {
        coordinator->makeTrackAvailableForActivity(*this);
    } else if (!m_compressedTrackCache.isEmpty()) {
        if (auto track = trackFromCompressedCache()) setTrack(std::move(track));
    }
    return true;
}

// Differs from makeTrackAvailable() only in the coordinator call. isSameActivity() reads the
// points straight afterwards and checks their number itself, because true does not promise a track
// here either.
bool Activity::makeTrackAvailableImmediately()
{
    keepTrackLoaded();
    if (m_track || m_numberOfTrackPoints <= 0) return false;
    if (KesaTrackCoordinator* coordinator = trackCoordinator()) {
        coordinator->makeTrackAvailableForActivityImmediately(*this);
    } else if (!m_compressedTrackCache.isEmpty()) {
        if (auto track = trackFromCompressedCache()) setTrack(std::move(track));
    }
    return true;
}

// Gives the caller a copy of the points and does not set m_track itself. A result of nullopt
// covers both an activity without points and a cache that cannot be decoded.
std::optional<TrackPointVector> Activity::trackOrLoadedTrackData() const
{
    if (m_track) return m_track->points();
    if (m_numberOfTrackPoints <= 0) return std::nullopt;
    if (KesaTrackCoordinator* coordinator = trackCoordinator())
        return coordinator->loadTrackForActivityImmediately(*const_cast<Activity*>(this));
    return trackFromCompressedCache();
}

bool Activity::letTrackGoIfOnlyHeldForSave()
{
    // The exchange clears the flag whatever the outcome, so the hold is used up by one call. A
    // dirty track stays, as letting it go would lose its unsaved edits.
    if (!std::exchange(m_trackHeldUntilSaved, false) || !m_track || trackIsDirty()) return false;
    setTrack(std::nullopt);
    return true;
}

// Acts only while no track is loaded. True says just that, even when there is no coordinator to
// tell.
bool Activity::relinquishTrack()
{
    if (m_track) return false;
    if (KesaTrackCoordinator* coordinator = trackCoordinator()) coordinator->relinquishTrackForActivity(*this);
    return true;
}

const ActivityTrack& Activity::activityTrack() const
{
    // One shared empty track lets callers loop over the points without a null check. So an empty
    // result can also mean that the track is not loaded. References into a real track last only
    // until m_track is replaced.
    static const ActivityTrack empty;
    return m_track ? *m_track : empty;
}

const TrackPointVector& Activity::trackPoints() const
{
    return activityTrack().points();
}

// The index may run from 0 to the number of points and is not checked here. Without a loaded track
// the call does nothing.
void Activity::insertObjectInTrackAtIndex(const TrackPoint& point, int64_t index)
{
    if (!m_track) return;
    trackPointsWillChange();
    willChange(platform::KeyValueChange::Insertion, {int(index)}, QStringLiteral("track"));
    m_track->points().insert(m_track->points().begin() + index, point);
    // The kept step lengths go before didChange, since an observer may ask for them as soon as it
    // is told.
    TrackStepLengths::forget(this);
    didChange(platform::KeyValueChange::Insertion, {int(index)}, QStringLiteral("track"));
}

// The index must name an existing point, as erasing at the end position is undefined.
void Activity::removeObjectFromTrackAtIndex(int64_t index)
{
    if (!m_track) return;
    trackPointsWillChange();
    willChange(platform::KeyValueChange::Removal, {int(index)}, QStringLiteral("track"));
    m_track->points().erase(m_track->points().begin() + index);
    TrackStepLengths::forget(this);
    didChange(platform::KeyValueChange::Removal, {int(index)}, QStringLiteral("track"));
}

// The number of points stays the same, but the lengths to and from the replaced point may not, so
// they are forgotten here too.
void Activity::replaceObjectInTrackAtIndex(int64_t index, const TrackPoint& point)
{
    if (!m_track) return;
    trackPointsWillChange();
    willChange(platform::KeyValueChange::Replacement, {int(index)}, QStringLiteral("track"));
    m_track->points()[size_t(index)] = point;
    TrackStepLengths::forget(this);
    didChange(platform::KeyValueChange::Replacement, {int(index)}, QStringLiteral("track"));
}

// ---------------------------------------------------------------------------------------------
// Building

void Activity::takeNoteOfNewPoint(const TrackPoint& point, bool setDateIfNil, GeoCoordinate* coordinate,
                                  bool updateEndLocation)
{
    // Callers say so for a track's first point only, which may already stand in the track.
    if (setDateIfNil && point.hasTimeStamp()) setDate(point.timeStamp());
    // A point without a valid coordinate may still have set the date above, but it leaves the
    // extents, both locations and the caller's coordinate untouched.
    if (!point.hasValidCoordinate()) return;
    const GeoCoordinate where = point.coordinate();
    m_extents->takeNoteOfNewCoordinate(where);
    if (coordinate) *coordinate = where;
    // Only the first valid coordinate becomes the start; later points find it set.
    if (!m_startLocation) setStartLocation(std::make_shared<GeoCoordinate>(where));
    if (updateEndLocation) moveEndLocationTo(where);
}

void Activity::moveEndLocationTo(const GeoCoordinate& where)
{
    // A track being built moves its end with every point: the end is rewritten in place while
    // nothing else holds or observes it (an import appends tens of thousands of points).
    if (m_endLocation && m_endLocation.use_count() == 1 && !hasObservers()) {
        // The fields are copied one by one, so a field added to GeoCoordinate has to be carried
        // over here as well.
        m_endLocation->setLatitude(where.latitude());
        m_endLocation->setLongitude(where.longitude());
        m_endLocation->setAltitudeRaw(where.altitudeRaw());
        m_endLocation->setAltitude(where.altitude());
        m_endLocation->setIsIgnored(false);
    } else {
        // A new object is made when the old one is shared, so other holders keep the position they
        // were given, and observers hear of the change through the setter.
        setEndLocation(std::make_shared<GeoCoordinate>(where));
    }
}

void Activity::takeNoteOfTrackPoints(size_t& noted)
{
    if (m_track) takeNoteOfTrackPoints(noted, m_track->points().size());
}

// Notes the points from noted up to, but not including, end: with noted 3 and end 5 these are
// points 3 and 4. A track must be loaded, and end must not exceed its size.
void Activity::takeNoteOfTrackPoints(size_t& noted, size_t end)
{
    if (noted >= end) return;
    // What takeNoteOfNewPoint does for each point in turn: the extents take every valid
    // coordinate, the start location (when there is none) the first, the end location the last.
    const std::span<const TrackPoint> points(m_track->points().data() + noted, end - noted);
    noted = end;
    m_extents->takeNoteOfNewPoints(points);
    const auto valid = [](const TrackPoint& point) { return point.hasValidCoordinate(); };
    if (const auto first = std::find_if(points.begin(), points.end(), valid); first != points.end()) {
        if (!m_startLocation) setStartLocation(std::make_shared<GeoCoordinate>(first->coordinate()));
        // The search from the back needs no check for a miss, because the search from the front
        // has already found a valid point.
        moveEndLocationTo(std::find_if(points.rbegin(), points.rend(), valid)->coordinate());
    }
    // The count covers points without a coordinate too, so it is set outside the condition.
    setNumberOfTrackPoints(int64_t(end));
}

// Expects the new point to be already at the back of the loaded track and decides whether it
// stays. True means that it was kept, false that it was merged into the point before or dropped.
// With noted given, a kept point is left for the builder to note later in one batch.
bool Activity::joinLastTrackPoint(bool isSplit, bool forcedStop, size_t* noted)
{
    TrackPointVector& points = m_track->points();
    // Without a builder's count every point before is noted, and the new one is noted at once.
    size_t notedHere = points.size() - 1;
    size_t& notedPoints = noted ? *noted : notedHere;
    TrackPoint& point = points.back();
    switch (m_track->joinOfLastPoint()) {
    case ActivityTrack::Join::Append:
        point.setIsSplitPoint(isSplit);
        point.setIsForcedStop(forcedStop);
        // Only the track's very first point dates the activity.
        if (points.size() == 1 && point.hasTimeStamp()) setDate(point.timeStamp());
        if (!noted) takeNoteOfTrackPoints(notedPoints);
        return true;
    case ActivityTrack::Join::Fold: {
        TrackPoint& last = points[points.size() - 2];
        // The point before had no coordinate to note, so the one it is about to receive must be
        // noted here. With five points, the new one at index 4 and noted at 2, points 2 and 3 are
        // noted first, then the new coordinate. After the pop four points remain and noted is 4,
        // so nothing is noted twice.
        if (!last.hasValidCoordinate() && point.hasValidCoordinate()) {
            // The new point's own coordinate is noted, in its place after those before.
            takeNoteOfTrackPoints(notedPoints, points.size() - 1);
            takeNoteOfNewPoint(point, false, nullptr, true);
        }
        last.updateWithDataFromPoint(point);
        // The update may have given the last point a coordinate, which makes its kept step length
        // stale.
        TrackStepLengths::forget(this);
        break;
    }
    case ActivityTrack::Join::Equal:
        break;
    }
    // Reached for Fold and Equal. The reference to the new point is dead from here on, and its
    // split and stop marks pass to the point that is now last, so they are not lost.
    points.pop_back();
    m_track->addMarksToLastPoint(isSplit, forcedStop);
    return false;
}

bool Activity::addTrackPointWithGPSData(const QString& gpsTimeStamp, std::optional<Date> offsetRelativeTo,
                                        TrackPointValues point, size_t* noted)
{
    // Timestamp and offset in the passed values are overwritten. The offset is the reference time
    // minus the GPS time: a reference of 1000 s and a GPS time of 990 s give 10. It stays 0 when
    // either is missing.
    point.timeStamp = dateWithGPSTimeStamp(gpsTimeStamp);
    point.offset = 0;
    if (point.timeStamp && offsetRelativeTo)
        point.offset = offsetRelativeTo->timeIntervalSinceReferenceDate - point.timeStamp->timeIntervalSinceReferenceDate;
    return addTrackPointWithTimestamp(point, noted);
}

void Activity::recalculateExtentsAndStartEndLocationUsingTrack(std::span<const TrackPoint> track)
{
    m_extents->makeEmpty();
    // The start must be cleared first, because takeNoteOfNewPoint sets it only when there is none.
    setStartLocation(nullptr);
    const TrackPoint* lastValid = nullptr;
    for (const TrackPoint& point : track) {
        takeNoteOfNewPoint(point, false, nullptr, false);
        if (point.hasValidCoordinate()) lastValid = &point;
    }
    // The end is set once after the loop instead of for every point. A track without a valid
    // coordinate leaves both start and end null.
    setEndLocation(lastValid ? std::make_shared<GeoCoordinate>(lastValid->coordinate()) : nullptr);
    // The extents object was changed in place; tell its observers.
    willChange(QStringLiteral("extents"));
    didChange(QStringLiteral("extents"));
}

// While no track is loaded trackPoints() is empty, so a call then clears the extents and both
// locations.
void Activity::recalculateExtentsAndStartEndLocation()
{
    recalculateExtentsAndStartEndLocationUsingTrack(trackPoints());
}

// Appends the other's points behind this track's own and notes each one on the way.
void Activity::mergeTrackpointsFromActivity(const Activity& other, bool copyPointsAndFixTimestamps)
{
    if (!m_track) m_track.emplace();
    trackPointsWillChange();
    TrackPointVector& points = m_track->points();
    const size_t n = points.size();
    // Worked out before anything is appended, while the track still ends with its own last point.
    const double shift = m_track->shiftToFollow(other.activityTrack());
    // A copy of the other's points first: the other may be this activity.
    const TrackPointVector incoming = other.trackPoints();
    for (const TrackPoint& source : incoming) {
        TrackPoint point = source;
        if (copyPointsAndFixTimestamps) {
            point = source.copy();
            // Points are only ever moved later; a shift of zero or less leaves the times as they
            // are.
            if (shift > 0) point.offsetTimeStamp(shift);
        }
        // Asks for the date only while the track is empty, so merging into a track with points
        // keeps the activity's date.
        takeNoteOfNewPoint(point, points.empty(), nullptr, true);
        points.push_back(std::move(point));
        setNumberOfTrackPoints(int64_t(points.size()));
    }
    TrackStepLengths::forget(this);
    if (points.size() > n) {
        // Marks the seam: with 100 points before the merge, point 100 gets both marks and a new
        // lap begins there. In a track that was empty the mark lands on point 0, where
        // lapsWithAthlete ignores it.
        points[n].setIsSplitPoint(true);
        points[n].setIsForcedStop(true);
    }
}

// The other's laps follow this activity's own. Without any in the other, the stored value is not
// touched.
void Activity::mergeOriginalLapDataFromActivity(const Activity& other)
{
    if (!other.m_originalLapData) return;
    platform::ValueArray laps = m_originalLapData ? *m_originalLapData : platform::ValueArray();
    laps.insert(laps.end(), other.m_originalLapData->begin(), other.m_originalLapData->end());
    setOriginalLapData(std::move(laps));
}

// ---------------------------------------------------------------------------------------------
// Track flags

void Activity::updateTrackFlags()
{
    // Starts afresh, so a flag whose cause has gone disappears. The computed flag is set even for
    // an empty track, which tells a finished result from one never worked out. One context passes
    // through all points, which therefore go in track order.
    int64_t flags = TrackFlagComputed;
    TrackFlagsContext context;
    for (const TrackPoint& point : trackPoints()) point.updateTrackFlags(&flags, &context);
    setTrackFlags(uint64_t(flags));
}

// ---------------------------------------------------------------------------------------------
// Markers

int64_t Activity::findTrackMarkerWithTrackIndex(int64_t trackIndex) const
{
    // Compares the track index that each marker holds, but returns the marker's position in
    // m_markers, which is what the insert and remove methods take.
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i]->index() == trackIndex) return int64_t(i);
    return -1;
}

// Allows one marker for each track index and returns null when there is one already. New markers
// go to the end, so the list is in order of adding, not of track position.
TrackPointMarkerPtr Activity::addTrackMarkerAtTrackIndex(int64_t trackIndex)
{
    if (findTrackMarkerWithTrackIndex(trackIndex) != -1) return nullptr;
    TrackPointMarkerPtr marker = TrackPointMarker::markerWithIndex(trackIndex);
    insertValueAtIndexForKey(Value(platform::ObjectPtr(marker)), int(m_markers.size()), QStringLiteral("markers"));
    return marker;
}

void Activity::removeTrackMarkerWithTrackIndex(int64_t trackIndex)
{
    const int64_t position = findTrackMarkerWithTrackIndex(trackIndex);
    if (position != -1) removeValueAtIndexForKey(int(position), QStringLiteral("markers"));
}

std::vector<TrackPointMarkerPtr> Activity::getMarkers(int64_t location, int64_t length) const
{
    if (location < 0 || length <= 0 || location >= int64_t(m_markers.size())) return {};
    // The range is cut at the end of the list: of 5 markers, location 3 and length 10 give those
    // at 3 and 4.
    const int64_t end = std::min<int64_t>(int64_t(m_markers.size()), location + length);
    return std::vector<TrackPointMarkerPtr>(m_markers.begin() + location, m_markers.begin() + end);
}

// The index may equal the number of markers, which appends. The removal and replacement below need
// an existing position.
void Activity::insertObjectInMarkersAtIndex(const TrackPointMarkerPtr& marker, int64_t index)
{
    willChange(platform::KeyValueChange::Insertion, {int(index)}, QStringLiteral("markers"));
    m_markers.insert(m_markers.begin() + index, marker);
    didChange(platform::KeyValueChange::Insertion, {int(index)}, QStringLiteral("markers"));
}

void Activity::removeObjectFromMarkersAtIndex(int64_t index)
{
    willChange(platform::KeyValueChange::Removal, {int(index)}, QStringLiteral("markers"));
    m_markers.erase(m_markers.begin() + index);
    didChange(platform::KeyValueChange::Removal, {int(index)}, QStringLiteral("markers"));
}

void Activity::replaceObjectInMarkersAtIndex(int64_t index, const TrackPointMarkerPtr& marker)
{
    willChange(platform::KeyValueChange::Replacement, {int(index)}, QStringLiteral("markers"));
    m_markers[size_t(index)] = marker;
    didChange(platform::KeyValueChange::Replacement, {int(index)}, QStringLiteral("markers"));
}

// ---------------------------------------------------------------------------------------------
// Laps

void Activity::prepareLapsWithAthlete(KesaAthlete* athlete, KesaActivityCalculations* calculations)
{
    // Track points take precedence over the original lap data. With neither, the laps are cleared
    // to nullopt and not to an empty list.
    if (!trackPoints().empty()) setLaps(lapsWithAthlete(athlete, calculations));
    else if (m_originalLapData) setLaps(trackLessLapsWithAthlete(athlete, calculations));
    else setLaps(std::nullopt);
}

std::vector<LapMetricsPtr> Activity::lapsWithAthlete(KesaAthlete* athlete, KesaActivityCalculations* calculations)
{
    const TrackPointVector& track = trackPoints();
    const int64_t n = int64_t(track.size());
    std::vector<LapMetricsPtr> laps;
    int64_t begin = 0;
    for (int64_t i = 0; i < n; ++i) {
        // Neighbouring laps share their border point: 10 points with a split at 4 give the laps 0
        // to 4 and 4 to 9. A split on the first or last point is passed over, as it would make a
        // lap without length.
        if (track[size_t(i)].isSplitPoint() && i > begin && i < n - 1) {
            laps.push_back(LapMetrics::lapMetricsWithActivity(this, begin, i, int64_t(laps.size()) + 1));
            begin = i;
        }
    }
    // Closes the last lap. A track of fewer than two points has none.
    if (begin < n - 1) laps.push_back(LapMetrics::lapMetricsWithActivity(this, begin, n - 1, int64_t(laps.size()) + 1));
    // Without calculations the laps are returned just as they were created from range and number.
    if (calculations)
        for (const LapMetricsPtr& lap : laps) calculations->updatePropertiesForLap(*this, *lap, athlete);
    return laps;
}

std::vector<LapMetricsPtr> Activity::trackLessLapsWithAthlete(KesaAthlete* athlete,
                                                              KesaActivityCalculations* calculations)
{
    std::vector<LapMetricsPtr> laps;
    if (!m_originalLapData) return laps;
    for (size_t i = 0; i < m_originalLapData->size(); ++i) {
        // The range of -1 to -1 stands for a lap without track points. Numbers count from 1, so
        // the entry at position 0 gives lap 1.
        LapMetricsPtr lap = LapMetrics::lapMetricsWithActivity(this, -1, -1, int64_t(i) + 1);
        if (calculations) calculations->updatePropertiesForLap(*this, *lap, athlete);
        laps.push_back(std::move(lap));
    }
    return laps;
}

// ---------------------------------------------------------------------------------------------
// Track changes

void Activity::trackDidChange(const std::optional<std::vector<int64_t>>& changedPoints)
{
    // Only collects what changed. A missing or empty list counts as a change of the whole track.
    // Outside a group the announcement follows at once, inside one it waits for the group's end.
    PendingTrackChanges& pending = m_pendingTrackChanges;
    ++pending.count;
    if (changedPoints && !changedPoints->empty()) {
        // The kept step lengths of the named points are measured again at the announcement.
        pending.points.insert(pending.points.end(), changedPoints->begin(), changedPoints->end());
    } else {
        TrackStepLengths::forget(this); // however the points were reached for the change
        pending.wholeTrack = true;
    }
    if (m_trackChangeGroupLevel == 0) announceTrackChanges();
}

void Activity::announceTrackChanges()
{
    // Taken out first: an observer's own edit is announced on its own.
    PendingTrackChanges pending = std::exchange(m_pendingTrackChanges, PendingTrackChanges{});
    // A group that ends without a reported change announces nothing.
    if (pending.count == 0) return;
    // Several reports may name the same point: {7, 3} and {3} become 3, 7. A single report is
    // passed on as it came.
    if (!pending.wholeTrack && pending.count > 1) {
        std::sort(pending.points.begin(), pending.points.end());
        pending.points.erase(std::unique(pending.points.begin(), pending.points.end()), pending.points.end());
    }
    // Before observers hear of the change: they read the lengths under the new counter.
    const int64_t counter = m_trackChangeCounter + pending.count;
    // The track may not be loaded. There is then nothing to measure, and the kept lengths are
    // dropped instead.
    const TrackPointVector* points = track();
    if (pending.wholeTrack || !points)
        TrackStepLengths::forget(this);
    else
        TrackStepLengths::measureAgainAt(this, *points, m_trackChangeCounter, counter, pending.points);
    updateTrackFlags();
    // The counter advances by the number of reports, not by one: three changes in a group take it
    // from 12 to 15. Flags and counter are both up to date before the notification goes out.
    setTrackChangeCounter(counter);
    platform::ValueDictionary info;
    // The points key is left out for a change of the whole track, so observers must read its
    // absence as "anything may have changed".
    if (!pending.wholeTrack) {
        platform::ValueArray indexes;
        indexes.reserve(pending.points.size());
        for (int64_t i : pending.points) indexes.emplace_back(i);
        info.insert(kKesaDataActivityTrackNotificationPointsKey, Value(std::move(indexes)));
    }
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityTrackChangeNotificationName, this, info);
    m_trackIsDirty = true;
}

// Holds back announcements while it lives. Groups may be nested, and the activity must outlive
// them, as only a reference is kept.
Activity::TrackChangeGroup::TrackChangeGroup(Activity& activity) : m_activity(activity)
{
    ++m_activity.m_trackChangeGroupLevel;
}

Activity::TrackChangeGroup::~TrackChangeGroup()
{
    // Only the outermost group announces, so three changes inside two nested groups lead to one
    // notification.
    if (--m_activity.m_trackChangeGroupLevel == 0) m_activity.announceTrackChanges();
}

void Activity::setNewTrack(TrackPointVector track)
{
    // Counted before the move, which leaves the parameter without dependable content.
    const int64_t count = int64_t(track.size());
    setTrack(std::move(track));
    setNumberOfTrackPoints(count);
    // Comes after setTrack, because it reads the points through trackPoints() and would otherwise
    // measure the old track.
    recalculateExtentsAndStartEndLocation();
    m_trackIsDirty = true;
}
