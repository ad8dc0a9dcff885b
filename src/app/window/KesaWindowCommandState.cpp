// The window's commands as the menus, the toolbar and the context menus send them, the one
// validation of their items, the equipment submenu and sharing.
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/FilePanels.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/input/PopupMenu.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaUndoSelection.h"
#include "src/app/window/KesaWindowController.h"
#include "BRFramework/widgets/BRMapView.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/commands/KesaEquipmentMenu.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>

namespace C = KesaWindowCommands;

namespace {

std::function<Qt::KeyboardModifiers()>& modifierQuery()
{
    static std::function<Qt::KeyboardModifiers()> query;
    return query;
}

bool integrateKeysHeld()
{
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    const Qt::KeyboardModifiers held = modifierQuery() ? modifierQuery()() : QGuiApplication::queryKeyboardModifiers();
    return (held & all) == all;
}

// The web service whose segments the window downloads (its authorisation in the sync settings).
constexpr int32_t kSegmentServiceType = 3;

} // namespace

void KesaWindowController::setModifierQueryForTesting(std::function<Qt::KeyboardModifiers()> query)
{
    modifierQuery() = std::move(query);
}

// ---- the window's state ------------------------------------------------------------------------

C::State KesaWindowController::commandState() const
{
    C::State s;
    const KesaDocumentPreferences& p = *m_documentPreferences;
    s.editing = p.editingTrackData();
    s.dashboard = p.dashboardVisible();
    s.overlay = m_emptyDocumentOverlay != nullptr;
    s.importing = isImporting();
    s.documentHasActivities = m_data->countOfActivities() > 0;
    s.showSidebar = p.showSidebar();
    s.showActivities = p.showActivities();
    s.showTrack = p.showTrack();
    s.showChart = p.showChart();
    s.displayMode = p.displayMode();

    const ActivityPtr current = currentActivity();
    s.hasCurrentActivity = bool(current);
    if (current) {
        s.currentActivityLapCount = current->laps() ? int(current->laps()->size()) : 0;
        s.currentActivityExtentsValid = current->extents() && current->extents()->isValid();
    }
    // The selection as the window keeps it in selection order (the same activities as the
    // browser's, read without asking the view), except for a lap row alone: the window shows its
    // activity in chart and map, but the browser selects no activity.
    static const std::vector<ActivityPtr> none;
    const bool lapAlone = m_selectionOrder.activities().size() == 1 && currentActivitySelection().empty();
    const std::vector<ActivityPtr>& selection = lapAlone ? none : m_selectionOrder.activities();
    s.selectionCount = int(selection.size());
    s.selectionTypeIdCount = s.selectionCount ? int(KesaSelectionOrder::activityTypeIds(selection).size()) : 0;
    s.focus = m_activityFocusMode;
    s.canEnterFocusMode = KesaWindowFeatures::canEnterFocusMode(paneState(selection.empty()));

    s.hasSelectedCustomGroup = m_groupsViewController && m_groupsViewController->currentFirstCustomActivityGroup();
    s.hasRecentSearchFilters = !p.recentSearchFilters().isEmpty();
    s.hasFilterPredicate = filterPredicate() != nullptr;

    if (const auto& chart = p.chartPreferences()) {
        s.chartBasis = chart->chartBasis();
        s.chartSubdivision = chart->subdivision();
        s.selectionMetricsHidden = chart->selectionMetricsHidden();
        s.showGridLines = chart->showGridLines();
    }
    if (ChartViewController* chart = m_chartViewController.get()) {
        s.chartCanZoomIn = chart->canZoomIn();
        s.chartCanZoomOut = chart->canZoomOut();
        s.chartCanZoomAll = chart->canZoomAll();
    }
    s.mapHasSelection = m_trackViewController && m_trackViewController->hasSelection();
    s.segmentServiceAuthorized = p.syncPreferences() && !p.syncPreferences()->infoForType(kSegmentServiceType).isNull();

    if (const ActivityPtr primary = KesaSelectionOrder::primaryActivity(selection)) {
        s.hasPrimaryActivity = true;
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

C::Appearance KesaWindowController::commandAppearance(const QString& command, const QVariant& argument, uint64_t pass) const
{
    if (pass == 0 || pass != m_statePass) {
        m_passState = commandState();
        m_passUsage.reset();
        m_statePass = pass;
    }
    C::State state = m_passState;
    // The keyboard is asked only for the item that reads it.
    if (command == C::integrateDataFromDocument) state.integrateModifiersHeld = integrateKeysHeld();
    C::ItemFacts item;
    if (command == C::assignEquipment) {
        const QString id = argument.toString();
        if (!m_passUsage) m_passUsage.emplace(m_selectionOrder.activities());
        item.equipmentUsageState = id.isEmpty() ? 0 : m_passUsage->stateOf(id);
        const EquipmentPtr equipment = id.isEmpty() ? nullptr : m_data->equipment()->findEquipmentWithId(id);
        item.equipmentRetired = equipment && equipment->isRetired();
    }
    return C::validate(command, state, item);
}

bool KesaWindowController::validateCommand(platform::CommandValidation& validation) const
{
    if (!C::decides(validation.command)) return WindowController::validateCommand(validation);
    const C::Appearance look = commandAppearance(validation.command, validation.argument, validation.pass);
    if (look.checkState) {
        validation.checked = *look.checkState != 0;
        validation.mixed = *look.checkState == 2;
    }
    if (!look.titleKey.isEmpty()) validation.title = look.title();
    validation.hidden = look.hidden;
    return look.enabled;
}

// ---- the commands ---------------------------------------------------------------------------------

void KesaWindowController::addWindowCommands()
{
    // Each command is registered once; the validation above decides for those the rule knows.
    const auto add = [this](const QString& name, std::function<void(const platform::Command&)> run) {
        addCommand(name, std::move(run));
    };
    const auto plain = [&add](const QString& name, std::function<void()> run) {
        add(name, [run](const platform::Command&) { run(); });
    };
    KesaDocumentPreferences* p = m_documentPreferences.get();
    plain(C::switchToCollectionDisplay, [this] { switchToDisplayMode(Tiles); });
    plain(C::switchToListDisplay, [this] { switchToDisplayMode(List); });
    plain(C::switchToCalendarDisplay, [this] { switchToDisplayMode(Calendar); });
    plain(C::switchToSegmentDisplay, [this] { switchToDisplayMode(Segments); });
    plain(C::deleteSelection, [this] { deleteActivities(currentActivitySelection()); });
    add(C::assignEquipment, [this](const platform::Command& command) { assignEquipment(command.argument.toString()); });
    plain(C::switchActivityBasedSetupToCommon, [this] { switchActivityBasedSetup(0); });
    plain(C::switchActivityBasedSetupToCategory, [this] { switchActivityBasedSetup(1); });
    plain(C::switchActivityBasedSetupToActivityType, [this] { switchActivityBasedSetup(2); });
    plain(C::activityBasedSetupDescriptionItem, [] {});
    const auto chart = [p] { return p->chartPreferences().get(); };
    plain(C::makeChartDistanceBased, [chart] { chart()->setChartBasis(0); });
    plain(C::makeChartTimeBased, [chart] { chart()->setChartBasis(1); });
    plain(C::toggleChartShowMetrics, [chart] { chart()->setSelectionMetricsHidden(!chart()->selectionMetricsHidden()); });
    plain(C::setChartSubdivisionNone, [chart] { chart()->setSubdivision(0); });
    plain(C::setChartSubDivisionsSections, [chart] { chart()->setSubdivision(1); });
    plain(C::setChartSubDivisionsSegments, [chart] { chart()->setSubdivision(2); });
    plain(C::toggleChartShowGridLines, [chart] { chart()->setShowGridLines(!chart()->showGridLines()); });
    plain(C::makeChartZoomIn, [this] { if (m_chartViewController) m_chartViewController->zoomIn(); });
    plain(C::makeChartZoomOut, [this] { if (m_chartViewController) m_chartViewController->zoomOut(); });
    plain(C::makeChartZoomAll, [this] { if (m_chartViewController) m_chartViewController->zoomAll(); });
    // The map's commands go to the map pane while it shows.
    const auto map = [this, p](void (TrackViewController::*action)()) {
        return [this, p, action] {
            if (p->showTrack() && m_trackViewController) (m_trackViewController.get()->*action)();
        };
    };
    plain(C::zoomIn, map(&TrackViewController::zoomIn));
    plain(C::zoomOut, map(&TrackViewController::zoomOut));
    plain(C::zoomExtents, map(&TrackViewController::zoomExtents));
    plain(C::clearMapProviderCache, map(&TrackViewController::clearMapProviderCache));
    // The toolbar's document-features control: its segments open the document's equipment and
    // summary windows.
    add(QStringLiteral("showDocumentFeatures"), [this](const platform::Command& command) {
        bool ok = false;
        const int segment = command.argument.toInt(&ok);
        const char* target = !ok ? nullptr : segment == 0 ? "toggleKesaEquipment" : segment == 1 ? "toggleKesaSummary" : nullptr;
        if (!target || !platform::ResponderChain::sendCommand(platform::Command{QString::fromLatin1(target), {}}, window()))
            platform::systemBeep();
    });
    plain(C::shareUsingEmail, [this] { shareUsingEmail(); });
    plain(C::shareUsingClipboard, [this] { shareUsingClipboard(); });
    plain(C::shareSavingPictures, [this] { shareSavingPictures(); });
}

void KesaWindowController::deleteActivities(const std::vector<ActivityPtr>& activities)
{
    if (activities.empty()) return;
    platform::UndoManager* undo = m_data->undoManager();
    if (undo) {
        undo->beginUndoGrouping();
        registerSelectionOnUndo(*undo, this, m_alive, activities,
                                [this](const std::vector<ActivityPtr>& back) { setCurrentActivitySelection(back); });
    }
    m_data->removeActivities(activities);
    if (undo) {
        undo->setActionName(platform::localized(QStringLiteral("UNDO:Delete Activity")));
        undo->endUndoGrouping();
    }
}

void KesaWindowController::assignEquipment(const QString& equipmentId)
{
    const std::vector<ActivityPtr> selection = currentActivitySelection();
    if (equipmentId.isEmpty() || selection.empty()) return;
    KesaEquipment::toggleEquipmentId(equipmentId, selection);
}

void KesaWindowController::switchActivityBasedSetup(int kind)
{
    const ActivityPtr primary = currentPrimaryActivity();
    const auto& configuration = m_documentPreferences->variableConfiguration();
    if (!primary || !configuration) return;
    configuration->makeConfigurationForActivity(primary.get(), KesaVariableConfigurationKind(kind));
}

namespace {

// Whether menu's items are entries already (same order, titles and commands with their ids): then
// only their validation needs doing as the menu opens again.
bool menuShowsEntries(const QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries)
{
    const QList<QAction*> actions = menu.actions();
    if (size_t(actions.size()) != entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const KesaEquipmentMenu::Entry& entry = entries[i];
        const QAction* action = actions[qsizetype(i)];
        const bool separator = entry.kind == KesaEquipmentMenu::Entry::Kind::Separator;
        if (action->isSeparator() != separator) return false;
        if (separator) continue;
        const bool item = entry.kind == KesaEquipmentMenu::Entry::Kind::Item;
        if (action->text() != entry.title ||
            platform::CommandActions::commandOf(action) != (item ? C::assignEquipment : KesaEquipmentMenu::manageCommand) ||
            platform::CommandActions::argumentOf(action).toString() != entry.equipmentId)
            return false;
    }
    return true;
}

} // namespace

void KesaWindowController::rebuildEquipmentMenu(QMenu& menu)
{
    const auto entries = KesaEquipmentMenu::build(*m_data->equipment(), m_selectionOrder.activities());
    if (!menuShowsEntries(menu, entries)) fillEquipmentMenu(menu, entries);
    platform::CommandActions::validate(menu.actions(), window());
}

void KesaWindowController::fillEquipmentMenu(QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries)
{
    menu.clear();
    for (const KesaEquipmentMenu::Entry& entry : entries) {
        if (entry.kind == KesaEquipmentMenu::Entry::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        const bool item = entry.kind == KesaEquipmentMenu::Entry::Kind::Item;
        platform::CommandActions::bind(action, item ? C::assignEquipment : KesaEquipmentMenu::manageCommand,
                                       item ? QVariant(entry.equipmentId) : QVariant(), window());
    }
}

platform::PopupMenuPtr KesaWindowController::equipmentPopupMenu()
{
    auto menu = std::make_shared<platform::PopupMenu>();
    std::weak_ptr<int> alive = m_alive;
    const C::State state = commandState();
    for (const KesaEquipmentMenu::Entry& entry : KesaEquipmentMenu::build(*m_data->equipment(), m_selectionOrder.activities())) {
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
            const C::Appearance look = C::validate(C::assignEquipment, state, entry.facts);
            item.enabled = look.enabled;
            const int usage = look.checkState.value_or(0);
            item.state = usage == 1 ? platform::MenuItemState::On : usage == 2 ? platform::MenuItemState::Mixed : platform::MenuItemState::Off;
        }
        item.action = [this, alive, command] {
            if (!alive.expired()) platform::ResponderChain::sendCommand(command, window());
        };
        menu->items.push_back(std::move(item));
    }
    return menu;
}

// ---- sharing --------------------------------------------------------------------------------------

KesaSharing::Items KesaWindowController::sharingItems(bool verbose) const
{
    const ActivityPtr current = currentActivity();
    if (current && current->hasTrackData()) loadTracksBeforeDrawing({current});
    const BRMapPreferences* mapSettings = nullptr;
    if (m_trackViewController)
        if (BRMapView* view = m_trackViewController->mapView()) mapSettings = view->preferences().get();
    return KesaSharing::itemsForSharing(*m_data, current, current ? std::vector<ActivityPtr>{} : currentActivityCollection(), verbose,
                                        m_appPreferences->socialPostingChartImageSize(),
                                        m_appPreferences->socialPostingMapImageSize(), mapSettings);
}

void KesaWindowController::shareUsingEmail()
{
    if (m_emailProcess) return;
    const KesaSharing::Items items = sharingItems(true);
    if (items.empty()) return;
    std::weak_ptr<int> alive = m_alive;
    m_emailProcess = KesaSharing::sendByEmail(items, KesaSharing::pictureBaseName(currentActivity()), window(),
                                              [this, alive](const QString& failure) {
                                                  if (alive.expired() || failure.isEmpty()) return;
                                                  showSharingFailure(QStringLiteral("The e-mail could not be prepared."), failure);
                                              });
}

void KesaWindowController::shareUsingClipboard()
{
    const KesaSharing::Items items = sharingItems(true);
    if (!items.empty()) KesaSharing::copyToClipboard(items);
}

void KesaWindowController::shareSavingPictures()
{
    if (m_picturesPanel || !window()) return;
    auto* panel = new QFileDialog(window(), QStringLiteral("Save Pictures"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    platform::fitFileDialog(*panel);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    m_picturesPanel = panel;
    std::weak_ptr<int> alive = m_alive;
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [this, alive](const QString& folder) {
        if (!alive.expired() && !folder.isEmpty()) savePicturesToFolder(folder);
    });
    panel->open();
}

void KesaWindowController::savePicturesToFolder(const QString& folder)
{
    KesaSharing::Items items = sharingItems(true);
    items.text.clear();
    if (items.empty()) return;
    QString failure;
    KesaSharing::writePictures(items, folder, KesaSharing::pictureBaseName(currentActivity()), &failure);
    if (!failure.isEmpty()) showSharingFailure(QStringLiteral("The pictures could not be saved."), failure);
}

void KesaWindowController::showSharingFailure(const QString& what, const QString& why)
{
    if (m_sharingAlert || !window()) return;
    auto* alert = new QMessageBox(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(what);
    alert->setInformativeText(why);
    alert->setStandardButtons(QMessageBox::Ok);
    m_sharingAlert = alert;
    alert->open();
}
