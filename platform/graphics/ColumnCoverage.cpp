#include "platform/graphics/ColumnCoverage.h"
#include "platform/graphics/CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// A share of a pixel's area (its sign tells which boundary lies above) as a coverage: the
// polygon's winding sum by the non-zero rule.
inline uint8_t coverageOfArea(double area)
{
    return CoverageRaster::coverageOfWinding<CoverageRaster::FillRule::NonZero>(area);
}
// Two such shares (low lane first) as coverages, written at value.
inline void writeCoveragesOfAreas(__m128d areas, uint8_t* value)
{
    const __m128i coverages = CoverageRaster::coveragesOfWindingPair<CoverageRaster::FillRule::NonZero>(areas);
    // Each 0 to 255: the packs keep them as they are.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(coverages, coverages), coverages);
    const uint16_t two = uint16_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(value, &two, sizeof two);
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

// A boundary's areas in a column, read down the rows in order: for each row the area below the
// pieces that cross it, and the widths carried down to it (summed by the reader in `carried`,
// from 0 at the first row it reads); the row's area below the boundary is the two added in that
// order. (The sum is the reader's local: kept in the source, the stores that clear the arrays
// could write it, and the compiler would keep it in memory.)
//
// Worked out just now in the rows' arrays: each row is cleared as it is read.
struct WorkedOutRows {
    double* area;
    double* carry;
    [[gnu::always_inline]] void row(int y, double& a, double& carried) const
    {
        carried += carry[y];
        a = area[y];
        area[y] = carry[y] = 0.0;
    }
    [[gnu::always_inline]] void ownRow(int y, double& a, double& carried) const { row(y, a, carried); }
    // The rows y and y + 1 at once: each one's area plus its carried sum (in the order row sums
    // them), in the low and the high lane.
    [[gnu::always_inline]] __m128d ownRowPair(int y, double& carried) const
    {
        __m128d areas, carrieds;
        readPair(y, carried, areas, carrieds);
        return _mm_add_pd(areas, carrieds);
    }
    // The rows y and y + 1's areas and carried sums, as row reads them.
    [[gnu::always_inline]] void readPair(int y, double& carried, __m128d& areas, __m128d& carrieds) const
    {
        const double first = carried + carry[y];
        carried = first + carry[y + 1];
        areas = _mm_loadu_pd(area + y);
        carrieds = _mm_setr_pd(first, carried);
        _mm_storeu_pd(area + y, _mm_setzero_pd());
        _mm_storeu_pd(carry + y, _mm_setzero_pd());
    }
    // After the last row read (end), with the sum carried down to it: the arrays are left clear.
    [[gnu::always_inline]] void done(int end, double) const { carry[end] = 0.0; }
};
// How a column's kept areas lie, from where they begin (at): the areas below the boundary in each
// of the rows [top, end) it crosses, then the sums carried down to each of those rows, then the
// sum carried past them. Each row's two lie apart so that two rows' are read and written at once.
struct KeptColumnLayout {
    double* at;
    int top, end;
    // By the picture's row.
    double* areas() const { return at - top; }
    double* carrieds() const { return at + (end - top) - top; }
    double& carriedBelow() const { return at[2 * (end - top)]; }
};
// Worked out just now, read as WorkedOutRows reads them and kept as they are read, as KeptRows
// reads them back.
struct KeepingRows : WorkedOutRows {
    double* keptAreas;
    double* keptCarrieds;
    double* keptBelow;
    int top, end;
    KeepingRows(const WorkedOutRows& rows, const KeptColumnLayout& kept)
        : WorkedOutRows(rows), keptAreas(kept.areas()), keptCarrieds(kept.carrieds()), keptBelow(&kept.carriedBelow()),
          top(kept.top), end(kept.end)
    {
    }
    [[gnu::always_inline]] void row(int y, double& a, double& carried) const
    {
        WorkedOutRows::row(y, a, carried);
        // Rows above and below add nothing; what is carried down to the row end goes past them.
        if (y >= top && y < end) keptAreas[y] = a, keptCarrieds[y] = carried;
        else if (y == end) *keptBelow = carried;
    }
    [[gnu::always_inline]] void ownRow(int y, double& a, double& carried) const
    {
        WorkedOutRows::row(y, a, carried);
        keptAreas[y] = a;
        keptCarrieds[y] = carried;
    }
    [[gnu::always_inline]] __m128d ownRowPair(int y, double& carried) const
    {
        __m128d areas, carrieds;
        readPair(y, carried, areas, carrieds);
        _mm_storeu_pd(keptAreas + y, areas);
        _mm_storeu_pd(keptCarrieds + y, carrieds);
        return _mm_add_pd(areas, carrieds);
    }
    // Read down to the row end in order (differences), or past it (row wrote the sum then).
    [[gnu::always_inline]] void done(int last, double carried) const
    {
        if (last == end) *keptBelow = carried + carry[end];
        WorkedOutRows::done(last, carried);
    }
};
// Kept by an earlier build: the rows [top, end) the boundary crosses, summed as WorkedOutRows is
// summed; none above them, the widths carried past them below (the same sums: zeros added to a
// sum leave it as it is).
struct KeptRows {
    const double* areas;
    const double* carrieds;
    int top, end;
    double carriedBelow;
    [[gnu::always_inline]] void row(int y, double& a, double& carried) const
    {
        if (y < top) a = carried = 0.0;
        else if (y >= end) a = 0.0, carried = carriedBelow;
        else ownRow(y, a, carried);
    }
    // A row of [top, end).
    [[gnu::always_inline]] void ownRow(int y, double& a, double& carried) const
    {
        a = areas[y];
        carried = carrieds[y];
    }
    [[gnu::always_inline]] __m128d ownRowPair(int y, double&) const
    {
        return _mm_add_pd(_mm_loadu_pd(areas + y), _mm_loadu_pd(carrieds + y));
    }
    void done(int, double) const {}
};

// A boundary's own rows [from, to), each covered by the area below it less other (none, or the
// column's width where the other boundary lies below them), into value.
template <class Source>
[[gnu::always_inline]] inline uint8_t* differences(const Source& rows, int from, int to, double other, uint8_t* value)
{
    double carried = 0.0;
    // Two rows at a time: the same sums, rounded lane for lane as one row is.
    const __m128d others = _mm_set1_pd(other);
    int y = from;
    for (; y + 1 < to; y += 2, value += 2) writeCoveragesOfAreas(_mm_sub_pd(rows.ownRowPair(y, carried), others), value);
    if (y < to) {
        double a;
        rows.ownRow(y, a, carried);
        *value++ = coverageOfArea(a + carried - other);
    }
    rows.done(to, carried);
    return value;
}

// A column's coverage from the two boundaries' areas in it (rows [upperTop, upperEnd) crossed by
// the first, [lowerTop, lowerEnd) by the second), its values written at room(count). Returns
// how many values it wrote.
template <class Upper, class Lower, class Room>
[[gnu::always_inline]] inline size_t writeColumn(const Upper& upper, int upperTop, int upperEnd, const Lower& lower,
                                                 int lowerTop, int lowerEnd, double width, ColumnCoverage::Column& column,
                                                 const Room& room)
{
    column.full = coverageOfArea(width);
    column.top = std::min(upperTop, lowerTop);
    column.bottom = std::max(upperEnd, lowerEnd);
    // The covered share of a row is the difference of the areas below the two.
    if (upperEnd <= lowerTop) {
        // The first boundary's rows, the rows between covered whole, the second's.
        column.fullTop = upperEnd;
        column.fullBottom = lowerTop;
        const size_t count = size_t(upperEnd - upperTop + lowerEnd - lowerTop);
        differences(lower, lowerTop, lowerEnd, width, differences(upper, upperTop, upperEnd, 0.0, room(count)));
        return count;
    }
    if (lowerEnd <= upperTop) {
        column.fullTop = lowerEnd;
        column.fullBottom = upperTop;
        const size_t count = size_t(upperEnd - upperTop + lowerEnd - lowerTop);
        differences(upper, upperTop, upperEnd, width, differences(lower, lowerTop, lowerEnd, 0.0, room(count)));
        return count;
    }
    // They share rows (they cross, or run close): each row from both.
    column.fullTop = column.fullBottom = column.bottom;
    const size_t count = size_t(column.bottom - column.top);
    uint8_t* value = room(count);
    double upperCarried = 0.0, lowerCarried = 0.0;
    for (int y = column.top; y < column.bottom; ++y) {
        double upperArea, lowerArea;
        upper.row(y, upperArea, upperCarried);
        lower.row(y, lowerArea, lowerCarried);
        *value++ = coverageOfArea(upperArea + upperCarried - lowerArea - lowerCarried);
    }
    upper.done(column.bottom, upperCarried);
    lower.done(column.bottom, lowerCarried);
    return count;
}

} // namespace

ColumnCoverage::RowSpan ColumnCoverage::areasBelow(std::span<const QPointF> boundary, size_t& cursor, double from,
                                                   double to, double* const area, double* const carry, int firstRow,
                                                   int endRow)
{
    const size_t n = boundary.size();
    const QPointF* const points = boundary.data();
    while (cursor + 2 < n && points[cursor + 1].x() <= from) ++cursor;
    // The rows asked for, as the pieces' rows are clamped to them.
    const double rowsTop = firstRow, rowsEnd = endRow;
    int crossedTop = endRow, crossedEnd = firstRow;
    for (size_t k = cursor; k + 1 < n && points[k].x() < to; ++k) {
        const QPointF a = points[k], b = points[k + 1];
        const double left = a.x() > from ? a.x() : from, right = b.x() < to ? b.x() : to;
        // A vertical piece (or one outside the column) covers no width.
        if (!(right > left)) continue;
        const double width = right - left;
        if (a.y() == b.y()) {
            // A level piece (a base): it crosses one row at most, whose area below it is the
            // trapezoid's, as the sums below give it without the slope and the triangle.
            const double y = a.y();
            const int first = floorToInt(std::clamp(y, rowsTop, rowsEnd));
            const int whole = -floorToInt(-std::clamp(y, double(first), rowsEnd));
            crossedTop = std::min(crossedTop, first);
            crossedEnd = std::max(crossedEnd, whole);
            carry[whole] += width;
            if (first != whole) area[first] += width * (double(whole) - y);
            continue;
        }
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        const double y0 = left == a.x() ? a.y() : a.y() + (left - a.x()) * slope;
        const double y1 = right == b.x() ? b.y() : a.y() + (right - a.x()) * slope;
        const double low = y0 < y1 ? y0 : y1, high = y0 < y1 ? y1 : y0;
        const double middle = (y0 + y1) / 2.0;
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
    return {crossedTop, std::max(crossedTop, crossedEnd)};
}

bool ColumnCoverage::build(std::span<const QPointF> first, std::span<const QPointF> second, const QRect& picture,
                           KeptAreas* kept)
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
    // Whether kept holds boundary's areas for these rows and columns: the same points, bit for
    // bit, give the same pieces, and the boundaries' common ends the same columns.
    const auto isKept = [&](std::span<const QPointF> boundary) {
        return kept && !kept->m_points.empty() && kept->m_rowsTop == picture.top() && kept->m_rowsEnd == pictureEnd
            && kept->m_left <= left && kept->m_left + int(kept->m_columns.size()) >= right
            && boundary.size() == kept->m_points.size()
            && std::memcmp(boundary.data(), kept->m_points.data(), boundary.size_bytes()) == 0;
    };
    const bool firstKept = isKept(first), secondKept = !firstKept && isKept(second);
    const bool keepFirst = kept && !firstKept && !secondKept;
    if (keepFirst) {
        kept->m_points.assign(first.begin(), first.end());
        kept->m_rowsTop = picture.top();
        kept->m_rowsEnd = pictureEnd;
        kept->m_left = left;
        kept->m_columns.resize(size_t(right - left));
        kept->m_used = 0;
        // A column keeps two values a row the boundary crosses there, and one: room for about
        // fifteen rows a column at once, so that the first keeping grows without copying.
        kept->m_values.reserve(size_t(right - left) * 32);
    }
    // Room for the first boundary's areas in column x, rows [top, end), which KeepingRows writes.
    const auto keptRoom = [kept](int x, int top, int end) {
        const size_t at = kept->m_used, count = size_t(2 * (end - top) + 1);
        if (kept->m_values.size() < at + count) kept->m_values.resize(std::max(at + count, 2 * kept->m_values.size()));
        kept->m_columns[size_t(x - kept->m_left)] = {top, end, uint32_t(at)};
        kept->m_used = at + count;
        return KeptColumnLayout{kept->m_values.data() + at, top, end};
    };
    // By the picture's row; the arrays stay where they are from here on.
    const WorkedOutRows upperRows{upper.area.data() - upper.top, upper.carry.data() - upper.top};
    const WorkedOutRows lowerRows{lower.area.data() - lower.top, lower.carry.data() - lower.top};
    int top = pictureEnd, bottom = picture.top();
    for (int x = left; x < right; ++x) {
        const double from = std::max(double(x), start), to = std::min(double(x + 1), end);
        const double width = to - from;
        // "upper" is the first boundary, "lower" the second; which is above is found per column.
        // Above the rows a boundary crosses, the area below it is none; below them, the width.
        KeptRows keptRows{};
        if (firstKept || secondKept) {
            const KeptAreas::CrossedRows& crossed = kept->m_columns[size_t(x - kept->m_left)];
            const KeptColumnLayout layout{kept->m_values.data() + crossed.at, crossed.top, crossed.end};
            keptRows = {layout.areas(), layout.carrieds(), crossed.top, crossed.end, layout.carriedBelow()};
        }
        const RowSpan keptSpan{keptRows.top, keptRows.end};
        const RowSpan upperSpan = firstKept ? keptSpan
                                            : areasBelow(first, upperCursor, from, to, upperRows.area, upperRows.carry,
                                                         picture.top(), pictureEnd);
        const RowSpan lowerSpan = secondKept ? keptSpan
                                             : areasBelow(second, lowerCursor, from, to, lowerRows.area, lowerRows.carry,
                                                          picture.top(), pictureEnd);
        const int upperTop = upperSpan.top, upperEnd = upperSpan.end, lowerTop = lowerSpan.top, lowerEnd = lowerSpan.end;
        Column& column = m_columns[size_t(x - left)];
        column.values = uint32_t(used);
        if (firstKept)
            used += writeColumn(keptRows, upperTop, upperEnd, lowerRows, lowerTop, lowerEnd, width, column, room);
        else if (secondKept)
            used += writeColumn(upperRows, upperTop, upperEnd, keptRows, lowerTop, lowerEnd, width, column, room);
        else if (keepFirst)
            used += writeColumn(KeepingRows(upperRows, keptRoom(x, upperTop, upperEnd)), upperTop, upperEnd, lowerRows,
                                lowerTop, lowerEnd, width, column, room);
        else
            used += writeColumn(upperRows, upperTop, upperEnd, lowerRows, lowerTop, lowerEnd, width, column, room);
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
