// The calendar view's frame budget: binding ten years of items (about 5,200) to a laid-out
// calendar and laying out the units it shows must fit one 16 ms frame; a scroll step that brings
// one new week into view (moved, made or reused, and its layers drawn at 2x) must take no more
// than 8 ms. Headless: the controller with a fixed frame, layers drawn as the compositor would.
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/calendar/BRCalendarController.h"
#include "bench/GuiBenchMain.h"
#include "platform/layers/Transaction.h"
#include "tests/scenes/CalendarUnitScene.h"
#include "tests/scenes/CalendarViewFixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kScale = 2.0;
const platform::Rect kFrame(0, 0, 720, 900);

// Draws every layer of the shown units that asks for it, at the scale, as the host would.
void drawWaitingLayers(BRCalendarController& calendar)
{
    platform::Transaction::flush();
    for (const auto& unit : calendar.units()) {
        for (platform::Layer* layer : {unit->layer().get()}) {
            if (!layer->needsDisplay()) continue;
            benchmark::DoNotOptimize(calendarscene::drawLayer(*unit, *layer, kScale));
            layer->clearNeedsDisplay();
        }
        for (const auto& day : unit->dayLayers()) {
            if (!day->needsDisplay()) continue;
            benchmark::DoNotOptimize(calendarscene::drawLayer(*unit, *day, kScale));
            day->clearNeedsDisplay();
        }
    }
}

struct Calendar {
    std::shared_ptr<BRCalendarPreferences> preferences = std::make_shared<BRCalendarPreferences>();
    std::shared_ptr<BRCalendarController> controller = std::make_shared<BRCalendarController>(preferences);
    calendarview::TileDelegate delegate;

    Calendar()
    {
        controller->setDelegate(&delegate);
        controller->setReferenceDate(platform::Date::now());
        controller->setFrame(kFrame);
    }
    ~Calendar() { controller->setDelegate(nullptr); }
};

void BM_BindTenYearsAndLayOut(benchmark::State& state)
{
    const platform::Date now = platform::Date::now();
    auto content = std::make_shared<BRArrayController>();
    content->setContent(calendarview::tenYearsOfItems(currentCalendarWithCustomFirstWeekDay(), now));
    for (auto _ : state) {
        state.PauseTiming();
        auto calendar = std::make_unique<Calendar>();
        state.ResumeTiming();
        calendar->controller->bind(QStringLiteral("content"), content, QStringLiteral("arrangedObjects"));
        calendar->controller->layoutUnits();
        state.PauseTiming();
        calendar.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(content->arrangedObjects().size());
}
BENCHMARK(BM_BindTenYearsAndLayOut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollStepBringsOneWeekIntoView(benchmark::State& state)
{
    const platform::Date now = platform::Date::now();
    auto content = std::make_shared<BRArrayController>();
    content->setContent(calendarview::tenYearsOfItems(currentCalendarWithCustomFirstWeekDay(), now));
    Calendar calendar;
    calendar.controller->bind(QStringLiteral("content"), content, QStringLiteral("arrangedObjects"));
    const auto restart = [&] {
        calendar.controller->setReferenceDate(now.dateByAddingTimeInterval(-5 * 365 * 86400.0));
        drawWaitingLayers(*calendar.controller);
    };
    restart();
    int steps = 0;
    for (auto _ : state) {
        // One unit height up: the top week leaves and the next one comes in at the bottom.
        const double height = calendar.controller->units().front()->frame().size.height + 1;
        calendar.controller->addToScrollOffset(height);
        drawWaitingLayers(*calendar.controller);
        if (++steps % 200 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScrollStepBringsOneWeekIntoView)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen(argc, argv); }
