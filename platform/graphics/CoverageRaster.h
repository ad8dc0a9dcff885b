#pragma once

#include <QPointF>
#include <QRect>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace platform {

// The largest whole number not above v, without a call (v well inside int's range): the rows a
// raster's pieces reach are found for every piece.
inline int floorToInt(double v)
{
    const int i = int(v);
    return i - int(double(i) > v);
}

// Antialiased coverage of closed polygons over a rectangle of device pixels: each pixel gets the
// share of its area that the polygons cover under the fill rule, computed exactly from the signed
// area each edge leaves in the cells of its rows (no supersampling), summed along each row.
//
// It takes memory for the whole rectangle and one pass over the edges, however many of them cross
// a row. Qt's own rasteriser works in a small fixed pool: when an outline has more cells than the
// pool holds it renders the outline again band by band, which makes long self-overlapping outlines
// (the stroke of a jagged line of a few hundred points) a hundred times dearer than their size.
//
// Only what lies inside the rectangle counts. What lies left of it sets the winding of what lies
// right of it: that comes in as each row's cover from the left, which a caller filling in slices
// from left to right takes from the slice before (coverAcrossRow).
//
// A row's coverage depends on the edges, the area's columns and the cover from the left only, not
// on which other rows the area spans: areas over the same columns that cut the rows into bands
// give, row for row, exactly what one area over all of them gives.
//
// Threads: an object is used by one thread at a time.
class CoverageRaster {
public:
    enum class FillRule { NonZero, EvenOdd };

    // Starts over on area (device pixels), with nothing covered. Costs what the cells touched
    // before cost, not the area.
    void reset(const QRect& area);
    // Starts over on area for its winding alone: what the edges added until the next reset pass
    // on across each row (coverAcrossRow, coversAcross) is, bit for bit, what they pass on after
    // reset, but no coverage is kept (coverageOfRow and forEachSpanOfRow must not be asked). For
    // an area left of what is painted, whose winding only the areas right of it need: an edge
    // costs a few instructions a row instead of the cells it leaves area in.
    void resetForWinding(const QRect& area);
    const QRect& area() const { return m_area; }
    // A closed polygon in device coordinates: the last point joins the first.
    void addPolygon(const QPointF* points, size_t count);
    void addEdge(QPointF from, QPointF to);
    // The winding (signed cover, 1 for each edge crossing downwards, -1 upwards) that the row y
    // (device coordinates) brings from left of the area.
    void addCoverFromLeft(int y, float cover);
    // The winding the row y passes on to what lies right of the area.
    float coverAcrossRow(int y) const;
    // The same for all the area's rows at once, top to bottom: covers holds one for each row.
    void addCoversFromLeft(const float* covers);
    void coversAcross(float* covers) const;
    // The coverage of the area's row y (device coordinates), 0 to 255 for each of its columns, by
    // rule; valid until the next call. Set here (area coordinates): columns outside [begin, end)
    // are not covered and not set; from steady on to end the coverage is the same, *steady.
    const uint8_t* coverageOfRow(int y, FillRule rule, int& begin, int& steady, int& end);
    // The same coverage as stretches: span(begin, end, coverage) for each run of columns [begin,
    // end) (area coordinates) that share a coverage of 1 to 255, left to right; uncovered columns
    // are left out. Inside a thick outline, where no edge leaves area, a row's covered columns are
    // one call instead of a value each.
    template <class Span>
    void forEachSpanOfRow(int y, FillRule rule, Span&& span) const;
    // The same coverage of each of the rows [firstRow, lastRow] (device coordinates) in turn, top
    // to bottom, row(y) called before each row's columns, with the columns where edges cross the
    // row close together given four at a time: four(x, coverages) for the columns x to x + 3, each
    // with its own coverage (0 to 255, one in each 32-bit lane; uncovered columns may be among
    // them), wherever a marked cell has another within the three after it; span(begin, end,
    // coverage) as above for the rest, left to right. four is only given columns from first on
    // and inside the area's width. Where a line's edge crosses a row it leaves area in two to four
    // neighbouring cells: their pixels are then blended in one go instead of a span each, and the
    // coverages are the same values. What is the same for every row (the rule, the layout) is
    // set up once for all of them: a slice of a long line's fill is many short rows.
    template <class Row, class Span, class Four>
    void forEachStretchOfRows(int firstRow, int lastRow, FillRule rule, int first, Row&& row, Span&& span, Four&& four) const;

    // The coverage (0 to 255) of a winding sum by rule.
    template <FillRule rule>
    static uint8_t coverageOfWinding(double sum);
    // The coverages of two winding sums (sums' lanes, low first) by rule, in the low two 32-bit
    // lanes: lane for lane what coverageOfWinding gives.
    template <FillRule rule>
    static __m128i coveragesOfWindingPair(__m128d sums);
    // The coverages of four winding sums by rule, one in each 32-bit lane.
    template <FillRule rule>
    static __m128i coveragesOfWindings(double s0, double s1, double s2, double s3);

    // What the pieces of edges leave in a row: area in its cells, with one word of marks a row
    // (slices of up to 64 columns) or more, or only the winding it passes on. (Public only so that
    // the source file can name it in its templates' parameters.)
    enum class Rows { OneWord, Words, Winding };

private:
    // forEachSpanOfRow and coverageOfRow with the rule fixed, out of their loops over the cells.
    // The spans' function is flattened into each rule's loop: shared by the two, the compiler
    // would otherwise make it a call a span, which costs more than the rule's test saves.
    template <FillRule rule, class Span>
    void forEachSpanOfRowBy(int y, Span& span) const;
    template <FillRule rule, bool oneWord, class Row, class Span, class Four>
    void forEachStretchOfRowsBy(int firstRow, int lastRow, int first, Row& row, Span& span, Four& four) const;
    template <FillRule rule>
    void coverageOfRowBy(int y, int& begin, int& steady, int& end);
    // A piece of an edge: x in area coordinates inside [0, width], y in device coordinates.
    void addPiece(double x0, double y0, double x1, double y1);
    template <Rows kind>
    void accumulate(double x0, double y0, double x1, double y1);
    // An edge that reaches past the area's left or right side: the piece between them.
    void addCutEdge(double x0, double y0, double x1, double y1);
    // Where a piece leaves its area, row by row (in the source file).
    template <Rows kind>
    struct RowCursor;

    QRect m_area;
    // The area's sides as the edges are compared with them.
    double m_left = 0.0, m_width = 0.0, m_top = 0.0, m_bottom = 0.0;
    Rows m_rows = Rows::OneWord;
    int m_stride = 0;           // cells of a row: the area's width and two beyond
    int m_words = 0;            // words of marks per row: a bit for each of the area's columns
    // With one word of marks a row (slices of up to 64 columns): for each column c up to the
    // width, the marks of the cells c and c + 1 that lie in the area's columns; most pieces
    // cross a row inside one column and leave area in just those two cells.
    std::vector<uint64_t> m_pairMarks;
    // Every unmarked cell of the area's columns is zero, and so is every cell beyond them once
    // reset (reset clears only the marked ones and those beyond, and the padding).
    std::vector<float> m_cells;     // per cell: the signed area its edges leave, to be summed along the row
    static constexpr size_t kPadding = 16; // cells past the last row's, into which reset may clear a block of 16
    std::vector<uint64_t> m_marks;  // per row: which of its cells any edge left area in
    std::vector<double> m_rowCover; // per row: the sum of its cells
    std::vector<uint8_t> m_row;
};

template <CoverageRaster::FillRule rule>
inline uint8_t CoverageRaster::coverageOfWinding(double sum)
{
    double covered = std::fabs(sum);
    if constexpr (rule == FillRule::EvenOdd) {
        // The whole turns come off exactly (as fmod takes them, without its call): a winding sum
        // stays far below 2^52, where the half of it truncates to a whole number.
        covered = covered < 0x1p52 ? covered - 2.0 * double(int64_t(covered * 0.5)) : std::fmod(covered, 2.0);
        if (covered > 1.0) covered = 2.0 - covered;
    } else {
        covered = std::min(covered, 1.0);
    }
    return uint8_t(covered * 255.0 + 0.5);
}

template <class Span>
void CoverageRaster::forEachSpanOfRow(int y, FillRule rule, Span&& span) const
{
    if (rule == FillRule::EvenOdd) forEachSpanOfRowBy<FillRule::EvenOdd>(y, span);
    else forEachSpanOfRowBy<FillRule::NonZero>(y, span);
}

template <CoverageRaster::FillRule rule, class Span>
[[gnu::flatten]] inline void CoverageRaster::forEachSpanOfRowBy(int y, Span& span) const
{
    const int row = y - m_area.top();
    const float* cells = m_cells.data() + size_t(row) * size_t(m_stride);
    const uint64_t* marks = m_marks.data() + size_t(row) * size_t(m_words);
    // Only marked cells hold area: the coverage changes at them and nowhere else, and after the
    // last it stays to the end of the row.
    double sum = 0.0;
    uint8_t value = 0;
    int from = 0;
    for (int word = 0; word < m_words; ++word) {
        for (uint64_t bits = marks[word]; bits; bits &= bits - 1) {
            const int x = word * 64 + std::countr_zero(bits);
            if (value) span(from, x, value);
            sum += cells[x];
            value = coverageOfWinding<rule>(sum);
            from = x;
        }
    }
    if (value) span(from, m_area.width(), value);
}

template <CoverageRaster::FillRule rule>
inline __m128i CoverageRaster::coveragesOfWindingPair(__m128d sums)
{
    if constexpr (rule == FillRule::EvenOdd) {
        return _mm_setr_epi32(coverageOfWinding<rule>(_mm_cvtsd_f64(sums)),
                              coverageOfWinding<rule>(_mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums))), 0, 0);
    } else {
        // Lane for lane the operations of coverageOfWinding: |sum|, min(1, |sum|) (minpd picks as
        // std::min does), times 255 plus a half, truncated.
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d covered = _mm_min_pd(_mm_set1_pd(1.0), _mm_and_pd(sums, magnitude));
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(covered, _mm_set1_pd(255.0)), _mm_set1_pd(0.5)));
    }
}

template <CoverageRaster::FillRule rule>
inline __m128i CoverageRaster::coveragesOfWindings(double s0, double s1, double s2, double s3)
{
    if constexpr (rule == FillRule::EvenOdd) {
        return _mm_setr_epi32(coverageOfWinding<rule>(s0), coverageOfWinding<rule>(s1), coverageOfWinding<rule>(s2),
                              coverageOfWinding<rule>(s3));
    } else {
        return _mm_unpacklo_epi64(coveragesOfWindingPair<rule>(_mm_set_pd(s1, s0)),
                                  coveragesOfWindingPair<rule>(_mm_set_pd(s3, s2)));
    }
}

template <class Row, class Span, class Four>
void CoverageRaster::forEachStretchOfRows(int firstRow, int lastRow, FillRule rule, int first, Row&& row, Span&& span,
                                          Four&& four) const
{
    // A slice of a fill has one word of marks a row: its rows go without the loop over words.
    if (rule == FillRule::EvenOdd) {
        if (m_words == 1) forEachStretchOfRowsBy<FillRule::EvenOdd, true>(firstRow, lastRow, first, row, span, four);
        else forEachStretchOfRowsBy<FillRule::EvenOdd, false>(firstRow, lastRow, first, row, span, four);
    } else {
        if (m_words == 1) forEachStretchOfRowsBy<FillRule::NonZero, true>(firstRow, lastRow, first, row, span, four);
        else forEachStretchOfRowsBy<FillRule::NonZero, false>(firstRow, lastRow, first, row, span, four);
    }
}

template <CoverageRaster::FillRule rule, bool oneWord, class Row, class Span, class Four>
[[gnu::flatten]] inline void CoverageRaster::forEachStretchOfRowsBy(int firstRow, int lastRow, int first, Row& startRow,
                                                                    Span& span, Four& four) const
{
    const int width = m_area.width(), words = oneWord ? 1 : m_words;
    const size_t stride = size_t(m_stride);
    const float* cells = m_cells.data() + size_t(firstRow - m_area.top()) * stride;
    const uint64_t* marks = m_marks.data() + size_t(firstRow - m_area.top()) * size_t(words);
    // Four columns from a marked one: the unmarked cells among them are zero, so summing all four
    // adds, to the same bits, what summing the marked ones adds (a sum plus zero is that sum).
    const int lastFour = width - 4;
    for (int y = firstRow; y <= lastRow; ++y, cells += stride, marks += words) {
        startRow(y);
        double sum = 0.0;
        uint8_t value = 0;
        int from = 0;
        for (int word = 0; word < words; ++word) {
            uint64_t bits = marks[word];
            while (bits) {
                const int bit = std::countr_zero(bits);
                const int x = word * 64 + bit;
                if (value && from < x) span(from, x, value);
                if (bit <= 60 && (bits >> (bit + 1)) & 7 && x >= first && x <= lastFour) {
                    const float* c = cells + x;
                    const double s0 = sum + c[0], s1 = s0 + c[1], s2 = s1 + c[2], s3 = s2 + c[3];
                    const __m128i coverages = coveragesOfWindings<rule>(s0, s1, s2, s3);
                    four(x, coverages);
                    sum = s3;
                    value = uint8_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(coverages, 3)));
                    from = x + 4;
                    bits &= ~(uint64_t(15) << bit);
                    continue;
                }
                sum += cells[x];
                value = coverageOfWinding<rule>(sum);
                from = x;
                bits &= bits - 1;
            }
        }
        if (value && from < width) span(from, width, value);
    }
}

} // namespace platform
