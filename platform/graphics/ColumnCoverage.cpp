#include "platform/graphics/ColumnCoverage.h"
#include "platform/graphics/CoverageRaster.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A share of a pixel's area (its sign tells which boundary lies above) as a coverage: the
// polygon's winding sum by the non-zero rule.
inline uint8_t coverageOfArea(double area)
{
    return CoverageRaster::coverageOfWinding<CoverageRaster::FillRule::NonZero>(area);
}

// Whether the points' x never decreases and every coordinate is finite.
bool isMonotone(std::span<const QPointF> points)
{
    double x = -INFINITY;
    for (const QPointF& p : points) {
        if (!(p.x() >= x) || !std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
        x = p.x();
    }
    return true;
}

} // namespace

void ColumnCoverage::areasBelow(std::span<const QPointF> boundary, size_t& cursor, double from, double to,
                                Rows& rows, int& firstRow, int& endRow)
{
    const size_t n = boundary.size();
    const QPointF* const points = boundary.data();
    while (cursor + 2 < n && points[cursor + 1].x() <= from) ++cursor;
    double* const area = rows.area.data() - rows.top;
    double* const carry = rows.carry.data() - rows.top;
    // The rows asked for, as the pieces' rows are clamped to them.
    const double rowsTop = firstRow, rowsEnd = endRow;
    int crossedTop = endRow, crossedEnd = firstRow;
    for (size_t k = cursor; k + 1 < n && points[k].x() < to; ++k) {
        const QPointF a = points[k], b = points[k + 1];
        const double left = a.x() > from ? a.x() : from, right = b.x() < to ? b.x() : to;
        // A vertical piece (or one outside the column) covers no width.
        if (!(right > left)) continue;
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        const double y0 = left == a.x() ? a.y() : a.y() + (left - a.x()) * slope;
        const double y1 = right == b.x() ? b.y() : a.y() + (right - a.x()) * slope;
        const double low = y0 < y1 ? y0 : y1, high = y0 < y1 ? y1 : y0;
        const double width = right - left, middle = (y0 + y1) / 2.0;
        // The area of the piece's column that lies above the level s and below the piece: zero
        // above the piece's top, the triangle down to its bottom, the trapezoid below. A row's
        // area below the piece is the difference of that at its bottom and its top: in the rows
        // it crosses but the first and the last, triangle * (2 (row - low) + 1).
        const double triangle = width / (2.0 * (high - low));
        const auto above = [&](double s) {
            if (s <= low) return 0.0;
            if (s >= high) return width * (s - middle);
            return triangle * (s - low) * (s - low);
        };
        // Rows above the piece get nothing; rows from `whole` on its whole width (carried down).
        // Clamped to the rows asked for before the conversion, so that far-out points stay in range.
        const int first = floorToInt(std::clamp(low, rowsTop, rowsEnd));
        const int whole = -floorToInt(-std::clamp(high, double(first), rowsEnd));
        crossedTop = std::min(crossedTop, first);
        crossedEnd = std::max(crossedEnd, whole);
        carry[whole] += width;
        if (first == whole) continue;
        if (whole - first == 1) {
            area[first] += above(whole) - above(first);
            continue;
        }
        area[first] += above(first + 1) - above(first);
        for (int row = first + 1; row < whole - 1; ++row) area[row] += triangle * (2.0 * (double(row) - low) + 1.0);
        area[whole - 1] += above(whole) - above(whole - 1);
    }
    // No piece: the boundary lies below the rows asked for (nothing is below it in them).
    firstRow = crossedTop;
    endRow = std::max(crossedTop, crossedEnd);
}

bool ColumnCoverage::build(std::span<const QPointF> first, std::span<const QPointF> second, const QRect& picture)
{
    m_box = QRect();
    m_columns.clear();
    if (first.size() < 2 || second.size() < 2 || !isMonotone(first) || !isMonotone(second)) return false;
    if (first.front().x() != second.front().x() || first.back().x() != second.back().x()) return false;
    const double start = first.front().x(), end = first.back().x();
    const int left = int(std::max(std::floor(start), double(picture.left())));
    const int right = int(std::min(std::ceil(end), double(picture.right() + 1)));
    if (left >= right || picture.isEmpty()) return true;
    m_columns.resize(size_t(right - left));
    // Each boundary's areas in the picture's rows (and one past them), left clear between columns.
    thread_local Rows upper, lower;
    for (Rows* rows : {&upper, &lower}) {
        rows->top = picture.top();
        rows->area.assign(size_t(picture.height()) + 1, 0.0);
        rows->carry.assign(size_t(picture.height()) + 1, 0.0);
    }
    // The values are written into m_values as it stands, grown (never shrunk) where they need
    // more room: a resize a column would clear each column's bytes first. Three bytes past the
    // last value are always there.
    size_t used = 0;
    const auto room = [this, &used](size_t count) {
        if (m_values.size() < used + count + 3) m_values.resize(std::max(used + count + 3, 2 * m_values.size()));
        return m_values.data() + used;
    };
    size_t upperCursor = 0, lowerCursor = 0;
    const int pictureEnd = picture.bottom() + 1;
    int top = pictureEnd, bottom = picture.top();
    for (int x = left; x < right; ++x) {
        const double from = std::max(double(x), start), to = std::min(double(x + 1), end);
        const double width = to - from;
        // "upper" is the first boundary, "lower" the second; which is above is found per column.
        // Above the rows a boundary crosses, the area below it is none; below them, the width.
        int upperTop = picture.top(), upperEnd = pictureEnd, lowerTop = picture.top(), lowerEnd = pictureEnd;
        areasBelow(first, upperCursor, from, to, upper, upperTop, upperEnd);
        areasBelow(second, lowerCursor, from, to, lower, lowerTop, lowerEnd);
        Column& column = m_columns[size_t(x - left)];
        column.values = uint32_t(used);
        column.full = coverageOfArea(width);
        column.top = std::min(upperTop, lowerTop);
        column.bottom = std::max(upperEnd, lowerEnd);
        size_t count = size_t(upperEnd - upperTop + lowerEnd - lowerTop);
        uint8_t* value = room(count);
        // The covered share of a row is the difference of the areas below the two. Each row's area
        // is taken (and cleared) with the widths carried down to it.
        const auto differences = [&value](Rows& rows, int from, int to, double other) {
            double* const area = rows.area.data() - rows.top;
            double* const carry = rows.carry.data() - rows.top;
            double carried = 0.0;
            for (int y = from; y < to; ++y) {
                carried += carry[y];
                *value++ = coverageOfArea(area[y] + carried - other);
                area[y] = carry[y] = 0.0;
            }
            carry[to] = 0.0;
        };
        if (upperEnd <= lowerTop) {
            // The first boundary's rows, the rows between covered whole, the second's.
            column.fullTop = upperEnd;
            column.fullBottom = lowerTop;
            differences(upper, upperTop, upperEnd, 0.0);
            differences(lower, lowerTop, lowerEnd, width);
        } else if (lowerEnd <= upperTop) {
            column.fullTop = lowerEnd;
            column.fullBottom = upperTop;
            differences(lower, lowerTop, lowerEnd, 0.0);
            differences(upper, upperTop, upperEnd, width);
        } else {
            // They share rows (they cross, or run close): each row from both.
            column.fullTop = column.fullBottom = column.bottom;
            count = size_t(column.bottom - column.top);
            value = room(count);
            double* const upperArea = upper.area.data() - upper.top;
            double* const upperCarry = upper.carry.data() - upper.top;
            double* const lowerArea = lower.area.data() - lower.top;
            double* const lowerCarry = lower.carry.data() - lower.top;
            double upperCarried = 0.0, lowerCarried = 0.0;
            for (int y = column.top; y < column.bottom; ++y) {
                upperCarried += upperCarry[y];
                lowerCarried += lowerCarry[y];
                *value++ = coverageOfArea(upperArea[y] + upperCarried - lowerArea[y] - lowerCarried);
                upperArea[y] = upperCarry[y] = lowerArea[y] = lowerCarry[y] = 0.0;
            }
            upperCarry[column.bottom] = lowerCarry[column.bottom] = 0.0;
        }
        used += count;
        if (column.top < column.bottom) {
            top = std::min(top, column.top);
            bottom = std::max(bottom, column.bottom);
        }
    }
    if (top < bottom) m_box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return true;
}

uint8_t ColumnCoverage::coverage(int x, int y) const
{
    if (!m_box.contains(x, y)) return 0;
    const Column& c = column(x);
    if (y < c.top || y >= c.bottom) return 0;
    if (y >= c.fullTop && y < c.fullBottom) return c.full;
    const int at = y < c.fullTop ? y - c.top : (c.fullTop - c.top) + (y - c.fullBottom);
    return m_values[c.values + uint32_t(at)];
}

} // namespace platform
