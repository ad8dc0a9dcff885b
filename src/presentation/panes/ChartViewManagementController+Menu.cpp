// The add-series menu, adding and removing series, and the choice of a series' accessory popover.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"
#include "src/presentation/panes/ChartObservations.h"

#include <algorithm>

namespace {

// The sections in menu order: the base preferences' list, the kind its items add, the title key.
struct MenuSection {
    // A pointer to a getter, not the list itself: the table can stay constant and is applied to
    // the current base preferences each time the menu is built.
    const std::vector<std::shared_ptr<KesaPrefsPrimaryChartType>>& (KesaDocumentBaseChartPreferences::*list)() const;
    // Not unique per section. The general and training stress sections both add plain items, so a
    // type listed in both would show as used in both.
    KesaChartItemKind kind;
    const char* titleKey;
};

const MenuSection kMenuSections[] = {
    {&KesaDocumentBaseChartPreferences::primaryChartTypes, KesaChartItemKindPlain, "CC:General"},
    {&KesaDocumentBaseChartPreferences::distributionChartTypes, KesaChartItemKindDistribution, "CC:Distribution"},
    {&KesaDocumentBaseChartPreferences::additionalPrimaryChartTypes, KesaChartItemKindPlain, "CC:Training Stress"},
    {&KesaDocumentBaseChartPreferences::bestsChartTypes, KesaChartItemKindBests, "CC:Bests"},
    {&KesaDocumentBaseChartPreferences::swimChartTypes, KesaChartItemKindSwim, "CC:Swimming"},
    {&KesaDocumentBaseChartPreferences::athleteChartTypes, KesaChartItemKindAthlete, "CC:Athlete"},
};

// A type without a verbose name shows its description alone, so that the joining pattern leaves no
// dangling separator.
QString menuTitleOfChartType(const KesaPrefsPrimaryChartType& descriptor)
{
    if (descriptor.verboseName().isEmpty()) return descriptor.description();
    return platform::format(platform::localized(QStringLiteral("CTV:VERBOSE-CONCAT")), descriptor.description(),
                            descriptor.verboseName());
}

// The popover's interface by item kind, for activity and history charts.
struct AccessoryInterface {
    const char* activity;
    const char* history;
};

// Indexed by the numeric value of the item kind, so the rows must stay in the order of that
// enumeration and a new kind needs a row here. Bests, swim and athlete items use the same
// interface in both charts.
const AccessoryInterface kAccessoryInterfaces[] = {
    {"ChartConfigurationDefaultItemView", "ChartConfigurationHistoryItemView"},
    {"ChartConfigurationDistributionItemView", "ChartConfigurationHistoryDistributionItemView"},
    {"ChartConfigurationBestsItemView", "ChartConfigurationBestsItemView"},
    {"ChartConfigurationSwimItemView", "ChartConfigurationSwimItemView"},
    {"ChartConfigurationAthleteItemView", "ChartConfigurationAthleteItemView"},
};

} // namespace

platform::PopupMenuPtr ChartViewManagementController::menuForChart()
{
    // Makes a new menu object and forgets the former one; a chart that was given the former one
    // has to be handed this one.
    m_addItemMenu = buildMenuForChart();
    return m_addItemMenu;
}

void ChartViewManagementController::rebuildMenuForChart()
{
    // The first call builds the menu and gives it to the chart's tool button, except for a
    // printable chart.
    if (!m_addItemMenu) {
        menuForChart();
        if (m_chart && !m_printableChart) m_chart->setToolButtonMenu(m_addItemMenu);
        return;
    }
    const platform::PopupMenuPtr fresh = buildMenuForChart();
    // Only the contents are exchanged, so that the chart, which shares the menu object, sees the
    // new items without being given a menu again. When there is nothing to offer, the list is
    // emptied.
    m_addItemMenu->items = fresh ? std::move(fresh->items) : std::vector<platform::PopupMenuItem>{};
}

platform::PopupMenuPtr ChartViewManagementController::buildMenuForChart()
{
    // Stays null until a section with at least one available type creates it, so callers must
    // expect null.
    platform::PopupMenuPtr menu;
    if (!m_basePreferences) return menu;
    for (const MenuSection& section : kMenuSections)
        addItemsToMenu(menu, section.kind, ((*m_basePreferences).*section.list)(), section.titleKey);
    return menu;
}

void ChartViewManagementController::addItemsToMenu(platform::PopupMenuPtr& menu, KesaChartItemKind kind,
                                                   const std::vector<std::shared_ptr<KesaPrefsPrimaryChartType>>& types,
                                                   const char* sectionTitleKey)
{
    // The manager owns the menu and the menu owns the actions; a strong pointer in an action would
    // close a circle and keep the manager alive forever.
    const std::weak_ptr<ChartViewManagementController> weak = weak_from_this();
    std::vector<platform::PopupMenuItem> items;
    for (const auto& descriptor : types) {
        if (!descriptor || !isChartTypeAvailable(descriptor->type())) continue;
        platform::PopupMenuItem item;
        item.title = menuTitleOfChartType(*descriptor);
        item.representedValue = int(descriptor->type());
        item.indentationLevel = 1;
        // A type already in the chart stays visible, ticked and disabled, and gets no action, so
        // it cannot be added twice.
        if (isChartTypeUsed(descriptor->type(), kind)) {
            item.enabled = false;
            item.state = platform::MenuItemState::On;
        } else {
            const KLChartType type = descriptor->type();
            // The area is asked for when the item is chosen, not when the menu is built, because
            // it depends on where the menu was opened.
            item.action = [weak, type, kind] {
                if (const auto manager = weak.lock())
                    manager->addSeriesToChartForType(type, kind, manager->contextAreaForMenuItem());
            };
        }
        items.push_back(std::move(item));
    }
    // A section with no available type leaves no header or separator behind.
    if (items.empty()) return;
    // Sorted before the header is added, so the header stays on top. Titles that compare equal
    // keep the order of the preferences.
    std::stable_sort(items.begin(), items.end(), [](const platform::PopupMenuItem& a, const platform::PopupMenuItem& b) {
        return platform::localizedCompare(a.title, b.title) < 0;
    });
    // A pop-up menu shows no name of its own ("CC:Title:Add Curve" names it where one is shown).
    if (!menu) {
        menu = std::make_shared<platform::PopupMenu>();
    } else if (!menu->items.empty()) {
        // A separator goes only between sections: the first section finds the menu missing and
        // creates it instead.
        menu->items.push_back(platform::PopupMenuItem::separator());
    }
    platform::PopupMenuItem header;
    header.title = platform::localized(QString::fromLatin1(sectionTitleKey));
    // The header is a disabled item, a mere label for the indented items below it.
    header.enabled = false;
    menu->items.push_back(std::move(header));
    for (auto& item : items) menu->items.push_back(std::move(item));
}

bool ChartViewManagementController::isChartTypeUsed(KLChartType type, KesaChartItemKind kind) const
{
    if (!m_currentConfiguration || !m_currentConfiguration->chartConfiguration()) return false;
    // Type and kind must both match, because a chart may show the same type once as a curve and
    // once as a distribution.
    const auto& items = m_currentConfiguration->chartConfiguration()->items();
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& item) { return item && item->chartType() == type && item->kind() == kind; });
}

BRChartArea* ChartViewManagementController::contextAreaForMenuItem() const
{
    return m_chart ? m_chart->menuArea() : nullptr;
}

void ChartViewManagementController::addSeriesToChartForType(KLChartType type, KesaChartItemKind kind, BRChartArea* area)
{
    // The new item is stored in the current configuration, so without one there is nowhere to add
    // it.
    if (!m_currentConfiguration || !m_currentConfiguration->chartConfiguration() || !m_chart) return;
    const auto keepAlive = shared_from_this();
    const bool history = m_mode == ChartViewManagementModeHistory;
    const KesaChartDisplayType display = KLDefaultDisplayTypeFromChartType(type, history);
    const auto item = m_currentConfiguration->chartConfiguration()->addChartConfigurationItemForType(type, kind, display);
    if (!item) return;
    // Observation starts before the series is built, so edits made to the item from here on are
    // noticed.
    addObserverForConfigurationItem(item);
    // Without an area there is no place for a single series; the whole chart is updated from the
    // configuration, which already holds the new item.
    if (!area) {
        updateChart();
        return;
    }
    SeriesPtr series;
    if (history) {
        series = setupHistorySeries(nullptr, item);
    } else {
        switch (kind) {
        case KesaChartItemKindPlain: series = setupDefaultChartSeries(nullptr, item); break;
        case KesaChartItemKindDistribution: series = setupDistributionChartSeries(nullptr, item); break;
        case KesaChartItemKindBests: series = setupBestsChartSeries(nullptr, item); break;
        case KesaChartItemKindSwim: series = setupSwimChartSeries(nullptr, item); break;
        // Athlete items belong to the history chart. Where the assertion is compiled out, the
        // series stays null and nothing is drawn.
        default: BR_ASSERT(kind != KesaChartItemKindAthlete && "Athlete chart types not allowed here"); break;
        }
    }
    if (series) {
        area->addAndSelectSeries(series);
        // The layout follows the adding, because the series must be in the area to be laid out.
        m_chart->updateLayoutForSeries(series.get(), area);
    }
    // Rebuilt so that the type just added appears ticked and disabled.
    rebuildMenuForChart();
}

void ChartViewManagementController::removeSeriesFromChart(const SeriesPtr& series)
{
    if (!series) return;
    const auto keepAlive = shared_from_this();
    const auto represented = representedObjectOfSeries(*series);
    // Held by its own pointer, since the item must outlive its removal from the configuration and
    // from the chart.
    const KesaDocumentChartConfigurationItemPtr item = represented ? represented->item() : nullptr;
    if (item) {
        // Observation stops before the configuration is changed, so the removal triggers no
        // reaction for an item that is on its way out.
        m_configurationObservations->stopObserving(item.get());
        if (m_currentConfiguration && m_currentConfiguration->chartConfiguration())
            m_currentConfiguration->chartConfiguration()->removeChartConfigurationItem(item);
    }
    if (m_chart) m_chart->removeSeries(series);
    // The type can be chosen again after this.
    rebuildMenuForChart();
}

bool ChartViewManagementController::allActivitiesHaveGearChangeInfo() const
{
    // One activity without gear data is enough for false. For an empty list the answer is true, as
    // std::all_of finds no exception.
    return std::all_of(m_currentActivities.begin(), m_currentActivities.end(),
                       [](const ActivityPtr& a) { return a && a->hasTrackFlag(TrackFlagGear); });
}

ChartSeriesAccessory ChartViewManagementController::accessoryForSeries(const BRChartSeries& series, bool alternate) const
{
    ChartSeriesAccessory accessory;
    const auto represented = representedObjectOfSeries(series);
    // A series without an item gets the default accessory, with no item set.
    if (!represented || !represented->item()) return accessory;
    const KesaDocumentChartConfigurationItemPtr& item = represented->item();
    accessory.item = item;
    const bool activityChart = m_mode == ChartViewManagementModeActivity;
    // Null for a history chart, so the zones popover below is out of reach there.
    const auto zonesPreferences = activityChart && m_currentConfiguration ? m_currentConfiguration->zonesConfiguration()
                                                                          : nullptr;
    const bool zonesKind = item->kind() == KesaChartItemKindPlain || item->kind() == KesaChartItemKindDistribution;
    if (alternate && activityChart && zonesKind && zonesPreferences) {
        // If the type has no zones, the alternate request falls through to the item's own popover
        // instead of showing nothing.
        if (auto zones = zonesPreferences->zonesForChartType(item->chartType())) {
            accessory.content = ChartSeriesAccessory::Content::Zones;
            accessory.zones = std::move(zones);
            accessory.useNauticalUnits = allActivitiesUseNauticalUnits();
            return accessory;
        }
    }
    // Keeps the index inside the table: with five rows a kind of 7 would use row 4, and a negative
    // one row 0.
    const int kind = std::clamp(int(item->kind()), 0, int(std::size(kAccessoryInterfaces)) - 1);
    accessory.content = ChartSeriesAccessory::Content::Item;
    accessory.interfaceName = QString::fromLatin1(activityChart ? kAccessoryInterfaces[kind].activity
                                                                : kAccessoryInterfaces[kind].history);
    accessory.chartPreferences = m_basePreferences;
    accessory.zonesPreferences = zonesPreferences;
    // The last series cannot be removed: the button is hidden with one series and shown from two
    // on. It is also hidden when there is no chart.
    accessory.hideRemoveButton = !m_chart || m_chart->data().size() < 2;
    const bool defaultActivityItem = activityChart && item->kind() == KesaChartItemKindPlain;
    accessory.renameLineAverage = defaultActivityItem;
    // The gear check box is offered only if each activity can supply gear changes, as one setting
    // applies to all of them.
    accessory.showGearChangeEventCheckBox = defaultActivityItem && allActivitiesHaveGearChangeInfo();
    return accessory;
}
