/*
 * Writes two dates as one text that names a shared month or year only once. The calendar fields of
 * both dates decide which pattern each end gets, a localized text joins the ends, and the result
 * is set into the locale's pattern with the year. All formatting goes through one member formatter
 * whose pattern is changed on each call.
 */
#include "BRFramework/BRDateRangeFormatter.h"

#include "BRFramework/BRFirstWeekday.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

using platform::Calendar;
using platform::Date;
using platform::DateFormatter;

BRDateRangeFormatter::BRDateRangeFormatter()
    : m_formatter(platform::Locale::current(), platform::TimeZone::defaultZone())
{
}

QString BRDateRangeFormatter::stringFromDate(Date date, const QString& format)
{
    // The pattern stays set on the shared formatter, so each use has to set its own first.
    m_formatter.setDateFormat(format);
    return m_formatter.stringFromDate(date);
}

QString BRDateRangeFormatter::concatenateDatePart(const QString& first, const QString& second) const
{
    return platform::format(platform::localized(QStringLiteral("BRDateRangeFormatter:concat:%@%@")), first, second);
}

QString BRDateRangeFormatter::rangeStringFromDate(Date from, Date to, const Calendar& calendar, bool shortForm)
{
    const platform::Locale locale = m_formatter.locale();
    const auto pattern = [&locale](const char* templateText) {
        return DateFormatter::dateFormatFromTemplate(QLatin1String(templateText), locale);
    };
    const QString dayPattern = pattern("d");
    const QString dayMonthPattern = pattern(shortForm ? "dMMM" : "dMMMM");
    const QString dayMonthYearPattern = pattern(shortForm ? "dMMMy" : "dMMMMy");
    const QString fullPattern = shortForm ? pattern("dMy") : dayMonthYearPattern;

    const Calendar::Units units = Calendar::Year | Calendar::Month | Calendar::Day;
    const platform::DateComponents a = calendar.components(units, from);
    const platform::DateComponents b = calendar.components(units, to);

    // The second test guards the replacement further down, which needs the day-and-month pattern
    // word for word inside the full one, as "MMMM d" is in "MMMM d, y". Otherwise both ends are
    // written in full.
    if (a.year != b.year || !dayMonthYearPattern.contains(dayMonthPattern))
        return concatenateDatePart(stringFromDate(from, fullPattern), stringFromDate(to, fullPattern));

    const qsizetype dayPosition = dayMonthPattern.indexOf(dayPattern);
    QString first, second;
    if (a.month != b.month || dayPosition < 0) {
        first = stringFromDate(from, dayMonthPattern);
        second = stringFromDate(to, dayMonthPattern);
    } else if (dayPosition == 0) { // the day comes first in this locale
        first = stringFromDate(from, dayPattern);
        second = stringFromDate(to, dayMonthPattern);
    } else {
        // With "MMMM d", 1 to 5 May gives "May 1" and "5".
        first = stringFromDate(from, dayMonthPattern);
        second = stringFromDate(to, dayPattern);
    }
    const QString range = concatenateDatePart(first, second);

    // The year and the locale's separators around day and month come from the full pattern, with
    // the day-and-month part standing in as a placeholder.
    static const QString placeholder = QStringLiteral("$$$$$");
    QString yearPattern = dayMonthYearPattern;
    // "MMMM d, y" becomes "$$$$$, y". The range goes in only after formatting, since its letters
    // would otherwise be read as pattern fields. Either date could supply the year, as both share
    // it here.
    yearPattern.replace(dayMonthPattern, placeholder);
    return stringFromDate(to, yearPattern).replace(placeholder, range);
}

QString BRDateRangeFormatter::rangeStringFromDate(Date from, Date to)
{
    return rangeStringFromDate(from, to, currentCalendarWithCustomFirstWeekDay(), false);
}
