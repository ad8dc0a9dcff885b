/*
 * Builds one pass of an activity through a segment, computes its range averages, and stores and
 * restores it. The statistics run in two stages: one method computes them into a dictionary
 * without changing the pass, another writes that dictionary back by key, and
 * updatePropertiesWithActivity does both in turn. Property table, dictionary and archive share the
 * same key strings, so a value goes by one name in all three.
 */
#include "src/core/segments/KesaSegmentMatchInfo.h"

#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/Activity.h"

namespace {

// These strings are property names and archive keys at once. Changing one also changes the stored
// form, so passes archived under the old key would no longer be found by initWithCoder.
constexpr const char* kSegmentIdKey = "segmentId";
constexpr const char* kActivityIdKey = "activityId";
constexpr const char* kTimestampKey = "timestamp";
constexpr const char* kStartIndexKey = "startIndex";
constexpr const char* kEndIndexKey = "endIndex";
constexpr const char* kDurationKey = "duration";
constexpr const char* kDistanceKey = "distance";
constexpr const char* kRankKey = "rank";

// Turns 0 and negative values into "no value": 0 gives nullopt, 1 gives 1.
std::optional<int64_t> atLeastOne(int64_t value)
{
    return value >= 1 ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

// The order must match the local averages array in propertiesDictionaryWithActivity, which pairs
// values with keys by index. Each key must also equal a property name in staticPropertyTable,
// since the values come back through setValueForKey.
const KesaSegmentMatchInfo::AverageField KesaSegmentMatchInfo::kAverageFields[4] = {
    {"averageHeartrate", &KesaSegmentMatchInfo::m_averageHeartrate},
    {"averageCadence", &KesaSegmentMatchInfo::m_averageCadence},
    {"averagePower", &KesaSegmentMatchInfo::m_averagePower},
    {"effectivePower", &KesaSegmentMatchInfo::m_effectivePower},
};

KesaSegmentMatchInfo::KesaSegmentMatchInfo(QString segmentId, std::optional<platform::Date> timestamp,
                                           int64_t startIndex, int64_t endIndex, double duration, double distance)
    : m_segmentId(std::move(segmentId)), m_timestamp(timestamp), m_startIndex(startIndex), m_endIndex(endIndex),
      m_duration(duration), m_distance(distance)
{
}

KesaSegmentMatchInfoPtr KesaSegmentMatchInfo::matchInfoWithSegmentId(QString segmentId,
                                                                     std::optional<platform::Date> timestamp,
                                                                     int64_t startIndex, int64_t endIndex,
                                                                     double duration, double distance)
{
    return std::make_shared<KesaSegmentMatchInfo>(std::move(segmentId), timestamp, startIndex, endIndex, duration,
                                                  distance);
}

const platform::PropertyTable& KesaSegmentMatchInfo::staticPropertyTable()
{
    using M = KesaSegmentMatchInfo;
    // Built once, on the first call, on top of the base class's table. averageSpeed has no setter
    // because it is derived from distance and duration.
    static const platform::PropertyTable table = platform::PropertyTable(Object::staticPropertyTable())
        .property(kSegmentIdKey, &M::segmentId, &M::setSegmentId)
        .property(kActivityIdKey, &M::activityId, &M::setActivityId)
        .property(kTimestampKey, &M::timestamp, &M::setTimestamp)
        .property(kStartIndexKey, &M::startIndex, &M::setStartIndex)
        .property(kEndIndexKey, &M::endIndex, &M::setEndIndex)
        .property(kDurationKey, &M::duration, &M::setDuration)
        .property(kDistanceKey, &M::distance, &M::setDistance)
        .property(kRankKey, &M::rank, &M::setRank)
        .property("averageHeartrate", &M::averageHeartrate, &M::setAverageHeartrate)
        .property("averageCadence", &M::averageCadence, &M::setAverageCadence)
        .property("averagePower", &M::averagePower, &M::setAveragePower)
        .property("effectivePower", &M::effectivePower, &M::setEffectivePower)
        .property("averageSpeed", &M::averageSpeed);
    return table;
}

KesaSegmentMatchInfoPtr KesaSegmentMatchInfo::copy() const
{
    // Rank and averages keep their defaults here, so the copy has to be ranked and given
    // statistics anew.
    auto info = matchInfoWithSegmentId(m_segmentId, m_timestamp, m_startIndex, m_endIndex, m_duration, m_distance);
    info->m_activityId = m_activityId;
    return info;
}

std::optional<double> KesaSegmentMatchInfo::averageSpeed() const
{
    // 1000 m in 125 s gives 8 m/s. A zero duration gives nullopt here, whereas rankingSpeed gives
    // 0 so that such a pass can still be sorted.
    if (m_duration > 0) return m_distance / m_duration;
    return std::nullopt;
}

std::optional<platform::ValueDictionary> KesaSegmentMatchInfo::propertiesDictionaryWithActivity(
    const Activity& activity, const TrackPointVector& track, KesaAthlete* athlete) const
{
    // The indexes are positions in the matched track, so the caller must pass that same track.
    const SummaryValues stats =
        KesaDataCalculations::shared().quickStatsInTrack(activity, track, m_startIndex, m_endIndex, false, athlete);
    platform::ValueDictionary properties;
    // In the order of kAverageFields.
    const int64_t averages[4] = {stats.averageHeartrate.value_or(0), stats.averageCadence.value_or(0),
                                 stats.averagePower.value_or(0), stats.effectivePower.value_or(0)};
    // A missing statistic became 0 above and is dropped here like a real 0. Averages of 142, 0,
    // 210 and 0 leave only averageHeartrate and averagePower in the dictionary.
    for (size_t k = 0; k < 4; ++k)
        if (const auto value = atLeastOne(averages[k]))
            properties.insert(QString::fromLatin1(kAverageFields[k].key), platform::Value(*value));
    // A time stamp the pass already has is kept. The signed range check comes before the cast to
    // size_t, where a negative index would turn into a huge one; an empty track fails it too.
    if (!m_timestamp && m_startIndex >= 0 && m_startIndex < int64_t(track.size())) {
        if (const auto stamp = track[size_t(m_startIndex)].timeStamp())
            properties.insert(QString::fromLatin1(kTimestampKey), platform::Value(*stamp));
    }
    if (properties.isEmpty()) return std::nullopt;
    return properties;
}

void KesaSegmentMatchInfo::updatePropertiesWithActivity(const Activity& activity, const TrackPointVector& track,
                                                        KesaAthlete* athlete)
{
    // The dictionary leaves out averages below 1 and applying it skips absent keys, so without
    // this reset an old cadence of 85 would survive a recalculation that finds none.
    for (const auto& [key, field] : kAverageFields) (this->*field).reset();
    if (const auto properties = propertiesDictionaryWithActivity(activity, track, athlete))
        applyPropertiesFromDictionary(*properties);
}

void KesaSegmentMatchInfo::applyPropertiesFromDictionary(const platform::ValueDictionary& properties)
{
    // Goes through the property setters by name, so a worker can compute the dictionary and the
    // main thread can apply it later.
    for (const auto& [key, value] : properties) setValueForKey(value, key);
}

QString KesaSegmentMatchInfo::description() const
{
    return platform::format(QStringLiteral("{ segment: %@; activity: %@; startIndex: %ld; endIndex: %ld }"),
                            m_segmentId, m_activityId, m_startIndex, m_endIndex);
}

void KesaSegmentMatchInfo::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_segmentId), kSegmentIdKey);
    if (!m_activityId.isNull()) coder.encodeObject(platform::Value(m_activityId), kActivityIdKey);
    // Unlike the activity id, a missing time stamp is still written, as an empty value, so its key
    // is always present.
    coder.encodeObject(m_timestamp ? platform::Value(*m_timestamp) : platform::Value(), kTimestampKey);
    coder.encodeInt64(m_startIndex, kStartIndexKey);
    coder.encodeInt64(m_endIndex, kEndIndexKey);
    coder.encodeDouble(m_duration, kDurationKey);
    coder.encodeDouble(m_distance, kDistanceKey);
    coder.encodeInt64(m_rank, kRankKey);
    for (const auto& [key, field] : kAverageFields)
        if (const auto& value = this->*field) coder.encodeObject(platform::Value(*value), key);
}

bool KesaSegmentMatchInfo::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_segmentId = platform::decodeText(coder, kSegmentIdKey);
    m_activityId = platform::decodeText(coder, kActivityIdKey);
    m_timestamp = platform::decodeDate(coder, kTimestampKey);
    m_startIndex = coder.decodeInt64ForKey(kStartIndexKey);
    m_endIndex = coder.decodeInt64ForKey(kEndIndexKey);
    m_duration = coder.decodeDoubleForKey(kDurationKey);
    m_distance = coder.decodeDoubleForKey(kDistanceKey);
    m_rank = coder.decodeInt64ForKey(kRankKey);
    for (const auto& [key, field] : kAverageFields) this->*field = platform::decodeIntNumber(coder, key);
    // Failure is checked only once, after all fields were assigned, so on false the object may be
    // partly filled and should not be used.
    return !coder.hasFailed();
}
