#include "src/core/import/KesaImportNumbers.h"

#include <QList>
#include <cmath>

std::optional<double> KesaImportDouble(QStringView text)
{
    // QStringView::toDouble reads the C locale and ignores white space at both ends; it accepts
    // "inf" and "nan", which no device writes for a measured value.
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int64_t> KesaImportWholeNumber(double value)
{
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit (NaN fails both).
    if (!(whole < 9223372036854775808.0 && whole >= -9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(whole);
}

std::optional<int64_t> KesaImportInteger(QStringView text)
{
    auto value = KesaImportDouble(text);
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
