/*
 * Merges the tracks of several activities into one, lining them up by the seconds since each
 * track's first timed point rather than by clock time. Preparation wraps each usable activity in
 * an item with a cursor and makes the first item the primary. mergeTracks then repeatedly takes
 * the earliest pending point, which either opens a new merged point or adds to the current one.
 * The primary's channel flags, held in m_mainInfo, rule both steps: other tracks supply only
 * channels that the primary lacks throughout, so the flags must be set before merging starts.
 */
#include "src/core/store/KesaActivityMerger.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"

#include <algorithm>

namespace {

// Channels 0 to 11 are copied value by value; splits and stops are marks, never copied.
constexpr int kValueChannels = KesaMergeSplits;
// Channels whose absence in the primary makes a merge worth keeping.
constexpr int kDecisiveChannels = KesaMergeVerticalOscillation;

// Reads the time stamp without a check; callers pass points found by nextTimedIndex, which have
// one.
double timeOf(const TrackPoint& point) { return point.timeStamp()->timeIntervalSinceReferenceDate; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Channel flags

bool KesaActivityMergeInfo::pointHas(const TrackPoint& point, KesaActivityMergeChannel channel)
{
    // A raw altitude of exactly 0 counts as absent. For the optional values a stored 0 is present,
    // so a power of 0 still counts as power data.
    switch (channel) {
    case KesaMergeCoordinate: return point.hasValidCoordinate();
    case KesaMergeAltitude: return point.altitudeRaw() != 0;
    case KesaMergeDistance: return point.distance().has_value();
    case KesaMergeSpeed: return point.speed().has_value();
    case KesaMergeTemperature: return point.temperature().has_value();
    case KesaMergeHeartrate: return point.heartrate().has_value();
    case KesaMergeCadence: return point.cadence().has_value();
    case KesaMergePower: return point.power().has_value();
    case KesaMergeVerticalOscillation: return point.verticalOscillation().has_value();
    case KesaMergeStanceTime: return point.stanceTime().has_value();
    case KesaMergeLeftRightBalance: return point.leftRightBalance().has_value();
    case KesaMergeGearInfo: return point.isGearInfoValid();
    case KesaMergeSplits: return point.isSplitPoint();
    case KesaMergeStops: return point.isForcedStop();
    case KesaMergeChannelCount: break;
    }
    return false;
}

KesaActivityMergeInfo KesaActivityMergeInfo::forTrack(const TrackPointVector& track)
{
    KesaActivityMergeInfo info;
    // Counts the flags still set, on the basis that a fresh info has them all set. One point is
    // enough to clear a flag: a track with a single heart rate value does not lack heart rate.
    int missing = KesaMergeChannelCount;
    for (const TrackPoint& point : track) {
        for (int k = 0; k < KesaMergeChannelCount; ++k) {
            if (info.flags[size_t(k)] && pointHas(point, KesaActivityMergeChannel(k))) {
                info.flags[size_t(k)] = 0;
                --missing;
            }
        }
        // With no flag left to clear, the remaining points cannot change the result.
        if (missing == 0) break;
    }
    return info;
}

// ---------------------------------------------------------------------------------------------
// Items

KesaActivityMergerItem::KesaActivityMergerItem(ActivityPtr activity)
    : m_activity(std::move(activity)), m_track(m_activity->trackPoints())
{
    // Without a timed point the index is -1, which nextItem treats as used up, so such a track
    // contributes nothing.
    m_trackIndex = nextTimedIndex(0);
    if (m_trackIndex >= 0) m_startOffset = timeOf(m_track[size_t(m_trackIndex)]);
}

int64_t KesaActivityMergerItem::nextTimedIndex(int64_t from) const
{
    for (int64_t i = std::max<int64_t>(from, 0); i < int64_t(m_track.size()); ++i)
        if (m_track[size_t(i)].hasTimeStamp()) return i;
    return -1;
}

std::optional<TrackPoint> KesaActivityMergerItem::consumeTrackPoint()
{
    if (m_trackIndex < 0 || m_trackIndex >= int64_t(m_track.size())) return std::nullopt;
    TrackPoint point = m_track[size_t(m_trackIndex)];
    // Points without a time stamp are passed over. With stamps 1000, none and 1004, taking the
    // first point moves the cursor to index 2 and the time index to 4. After the last timed point
    // the cursor becomes -1 and the time index keeps its last value.
    m_trackIndex = nextTimedIndex(m_trackIndex + 1);
    if (m_trackIndex >= 0) m_timeIndex = timeOf(m_track[size_t(m_trackIndex)]) - m_startOffset;
    return point;
}

QString KesaActivityMergerItem::description() const
{
    return platform::formatC(QStringLiteral("< %@; Index: %ld/%ld; TimeIndex: %f >"),
                             m_activity ? m_activity->uniqueId() : QString(), long(m_trackIndex), long(m_track.size()),
                             m_timeIndex);
}

// ---------------------------------------------------------------------------------------------
// Merger

void KesaActivityMerger::prepareActivitiesForMerging(const std::vector<ActivityPtr>& activities, bool loadTracks,
                                                     bool mergeBySelectionOrder, bool mergeByBestOrder)
{
    // Items hold cursors that a merge uses up, so each run builds new ones.
    m_mergerItems.clear();
    m_primaryItem.reset();
    std::vector<ActivityPtr> candidates;
    for (const ActivityPtr& activity : activities) {
        if (!activity) continue;
        // Loading has to come before the test for an empty track, or an activity whose track is
        // not yet loaded would be left out.
        if (loadTracks) activity->makeTrackAvailableImmediately();
        if (!activity->trackPoints().empty()) candidates.push_back(activity);
    }
    if (mergeBySelectionOrder)
        std::stable_sort(candidates.begin(), candidates.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
            return a->selectionOrderIndex() < b->selectionOrderIndex();
        });
    // Fewer than two tracks leave the primary unset, which the later steps read as nothing to
    // merge.
    if (candidates.size() < 2) return;
    for (const ActivityPtr& activity : candidates) {
        KesaActivityMergerItemPtr item = KesaActivityMergerItem::mergerItemWithActivity(activity);
        // Each item needs its own flags before the sort below can compare them.
        if (mergeByBestOrder) determineDataToMergeWithItem(*item, item->mergeInfo());
        m_mergerItems.push_back(std::move(item));
    }
    if (mergeByBestOrder)
        std::stable_sort(m_mergerItems.begin(), m_mergerItems.end(),
                         [](const KesaActivityMergerItemPtr& a, const KesaActivityMergerItemPtr& b) {
                             // Items with a split point move ahead of those without, and ties keep
                             // their earlier order. If A has none but B and C do, the order
                             // becomes B, C, A and B is the primary. Used together with selection
                             // order, this sort has the last word.
                             return !a->mergeInfo().lacks(KesaMergeSplits) && b->mergeInfo().lacks(KesaMergeSplits);
                         });
    m_primaryItem = m_mergerItems.front();
}

void KesaActivityMerger::determineDataToMergeWithItem(const KesaActivityMergerItem& item,
                                                      KesaActivityMergeInfo& mergeInfo)
{
    mergeInfo = KesaActivityMergeInfo::forTrack(item.track());
}

KesaActivityMergerItem* KesaActivityMerger::nextItem() const
{
    KesaActivityMergerItem* next = nullptr;
    for (const KesaActivityMergerItemPtr& item : m_mergerItems) {
        if (item->trackIndex() == -1) continue;
        // The strict comparison lets the earlier item win a tie. The primary stands first in the
        // list, so at equal times its point is taken before the others add to it.
        if (!next || item->timeIndex() < next->timeIndex()) next = item.get();
    }
    return next;
}

bool KesaActivityMerger::trackPointAvailable() const
{
    return std::any_of(m_mergerItems.begin(), m_mergerItems.end(), [this](const KesaActivityMergerItemPtr& item) {
        return item->timeIndex() >= m_currentTimeIndex;
    });
}

void KesaActivityMerger::mergeTrackPoint(KesaActivityMergerItem& item)
{
    // The point is consumed even when there is nothing to merge it into, so the cursor always
    // moves on.
    if (std::optional<TrackPoint> point = item.consumeTrackPoint())
        updateWithDataFromPoint(*point, &item == m_primaryItem.get());
}

void KesaActivityMerger::updateWithDataFromPoint(const TrackPoint& point, bool primaryActivity)
{
    if (!m_currentTrackPoint) return;
    TrackPoint& current = *m_currentTrackPoint;
    for (int k = 0; k < kValueChannels; ++k) {
        const auto channel = KesaActivityMergeChannel(k);
        // The flag covers the whole track, not this moment: if the primary has heart rate
        // anywhere, a gap in its heart rate is not filled from another track.
        if (!primaryActivity && !m_mainInfo.lacks(channel)) continue;
        // An absent value must not wipe out one already set. Where two other tracks both supply a
        // channel at the same time index, the one merged later wins.
        if (!KesaActivityMergeInfo::pointHas(point, channel)) continue;
        switch (channel) {
        case KesaMergeCoordinate:
            current.setLatitude(point.latitude());
            current.setLongitude(point.longitude());
            break;
        case KesaMergeAltitude:
            current.setAltitude(point.altitude());
            current.setAltitudeRaw(point.altitudeRaw());
            break;
        case KesaMergeDistance: current.setDistance(point.distance()); break;
        case KesaMergeSpeed: current.setSpeed(point.speed()); break;
        case KesaMergeTemperature: current.setTemperature(point.temperature()); break;
        case KesaMergeHeartrate: current.setHeartrate(point.heartrate()); break;
        case KesaMergeCadence: current.setCadence(point.cadence()); break;
        case KesaMergePower: current.setPower(point.power()); break;
        case KesaMergeVerticalOscillation: current.setVerticalOscillation(point.verticalOscillation()); break;
        case KesaMergeStanceTime: current.setStanceTime(point.stanceTime()); break;
        case KesaMergeLeftRightBalance: current.setLeftRightBalance(point.leftRightBalance()); break;
        case KesaMergeGearInfo: current.setGearInfo(point.gearInfo()); break;
        default: break;
        }
    }
}

void KesaActivityMerger::cleanTrackPoint(TrackPoint& point) const
{
    for (int k = 0; k < kValueChannels; ++k) {
        const auto channel = KesaActivityMergeChannel(k);
        // Clears what the primary supplies itself and keeps the rest. If the primary has heart
        // rate but no power, a point from another track loses its heart rate and keeps its power.
        if (m_mainInfo.lacks(channel)) continue;
        switch (channel) {
        case KesaMergeCoordinate:
            point.setLatitude(0);
            point.setLongitude(0);
            break;
        case KesaMergeAltitude:
            point.setAltitude(0);
            point.setAltitudeRaw(0);
            break;
        case KesaMergeDistance: point.setDistance(std::nullopt); break;
        case KesaMergeSpeed: point.setSpeed(std::nullopt); break;
        case KesaMergeTemperature: point.setTemperature(std::nullopt); break;
        case KesaMergeHeartrate: point.setHeartrate(std::nullopt); break;
        case KesaMergeCadence: point.setCadence(std::nullopt); break;
        case KesaMergePower: point.setPower(std::nullopt); break;
        case KesaMergeVerticalOscillation: point.setVerticalOscillation(std::nullopt); break;
        case KesaMergeStanceTime: point.setStanceTime(std::nullopt); break;
        case KesaMergeLeftRightBalance: point.setLeftRightBalance(std::nullopt); break;
        case KesaMergeGearInfo: point.setGearInfo(0); break;
        default: break;
        }
    }
}

// One measured value, a position or a non-zero raw altitude is enough. Split and stop marks do not
// count, so a point with nothing but a mark is dropped.
bool KesaActivityMerger::trackPointContainsData(const TrackPoint& point)
{
    // Balance and gear data alone make no sample.
    return point.hasValidCoordinate() || point.altitudeRaw() != 0 || point.distance() || point.speed() ||
           point.temperature() || point.heartrate() || point.cadence() || point.power() ||
           point.verticalOscillation() || point.stanceTime();
}

void KesaActivityMerger::finalizeCurrentTrackPoint()
{
    if (!m_currentTrackPoint) return;
    // Another track's point can end up empty after cleanTrackPoint, when the primary has every
    // channel that point carried. It is logged and left out of the result.
    if (trackPointContainsData(*m_currentTrackPoint))
        m_mergedTrack.push_back(std::move(*m_currentTrackPoint));
    else
        platform::logText(QStringLiteral("no data"));
    // Moving the point out leaves the optional still engaged, so it has to be reset explicitly.
    m_currentTrackPoint.reset();
}

void KesaActivityMerger::startPointFromItem(KesaActivityMergerItem& item)
{
    std::optional<TrackPoint> point = item.consumeTrackPoint();
    if (!point) return;
    TrackPoint copy = point->copy();
    if (&item != m_primaryItem.get()) {
        // Shifts the point onto the primary's clock. With a primary starting at 1000 and this item
        // at 1600, a point stamped 1605 moves by -600 to 1005.
        copy.offsetTimeStamp(m_primaryItem->startOffset() - item.startOffset());
        // Stops and splits in the merged track come from the primary alone, so another track's
        // marks are removed.
        copy.setIsStop(false);
        copy.setIsSplitPoint(false);
        copy.setIsForcedStop(false);
        cleanTrackPoint(copy);
    }
    m_currentTrackPoint = std::move(copy);
}

void KesaActivityMerger::mergeTracks()
{
    m_mergedTrack.clear();
    m_currentTrackPoint.reset();
    m_currentTimeIndex = 0;
    if (!m_primaryItem) return;
    // The primary's first timed point opens the merged track at time index 0, ready for other
    // points with that index.
    if (std::optional<TrackPoint> first = m_primaryItem->consumeTrackPoint()) m_currentTrackPoint = first->copy();
    long processed = 1;
    // Each pass consumes one point, so the loop ends. Take a primary with points at 0 and 2 s and
    // a second track at 0, 1 and 2 s: the second's 0 joins the opening point, its 1 starts a new
    // point, the primary's 2 starts another, and the second's 2 joins that. Three merged points
    // result from five processed.
    while (KesaActivityMergerItem* item = nextItem()) {
        // A primary without time stamps leaves no point to merge into: the next item starts one.
        if (item->timeIndex() > m_currentTimeIndex || !m_currentTrackPoint) {
            finalizeCurrentTrackPoint();
            m_currentTimeIndex = item->timeIndex();
            startPointFromItem(*item);
        } else {
            mergeTrackPoint(*item);
        }
        ++processed;
    }
    // A point is stored only when the next one begins, so the last one is still open here.
    finalizeCurrentTrackPoint();
    platform::logText(platform::formatC(QStringLiteral("Number of processed items: %ld"), processed));
}

void KesaActivityMerger::finalizedActivitiesAfterMerging(const std::vector<ActivityPtr>& activities,
                                                         bool didLoadTracks)
{
    if (!didLoadTracks) return;
    // Walks the caller's list rather than the items, so tracks loaded but not used for the merge
    // are given up too.
    for (const ActivityPtr& activity : activities)
        if (activity) activity->relinquishTrack();
}

TrackPointVector KesaActivityMerger::mergeActivityTracks(const std::vector<ActivityPtr>& activities, bool loadTracks,
                                                         bool mergeBySelectionOrder, bool mergeByBestOrder,
                                                         ActivityPtr* primaryActivity, bool* didMergeData)
{
    prepareActivitiesForMerging(activities, loadTracks, mergeBySelectionOrder, mergeByBestOrder);
    m_mainInfo = KesaActivityMergeInfo();
    if (m_primaryItem) {
        // Both cleanTrackPoint and updateWithDataFromPoint read these flags, so this must come
        // before mergeTracks. In the log below, "yes" means that the primary lacks the channel and
        // other tracks may supply it.
        determineDataToMergeWithItem(*m_primaryItem, m_mainInfo);
        const auto yesNo = [this](KesaActivityMergeChannel channel) {
            return m_mainInfo.lacks(channel) ? QStringLiteral("yes") : QStringLiteral("no");
        };
        const std::optional<platform::Date> date = m_primaryItem->activity()->date();
        platform::logText(QStringLiteral("Merging into target: %1")
                              .arg(date ? platform::valueDescription(platform::Value(*date)) : QStringLiteral("(null)")));
        platform::logText(
            platform::formatC(QStringLiteral("Merging from other activities: coordinate: %@; altitude: %@; distance: "
                                             "%@; speed: %@;  temperature: %@; heart rate: %@; cadence: %@; power: "
                                             "%@; verticalOscillation: %@; stanceTime: %@; leftRightBalance: %@; "
                                             "gearInfo: %@"),
                              yesNo(KesaMergeCoordinate), yesNo(KesaMergeAltitude), yesNo(KesaMergeDistance),
                              yesNo(KesaMergeSpeed), yesNo(KesaMergeTemperature), yesNo(KesaMergeHeartrate),
                              yesNo(KesaMergeCadence), yesNo(KesaMergePower), yesNo(KesaMergeVerticalOscillation),
                              yesNo(KesaMergeStanceTime), yesNo(KesaMergeLeftRightBalance), yesNo(KesaMergeGearInfo)));
        mergeTracks();
    } else {
        // Clears the result of an earlier run, so that too few tracks give back an empty one.
        m_mergedTrack.clear();
    }
    if (didMergeData) {
        *didMergeData = false;
        // The answer rests on the primary's flags: true as soon as it lacks one decisive channel.
        // Vertical oscillation and the channels after it do not count.
        if (m_primaryItem)
            for (int k = 0; k < kDecisiveChannels; ++k)
                if (m_mainInfo.lacks(KesaActivityMergeChannel(k))) *didMergeData = true;
    }
    // Tracks are given up only now, after the merge has finished reading them.
    finalizedActivitiesAfterMerging(activities, loadTracks);
    if (primaryActivity) *primaryActivity = m_primaryItem ? m_primaryItem->activity() : nullptr;
    return m_mergedTrack;
}

TrackPointVector KesaActivityMerger::mergeActivityTracks(const std::vector<ActivityPtr>& activities,
                                                         ActivityPtr* primaryActivity)
{
    // Loads the tracks and goes by selection order, so the primary is the activity with the lowest
    // selection index among those that have track points.
    return mergeActivityTracks(activities, true, true, false, primaryActivity, nullptr);
}
