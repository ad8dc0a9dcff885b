#pragma once

// A calendar unit's surroundings for tests: pinned locale, zone and first weekday, and a text
// measurer of fixed widths (6 points a character, 12 high) so that layout does not depend on the
// machine's fonts. The host and delegate come from the calendar scene.

#include "BRFramework/BRDateRangeFormatter.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "tests/scenes/CalendarUnitScene.h"

#include <memory>

namespace calendartest {

using namespace calendarscene;

inline const platform::TimeZone& berlin()
{
    static const platform::TimeZone zone = *platform::TimeZone::fromName(QStringLiteral("Europe/Berlin"));
    return zone;
}

// Noon of a day in Berlin.
inline platform::Date day(int year, int month, int dayOfMonth, int hour = 12)
{
    platform::Calendar calendar(berlin());
    return *calendar.dateFromComponents({.year = year, .month = month, .day = dayOfMonth, .hour = hour});
}

// Pins the current locale (en_US) and the default zone (Berlin) while it lives.
class PinnedEnvironment {
public:
    PinnedEnvironment()
    {
        platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
        platform::TimeZone::setDefaultZone(berlin());
    }
    ~PinnedEnvironment()
    {
        platform::TimeZone::resetDefaultZone();
        platform::Locale::resetCurrent();
    }
};

inline BRCalendarFormatters formatters(int firstWeekday = 1)
{
    auto calendar = std::make_shared<platform::Calendar>(berlin(), platform::Locale(QStringLiteral("en_US")));
    calendar->setFirstWeekday(firstWeekday);
    return {calendar, std::make_shared<platform::DateFormatter>(platform::Locale(QStringLiteral("en_US")), berlin()),
            std::make_shared<BRDateRangeFormatter>()};
}

inline platform::Size fixedMeasure(const QString& text, const platform::TextAttributes&)
{
    return {6.0 * text.size(), 12.0};
}

} // namespace calendartest
