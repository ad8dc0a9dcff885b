// The search field's menu and popover, custom groups from the window (a search made into a new
// group, the sidebar's selected group edited, both in the custom-group editor sheet, and what its
// closing does), and the activity-types and zones editor sheets.
#include "platform/appkit/CommandActions.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityTypesEditorWindowController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/app/views/ZonesEditorWindowController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/store/groups/ActivityGroups.h"

#include <QMenu>

// The delegates of the activity-types and zones editor sheets. Owned by the window controller.
class KesaWindowController::SheetHost : public ActivityTypesEditorWindowControllerDelegate,
                                        public ZonesEditorWindowControllerDelegate {
public:
    explicit SheetHost(KesaWindowController& window) : m_window(window) {}
    void activityTypesEditorWindowControllerDidClose(ActivityTypesEditorWindowController& sheet) override
    {
        if (&sheet == m_window.m_activityTypesEditor.get()) releaseLater(m_window.m_activityTypesEditor);
    }
    void zonesEditorWindowControllerDidClose(ZonesEditorWindowController& sheet) override
    {
        if (&sheet == m_window.m_zonesEditor.get()) releaseLater(m_window.m_zonesEditor);
    }

    // The sheet is still on the stack of its own end: it goes on the next turn.
    template <class Sheet> static void releaseLater(std::shared_ptr<Sheet>& field)
    {
        std::shared_ptr<Sheet> closing = std::move(field);
        closing->setDelegate(nullptr);
        platform::MainQueue::post([closing] {});
    }

private:
    KesaWindowController& m_window;
};

// ---- the search field ----

void KesaWindowController::setupSearchField()
{
    m_searchFieldMenuTemplate = KesaSearchMenu::menuTemplate();
    KesaSearchField* field = m_searchController->searchField();
    m_searchController->setSearchButtonAction([this] { searchFieldSearchButtonClicked(); });
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [this, field](const QPoint& at) {
        QMenu* menu = makeSearchFieldMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(field->mapToGlobal(at));
    });
}

QMenu* KesaWindowController::makeSearchFieldMenu()
{
    auto* menu = new QMenu(window());
    KesaSearchField* field = m_searchController ? m_searchController->searchField() : nullptr;
    for (const KesaSearchMenu::Item& item : KesaSearchMenu::menuItems(m_searchFieldMenuTemplate, m_documentPreferences->recentSearchFilters())) {
        switch (item.role) {
        case KesaSearchMenu::Role::Separator: menu->addSeparator(); break;
        case KesaSearchMenu::Role::Heading: menu->addSection(item.title); break;
        case KesaSearchMenu::Role::RecentSearch: {
            QAction* action = menu->addAction(item.title);
            const QString text = item.title;
            QPointer<KesaSearchField> target = field;
            QObject::connect(action, &QAction::triggered, menu, [target, text] {
                if (target) target->setSearchTextAndSendAction(text);
            });
            break;
        }
        default:
            platform::CommandActions::bind(menu->addAction(item.title), item.command, {}, window());
            break;
        }
    }
    platform::CommandActions::validateBeforeShowing(menu, window());
    return menu;
}

void KesaWindowController::searchFieldSearchButtonClicked()
{
    if (!m_searchController) return;
    if (std::shared_ptr<KesaSearchFilterWindowController> popover = m_searchController->makeSearchPopover())
        showAuxiliaryWindowWithController(popover, {}, KesaPopoverRules::Commands::searchFieldSearchButtonClicked);
}

void KesaWindowController::clearSearchFilters()
{
    m_documentPreferences->clearSearchFilters();
}

// ---- the editor sheets ----

void KesaWindowController::editActivityTypes()
{
    if (m_activityTypesEditor || !isWindowLoaded()) return;
    m_activityTypesEditor = std::make_shared<ActivityTypesEditorWindowController>(
        dynamic_cast<BaseSheetDocument*>(document()), m_data->activityTypes(), m_data->undoManager());
    m_activityTypesEditor->setDelegate(static_cast<ActivityTypesEditorWindowControllerDelegate*>(m_sheets.get()));
    m_activityTypesEditor->displaySheetForWindow(*window());
}

void KesaWindowController::editZones()
{
    if (m_zonesEditor || !isWindowLoaded()) return;
    m_zonesEditor = std::make_shared<ZonesEditorWindowController>(dynamic_cast<BaseSheetDocument*>(document()), m_data,
                                                                  currentPrimaryActivity());
    m_zonesEditor->setDelegate(static_cast<ZonesEditorWindowControllerDelegate*>(m_sheets.get()));
    m_zonesEditor->displaySheetForWindow(*window());
}

void KesaWindowController::addSearchAndSheetCommands()
{
    m_sheets = std::make_shared<SheetHost>(*this);
    addCommand(QStringLiteral("clearSearchFilters"), [this](const platform::Command&) { clearSearchFilters(); });
    addCommand(QStringLiteral("searchFieldSearchButtonClicked"), [this](const platform::Command&) { searchFieldSearchButtonClicked(); });
    addCommand(ActivityTypesWindowController::kEditActivityTypesCommand, [this](const platform::Command&) { editActivityTypes(); });
    addCommand(QStringLiteral("editZones"), [this](const platform::Command&) { editZones(); });
    addCommand(QStringLiteral("addCustomActivityGroup"), [this](const platform::Command&) { addCustomActivityGroup(); });
    addCommand(QStringLiteral("deleteCustomActivityGroup"), [this](const platform::Command&) { deleteCustomActivityGroup(); });
}

// Sheets still open when the window goes are told nothing more.
void KesaWindowController::teardownSheets()
{
    if (m_activityTypesEditor) m_activityTypesEditor->setDelegate(nullptr);
    if (m_zonesEditor) m_zonesEditor->setDelegate(nullptr);
}

// ---- custom groups ----

void KesaWindowController::makeGroupFromSearchFilter()
{
    const platform::PredicatePtr filter = filterPredicate();
    if (!filter || !m_data->activityGroups()) {
        platform::systemBeep();
        return;
    }
    showCustomActivityGroupEditorWindowForPredicate(m_data->activityGroups()->customGroupWithPredicate(filter), true);
}

void KesaWindowController::editCustomActivityGroup()
{
    if (!m_groupsViewController) return;
    if (ActivityGroupNodePtr group = m_groupsViewController->currentFirstCustomActivityGroup())
        showCustomActivityGroupEditorWindowForPredicate(group, false);
}

void KesaWindowController::addCustomActivityGroup()
{
    if (m_data->activityGroups()) showCustomActivityGroupEditorWindowForPredicate(m_data->activityGroups()->defaultCustomGroup(), true);
}

void KesaWindowController::deleteCustomActivityGroup()
{
    if (!m_groupsViewController || !m_data->activityGroups()) return;
    if (ActivityGroupNodePtr group = m_groupsViewController->currentFirstCustomActivityGroup())
        m_data->activityGroups()->deleteCustomGroup(group);
}

void KesaWindowController::showCustomActivityGroupEditorWindowForPredicate(const std::shared_ptr<ActivityGroupNode>& group, bool addingNew)
{
    if (m_customGroupEditor || !group || !isWindowLoaded()) return;
    m_customGroupEditor = std::make_unique<CustomActivityGroupEditorSheetController>(dynamic_cast<BaseSheetDocument*>(document()), group,
                                                                                     m_appPreferences->unitOptions());
    m_customGroupEditor->setAddingNewGroup(addingNew);
    m_customGroupEditor->setDelegate(this);
    m_customGroupEditor->displaySheetForWindow(*window());
}

void KesaWindowController::customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet, bool addedNewGroup)
{
    if (&sheet != m_customGroupEditor.get()) return;
    if (sheet.closedWithOK()) {
        const ActivityGroupNodePtr group = sheet.groupOriginal();
        group->setUsageCounterByCountingMatchingActivities(m_data->activities());
        if (addedNewGroup) {
            m_data->activityGroups()->addCustomGroup(group);
            // The sidebar shows the new group once it has rebuilt its trees, on the next turn.
            std::weak_ptr<int> alive = m_alive;
            platform::MainQueue::post([this, alive, group] {
                if (!alive.expired() && m_groupsViewController) m_groupsViewController->selectCustomGroupNode(group.get());
            });
        } else {
            updateActivityFilterPredicates();
        }
    }
    // The sheet is still on the stack of its own end: it goes on the next turn.
    std::shared_ptr<CustomActivityGroupEditorSheetController> closing(m_customGroupEditor.release());
    closing->setDelegate(nullptr);
    platform::MainQueue::post([closing] {});
}
