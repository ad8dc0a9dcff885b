#include "platform/graphics/CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>
#include <type_traits>
#include <utility>

namespace platform {

void CoverageRaster::reset(const QRect& area)
{
    // The layout in locals: the stores below could otherwise be taken to change the members.
    const size_t rowsBefore = m_rowCover.size(), stride = size_t(m_stride);
    const int words = m_words;
    float* cells = m_cells.data();
    uint64_t* marks = m_marks.data();
    // Each block of 16 cells that holds a marked one is cleared whole: the unmarked cells among
    // them are zero, and those past the area's columns lie in the row's cells beyond them, in the
    // next rows' (cleared as well) or in the padding past the last row (kPadding). A few stores a
    // marked row; clearing from the first marked cell to the last, the compiler made it a call of
    // memset a row, which cost more than the stores.
    const auto clearBlock = [](float* at) {
        for (int i = 0; i < 16; i += 4) _mm_storeu_ps(at + i, _mm_setzero_ps());
    };
    if (words == 1) {
        // A row of one word (a slice of a fill: most rows of a long line's slice are marked in
        // most of their blocks) tests its four blocks straight instead of searching for each.
        for (size_t row = 0; row < rowsBefore; ++row, cells += stride, ++marks) {
            if (const uint64_t marked = *marks) {
                if (marked & 0xffff) clearBlock(cells);
                if (marked & 0xffff0000) clearBlock(cells + 16);
                if (marked & 0xffff00000000) clearBlock(cells + 32);
                if (marked >> 48) clearBlock(cells + 48);
                *marks = 0;
            }
            cells[stride - 2] = cells[stride - 1] = 0.0f;
        }
    } else {
        for (size_t row = 0; row < rowsBefore; ++row, cells += stride, marks += words) {
            for (int word = 0; word < words; ++word) {
                for (uint64_t blocks = marks[word]; blocks;) {
                    const int block = std::countr_zero(blocks) & ~15;
                    clearBlock(cells + word * 64 + block);
                    blocks &= ~(uint64_t(0xffff) << block);
                }
                marks[word] = 0;
            }
            cells[stride - 2] = cells[stride - 1] = 0.0f;
        }
    }
    m_area = area.isValid() ? area : QRect();
    const size_t rows = size_t(std::max(0, m_area.height()));
    m_stride = m_area.width() + 2;
    m_words = (m_area.width() + 63) / 64;
    // All cells and marks are clear now, whatever the new rows' layout.
    if (m_cells.size() < size_t(m_stride) * rows + kPadding) m_cells.assign(size_t(m_stride) * rows + kPadding, 0.0f);
    if (m_marks.size() < size_t(m_words) * rows) m_marks.assign(size_t(m_words) * rows, 0);
    m_rowCover.assign(rows, 0.0);
    if (m_row.size() < size_t(m_area.width())) m_row.resize(size_t(m_area.width()));
    m_left = m_area.left();
    m_width = m_area.width();
    m_top = m_area.top();
    m_bottom = m_top + m_area.height();
    m_rows = m_words == 1 ? Rows::OneWord : Rows::Words;
    if (m_words == 1 && m_pairMarks.size() != size_t(m_stride - 1)) {
        m_pairMarks.resize(size_t(m_stride - 1));
        const uint64_t columns = ~uint64_t(0) >> (64 - m_area.width());
        for (int column = 0; column < m_stride - 1; ++column)
            m_pairMarks[size_t(column)] = column < 64 ? (uint64_t(3) << column) & columns : 0;
    }
}

void CoverageRaster::resetForWinding(const QRect& area)
{
    reset(area);
    m_rows = Rows::Winding;
}

inline void CoverageRaster::addPiece(double x0, double y0, double x1, double y1)
{
    // Slices of up to 64 columns (one word of marks a row) first: a chart line's fills are painted
    // in them, and a switch compared all three kinds for each piece.
    if (m_rows == Rows::OneWord) [[likely]] return accumulate<Rows::OneWord>(x0, y0, x1, y1);
    if (m_rows == Rows::Words) return accumulate<Rows::Words>(x0, y0, x1, y1);
    accumulate<Rows::Winding>(x0, y0, x1, y1);
}

void CoverageRaster::addPolygon(const QPointF* points, size_t count)
{
    if (count < 2) return;
    for (size_t i = 0; i + 1 < count; ++i) addEdge(points[i], points[i + 1]);
    addEdge(points[count - 1], points[0]);
}

void CoverageRaster::addEdge(QPointF from, QPointF to)
{
    // x from the area's left side, y as given (a row's values must not depend on the area's top).
    const double x0 = from.x() - m_left, y0 = from.y();
    const double x1 = to.x() - m_left, y1 = to.y();
    if (y0 == y1 || (y0 <= m_top && y1 <= m_top) || (y0 >= m_bottom && y1 >= m_bottom)) return;
    // An end that is not a number or infinite (or so far out that the ends' sum is) would send the
    // rows and columns worked out from it out of the area's cells: such an edge is left out.
    if (!std::isfinite(x0 + y0 + x1 + y1)) return;
    if (x0 >= 0.0 && x1 >= 0.0 && x0 <= m_width && x1 <= m_width) {
        // Between the area's sides (and not on its right side only): nothing to cut.
        if (x0 >= m_width && x1 >= m_width) return;
        addPiece(x0, y0, x1, y1);
        return;
    }
    addCutEdge(x0, y0, x1, y1);
}

// Apart from addEdge: the pieces it keeps on the stack would cost every edge their frame.
[[gnu::noinline]] void CoverageRaster::addCutEdge(double x0, double y0, double x1, double y1)
{
    const double width = m_width;
    if ((x0 >= width && x1 >= width) || (x0 <= 0.0 && x1 <= 0.0)) return;
    // The edge cut where it crosses the area's left and right sides; only the piece between them
    // counts (a piece on the right side belongs to what lies right of the area).
    struct Point {
        double x, y;
    };
    Point pieces[4];
    int n = 0;
    pieces[n++] = {x0, y0};
    double cuts[2];
    int cutCount = 0;
    if ((x0 < 0.0) != (x1 < 0.0)) cuts[cutCount++] = (0.0 - x0) / (x1 - x0);
    if ((x0 > width) != (x1 > width)) cuts[cutCount++] = (width - x0) / (x1 - x0);
    if (cutCount == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    for (int i = 0; i < cutCount; ++i) pieces[n++] = {x0 + cuts[i] * (x1 - x0), y0 + cuts[i] * (y1 - y0)};
    pieces[n++] = {x1, y1};
    for (int i = 0; i + 1 < n; ++i) {
        const Point& a = pieces[i];
        const Point& b = pieces[i + 1];
        const double middle = (a.x + b.x) / 2.0;
        if (middle < 0.0 || middle >= width) continue;
        const double ax = std::clamp(a.x, 0.0, width), bx = std::clamp(b.x, 0.0, width);
        addPiece(ax, a.y, bx, b.y);
    }
}

void CoverageRaster::addCoverFromLeft(int y, float cover)
{
    const int row = y - m_area.top();
    if (row < 0 || row >= m_area.height() || cover == 0.0f) return;
    m_cells[size_t(row) * size_t(m_stride)] += cover;
    m_rowCover[size_t(row)] += cover;
    if (m_words) m_marks[size_t(row) * size_t(m_words)] |= 1;
}

float CoverageRaster::coverAcrossRow(int y) const
{
    return float(m_rowCover[size_t(y - m_area.top())]);
}

void CoverageRaster::addCoversFromLeft(const float* covers)
{
    // The layout in locals: the stores below could otherwise be taken to change the members.
    const size_t rows = m_rowCover.size(), stride = size_t(m_stride), words = size_t(m_words);
    float* cells = m_cells.data();
    double* rowCover = m_rowCover.data();
    uint64_t* marks = m_marks.data();
    for (size_t row = 0; row < rows; ++row) {
        if (covers[row] == 0.0f) continue;
        cells[row * stride] += covers[row];
        rowCover[row] += covers[row];
        if (words) marks[row * words] |= 1;
    }
}

void CoverageRaster::coversAcross(float* covers) const
{
    // Four rows at a time, each rounded to float as a conversion of its own rounds it.
    const double* cover = m_rowCover.data();
    const size_t rows = m_rowCover.size();
    size_t row = 0;
    for (; row + 4 <= rows; row += 4)
        _mm_storeu_ps(covers + row, _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(cover + row)), _mm_cvtpd_ps(_mm_loadu_pd(cover + row + 2))));
    for (; row < rows; ++row) covers[row] = float(cover[row]);
}

namespace {

// Marks the cells [first, last] of a row's marks as holding area; those past the area's last
// column (width - 1) are not marked: no pixel reads them.
[[gnu::always_inline]] inline void markCells(uint64_t* marks, int first, int last, int width)
{
    last = std::min(last, width - 1);
    if (first > last) return;
    const int firstWord = first >> 6, lastWord = last >> 6;
    const uint64_t from = ~uint64_t(0) << (first & 63), to = ~uint64_t(0) >> (63 - (last & 63));
    if (firstWord == lastWord) {
        marks[firstWord] |= from & to;
        return;
    }
    marks[firstWord] |= from;
    for (int word = firstWord + 1; word < lastWord; ++word) marks[word] = ~uint64_t(0);
    marks[lastWord] |= to;
}

// Adds a and b, each rounded to float, to the cells at[0] and at[1]: one packed conversion and
// addition instead of one each (the same roundings and sums, lane for lane).
[[gnu::always_inline]] inline void addToPair(float* at, double a, double b)
{
    const __m128 values = _mm_cvtpd_ps(_mm_set_pd(b, a));
    const __m128 cells = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(_mm_add_ps(cells, values)));
}

// The same for the four cells at[0] to at[3]. A cell gains nothing from a value of +0: no cell
// holds -0 (they start at +0, and a sum of floats is -0 only where both are).
[[gnu::always_inline]] inline void addToFour(float* at, double a, double b, double c, double d)
{
    const __m128 values = _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(b, a)), _mm_cvtpd_ps(_mm_set_pd(d, c)));
    _mm_storeu_ps(at, _mm_add_ps(_mm_loadu_ps(at), values));
}

} // namespace

// What a piece leaves in the rows it crosses: each row's cells, marks and cover (only the cover
// for an area kept for its winding), and how far apart the rows lie.
template <CoverageRaster::Rows kind>
struct CoverageRaster::RowCursor {
    static constexpr bool OneWord = kind == Rows::OneWord;

    double* cover;
    float* cells;
    uint64_t* marks;
    size_t stride, words;
    int width;
    const uint64_t* pairMarks; // OneWord: the marks of the cells c and c + 1 (CoverageRaster::m_pairMarks)

    void next()
    {
        ++cover;
        if constexpr (kind == Rows::Winding) return;
        cells += stride;
        marks += OneWord ? 1 : words;
    }

    // The area the piece leaves in the row between left and right (in [0, width], left <= right), d
    // the share of the row it crosses (negative upwards), as the change of coverage from the cell
    // before: summed along the row, the cells give each pixel's covered area.
    [[gnu::always_inline]] void cross(double left, double right, double d) const
    {
        *cover += d;
        if constexpr (kind == Rows::Winding) return;
        // Both lie in [0, width]: truncation is the floor (a call of its own otherwise).
        const int first = int(left);
        const double leftFloor = first;
        if (right <= leftFloor + 1.0) [[likely]] {
            // Inside one column: the share right of the piece's middle goes to the next cell.
            // Most crossings of a chart line's outlines are (nine in ten): laid out in the row
            // walk's path rather than jumped to and back.
            if constexpr (OneWord) *marks |= pairMarks[first];
            else markCells(marks, first, first + 1, width);
            const double share = 0.5 * (left + right) - leftFloor;
            addToPair(cells + first, d - d * share, d * share);
            return;
        }
        const int last = int(right) + (double(int(right)) < right ? 1 : 0);
        if constexpr (OneWord) {
            // One word, and the piece starts left of the last column: first < last, both in it.
            *marks |= (~uint64_t(0) << first) & (~uint64_t(0) >> (63 - std::min(last, width - 1)));
        } else {
            markCells(marks, first, last, width);
        }
        const double slope = 1.0 / (right - left);
        const double leftFraction = left - leftFloor;
        // The triangles cut off in the first and the last cell, side by side:
        // 0.5 * slope * (1 - leftFraction)^2 and 0.5 * slope * rightFraction^2.
        const __m128d fractions = _mm_set_pd(right - double(last) + 1.0, 1.0 - leftFraction);
        const __m128d areas = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5 * slope), fractions), fractions);
        const double firstArea = _mm_cvtsd_f64(areas), lastArea = _mm_cvtsd_f64(_mm_unpackhi_pd(areas, areas));
        if (last == first + 2) {
            // Three cells (and a fourth that gains nothing) in one addition.
            addToFour(cells + first, d * firstArea, d * (1.0 - firstArea - lastArea), d * lastArea, 0.0);
            return;
        }
        const double second = slope * (1.5 - leftFraction);
        if (last == first + 3) {
            addToFour(cells + first, d * firstArea, d * (second - firstArea), d * (1.0 - second - lastArea), d * lastArea);
            return;
        }
        addToPair(cells + first, d * firstArea, d * (second - firstArea));
        for (int column = first + 2; column < last - 1; ++column) cells[column] += float(d * slope);
        const double beforeLast = second + double(last - first - 3) * slope;
        addToPair(cells + last - 1, d * (1.0 - beforeLast - lastArea), d * lastArea);
    }
};

// Adds the signed area the piece leaves in each cell of the rows it crosses (RowCursor::cross).
// The piece's x where it enters and leaves each row is worked out from its own ends, never
// stepped from where the area begins, so that a row comes out the same however many rows above
// it the area spans.
// Every row, the first and last (entered or left inside) as the whole ones, goes through the same
// steps: which end of the piece is on top, which way it leans and where it begins and ends in
// its rows depend on the outline, and branches on them would be guessed wrong about half the time.
// A call of its own: inlined into addEdge and addCutEdge, its loop over the rows was no longer
// inlined in it, and an edge of a chart line cost a tenth more.
template <CoverageRaster::Rows kind>
[[gnu::noinline]] void CoverageRaster::accumulate(double ax, double ay, double bx, double by)
{
    if (ay == by) return;
    // The upper end first (rows are crossed downwards), chosen by a mask; upwards the piece takes
    // coverage away (direction -1).
    const __m128d a = _mm_set_pd(ay, ax), b = _mm_set_pd(by, bx);
    const __m128d upwards = _mm_cmpgt_pd(_mm_unpackhi_pd(a, a), _mm_unpackhi_pd(b, b));
    const __m128d upper = _mm_or_pd(_mm_and_pd(upwards, b), _mm_andnot_pd(upwards, a));
    const __m128d lower = _mm_or_pd(_mm_and_pd(upwards, a), _mm_andnot_pd(upwards, b));
    const double direction = _mm_cvtsd_f64(_mm_or_pd(_mm_set1_pd(1.0), _mm_and_pd(upwards, _mm_set1_pd(-0.0))));
    ax = _mm_cvtsd_f64(upper);
    ay = _mm_cvtsd_f64(_mm_unpackhi_pd(upper, upper));
    bx = _mm_cvtsd_f64(lower);
    by = _mm_cvtsd_f64(_mm_unpackhi_pd(lower, lower));
    // A piece cut from an edge may lie wholly above or below the area.
    const int areaTop = m_area.top(), areaBottom = areaTop + m_area.height();
    // The ends held to the area first (a far end is no whole number of rows).
    const int firstRow = floorToInt(std::max(ay, double(areaTop)));
    const int endRow = -floorToInt(-std::min(by, double(areaBottom)));
    if (firstRow >= endRow) return;
    const double dxdy = (bx - ax) / (by - ay);
    // x stays between the ends (rounding must not carry it out of the area's cells).
    const double lowest = std::min(ax, bx), highest = std::max(ax, bx);
    const auto xAt = [=](double y) { return std::clamp(ax + (y - ay) * dxdy, lowest, highest); };
    // Each row from where the piece enters it (its top, or the upper end) to where it leaves it
    // (its bottom, or the lower end); a whole row's share is 1 * direction, exactly.
    double top = std::max(double(firstRow), ay);
    double x = top == ay ? ax : xAt(top);
    const size_t row0 = size_t(firstRow - areaTop);
    RowCursor<kind> row{m_rowCover.data() + row0,
                        m_cells.data() + row0 * size_t(m_stride),
                        m_marks.data() + row0 * size_t(m_words),
                        size_t(m_stride),
                        size_t(m_words),
                        m_area.width(),
                        m_pairMarks.data()};
    // Two rows at a time, from packed doubles: where each leaves the piece (its bottom, or the
    // lower end), the piece's x there (lane for lane the operations of xAt: max(lowest, v) and
    // min(highest, v) pick as clamp does, signed zeros too), the share from the row's top and the
    // columns between the x the row is entered at and left at.
    const __m128d from = _mm_set1_pd(ax), start = _mm_set1_pd(ay), step = _mm_set1_pd(dxdy), end = _mm_set1_pd(by);
    const __m128d low = _mm_set1_pd(lowest), high = _mm_set1_pd(highest), sign = _mm_set1_pd(direction);
    const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
    __m128d tops = _mm_set_pd(firstRow + 1.0, top), rowEnds = _mm_set_pd(firstRow + 2.0, firstRow + 1.0);
    __m128d entered = _mm_set1_pd(x); // the upper lane: where the next row is entered
    // Row pairs: each pass hands crossPair the next two rows' crossings, the x each is entered and
    // left at (lefts, rights) and the share of the row (shares); crossPair answers whether to go on.
    const auto walk = [&](auto&& crossPair) __attribute__((always_inline))
    {
        for (int rows = endRow - firstRow;;
             rows -= 2, tops = _mm_add_pd(rowEnds, one), rowEnds = _mm_add_pd(rowEnds, two)) {
            const __m128d bottoms = _mm_min_pd(end, rowEnds);
            const __m128d v = _mm_add_pd(from, _mm_mul_pd(_mm_sub_pd(bottoms, start), step));
            const __m128d xs = _mm_min_pd(high, _mm_max_pd(low, v));
            const __m128d enters = _mm_shuffle_pd(entered, xs, 1);
            const __m128d lefts = _mm_min_pd(enters, xs), rights = _mm_max_pd(enters, xs);
            const __m128d shares = _mm_mul_pd(_mm_sub_pd(bottoms, tops), sign);
            if (!crossPair(lefts, rights, shares, rows)) break;
            entered = xs;
        }
    };
    if constexpr (kind == Rows::OneWord) {
        // A piece inside one column (the steep sides of a jagged line's stroke, row after row)
        // leaves its area in the same two cells of every row it crosses: the values cross() works
        // out there, for two rows at once, without finding the column again for each row.
        const int column = int(lowest);
        if (highest < double(column) + 1.0) {
            const uint64_t pairMarks = m_pairMarks[size_t(column)];
            const __m128d columnLeft = _mm_set1_pd(double(column)), half = _mm_set1_pd(0.5);
            const size_t stride = size_t(m_stride);
            double* cover = row.cover;
            float* cells = row.cells + column;
            uint64_t* marks = row.marks;
            const auto add = [](float* at, __m128 values) __attribute__((always_inline))
            {
                const __m128 held = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(_mm_add_ps(held, values)));
            };
            walk([&](__m128d lefts, __m128d rights, __m128d shares, int rows) __attribute__((always_inline)) {
                const __m128d share = _mm_sub_pd(_mm_mul_pd(half, _mm_add_pd(lefts, rights)), columnLeft);
                const __m128d after = _mm_mul_pd(shares, share), before = _mm_sub_pd(shares, after);
                // Each row's two cells: the share left of the piece's middle, then the one right of it.
                cover[0] += _mm_cvtsd_f64(shares);
                marks[0] |= pairMarks;
                add(cells, _mm_cvtpd_ps(_mm_unpacklo_pd(before, after)));
                if (rows == 1) return false;
                cover[1] += _mm_cvtsd_f64(_mm_unpackhi_pd(shares, shares));
                marks[1] |= pairMarks;
                add(cells + stride, _mm_cvtpd_ps(_mm_unpackhi_pd(before, after)));
                cover += 2;
                marks += 2;
                cells += 2 * stride;
                return rows > 2;
            });
            return;
        }
    }
    walk([&](__m128d lefts, __m128d rights, __m128d shares, int rows) __attribute__((always_inline)) {
        row.cross(_mm_cvtsd_f64(lefts), _mm_cvtsd_f64(rights), _mm_cvtsd_f64(shares));
        row.next();
        if (rows == 1) return false;
        row.cross(_mm_cvtsd_f64(_mm_unpackhi_pd(lefts, lefts)), _mm_cvtsd_f64(_mm_unpackhi_pd(rights, rights)),
                  _mm_cvtsd_f64(_mm_unpackhi_pd(shares, shares)));
        row.next();
        return rows > 2;
    });
}

const uint8_t* CoverageRaster::coverageOfRow(int y, FillRule rule, int& begin, int& steady, int& end)
{
    if (rule == FillRule::EvenOdd) coverageOfRowBy<FillRule::EvenOdd>(y, begin, steady, end);
    else coverageOfRowBy<FillRule::NonZero>(y, begin, steady, end);
    return m_row.data();
}

template <CoverageRaster::FillRule rule>
void CoverageRaster::coverageOfRowBy(int y, int& begin, int& steady, int& end)
{
    const int row = y - m_area.top();
    const int width = m_area.width();
    const float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
    const uint64_t* marks = m_marks.data() + size_t(row) * size_t(m_words);
    // Before the first marked cell nothing is covered; after the last the coverage stays. An
    // unmarked cell changes nothing: its pixel has the coverage of the one before.
    begin = steady = width;
    double sum = 0.0;
    uint8_t value = 0;
    for (int word = 0; word < m_words; ++word) {
        for (uint64_t bits = marks[word]; bits; bits &= bits - 1) {
            const int x = word * 64 + std::countr_zero(bits);
            if (begin == width) begin = x;
            else std::fill(m_row.begin() + steady, m_row.begin() + x, value);
            sum += cells[x];
            value = coverageOfWinding<rule>(sum);
            steady = x;
        }
    }
    if (begin < width) m_row[size_t(steady++)] = value;
    end = value == 0 ? steady : width;
    std::fill(m_row.begin() + steady, m_row.begin() + end, value);
}

} // namespace platform
