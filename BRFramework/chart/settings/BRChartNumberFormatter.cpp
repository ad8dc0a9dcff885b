#include "BRFramework/chart/settings/BRChartNumberFormatter.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/settings/BRChartTimeIntervalValueTransformer.h"
#include "platform/foundation/text/Format.h"

#include <cmath>

namespace {

QString transformedText(const platform::ValueTransformer& transformer, double value)
{
    const platform::Value text = transformer.transformedValue(platform::Value(value));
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
    if (series.yValueType() == BRChartValueTypeCustom && series.numberTransformer())
        return transformedText(*series.numberTransformer(), value);
    return numberText(value, series.yValueType());
}

void BRChartNumberFormatter::setTimeIntervalTransformer(platform::ValueTransformerPtr transformer)
{
    m_timeIntervalTransformer = std::move(transformer);
}
