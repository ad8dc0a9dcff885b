#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class Activity;
class KesaAthlete;
class KesaSegmentMatchInfo;
using KesaSegmentMatchInfoPtr = std::shared_ptr<KesaSegmentMatchInfo>;

// One pass of one activity through one route segment: the track indexes of its start and end, its
// time and distance, its rank among all passes of the segment (1 the fastest, 0 not ranked) and the
// averages of its range. Made by the matcher on any thread; once handed to the segment collection
// it is changed on the main thread only.
class KesaSegmentMatchInfo : public platform::Object {
public:
    KesaSegmentMatchInfo() = default;
    KesaSegmentMatchInfo(QString segmentId, std::optional<platform::Date> timestamp, int64_t startIndex,
                         int64_t endIndex, double duration, double distance);
    static KesaSegmentMatchInfoPtr matchInfoWithSegmentId(QString segmentId, std::optional<platform::Date> timestamp,
                                                          int64_t startIndex, int64_t endIndex, double duration,
                                                          double distance);
    const char* className() const override { return "KesaSegmentMatchInfo"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // Segment id, activity id, time stamp, indexes, duration and distance; rank 0, no averages.
    KesaSegmentMatchInfoPtr copy() const;

    const QString& segmentId() const { return m_segmentId; }
    void setSegmentId(const QString& v) { m_segmentId = v; }
    // Null until the pass is attached to an activity.
    const QString& activityId() const { return m_activityId; }
    void setActivityId(const QString& v) { m_activityId = v; }
    const std::optional<platform::Date>& timestamp() const { return m_timestamp; }
    void setTimestamp(std::optional<platform::Date> v) { m_timestamp = v; }
    int64_t startIndex() const { return m_startIndex; }
    void setStartIndex(int64_t v) { m_startIndex = v; }
    int64_t endIndex() const { return m_endIndex; }
    void setEndIndex(int64_t v) { m_endIndex = v; }
    // Seconds from the start point's time stamp to the end point's.
    double duration() const { return m_duration; }
    void setDuration(double v) { m_duration = v; }
    // Metres along the track from the start point to the end point.
    double distance() const { return m_distance; }
    void setDistance(double v) { m_distance = v; }
    int64_t rank() const { return m_rank; }
    void setRank(int64_t v) { m_rank = v; }
    // The range's averages; nullopt until computed or when below 1.
    std::optional<int64_t> averageHeartrate() const { return m_averageHeartrate; }
    void setAverageHeartrate(std::optional<int64_t> v) { m_averageHeartrate = v; }
    std::optional<int64_t> averageCadence() const { return m_averageCadence; }
    void setAverageCadence(std::optional<int64_t> v) { m_averageCadence = v; }
    std::optional<int64_t> averagePower() const { return m_averagePower; }
    void setAveragePower(std::optional<int64_t> v) { m_averagePower = v; }
    std::optional<int64_t> effectivePower() const { return m_effectivePower; }
    void setEffectivePower(std::optional<int64_t> v) { m_effectivePower = v; }
    // m/s; nullopt when the duration is not positive.
    std::optional<double> averageSpeed() const;
    // The ranking speed: distance / duration, 0 when the duration is 0.
    double rankingSpeed() const { return m_duration > 0 ? m_distance / m_duration : 0.0; }

    // Range statistics of the pass (no point averaging) with the athlete: sets the four averages
    // (nullopt below 1) and, when the pass has none, the start point's time stamp.
    void updatePropertiesWithActivity(const Activity& activity, const TrackPointVector& track, KesaAthlete* athlete);
    // The same values as a dictionary ("averageHeartrate", "averageCadence", "averagePower",
    // "effectivePower" when 1 or more; "timestamp" when the pass has none and the point has one),
    // without touching the pass; nullopt when empty. For background workers.
    std::optional<platform::ValueDictionary> propertiesDictionaryWithActivity(const Activity& activity,
                                                                              const TrackPointVector& track,
                                                                              KesaAthlete* athlete) const;
    // Sets each key of the dictionary on the pass; absent keys leave their fields alone.
    void applyPropertiesFromDictionary(const platform::ValueDictionary& properties);

    // "{ segment: %@; activity: %@; startIndex: %ld; endIndex: %ld }"
    QString description() const;

    // Keyed form: "segmentId", "activityId" (when set), "timestamp", "startIndex", "endIndex",
    // "duration", "distance", "rank", then the four averages (each when set).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    // The four averages by key, in stored order.
    struct AverageField {
        const char* key;
        std::optional<int64_t> KesaSegmentMatchInfo::*field;
    };
    static const AverageField kAverageFields[4];

    QString m_segmentId;
    QString m_activityId;
    std::optional<platform::Date> m_timestamp;
    int64_t m_startIndex = 0;
    int64_t m_endIndex = 0;
    double m_duration = 0;
    double m_distance = 0;
    int64_t m_rank = 0;
    std::optional<int64_t> m_averageHeartrate;
    std::optional<int64_t> m_averageCadence;
    std::optional<int64_t> m_averagePower;
    std::optional<int64_t> m_effectivePower;
};
