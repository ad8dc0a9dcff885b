#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace platform {

// Dates to texts and back with ICU date patterns ("yyyy-MM-dd HH:mm:ss xxxx"): either a fixed
// pattern or the locale's pattern for a date and a time style. Parsing is strict: the whole text
// must match and impossible dates (30 February) fail.
//
// Threads: stringFromDate and dateFromString may be called from several threads at once; the
// setters change the shared configuration, so an instance that is being configured belongs to
// one thread at a time (as does one whose pattern is replaced before each use).
class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    explicit DateFormatter(const Locale& locale = Locale::current(), const TimeZone& zone = TimeZone::defaultZone());
    // A fixed pattern with the POSIX locale: texts for machines, independent of the user's locale.
    static DateFormatter posix(const QString& pattern, const TimeZone& zone = TimeZone::utc());
    DateFormatter(DateFormatter&& other) noexcept;
    DateFormatter& operator=(DateFormatter&& other) noexcept;
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;
    ~DateFormatter();

    Locale locale() const { return m_locale; }
    void setLocale(const Locale& locale); // a pattern from styles follows the new locale
    TimeZone timeZone() const { return m_zone; }
    void setTimeZone(const TimeZone& zone);

    QString dateFormat() const { return m_pattern; }
    void setDateFormat(const QString& pattern);
    Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style);
    Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style);
    // Sets the pattern to the locale's best pattern for the template (see dateFormatFromTemplate).
    void setLocalizedDateFormatFromTemplate(const QString& templateText);

    // The locale's pattern holding the fields of the template: "dMMM" gives "MMM d" in en_US and
    // "d. MMM" in de_DE. Empty when ICU cannot make one.
    static QString dateFormatFromTemplate(const QString& templateText, const Locale& locale);

    // The locale's weekday names, Sunday first (seven entries): "Monday" standalone; "Mon" short;
    // "M" very short; "Mon" as standalone short (the form a name takes on its own, as in a column
    // heading). Empty when ICU has none for the locale. Made once per locale and kept.
    QStringList standaloneWeekdaySymbols() const;
    QStringList shortWeekdaySymbols() const;
    QStringList veryShortWeekdaySymbols() const;
    QStringList shortStandaloneWeekdaySymbols() const;

    QString stringFromDate(Date date) const;
    std::optional<Date> dateFromString(const QString& text) const;

private:
    void rebuild();
    enum WeekdayWidth { StandaloneWide, FormatAbbreviated, FormatNarrow, StandaloneAbbreviated, WeekdayWidthCount };
    QStringList weekdaySymbols(WeekdayWidth width) const;

    Locale m_locale;
    TimeZone m_zone;
    QString m_pattern;
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    bool m_patternFromStyles = false;
    mutable std::unique_ptr<std::mutex> m_mutex;
    std::unique_ptr<icu::SimpleDateFormat> m_format;
    // The weekday names of m_locale by width, made on first use (under m_mutex).
    mutable std::array<std::optional<QStringList>, WeekdayWidthCount> m_weekdaySymbols;
};

} // namespace platform
