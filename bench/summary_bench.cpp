// The training summary window's work on ten years of 5,000 activities and 2,000 log entries (a
// pinned "now"):
//   UpdateDisplay    one redraw: both lists, the chart of the standard setup (monthly) and the
//                    status line (goal 150 ms);
//   PeriodChange     choosing another period (all years and ten years in turn): the list's filter
//                    and the one redraw over a changed list (goal 150 ms);
//   SwitchSetup      choosing another setup: menu, controls and the one redraw it leads to.
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/text/Locale.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/Units.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/TenYearDocument.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

const platform::Date kNow(789000000.0); // December 2025

std::shared_ptr<KesaData> document()
{
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    std::shared_ptr<KesaData> data = testsupport::tenYearDocument(5000, kNow);
    KesaAthlete& athlete = *data->athlete();
    for (int i = 0; i < 1960; ++i) // with the fixture's 40: 2,000 entries
        athlete.addItemToHistoryForDate(platform::Date(kNow.timeIntervalSinceReferenceDate - 3650.0 * 86400.0 * (i + 0.5) / 1960),
                                        72.0 + 3.0 * std::sin(i * 0.05), 48.0, 186.0, std::nullopt, false);
    return data;
}

std::unique_ptr<KesaSummaryWindowController> window(const std::shared_ptr<KesaData>& data,
                                                    const std::shared_ptr<KesaDocumentPreferences>& settings)
{
    settings->summaryPreferences()->setShowLogTable(true);
    settings->summaryPreferences()->setActiveConfigurationFilterSelectionIndex(0); // all ten years
    auto controller = std::make_unique<KesaSummaryWindowController>(data, settings, platform::Calendar::current(), kNow);
    controller->window()->resize(1300, 800);
    return controller;
}

void UpdateDisplay(benchmark::State& state)
{
    const auto data = document();
    const auto settings = std::make_shared<KesaDocumentPreferences>();
    const auto controller = window(data, settings);
    benchgoal::StepGoal goal(state, 150);
    for (auto _ : state) controller->updateDisplay();
    state.counters["log_entries"] = double(controller->shownLogEntries().size());
}

void PeriodChange(benchmark::State& state)
{
    const auto data = document();
    const auto settings = std::make_shared<KesaDocumentPreferences>();
    const auto controller = window(data, settings);
    size_t step = 0;
    const int64_t before = controller->updateDisplayCount();
    benchgoal::StepGoal goal(state, 150);
    for (auto _ : state) controller->changeSelectedFilterIndex(int64_t(step++ % 2));
    state.counters["updates_per_change"] = double(controller->updateDisplayCount() - before) / double(step);
}

void SwitchSetup(benchmark::State& state)
{
    const auto data = document();
    const auto settings = std::make_shared<KesaDocumentPreferences>();
    const auto controller = window(data, settings);
    const auto& setups = settings->summaryPreferences()->variableConfiguration();
    const QString keys[] = {setups->configurationNames().firstKey(), setups->configurationNames().lastKey()};
    size_t step = 0;
    const int64_t before = controller->updateDisplayCount();
    for (auto _ : state) controller->setActiveConfiguration(keys[step++ % 2]);
    state.counters["updates_per_switch"] = double(controller->updateDisplayCount() - before) / double(step);
}

BENCHMARK(UpdateDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(PeriodChange)->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchSetup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
