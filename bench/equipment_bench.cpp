// The equipment window and the activity's equipment picker on a document of 500 items and 10,000
// activities: opening the window (sidebar trees, tiles view bound, filtered, sorted, first screen
// drawn), a group selection's filter with the status recount, and opening the picker (scope bar,
// mini tiles, sizes, selection from the activity, drawn). Goals: 100 ms, 16 ms, 16 ms. CPU time;
// run pinned (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "src/app/views/ActivityEquipmentViewController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 500;
constexpr int kActivities = 10000;

// Items of three brands and types, every activity using two of them.
struct EquipmentDocument {
    std::shared_ptr<KesaData> data = browsefixture::document(kActivities, 4);
    EquipmentDocument()
    {
        static const char* const types[] = {"Running", "Biking", "Swimming"};
        for (int i = 0; i < kItems; ++i) {
            auto item = Equipment::equipmentNamed(QStringLiteral("Item %1").arg(i));
            item->setBrand(QStringLiteral("Brand %1").arg(i % 7));
            item->setActivityTypeId(QString::fromLatin1(types[i % 3]));
            item->setRetired(i % 9 == 0);
            data->equipment()->addEquipment(item);
        }
        const auto& items = data->equipment()->items();
        for (size_t a = 0; a < data->activities().size(); ++a)
            data->activities()[a]->setEquipmentIds(
                QStringList{items[a % items.size()]->uniqueId(), items[(a * 7) % items.size()]->uniqueId()});
        data->equipment()->makeGroups();
    }
};

void BM_OpenEquipmentWindow(benchmark::State& state)
{
    EquipmentDocument doc;
    benchgoal::StepGoal goal(state, 100.0);
    for (auto _ : state) {
        auto controller = std::make_unique<KesaEquipmentWindowController>(doc.data, doc.data->preferences());
        controller->window()->resize(1000, 640);
        controller->window()->show();
        controller->window()->repaint();
        goal.pauseTiming();
        controller.reset();
        QCoreApplication::processEvents();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenEquipmentWindow)->Unit(benchmark::kMillisecond);

void BM_GroupSelectionFilterAndStatus(benchmark::State& state)
{
    EquipmentDocument doc;
    KesaEquipmentWindowController controller(doc.data, doc.data->preferences());
    controller.window()->resize(1000, 640);
    controller.window()->show();
    const platform::PredicatePtr brand = platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("brand"), platform::ComparisonPredicate::Operator::EqualTo, platform::Value(QStringLiteral("Brand 3")));
    bool narrow = false;
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        narrow = !narrow;
        controller.applyFilter(narrow ? brand : nullptr);
        controller.window()->repaint();
    }
}
BENCHMARK(BM_GroupSelectionFilterAndStatus)->Unit(benchmark::kMillisecond);

void BM_OpenEquipmentPicker(benchmark::State& state)
{
    EquipmentDocument doc;
    const ActivityPtr activity = doc.data->activities().front();
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        ActivityEquipmentViewController picker(doc.data->equipment(), activity, doc.data->preferences());
        picker.view()->show();
        picker.view()->repaint();
        goal.pauseTiming();
        picker.view()->hide();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenEquipmentPicker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tilesheet::useMetricUnits();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
