// A calendar unit comes into view whenever the user scrolls to another week or month: the unit is
// made, its days are laid out and every layer of it is drawn once. These are the costs of a week
// unit with items on a 2x screen: drawing its seven day layers (and its own header layer), and the
// whole entry of a new unit.
#include "bench/GuiBenchMain.h"
#include "tests/scenes/CalendarUnitScene.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kScale = 2.0;
const platform::Size kWeekSize{640, 150};

// Every layer of the unit drawn into an image of its own at the scale, as the compositor keeps them.
void drawAllLayers(BRCalendarUnitController& unit)
{
    benchmark::DoNotOptimize(calendarscene::drawLayer(unit, *unit.layer(), kScale));
    for (const auto& day : unit.dayLayers()) benchmark::DoNotOptimize(calendarscene::drawLayer(unit, *day, kScale));
}

void BM_WeekUnitDrawsItsLayers(benchmark::State& state)
{
    auto scene = calendarscene::makeScene(BRCalendarDisplayModeWeek, kWeekSize, platform::Date::now(), false, kScale);
    for (auto _ : state) drawAllLayers(*scene->unit);
    state.counters["items"] = double(scene->delegate.drawn.size()) / double(state.iterations());
}
BENCHMARK(BM_WeekUnitDrawsItsLayers)->Unit(benchmark::kMicrosecond);

void BM_WeekUnitEntersTheView(benchmark::State& state)
{
    const platform::Date now = platform::Date::now();
    auto scene = calendarscene::makeScene(BRCalendarDisplayModeWeek, kWeekSize, now, false, kScale);
    int week = 0;
    for (auto _ : state) {
        // The weeks of the sample items' month, in turn.
        const platform::Date reference = now.dateByAddingTimeInterval((week++ % 4 - 2) * 7 * 86400.0);
        drawAllLayers(*scene->makeUnit(BRCalendarDisplayModeWeek, kWeekSize, reference, kScale));
    }
}
BENCHMARK(BM_WeekUnitEntersTheView)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen(argc, argv); }
