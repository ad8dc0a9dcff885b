// A document window over 10,000 activities (list display, newest selected), offscreen at twice the
// scale:
//   FocusModeHideFrame   one frame of focus mode hiding sidebar and browser: the stepped clock moves
//                        one 1/60 s frame on (the split view's layout pass) and the window paints
//                        (goal: one 16 ms frame);
//   StatusTextForAFilter the window's status text for a date filter over the 10,000 activities, the
//                        selection holding one activity (goal 20 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/BenchLargeDocument.h"
#include "bench/GuiBenchMain.h"
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/SteppedClock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct LargeWindow {
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::unique_ptr<KesaWindowController> window;

    explicit LargeWindow(testsupport::SteppedClock& clock)
    {
        data->preferences()->setDisplayMode(KesaWindowController::List);
        std::vector<ActivityPtr> activities;
        for (int i = 0; i < benchdocument::kActivities; ++i) activities.push_back(benchdocument::dailyActivity(i));
        data->addActivitiesNotUndoable(activities);
        AppPreferences::sharedPreferences().setSelectMostRecentActivityAfterLaunch(true);
        window = std::make_unique<KesaWindowController>(data, [] { return true; });
        window->window()->resize(1400, 900);
        window->window()->show();
        clock.advance(1.0);
        QCoreApplication::processEvents();
    }
};

void FocusModeHideFrame(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    KesaWindowController& window = *scene.window;
    benchgoal::StepGoal goal(state, 16);
    for (auto _ : state) {
        if (!window.multiSplitView()->isAnimatingAreas()) {
            // Back out of focus mode and into it again, outside the figure.
            goal.pauseTiming();
            if (window.panes().activityFocusMode()) {
                window.panes().toggleFocusMode();
                clock.advance(KesaWindowFeatures::kFocusModeDuration + kFrame);
            }
            window.panes().toggleFocusMode();
            if (!window.panes().activityFocusMode()) state.SkipWithError("focus mode did not start");
            goal.resumeTiming();
        }
        clock.advance(kFrame);
        window.window()->repaint();
    }
}

void StatusTextForAFilter(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    KesaWindowController& window = *scene.window;
    const auto filter = platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("date"), platform::ComparisonPredicate::Operator::GreaterThanOrEqualTo,
        platform::Value(platform::Date(600000000.0 + 5000 * 86400.0)));
    benchgoal::StepGoal goal(state, 20);
    for (auto _ : state) window.panes().updateStatusAnimated(false, filter);
    if (window.panes().statusText().isEmpty()) state.SkipWithError("no status text");
}

BENCHMARK(FocusModeHideFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(StatusTextForAFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The window is drawn at twice the scale.
    return benchmain::runDocumentWindowsOffscreen<QApplication>(argc, argv, core_store::registerArchiveClasses, "2");
}
