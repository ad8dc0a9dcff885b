#pragma once

#include <QPointF>
#include <QRect>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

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

    // The coverage (0 to 255) of a winding sum by rule.
    template <FillRule rule>
    static uint8_t coverageOfWinding(double sum);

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
    // reset (reset clears only the marked ones and those beyond).
    std::vector<float> m_cells;     // per cell: the signed area its edges leave, to be summed along the row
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

} // namespace platform
