#include "platform/graphics/ColumnCoverage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A share of a pixel's area (its sign tells which boundary lies above) as a coverage, rounded as
// CoverageRaster rounds a winding sum by the non-zero rule.
inline uint8_t coverageOfArea(double area)
{
    return uint8_t(std::min(std::fabs(area), 1.0) * 255.0 + 0.5);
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

void ColumnCoverage::piecesInColumn(std::span<const QPointF> boundary, size_t& cursor, double from, double to,
                                    std::vector<Piece>& pieces, int& firstRow, int& endRow)
{
    pieces.clear();
    const size_t n = boundary.size();
    while (cursor + 2 < n && boundary[cursor + 1].x() <= from) ++cursor;
    double lowest = INFINITY, highest = -INFINITY;
    for (size_t k = cursor; k + 1 < n && boundary[k].x() < to; ++k) {
        const QPointF a = boundary[k], b = boundary[k + 1];
        const double left = std::max(a.x(), from), right = std::min(b.x(), to);
        // A vertical piece (or one outside the column) covers no width.
        if (!(right > left)) continue;
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        const double y0 = left == a.x() ? a.y() : a.y() + (left - a.x()) * slope;
        const double y1 = right == b.x() ? b.y() : a.y() + (right - a.x()) * slope;
        pieces.push_back({right - left, y0, y1});
        lowest = std::min({lowest, y0, y1});
        highest = std::max({highest, y0, y1});
    }
    // Clamped to the rows asked for before the conversion, so that far-out points stay in range.
    firstRow = int(std::clamp(std::floor(lowest), double(firstRow), double(endRow)));
    endRow = int(std::clamp(std::ceil(highest), double(firstRow), double(endRow)));
}

void ColumnCoverage::areasBelow(const std::vector<Piece>& pieces, int from, int to, double* below)
{
    for (const Piece& piece : pieces) {
        const double low = std::min(piece.y0, piece.y1), high = std::max(piece.y0, piece.y1);
        const double middle = (piece.y0 + piece.y1) / 2.0, width = piece.width;
        // The area of the piece's column that lies above the level s and below the piece: zero
        // above the piece's top, the triangle down to its bottom, the trapezoid below. A row's
        // area below the piece is the difference of that at its bottom and its top.
        const double triangle = width / (2.0 * (high - low));
        const auto above = [&](double s) {
            if (s <= low) return 0.0;
            if (s >= high) return width * (s - middle);
            return triangle * (s - low) * (s - low);
        };
        // Rows above the piece get nothing; rows below it its whole width. The rows it crosses but
        // the last have their bottoms inside the triangle.
        const int first = int(std::clamp(std::floor(low), double(from), double(to)));
        const int whole = int(std::clamp(std::ceil(high), double(first), double(to)));
        if (first == whole) {
            for (int row = whole; row < to; ++row) below[row - from] += width;
            continue;
        }
        double before = above(first);
        for (int row = first; row < whole - 1; ++row) {
            const double s = double(row + 1) - low, after = triangle * s * s;
            below[row - from] += after - before;
            before = after;
        }
        below[whole - 1 - from] += above(whole) - before;
        for (int row = whole; row < to; ++row) below[row - from] += width;
    }
}

bool ColumnCoverage::build(std::span<const QPointF> first, std::span<const QPointF> second, const QRect& picture)
{
    m_box = QRect();
    m_columns.clear();
    m_values.clear();
    if (first.size() < 2 || second.size() < 2 || !isMonotone(first) || !isMonotone(second)) return false;
    if (first.front().x() != second.front().x() || first.back().x() != second.back().x()) return false;
    const double start = first.front().x(), end = first.back().x();
    const int left = int(std::max(std::floor(start), double(picture.left())));
    const int right = int(std::min(std::ceil(end), double(picture.right() + 1)));
    if (left >= right || picture.isEmpty()) return true;
    m_columns.resize(size_t(right - left));
    thread_local std::vector<Piece> upperPieces, lowerPieces;
    thread_local std::vector<double> upper, lower;
    size_t upperCursor = 0, lowerCursor = 0;
    const int pictureEnd = picture.bottom() + 1;
    int top = pictureEnd, bottom = picture.top();
    for (int x = left; x < right; ++x) {
        const double from = std::max(double(x), start), to = std::min(double(x + 1), end);
        const double width = to - from;
        // "upper" is the first boundary, "lower" the second; which is above is found per column.
        int upperTop = picture.top(), upperEnd = pictureEnd, lowerTop = picture.top(), lowerEnd = pictureEnd;
        piecesInColumn(first, upperCursor, from, to, upperPieces, upperTop, upperEnd);
        piecesInColumn(second, lowerCursor, from, to, lowerPieces, lowerTop, lowerEnd);
        upper.assign(size_t(upperEnd - upperTop), 0.0);
        lower.assign(size_t(lowerEnd - lowerTop), 0.0);
        areasBelow(upperPieces, upperTop, upperEnd, upper.data());
        areasBelow(lowerPieces, lowerTop, lowerEnd, lower.data());
        // The area below each boundary in row y: none above the rows it crosses, the column's
        // width below them.
        const auto belowUpper = [&](int y) { return y < upperTop ? 0.0 : y >= upperEnd ? width : upper[size_t(y - upperTop)]; };
        const auto belowLower = [&](int y) { return y < lowerTop ? 0.0 : y >= lowerEnd ? width : lower[size_t(y - lowerTop)]; };
        Column& column = m_columns[size_t(x - left)];
        const size_t valuesAt = m_values.size();
        column.values = uint32_t(valuesAt);
        column.full = coverageOfArea(width);
        column.top = std::min(upperTop, lowerTop);
        column.bottom = std::max(upperEnd, lowerEnd);
        if (upperEnd <= lowerTop || lowerEnd <= upperTop) {
            // The rows between the two boundaries' rows are covered whole.
            column.fullTop = std::min(upperEnd, lowerEnd);
            column.fullBottom = std::max(upperTop, lowerTop);
        } else {
            column.fullTop = column.fullBottom = column.bottom;
        }
        m_values.resize(valuesAt + size_t(column.fullTop - column.top + column.bottom - column.fullBottom));
        uint8_t* value = m_values.data() + valuesAt;
        for (int y = column.top; y < column.fullTop; ++y) *value++ = coverageOfArea(belowUpper(y) - belowLower(y));
        for (int y = column.fullBottom; y < column.bottom; ++y) *value++ = coverageOfArea(belowUpper(y) - belowLower(y));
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

void ColumnCoverage::writeRows(int left, int right, int top, int bottom, uint8_t* tile, int stride, bool skipWhole) const
{
    for (int x = left; x < right; ++x, ++tile) {
        const Column& c = column(x);
        const uint8_t* values = m_values.data() + c.values;
        // The rows above the whole ones, the whole ones (unless covered by 255), the rows below.
        const int upperFrom = std::max(top, c.top), upperTo = std::min(bottom + 1, c.fullTop);
        uint8_t* at = tile + ptrdiff_t(upperFrom - top) * stride;
        for (int y = upperFrom; y < upperTo; ++y, at += stride) *at = values[y - c.top];
        if (c.full != 255 || !skipWhole) {
            const int fullFrom = std::max(top, c.fullTop), fullTo = std::min(bottom + 1, c.fullBottom);
            at = tile + ptrdiff_t(fullFrom - top) * stride;
            for (int y = fullFrom; y < fullTo; ++y, at += stride) *at = c.full;
        }
        values += c.fullTop - c.top;
        const int lowerFrom = std::max(top, c.fullBottom), lowerTo = std::min(bottom + 1, c.bottom);
        at = tile + ptrdiff_t(lowerFrom - top) * stride;
        for (int y = lowerFrom; y < lowerTo; ++y, at += stride) *at = values[y - c.fullBottom];
    }
}

} // namespace platform
