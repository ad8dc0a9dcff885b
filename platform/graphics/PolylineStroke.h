#pragma once

#include "platform/graphics/PointBox.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Sub-paths of straight lines, point for point as a QPainterPath made by the same calls keeps
// them, so that an outline handed to a coverage fill from here holds the very doubles the path
// would give, without the path (nor a BezierPath before it) being built:
// - a point with unusable coordinates (not finite, or 1e128 or more from zero) is left out;
// - a line to a point equal to the last one (as QPointF compares: within a part in 10^12, or
//   1e-12 of zero) is left out;
// - a move right after a move replaces it; a line on an empty polyline starts at (0, 0);
// - closing a sub-path adds a line back to its start, unless the last point is the start (a last
//   point within a part in 10^12 of it becomes the start).
// A value: any thread, one writer.
class PolylinePath {
public:
    // The moves and lines of path; nullopt for a path with curves.
    static std::optional<PolylinePath> ofPath(const QPainterPath& path);

    void moveTo(QPointF p);
    // Inline: a long line is made of lines to points, each a few instructions here; the rare
    // cases are handled out of the way.
    void lineTo(QPointF p)
    {
        if (!usable(p)) return;
        if (m_points.empty() || m_requireMove || m_points.size() == m_points.capacity()) [[unlikely]]
            return lineToOutOfTheWay(p);
        if (p == m_points.back()) return;
        m_points.push_back(p);
        m_lastIsMove = false;
    }
    void closeSubpath();
    void reserve(size_t points) { m_points.reserve(points); }

    // Whether nothing was added (unlike QPainterPath::isEmpty, a lone move counts).
    bool isEmpty() const { return m_points.empty(); }
    // The number of elements the QPainterPath holds: every point kept.
    int elementCount() const { return int(m_points.size()); }
    size_t subpathCount() const { return m_starts.size(); }
    // Sub-path i's points, its move first.
    std::span<const QPointF> subpath(size_t i) const;
    bool isClosed(size_t i) const { return m_closed[i]; }
    // The box of the points, as QPainterPath::boundingRect gives it for straight lines.
    QRectF boundingRect() const;
    // The sub-paths as polygons for a coverage fill (each closed by the fill).
    std::vector<std::vector<QPointF>> polygons() const;
    // The same path, for the painter's own fill, clip or stroke.
    QPainterPath toQPainterPath() const;
    // A copy moved by (dx, dy): each point as a translation by (dx, dy) maps it, kept or left out
    // anew, sub-paths closed where these are.
    PolylinePath translated(double dx, double dy) const;

private:
    // Coordinates a QPainterPath takes: finite, and short of where its own arithmetic would
    // overflow (a NaN or an infinity fails the comparison too).
    static bool usable(QPointF p) { return std::fabs(p.x()) < 1e128 && std::fabs(p.y()) < 1e128; }
    // Starts the sub-path a line goes on from where none is open: after a close, or on an empty
    // polyline.
    void startSubpathForLine();
    // lineTo where no sub-path is open or the points fill their room. Apart, and ended by a tail
    // call, so that the common case makes no call and needs no frame (a growth of the points
    // inlined in it made every line to a point save and restore six registers).
    void lineToOutOfTheWay(QPointF p);

    std::vector<QPointF> m_points;
    std::vector<size_t> m_starts;  // where each sub-path begins in m_points
    std::vector<bool> m_closed;
    bool m_lastIsMove = false;   // the last point kept is a move
    bool m_requireMove = false;  // closed: a line starts a new sub-path
};

// The outline a pen `width` wide with butt ends and bevel joins covers along a path of straight
// lines, as closed polygons to fill by the non-zero rule: one for each sub-path of two or more
// distinct points (a sub-path of one point covers nothing).
//
// Each polygon runs along the left side of its sub-path (the side x + dy, y - dx of a segment's
// direction dx, dy) from the start to the end, across the end, back along the right side and
// across the start. Where two segments meet, the outer side of the turn is cut straight from
// one segment's side to the next (the bevel) and the inner side goes through the corner point
// itself; where they go straight on or turn fully back, both sides are cut straight. Consecutive
// points less than 1e-12 apart count as one. These are the corners, in the same order, that Qt's
// QPainterPathStroker makes for the same pen, so that a fill of either outline gives the same
// pixels, at a small share of the stroker's cost (it walks each segment once, with no angles).
//
// nullopt for a path or pen the outline is not made for: a sub-path that ends where it began (a
// closed one is joined round, without ends), or a width that is not positive. box (may be null):
// set to the outline's points' bounds, gathered as they are made.
// Any thread: it reads only its arguments.
std::optional<std::vector<std::vector<QPointF>>> buttBevelStrokeOutline(const PolylinePath& path, double width,
                                                                       PointBox* box = nullptr);

} // namespace platform
