/*
 * Implements a chart point as a list of values, each with its number and the place where it was
 * drawn. Sums and extremes are worked out afresh from the numbers on each call, and drawn
 * rectangles are written and read back by value index. A NaN number keeps its place in the list
 * but adds nothing to a sum. For smoothing, backupValues() has to run before
 * copyTemporaryValues(), which overwrites the numbers; restoreValuesFromBackup() can then bring
 * them back.
 */
#include "BRFramework/chartdata/BRChartPoint.h"

#include "platform/foundation/text/Format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;

QString BRChartDataPointValue::description() const { return platform::valueDescription(platform::Value(value)); }

BRChartPoint::BRChartPoint(const QString& name, const std::vector<double>& numbers, double units, int64_t startIndex,
                           int64_t endIndex, std::optional<platform::Color> color)
    : m_units(units), m_displayName(name), m_startIndex(startIndex), m_endIndex(endIndex)
{
    if (color) m_extras.edit().color = std::move(color);
    m_values.reserve(numbers.size());
    for (double n : numbers) m_values.emplace_back(n);
}

BRChartPoint BRChartPoint::chartDataPointWithValues(const std::vector<double>& numbers, const QString& text,
                                                    double units, int64_t startIndex, int64_t endIndex,
                                                    std::optional<platform::Color> color)
{
    return BRChartPoint(text, numbers, units, startIndex, endIndex, std::move(color));
}

BRChartPoint BRChartPoint::chartDataPointWithValue(double value, const QString& text, double units,
                                                   int64_t startIndex, int64_t endIndex,
                                                   std::optional<platform::Color> color)
{
    return BRChartPoint(value, text, units, startIndex, endIndex, std::move(color));
}

void BRChartPoint::addSecondaryValue(double number)
{
    // Appending can move the values to new storage, so a span taken from pointValues() before this
    // call must not be used after it.
    m_values.emplace_back(number);
    resetRects();
}

double BRChartPoint::stackedValueAtIndex(int64_t index) const
{
    double sum = 0.0;
    // The clamp makes an index past the end give the full sum, and a negative one skips the loop
    // and gives 0: for 2, NaN and 3, index 1 gives 2 and index 9 gives 5.
    const int64_t last = std::min(index, valueCount() - 1);
    for (int64_t i = 0; i <= last; ++i) {
        const double v = m_values[size_t(i)].value;
        if (!std::isnan(v)) sum += v;
    }
    return sum;
}

double BRChartPoint::minValue() const
{
    if (m_values.empty()) return 0.0;
    double m = std::numeric_limits<double>::max();
    for (const auto& v : m_values)
        if (!std::isnan(v.value) && v.value < m) m = v.value;
    return m;
}

double BRChartPoint::maxValue() const
{
    if (m_values.empty()) return 0.0;
    double m = -std::numeric_limits<double>::max();
    for (const auto& v : m_values)
        if (!std::isnan(v.value) && v.value > m) m = v.value;
    return m;
}

double BRChartPoint::pointValuesSum() const
{
    double sum = 0.0;
    for (const auto& v : m_values)
        if (!std::isnan(v.value)) sum += v.value;
    return sum;
}

// A NaN compares false with 0 and so drops out without a test of its own: 3, NaN and -2 give 3
// here, -2 in negativePointValuesSum() and 1 in pointValuesSum().
double BRChartPoint::positivePointValuesSum() const
{
    double sum = 0.0;
    for (const auto& v : m_values)
        if (v.value > 0.0) sum += v.value;
    return sum;
}

double BRChartPoint::negativePointValuesSum() const
{
    double sum = 0.0;
    for (const auto& v : m_values)
        if (v.value < 0.0) sum += v.value;
    return sum;
}

Rect BRChartPoint::valueRectAtIndex(int64_t index) const
{
    if (!hasIndex(index)) return Rect();
    const auto& v = m_values[size_t(index)];
    return Rect(v.origin, v.dimensions);
}

// The height keeps its sign, which screenPoint() needs to find the far edge of a bar that runs
// down from its origin.
void BRChartPoint::setValueRect(const Rect& rect, int64_t index)
{
    if (!hasIndex(index)) return;
    m_values[size_t(index)].origin = rect.origin;
    m_values[size_t(index)].dimensions = rect.size;
}

Rect BRChartPoint::normalizedValueRectAtIndex(int64_t index) const
{
    Rect r = valueRectAtIndex(index);
    if (r.size.height < 0.0) {
        // The origin moves first, while the height is still negative: y 10 with height -4 becomes
        // y 6 with height 4.
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Point BRChartPoint::valuePointAtIndex(int64_t index) const
{
    return hasIndex(index) ? m_values[size_t(index)].screenPoint() : Point();
}

void BRChartPoint::setPreviousStackIndex(int64_t stackIndex, int64_t index)
{
    if (hasIndex(index)) m_values[size_t(index)].previousStackIndex = stackIndex;
}

void BRChartPoint::setNextStackIndex(int64_t stackIndex, int64_t index)
{
    if (hasIndex(index)) m_values[size_t(index)].nextStackIndex = stackIndex;
}

// Clears the geometry alone; stack indexes, backups and the selected and highlighted flags
// survive.
void BRChartPoint::resetRects()
{
    for (auto& v : m_values) {
        v.origin = Point();
        v.dimensions = platform::Size();
        v.radius = 0.0;
    }
}

// A value that has a backup keeps it, so a second smoothing run does not take smoothed numbers for
// originals. A later restore therefore also undoes a setValue() made after the first backup.
void BRChartPoint::backupValues()
{
    for (auto& v : m_values) v.backupValue();
}

void BRChartPoint::copyTemporaryValues()
{
    for (auto& v : m_values) v.copyTemporaryValue();
}

void BRChartPoint::restoreValuesFromBackup()
{
    for (auto& v : m_values) v.restoreValueFromBackup();
}

bool BRChartPoint::isNanPoint() const
{
    for (const auto& v : m_values)
        if (!std::isnan(v.value)) return false;
    return true;
}

QString BRChartPoint::description() const
{
    QStringList values;
    for (const auto& v : m_values) values.append(v.description());
    return platform::formatC(QStringLiteral("{ Indexes: { %ld - %ld } Values: { %@ } }"), m_startIndex, m_endIndex,
                             values.join(QStringLiteral(", ")));
}
