#pragma once

#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/model/KesaZonesDistributionIndexServices.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/store/collections/KesaDataCollection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class Activity;
class KesaAthlete;
class KesaDocumentPreferences;
class KesaDocumentVariableConfiguration;
class KesaDocumentZones;

// Keys of one entry of the process information (what to count: a chart type and a basis).
inline const QString kKesaDataZonesDistributionIndexProcessInfoTypeKey =
    QStringLiteral("kKesaDataZonesDistributionIndexProcessInfoTypeKey");
inline const QString kKesaDataZonesDistributionIndexProcessInfoBasisKey =
    QStringLiteral("kKesaDataZonesDistributionIndexProcessInfoBasisKey");
// Keys of the info of a zones index task: the variable configuration in archived form (the worker
// decodes its own copy) and the process information.
inline const QString kKesaDataZonesDistributionBackgroundTaskConfigKey =
    QStringLiteral("kKesaDataZonesDistributionBackgroundTaskConfigKey");
inline const QString kKesaDataZonesDistributionBackgroundTaskProcessInfoKey =
    QStringLiteral("kKesaDataZonesDistributionBackgroundTaskProcessInfoKey");

// The zone counters of every activity, ready for the distribution history charts, stored as the
// package part "zdindex": per chart basis and chart type (entry key "b:%ld/t:%ld"), the counter
// set of each activity by unique id.
//
// Counting needs an activity's whole track: the document root counts an added or copied activity
// at once on the main thread (buildCountersForActivity); after a change of zone settings the main
// window queues a background task (kind 1) that recounts activity by activity. A counting stores a
// set for every chart type the activity has data for, replacing the old one, and removes the set
// of a type it counted nothing for; a type the activity has no data for leaves an older set alone.
// Entry dictionaries are never removed, also when their last activity goes.
//
// Threads: the index changes on the main thread only. The worker part of the background task
// (processBackgroundTask) reads only the snapshot, the task's info and athlete, and a decoded
// configuration it keeps for itself.
class KesaDataZonesDistributionIndex : public KesaDataCollection,
                                       public KesaZonesDistributionIndexServices,
                                       public KesaBackgroundTaskTarget {
public:
    // activity unique id -> its counter set of one basis and type
    using ActivityIndex = QHash<QString, KesaDocumentZonesCounterPtr>;

    const char* className() const override { return "KesaDataZonesDistributionIndex"; }

    // Removes every entry.
    void reset() { m_index.clear(); }
    bool isEmpty() const { return m_index.empty(); }
    // "b:1/t:6" for basis 1 and chart type 6.
    static QString indexKeyBasis(KesaChartBasis basis, KLChartType type);

    // The entry of basis and type; made when missing and shouldCreate is set, else null.
    ActivityIndex* activityIndexWithBasis(KesaChartBasis basis, KLChartType type, bool shouldCreate);
    // The activity's counter set of basis and type; made empty and entered when missing and
    // shouldCreate is set, else null.
    KesaDocumentZonesCounterPtr zonesCounterForActivity(const Activity& activity, KesaChartBasis basis, KLChartType type,
                                                        bool shouldCreate);
    KesaDocumentZonesCounterPtr makeZonesCounterForActivity(const Activity& activity, KesaChartBasis basis,
                                                            KLChartType type)
    {
        return zonesCounterForActivity(activity, basis, type, true);
    }
    // False when there is no entry of basis and type; else the activity's set is removed.
    bool removeZonesCounterForActivity(const Activity& activity, KesaChartBasis basis, KLChartType type);
    // Stores the set under the activity (replacing its set of that basis and type); an empty set
    // removes the activity's set instead.
    void applyZonesCounter(const KesaDocumentZonesCounterPtr& counter, const Activity& activity);
    void applyCounters(const std::vector<KesaDocumentZonesCounterPtr>& counters, const Activity& activity);
    // Drops the activity's sets from every entry.
    void removeActivityWithId(const QString& uniqueId);

    // One set for all the activities (the first found copied, the others merged into it); null
    // when none of them has a set of basis and type.
    std::shared_ptr<KesaDocumentZonesCounter>
    accumulatedZonesCounterForActivities(const std::vector<std::shared_ptr<Activity>>& activities, int32_t chartBasis,
                                         int32_t chartType) const override;

    // What to count: basis 0 then basis 1 of each type, in the list's order.
    static platform::ValueArray processInfoForChartType(KLChartType type);
    static platform::ValueArray processInfoForChartTypes(const std::vector<KLChartType>& types);

    // Counts the track for each process-information entry whose chart type the activity has data
    // for; the sets in entry order (also empty ones), none when no type was counted. Any thread:
    // reads only its arguments.
    static std::vector<KesaDocumentZonesCounterPtr>
    buildDistributionCountersForActivity(const ActivityPtr& activity, const TrackPointVector& track,
                                         const platform::ValueArray& processInfo,
                                         const KesaDocumentVariableConfiguration* variableConfiguration,
                                         const std::shared_ptr<KesaAthlete>& athlete);
    // Main thread: counts the activity's loaded track (nothing without one) and stores the sets.
    void buildCountersForActivity(Activity& activity, const KesaDocumentVariableConfiguration* variableConfiguration,
                                  const platform::ValueArray& processInfo, const std::shared_ptr<KesaAthlete>& athlete);
    // The same for the document's distribution chart types and variable configuration.
    void buildCountersForActivity(Activity& activity, const KesaDocumentPreferences* preferences,
                                  const std::shared_ptr<KesaAthlete>& athlete);

    // The zones index task (kind 1) over the activities with track data that have at least one of
    // the distribution chart types, or, for a changed zone set, its chart type with that very zone
    // set in their configuration. Null (with a log line) when no activity needs it, or when the
    // changed zone set's chart type is not among the distribution chart types.
    static KesaBackgroundTaskPtr makeBackgroundTaskForActivities(const std::vector<ActivityPtr>& activities,
                                                                 const KesaDocumentVariableConfiguration& variableConfiguration,
                                                                 const std::vector<KLChartType>& distributionChartTypes,
                                                                 const KesaDocumentZones* changedZones);

    // Background processor: the counter sets of one activity (worker), stored (main thread).
    platform::Value processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                          const KesaBackgroundTaskContext& context) override;
    void applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity, int32_t type,
                                    const platform::ValueDictionary& info) override;

    QString description() const;

protected:
    // Keyed form: "index", a dictionary by entry key of dictionaries by activity id of counter sets.
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;

private:
    using EntryKey = std::pair<int32_t, int32_t>; // basis, chart type
    std::map<EntryKey, ActivityIndex> m_index;

    // Worker only: the configuration decoded for the running task, kept while the task's archive
    // stays the same (one task runs at a time).
    std::mutex m_workerMutex;
    QByteArray m_workerConfigurationArchive;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_workerConfiguration;
};

using KesaDataZonesDistributionIndexPtr = std::shared_ptr<KesaDataZonesDistributionIndex>;
