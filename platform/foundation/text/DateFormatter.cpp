/*
 * Turns dates into text and back through one ICU format object, which is built from a pattern, a
 * locale and a time zone. The pattern comes from the caller, from a pair of styles or from a
 * template; the setters store their setting and, but for the zone, have the format built anew. A
 * mutex in each formatter guards that format and the weekday names kept beside it, while the
 * pattern generators shared by all formatters have a lock of their own.
 */
#include "platform/foundation/text/DateFormatter.h"

#include "platform/foundation/text/IcuSupport.h"

#include <cmath>
#include <map>
#include <string>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace platform {

namespace {

// Serves the time style as well as the date style. None becomes kNone, with which ICU leaves that
// half out of the pattern.
icu::DateFormat::EStyle icuDateStyle(DateFormatter::Style style)
{
    switch (style) {
    case DateFormatter::Style::Short: return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long: return icu::DateFormat::kLong;
    case DateFormatter::Style::Full: return icu::DateFormat::kFull;
    case DateFormatter::Style::None: break;
    }
    return icu::DateFormat::kNone;
}

// Has ICU make its own format for the styles and reads the pattern back from it, so that styles
// and fixed patterns both end as a text that rebuild() can use.
QString patternForStyles(DateFormatter::Style dateStyle, DateFormatter::Style timeStyle, const Locale& locale)
{
    if (dateStyle == DateFormatter::Style::None && timeStyle == DateFormatter::Style::None) return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuDateStyle(dateStyle), icuDateStyle(timeStyle), locale.icuLocale()));
    // Only SimpleDateFormat can tell its pattern. The cast also gives null when the factory
    // returned null, so one test covers both.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return icusupport::toQString(pattern);
}

// Pattern generators are costly to make; one per locale is kept. getBestPattern changes the
// generator's state, hence the lock.
std::mutex gPatternGeneratorMutex;
std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> gPatternGenerators;

QStringList makeWeekdaySymbols(const Locale& locale, icu::DateFormatSymbols::DtContextType context,
                               icu::DateFormatSymbols::DtWidthType width)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale.icuLocale(), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, context, width);
    QStringList list;
    // ICU's array starts with an empty entry so that index 1 is Sunday.
    for (int32_t i = 1; i < count; ++i) list.append(icusupport::toQString(names[i]));
    return list;
}

} // namespace

// The mutex lives on the heap because a std::mutex cannot be moved and the formatter can. No
// format exists until a setter supplies a pattern; until then stringFromDate gives an empty text.
DateFormatter::DateFormatter(const Locale& locale, const TimeZone& zone)
    : m_locale(locale), m_zone(zone), m_mutex(std::make_unique<std::mutex>())
{
}

DateFormatter DateFormatter::posix(const QString& pattern, const TimeZone& zone)
{
    DateFormatter formatter(Locale::posix(), zone);
    formatter.setDateFormat(pattern);
    return formatter;
}

// Defaulted here, where SimpleDateFormat is a complete type, as the header only declares it. A
// formatter that was moved from has no mutex left: assign to it or destroy it, but do not format,
// parse or call setters.
DateFormatter::DateFormatter(DateFormatter&& other) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&& other) noexcept = default;
DateFormatter::~DateFormatter() = default;

void DateFormatter::setLocale(const Locale& locale)
{
    m_locale = locale;
    if (m_patternFromStyles) m_pattern = patternForStyles(m_dateStyle, m_timeStyle, m_locale);
    {
        std::lock_guard lock(*m_mutex);
        // The kept names belong to the old locale; the next request makes them anew.
        m_weekdaySymbols = {};
    }
    rebuild();
}

void DateFormatter::setTimeZone(const TimeZone& zone)
{
    m_zone = zone;
    std::lock_guard lock(*m_mutex);
    // The zone has no part in the pattern, so the format need not be rebuilt. Without a format,
    // the stored zone is applied by the next rebuild().
    if (m_format) m_format->setTimeZone(zone.icuTimeZone());
}

void DateFormatter::setDateFormat(const QString& pattern)
{
    m_pattern = pattern;
    // A later setLocale then leaves this pattern alone. The styles keep their values, so a later
    // setTimeStyle combines with the date style set earlier.
    m_patternFromStyles = false;
    rebuild();
}

void DateFormatter::setDateStyle(Style style)
{
    m_dateStyle = style;
    m_patternFromStyles = true;
    m_pattern = patternForStyles(m_dateStyle, m_timeStyle, m_locale);
    rebuild();
}

void DateFormatter::setTimeStyle(Style style)
{
    m_timeStyle = style;
    m_patternFromStyles = true;
    m_pattern = patternForStyles(m_dateStyle, m_timeStyle, m_locale);
    rebuild();
}

void DateFormatter::setLocalizedDateFormatFromTemplate(const QString& templateText)
{
    // The template is resolved once, for the present locale, and is not kept: a later setLocale
    // does not resolve it again.
    setDateFormat(dateFormatFromTemplate(templateText, m_locale));
}

QString DateFormatter::dateFormatFromTemplate(const QString& templateText, const Locale& locale)
{
    std::lock_guard lock(gPatternGeneratorMutex);
    auto& generator = gPatternGenerators[locale.icuLocale().getName()];
    UErrorCode status = U_ZERO_ERROR;
    if (!generator) {
        generator.reset(icu::DateTimePatternGenerator::createInstance(locale.icuLocale(), status));
        if (U_FAILURE(status)) {
            // The map entry stays null, so the next call for this locale tries again.
            generator.reset();
            return {};
        }
    }
    const icu::UnicodeString pattern = generator->getBestPattern(icusupport::toUnicode(templateText), status);
    if (U_FAILURE(status)) return {};
    return icusupport::toQString(pattern);
}

// Builds the new format before taking the lock, so that threads that are formatting wait only for
// the exchange. An empty pattern, or one ICU rejects, leaves no format at all.
void DateFormatter::rebuild()
{
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (!m_pattern.isEmpty()) {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icusupport::toUnicode(m_pattern), m_locale.icuLocale(), status);
        if (U_FAILURE(status)) {
            format.reset();
        } else {
            format->setTimeZone(m_zone.icuTimeZone());
            // A lenient format would roll 30 February over into March. Each new format starts
            // lenient, so this is set at every rebuild.
            format->setLenient(false);
        }
    }
    std::lock_guard lock(*m_mutex);
    m_format = std::move(format);
}

QStringList DateFormatter::weekdaySymbols(WeekdayWidth width) const
{
    std::lock_guard lock(*m_mutex);
    std::optional<QStringList>& kept = m_weekdaySymbols[width];
    if (!kept) {
        using S = icu::DateFormatSymbols;
        // In the order of WeekdayWidth, whose values index this table.
        static const std::pair<S::DtContextType, S::DtWidthType> forms[WeekdayWidthCount] = {
            {S::STANDALONE, S::WIDE}, {S::FORMAT, S::ABBREVIATED}, {S::FORMAT, S::NARROW}, {S::STANDALONE, S::ABBREVIATED}};
        // An empty list after a failure is kept too, until the locale changes.
        kept = makeWeekdaySymbols(m_locale, forms[width].first, forms[width].second);
    }
    return *kept;
}

QStringList DateFormatter::standaloneWeekdaySymbols() const { return weekdaySymbols(StandaloneWide); }
QStringList DateFormatter::shortWeekdaySymbols() const { return weekdaySymbols(FormatAbbreviated); }
QStringList DateFormatter::veryShortWeekdaySymbols() const { return weekdaySymbols(FormatNarrow); }
QStringList DateFormatter::shortStandaloneWeekdaySymbols() const { return weekdaySymbols(StandaloneAbbreviated); }

QString DateFormatter::stringFromDate(Date date) const
{
    // NaN and the infinities have no calendar date.
    if (!std::isfinite(date.timeIntervalSinceReferenceDate)) return {};
    icu::UnicodeString text;
    {
        std::lock_guard lock(*m_mutex);
        if (!m_format) return {};
        m_format->format(icusupport::toUDate(date), text);
    }
    return icusupport::toQString(text);
}

std::optional<Date> DateFormatter::dateFromString(const QString& text) const
{
    const icu::UnicodeString input = icusupport::toUnicode(text);
    icu::ParsePosition position(0);
    UDate millis;
    {
        std::lock_guard lock(*m_mutex);
        if (!m_format) return std::nullopt;
        millis = m_format->parse(input, position);
    }
    // The error index stays at -1 unless parsing fails. The second test refuses trailing text:
    // "2024-01-01x" with "yyyy-MM-dd" stops at 10 of 11 characters.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return icusupport::fromUDate(millis);
}

} // namespace platform
