/*
 * Takes the value range of an axis from the series it shows, keeps the axis entries, and measures
 * and draws label texts for the concrete axes. Label sizes all pass through one replaceable
 * measuring function, so the code that decides how many labels fit and the code that places them
 * work with the same numbers. The range is finite after setMinMax, whatever the series reports.
 */
#include "BRFramework/chart/axes/BRChartAxis.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// What setMinMax takes as the minimum of a series without values; the negated number stands for a
// missing maximum. Both are finite, so the isfinite test there would let them through and they
// need a comparison of their own.
constexpr double kNoMinimum = std::numeric_limits<double>::max();

platform::Size defaultMeasure(const QString& text, const platform::TextAttributes& attributes)
{
    return platform::sizeWithAttributes(text, attributes);
}

} // namespace

BRChartAxis::BRChartAxis(std::shared_ptr<BRChartPreferences> preferences)
    : BRChartObject(std::move(preferences)), m_measure(defaultMeasure)
{
}

void BRChartAxis::setMinMax(const std::shared_ptr<BRChartSeries>& series)
{
    m_series = series;
    if (!series) {
        m_minValue = m_maxValue = 0.0;
        return;
    }
    const bool stacked = series->stackedDisplay();
    double lo = stacked ? series->negativePointValuesSum() : series->minPointValue();
    double hi = stacked ? series->positivePointValuesSum() : series->maxPointValue();
    // Whether sums are used is the shown series' choice, for the series it covers too.
    const auto widen = [&](const BRChartSeries& other) {
        lo = std::min(lo, other.minPointValue());
        hi = std::max(hi, other.maxPointValue());
        if (stacked) {
            lo = std::min(lo, other.negativePointValuesSum());
            hi = std::max(hi, other.positivePointValuesSum());
        }
    };
    if (series->axisPoints()) widen(*series->axisPoints());
    for (const auto& linked : series->linkedPoints())
        if (linked) widen(*linked);
    // Compared only after widening: the placeholder loses to real values in min and max, so it is
    // left here only when none of the series supplied one.
    if (lo == kNoMinimum) lo = 0.0;
    if (hi == -kNoMinimum) hi = 0.0;
    // A range with an infinite or missing end cannot be divided into labels: the empty axis.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0.0;
    m_minValue = lo;
    m_maxValue = hi;
}

double BRChartAxis::valueSpacingForAvailableHeight(double height)
{
    // At 200 the formula below gives 1.65 as well, so the two parts meet without a jump. A height
    // of 100 gives 1.65 - 0.325 = 1.325.
    if (height >= 200.0) return 1.65;
    return (200.0 - std::max(0.0, height)) * -0.65 / 200.0 + 1.65;
}

// With a height of 100 and a text size of 12, one label takes 1.325 * 12 = 15.9, so 6 labels fit.
int64_t BRChartAxis::findNumStringsForAvailableHeight(double height, double textSize)
{
    if (!std::isfinite(height) || !std::isfinite(textSize) || height <= 0.0 || textSize <= 0.0) return 0;
    // (At most a million: an absurd height must not overflow the count.)
    const int64_t n = int64_t(std::trunc(std::min(height / (valueSpacingForAvailableHeight(height) * textSize), 1e6)));
    // A height of 100 with a text size of 40 has room for 1.89 labels, cut to 1; since 85 exceeds
    // 80, two are used after all.
    if (n == 1) return 0.85 * height > 2.0 * textSize ? 2 : 1;
    return n;
}

platform::Rect BRChartAxis::measureText(const QString& text, const platform::TextAttributes& attributes) const
{
    // An empty text that is not null still goes to the measuring function.
    if (text.isNull()) return {};
    const platform::Size size = m_measure(text, attributes);
    return {0.0, 0.0, size.width, size.height};
}

platform::Rect BRChartAxis::measureLabel(double number, BRChartValueType valueType,
                                         const platform::TextAttributes& attributes) const
{
    return measureText(preferences()->numberFormatter()->numberText(number, valueType), attributes);
}

platform::Rect BRChartAxis::measureLabel(double number, const BRChartSeries& series,
                                         const platform::TextAttributes& attributes) const
{
    return measureText(preferences()->numberFormatter()->numberText(number, series), attributes);
}

void BRChartAxis::setTextMeasure(BRChartTextMeasure measure)
{
    // m_measure must stay callable, because measureText calls it without a check and an empty
    // std::function throws.
    m_measure = measure ? std::move(measure) : BRChartTextMeasure(defaultMeasure);
}

BRChartAxisEntry& BRChartAxis::addEntry(double value, double offset)
{
    return m_entries.emplace_back(BRChartAxisEntry::axisEntryWithNumber(value, offset));
}

BRChartAxisEntry& BRChartAxis::insertEntry(double value, double offset, size_t index)
{
    // An index past the end appends, which keeps the iterator below within the vector.
    index = std::min(index, m_entries.size());
    return *m_entries.insert(m_entries.begin() + std::ptrdiff_t(index), BRChartAxisEntry::axisEntryWithNumber(value, offset));
}

BRChartAxisEntry& BRChartAxis::addDisplayEntry(const QString& text, double offset)
{
    return m_entries.emplace_back(BRChartAxisEntry::axisEntryWithText(text, offset));
}

void BRChartAxis::drawAxisLabelText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect,
                                    const platform::TextAttributes& attributes,
                                    const platform::TextAttributes* reliefAttributes) const
{
    // The copy goes first so that the text itself is painted over it.
    if (reliefAttributes) platform::drawInRect(context, text, rect.offsetBy(0.0, -1.0), *reliefAttributes);
    platform::drawInRect(context, text, rect, attributes);
}

void BRChartAxis::strokeAxisLine(platform::GraphicsContext& context, platform::Point from, platform::Point to,
                                 const platform::Color& color)
{
    // Colour and width stay set on the context afterwards.
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    context.stroke(platform::BezierPath::line(from, to));
}
