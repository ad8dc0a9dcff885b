/*
 * Keeps, for each pair of basis and chart type, a zones counter per activity id, and sums those
 * counters over a set of activities on request. Counters come from two paths that share
 * buildDistributionCountersForActivity and applyCounters: buildCountersForActivity counts and
 * stores at once, while makeBackgroundTaskForActivities packs the settings into a task,
 * processBackgroundTask counts from a snapshot and applyBackgroundTaskResults stores what it
 * returned. Counting never touches m_index; only the apply step does. The tasks share just the
 * decoded configuration, which a mutex guards. The index is archived under text keys that decoding
 * parses back into pairs.
 */
#include "src/core/store/KesaDataZonesDistributionIndex.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "src/core/charts/KesaChartAvailability.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/units/Units.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// One counter to build, in typed form; the process info carries the same pair as numbers in a
// dictionary so that it can travel inside a task.
struct ProcessEntry {
    KLChartType type;
    KesaChartBasis basis;
};

// Turns process info back into pairs, keeping their order. An element that is no dictionary, or
// lacks a numeric type or basis, is skipped without affecting the others.
std::vector<ProcessEntry> processEntries(const platform::ValueArray& processInfo)
{
    std::vector<ProcessEntry> entries;
    for (const platform::Value& v : processInfo) {
        if (!v.isDictionary()) continue;
        const platform::ValueDictionary& d = v.toDictionary();
        const platform::Value type = d.value(kKesaDataZonesDistributionIndexProcessInfoTypeKey);
        const platform::Value basis = d.value(kKesaDataZonesDistributionIndexProcessInfoBasisKey);
        if (!type.isNumber() || !basis.isNumber()) continue;
        entries.push_back({KLChartType(type.toInt()), KesaChartBasis(basis.toInt())});
    }
    return entries;
}

// The zone set the activity's own configuration uses for the chart type (null: none, e.g. gears).
KesaDocumentZonesPtr zonesOfActivity(const Activity& activity, const KesaDocumentVariableConfiguration* configuration,
                                     KLChartType type)
{
    // Each missing link (no configuration, no item for the activity, no zones in the item) ends in
    // null, which the counting accepts as "no zone set".
    if (!configuration) return nullptr;
    const auto item = configuration->configurationForActivity(&activity);
    if (!item || !item->zonesConfiguration()) return nullptr;
    return item->zonesConfiguration()->zonesForChartType(type);
}

// Asked only about distribution chart types, whose availability no unit choice changes (the
// choices decide only which best efforts count), so no settings are read on the worker.
KesaChartAvailability availabilityOf(const Activity& activity)
{
    KesaChartAvailability availability;
    KesaChartAvailabilityInit(availability);
    KesaChartAvailabilityUpdateWithActivity(activity, availability, kUnitOptionsAllMetric);
    return availability;
}

} // namespace

QString KesaDataZonesDistributionIndex::indexKeyBasis(KesaChartBasis basis, KLChartType type)
{
    // Basis 1 with type 12 gives "b:1/t:12". decodeContents parses exactly this form, so changing
    // it here alone would make every saved entry unreadable.
    return platform::format(QStringLiteral("b:%ld/t:%ld"), int64_t(basis), int64_t(type));
}

// Finds the entry of one pair. With shouldCreate false the index stays as it is and null means the
// pair was never stored; with true the result is never null, as an empty entry is added when
// needed.
KesaDataZonesDistributionIndex::ActivityIndex*
KesaDataZonesDistributionIndex::activityIndexWithBasis(KesaChartBasis basis, KLChartType type, bool shouldCreate)
{
    const EntryKey key{int32_t(basis), int32_t(type)};
    auto found = m_index.find(key);
    if (found != m_index.end()) return &found->second;
    if (!shouldCreate) return nullptr;
    return &m_index[key];
}

// Looks up the counter of one activity. With shouldCreate a missing one is stored while still
// empty, and the caller shares it with the index, so whatever it counts into the result is in the
// index at once. Without it, null stands both for an unknown pair and for an activity that has no
// counter there.
KesaDocumentZonesCounterPtr KesaDataZonesDistributionIndex::zonesCounterForActivity(const Activity& activity,
                                                                                    KesaChartBasis basis, KLChartType type,
                                                                                    bool shouldCreate)
{
    ActivityIndex* entry = activityIndexWithBasis(basis, type, shouldCreate);
    if (!entry) return nullptr;
    const auto found = entry->constFind(activity.uniqueId());
    if (found != entry->constEnd()) return found.value();
    if (!shouldCreate) return nullptr;
    auto counter = KesaDocumentZonesCounter::initWithBasis(basis, type);
    entry->insert(activity.uniqueId(), counter);
    return counter;
}

bool KesaDataZonesDistributionIndex::removeZonesCounterForActivity(const Activity& activity, KesaChartBasis basis,
                                                                   KLChartType type)
{
    ActivityIndex* entry = activityIndexWithBasis(basis, type, false);
    if (!entry) return false;
    entry->remove(activity.uniqueId());
    // Tells that the pair has an entry, not that this activity had a counter in it.
    return true;
}

void KesaDataZonesDistributionIndex::applyZonesCounter(const KesaDocumentZonesCounterPtr& counter, const Activity& activity)
{
    if (!counter) return;
    // The counter itself carries its pair, so no key is passed along. Creating the entry on demand
    // means the pointer needs no null check.
    ActivityIndex* entry = activityIndexWithBasis(counter->chartBasis(), counter->chartType(), true);
    // An empty counter is not stored but takes the older one away: after a recount that found
    // nothing, the activity must no longer add its former values to the sums.
    if (counter->isEmpty()) entry->remove(activity.uniqueId());
    else entry->insert(activity.uniqueId(), counter);
}

void KesaDataZonesDistributionIndex::applyCounters(const std::vector<KesaDocumentZonesCounterPtr>& counters,
                                                   const Activity& activity)
{
    // Only the pairs present in the list are replaced; a counter stored for another pair of the
    // same activity stays.
    for (const KesaDocumentZonesCounterPtr& counter : counters) applyZonesCounter(counter, activity);
}

void KesaDataZonesDistributionIndex::removeActivityWithId(const QString& uniqueId)
{
    // The id can occur under every pair, so all entries are visited. An entry left empty keeps its
    // place in the index.
    for (auto& [key, entry] : m_index) entry.remove(uniqueId);
}

// Adds up the counters of the given activities for one pair; null when the pair is unknown or none
// of them has a counter. An activity listed twice is counted twice.
std::shared_ptr<KesaDocumentZonesCounter> KesaDataZonesDistributionIndex::accumulatedZonesCounterForActivities(
    const std::vector<std::shared_ptr<Activity>>& activities, int32_t chartBasis, int32_t chartType) const
{
    const auto entry = m_index.find(EntryKey{chartBasis, chartType});
    if (entry == m_index.end()) return nullptr;
    std::shared_ptr<KesaDocumentZonesCounter> result;
    for (const ActivityPtr& activity : activities) {
        if (!activity) continue;
        const auto found = entry->second.constFind(activity->uniqueId());
        if (found == entry->second.constEnd()) continue;
        // The first counter found is copied and the later ones are added to the copy; adding to
        // the stored counter would change the index with every question. With counters for the
        // first and third of three activities, the result is a copy of the first plus the third.
        if (!result) result = found.value()->copy();
        else result->addCountersFrom(*found.value());
    }
    return result;
}

platform::ValueArray KesaDataZonesDistributionIndex::processInfoForChartType(KLChartType type)
{
    return processInfoForChartTypes({type});
}

platform::ValueArray KesaDataZonesDistributionIndex::processInfoForChartTypes(const std::vector<KLChartType>& types)
{
    platform::ValueArray info;
    // Two elements per type, distance before time: types {A, B} give A by distance, A by time, B
    // by distance, B by time.
    for (KLChartType type : types)
        for (KesaChartBasis basis : {KesaChartBasisDistance, KesaChartBasisTime})
            info.emplace_back(platform::ValueDictionary{
                {kKesaDataZonesDistributionIndexProcessInfoTypeKey, platform::Value(int64_t(type))},
                {kKesaDataZonesDistributionIndexProcessInfoBasisKey, platform::Value(int64_t(basis))}});
    return info;
}

// Counts one track for every requested pair whose chart type the activity has data for, and
// returns the counters without storing them, which lets the worker use it too. A pair left out for
// lack of data is absent from the result, while a pair that was counted without finding anything
// is present as an empty counter; applyZonesCounter treats the two differently.
std::vector<KesaDocumentZonesCounterPtr> KesaDataZonesDistributionIndex::buildDistributionCountersForActivity(
    const ActivityPtr& activity, const TrackPointVector& track, const platform::ValueArray& processInfo,
    const KesaDocumentVariableConfiguration* variableConfiguration, const std::shared_ptr<KesaAthlete>& athlete)
{
    std::vector<KesaDocumentZonesCounterPtr> counters;
    if (!activity) return counters;
    const KesaChartAvailability availability = availabilityOf(*activity);
    std::vector<KesaDataCruncher::DistributionCount> counts;
    for (const ProcessEntry& entry : processEntries(processInfo)) {
        // A type the activity has no data for keeps whatever was counted for it before.
        if (!KesaChartTypeIsAvailable(uint32_t(entry.type), availability)) continue;
        // counters keeps the object alive while counts refers to it by bare pointer. Growth of the
        // vector moves only the shared pointers, not the counters they hold, so the pointers taken
        // earlier stay valid.
        counters.push_back(KesaDocumentZonesCounter::initWithBasis(entry.basis, entry.type));
        counts.push_back({entry.basis, entry.type, zonesOfActivity(*activity, variableConfiguration, entry.type),
                          counters.back().get()});
    }
    // All counts in one visit: the step distances are worked out once for all of them.
    if (!counts.empty())
        KesaDataCruncher::cruncherForSummaryWithAthlete(athlete)->updateDistributionCountersForActivity(activity, track,
                                                                                                       counts);
    return counters;
}

void KesaDataZonesDistributionIndex::buildCountersForActivity(Activity& activity,
                                                              const KesaDocumentVariableConfiguration* variableConfiguration,
                                                              const platform::ValueArray& processInfo,
                                                              const std::shared_ptr<KesaAthlete>& athlete)
{
    const TrackPointVector* track = activity.track();
    // Without a track nothing is counted and the stored counters stay.
    if (!track) return;
    // The activity must already be held by a shared pointer; shared_from_this throws for one that
    // is not, such as an activity on the stack.
    const auto self = std::static_pointer_cast<Activity>(activity.shared_from_this());
    applyCounters(buildDistributionCountersForActivity(self, *track, processInfo, variableConfiguration, athlete), activity);
}

void KesaDataZonesDistributionIndex::buildCountersForActivity(Activity& activity, const KesaDocumentPreferences* preferences,
                                                              const std::shared_ptr<KesaAthlete>& athlete)
{
    if (!preferences || !preferences->summaryPreferences()) return;
    // The chart types come from the summary preferences, each with both bases. No types means
    // nothing to count, so the track is not even asked for.
    const platform::ValueArray processInfo =
        processInfoForChartTypes(preferences->summaryPreferences()->distributionChartTypesConstants());
    if (processInfo.empty()) return;
    buildCountersForActivity(activity, preferences->variableConfiguration().get(), processInfo, athlete);
}

// Selects the activities whose counters need a recount and packs the work into one task; null when
// there is nothing to do. With changedZones only the activities that use this zone set are taken,
// without it every activity with track data for at least one of the chart types.
KesaBackgroundTaskPtr KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities(
    const std::vector<ActivityPtr>& activities, const KesaDocumentVariableConfiguration& variableConfiguration,
    const std::vector<KLChartType>& distributionChartTypes, const KesaDocumentZones* changedZones)
{
    // Reads changedZones, so it may be called only where that is not null.
    const auto notADistributionType = [&] {
        BR_LOG("ZonesDistributionIndex: Chart type doesn't match any activities that need updating: %s",
               qPrintable(KLMakeChartTypeTitle(changedZones->type())));
    };
    const bool changedTypeIsDistribution =
        changedZones && std::find(distributionChartTypes.begin(), distributionChartTypes.end(), changedZones->type()) !=
                            distributionChartTypes.end();
    // Zones of a type that is not among the distribution types have no counters here, so the
    // activities need not be looked at.
    if (changedZones && !changedTypeIsDistribution) {
        notADistributionType();
        return nullptr;
    }
    std::vector<ActivityPtr> selected;
    for (const ActivityPtr& activity : activities) {
        // Without track data there is nothing to count, and the activity would only lengthen the
        // task.
        if (!activity || !activity->hasTrackData()) continue;
        const KesaChartAvailability availability = availabilityOf(*activity);
        if (changedZones) {
            // The very zone set (not an equal one) must be the one the activity's setup uses.
            if (KesaChartTypeIsAvailable(uint32_t(changedZones->type()), availability) &&
                zonesOfActivity(*activity, &variableConfiguration, changedZones->type()).get() == changedZones)
                selected.push_back(activity);
        } else if (std::any_of(distributionChartTypes.begin(), distributionChartTypes.end(), [&](KLChartType type) {
                       // One available type is enough to be selected;
                       // buildDistributionCountersForActivity later leaves out the types this
                       // activity has no data for.
                       return KesaChartTypeIsAvailable(uint32_t(type), availability);
                   })) {
            selected.push_back(activity);
        }
    }
    if (selected.empty()) {
        if (changedZones) notADistributionType();
        else BR_LOG("ZonesDistributionIndex: No activities require update");
        return nullptr;
    }
    // The task covers the whole list of distribution types, also when a single changed zone set
    // selected the activities.
    const platform::ValueArray processInfo = !distributionChartTypes.empty() ? processInfoForChartTypes(distributionChartTypes)
                                                                              : processInfoForChartType(changedZones->type());
    // The configuration travels as archived bytes, so the worker decodes an instance of its own
    // and never reads the live one, which the user may be editing meanwhile.
    platform::ValueDictionary info{
        {kKesaDataZonesDistributionBackgroundTaskConfigKey, platform::Value(variableConfiguration.encodeInArchive())},
        {kKesaDataZonesDistributionBackgroundTaskProcessInfoKey, platform::Value(processInfo)}};
    return KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeZonesIndexUpdate, selected, std::move(info));
}

// Counts one activity of a task from its snapshot. It reads only the snapshot, the context and the
// configuration cache and leaves m_index alone; the counters go back as an array for
// applyBackgroundTaskResults. An empty value means nothing to apply.
platform::Value KesaDataZonesDistributionIndex::processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                                                      const KesaBackgroundTaskContext& context)
{
    if (context.type != KesaBackgroundTaskTypeZonesIndexUpdate || !context.info || !snapshot.activity) return {};
    const platform::Value archive = context.info->value(kKesaDataZonesDistributionBackgroundTaskConfigKey);
    const platform::Value processInfo = context.info->value(kKesaDataZonesDistributionBackgroundTaskProcessInfoKey);
    if (!processInfo.isArray()) return {};
    std::shared_ptr<KesaDocumentVariableConfiguration> configuration;
    {
        // Held for the comparison and the decoding, so that of several calls with the same archive
        // the first decodes and the others wait and reuse its result.
        std::lock_guard<std::mutex> lock(m_workerMutex);
        const QByteArray bytes = archive.isData() ? archive.toData() : QByteArray();
        // Equal bytes mean an equal configuration: a task over 500 activities decodes it once, and
        // a task with other settings replaces it. An archive that is absent or not data leaves a
        // null configuration, with which zonesOfActivity finds no zone set.
        if (!m_workerConfiguration || bytes != m_workerConfigurationArchive) {
            m_workerConfigurationArchive = bytes;
            m_workerConfiguration = bytes.isEmpty() ? nullptr : KesaDocumentVariableConfiguration::decodeFromArchive(bytes);
        }
        // The shared pointer is copied under the lock, so the configuration in use survives even
        // if another call replaces the cached one during the counting.
        configuration = m_workerConfiguration;
    }
    // Not owned: the task's athlete copy outlives the counting.
    const std::shared_ptr<KesaAthlete> athlete(std::shared_ptr<KesaAthlete>(), context.readOnlyAthlete());
    // Runs after the lock is released; the slow part does not hold up other calls.
    const auto counters = buildDistributionCountersForActivity(snapshot.activity, snapshot.track(), processInfo.toArray(),
                                                               configuration.get(), athlete);
    // The value returned here is no array, so applying it changes nothing and the activity keeps
    // its earlier counters.
    if (counters.empty()) return {};
    platform::ValueArray results;
    for (const auto& counter : counters) results.emplace_back(platform::ObjectPtr(counter));
    return platform::Value(std::move(results));
}

void KesaDataZonesDistributionIndex::applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity,
                                                                int32_t type, const platform::ValueDictionary&)
{
    // Results of another kind of task and the empty value of an activity without counts end here.
    if (type != KesaBackgroundTaskTypeZonesIndexUpdate || !activity || !results.isArray()) return;
    std::vector<KesaDocumentZonesCounterPtr> counters;
    // Elements that are not zones counters are dropped.
    for (const platform::Value& v : results.toArray())
        if (auto counter = v.toObject<KesaDocumentZonesCounter>()) counters.push_back(std::move(counter));
    // Same step as in the direct path, so an empty counter from the worker removes the stored one
    // here as well.
    applyCounters(counters, *activity);
}

QString KesaDataZonesDistributionIndex::description() const
{
    QStringList entries;
    for (const auto& [key, entry] : m_index) {
        QStringList counters;
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            counters.append(it.key() + QStringLiteral(" = ") + it.value()->description());
        // Sorted so that the text does not depend on the order in which the entry iterates over
        // its activities.
        counters.sort();
        entries.append(indexKeyBasis(KesaChartBasis(key.first), KLChartType(key.second)) + QStringLiteral(" = {") +
                       counters.join(QStringLiteral("; ")) + QLatin1Char('}'));
    }
    return QStringLiteral("<KesaDataZonesDistributionIndex> {") + entries.join(QStringLiteral("; ")) + QLatin1Char('}');
}

void KesaDataZonesDistributionIndex::encodeContents(platform::KeyedArchiver& coder) const
{
    // Two levels: the pair in its text form leads to a dictionary from activity id to counter.
    // Pairs without any activity are written too.
    platform::ValueDictionary index;
    for (const auto& [key, entry] : m_index) {
        platform::ValueDictionary activities;
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            activities.insert(it.key(), platform::Value(platform::ObjectPtr(it.value())));
        index.insert(indexKeyBasis(KesaChartBasis(key.first), KLChartType(key.second)), platform::Value(std::move(activities)));
    }
    coder.encodeObject(platform::Value(std::move(index)), u"index", platform::KeyedArchiver::Mutability::Mutable);
}

bool KesaDataZonesDistributionIndex::decodeContents(platform::KeyedUnarchiver& coder)
{
    // At most nine digits per number, so the largest, 999999999, still fits an int and toInt
    // cannot overflow. "b:1/t:12" yields 1 and 12; "b:1/t:" does not match.
    static const QRegularExpression entryKey(QStringLiteral("^b:(-?\\d{1,9})/t:(-?\\d{1,9})$"));
    // Cleared before reading, so the earlier counters are gone even when decoding fails.
    m_index.clear();
    const platform::Value index = coder.decodeObjectOfClasses(
        {"NSDictionary", "NSMutableDictionary", "KesaDocumentZonesCounter", "KesaDocumentZoneCounter"}, u"index");
    // An archive without an index is valid and gives an empty one; only an error of the coder
    // counts as failure.
    if (!index.isDictionary()) return !coder.hasFailed();
    for (const auto& [key, value] : index.toDictionary()) {
        const QRegularExpressionMatch match = entryKey.match(key);
        if (!match.hasMatch() || !value.isDictionary()) continue; // not an entry this version can use
        ActivityIndex& entry = m_index[EntryKey{match.captured(1).toInt(), match.captured(2).toInt()}];
        // A value that is not a zones counter is left out, and the rest of the entry is still
        // read.
        for (const auto& [activityId, counterValue] : value.toDictionary())
            if (auto counter = counterValue.toObject<KesaDocumentZonesCounter>()) entry.insert(activityId, std::move(counter));
    }
    // Skipped entries do not make the decoding fail.
    return !coder.hasFailed();
}
