/*
 * Passes index ranges from a chart series to the chart manager and the delegate, and from a table
 * into the chart. Add and update callbacks share one helper, removals use another, and the table
 * has its own entry point. Each path first checks the same drop condition, then raises its own
 * flag and blocks the companion, so callbacks set off by its own writes end at that check.
 */
#include "src/presentation/panes/KesaAthleteSelectionCoordinator.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "src/presentation/panes/ChartViewManagementController.h"

namespace {

class TableSelectionIdentifier final : public platform::Object {
public:
    const char* className() const override { return "TableSelectionIdentifier"; }
};

} // namespace

KesaAthleteSelectionCoordinator::KesaAthleteSelectionCoordinator()
    : m_tableSelectionId(std::make_shared<TableSelectionIdentifier>())
{
}

void KesaAthleteSelectionCoordinator::chartSeriesDidAddSelection(BRChartSeries& series,
                                                                 const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                                 const BRChartSeriesSelectionList&)
{
    if (dropsChartCallbacks() || !selection) return;
    addOrUpdateSelectionForSeries(series, *selection);
}

void KesaAthleteSelectionCoordinator::chartSeriesDidUpdateSelection(BRChartSeries& series,
                                                                    const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                                    const BRChartSeriesSelectionList&)
{
    if (dropsChartCallbacks() || !selection) return;
    addOrUpdateSelectionForSeries(series, *selection);
}

void KesaAthleteSelectionCoordinator::chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections)
{
    if (dropsChartCallbacks()) return;
    removeSelectionForSelections(selections);
}

void KesaAthleteSelectionCoordinator::addOrUpdateSelectionForSeries(BRChartSeries& series,
                                                                    const BRChartSeriesSelection& selection)
{
    // Scope objects lower the flag and release the companion on every exit, including the early
    // returns below.
    const FlagScope carrying(m_chartToTable);
    const CompanionBlock companion(*this);
    if (!selection.startChartPoint() || !selection.endChartPoint()) return;
    const auto [from, to] = selection.selectionIndexBoundary();
    if (from < 0 || to < 0) return;
    const platform::ObjectPtr identifier = selection.identifier();
    // The series is passed as the origin of the range; the table path passes null because no
    // series started it.
    if (const auto chart = chartController()) chart->addOrUpdateAthleteSelectionWithId(identifier, &series, from, to);
    if (const auto listener = delegate()) listener->athleteSelectionCoordinatorDidUpdateSelection(*this, identifier, from, to);
}

void KesaAthleteSelectionCoordinator::removeSelectionForSelections(const BRChartSeriesSelectionList& selections)
{
    const FlagScope carrying(m_chartToTable);
    const CompanionBlock companion(*this);
    // Selections that are null or have no identifier are skipped; if none is left, the chart
    // manager is not called.
    std::vector<platform::ObjectPtr> identifiers;
    for (const auto& selection : selections)
        if (selection)
            if (platform::ObjectPtr identifier = selection->identifier()) identifiers.push_back(std::move(identifier));
    if (identifiers.empty()) return;
    if (const auto chart = chartController()) chart->removeAthleteSelectionWithIds(identifiers);
}

void KesaAthleteSelectionCoordinator::tableSelectionIndexesChangedFrom(int64_t fromIndex, int64_t toIndex)
{
    // This also stops a delegate that answers a chart change by selecting table rows, because
    // chartToTable is still raised while the delegate runs.
    if (dropsChartCallbacks()) return;
    const FlagScope writing(m_tableToChart);
    const CompanionBlock companion(*this);
    const auto chart = chartController();
    if (!chart) return;
    // Removal comes first, or it would take the new range away too. Both calls run under
    // tableToChart, so their callbacks are dropped.
    chart->removeAllAthleteSelections();
    chart->addOrUpdateAthleteSelectionWithId(m_tableSelectionId, nullptr, fromIndex, toIndex);
}
