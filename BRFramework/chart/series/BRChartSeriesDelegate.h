#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <memory>
#include <vector>

class BRChartSeries;
class BRChartSeriesSelection;

using BRChartSeriesSelectionList = std::vector<std::shared_ptr<BRChartSeriesSelection>>;

// What a series tells its host about selections made in the chart, and what it asks the host for.
// A series holds its delegate weakly: a delegate that goes away is simply no longer called.
// Called on the main thread by the chart's display and marker controllers.
class BRChartSeriesDelegate {
public:
    virtual ~BRChartSeriesDelegate() = default;

    // After the user or the host started a selection; all: every selection of the series' display.
    virtual void chartSeriesDidAddSelection(BRChartSeries& series, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                            const BRChartSeriesSelectionList& all) = 0;
    // After a selection's start or end point changed.
    virtual void chartSeriesDidUpdateSelection(BRChartSeries& series,
                                               const std::shared_ptr<BRChartSeriesSelection>& selection,
                                               const BRChartSeriesSelectionList& all) = 0;
    // Before all selections of the series are removed (a copy of the list).
    virtual void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections) = 0;
    // The metric lines shown in the selection's bubble (see BRMarkerMetricsDrawer), empty for none.
    // Asked only when the series supportsMetrics() and the chart's preferences showSelectionMetrics().
    virtual platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries& series,
                                                                     const BRChartSeriesSelection& selection) = 0;
};
