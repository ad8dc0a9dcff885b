// The window's state as the one validation of its items reads it, and the equipment submenu.
#include "src/app/window/KesaWindowCommandState.h"
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/input/PopupMenu.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowPaneState.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/commands/KesaEquipmentMenu.h"

#include <QGuiApplication>
#include <QMenu>

namespace C = KesaWindowCommands;

namespace {

// Gathers the window's settings, panes and selection into one plain state value, hands it to the
// command rule and copies the resulting look into menu items. A reading is cached per validation
// pass, so the items of one menu agree with each other and cost one reading. The equipment menu
// exists in two forms built from the same entries: a QMenu validated through the command actions,
// and a popup whose items get their look while they are made. Both send the same commands. The
// held keys come from a replaceable function; while it is empty, the keyboard itself is asked.
std::function<Qt::KeyboardModifiers()>& modifierQuery()
{
    static std::function<Qt::KeyboardModifiers()> query;
    return query;
}

bool integrateKeysHeld()
{
    // All three keys must be down together. The mask drops other modifiers: Shift+Alt+Control with
    // the keypad flag still counts, Shift+Alt alone does not.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    // queryKeyboardModifiers asks for the keys down at this moment, whereas keyboardModifiers
    // would give those of the last event received, which may be stale when a menu opens.
    const Qt::KeyboardModifiers held = modifierQuery() ? modifierQuery()() : QGuiApplication::queryKeyboardModifiers();
    return (held & all) == all;
}

// The web service whose segments the window downloads (its authorisation in the sync settings).
constexpr int32_t kSegmentServiceType = 3;

} // namespace

void KesaWindowCommandState::setModifierQueryForTesting(std::function<Qt::KeyboardModifiers()> query)
{
    modifierQuery() = std::move(query);
}

// ---- the window's state ------------------------------------------------------------------------

C::State KesaWindowCommandState::state() const
{
    // Fields set inside a condition below keep the defaults of C::State when their source is
    // absent. Settings, data, selection, filter and pane state are dereferenced directly, so the
    // context must be filled in before this runs; the panes are tested because they are null until
    // the window has loaded.
    C::State s;
    const KesaDocumentPreferences& p = *m_context.settings;
    s.editing = p.editingTrackData();
    s.dashboard = p.dashboardVisible();
    s.overlay = m_context.paneState->emptyDocumentOverlay() != nullptr;
    s.importing = m_context.isImporting();
    s.documentHasActivities = m_context.data->countOfActivities() > 0;
    s.showSidebar = p.showSidebar();
    s.showActivities = p.showActivities();
    s.showTrack = p.showTrack();
    s.showChart = p.showChart();
    s.displayMode = p.displayMode();

    const ActivityPtr current = m_context.selection->currentActivity();
    s.hasCurrentActivity = bool(current);
    if (current) {
        s.currentActivityLapCount = current->laps() ? int(current->laps()->size()) : 0;
        s.currentActivityExtentsValid = current->extents() && current->extents()->isValid();
    }
    // The selection as the window keeps it in selection order (the same activities as the
    // browser's, read without asking the view), except for a lap row alone: the window shows its
    // activity in chart and map, but the browser selects no activity.
    static const std::vector<ActivityPtr> none;
    // Example: one activity in the selection order while the browser reports nothing selected
    // means a lap row. The count is then 0 although hasCurrentActivity may still be true. With two
    // activities in the order the second test is never made.
    const bool lapAlone =
        m_context.selectionOrder.activities().size() == 1 && m_context.selection->currentActivitySelection().empty();
    const std::vector<ActivityPtr>& selection = lapAlone ? none : m_context.selectionOrder.activities();
    s.selectionCount = int(selection.size());
    s.selectionTypeIdCount = s.selectionCount ? int(KesaSelectionOrder::activityTypeIds(selection).size()) : 0;
    s.focus = m_context.paneState->activityFocusMode();
    // Takes the list already emptied for a lap row, so focus mode is judged as with no selection.
    s.canEnterFocusMode = KesaWindowFeatures::canEnterFocusMode(m_context.paneState->paneState(selection.empty()));

    s.hasSelectedCustomGroup = m_context.panes.groups && m_context.panes.groups->currentFirstCustomActivityGroup();
    s.hasRecentSearchFilters = !p.recentSearchFilters().isEmpty();
    s.hasFilterPredicate = m_context.filter->filterPredicate() != nullptr;

    if (const auto& chart = p.chartPreferences()) {
        s.chartBasis = chart->chartBasis();
        s.chartSubdivision = chart->subdivision();
        s.selectionMetricsHidden = chart->selectionMetricsHidden();
        s.showGridLines = chart->showGridLines();
    }
    if (ChartViewController* chart = m_context.panes.chart) {
        s.chartCanZoomIn = chart->canZoomIn();
        s.chartCanZoomOut = chart->canZoomOut();
        s.chartCanZoomAll = chart->canZoomAll();
    }
    s.mapHasSelection = m_context.panes.track && m_context.panes.track->hasSelection();
    // Authorised here means that the sync settings hold an entry for the service; a document
    // without sync settings counts as not authorised.
    s.segmentServiceAuthorized = p.syncPreferences() && !p.syncPreferences()->infoForType(kSegmentServiceType).isNull();

    if (const ActivityPtr primary = KesaSelectionOrder::primaryActivity(selection)) {
        s.hasPrimaryActivity = true;
        // Stays at the default kind when the document has no variable configuration. The call
        // below is made only for this out parameter; its return value is dropped.
        KesaVariableConfigurationKind kind = KesaVariableConfigurationKindDefault;
        if (p.variableConfiguration()) p.variableConfiguration()->configurationForActivity(primary.get(), &kind);
        s.setupKind = int(kind);
        if (const auto type = primary->activityType()) {
            s.primaryTypeName = type->localizedName();
            s.primaryCategoryName = type->localizedCategory();
        }
    }
    return s;
}

// Callers must give each new pass a new number: repeating the last one returns the state as it was
// read then, even if the selection has changed since.
C::Appearance KesaWindowCommandState::appearance(const QString& command, const QVariant& argument, uint64_t pass) const
{
    // Passes 7, 7, 8 read the state twice, at the first 7 and at 8. Pass 0 reads every time and
    // also ends the earlier pass, so a later 7 reads again.
    if (pass == 0 || pass != m_statePass) {
        m_passState = state();
        // Dropped together with the state, so that usage counts never come from an earlier
        // selection than the state beside them.
        m_passUsage.reset();
        m_statePass = pass;
    }
    // A copy, because the held keys are written into it for one item and must not stay in the
    // state shared by the pass.
    C::State state = m_passState;
    // The keyboard is asked only for the item that reads it.
    if (command == C::integrateDataFromDocument) state.integrateModifiersHeld = integrateKeysHeld();
    C::ItemFacts item;
    if (command == C::assignEquipment) {
        const QString id = argument.toString();
        // Counted once for all equipment items of the pass, and not at all for a menu without
        // them. It uses the full selection order, so the activity of a lap row alone is included.
        if (!m_passUsage) m_passUsage.emplace(m_context.selectionOrder.activities());
        // An item without an id has usage 0 and is not looked up. An id that finds no equipment
        // counts as not retired.
        item.equipmentUsageState = id.isEmpty() ? 0 : m_passUsage->stateOf(id);
        const EquipmentPtr equipment = id.isEmpty() ? nullptr : m_context.data->equipment()->findEquipmentWithId(id);
        item.equipmentRetired = equipment && equipment->isRetired();
    }
    return C::validate(command, state, item);
}

// When it returns false, neither validation nor enabled has been touched, so the caller's values
// stand.
bool KesaWindowCommandState::validate(platform::CommandValidation& validation, bool& enabled) const
{
    if (!C::decides(validation.command)) return false;
    const C::Appearance look = appearance(validation.command, validation.argument, validation.pass);
    // Check state 0 clears both flags, 1 sets checked, 2 sets checked and mixed. Without a check
    // state both flags keep what they held.
    if (look.checkState) {
        validation.checked = *look.checkState != 0;
        validation.mixed = *look.checkState == 2;
    }
    // An empty key keeps the item's present title, which is how an item can carry a name of its
    // own.
    if (!look.titleKey.isEmpty()) validation.title = look.title();
    validation.hidden = look.hidden;
    enabled = look.enabled;
    return true;
}

namespace {

// Whether menu's items are entries already (same order, titles and commands with their ids): then
// only their validation needs doing as the menu opens again.
bool menuShowsEntries(const QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries)
{
    const QList<QAction*> actions = menu.actions();
    // Equal lengths are settled first, so the loop can index both lists with one counter.
    if (size_t(actions.size()) != entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const KesaEquipmentMenu::Entry& entry = entries[i];
        const QAction* action = actions[qsizetype(i)];
        const bool separator = entry.kind == KesaEquipmentMenu::Entry::Kind::Separator;
        if (action->isSeparator() != separator) return false;
        if (separator) continue;
        const bool item = entry.kind == KesaEquipmentMenu::Entry::Kind::Item;
        // Reads back what fillEquipmentMenu bound, so the two must change together. An unset
        // argument reads as an empty string, and so matches an entry with an empty id.
        if (action->text() != entry.title ||
            platform::CommandActions::commandOf(action) !=
                (item ? C::assignEquipment : KesaEquipmentMenu::manageCommand) ||
            platform::CommandActions::argumentOf(action).toString() != entry.equipmentId)
            return false;
    }
    return true;
}

} // namespace

void KesaWindowCommandState::rebuildEquipmentMenu(QMenu& menu)
{
    const auto entries = KesaEquipmentMenu::build(*m_context.data->equipment(), m_context.selectionOrder.activities());
    if (!menuShowsEntries(menu, entries)) fillEquipmentMenu(menu, entries);
    // Needed on both paths: new actions have no look yet, and kept ones may show the usage of an
    // earlier selection.
    platform::CommandActions::validate(menu.actions(), m_context.window());
}

void KesaWindowCommandState::fillEquipmentMenu(QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries)
{
    // Deletes the actions the menu owns, so pointers to its former items must not be kept across a
    // refill.
    menu.clear();
    for (const KesaEquipmentMenu::Entry& entry : entries) {
        if (entry.kind == KesaEquipmentMenu::Entry::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        const bool item = entry.kind == KesaEquipmentMenu::Entry::Kind::Item;
        platform::CommandActions::bind(action, item ? C::assignEquipment : KesaEquipmentMenu::manageCommand,
                                       item ? QVariant(entry.equipmentId) : QVariant(), m_context.window());
    }
}

// Reads the state once for the whole menu and bypasses the pass cache, since every item is
// validated in this one loop.
platform::PopupMenuPtr KesaWindowCommandState::equipmentPopupMenu()
{
    auto menu = std::make_shared<platform::PopupMenu>();
    std::weak_ptr<int> alive = m_context.alive;
    const C::State state = this->state();
    for (const KesaEquipmentMenu::Entry& entry :
         KesaEquipmentMenu::build(*m_context.data->equipment(), m_context.selectionOrder.activities())) {
        if (entry.kind == KesaEquipmentMenu::Entry::Kind::Separator) {
            menu->items.push_back(platform::PopupMenuItem::separator());
            continue;
        }
        platform::PopupMenuItem item;
        item.title = entry.title;
        const bool isItem = entry.kind == KesaEquipmentMenu::Entry::Kind::Item;
        const platform::Command command{isItem ? C::assignEquipment : KesaEquipmentMenu::manageCommand,
                                        isItem ? QVariant(entry.equipmentId) : QVariant()};
        if (isItem) {
            item.representedValue = entry.equipmentId;
            // The entry already carries its usage and retirement facts, so no lookup by id is
            // needed as in appearance.
            const C::Appearance look = C::validate(C::assignEquipment, state, entry.facts);
            item.enabled = look.enabled;
            // A rule that gives no check state shows as Off, the same as 0.
            const int usage = look.checkState.value_or(0);
            item.state = usage == 1   ? platform::MenuItemState::On
                         : usage == 2 ? platform::MenuItemState::Mixed
                                      : platform::MenuItemState::Off;
        }
        // The menu can outlive the window, so the weak pointer is tested before this or the
        // context is touched. The command is captured by value because the entries are gone once
        // the loop ends.
        item.action = [this, alive, command] {
            if (!alive.expired()) platform::ResponderChain::sendCommand(command, m_context.window());
        };
        menu->items.push_back(std::move(item));
    }
    return menu;
}
