#include "src/core/import/line/KesaLineValues.h"

#include <charconv>
#include <cmath>

namespace {

// Beyond this a double no longer converts to int64_t (9.22e18); checked before every conversion.
constexpr double kLargestInteger = 9.2e18;

} // namespace

std::optional<double> KesaLineDouble(QStringView text)
{
    text = text.trimmed();
    // No decimal number of a file needs more; longer texts are refused rather than copied.
    constexpr qsizetype kMaxLength = 64;
    if (text.isEmpty() || text.size() > kMaxLength)
        return std::nullopt;
    char buffer[kMaxLength];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        buffer[i] = char(c);
    }
    const char* begin = buffer;
    const char* end = buffer + text.size();
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin; // from_chars reads no plus sign
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> KesaLineTruncatedInteger(std::optional<double> value)
{
    if (!value || !(std::fabs(*value) <= kLargestInteger))
        return std::nullopt;
    return int64_t(std::trunc(*value));
}

std::optional<int64_t> KesaLineRoundedInteger(std::optional<double> value)
{
    if (!value || !(std::fabs(*value) <= kLargestInteger))
        return std::nullopt;
    return int64_t(std::round(*value));
}

std::optional<int64_t> KesaLineDigits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

double KesaLineTimeInterval(QStringView text)
{
    const auto parts = text.trimmed().split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return -1;
    double seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        // Whole hours and minutes; only the seconds may carry a fraction.
        std::optional<double> value;
        if (i + 1 == parts.size())
            value = KesaLineDouble(part);
        else if (part.size() >= 1 && part.size() <= 9)
            value = KesaLineNumber(KesaLineDigits(part, part.size()));
        if (!value || *value < 0)
            return -1;
        seconds = seconds * 60 + *value;
    }
    return seconds;
}

bool parameterContentInINIParametersLine(const QString& line, QStringView parameter, QString* content)
{
    if (!line.startsWith(parameter) || line.size() <= parameter.size())
        return false;
    *content = line.mid(parameter.size());
    return true;
}
