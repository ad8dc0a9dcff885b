#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class Activity;
using ActivityPtr = std::shared_ptr<Activity>;
class KesaBackgroundTask;
using KesaBackgroundTaskPtr = std::shared_ptr<KesaBackgroundTask>;

// The kinds of background work. Each kind has one target in the document; any other value has
// none (its activities are skipped).
enum KesaBackgroundTaskType : int32_t {
    KesaBackgroundTaskTypeFindSegments = 0,
    KesaBackgroundTaskTypeZonesIndexUpdate = 1,
    KesaBackgroundTaskTypeUpdateSegmentMatches = 2,
};

// The kind's name in the log ("Find Segments", ...); empty for an unknown kind.
QString KesaBackgroundTaskTypeName(int32_t type);

// One unit of background work: its kind, the unique ids of the activities to visit (in visiting
// order) and the kind's parameters, read only by its target. Built on the main thread by the
// targets' task builders and handed to the processor; immutable afterwards, so the worker may
// read it. Not kept in the document package.
class KesaBackgroundTask : public platform::Object {
public:
    KesaBackgroundTask() = default;
    KesaBackgroundTask(int32_t type, QStringList activityIds, platform::ValueDictionary info);
    // The unique ids of the activities, in the given order (null entries skipped).
    static KesaBackgroundTaskPtr backgroundTaskWithType(int32_t type, const std::vector<ActivityPtr>& activities,
                                                        platform::ValueDictionary info);
    const char* className() const override { return "KesaBackgroundTask"; }

    int32_t type() const { return m_type; }
    const QStringList& activityIds() const { return m_activityIds; }
    const platform::ValueDictionary& info() const { return m_info; }

    // Keyed form: "type" (integer), "activityIds", "info" (objects).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    int32_t m_type = -1;
    QStringList m_activityIds;
    platform::ValueDictionary m_info;
};
