// The dashboard's work on ten years of 5,000 activities (a pinned "now"):
//   PeriodStep           one step between periods: the comparison and the shown status sets, the
//                        all-time performance bounds and the history chart fed (goal 100 ms);
//   StatusMessageOfAFilter   the window's status line for a date filter over 10,000 activities
//                        (goal 10 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "src/app/panes/DashboardViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"
#include "tests/support/TenYearDocument.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

const platform::Date kNow(789000000.0); // December 2025

void PeriodStep(benchmark::State& state)
{
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const std::shared_ptr<KesaData> data = testsupport::tenYearDocument(5000, kNow);
    DashboardViewController dashboard(data, [] { return kNow; });
    dashboard.view()->resize(1200, 800);
    const std::optional<platform::Date> ends[] = {platform::Date(kNow.timeIntervalSinceReferenceDate - 40 * 86400.0),
                                                  platform::Date(kNow.timeIntervalSinceReferenceDate - 75 * 86400.0)};
    size_t step = 0;
    benchgoal::StepGoal goal(state, 100);
    for (auto _ : state) dashboard.updateActivityInfoWithToDate(ends[step++ % 2], 0, true);
}

void StatusMessageOfAFilter(benchmark::State& state)
{
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const std::shared_ptr<KesaData> data = testsupport::tenYearDocument(10000, kNow);
    const KesaDataStatusSummaries summaries(*data);
    const auto filter = platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("date"), platform::ComparisonPredicate::Operator::GreaterThanOrEqualTo,
        platform::Value(platform::Date(kNow.timeIntervalSinceReferenceDate - 5 * 365 * 86400.0)));
    benchgoal::StepGoal goal(state, 10);
    for (auto _ : state) benchmark::DoNotOptimize(summaries.activityStatusMessageWithFilter(filter, 2));
}

BENCHMARK(PeriodStep)->Unit(benchmark::kMillisecond);
BENCHMARK(StatusMessageOfAFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
