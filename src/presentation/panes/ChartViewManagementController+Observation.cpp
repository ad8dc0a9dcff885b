// What the chart manager observes, when observation starts and stops, and what each change does.
// Every observed key has one row below (key path, context, reaction); the context is the row's
// text constant, compared by identity.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/ChartObservations.h"

#include <array>

namespace {

// ---- Contexts (their identity tells the handler which change arrived) ----

const char kUnitOptionsContext[] = "kChartViewManagementUnitOptionsChangeContext";
// Two keys share this context because both need the same full update. The handler compares
// addresses, so the constant itself must be passed; another string with the same text would not
// match.
const char kPreferenceNeedingUpdateContext[] = "kChartViewManagementChartPreferenceNeedingUpdateChangeContext";
const char kShowGridLinesContext[] = "kChartViewManagementChartPreferenceShowGridLinesChangeContext";
const char kSelectionMetricsHiddenContext[] = "kChartViewManagementChartPreferenceSelectionMetricsHiddenContext";
const char kTopZoneIndexContext[] = "kChartViewManagementChartZonesTopZoneIndexChangeContext";
const char kZoneContext[] = "kChartViewManagementChartZoneChangeContext";
const char kTrackCounterContext[] = "kChartViewManagementActivityTrackCounterChangeContext";
const char kUsesSpeedSensorContext[] = "kChartViewManagementActivityUsesSpeedSensorDataIfAvailableChangeContext";
const char kBestSegmentsContext[] = "kChartViewManagementActivityBestSegmentsChangeContext";
const char kAthleteLogContext[] = "kChartViewManagementAthleteLogChangeContext";

// The weight of a change to an item: a rebuild computes the series anew, while the others go to
// narrower updates. Some of them turn into a rebuild in the history chart.
enum class ItemReaction { Rebuild, Interpolation, Zones, MinMax, ShowAverage, SyncWithSelection, LegendKind };

// Without a reaction of its own: the handler has a branch for each of these contexts.
struct KeyRow {
    const char* keyPath;
    const char* context;
};
// The reaction sits next to the key, so a further item key needs a context and a row but no new
// branch, unless it needs a new kind of reaction.
struct ItemRow {
    const char* keyPath;
    const char* context;
    ItemReaction reaction;
};

// The array's size has to match its rows. More rows than the size do not compile, but fewer would
// leave null entries that the registration loops would still walk.
const std::array<KeyRow, 4> kChartPreferenceRows = {{
    {"chartBasis", kPreferenceNeedingUpdateContext},
    {"subdivision", kPreferenceNeedingUpdateContext},
    {"showGridLines", kShowGridLinesContext},
    {"selectionMetricsHidden", kSelectionMetricsHiddenContext},
}};

// Each item key has its own context. itemRowOfContext returns the first row that matches, so two
// keys sharing one would both get the first one's reaction.
const char kItemChartType[] = "kChartViewManagementChartConfigurationItemChartTypeChangeContext";
const char kItemDistributionBasis[] = "kChartViewManagementChartConfigurationItemDistributionBasisChangeContext";
const char kItemValueType[] = "kChartViewManagementChartConfigurationItemValueTypeChangeContext";
const char kItemDisplayType[] = "kChartViewManagementChartConfigurationItemDisplayTypeChangeContext";
const char kItemSmoothingLevel[] = "kChartViewManagementChartConfigurationItemSmoothingLevelChangeContext";
const char kItemBarSplitIndex[] = "kChartViewManagementChartConfigurationItemBarSplitIndexChangeContext";
const char kItemZones[] = "kChartViewManagementChartConfigurationItemZonesChangeContext";
const char kItemShowAverage[] = "kChartViewManagementChartConfigurationItemShowAverageChangeContext";
const char kItemSyncWithSelection[] = "kChartViewManagementChartConfigurationItemSyncWithSelectionChangeContext";
const char kItemLegendKind[] = "kChartViewManagementChartConfigurationItemLegendKindChangeContext";
const char kItemGroupByActivityType[] = "kChartViewManagementChartConfigurationItemGroupByActivityTypeChangeContext";
const char kItemStackedGroups[] = "kChartViewManagementChartConfigurationItemStackedGroupsChangeContext";
const char kItemShowInactiveLengths[] = "kChartViewManagementChartConfigurationItemShowInactiveLengthsChangeContext";
const char kItemShowAnnotations[] = "kChartViewManagementChartConfigurationItemShowAnnotationsChangeContext";
const char kItemMinYAxisValue[] = "kChartViewManagementChartConfigurationItemMinYAxisValueChangeContext";
const char kItemMaxYAxisValue[] = "kChartViewManagementChartConfigurationItemMaxYAxisValueChangeContext";
const char kItemForecastDays[] = "kChartViewManagementChartConfigurationItemForecastDaysChangeContext";

const std::array<ItemRow, 17> kItemRows = {{
    {"chartType", kItemChartType, ItemReaction::Rebuild},
    {"distributionBasis", kItemDistributionBasis, ItemReaction::Rebuild},
    {"valueType", kItemValueType, ItemReaction::Rebuild},
    {"displayType", kItemDisplayType, ItemReaction::Rebuild},
    {"smoothingLevel", kItemSmoothingLevel, ItemReaction::Interpolation},
    {"barSplitIndex", kItemBarSplitIndex, ItemReaction::Rebuild},
    {"zones", kItemZones, ItemReaction::Zones},
    {"showAverage", kItemShowAverage, ItemReaction::ShowAverage},
    {"syncWithSelection", kItemSyncWithSelection, ItemReaction::SyncWithSelection},
    {"legendKind", kItemLegendKind, ItemReaction::LegendKind},
    {"groupByActivityType", kItemGroupByActivityType, ItemReaction::Rebuild},
    {"stackedGroups", kItemStackedGroups, ItemReaction::Rebuild},
    {"showInactiveLengths", kItemShowInactiveLengths, ItemReaction::Rebuild},
    {"showAnnotations", kItemShowAnnotations, ItemReaction::Rebuild},
    {"minYAxisValue", kItemMinYAxisValue, ItemReaction::MinMax},
    {"maxYAxisValue", kItemMaxYAxisValue, ItemReaction::MinMax},
    {"forecastDays", kItemForecastDays, ItemReaction::Rebuild},
}};

// One context for all three, since a new name, colour or limit is answered by the same update of
// the owning zones.
const std::array<KeyRow, 3> kZoneItemRows = {{
    {"name", kZoneContext},
    {"color", kZoneContext},
    {"maxValue", kZoneContext},
}};

// These lead to a full update as well, but keep separate contexts, so one of them can be given a
// narrower reaction later without touching the registration.
const std::array<KeyRow, 3> kActivityRows = {{
    {"trackChangeCounter", kTrackCounterContext},
    {"usesSpeedSensorDataIfAvailable", kUsesSpeedSensorContext},
    {"bestSegments", kBestSegmentsContext},
}};

const ItemRow* itemRowOfContext(const void* context)
{
    // Compares addresses, not text. Null means the context belongs to no item key, and the handler
    // then does nothing with it.
    for (const ItemRow& row : kItemRows)
        if (row.context == context) return &row;
    return nullptr;
}

// The application settings for a record that holds them: they live for the whole run.
std::shared_ptr<platform::Observable> sharedApplicationPreferences()
{
    // The pointer is built on an empty owner: it refers to the settings but counts no reference
    // and never deletes them. For the same reason a weak pointer made from it would count as
    // expired at once.
    return std::shared_ptr<platform::Observable>(std::shared_ptr<void>(), &AppPreferences::sharedPreferences());
}

} // namespace

int64_t ChartViewManagementController::registrationCount() const
{
    // Three registries because their contents end at different times: the configuration's with
    // each change of set-up, the activities' with a change of athlete or activities, while the
    // preferences' is touched by neither.
    return m_preferenceObservations->count() + m_configurationObservations->count() + m_activityObservations->count();
}

// ---- Registration ----

void ChartViewManagementController::addPreferencesObservers()
{
    m_preferenceObservations->observe(sharedApplicationPreferences(), QStringLiteral("unitOptions"), kUnitOptionsContext);
    // The unit options above belong to the application and are observed even when the document has
    // no chart preferences.
    if (m_chartPreferences)
        for (const KeyRow& row : kChartPreferenceRows)
            m_preferenceObservations->observe(m_chartPreferences, QString::fromLatin1(row.keyPath), row.context);
}

void ChartViewManagementController::subscribeToNotifications()
{
    const std::weak_ptr<ChartViewManagementController> weak = weak_from_this();
    // Turns a method into a notification handler. The weak pointer and the method are copied into
    // the inner function, which outlives this one; a strong pointer would let the manager's own
    // registry keep the manager alive.
    const auto call = [weak](void (ChartViewManagementController::*method)()) {
        return [weak, method](const platform::Notification&) {
            // The locked pointer holds the manager until the method has returned; if it is already
            // gone, the notification is dropped.
            if (const auto self = weak.lock()) (self.get()->*method)();
        };
    };
    if (m_variableConfiguration) {
        // The sender is given, so a switch in another document's configuration does not reach this
        // chart. The two notifications form a pair: the first saves the layout, the second updates
        // the chart.
        m_preferenceObservations->subscribe(kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName,
                                            m_variableConfiguration.get(),
                                            call(&ChartViewManagementController::willSwitchConfiguration));
        m_preferenceObservations->subscribe(kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName,
                                            m_variableConfiguration.get(),
                                            call(&ChartViewManagementController::didSwitchConfiguration));
    }
    if (m_segments) {
        const auto segmentHandler = [weak](const platform::Notification& n) {
            if (const auto self = weak.lock()) self->segmentAddedOrRemoved(n);
        };
        // Adding and removing share one handler, since either changes the sections in the same
        // way.
        m_preferenceObservations->subscribe(kKesaSegmentAddedNotificationName, m_segments.get(), segmentHandler);
        m_preferenceObservations->subscribe(kKesaSegmentRemovedNotificationName, m_segments.get(), segmentHandler);
    }
}

void ChartViewManagementController::addObserverForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item)
{
    // Makes 17 registrations per item, all in the registry that is emptied as a whole when the
    // set-up changes.
    for (const ItemRow& row : kItemRows)
        m_configurationObservations->observe(item, QString::fromLatin1(row.keyPath), row.context);
}

void ChartViewManagementController::addObserverForZones(const std::shared_ptr<KesaDocumentZones>& zones)
{
    // A set of five zones makes 16 observed keys, this one and three for each zone, plus the two
    // subscriptions below.
    m_configurationObservations->observe(zones, QStringLiteral("topZoneIndex"), kTopZoneIndexContext);
    const std::weak_ptr<ChartViewManagementController> weak = weak_from_this();
    // This and the next subscription bracket a change of the zones option, with true before it and
    // false after it. In between the zones' values may be converted one after another, and the
    // handler ignores zone changes while m_zonesOptionChangingInProgress is set.
    m_configurationObservations->subscribe(kKesaDocumentZonesWillChangeZonesOptionsNotificationName, zones.get(),
                                           [weak](const platform::Notification&) {
                                               if (const auto self = weak.lock()) self->zonesOptionChange(true);
                                           });
    m_configurationObservations->subscribe(kKesaDocumentZonesDidChangeZonesOptionsNotificationName, zones.get(),
                                           [weak](const platform::Notification&) {
                                               if (const auto self = weak.lock()) self->zonesOptionChange(false);
                                           });
    // Each zone is observed as an object of its own, so a change arrives with the zone as its
    // sender; the handler goes through the zone's owner to get back to the set.
    for (const auto& zone : zones->items())
        for (const KeyRow& row : kZoneItemRows)
            m_configurationObservations->observe(zone, QString::fromLatin1(row.keyPath), row.context);
}

void ChartViewManagementController::addObserversToConfiguration(const KesaDocumentVariableConfigurationItem& setup)
{
    // Either half may be missing from a set-up, and null entries are passed over, because the
    // registration methods use their argument without checking it.
    if (const auto& chart = setup.chartConfiguration())
        for (const auto& item : chart->items())
            if (item) addObserverForConfigurationItem(item);
    if (const auto& zones = setup.zonesConfiguration())
        for (const auto& set : zones->zones())
            if (set) addObserverForZones(set);
}

void ChartViewManagementController::removeObserversFromConfiguration()
{
    // Drops the observed keys and the zones' subscriptions together, as both were entered in this
    // registry.
    m_configurationObservations->clear();
}

void ChartViewManagementController::setCurrentConfiguration(std::shared_ptr<KesaDocumentVariableConfigurationItem> setup)
{
    // Setting the same set-up again must do nothing, otherwise its items would be taken out and
    // registered anew for no change.
    if (setup == m_currentConfiguration) return;
    // The old registrations go before the pointer is replaced, as this may release the old set-up
    // and the items in it. A null set-up is allowed and leaves nothing observed.
    removeObserversFromConfiguration();
    m_currentConfiguration = std::move(setup);
    if (m_currentConfiguration) addObserversToConfiguration(*m_currentConfiguration);
}

void ChartViewManagementController::addObserverForActivities()
{
    // When activities are not observed, the athlete is not observed either.
    if (!observesActivities()) return;
    // Four activities with an athlete give 13 registrations: three keys for each activity and one
    // for the athlete.
    for (const ActivityPtr& activity : m_currentActivities)
        for (const KeyRow& row : kActivityRows)
            m_activityObservations->observe(activity, QString::fromLatin1(row.keyPath), row.context);
    // The athlete's values in effect at an activity's date (its maximum heart rate, weight, ...)
    // enter its series. "currentHistoryItem" is announced for every entry added or removed and every
    // value changed; the reaction reads the athlete, so no value is asked for.
    if (m_athlete && !m_currentActivities.empty())
        m_activityObservations->observe(m_athlete, QStringLiteral("currentHistoryItem"), kAthleteLogContext, 0);
}

void ChartViewManagementController::setAthlete(std::shared_ptr<KesaAthlete> athlete)
{
    if (athlete == m_athlete) return;
    // The athlete's registration shares the registry with those of the activities, so all are
    // cleared and entered again. Without the clearing, the old athlete would still be observed and
    // the activities would be registered twice.
    removeObserverFromActivities();
    m_athlete = std::move(athlete);
    addObserverForActivities();
}

void ChartViewManagementController::athleteLogChanged()
{
    // A value typed into the athlete's details replaces today's entry and sets its values one by
    // one: the chart is rebuilt once, after the last of them.
    if (m_athleteLogUpdatePosted) return;
    // The flag merges a burst of changes: of three values set in a row, the first posts the update
    // and the other two return above.
    m_athleteLogUpdatePosted = true;
    // The posted block holds the manager weakly, so a chart closed before the block runs is
    // neither kept alive nor updated.
    platform::MainQueue::post([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        // Cleared before the rebuild, so that a change made during it posts another update instead
        // of being lost.
        self->m_athleteLogUpdatePosted = false;
        if (!self->m_currentActivities.empty()) self->saveLayoutAndUpdateChart();
    });
}

void ChartViewManagementController::removeObserverFromActivities()
{
    // Also ends the observation of the athlete, which is why setAthlete enters both again
    // afterwards.
    m_activityObservations->clear();
}

// ---- Reactions ----

KesaDocumentChartConfigurationItemPtr ChartViewManagementController::itemOfObject(const platform::Object* object) const
{
    // Turns the sender's bare pointer into the owning one by identity. An object that is not in
    // the current configuration gives null, and the handler then ignores the change.
    if (!m_currentConfiguration || !m_currentConfiguration->chartConfiguration()) return nullptr;
    for (const auto& item : m_currentConfiguration->chartConfiguration()->items())
        if (item.get() == object) return item;
    return nullptr;
}

void ChartViewManagementController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                           const platform::ValueDictionary& change, const void* context)
{
    (void)keyPath;
    (void)change;
    // A reaction may lead to the release of the last outside owner of this manager; the local
    // pointer keeps it alive until the handler returns.
    const auto keepAlive = shared_from_this();
    if (context == kPreferenceNeedingUpdateContext || context == kUnitOptionsContext || context == kTrackCounterContext
        || context == kUsesSpeedSensorContext || context == kBestSegmentsContext) {
        // These changes can alter the points of any series, so the chart is updated as a whole.
        saveLayoutAndUpdateChart();
    } else if (context == kAthleteLogContext) {
        athleteLogChanged();
    } else if (context == kShowGridLinesContext) {
        // Copied straight into the chart's own preferences, because no point depends on it and no
        // series has to be rebuilt.
        if (m_chart && m_chartPreferences) m_chart->preferences()->setShowGridLines(m_chartPreferences->showGridLines());
    } else if (context == kSelectionMetricsHiddenContext) {
        // The document stores whether the metrics are hidden and the chart whether they are shown,
        // hence the negation.
        if (m_chart && m_chartPreferences)
            m_chart->preferences()->setShowSelectionMetrics(!m_chartPreferences->selectionMetricsHidden());
    } else if (context == kTopZoneIndexContext) {
        updateChartZonesForZones(dynamic_cast<const KesaDocumentZones*>(object));
    } else if (context == kZoneContext) {
        // While the zones option is being changed, each zone can announce new values; reacting to
        // each would redraw from a half converted set.
        if (m_zonesOptionChangingInProgress) return;
        const auto* zone = dynamic_cast<const KesaDocumentZone*>(object);
        // The owner is held in a local so that it outlives the bare pointer taken from it in the
        // next line. A sender that is no zone, or a zone without an owner, passes null on.
        const auto owner = zone ? zone->owner() : nullptr;
        updateChartZonesForZones(dynamic_cast<const KesaDocumentZones*>(owner.get()));
    } else if (const ItemRow* row = itemRowOfContext(context)) {
        // Reached only by contexts that have a row in the item table; the sender is then looked up
        // in the configuration shown now.
        const KesaDocumentChartConfigurationItemPtr item = itemOfObject(object);
        if (!item || !m_chart) return;
        switch (row->reaction) {
        case ItemReaction::Rebuild: updateSeriesForConfigurationItem(item); break;
        case ItemReaction::Interpolation: updateSeriesInterpolationForConfigurationItem(item); break;
        case ItemReaction::Zones: updateSeriesZonesForConfigurationItem(item); break;
        case ItemReaction::MinMax: updateSeriesMinMaxYValueForConfigurationItem(item); break;
        case ItemReaction::ShowAverage:
            // In the history chart this setting chooses between shares and amounts in a
            // distribution, so the points themselves change. In an activity chart only the display
            // of the average is updated.
            if (m_mode == ChartViewManagementModeHistory)
                updateSeriesForConfigurationItem(item);
            else
                updateSeriesShowsAverageForConfigurationItem(item);
            break;
        case ItemReaction::SyncWithSelection:
            // Turned on: the next selection narrows the series.
            if (item->syncWithSelection()) break;
            [[fallthrough]];
        case ItemReaction::LegendKind:
            // The history chart has no pie to reset, so the series is rebuilt there.
            if (m_mode == ChartViewManagementModeHistory)
                updateSeriesForConfigurationItem(item);
            else
                resetDistributionSeriesForConfigurationItem(item);
            break;
        }
    }
}

void ChartViewManagementController::willSwitchConfiguration()
{
    const auto keepAlive = shared_from_this();
    // Must run on the notification sent before the switch, while the current configuration is
    // still the one the layout belongs to.
    saveChartLayoutInPreferences();
}

void ChartViewManagementController::didSwitchConfiguration()
{
    const auto keepAlive = shared_from_this();
    // The layout was saved before the switch; saving it again here would put the old chart's
    // layout into the new configuration.
    updateChartWithoutSavingLayout();
}

void ChartViewManagementController::segmentAddedOrRemoved(const platform::Notification& notification)
{
    // Segments affect the points only when an activity chart is divided by segments, so in any
    // other state the change is ignored.
    if (m_mode != ChartViewManagementModeActivity || !m_chartPreferences
        || m_chartPreferences->subdivision() != KesaChartSubdivisionSegments)
        return;
    const auto keepAlive = shared_from_this();
    // The notification names the affected activities by their ids; entries that are not strings
    // are skipped.
    for (const platform::Value& id : notification.userInfo.value(kKesaSegmentNotificationActivityIdsKey).toArray()) {
        if (!id.isString()) continue;
        for (const ActivityPtr& activity : m_currentActivities) {
            // One shown activity among the ids is enough. The method returns right after the
            // update, so three matching ids still cause one update, and the list of activities is
            // not walked any further once the update may have changed it.
            if (activity->uniqueId() == id.toString()) {
                saveLayoutAndUpdateChart();
                return;
            }
        }
    }
}
