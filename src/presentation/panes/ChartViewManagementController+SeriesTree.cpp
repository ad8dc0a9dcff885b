// The series tree that distribution, bests and swim series share in the activity chart: one series
// for one activity, a parent with a series per activity for several.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"

ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupActivitySeriesTree(const SeriesPtr& series,
                                                       const KesaDocumentChartConfigurationItemPtr& item,
                                                       const ActivitySeriesTree& tree)
{
    SeriesPtr parent;
    if (m_currentActivities.size() >= 2) {
        parent = series ? series : makeSeries(tree.identifier, tree.withDelegate);
        parent->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, nullptr));
        tree.setupParent(*parent);
    }
    ++m_seriesBuildCount;

    if (series) {
        // Refilled for the activity each series stands for.
        const auto refill = [&](BRChartSeries& one) {
            const ActivityPtr activity = activityRepresentedBySeries(one);
            if (!activity) return;
            tree.fillOne(one, activity);
            if (parent && tree.activityColours) setupDefaultMultiSeriesColor(one, *activity);
        };
        if (parent)
            for (const auto& sub : parent->subSeries()) refill(*sub);
        else
            refill(*series);
        return series;
    }

    SeriesPtr top = parent;
    for (const ActivityPtr& activity : m_currentActivities) {
        const SeriesPtr one = makeSeries(tree.identifier, tree.withDelegate);
        // Attached before it is filled, so that the parent notes its points and the filler sees it
        // is a sub-series.
        if (parent) parent->addSubSeries(one);
        tree.fillOne(*one, activity);
        if (parent && tree.activityColours) setupDefaultMultiSeriesColor(*one, *activity);
        if (!top) top = one;
    }
    if (top) addBuiltSeries(top);
    return top;
}

std::shared_ptr<KesaDataCruncher> ChartViewManagementController::cruncherForActivitySeries(const ActivityPtr& activity) const
{
    const auto cruncher = KesaDataCruncher::cruncherForActivity(activity, m_athlete);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    cruncher->shareTrackStepLengths();
    return cruncher;
}
