#pragma once

#include "platform/foundation/Observable.h"
#include "platform/foundation/Value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class KesaActivityTypes;
class KesaData;
class KesaEquipment;
namespace platform {
class UndoManager;
}

// Modes of ActivityGroups::updateCustomGroupCountersForActivities.
enum class KesaCustomGroupCounterMode : int { Recount = 0, Add = 1, Subtract = 2 };

// The sidebar's group trees over the document's activities (dates, types, regions, equipment,
// user-defined groups). The tree nodes are not built yet; this class already receives every change
// the document root reports — new and removed activities, a refiled value, the counters of the
// user-defined groups — so that the trees can be filled in here without touching the root.
//
// The root holds the trees and gives them a plain pointer back to itself. Main thread only. The
// operations are virtual so that a program (or a test) can watch what the root reports.
class ActivityGroups : public platform::Observable {
public:
    ActivityGroups(bool metricUnitsForDistance, int64_t hiddenRootNodes);
    ~ActivityGroups() override = default;
    const char* className() const override { return "ActivityGroups"; }

    KesaData* kesaData() const { return m_kesaData; }
    void setKesaData(KesaData* data) { m_kesaData = data; }
    void setKesaEquipment(KesaEquipment* equipment) { m_equipment = equipment; }
    void setActivityTypes(KesaActivityTypes* types) { m_activityTypes = types; }
    void setUndoManager(platform::UndoManager* manager) { m_undoManager = manager; }

    // Files the activities into the trees; a full update rebuilds them from these activities.
    virtual void makeGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities, bool isFullUpdate);
    virtual void removeActivity(Activity& activity);
    // One observed value of the activity changed; old and new are the typed values (null when
    // absent or of another kind).
    virtual void updateActivity(Activity& activity, const QString& key, const platform::Value& oldValue,
                                const platform::Value& newValue);
    virtual void updateCustomGroupCountersForActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                                        KesaCustomGroupCounterMode mode);
    // Distance or duration of the activity changed; the other argument is null.
    virtual void updateUsageCountersForActivity(Activity& activity, std::optional<double> oldDistance,
                                                std::optional<double> oldDuration);
    virtual void updateDateGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    virtual void resetNewImportCounter();
    virtual void setIgnoreIsNewImportRemovals(bool ignore);
    virtual void clear();
    // Drops every reference before the root goes away.
    virtual void cleanup();

private:
    KesaData* m_kesaData = nullptr;
    KesaEquipment* m_equipment = nullptr;
    KesaActivityTypes* m_activityTypes = nullptr;
    platform::UndoManager* m_undoManager = nullptr;
    bool m_metricUnitsForDistance = true;
    int64_t m_hiddenRootNodes = 0;
};

using ActivityGroupsPtr = std::shared_ptr<ActivityGroups>;
