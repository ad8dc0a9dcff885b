// Updates of one item's series after a change of the item or of its zones: the whole series
// rebuilt into the same series object, or only its smoothing, zone bands, axis presets or
// average line.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/presentation/panes/KesaSelectionLock.h"

void ChartViewManagementController::relayOut(const BRChartSeries& series)
{
    m_chart->updateLayoutForSeries(&series, nullptr);
}

void ChartViewManagementController::updateSeriesForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item)
{
    const SeriesPtr series = seriesForConfigurationItem(item.get());
    if (!series) return;
    const auto keepAlive = shared_from_this();
    // The coordinators are blocked from the removal to the last restored selection: neither the
    // selections going nor their return reach the map or the other series.
    const KesaSelectionLockScope activityBlock(activitySelectionLock());
    const KesaSelectionLockScope athleteBlock(athleteSelectionLock());
    const std::vector<BackedUpSelection> backup = backupSelectionsOfSeries(*series);
    if (const auto controller = m_chart->controllerForSeries(series.get())) controller->removeAllSelections();
    series->removeAllPoints();
    if (m_mode == ChartViewManagementModeHistory) {
        setupHistorySeries(series, item);
    } else {
        switch (item->kind()) {
        case KesaChartItemKindPlain: setupDefaultChartSeries(series, item); break;
        case KesaChartItemKindDistribution: setupDistributionChartSeries(series, item); break;
        case KesaChartItemKindBests: setupBestsChartSeries(series, item); break;
        case KesaChartItemKindSwim: setupSwimChartSeries(series, item); break;
        default: break;
        }
    }
    relayOut(*series);
    if (!backup.empty()) restoreSelections(backup);
}

void ChartViewManagementController::updateSeriesInterpolationForConfigurationItem(
    const KesaDocumentChartConfigurationItemPtr& item)
{
    const SeriesPtr series = seriesForConfigurationItem(item.get());
    if (!series) return;
    applyRollingInterpolationOnSeries(*series, *item);
    relayOut(*series);
}

void ChartViewManagementController::updateSeriesZonesForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item)
{
    const SeriesPtr series = seriesForConfigurationItem(item.get());
    if (!series) return;
    updateZonesOfChartSeries(*series, *item);
    relayOut(*series);
}

void ChartViewManagementController::updateSeriesMinMaxYValueForConfigurationItem(
    const KesaDocumentChartConfigurationItemPtr& item)
{
    const SeriesPtr series = seriesForConfigurationItem(item.get());
    if (!series) return;
    setupSeriesMinMaxYValue(*series, *item);
    relayOut(*series);
}

void ChartViewManagementController::updateSeriesShowsAverageForConfigurationItem(
    const KesaDocumentChartConfigurationItemPtr& item)
{
    if (const SeriesPtr series = seriesForConfigurationItem(item.get())) series->setDisplaysAverage(item->showAverage());
}

void ChartViewManagementController::resetDistributionSeriesForConfigurationItem(
    const KesaDocumentChartConfigurationItemPtr& item)
{
    // Only a distribution follows the selection; another item's series keeps its points.
    if (item->kind() != KesaChartItemKindDistribution) return;
    const SeriesPtr series = seriesForConfigurationItem(item.get());
    if (!series) return;
    if (const auto controller = m_chart->controllerForSeries(series.get())) controller->removeAllSelections();
    series->removeAllPoints();
    // For the whole tracks, or the stored range while the item follows the selection. In a history
    // chart the same rebuild runs through the history builder (updateSeriesForConfigurationItem).
    setupDistributionChartSeries(series, item);
    relayOut(*series);
}

void ChartViewManagementController::updateChartZonesForZones(const KesaDocumentZones* zones)
{
    if (m_mode != ChartViewManagementModeActivity || !m_chart || !zones || !m_currentConfiguration) return;
    const auto& zonesConfiguration = m_currentConfiguration->zonesConfiguration();
    if (!zonesConfiguration) return;
    for (const SeriesPtr& series : std::vector<SeriesPtr>(m_chart->data())) {
        const auto represented = representedObjectOfSeries(*series);
        if (!represented || !represented->item()) continue;
        const auto& item = represented->item();
        if (zonesConfiguration->zonesForChartType(item->chartType()).get() != zones) continue;
        if (item->kind() == KesaChartItemKindDistribution) {
            updateSeriesForConfigurationItem(item);
        } else {
            updateZonesOfChartSeries(*series, *item);
            m_chart->updateZonesForSeries(series.get());
        }
    }
}
