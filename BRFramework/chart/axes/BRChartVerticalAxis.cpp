#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"

#include <cmath>
#include <limits>

namespace {

// What an automatic (unset) preset bound holds.
constexpr double kAutomaticBound = std::numeric_limits<double>::quiet_NaN();

// Four significant digits; 0 stays 0 (it has no order of magnitude).
double roundedLabelValue(double value)
{
    return value == 0.0 ? 0.0 : BRRoundToSignificantDigits(value);
}

// A preset axis bound; NaN (automatic) also for an infinite one, which no axis can show.
double presetBound(double value)
{
    return std::isfinite(value) ? value : kAutomaticBound;
}

} // namespace

BRChartVerticalAxis::BRChartVerticalAxis(std::shared_ptr<BRChartPreferences> preferences)
    : BRChartAxis(std::move(preferences))
{
}

void BRChartVerticalAxis::setMinMax(const std::shared_ptr<BRChartSeries>& series, bool normalizeValues)
{
    (void)normalizeValues;
    BRChartAxis::setMinMax(series);
    m_zeroOffset = 0.0;
    m_valueOffset = 0.0;
    m_width = 0.0;
    if (!series) return;

    double lo = m_minValue;
    double hi = m_maxValue;
    double presetMin = presetBound(series->presetMinAxisValue());
    const double presetMax = presetBound(series->presetMaxAxisValue());
    if (presetMin >= hi) presetMin = kAutomaticBound;

    bool minFixed = false;
    bool maxFixed = false;
    if (std::isnan(presetMin)) {
        if (lo > 0.0) {
            const double m = lo * series->minValueAxisFactor();
            double baseline = 0.0;
            if (m > 0.0 && std::isfinite(m)) {
                switch (series->yValueType()) {
                case BRChartValueTypeTimeInterval: baseline = BRRoundDownDuration(m); break;
                case BRChartValueTypeInteger: baseline = BRTruncatedReadableValue(m); break;
                default: baseline = BRRoundDownToReadableValue(m); break;
                }
            }
            // A raised baseline only when it lies at or above 30 % of the maximum, and never under bars:
            // a bar's length is its value, and bars cut off at a raised baseline would show ratios
            // that are not there (lines and dots are read by their height alone).
            const bool bars = series->displayType() == BRChartDisplayTypeBar;
            m_valueOffset = bars || hi * 0.3 > baseline ? 0.0 : baseline;
            lo = 0.0;
        }
    } else {
        if (presetMin > 0.0) {
            m_valueOffset = presetMin;
            lo = 0.0;
        } else {
            lo = presetMin;
        }
        minFixed = true;
    }
    if (!std::isnan(presetMax) && presetMax > lo && (lo < 0.0 || presetMax > m_valueOffset)) {
        hi = presetMax;
        maxFixed = true;
    }
    if (hi < 0.0) hi = 0.0;
    // Both free ends grow by the factor of the axis' far end.
    if (lo < 0.0 && !minFixed) lo *= series->maxValueAxisFactor();
    if (hi > 0.0 && !maxFixed) hi *= series->maxValueAxisFactor();
    m_minValue = lo;
    m_maxValue = hi;
    setZeroOffsetAccordingToMinMaxValue();
}

void BRChartVerticalAxis::setZeroOffsetAccordingToMinMaxValue()
{
    const double lo = std::fabs(m_minValue);
    const double hi = std::fabs(m_maxValue);
    m_zeroOffset = lo + hi == 0.0 ? 0.0 : lo / (hi + lo);
}

void BRChartVerticalAxis::adjustMinMaxForNewZeroOffset(double zeroOffset)
{
    // A zero line at 0 or 1 (or beyond) would need an infinite range on one side.
    if (!(zeroOffset > 0.0 && zeroOffset < 1.0)) return;
    if (!(m_zeroOffset > 0.0 && m_zeroOffset < 1.0)) return;
    if (zeroOffset < m_zeroOffset) m_maxValue = -((1.0 - zeroOffset) / zeroOffset * m_minValue);
    else if (zeroOffset > m_zeroOffset) m_minValue = -(zeroOffset / (1.0 - zeroOffset) * m_maxValue);
    m_zeroOffset = zeroOffset;
}

void BRChartVerticalAxis::adjustZeroOffsetToUnifiedMinValue(double minValue, double maxValue)
{
    if (!(m_zeroOffset >= 0.0 && m_zeroOffset <= 1.0)) return;
    m_minValue = minValue;
    m_maxValue = maxValue;
    setZeroOffsetAccordingToMinMaxValue();
}

void BRChartVerticalAxis::buildAxisEntriesForHeight(double height, double textHeight)
{
    m_entries.clear();
    if (!(height > 0.0) || !std::isfinite(height)) return;
    addEntry(m_valueOffset, m_zeroOffset);
    if (m_minValue == 0.0 && m_maxValue == 0.0) return;

    // The larger side of the zero line, and which way it counts.
    double side;
    double direction;
    if (m_maxValue == 0.0) {
        side = -1.0;
        direction = -1.0;
    } else if (m_minValue == 0.0) {
        side = 1.0;
        direction = 1.0;
    } else if (m_zeroOffset < 0.5) {
        side = 1.0 - m_zeroOffset;
        direction = 1.0;
    } else {
        side = m_zeroOffset;
        direction = -1.0;
    }
    int64_t count = findNumStringsForAvailableHeight(std::fabs(side) * height, textHeight);
    if (count < 2) return;

    const double range = m_maxValue - (m_minValue + m_valueOffset);
    if (!(range > 0.0) || !std::isfinite(range)) return;
    const double rawStep = side / double(count - 1);
    const double niceValue = BRChartNumberFormatter::stepShowingDistinctLabels(
        m_series && m_series->yValueType() == BRChartValueTypeTimeInterval ? BRNiceTimeStep(rawStep * range)
                                                                           : BRNiceStepWithQuarters(rawStep * range),
        labelResolution());
    const double step = niceValue / range;
    if (!(step != 0.0) || !std::isfinite(step)) return;
    // A smaller nice step still has to cover the side.
    if (std::fabs(rawStep) > std::fabs(step)) count = int64_t(std::trunc(side / step)) + 2;
    buildAxisEntriesPartWithStep(count, step, direction, range);
    buildAxisEntriesPartWithStep(count, step, -direction, range);
}

void BRChartVerticalAxis::buildAxisEntriesPartWithStep(int64_t count, double stepSize, double direction, double range)
{
    for (int64_t i = 1; i < count; ++i) {
        const double position = double(i) * stepSize * direction + m_zeroOffset;
        if (position > 1.0 || position < 0.0) break;
        addEntry(roundedLabelValue(range * position + m_minValue + m_valueOffset), position);
    }
}

void BRChartVerticalAxis::resetSpaceReserve()
{
    m_spaceReserveLeft = m_spaceReserveRight = m_spaceReserveTop = m_spaceReserveBottom = 0.0;
}

void BRChartVerticalAxis::measureSpaceReserve()
{
    resetSpaceReserve();
    if (!m_series) return;
    const platform::TextAttributes& attributes = preferences()->verticalAxisLabelTextAttributes();
    const double minHeight = measureLabel(m_minValue, *m_series, attributes).height();
    const double maxHeight = measureLabel(m_maxValue, *m_series, attributes).height();
    m_textSize = std::max(minHeight, maxHeight);
    // Labels are centred on their ticks: half of each end label sticks out.
    m_spaceReserveTop = std::trunc(maxHeight / 2.0);
    m_spaceReserveBottom = std::trunc(minHeight / 2.0);
    const double unitHeight = verticalAxisUnitLabelSize().height;
    if (unitHeight > 0.0) m_spaceReserveTop += unitHeight;
}

double BRChartVerticalAxis::measureLabels(const platform::TextAttributes& attributes)
{
    double widest = 0.0;
    if (!m_series) return widest;
    for (BRChartAxisEntry& entry : m_entries) {
        entry.displayRect = measureLabel(entry.number.value_or(0.0), *m_series, attributes);
        widest = std::max(widest, entry.displayRect.width());
    }
    return widest;
}

void BRChartVerticalAxis::buildLabelsForMaximumSize(platform::Size maximumSize)
{
    if (isPieSeries()) {
        m_width = buildAxisPieEntriesForSize(maximumSize);
        return;
    }
    buildAxisEntriesForHeight(maximumSize.height, m_textSize);
    m_width = std::ceil(measureLabels(preferences()->verticalAxisLabelTextAttributes())) + axisRulerWidth();
}

QString BRChartVerticalAxis::unitLabel() const
{
    if (!m_series || m_series->unitLabel().isEmpty()) return {};
    return m_series->unitLabel();
}

platform::Size BRChartVerticalAxis::verticalAxisUnitLabelSize() const
{
    const QString label = unitLabel();
    if (label.isNull()) return {};
    return measureText(label, preferences()->verticalAxisUnitLabelTextAttributes()).size;
}

bool BRChartVerticalAxis::isPieSeries() const
{
    return m_series && m_series->displayType() == BRChartDisplayTypePie;
}

double BRChartVerticalAxis::labelResolution() const
{
    // Integer axes keep their fine steps: drawsEntry leaves out the entries between whole numbers.
    if (!m_series || m_series->yValueType() == BRChartValueTypeInteger) return 0.0;
    return BRChartNumberFormatter::labelResolution(*m_series);
}

bool BRChartVerticalAxis::drawsEntry(const BRChartAxisEntry& entry) const
{
    return !(m_series && m_series->yValueType() == BRChartValueTypeInteger) || entry.isIntegerPrintable();
}
