// The observed settings, the activity list, the athlete and the notifications of the sync manager,
// the background processor and the zone editors, each with its one reaction; the zone index task.
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowControllerContexts.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/sync/KesaSyncManager.h"

namespace {

// Ties one key path to the context that identifies it when a change arrives.
// observeValueForKeyPath compares contexts as pointers, not as text, so registering, dispatching
// and removing must all use the same constant.
struct SettingsObservation {
    const char* keyPath;
    const char* context;
};

// The document settings the window reacts to, each with its context.
constexpr SettingsObservation kSettingsObservations[] = {
    {"dashboardVisible", kKesaWindowControllerDocumentPreferencesDashboardVisibleChangeContext},
    {"displayMode", kKesaWindowControllerDocumentPreferencesDisplayModeChangeContext},
    {"editingTrackData", kKesaWindowControllerDocumentPreferencesEditingTrackDataChangeContext},
    {"showSidebar", kKesaWindowControllerDocumentPreferencesShowSidebarChangeContext},
    {"showActivities", kKesaWindowControllerDocumentPreferencesShowActivitiesChangeContext},
    {"showTrack", kKesaWindowControllerDocumentPreferencesShowTrackChangeContext},
    {"showChart", kKesaWindowControllerDocumentPreferencesShowChartChangeContext},
    {"statusMessageVerbosity", kKesaWindowControllerDocumentPreferencesStatusMessageVerbosityChangeContext},
};
// Kept out of the table because it is observed on the application preferences, while the table's
// rows are observed on the document's.
const QString kUnitOptions = QStringLiteral("unitOptions");

} // namespace

// Call it once for each removePreferencesObservers: it does not test m_preferencesObserved first,
// so a second call in a row would register everything again.
void KesaWindowController::addPreferencesObservers()
{
    for (const SettingsObservation& row : kSettingsObservations)
        m_documentPreferences->addObserver(this, QString::fromLatin1(row.keyPath), platform::ObservingOptionNew, row.context);
    m_appPreferences->addObserver(this, kUnitOptions, platform::ObservingOptionNew,
                                  kKesaWindowControllerAppPreferencesUnitOptionsChangeContext);
    m_preferencesObserved = true;
}

void KesaWindowController::removePreferencesObservers()
{
    // The flag makes the removal repeatable and lets it run when nothing was registered.
    if (!m_preferencesObserved) return;
    for (const SettingsObservation& row : kSettingsObservations)
        m_documentPreferences->removeObserver(this, QString::fromLatin1(row.keyPath), row.context);
    m_appPreferences->removeObserver(this, kUnitOptions, kKesaWindowControllerAppPreferencesUnitOptionsChangeContext);
    m_preferencesObserved = false;
}

// Picks the reaction by context alone; the key path, the object and the change dictionary are
// ignored, and current values are read back from the settings. A context that matches no branch
// does nothing.
void KesaWindowController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                  const void* context)
{
    KesaDocumentPreferences& settings = *m_documentPreferences;
    if (context == kKesaWindowControllerDocumentPreferencesDashboardVisibleChangeContext) {
        updateDisplayModeSegmentIfRequired();
        makeDashboardVisible(settings.dashboardVisible(), true);
    } else if (context == kKesaWindowControllerDocumentPreferencesDisplayModeChangeContext) {
        updateDisplayModeSegmentIfRequired();
        updateDisplayMode(true);
        // A new display mode would go unseen while the activities are hidden, so they are turned
        // on. That setting is observed as well, so its own branch brings the area in: with
        // showActivities false, the write leads to updateVisibiltyForWindowFeature(1).
        if (!settings.showActivities()) settings.setShowActivities(true);
    } else if (context == kKesaWindowControllerDocumentPreferencesEditingTrackDataChangeContext) {
        updateDisplayModeSegmentIfRequired();
        updateDisplayMode(true);
        if (!settings.editingTrackData()) selectedActivitiesDidChange();
    } else if (context == kKesaWindowControllerDocumentPreferencesShowSidebarChangeContext) {
        // The feature numbers in these four branches are 0 for the sidebar, 1 for the activities,
        // 2 for the track and 3 for the chart.
        updateVisibiltyForWindowFeature(0);
    } else if (context == kKesaWindowControllerDocumentPreferencesShowActivitiesChangeContext) {
        updateVisibiltyForWindowFeature(1);
    } else if (context == kKesaWindowControllerDocumentPreferencesShowTrackChangeContext) {
        updateVisibiltyForWindowFeature(2);
    } else if (context == kKesaWindowControllerDocumentPreferencesShowChartChangeContext) {
        updateVisibiltyForWindowFeature(3);
    } else if (context == kKesaWindowControllerDocumentPreferencesStatusMessageVerbosityChangeContext ||
               context == kKesaWindowControllerAppPreferencesUnitOptionsChangeContext) {
        updateStatusAnimated(true);
    } else if (context == kArrangedObjectsChangeContext) {
        // An empty document passes false here, one with a single activity passes true. The content
        // is switched before the status is updated, and the selection is reconciled last.
        showContent(m_data->countOfActivities() > 0, false);
        updateStatusAnimated(false);
        m_selectionReconciler.arrangedObjectsChanged();
    } else if (context == kActivitiesContentContext) {
        m_activityController.setContent(activityValues(m_data->activities()));
    } else if (context == kAthleteNameChangeContext || context == kAthletePictureChangeContext) {
        setupAthleteToolbarButton();
    }
}

// Each handler captures this as a bare pointer, so removeNotificationObservers has to run before
// the controller is destroyed. The senders' addresses are taken now: if the sync manager or the
// configuration were replaced, these observations would still be tied to the old object.
void KesaWindowController::addNotificationObservers()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const void* sync = m_syncManager.get();
    const auto add = [&](const QString& name, const void* sender, platform::NotificationHandler handler) {
        m_notificationTokens.push_back(center.addObserver(name, sender, std::move(handler)));
    };
    add(kKesaSyncManagerStartedDataImportNotificationName, sync, [this](const platform::Notification&) {
        setProgressHidden(false);
    });
    add(kKesaSyncManagerFinishedDataImportNotificationName, sync,
        [this](const platform::Notification& notification) { syncManagerFinishedDataImport(notification.userInfo); });
    add(kKesaSyncManagerAddedNewActivitiesNotificationName, sync, [this](const platform::Notification&) { showLastImported(); });
    const void* processor = &m_data->backgroundProcessor();
    add(kKesaBackgroundProcessorTaskStartedNotificationName, processor, [this](const platform::Notification&) {
        if (m_statusViewController) m_statusViewController->showProgress();
    });
    add(kKesaBackgroundProcessorTaskCompletedNotificationName, processor, [this](const platform::Notification&) {
        if (m_statusViewController) m_statusViewController->hideProgress();
    });
    const void* configuration = m_documentPreferences->variableConfiguration().get();
    // One handler serves the three notifications; name is captured by value because the loop
    // variable is gone by the time the handler runs.
    for (const QString& name : {kKesaDocumentZonesWillStartEditingZonesNotificationName, kKesaDocumentZonesDidChangeZonesNotificationName,
                                kKesaDocumentZonesDidFinishEditingZonesNotificationName})
        add(name, configuration, [this, name](const platform::Notification& notification) { zonesEditingNotification(name, notification.userInfo); });
    // Null names no particular zone set, which makes the scheduling cancel earlier tasks before it
    // adds the new one.
    add(kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, configuration,
        [this](const platform::Notification&) { scheduleZonesDistributionTaskWithChangesInZones(nullptr); });
    if (const void* undo = m_data->undoManager())
        for (const QString& name :
             {platform::kUndoManagerDidCloseUndoGroupNotification, platform::kUndoManagerDidUndoChangeNotification,
              platform::kUndoManagerDidRedoChangeNotification})
            add(name, undo, [this](const platform::Notification&) { m_statusRefresh.schedule(); });
}

void KesaWindowController::removeNotificationObservers()
{
    // The tokens are what identifies each registration; clearing them afterwards makes a second
    // call do nothing.
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
}

void KesaWindowController::syncManagerFinishedDataImport(const platform::ValueDictionary& info)
{
    setProgressHidden(true);
    if (m_importDone) {
        // The callback is moved out and the member emptied before the call, so it runs once and
        // may itself store a new callback without having it wiped. It gets the count even when
        // that is zero.
        const auto done = std::move(m_importDone);
        m_importDone = {};
        done(info.value(kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey).toInt());
    }
    if (!m_appPreferences->selectMostRecentActivityAfterImport()) return;
    if (info.value(kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey).toInt() <= 0) return;
    // A second import within the delay replaces the pending selection, so only the later one
    // fires.
    m_selectAfterImport.cancel();
    m_selectAfterImport = platform::MainQueue::after(kSelectAfterImportDelay, [this] {
        // The display controller is read when the delay ends, since another one may be current by
        // then.
        if (m_currentDisplayController) m_currentDisplayController->selectMostRecentActivity();
    });
}

// Follows one editing session through three notifications. Start A, change A, finish A schedules a
// task for A; start A, finish A schedules none; a change to B during A's session is ignored.
void KesaWindowController::zonesEditingNotification(const QString& name, const platform::ValueDictionary& info)
{
    const auto zones = info.value(kKesaDocumentZonesChangedZonesNotificationUserinfoKey).toObject<KesaDocumentZones>();
    if (name == kKesaDocumentZonesWillStartEditingZonesNotificationName) {
        // The pointer is kept only to compare identity in this method; it is not dereferenced and
        // does not keep the zones alive.
        m_editingZones = zones.get();
        m_editingZonesChanged = false;
    } else if (name == kKesaDocumentZonesDidChangeZonesNotificationName) {
        // zones is tested before the comparison because a null would equal the cleared
        // m_editingZones.
        if (zones && zones.get() == m_editingZones) m_editingZonesChanged = true;
    } else {
        if (zones && zones.get() == m_editingZones && m_editingZonesChanged) scheduleZonesDistributionTaskWithChangesInZones(zones.get());
        m_editingZones = nullptr;
    }
}

void KesaWindowController::scheduleZonesDistributionTaskWithChangesInZones(const KesaDocumentZones* zones)
{
    // Counts requests, not tasks: it rises even when there is no configuration or the factory
    // returns null.
    ++m_paneUpdates.zoneTasks;
    KesaBackgroundProcessor& processor = m_data->backgroundProcessor();
    // Only a request without particular zones cancels; one for a single zone set leaves queued
    // tasks in place. The cancelling comes before the configuration test, so it happens even when
    // no new task can be made.
    if (!zones) processor.cancelTasksOfType(1);
    const auto& configuration = m_documentPreferences->variableConfiguration();
    if (!configuration) return;
    const KesaBackgroundTaskPtr task = KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities(
        m_data->activities(), *configuration, m_documentPreferences->summaryPreferences()->distributionChartTypesConstants(), zones);
    if (task) processor.addTask(task);
}
