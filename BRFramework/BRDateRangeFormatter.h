#pragma once

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/DateFormatter.h"

#include <QString>

// Localized texts of date ranges that name a repeated month and year once: "March 1 – 5, 2014",
// "March 30 – April 2, 2014", "December 30, 2013 – January 2, 2014" in English; "1 – 5 March
// 2014" in a locale that writes the day first. The text between the two parts is the localized
// text "BRDateRangeFormatter:concat:%@%@".
//
// The owned formatter (current locale, default time zone) is reconfigured before every use: one
// instance belongs to one thread at a time.
class BRDateRangeFormatter {
public:
    BRDateRangeFormatter();

    // The date written with the pattern.
    QString stringFromDate(platform::Date date, const QString& format);
    // The two parts joined by the localized concatenation format.
    QString concatenateDatePart(const QString& first, const QString& second) const;

    // The range from `from` to `to`; year, month and day are taken in the calendar. The short form
    // uses abbreviated months, and numeric dates across years.
    QString rangeStringFromDate(platform::Date from, platform::Date to, const platform::Calendar& calendar,
                                bool shortForm = false);
    // The long form in currentCalendarWithCustomFirstWeekDay().
    QString rangeStringFromDate(platform::Date from, platform::Date to);

private:
    platform::DateFormatter m_formatter;
};
