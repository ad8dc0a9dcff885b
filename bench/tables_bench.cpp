// Cost of sorting a 10,000-row list shown in a table, as a click on a column header does: the
// controller arranges the objects again, the item model turns the new order into one layout
// change (rows moved by identity, persistent indexes and the selection carried along), and the
// view's selection model follows. The sort alternates between two keys so each iteration moves
// every row. Goal: well within a 16 ms frame.
#include "bench/GuiBenchMain.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/ItemSelectionBinding.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kRows = 10000;

class Row : public Observable {
public:
    Row(int number, double distance) : m_number(number), m_distance(distance) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("number", &Row::number)
                                               .property("distance", &Row::distance);
        return table;
    }
    int number() const { return m_number; }
    double distance() const { return m_distance; }

private:
    int m_number;
    double m_distance;
};

// range(0): 1 with a table view on the model (resized, not shown), 0 with the selection model only.
void BM_SortChangeThroughTheItemModel(benchmark::State& state)
{
    auto controller = std::make_shared<ArrayController>();
    ValueArray rows;
    for (int i = 0; i < kRows; ++i) rows.push_back(Value(std::make_shared<Row>(i, double((i * 7919) % kRows))));
    controller->setContent(std::move(rows));
    ArrayControllerItemModel model(controller);
    model.setColumns({{"number", "No.", "number"}, {"distance", "Distance", "distance"}});
    QTableView view;
    if (state.range(0)) {
        view.setModel(&model);
        view.resize(800, 600);
    }
    QItemSelectionModel& selection = state.range(0) ? *view.selectionModel() : *new QItemSelectionModel(&model, &model);
    new ItemSelectionBinding(&model, &selection);
    controller->setSelectionIndexes({3, 500, 9000});
    bool byDistance = false;
    for (auto _ : state) {
        byDistance = !byDistance;
        controller->setSortKeys({{byDistance ? QStringLiteral("distance") : QStringLiteral("number"), true}});
        benchmark::DoNotOptimize(selection.selectedRows().size());
    }
}
BENCHMARK(BM_SortChangeThroughTheItemModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
