#include "src/core/import/KesaImportNumbers.h"

#include <QList>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// The value of a plain decimal ("-12", "47.1234567": digits, at most one point with digits on
// both sides, an optional minus) of at most 15 digits, which is most of what a track file holds;
// nothing for any other text. Its digits as a whole number are below 2^53, so exact in a double,
// and so is the power of ten it is divided by: one division rounds once, to the same double the
// general reading gives.
std::optional<double> plainDecimal(std::string_view text)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 16) return std::nullopt;
    // At most 16 characters: the digits read so far stay below 10^16, far inside 64 bits.
    const char* at = text.data();
    const char* const end = at + text.size();
    uint64_t digits = 0;
    const auto readDigits = [&] {
        const char* const first = at;
        for (unsigned digit; at != end && (digit = unsigned(*at) - '0') < 10; ++at) digits = digits * 10 + digit;
        return at - first;
    };
    const std::ptrdiff_t whole = readDigits();
    if (whole == 0) return std::nullopt;
    std::ptrdiff_t decimals = 0;
    if (at != end && *at == '.') {
        ++at;
        decimals = readDigits();
        if (decimals == 0) return std::nullopt;
    }
    if (at != end || whole + decimals > 15) return std::nullopt;
    const double value = double(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
}

// The value of a plain whole number ("-12", "150": an optional minus and at most 15 digits, the
// form of most whole numbers a track file holds), without a detour through a double; nothing for
// any other text. Below 2^53, it is the very number the general reading truncates to.
std::optional<int64_t> plainWholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 15) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        const unsigned digit = unsigned(c) - '0';
        if (digit >= 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<double> KesaImportDouble(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // from_chars takes no '+' sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    if (const std::optional<double> plain = plainDecimal(text)) return plain;
    // from_chars reads the C locale's form whatever the process's locale; "inf" and "nan", which
    // no device writes for a measured value, fail the finiteness test.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> KesaImportDouble(QStringView text)
{
    // Numbers are ASCII: the text is narrowed into a buffer (on the stack for every usual length).
    constexpr qsizetype kOnStack = 64;
    char stack[kOnStack];
    std::string heap;
    char* ascii = stack;
    if (text.size() > kOnStack) {
        heap.resize(size_t(text.size()));
        ascii = heap.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F) return std::nullopt;
        ascii[i] = char(c);
    }
    return KesaImportDouble(std::string_view(ascii, size_t(text.size())));
}

std::optional<int64_t> KesaImportWholeNumber(double value)
{
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit (NaN fails both).
    if (!(whole < 9223372036854775808.0 && whole >= -9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(whole);
}

std::optional<int64_t> KesaImportInteger(std::string_view text)
{
    if (const std::optional<int64_t> plain = plainWholeNumber(text)) return plain;
    const std::optional<double> value = KesaImportDouble(text);
    if (!value) return std::nullopt;
    return KesaImportWholeNumber(*value);
}

std::optional<int64_t> KesaImportInteger(QStringView text)
{
    const std::optional<double> value = KesaImportDouble(text);
    if (!value) return std::nullopt;
    return KesaImportWholeNumber(*value);
}

double timeIntervalFromTimestampString(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 2 && parts.size() != 3) return -1;
    double seconds = 0;
    for (QStringView part : parts) {
        auto value = KesaImportDouble(part);
        if (!value) return -1;
        seconds = seconds * 60 + *value;
    }
    return seconds;
}
