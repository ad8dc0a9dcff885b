#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/text/Locale.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DecimalFormat;
U_NAMESPACE_END

namespace platform {

// Numbers to texts and back in a locale (ICU decimal formats underneath).
//
// Styles start from the locale's pattern: None writes whole numbers without grouping, Decimal
// groups and keeps up to 3 fraction digits, Percent multiplies by 100, Currency uses the
// currency's symbol and fraction digits. Digit counts, grouping and rounding set here override
// the style's; a maximum below the minimum lowers the minimum and the other way round.
//
// Threads: the formatting and parsing calls may be made from several threads at once; an instance
// that is being configured belongs to one thread.
class NumberFormatter {
public:
    enum class Style { None, Decimal, Percent, Currency };
    enum class RoundingMode { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

    explicit NumberFormatter(Style style = Style::None, const Locale& locale = Locale::current());
    NumberFormatter(NumberFormatter&& other) noexcept;
    NumberFormatter& operator=(NumberFormatter&& other) noexcept;
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;
    ~NumberFormatter();

    Style numberStyle() const { return m_style; }
    void setNumberStyle(Style style);
    Locale locale() const { return m_locale; }
    void setLocale(const Locale& locale);
    // ISO 4217 code ("EUR"); empty means the locale's currency.
    QString currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(const QString& code);

    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);
    int minimumIntegerDigits() const;
    void setMinimumIntegerDigits(int digits);
    int maximumIntegerDigits() const;
    void setMaximumIntegerDigits(int digits);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    RoundingMode roundingMode() const { return m_roundingMode; }
    void setRoundingMode(RoundingMode mode);

    // When set, an empty text is a valid input that stands for "no value".
    bool emptyInputIsValid() const { return m_emptyInputIsValid; }
    void setEmptyInputIsValid(bool valid) { m_emptyInputIsValid = valid; }

    QString stringFromNumber(double value) const;
    QString stringFromNumber(int64_t value) const;
    // The number the whole text spells; nothing for an empty or unreadable text.
    std::optional<double> numberFromString(const QString& text) const;
    // Validating parse: true with the number in *value, or true with an empty *value for an empty
    // text when emptyInputIsValid(); false (and *error filled) for a text that is no number.
    bool getNumber(const QString& text, std::optional<double>* value, Error* error = nullptr) const;

private:
    void rebuild();

    Style m_style;
    Locale m_locale;
    QString m_currencyCode;
    std::optional<int> m_minimumFractionDigits, m_maximumFractionDigits;
    std::optional<int> m_minimumIntegerDigits, m_maximumIntegerDigits;
    std::optional<bool> m_usesGrouping;
    RoundingMode m_roundingMode = RoundingMode::HalfEven;
    bool m_emptyInputIsValid = false;
    mutable std::unique_ptr<std::mutex> m_mutex;
    std::unique_ptr<icu::DecimalFormat> m_format;
};

} // namespace platform
