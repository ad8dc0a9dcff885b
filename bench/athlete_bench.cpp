// The athlete's log on screen: a sort change of a 5,000-entry log table (the header click, the
// controller's new order and the table drawn once), and opening the athlete popover over a log of
// 2,000 entries (view, fields, the chart of the last year set up, laid out and drawn once).
// Goals: the sort change within a 16 ms frame, opening <= 50 ms. CPU time; run pinned
// (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/AthleteHistoryTableViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/Units.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A document whose athlete logged one entry a day up to yesterday, weights and heart rates
// wandering.
std::shared_ptr<KesaData> loggedDocument(int days)
{
    auto data = std::make_shared<KesaData>();
    KesaAthlete& athlete = *data->athlete();
    athlete.setSize(1.78);
    const double now = platform::Date::now().timeIntervalSinceReferenceDate;
    for (int i = days; i >= 1; --i) {
        const double wave = std::sin(i * 0.05);
        auto entry = athlete.addItemToHistoryForDate(platform::Date(now - i * 86400.0), 72.0 + 2.5 * wave, 48.0 + 3.0 * wave,
                                                     186.0, 52.0 + wave, false);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyBodyFatPercent, 15.0 + wave);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyCalorieIntake, 2400.0 + 200.0 * wave);
    }
    return data;
}

struct BenchSettings {
    platform::UserDefaults defaults{QDir::tempPath() + QStringLiteral("/athlete_bench_defaults.plist"), 0};
    AppPreferences app{defaults};
    BenchSettings() { app.setUnitOptions(kUnitOptionsAllMetric); }
};

void BM_SortChangeOf5000EntryLog(benchmark::State& state)
{
    BenchSettings settings;
    const auto data = loggedDocument(5000);
    AthleteHistoryTableViewController table(data, std::make_shared<KesaDocumentPreferences>(), &settings.app);
    table.setItems(data->athlete()->weightHistory());
    QWidget window;
    window.resize(900, 700);
    table.view()->setParent(&window);
    table.view()->setGeometry(0, 0, 900, 700);
    window.show();
    window.repaint();
    QHeaderView* header = table.historyTable()->horizontalHeader();
    const int sections[] = {table.historyModel()->columnWithIdentifier(QStringLiteral("weight")),
                            table.historyModel()->columnWithIdentifier(QStringLiteral("restingHeartrate")),
                            table.historyModel()->columnWithIdentifier(QStringLiteral("date"))};
    int round = 0;
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        header->setSortIndicator(sections[round % 3], round % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        window.repaint();
        ++round;
    }
}
BENCHMARK(BM_SortChangeOf5000EntryLog)->Unit(benchmark::kMillisecond);

void BM_OpenAthletePopoverWith2000Entries(benchmark::State& state)
{
    BenchSettings settings;
    const auto data = loggedDocument(2000);
    // The log's sorted cache is made once per document, as after the first look in the program.
    data->athlete()->sortedWeightHistory();
    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) {
        AthleteDetailsViewController details(QString::fromLatin1(AthleteDetailsViewController::kDetailsForm), data, &settings.app);
        QWidget* view = details.view();
        view->show();
        view->repaint();
        benchmark::DoNotOptimize(details.chartUpdates());
        goal.pauseTiming();
        view->hide();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenAthletePopoverWith2000Entries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
