#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Exact antialiased coverage of a region between two x-monotone boundaries, worked out column by
// column: a chart line's fill (between the line and its base, or the layer below) and its zone
// band (between the line and a copy of it moved towards the zero line).
//
// Each boundary is a polyline in device pixels whose x never decreases (vertical pieces allowed);
// both begin at the same x and end at the same x. The region is what lies between them at each x,
// whichever is above, closed by vertical sides at both ends: the polygon of the first boundary
// forward and the second backward, filled by the non-zero rule. A pixel's coverage is the share
// of its area between the two, as CoverageRaster gives it for that polygon: where the boundaries
// cross inside a pixel, the parts on either side of the crossing count against each other.
//
// For each column, the area below a boundary in each row is the integral over the column of a
// clamp of its linear pieces, in closed form: rows above both boundaries are empty, rows between
// the two boundaries' extents in the column are covered whole, and only the rows a boundary
// passes through in the column are worked out. No edge lists, no sorting, no sums along rows:
// the cost follows the rows the boundaries cross, not the pixels inside.
//
// Threads: an object is used by one thread at a time; once built, it is read only and may be read
// by several threads at once (the rows of several bands painted side by side).
class ColumnCoverage {
public:
    class KeptAreas;
    // Works out the coverage of the region between first and second (device pixels) within
    // picture. false, with nothing kept, when either boundary is not x-monotone (its x decreases,
    // or a coordinate is not finite), has fewer than two points, or the two do not begin and end at
    // the same x.
    // kept (may be null): where first or second is the boundary kept in it, over the same rows of
    // the picture and at least the same columns, that boundary's areas are read from it instead of
    // worked out again; otherwise the first boundary's areas are kept in it for a later build.
    bool build(std::span<const QPointF> first, std::span<const QPointF> second, const QRect& picture,
               KeptAreas* kept = nullptr);
    // The pixels of picture that may be covered: the region's columns and the rows its
    // boundaries reach (empty when nothing is covered).
    const QRect& box() const { return m_box; }

    // A column's coverage: rows [top, bottom) may be covered, [fullTop, fullBottom) of them all by
    // `full` (255 unless the region's side cuts the column); the others (bottom < top: none) each
    // by their own value. Rows outside the picture are left out.
    struct Column {
        int top = 0, fullTop = 0, fullBottom = 0, bottom = 0;
        uint32_t values = 0; // where the values of rows [top, fullTop), then [fullBottom, bottom), begin
        uint8_t full = 0;
    };
    const Column& column(int x) const { return m_columns[size_t(x - m_box.left())]; }
    // The values of a column's rows [top, fullTop), followed by those of [fullBottom, bottom)
    // (three more bytes may be read past the last column's).
    const uint8_t* values(const Column& column) const { return m_values.data() + column.values; }
    // The coverage (0 to 255) of the pixel (x, y) of box().
    uint8_t coverage(int x, int y) const;

    // One boundary's areas in each column's rows as a build worked them out, for a later build
    // over the same boundary (a chart line bounds both its fill and its zone band). Read back,
    // they are the very sums the later build would work out, so its coverage is the same to the
    // bit. Used by one thread at a time; empty until a build keeps a boundary in it.
    class KeptAreas {
    public:
        void clear() { m_points.clear(); }

    private:
        friend class ColumnCoverage;
        std::vector<QPointF> m_points;    // the boundary (none: nothing kept)
        int m_rowsTop = 0, m_rowsEnd = 0; // the picture's rows it was worked out in
        int m_left = 0;                   // the first column kept
        // Per column from m_left: the rows [top, end) the boundary crosses there, and where in
        // m_values their values begin: each row's area below the boundary's pieces, then the
        // widths carried down to each row, then the widths carried down past them.
        struct CrossedRows {
            int top = 0, end = 0;
            uint32_t at = 0;
        };
        std::vector<CrossedRows> m_columns;
        std::vector<double> m_values; // grown, never shrunk: the first m_used are kept
        size_t m_used = 0;
    };

private:
    // A boundary's areas in the rows of a column, by the picture's row (from top): area[y] the
    // area below the pieces that cross the row, carry[y] the widths of those that end above it
    // (carried down to every row below). Clear outside the column being worked out.
    struct Rows {
        int top = 0;
        std::vector<double> area, carry;
    };
    // Rows [top, end).
    struct RowSpan {
        int top, end;
    };
    // The areas below boundary in the rows it crosses within the column [from, to], from the
    // piece at cursor on (moved to the first piece that reaches past from), added to a Rows'
    // arrays (area and carry, each by the picture's row), of the rows asked for, [firstRow,
    // endRow). Returns the rows crossed among them: above those the area is none, below them the
    // column's width.
    static RowSpan areasBelow(std::span<const QPointF> boundary, size_t& cursor, double from, double to, double* area,
                              double* carry, int firstRow, int endRow);

    QRect m_box;
    std::vector<Column> m_columns;
    std::vector<uint8_t> m_values;
};

} // namespace platform
