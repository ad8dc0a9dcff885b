// The search field's menu and popover, custom groups from the window (a search made into a new
// group, the sidebar's selected group edited, both in the custom-group editor sheet, and what its
// closing does), the activity-types and zones editor sheets, and the zone index task.
#include "platform/appkit/CommandActions.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/window/KesaWindowSearch.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowPopoverRequests.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityTypesEditorWindowController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/app/views/ZonesEditorWindowController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/AppPreferences.h"
#include "src/presentation/commands/KesaCommandNames.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/store/groups/ActivityGroups.h"

#include <QMenu>

// The delegates of the activity-types and zones editor sheets. Owned by the window controller.
class KesaWindowSearch::SheetHost : public ActivityTypesEditorWindowControllerDelegate,
                                    public ZonesEditorWindowControllerDelegate {
public:
    // Only the reference is kept. The host is made in the window controller's constructor, before
    // any sheet exists, and the controller owns it through m_sheets.
    explicit SheetHost(KesaWindowSearch& window) : m_window(window) {}
    void activityTypesEditorWindowControllerDidClose(ActivityTypesEditorWindowController& sheet) override
    {
        // The address is compared with the sheet now held, so a close reported by a sheet that has
        // already been let go cannot release a newer one.
        if (&sheet == m_window.m_activityTypesEditor.get()) releaseLater(m_window.m_activityTypesEditor);
    }
    void zonesEditorWindowControllerDidClose(ZonesEditorWindowController& sheet) override
    {
        if (&sheet == m_window.m_zonesEditor.get()) releaseLater(m_window.m_zonesEditor);
    }

    // The sheet is still on the stack of its own end: it goes on the next turn.
    template <class Sheet>
    static void releaseLater(std::shared_ptr<Sheet>& field)
    {
        // Moving first empties the member, so a new edit request made before the next turn finds
        // no open sheet and can make its own while the old one is still being closed.
        std::shared_ptr<Sheet> closing = std::move(field);
        closing->setDelegate(nullptr);
        // The function does nothing when it runs. It only holds a reference, which keeps the sheet
        // alive until the main queue has finished with it.
        platform::MainQueue::post([closing] {});
    }

private:
    KesaWindowSearch& m_window;
};

// ---- the search field ----

void KesaWindowSearch::setupSearchField()
{
    // Kept as a member because makeSearchFieldMenu() builds each menu from it. The recent searches
    // are merged in at that moment, so the template itself never goes stale.
    m_searchFieldMenuTemplate = KesaSearchMenu::menuTemplate();
    KesaSearchField* field = m_searchController->searchField();
    m_searchController->setSearchButtonAction([this] { searchFieldSearchButtonClicked(); });
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    // The field is the connection's context object, so the handler goes away with the field.
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [this, field](const QPoint& at) {
        QMenu* menu = makeSearchFieldMenu();
        // popup() returns at once, so nobody here can delete the menu afterwards; it has to delete
        // itself when it closes. makeSearchFieldMenu() leaves this to its caller, and until then
        // the menu belongs to the window.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(field->mapToGlobal(at));
    });
}

// Builds a new menu on each call, so the recent searches are those of the moment. It also works
// before start(): the field is then null and the recent-search actions do nothing.
QMenu* KesaWindowSearch::makeSearchFieldMenu()
{
    auto* menu = new QMenu(m_context.window());
    KesaSearchField* field = m_searchController ? m_searchController->searchField() : nullptr;
    for (const KesaSearchMenu::Item& item :
         KesaSearchMenu::menuItems(m_searchFieldMenuTemplate, m_context.settings->recentSearchFilters())) {
        switch (item.role) {
        case KesaSearchMenu::Role::Separator: menu->addSeparator(); break;
        case KesaSearchMenu::Role::Heading: menu->addSection(item.title); break;
        case KesaSearchMenu::Role::RecentSearch: {
            QAction* action = menu->addAction(item.title);
            const QString text = item.title;
            // The menu is a child of the window, not of the field, so it can outlive the field.
            // The guarded pointer turns a late choice into a no-op, and the text is copied because
            // the action fires long after this loop has ended.
            QPointer<KesaSearchField> target = field;
            QObject::connect(action, &QAction::triggered, menu, [target, text] {
                if (target) target->setSearchTextAndSendAction(text);
            });
            break;
        }
        // The remaining roles carry a command name and are bound to the window, so they take the
        // same path as its other commands instead of calling this class directly.
        default:
            platform::CommandActions::bind(menu->addAction(item.title), item.command, {}, m_context.window());
            break;
        }
    }
    // Runs after all items are added, since it sets their enabled state for the selection and
    // filter of this moment.
    platform::CommandActions::validateBeforeShowing(menu, m_context.window());
    return menu;
}

// Reached both from the field's button and as a command. Commands are registered in the
// constructor, so this can run before start() has made the controller and then does nothing. The
// empty activity list leaves the command name to tell the popover where to point.
void KesaWindowSearch::searchFieldSearchButtonClicked()
{
    if (!m_searchController) return;
    if (std::shared_ptr<KesaSearchFilterWindowController> popover = m_searchController->makeSearchPopover())
        m_context.popovers->showAuxiliaryWindowWithController(
            popover, {}, KesaPopoverRules::Commands::searchFieldSearchButtonClicked);
}

void KesaWindowSearch::clearSearchFilters()
{
    m_context.settings->clearSearchFilters();
}

// ---- the editor sheets ----

void KesaWindowSearch::editActivityTypes()
{
    // The open sheet itself is the lock: the member stays set until the sheet reports its close,
    // and until then further requests end here.
    if (m_activityTypesEditor || !m_context.isWindowLoaded()) return;
    m_activityTypesEditor = std::make_shared<ActivityTypesEditorWindowController>(
        dynamic_cast<BaseSheetDocument*>(m_context.document()), m_context.data->activityTypes(),
        m_context.data->undoManager());
    // SheetHost implements two delegate interfaces, and the cast picks the one for this sheet. It
    // is set before the sheet is shown, so that a close cannot go unnoticed and leave the member
    // set, which would block later requests.
    m_activityTypesEditor->setDelegate(static_cast<ActivityTypesEditorWindowControllerDelegate*>(m_sheets.get()));
    m_activityTypesEditor->displaySheetForWindow(*m_context.window());
}

void KesaWindowSearch::editZones()
{
    if (m_zonesEditor || !m_context.isWindowLoaded()) return;
    // The primary activity is null when nothing is selected, and it is passed on as it is.
    m_zonesEditor =
        std::make_shared<ZonesEditorWindowController>(dynamic_cast<BaseSheetDocument*>(m_context.document()),
                                                      m_context.data, m_context.selection->currentPrimaryActivity());
    m_zonesEditor->setDelegate(static_cast<ZonesEditorWindowControllerDelegate*>(m_sheets.get()));
    m_zonesEditor->displaySheetForWindow(*m_context.window());
}

// Only registers commands and makes the sheet host. The panes and the search controller may not
// exist yet, so the handlers check for what they need each time they run instead of relying on
// start().
KesaWindowSearch::KesaWindowSearch(KesaWindowContext& context)
    : m_context(context), m_sheets(std::make_shared<SheetHost>(*this))
{
    addCommand(KesaCommandNames::clearSearchFilters, [this](const platform::Command&) { clearSearchFilters(); });
    addCommand(QStringLiteral("searchFieldSearchButtonClicked"),
               [this](const platform::Command&) { searchFieldSearchButtonClicked(); });
    addCommand(ActivityTypesWindowController::kEditActivityTypesCommand,
               [this](const platform::Command&) { editActivityTypes(); });
    addCommand(KesaCommandNames::editZones, [this](const platform::Command&) { editZones(); });
    addCommand(KesaCommandNames::addCustomActivityGroup,
               [this](const platform::Command&) { addCustomActivityGroup(); });
    addCommand(KesaCommandNames::deleteCustomActivityGroup,
               [this](const platform::Command&) { deleteCustomActivityGroup(); });
    addCommand(KesaCommandNames::editCustomActivityGroup,
               [this](const platform::Command&) { editCustomActivityGroup(); });
    addCommand(KesaCommandNames::makeGroupFromSearchFilter,
               [this](const platform::Command&) { makeGroupFromSearchFilter(); });
}

// A second stop() is harmless: the token list is already empty and the delegates are already null.
KesaWindowSearch::~KesaWindowSearch()
{
    stop();
}

void KesaWindowSearch::start()
{
    AppPreferences* app = m_context.app;
    // The unit options are given as a function and so are read on demand, which lets a changed
    // preference take effect without a new controller.
    m_searchController = std::make_unique<KesaSearchController>(
        m_context.settings,
        [this](platform::PredicatePtr predicate) {
            // A search only filters while its field is in the toolbar.
            if (m_context.panes.toolbar && m_context.panes.toolbar->searchField())
                m_context.filter->setSearchPredicate(std::move(predicate));
        },
        [app] { return app->unitOptions(); });
    // Needs the controller made just above, because it takes the field from it.
    setupSearchField();
    // The signal's text is ignored. The group is made from the browsing filter's whole predicate,
    // which can hold more than the search. The controller is the connection's context, so the
    // connection ends with it.
    QObject::connect(m_searchController.get(), &KesaSearchController::makeGroupRequested, m_searchController.get(),
                     [this](const QString&) { makeGroupFromSearchFilter(); });

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Read once here: the observers below are registered for this configuration object, which
    // keeps other documents' zone edits out.
    const void* configuration = m_context.settings->variableConfiguration().get();
    // One handler serves all three stages of an edit. The name is captured by value, because the
    // loop variable is gone when a notification arrives.
    for (const QString& name :
         {kKesaDocumentZonesWillStartEditingZonesNotificationName, kKesaDocumentZonesDidChangeZonesNotificationName,
          kKesaDocumentZonesDidFinishEditingZonesNotificationName})
        m_notificationTokens.push_back(
            center.addObserver(name, configuration, [this, name](const platform::Notification& notification) {
                zonesEditingNotification(name, notification.userInfo);
            }));
    // A configuration change names no single zones object, hence the null, which asks for the
    // index as a whole.
    m_notificationTokens.push_back(center.addObserver(
        kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, configuration,
        [this](const platform::Notification&) { scheduleZonesDistributionTaskWithChangesInZones(nullptr); }));
}

// Sheets still open when the window goes are told nothing more.
void KesaWindowSearch::stop()
{
    // The observers capture this controller by plain pointer, so they must be gone before it is.
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
    if (m_activityTypesEditor) m_activityTypesEditor->setDelegate(nullptr);
    if (m_zonesEditor) m_zonesEditor->setDelegate(nullptr);
    if (m_customGroupEditor) m_customGroupEditor->setDelegate(nullptr);
}

// ---- custom groups ----

void KesaWindowSearch::makeGroupFromSearchFilter()
{
    // This is the combined browsing filter, not just the search field's part. With no filter there
    // is nothing to make a group of, and the beep tells the user so.
    const platform::PredicatePtr filter = m_context.filter->filterPredicate();
    if (!filter || !m_context.data->activityGroups()) {
        platform::systemBeep();
        return;
    }
    showCustomActivityGroupEditorWindowForPredicate(m_context.data->activityGroups()->customGroupWithPredicate(filter),
                                                    true);
}

// Passes false for addingNew, so confirming refreshes the filters and does not add the group a
// second time. Nothing happens when no custom group is selected in the sidebar.
void KesaWindowSearch::editCustomActivityGroup()
{
    if (!m_context.panes.groups) return;
    if (ActivityGroupNodePtr group = m_context.panes.groups->currentFirstCustomActivityGroup())
        showCustomActivityGroupEditorWindowForPredicate(group, false);
}

// Starts from the default custom group, which joins the document's groups only if the sheet is
// confirmed; cancelling leaves them as they were.
void KesaWindowSearch::addCustomActivityGroup()
{
    if (m_context.data->activityGroups())
        showCustomActivityGroupEditorWindowForPredicate(m_context.data->activityGroups()->defaultCustomGroup(), true);
}

// Deletes at once: neither the editor sheet nor a question comes first.
void KesaWindowSearch::deleteCustomActivityGroup()
{
    if (!m_context.panes.groups || !m_context.data->activityGroups()) return;
    if (ActivityGroupNodePtr group = m_context.panes.groups->currentFirstCustomActivityGroup())
        m_context.data->activityGroups()->deleteCustomGroup(group);
}

// The common end of making, adding and editing a group. A null group is ignored here, so callers
// may pass on a lookup's result unchecked.
void KesaWindowSearch::showCustomActivityGroupEditorWindowForPredicate(const std::shared_ptr<ActivityGroupNode>& group,
                                                                       bool addingNew)
{
    if (m_customGroupEditor || !group || !m_context.isWindowLoaded()) return;
    m_customGroupEditor = std::make_unique<CustomActivityGroupEditorSheetController>(
        dynamic_cast<BaseSheetDocument*>(m_context.document()), group, m_context.app->unitOptions());
    // Both the flag and the delegate are set before the sheet is shown.
    m_customGroupEditor->setAddingNewGroup(addingNew);
    m_customGroupEditor->setDelegate(this);
    m_customGroupEditor->displaySheetForWindow(*m_context.window());
}

void KesaWindowSearch::customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet,
                                                              bool addedNewGroup)
{
    if (&sheet != m_customGroupEditor.get()) return;
    // A cancelled sheet skips all of this and goes straight to its release below.
    if (sheet.closedWithOK()) {
        const ActivityGroupNodePtr group = sheet.groupOriginal();
        // Done for new and edited groups alike, since an edit can change which activities match.
        // For a new group the count is ready before the group is added.
        group->setUsageCounterByCountingMatchingActivities(m_context.data->activities());
        if (addedNewGroup) {
            m_context.data->activityGroups()->addCustomGroup(group);
            // The sidebar shows the new group once it has rebuilt its trees, on the next turn.
            std::weak_ptr<int> alive = m_context.alive;
            // The window may be gone by the next turn, so the weak pointer is tested before this
            // controller or its context is touched. The group is captured as a shared pointer,
            // which keeps the raw pointer given to the sidebar valid.
            platform::MainQueue::post([this, alive, group] {
                if (!alive.expired() && m_context.panes.groups)
                    m_context.panes.groups->selectCustomGroupNode(group.get());
            });
        } else {
            // The edited group may be part of the current filter, whose predicates would otherwise
            // still follow the old definition.
            m_context.filter->updateActivityFilterPredicates();
        }
    }
    // The sheet is still on the stack of its own end: it goes on the next turn.
    std::shared_ptr<CustomActivityGroupEditorSheetController> closing(m_customGroupEditor.release());
    // Ownership moves to a shared pointer so that the posted function can hold a copy. The release
    // has already emptied the member, so another group can be edited before the old sheet is gone.
    closing->setDelegate(nullptr);
    platform::MainQueue::post([closing] {});
}

// ---- the zone index ----

void KesaWindowSearch::zonesEditingNotification(const QString& name, const platform::ValueDictionary& info)
{
    // Follows one edit from start to finish. Start A, change A, finish A schedules a task for A;
    // start A, change B, finish A schedules none, because B is not the remembered object. A
    // notification without zones never counts as a match, even while no edit is remembered.
    const auto zones = info.value(kKesaDocumentZonesChangedZonesNotificationUserinfoKey).toObject<KesaDocumentZones>();
    if (name == kKesaDocumentZonesWillStartEditingZonesNotificationName) {
        m_editingZones = zones.get();
        m_editingZonesChanged = false;
    } else if (name == kKesaDocumentZonesDidChangeZonesNotificationName) {
        if (zones && zones.get() == m_editingZones) m_editingZonesChanged = true;
    } else {
        if (zones && zones.get() == m_editingZones && m_editingZonesChanged)
            scheduleZonesDistributionTaskWithChangesInZones(zones.get());
        // Cleared on every finish, so the pointer is not kept for comparison after its edit has
        // ended.
        m_editingZones = nullptr;
    }
}

void KesaWindowSearch::scheduleZonesDistributionTaskWithChangesInZones(const KesaDocumentZones* zones)
{
    // Counts requests, not tasks: it also rises when the code below finds nothing to add.
    ++m_context.paneUpdates.zoneTasks;
    KesaBackgroundProcessor& processor = m_context.data->backgroundProcessor();
    // A request for all zones replaces the waiting tasks of this type, and the cancelling happens
    // even if no configuration is found next. A request for one zones object leaves them in place.
    if (!zones) processor.cancelTasksOfType(1);
    const auto& configuration = m_context.settings->variableConfiguration();
    if (!configuration) return;
    const KesaBackgroundTaskPtr task = KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities(
        m_context.data->activities(), *configuration,
        m_context.settings->summaryPreferences()->distributionChartTypesConstants(), zones);
    // No task comes back when there is nothing to compute, and then nothing is queued.
    if (task) processor.addTask(task);
}
