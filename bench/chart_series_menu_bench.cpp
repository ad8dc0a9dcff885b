// Choosing chart series: building the add-series menu of a history chart that offers every one of
// the 68 chart types (availability, used types, titles, sorting, headers), and opening a series'
// configuration popover (rows, display menu, bindings, y-axis fields, layout, drawn once).
// Goals: the menu <= 5 ms, the popover within a 16 ms frame. CPU time; run pinned (taskset -c N)
// as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "src/app/panes/ChartConfigurationItemViewController.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"
#include "src/presentation/panes/ChartViewManagementController.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// History settings whose general list holds all 68 chart types (each section list too).
class EveryChartType final : public KesaDocumentSummaryPreferences {
public:
    // Fills the inherited lists directly, so a menu built from these settings has the full set of
    // types to offer whichever section it reads.
    EveryChartType()
    {
        ChartTypes all;
        // Casting each integer to a type relies on the enumerators running from 0 without gaps up
        // to KLChartTypeCount. Every seventh type gets a verbose text, the rest an empty one: with
        // 68 types that is 0, 7, 14 and so on to 63, ten in all.
        for (int32_t type = 0; type < KLChartTypeCount; ++type)
            all.push_back(KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(
                KLChartType(type), KLMakeChartTypeTitle(KLChartType(type)),
                type % 7 == 0 ? QStringLiteral("verbose") : QString()));
        m_primaryChartTypes = all;
        m_distributionChartTypes = all;
        m_additionalPrimaryChartTypes = all;
        m_bestsChartTypes = all;
        m_swimChartTypes = all;
        m_athleteChartTypes = all;
    }
};

// Setup stays outside the loop, so an iteration covers just building the menu and releasing the
// local pointer to it.
void BM_BuildAddSeriesMenuOverAll68ChartTypes(benchmark::State& state)
{
    KesaDocumentChartConfiguration::Items items;
    // These four types are already in the configuration when the menu is built, so it meets used
    // types as well as unused ones.
    for (KLChartType type : {KLSpeedChartType, KLHeartRateChartType, KLDistanceChartType, KLLTSChartType})
        items.push_back(KesaDocumentChartConfigurationItem::itemWithChartType(type, KesaChartItemKindPlain,
                                                                              KesaChartValueTypeTotal,
                                                                              KesaChartDisplayTypeBar));
    // The items are moved into the configuration here, so the local list must not be read
    // afterwards.
    const auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        KesaDocumentVariableConfigurationItem::configurationWithKey(
            QString(), KesaDocumentChartConfiguration::configurationWithItems(std::move(items)),
            std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>()));
    const auto manager = ChartViewManagementController::create(std::make_shared<EveryChartType>(), variable, nullptr,
                                                               nullptr, nullptr, ChartViewManagementModeHistory);
    // This manager gets neither a chart nor activities; the configuration is handed to it
    // directly, before the first menu is built.
    manager->setCurrentConfiguration(variable->defaultConfiguration());
    benchgoal::StepGoal goal(state, 5.0);
    for (auto _ : state) {
        const platform::PopupMenuPtr menu = manager->buildMenuForChart();
        // Reading the size into DoNotOptimize keeps the compiler from dropping the result as
        // unused.
        benchmark::DoNotOptimize(menu->items.size());
    }
}
BENCHMARK(BM_BuildAddSeriesMenuOverAll68ChartTypes)->Unit(benchmark::kMillisecond);

// The item, series and settings are shared by all iterations, while the popover and its view are
// made anew in each.
void BM_OpenSeriesConfigurationPopover(benchmark::State& state)
{
    const auto preferences = std::make_shared<KesaDocumentChartPreferences>();
    const auto zones = std::make_shared<KesaDocumentZonesPreferences>();
    const auto item = KesaDocumentChartConfigurationItem::itemWithChartType(
        KLHeartRateChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeLine);
    item->setMinYAxisValue(120.0);
    // The series holds no points, so the cost measured does not depend on the amount of data.
    auto series = std::make_shared<BRChartSeries>();
    series->setYValueType(BRChartValueTypeInteger);
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        ChartConfigurationItemViewController popover(series, item, preferences, zones, false, true,
                                                     QStringLiteral("ChartConfigurationDefaultItemView"));
        popover.setShowGearChangeEventCheckBox(true);
        QWidget* view = popover.view();
        view->show();
        // show() alone would leave painting to the event loop, which does not run here; repaint()
        // draws at once, inside the iteration.
        view->repaint();
        goal.pauseTiming();
        view->hide();
        // Timing resumes before the closing brace, so destroying the popover counts towards the
        // goal while hiding its view does not.
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenSeriesConfigurationPopover)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication; a QGuiApplication would not be enough for the popover's view.
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
