/*
 * Strict conversions for the line readers: input that does not fit comes out as nothing.
 */
#include "src/core/import/line/KesaLineValues.h"

#include <cmath>

namespace {

// Beyond this a double no longer converts to int64_t (9.22e18); checked before every conversion.
constexpr double kLargestInteger = 9.2e18;

} // namespace

std::optional<int64_t> KesaLineTruncatedInteger(std::optional<double> value)
{
    // Written as a negated <= so that NaN, which fails every comparison, is refused as well.
    if (!value || !(std::fabs(*value) <= kLargestInteger))
        return std::nullopt;
    return int64_t(std::trunc(*value));
}

// Halves go away from zero: 2.5 gives 3, -2.5 gives -3.
std::optional<int64_t> KesaLineRoundedInteger(std::optional<double> value)
{
    if (!value || !(std::fabs(*value) <= kLargestInteger))
        return std::nullopt;
    return int64_t(std::round(*value));
}

// For a count of 2, "07" gives 7, while "7" and "+7" give nothing.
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

bool parameterContentInINIParametersLine(const QString& line, QStringView parameter, QString* content)
{
    // A bare "Date=" counts as absent, and content is then left untouched.
    if (!line.startsWith(parameter) || line.size() <= parameter.size())
        return false;
    *content = line.mid(parameter.size());
    return true;
}
