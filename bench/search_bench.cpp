// One character typed into the search field on a document of 10,000 activities (tools/browse_demo's
// fixture) shown as tiles in a window of 980 x 640 at 2x: the text read by the search grammar, the
// predicate handed to the view (AND-ed with a sidebar predicate, as the window does), the
// activities filtered and rearranged, and the tiles drawn. The typed texts alternate between
// "loop 1, d>1" and "loop 1, d>10", so every step changes what is shown. Goal: inside a frame (16 ms).
// CPU time; run pinned (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/Units.h"
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using platform::ComparisonPredicate;
using platform::CompoundPredicate;

void BM_SearchOneTypedCharacter(benchmark::State& state)
{
    tilesheet::useMetricUnits();
    static const std::shared_ptr<KesaData> data = browsefixture::document(10000, 40);
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    QWidget window;
    window.resize(980, 640);
    ActivityCollectionViewController view(data, preferences);
    view.view()->setParent(&window);
    view.view()->setGeometry(0, 0, 980, 640);
    window.show();
    // The sidebar's part of the window's filter: every activity with a distance.
    const platform::PredicatePtr sidebar = ComparisonPredicate::keyPathComparison(QStringLiteral("distance"), ComparisonPredicate::Operator::GreaterThan,
                                                                platform::Value(0.0));
    KesaSearchController search(
        preferences,
        [&](platform::PredicatePtr predicate) {
            view.setFilterPredicate(predicate ? platform::PredicatePtr(CompoundPredicate::andPredicate({predicate, sidebar})) : sidebar);
        },
        [] { return int64_t(kUnitOptionsAllMetric); });
    view.activateView(true, sidebar, std::nullopt);
    window.repaint();
    const QString texts[] = {QStringLiteral("loop 1, d>1"), QStringLiteral("loop 1, d>10")};
    int typed = 0;
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        search.searchField()->setSearchTextAndSendAction(texts[typed++ % 2]);
        window.repaint();
    }
    state.counters["shown"] = double(view.currentObjectCollection().size());
}
BENCHMARK(BM_SearchOneTypedCharacter)->Unit(benchmark::kMillisecond);

// The grammar and the filter alone, over the same activities: what the step above spends before
// the view rearranges and draws.
void BM_SearchTextFilterOnly(benchmark::State& state)
{
    tilesheet::useMetricUnits();
    const std::shared_ptr<KesaData> data = browsefixture::document(10000, 2);
    std::vector<platform::Value> activities;
    for (const ActivityPtr& activity : data->activities())
        activities.emplace_back(std::static_pointer_cast<platform::Object>(activity));
    const KesaSearchFilterPredicateProducer producer(kUnitOptionsAllMetric);
    const QString texts[] = {QStringLiteral("loop 1, d>1"), QStringLiteral("loop 1, d>10")};
    int typed = 0;
    size_t shown = 0;
    for (auto _ : state) {
        const platform::PredicatePtr predicate = producer.predicateForSearchFilter(texts[typed++ % 2]);
        shown = 0;
        for (const platform::Value& activity : activities) shown += predicate->evaluateWithObject(activity) ? 1 : 0;
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_SearchTextFilterOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
