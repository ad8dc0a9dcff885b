/*
 * Formats and parses numbers through one ICU DecimalFormat that is derived from the stored
 * settings. The setters for style, locale, currency, digits, grouping and rounding store their
 * value and call rebuild(), which makes a fresh format and swaps it in under the mutex.
 * Formatting, parsing and the digit and grouping getters use that format under the same mutex. If
 * ICU supplies no decimal format, texts come out empty, parsing gives nothing and those getters
 * return 0 or false.
 */
#include "platform/foundation/text/NumberFormatter.h"

#include "platform/foundation/text/IcuSupport.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/parsepos.h>

namespace platform {

namespace {

constexpr long long kFormattingError = 2048;

icu::DecimalFormat::ERoundingMode icuRoundingMode(NumberFormatter::RoundingMode mode)
{
    switch (mode) {
    case NumberFormatter::RoundingMode::Ceiling: return icu::DecimalFormat::kRoundCeiling;
    case NumberFormatter::RoundingMode::Floor: return icu::DecimalFormat::kRoundFloor;
    case NumberFormatter::RoundingMode::Down: return icu::DecimalFormat::kRoundDown;
    case NumberFormatter::RoundingMode::Up: return icu::DecimalFormat::kRoundUp;
    case NumberFormatter::RoundingMode::HalfDown: return icu::DecimalFormat::kRoundHalfDown;
    case NumberFormatter::RoundingMode::HalfUp: return icu::DecimalFormat::kRoundHalfUp;
    // HalfEven shares the final return, so that every path through the function returns a mode.
    case NumberFormatter::RoundingMode::HalfEven: break;
    }
    return icu::DecimalFormat::kRoundHalfEven;
}

// Puts the explicitly set bounds over the style's, keeping minimum <= maximum. An explicit value
// wins over a style value; between two explicit values the setters already keep the order.
void numberDigitBounds(std::optional<int> setMin, std::optional<int> setMax, int styleMin, int styleMax, int& min,
                       int& max)
{
    min = setMin.value_or(styleMin);
    max = setMax.value_or(styleMax);
    if (min > max) {
        // Only a maximum was set, so the minimum gives way: style limits 2 to 2 with a maximum of
        // 1 become 1 to 1. Otherwise the maximum gives way: limits 0 to 3 with a minimum of 5
        // become 5 to 5.
        if (setMax && !setMin)
            min = max;
        else
            max = min;
    }
}

} // namespace

NumberFormatter::NumberFormatter(Style style, const Locale& locale)
    : m_style(style), m_locale(locale), m_mutex(std::make_unique<std::mutex>())
{
    rebuild();
}

// Defaulted here, where DecimalFormat is a complete type, as destroying the unique_ptr to it
// requires. A move takes the mutex along, so the source may afterwards only be destroyed or
// assigned to.
NumberFormatter::NumberFormatter(NumberFormatter&& other) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&& other) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setNumberStyle(Style style)
{
    m_style = style;
    rebuild();
}

void NumberFormatter::setLocale(const Locale& locale)
{
    m_locale = locale;
    rebuild();
}

void NumberFormatter::setCurrencyCode(const QString& code)
{
    m_currencyCode = code;
    rebuild();
}

int NumberFormatter::minimumFractionDigits() const
{
    // Read from the built format and not from the stored optional, so the answer includes the
    // style's default when nothing was set.
    std::lock_guard lock(*m_mutex);
    return m_format ? m_format->getMinimumFractionDigits() : 0;
}

void NumberFormatter::setMinimumFractionDigits(int digits)
{
    m_minimumFractionDigits = std::max(0, digits);
    // Of two explicit limits the later call wins: after a maximum of 2, a minimum of 4 makes both
    // 4. A maximum that was never set stays unset and is settled in numberDigitBounds().
    if (m_maximumFractionDigits && *m_maximumFractionDigits < *m_minimumFractionDigits)
        m_maximumFractionDigits = m_minimumFractionDigits;
    rebuild();
}

int NumberFormatter::maximumFractionDigits() const
{
    std::lock_guard lock(*m_mutex);
    return m_format ? m_format->getMaximumFractionDigits() : 0;
}

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    m_maximumFractionDigits = std::max(0, digits);
    // The mirror case: after a minimum of 4, a maximum of 2 makes both 2.
    if (m_minimumFractionDigits && *m_minimumFractionDigits > *m_maximumFractionDigits)
        m_minimumFractionDigits = m_maximumFractionDigits;
    rebuild();
}

int NumberFormatter::minimumIntegerDigits() const
{
    std::lock_guard lock(*m_mutex);
    return m_format ? m_format->getMinimumIntegerDigits() : 0;
}

void NumberFormatter::setMinimumIntegerDigits(int digits)
{
    m_minimumIntegerDigits = std::max(0, digits);
    if (m_maximumIntegerDigits && *m_maximumIntegerDigits < *m_minimumIntegerDigits)
        m_maximumIntegerDigits = m_minimumIntegerDigits;
    rebuild();
}

int NumberFormatter::maximumIntegerDigits() const
{
    std::lock_guard lock(*m_mutex);
    return m_format ? m_format->getMaximumIntegerDigits() : 0;
}

void NumberFormatter::setMaximumIntegerDigits(int digits)
{
    m_maximumIntegerDigits = std::max(0, digits);
    if (m_minimumIntegerDigits && *m_minimumIntegerDigits > *m_maximumIntegerDigits)
        m_minimumIntegerDigits = m_maximumIntegerDigits;
    rebuild();
}

bool NumberFormatter::usesGroupingSeparator() const
{
    std::lock_guard lock(*m_mutex);
    return m_format && m_format->isGroupingUsed();
}

void NumberFormatter::setUsesGroupingSeparator(bool uses)
{
    m_usesGrouping = uses;
    rebuild();
}

void NumberFormatter::setRoundingMode(RoundingMode mode)
{
    m_roundingMode = mode;
    rebuild();
}

// Starts from the locale's pattern each time, so nothing of an earlier style or currency lingers.
// The order matters: currency first, then the None style's defaults, then the explicit settings,
// which must come last to win.
void NumberFormatter::rebuild()
{
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormatStyle icuStyle = UNUM_DECIMAL;
    if (m_style == Style::Percent) icuStyle = UNUM_PERCENT;
    if (m_style == Style::Currency) icuStyle = UNUM_CURRENCY;
    std::unique_ptr<icu::NumberFormat> base(icu::NumberFormat::createInstance(m_locale.icuLocale(), icuStyle, status));
    std::unique_ptr<icu::DecimalFormat> format;
    // The type is checked before release(), so a format of another class stays owned by base and
    // is freed.
    if (U_SUCCESS(status) && dynamic_cast<icu::DecimalFormat*>(base.get()))
        format.reset(static_cast<icu::DecimalFormat*>(base.release()));

    if (format) {
        // Done before the fraction limits are read below, since the currency decides how many
        // digits a currency style shows.
        if (!m_currencyCode.isEmpty()) {
            icu::UnicodeString code = icusupport::toUnicode(m_currencyCode.toUpper());
            format->setCurrency(code.getTerminatedBuffer(), status);
            status = U_ZERO_ERROR; // an unknown code keeps the locale's currency
        }
        // With an English locale and the default HalfEven rounding, 1234.5 becomes "1234" here,
        // while Decimal gives "1,234.5".
        if (m_style == Style::None) {
            format->setGroupingUsed(false);
            format->setMinimumFractionDigits(0);
            format->setMaximumFractionDigits(0);
        }
        if (m_usesGrouping) format->setGroupingUsed(*m_usesGrouping);

        int min, max;
        // Both limits are fetched before either is set, because setting one in ICU can shift the
        // other.
        numberDigitBounds(m_minimumFractionDigits, m_maximumFractionDigits, format->getMinimumFractionDigits(),
                          format->getMaximumFractionDigits(), min, max);
        format->setMaximumFractionDigits(max);
        format->setMinimumFractionDigits(min);
        numberDigitBounds(m_minimumIntegerDigits, m_maximumIntegerDigits, format->getMinimumIntegerDigits(),
                          format->getMaximumIntegerDigits(), min, max);
        format->setMaximumIntegerDigits(max);
        format->setMinimumIntegerDigits(min);
        format->setRoundingMode(icuRoundingMode(m_roundingMode));
    }
    // The lock covers only the swap. The settings above are read without it, which is why
    // configuring belongs to one thread.
    std::lock_guard lock(*m_mutex);
    m_format = std::move(format);
}

QString NumberFormatter::stringFromNumber(double value) const
{
    icu::UnicodeString text;
    {
        std::lock_guard lock(*m_mutex);
        if (!m_format) return {};
        m_format->format(value, text);
    }
    return icusupport::toQString(text);
}

// A separate overload keeps large whole numbers exact: 9007199254740993 has no exact double.
QString NumberFormatter::stringFromNumber(int64_t value) const
{
    icu::UnicodeString text;
    {
        std::lock_guard lock(*m_mutex);
        if (!m_format) return {};
        m_format->format(value, text);
    }
    return icusupport::toQString(text);
}

std::optional<double> NumberFormatter::numberFromString(const QString& text) const
{
    if (text.isEmpty()) return std::nullopt;
    const icu::UnicodeString input = icusupport::toUnicode(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    {
        std::lock_guard lock(*m_mutex);
        if (!m_format) return std::nullopt;
        m_format->parse(input, result, position);
    }
    // ICU stops quietly at the first character it cannot use, so the end position is checked too:
    // "12abc" stops at 2 of 5 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The parser may have stored a whole number as an integer; this converts it to double.
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

bool NumberFormatter::getNumber(const QString& text, std::optional<double>* value, Error* error) const
{
    std::optional<double> number = numberFromString(text);
    // An empty text never yields a number, so it passes only when the flag allows it, and then
    // *value is set to empty. On failure *value is left untouched.
    if (!number && !(text.isEmpty() && m_emptyInputIsValid))
        return setError(error, kCocoaErrorDomain, kFormattingError, QStringLiteral("Invalid number"));
    // A null value pointer is allowed, for callers that only want to validate.
    if (value) *value = number;
    return true;
}

} // namespace platform
