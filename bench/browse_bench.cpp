// The browsing views on a document of 10,000 activities (tools/browse_demo's fixture), in a window
// of 980 x 640 at 2x: activating the tiles view (bind, filter, sort, first screen drawn), one row of
// tile scrolling with the new tiles drawn, a sort change and a page scroll of the list, and the
// segment tree of 30,000 passes built and rebuilt in place. Goals: activation <= 100 ms, a scroll
// step, sort change and page scroll inside a frame (16 ms), a rebuild <= 50 ms. CPU time; run
// pinned (taskset -c N) as well as free.
#include "bench/GuiBenchMain.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/presentation/browsing/SegmentTreeNode.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// Measures browsing work in two groups. The view benchmarks put a controller in a real window over
// one shared document, activate it and draw it, then time a step together with its repaint;
// scrolling and sorting rely on that first activation and draw. The tree benchmarks need no window
// and work on a second document that has segment passes. Both documents are made on first use and
// kept until the program ends, and they are first asked for outside the timed loops.
const std::shared_ptr<KesaData>& largeDocument()
{
    static const std::shared_ptr<KesaData> data = [] {
        // Part of the one-time initializer, so metric units are set before the document and the
        // views over it are made.
        tilesheet::useMetricUnits();
        return browsefixture::document(10000, 40);
    }();
    return data;
}

// Hosts one view in a window of its own. The document is shared but the preferences are new, so
// settings kept there do not pass from one benchmark to the next.
template <class View> struct Window {
    Window() : view(std::make_unique<View>(largeDocument(), std::make_shared<KesaDocumentPreferences>()))
    {
        window.resize(980, 640);
        // The view gets its parent before the window is shown, so it appears along with it.
        view->view()->setParent(&window);
        view->view()->setGeometry(0, 0, 980, 640);
        window.show();
        // Handles the events that showing the window has queued, so they do not fall into the
        // first timed pass.
        QCoreApplication::processEvents();
    }
    // A repaint happens at once, whereas an update would be queued and could miss the timed step.
    void draw() { window.repaint(); }
    // Declared before the view so that it is destroyed after it; a widget deletes its children,
    // and the controller must go first.
    QWidget window;
    std::unique_ptr<View> view;
};

platform::PredicatePtr longerThan(double metres)
{
    return platform::ComparisonPredicate::keyPathComparison(QStringLiteral("distance"),
                                                            platform::ComparisonPredicate::Operator::GreaterThan,
                                                            platform::Value(metres));
}

void BM_ActivateTilesView(benchmark::State& state)
{
    Window<ActivityCollectionViewController> w;
    for (auto _ : state) {
        w.view->activateView(true, longerThan(4500), std::nullopt);
        w.draw();
        // Deactivating and redrawing happen off the clock, so each pass starts from an inactive
        // view.
        state.PauseTiming();
        w.view->activateView(false, nullptr, std::nullopt);
        w.draw();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActivateTilesView)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRowOfTiles(benchmark::State& state)
{
    Window<ActivityCollectionViewController> w;
    w.view->activateView(true, nullptr, std::nullopt);
    w.draw();
    BRCollectionViewController& grid = w.view->collectionView()->controller();
    const double row = grid.itemSize().height + grid.itemSpacing().height;
    double offset = 0;
    for (auto _ : state) {
        // Starts again at the top when the next row would pass the end: with rows of 300 and a
        // maximum of 1000 the offsets run 300, 600, 900, 0.
        offset = offset + row > grid.scrollOffsetMax() ? 0 : offset + row;
        grid.setScrollOffset(offset);
        w.draw();
    }
}
BENCHMARK(BM_ScrollOneRowOfTiles)->Unit(benchmark::kMillisecond);

void BM_ListSortChange(benchmark::State& state)
{
    Window<ActivityOutlineViewController> w;
    w.view->activateView(true, nullptr, std::nullopt);
    w.draw();
    const int columns[] = {w.view->model()->columnWithIdentifier(QStringLiteral("distance")),
                           w.view->model()->columnWithIdentifier(QStringLiteral("date"))};
    int i = 0;
    for (auto _ : state) {
        // The columns take turns, distance first, so each pass asks for another order than the one
        // in place.
        w.view->outlineView()->header()->setSortIndicator(columns[i++ % 2], Qt::DescendingOrder);
        w.draw();
    }
}
BENCHMARK(BM_ListSortChange)->Unit(benchmark::kMillisecond);

void BM_ListPageScroll(benchmark::State& state)
{
    Window<ActivityOutlineViewController> w;
    w.view->activateView(true, nullptr, std::nullopt);
    w.draw();
    QScrollBar* bar = w.view->outlineView()->verticalScrollBar();
    for (auto _ : state) {
        // Wraps like the tiles: with a page of 400 and a maximum of 1000 the values run 400, 800,
        // 0.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        w.draw();
    }
}
BENCHMARK(BM_ListPageScroll)->Unit(benchmark::kMillisecond);

// Kept apart from the large document because the segment passes are added to the document itself.
const std::shared_ptr<KesaData>& segmentDocument()
{
    static const std::shared_ptr<KesaData> data = [] {
        auto made = browsefixture::document(10000, 2);
        browsefixture::addSegmentPasses(*made, 100, 3);
        return made;
    }();
    return data;
}

platform::ValueArray activityValues(const KesaData& data)
{
    platform::ValueArray values;
    for (const ActivityPtr& activity : data.activities()) values.push_back(platform::Value(activity));
    return values;
}

void BM_SegmentTreeFirstBuild(benchmark::State& state)
{
    const auto& data = segmentDocument();
    const platform::ValueArray activities = activityValues(*data);
    for (auto _ : state) {
        // A new root for each pass makes every build start from an empty tree.
        SegmentTreeNodePtr root = SegmentTreeNode::segmentTreeRootNode();
        SegmentTreeNode::rebuild(*root, activities, *data->segments());
        benchmark::DoNotOptimize(root->items().size());
    }
}
BENCHMARK(BM_SegmentTreeFirstBuild)->Unit(benchmark::kMillisecond);

void BM_SegmentTreeRebuildInPlace(benchmark::State& state)
{
    const auto& data = segmentDocument();
    const platform::ValueArray activities = activityValues(*data);
    SegmentTreeNodePtr root = SegmentTreeNode::segmentTreeRootNode();
    // The first build is done before timing, so the loop meets a tree already filled from the same
    // input.
    SegmentTreeNode::rebuild(*root, activities, *data->segments());
    for (auto _ : state) SegmentTreeNode::rebuild(*root, activities, *data->segments());
}
BENCHMARK(BM_SegmentTreeRebuildInPlace)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, since Qt reads it at startup; the 980 x
    // 640 window then covers 1960 x 1280 pixels.
    qputenv("QT_SCALE_FACTOR", "2");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
