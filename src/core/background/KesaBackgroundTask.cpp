/*
 * Describes one queued job by its kind, the ids of its activities and a dictionary of parameters,
 * and archives these three. Activities are held by id, so a waiting or archived task neither keeps
 * them alive nor stores them.
 */
#include "src/core/background/KesaBackgroundTask.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"

QString KesaBackgroundTaskTypeName(int32_t type)
{
    switch (type) {
    case KesaBackgroundTaskTypeFindSegments: return QStringLiteral("Find Segments");
    case KesaBackgroundTaskTypeZonesIndexUpdate: return QStringLiteral("Zones Index Update");
    case KesaBackgroundTaskTypeUpdateSegmentMatches: return QStringLiteral("Update Segment Matches");
    // An unknown kind, such as one read from an archive, gives a null string.
    default: return QString();
    }
}

KesaBackgroundTask::KesaBackgroundTask(int32_t type, QStringList activityIds, platform::ValueDictionary info)
    : m_type(type), m_activityIds(std::move(activityIds)), m_info(std::move(info))
{
}

KesaBackgroundTaskPtr KesaBackgroundTask::backgroundTaskWithType(int32_t type, const std::vector<ActivityPtr>& activities,
                                                                 platform::ValueDictionary info)
{
    QStringList ids;
    ids.reserve(qsizetype(activities.size()));
    // Null entries are skipped, so the task can hold fewer ids than activities were passed.
    for (const auto& activity : activities)
        if (activity) ids.append(activity->uniqueId());
    return std::make_shared<KesaBackgroundTask>(type, std::move(ids), std::move(info));
}

void KesaBackgroundTask::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueArray ids;
    for (const auto& id : m_activityIds) ids.push_back(platform::Value(id));
    coder.encodeInt64(m_type, "type");
    coder.encodeObject(platform::Value(std::move(ids)), "activityIds");
    coder.encodeObject(platform::Value(m_info), "info");
}

// Reads the keys written by encodeWithCoder. The fields are overwritten even when decoding fails,
// so an object that returned false must not be used.
bool KesaBackgroundTask::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_type = int32_t(coder.decodeInt64ForKey("type"));
    m_activityIds.clear();
    // Both the container and its element class have to be named. Anything but an array leaves the
    // list empty, and elements that are not strings are dropped.
    const platform::Value ids = coder.decodeObjectOfClasses({"NSArray", "NSString"}, "activityIds");
    if (ids.isArray())
        for (const auto& id : ids.toArray())
            if (id.isString()) m_activityIds.append(id.toString());
    // The info holds the kinds' own values (archived settings, segments): any registered class.
    const platform::Value info = coder.decodeObjectOfClasses({"NSObject"}, "info");
    m_info = info.isDictionary() ? info.toDictionary() : platform::ValueDictionary();
    return !coder.hasFailed();
}
