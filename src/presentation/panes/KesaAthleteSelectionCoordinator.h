#pragma once

#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "src/presentation/panes/KesaBaseSelectionCoordinator.h"

#include <cstdint>
#include <memory>

class ChartViewManagementController;
class KesaAthleteSelectionCoordinator;

// Hears of the athlete selections that begin in the chart (not of removals).
class KesaAthleteSelectionCoordinatorDelegate {
public:
    virtual ~KesaAthleteSelectionCoordinatorDelegate() = default;
    virtual void athleteSelectionCoordinatorDidUpdateSelection(KesaAthleteSelectionCoordinator& coordinator,
                                                               const platform::ObjectPtr& identifier, int64_t fromIndex,
                                                               int64_t toIndex) = 0;
};

// Carries athlete-log selections between the athlete series of a history chart (by their index
// boundary, whatever the series' kind) and reports them to the delegate; a table of the athlete
// log puts its selected rows into the chart with tableSelectionIndexesChangedFrom, under the
// coordinator's own identifier tableSelectionId. chartToTable is raised while a chart change is
// carried out, tableToChart while a table change is written into the chart; the companion is
// blocked for both. Athlete selections show no metric lines.
//
// The chart manager (weak) sets itself when it is made with the coordinator; the delegate and the
// companion are held weakly. Main thread only.
class KesaAthleteSelectionCoordinator : public KesaBaseSelectionCoordinator, public BRChartSeriesDelegate {
public:
    KesaAthleteSelectionCoordinator();

    std::shared_ptr<ChartViewManagementController> chartController() const { return m_chartController.lock(); }
    void setChartController(std::weak_ptr<ChartViewManagementController> controller) override
    {
        m_chartController = std::move(controller);
    }
    std::shared_ptr<KesaAthleteSelectionCoordinatorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KesaAthleteSelectionCoordinatorDelegate> delegate) { m_delegate = std::move(delegate); }
    bool chartToTable() const { return m_chartToTable; }
    bool tableToChart() const { return m_tableToChart; }
    const platform::ObjectPtr& tableSelectionId() const { return m_tableSelectionId; }

    // The table's selected rows, first and last: every athlete selection goes, the range comes in
    // under tableSelectionId in every series.
    void tableSelectionIndexesChangedFrom(int64_t fromIndex, int64_t toIndex);

    // ---- BRChartSeriesDelegate ----
    void chartSeriesDidAddSelection(BRChartSeries& series, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                    const BRChartSeriesSelectionList& all) override;
    void chartSeriesDidUpdateSelection(BRChartSeries& series, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                       const BRChartSeriesSelectionList& all) override;
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections) override;
    platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries&, const BRChartSeriesSelection&) override
    {
        return {};
    }

private:
    bool dropsChartCallbacks() const { return m_tableToChart || m_chartToTable || isBlockedTemporarily(); }
    void addOrUpdateSelectionForSeries(BRChartSeries& series, const BRChartSeriesSelection& selection);
    void removeSelectionForSelections(const BRChartSeriesSelectionList& selections);

    std::weak_ptr<ChartViewManagementController> m_chartController;
    std::weak_ptr<KesaAthleteSelectionCoordinatorDelegate> m_delegate;
    bool m_chartToTable = false;
    bool m_tableToChart = false;
    platform::ObjectPtr m_tableSelectionId;
};
