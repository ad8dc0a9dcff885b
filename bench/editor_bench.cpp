// The activity details editor on 500 selected activities: opening it (model, binding table, every
// widget filled, laid out and drawn once) and one field written to all 500 in one undo group
// (through the selection proxy, with the store observing and recording every activity).
// Goals: opening <= 100 ms, the write <= 50 ms. CPU time; run pinned (taskset -c N) as well as
// free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "src/app/views/ActivityDetailsViewController.h"
#include "src/presentation/browsing/ActivityDetailsModel.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kActivities = 500;

struct EditedDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = browsefixture::document(kActivities, 40);
    EditedDocument()
    {
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        // The shared zone list is made once per process, as in the program.
        ActivityDetailsModel::timeZoneChoices();
    }
};

void BM_OpenEditorOn500Activities(benchmark::State& state)
{
    EditedDocument doc;
    benchgoal::StepGoal goal(state, 100.0);
    for (auto _ : state) {
        QWidget window;
        ActivityDetailsViewController editor(*doc.data, doc.data->activities(), &window);
        window.resize(680, 500);
        editor.view()->resize(680, 500);
        window.show();
        window.repaint();
        goal.pauseTiming();
        window.hide();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenEditorOn500Activities)->Unit(benchmark::kMillisecond);

void BM_WriteOneFieldTo500Activities(benchmark::State& state)
{
    EditedDocument doc;
    ActivityDetailsModel model(*doc.data, doc.data->activities());
    // Observed as the editor's bindings observe it.
    auto observation = model.selection()->observeKeyPath(QStringLiteral("location"), [&model] {
        benchmark::DoNotOptimize(model.selection()->valueForKeyPath(QStringLiteral("location")));
    });
    int round = 0;
    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) {
        model.selection()->setValueForKeyPath(platform::Value(QStringLiteral("Harbour %1").arg(++round)),
                                              QStringLiteral("location"));
        goal.pauseTiming();
        doc.undo.removeAllActions();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_WriteOneFieldTo500Activities)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tilesheet::useMetricUnits();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
