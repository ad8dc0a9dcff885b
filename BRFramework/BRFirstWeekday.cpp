/*
 * Holds the weekday in an atomic and applies it to the current calendar on each request.
 */
#include "BRFramework/BRFirstWeekday.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_customFirstWeekDay{0};
}

uint64_t customFirstWeekDay()
{
    // Relaxed order is enough, as the number publishes no other data.
    return g_customFirstWeekDay.load(std::memory_order_relaxed);
}

void setCustomFirstWeekDay(uint64_t weekday)
{
    g_customFirstWeekDay.store(weekday, std::memory_order_relaxed);
}

platform::Calendar currentCalendarWithCustomFirstWeekDay()
{
    platform::Calendar calendar = platform::Calendar::current();
    const uint64_t weekday = customFirstWeekDay();
    if (weekday >= 1 && weekday <= 7) calendar.setFirstWeekday(int(weekday));
    return calendar;
}
