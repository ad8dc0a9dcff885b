/*
 * Chooses, for a value and a value type or series, both the label text and the matching label
 * resolution, and widens axis steps to fit that resolution. The two switches must stay in step: a
 * new precision in one needs the same change in the other, or neighbouring labels can come out
 * equal. A custom series with its own transformer bypasses both.
 */
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/settings/BRChartTimeIntervalValueTransformer.h"
#include "platform/foundation/text/Format.h"

#include <cmath>

namespace {

QString transformedText(const platform::ValueTransformer& transformer, double value)
{
    const platform::Value text = transformer.transformedValue(platform::Value(value));
    // A result that is not a string, null included, becomes a null QString, so callers need no
    // type check.
    return text.isString() ? text.toString() : QString();
}

} // namespace

BRChartNumberFormatter::BRChartNumberFormatter()
    : m_timeIntervalTransformer(std::make_shared<BRChartTimeIntervalValueTransformer>())
{
}

QString BRChartNumberFormatter::defaultNumberText(double value) const { return platform::format("%.1f", value); }

QString BRChartNumberFormatter::integerNumberText(double value) const
{
    // Rounding first sends 2.5 to 3; a printf-style "%.0f" alone would round the half to even and
    // give 2.
    return platform::format("%.0f", std::round(value));
}

QString BRChartNumberFormatter::percentageNumberText(double value) const
{
    return platform::format("%.1f", value * 100.0);
}

QString BRChartNumberFormatter::timeIntervalNumberText(double value) const
{
    return m_timeIntervalTransformer ? transformedText(*m_timeIntervalTransformer, value) : QString();
}

QString BRChartNumberFormatter::numberText(double value, BRChartValueType valueType) const
{
    switch (valueType) {
    case BRChartValueTypeInteger: return integerNumberText(value);
    case BRChartValueTypePercentage: return percentageNumberText(value);
    case BRChartValueTypeTimeInterval: return timeIntervalNumberText(value);
    case BRChartValueTypeDecimal:
    case BRChartValueTypeCustom: break;
    }
    return defaultNumberText(value);
}

QString BRChartNumberFormatter::numberText(double value, const BRChartSeries& series) const
{
    // A custom type without a transformer goes on to the type overload, which gives it the default
    // text.
    if (series.yValueType() == BRChartValueTypeCustom && series.numberTransformer())
        return transformedText(*series.numberTransformer(), value);
    return numberText(value, series.yValueType());
}

double BRChartNumberFormatter::labelResolution(BRChartValueType valueType)
{
    switch (valueType) {
    case BRChartValueTypeInteger:
    case BRChartValueTypeTimeInterval: return 1.0;
    case BRChartValueTypePercentage: return 0.001;
    case BRChartValueTypeDecimal:
    case BRChartValueTypeCustom: break;
    }
    return 0.1;
}

double BRChartNumberFormatter::labelResolution(const BRChartSeries& series)
{
    // Zero makes stepShowingDistinctLabels return the step unchanged.
    if (series.yValueType() == BRChartValueTypeCustom && series.numberTransformer()) return 0.0;
    return labelResolution(series.yValueType());
}

double BRChartNumberFormatter::stepShowingDistinctLabels(double step, double resolution)
{
    // Written as a negation so that a NaN resolution also leaves the step alone.
    if (!(resolution > 0.0) || !std::isfinite(step) || step == 0.0) return step;
    const double sign = step < 0.0 ? -1.0 : 1.0;
    double magnitude = std::fabs(step);
    if (magnitude < resolution) return sign * resolution;
    // The tolerance absorbs binary fractions: 0.3 / 0.1 comes out slightly below 3 but must count
    // as a multiple.
    const auto isMultiple = [resolution](double value) {
        const double multiple = value / resolution;
        return std::fabs(multiple - std::round(multiple)) < 1e-6 * multiple;
    };
    for (int doubling = 0; doubling < 3 && !isMultiple(magnitude); ++doubling) magnitude *= 2.0;
    // After three doublings 0.33 stands at 2.64, still no multiple of 0.1, so the original step is
    // rounded up instead, to 0.4.
    if (!isMultiple(magnitude)) magnitude = std::ceil(std::fabs(step) / resolution - 1e-6) * resolution;
    return sign * magnitude;
}

void BRChartNumberFormatter::setTimeIntervalTransformer(platform::ValueTransformerPtr transformer)
{
    // Null is accepted: timeIntervalNumberText then returns a null text.
    m_timeIntervalTransformer = std::move(transformer);
}
