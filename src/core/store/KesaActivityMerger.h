#pragma once

#include "src/core/model/Activity.h"
#include "src/core/model/TrackPoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KesaData;

// The data channels a merge looks at, in the order of KesaActivityMergeInfo.
enum KesaActivityMergeChannel : int {
    KesaMergeCoordinate = 0,
    KesaMergeAltitude,
    KesaMergeDistance,
    KesaMergeSpeed,
    KesaMergeTemperature,
    KesaMergeHeartrate,
    KesaMergeCadence,
    KesaMergePower,
    KesaMergeVerticalOscillation,
    KesaMergeStanceTime,
    KesaMergeLeftRightBalance,
    KesaMergeGearInfo,
    KesaMergeSplits,
    KesaMergeStops,
    KesaMergeChannelCount
};

// One flag per channel: 1 when a track LACKS the channel (it has to come from elsewhere), 0 when at
// least one point has it. Channels 0 to 7 decide whether a merge added anything.
struct KesaActivityMergeInfo {
    std::array<uint8_t, KesaMergeChannelCount> flags{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    bool lacks(KesaActivityMergeChannel channel) const { return flags[size_t(channel)] != 0; }
    // Whether the point carries the channel: a valid coordinate, a raw altitude other than 0, valid
    // gear data, a split or forced-stop mark, or a value of the channel's number.
    static bool pointHas(const TrackPoint& point, KesaActivityMergeChannel channel);
    // The flags of a whole track.
    static KesaActivityMergeInfo forTrack(const TrackPointVector& track);
};

// One activity taking part in a merge: a copy of its track, walked forwards over the points that
// carry a time stamp. Times are relative to the first such point (startOffset).
class KesaActivityMergerItem {
public:
    explicit KesaActivityMergerItem(ActivityPtr activity);
    static std::shared_ptr<KesaActivityMergerItem> mergerItemWithActivity(ActivityPtr activity)
    {
        return std::make_shared<KesaActivityMergerItem>(std::move(activity));
    }

    const ActivityPtr& activity() const { return m_activity; }
    const TrackPointVector& track() const { return m_track; }
    // Seconds since the reference date of the first time-stamped point; 0 without one.
    double startOffset() const { return m_startOffset; }
    // The next point's time relative to startOffset.
    double timeIndex() const { return m_timeIndex; }
    void setTimeIndex(double v) { m_timeIndex = v; }
    // Index of the next time-stamped point, or -1 when none is left.
    int64_t trackIndex() const { return m_trackIndex; }
    void setTrackIndex(int64_t v) { m_trackIndex = v; }
    KesaActivityMergeInfo& mergeInfo() { return m_mergeInfo; }
    const KesaActivityMergeInfo& mergeInfo() const { return m_mergeInfo; }

    // The point at trackIndex (nullopt when none is left); moves on to the next time-stamped point
    // and its time (the time stays when there is none).
    std::optional<TrackPoint> consumeTrackPoint();
    QString description() const;

private:
    int64_t nextTimedIndex(int64_t from) const;

    ActivityPtr m_activity;
    TrackPointVector m_track;
    double m_startOffset = 0;
    double m_timeIndex = 0;
    int64_t m_trackIndex = -1;
    KesaActivityMergeInfo m_mergeInfo;
};

using KesaActivityMergerItemPtr = std::shared_ptr<KesaActivityMergerItem>;

// Combines the tracks of recordings of one workout made at the same time by different devices (a
// watch with heart rate, a bike computer with power) into one track. The primary activity gives
// the time line and every channel it has; channels it lacks are filled from the others, whose
// points are aligned on their first time stamps and moved onto the primary's time line. Points
// from the other recordings that fall between two primary points become points of their own,
// carrying only the channels the primary lacks and no stop or split marks.
//
// The source activities and their points are never changed: the result is made of copies. One
// merger serves one merge. It works on whatever thread its caller is on and touches only the
// activities given; with loadTracks it loads and releases their tracks, which (for activities of a
// document) belongs on the main thread.
class KesaActivityMerger {
public:
    explicit KesaActivityMerger(KesaData* kesaData) : m_kesaData(kesaData) {}

    // A whole merge. With selection order the candidates are taken by selectionOrderIndex; with
    // best order a recording that has split points goes first. The first candidate is the primary
    // (handed out in *primaryActivity, null when fewer than two activities have points, in which
    // case the result is empty). *didMergeData: the primary lacks one of the channels coordinate,
    // altitude, distance, speed, temperature, heart rate, cadence or power.
    TrackPointVector mergeActivityTracks(const std::vector<ActivityPtr>& activities, bool loadTracks,
                                         bool mergeBySelectionOrder, bool mergeByBestOrder,
                                         ActivityPtr* primaryActivity, bool* didMergeData);
    // The document command's merge: loads the tracks, selection order.
    TrackPointVector mergeActivityTracks(const std::vector<ActivityPtr>& activities, ActivityPtr* primaryActivity);

    // Steps of a merge.
    void prepareActivitiesForMerging(const std::vector<ActivityPtr>& activities, bool loadTracks,
                                     bool mergeBySelectionOrder, bool mergeByBestOrder);
    static void determineDataToMergeWithItem(const KesaActivityMergerItem& item, KesaActivityMergeInfo& mergeInfo);
    // The item whose next point comes first (the earlier one in the list on equal times); null when
    // every item is used up.
    KesaActivityMergerItem* nextItem() const;
    bool trackPointAvailable() const;
    void mergeTrackPoint(KesaActivityMergerItem& item);
    void updateWithDataFromPoint(const TrackPoint& point, bool primaryActivity);
    void cleanTrackPoint(TrackPoint& point) const;
    static bool trackPointContainsData(const TrackPoint& point);
    void finalizeCurrentTrackPoint();
    void mergeTracks();
    void finalizedActivitiesAfterMerging(const std::vector<ActivityPtr>& activities, bool didLoadTracks);

    KesaData* kesaData() const { return m_kesaData; }
    const TrackPointVector& mergedTrack() const { return m_mergedTrack; }
    const KesaActivityMergerItemPtr& primaryItem() const { return m_primaryItem; }
    const std::vector<KesaActivityMergerItemPtr>& mergerItems() const { return m_mergerItems; }
    const KesaActivityMergeInfo& mainInfo() const { return m_mainInfo; }

private:
    void startPointFromItem(KesaActivityMergerItem& item);

    KesaData* m_kesaData = nullptr; // not owned; the document the merge is made for
    TrackPointVector m_mergedTrack;
    KesaActivityMergerItemPtr m_primaryItem;
    std::vector<KesaActivityMergerItemPtr> m_mergerItems;
    std::optional<TrackPoint> m_currentTrackPoint;
    double m_currentTimeIndex = 0;
    KesaActivityMergeInfo m_mainInfo;
};
