#include "src/core/import/xml/KesaXMLValues.h"

#include <charconv>
#include <cmath>

namespace KesaXMLValues {

std::optional<double> importDouble(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // from_chars takes no '+' sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> importInteger(std::string_view text)
{
    const std::optional<double> value = importDouble(text);
    if (!value) return std::nullopt;
    const double whole = std::trunc(*value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(whole);
}

std::optional<std::string_view> TextReader::childText(const BRXMLElement& parent, std::string_view name)
{
    const BRXMLElement child = parent.firstSubNodeNamed(name);
    if (!child) return std::nullopt;
    return text(child);
}

std::optional<std::string_view> TextReader::text(const BRXMLElement& element)
{
    const std::string_view value = element.utf8StringValue(m_scratch);
    if (value.empty()) return std::nullopt;
    return value;
}

} // namespace KesaXMLValues
