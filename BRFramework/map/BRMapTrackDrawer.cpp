#include "BRFramework/map/BRMapTrackDrawer.h"

#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

bool sameColour(const std::optional<Color>& a, const std::optional<Color>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}

// The polyline through the path's first and last points and those in between that lie at least
// `length` from the point kept before. Offsetting segments much shorter than the offset turns every
// small bend of a dense track into a loop on the inner side; chords of the offset's length keep
// the band smooth and still end exactly where the run does.
BezierPath chordsOfAtLeast(const BezierPath& path, double length)
{
    const std::vector<BezierPath::Element>& elements = path.elements();
    if (elements.size() < 3) return path;
    BezierPath chords;
    Point kept = elements.front().points[0];
    chords.moveTo(kept);
    for (size_t i = 1; i + 1 < elements.size(); ++i) {
        const Point p = elements[i].points[0];
        if (std::hypot(p.x - kept.x, p.y - kept.y) < length) continue;
        chords.lineTo(p);
        kept = p;
    }
    chords.lineTo(elements.back().points[0]);
    return chords;
}

// How far a round join's arc may lie outside its chords: a twentieth of a device pixel.
double arcTolerance(const GraphicsContext& context)
{
    const AffineTransform m = context.ctm();
    const double scale = context.baseScale() * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    return scale > 0 ? 0.05 / scale : 0.05;
}

// The outline of the polyline stroked `width` wide with round joins, as one polygon to fill.
std::vector<QPointF> strokeOutline(std::span<const Point> points, double width, double tolerance)
{
    const std::vector<Point> outline = roundJoinedStrokeOutlinePolygon(points, width, tolerance);
    std::vector<QPointF> polygon;
    polygon.reserve(outline.size());
    for (const Point p : outline) polygon.emplace_back(p.x, p.y);
    return polygon;
}

// Strokes the polyline `width` wide with round joins and butt ends by filling its outline. Into a
// picture drawn plainly the whole outline is filled through coverage (CoverageFill: one pass over
// its edges, each pixel once however often the track crosses it, so a translucent colour shows no
// seams). Elsewhere it is filled by the context in runs of kRunSegments segments, each run
// repeating the last segment of the one before so that every join lies inside a run: the context's
// rasteriser costs grow with the square of the edges one fill has in a pixel row, and a long track
// crosses the same rows many times. Where runs overlap, a translucent colour would show twice: they
// are then drawn opaque into a group composited once with the colour's alpha.
constexpr size_t kRunSegments = 32;

void strokeRoundJoined(GraphicsContext& context, std::span<const Point> points, double width, const Color& colour)
{
    if (points.size() < 2) return;
    const double tolerance = arcTolerance(context);
    if (canFillThroughCoverage(context)) {
        const std::vector<std::vector<QPointF>> polygons{strokeOutline(points, width, tolerance)};
        CoverageFillColours colours;
        colours.colour = qPremultiply(colour.toQColor().rgba());
        if (fillThroughCoverage(context.painter(), polygons, CoverageRaster::FillRule::NonZero, colours)) return;
    }
    const bool group = colour.alphaComponent() < 1.0 && points.size() > kRunSegments + 1;
    if (group) {
        context.saveGState();
        context.setAlpha(context.alpha() * colour.alphaComponent());
        context.beginTransparencyLayer();
        context.setFillColor(colour.withAlphaComponent(1.0));
    } else {
        context.setFillColor(colour);
    }
    for (size_t from = 0;; from += kRunSegments - 1) {
        const size_t count = std::min(kRunSegments + 1, points.size() - from);
        context.fill(roundJoinedStrokeOutline(points.subspan(from, count), width, tolerance));
        if (from + count == points.size()) break;
    }
    if (group) {
        context.endTransparencyLayer();
        context.restoreGState();
    }
}

// One polyline to stroke with round joins: points, width and colour.
struct Stroke {
    std::vector<Point> points;
    double width;
    Color colour;
};

// The strokes one after the other, each over those before it, as strokeRoundJoined draws each.
// Into a picture drawn plainly their outlines are filled in one batch (CoverageFill: on a large
// picture in bands of rows, each band filling them all in turn).
void strokeRoundJoinedInTurn(GraphicsContext& context, const std::vector<Stroke>& strokes)
{
    if (canFillThroughCoverage(context)) {
        const double tolerance = arcTolerance(context);
        std::vector<CoverageFillOutline> fills;
        fills.reserve(strokes.size());
        for (const Stroke& stroke : strokes) {
            if (stroke.points.size() < 2) continue;
            CoverageFillOutline& fill = fills.emplace_back();
            fill.polygons.push_back(strokeOutline(stroke.points, stroke.width, tolerance));
            fill.colours.colour = qPremultiply(stroke.colour.toQColor().rgba());
        }
        if (fillThroughCoverage(context.painter(), fills)) return;
    }
    for (const Stroke& stroke : strokes) strokeRoundJoined(context, stroke.points, stroke.width, stroke.colour);
}

std::vector<Point> pointsOfPolyline(const BezierPath& path)
{
    std::vector<Point> points;
    points.reserve(path.elements().size());
    for (const BezierPath::Element& e : path.elements()) points.push_back(e.points[0]);
    return points;
}

} // namespace

BRMapTrackDrawer::BRMapTrackDrawer(BRMapPreferencesPtr preferences, BRMapTrackPtr track)
    : BRMapObject(std::move(preferences)), m_track(std::move(track))
{
}

// ---- geometry ----------------------------------------------------------------------------------

template <class Visit> void BRMapTrackDrawer::forEachVisible(long first, long last, Visit&& visit) const
{
    const BRMapTrack& track = *m_track;
    if (m_visible && m_visible->known) {
        const std::vector<uint32_t>& indexes = m_visible->indexes;
        auto it = std::lower_bound(indexes.begin(), indexes.end(), uint32_t(std::max(first, 0L)));
        for (; it != indexes.end() && long(*it) <= last && *it < track.size(); ++it) visit(*track[*it]);
        return;
    }
    for (long i = first; i <= last; ++i) {
        const BRMapCoordinate& c = *track[size_t(i)];
        if (c.visible()) visit(c);
    }
}

std::vector<Point> BRMapTrackDrawer::trackPoints(long fromIndex, long toIndex, bool mustDrawEnds) const
{
    std::vector<Point> points;
    const long first = std::min(fromIndex, toIndex), last = std::max(fromIndex, toIndex);
    const BRMapTrack& track = *m_track;
    const auto hiddenEnd = [&](long i) { return mustDrawEnds && !track[size_t(i)]->visible(); };
    if (hiddenEnd(first)) points.push_back(track[size_t(first)]->mapPoint());
    forEachVisible(first, last, [&](const BRMapCoordinate& c) { points.push_back(c.mapPoint()); });
    if (last != first && hiddenEnd(last)) points.push_back(track[size_t(last)]->mapPoint());
    return points;
}

BezierPath BRMapTrackDrawer::trackPath(long fromIndex, long toIndex, bool mustDrawEnds) const
{
    BezierPath path;
    for (const Point p : trackPoints(fromIndex, toIndex, mustDrawEnds)) {
        if (path.isEmpty()) path.moveTo(p);
        else path.lineTo(p);
    }
    return path;
}

std::vector<BRMapTrackDrawer::ColourRun> BRMapTrackDrawer::colourRuns(long fromIndex, long toIndex,
                                                                      bool secondary) const
{
    std::vector<ColourRun> runs;
    const BRMapTrack& track = *m_track;
    if (track.size() < 2) return runs;
    const long first = std::min(fromIndex, toIndex), last = std::max(fromIndex, toIndex);
    std::optional<Color> runColour;
    BezierPath path;
    forEachVisible(first, last, [&](const BRMapCoordinate& c) {
        const std::optional<Color>& colour = secondary ? c.secondaryDecorationColor() : c.decorationColor();
        if (!sameColour(colour, runColour)) {
            if (runColour) {
                path.lineTo(c.mapPoint());
                runs.push_back({*runColour, std::move(path)});
                path = BezierPath();
            }
            runColour = colour;
            if (runColour) path.moveTo(c.mapPoint());
        } else if (runColour) {
            path.lineTo(c.mapPoint());
        }
    });
    if (runColour && path.elementCount() >= 2) runs.push_back({*runColour, std::move(path)});
    return runs;
}

std::optional<BRMapTrackDrawer::FurBar> BRMapTrackDrawer::furBar(const BRMapCoordinate& coordinate,
                                                                 const BRMapCoordinate& previous,
                                                                 const Rect& clipRect) const
{
    const std::optional<Color>& colour = coordinate.decorationColor();
    const Point p = coordinate.mapPoint(), q = previous.mapPoint();
    // A strength that is not a number has no length: no bar rather than a bar of NaN points.
    if (!colour || p == q || std::isnan(coordinate.decorationStrength())) return std::nullopt;
    const BRMapPreferences& settings = *preferences();
    const double minimum = settings.trackDecorationFurMinimumLength();
    const double length = coordinate.decorationStrength() * (settings.trackDecorationFurMaximumLength() - minimum) + minimum;
    const double dx = p.x - q.x, dy = p.y - q.y;
    const double segment = std::hypot(dx, dy);
    // Right-hand unit normal for orientation 0, left-hand for 1 (y up).
    const double sign = settings.trackDecorationOrientation() == 1 ? -1.0 : 1.0;
    const Point normal{sign * dy / segment, sign * -dx / segment};
    const Point middle{(p.x + q.x) / 2, (p.y + q.y) / 2};
    const double innerDistance = settings.trackThickness() / 2 + settings.trackDecorationSpacing();
    const Point inner{middle.x + normal.x * innerDistance, middle.y + normal.y * innerDistance};
    const Point outer{middle.x + normal.x * length, middle.y + normal.y * length};
    if (!clipRect.contains(inner) && !clipRect.contains(outer) && !clipRect.contains(p) && !clipRect.contains(q))
        return std::nullopt;
    return FurBar{inner, outer, segment, *colour};
}

double BRMapTrackDrawer::bandOffset(int orientation) const
{
    const BRMapPreferences& settings = *preferences();
    const double d = settings.trackDecorationSpacing() + (settings.trackThickness() + settings.trackBandThickness()) / 2;
    return orientation == 1 ? d : -d;
}

// ---- drawing -----------------------------------------------------------------------------------

void BRMapTrackDrawer::drawTrackInRect(GraphicsContext& context, const Rect&, long fromIndex, long toIndex,
                                       const std::optional<Color>& lineColor, const std::optional<Color>& borderColor,
                                       double lineWidth, bool mustDrawEnds) const
{
    if (!lineColor && !borderColor) return;
    std::vector<Stroke> strokes;
    if (borderColor) strokes.push_back({trackPoints(fromIndex, toIndex, mustDrawEnds), lineWidth + 2, *borderColor});
    if (lineColor) {
        if (strokes.empty()) strokes.push_back({trackPoints(fromIndex, toIndex, mustDrawEnds), lineWidth, *lineColor});
        else strokes.push_back({strokes.front().points, lineWidth, *lineColor});
    }
    strokeRoundJoinedInTurn(context, strokes);
}

void BRMapTrackDrawer::drawTrackSelectionInRect(GraphicsContext& context, const Rect& rect, long startIndex,
                                                long endIndex, const std::optional<Color>& lineColor,
                                                const std::optional<Color>& borderColor) const
{
    if (startIndex == -1 || endIndex == -1) return;
    drawTrackInRect(context, rect, startIndex, endIndex, lineColor, borderColor, preferences()->trackThickness() + 2,
                    true);
}

void BRMapTrackDrawer::drawDecorationInRect(GraphicsContext& context, const Rect& rect, bool monochrome,
                                            const Rect& clipRect, long fromIndex, long toIndex) const
{
    const int orientation = preferences()->trackDecorationOrientation();
    switch (preferences()->trackDecorationStyle()) {
    case Band:
    case OnTrack:
        drawBandDecorationInRect(context, rect, monochrome, clipRect, fromIndex, toIndex,
                                 preferences()->trackDecorationStyle(), orientation, false);
        break;
    case Fur: drawFurDecorationInRect(context, rect, monochrome, clipRect, fromIndex, toIndex); break;
    default: break;
    }
}

void BRMapTrackDrawer::drawSecondaryDecorationInRect(GraphicsContext& context, const Rect& rect, const Rect& clipRect,
                                                     long fromIndex, long toIndex) const
{
    const int orientation = preferences()->trackDecorationOrientation() == 0 ? 1 : 0;
    drawBandDecorationInRect(context, rect, false, clipRect, fromIndex, toIndex, Band, orientation, true);
}

void BRMapTrackDrawer::drawBandDecorationInRect(GraphicsContext& context, const Rect&, bool monochrome, const Rect&,
                                                long fromIndex, long toIndex, int style, int orientation,
                                                bool secondaryDecoration) const
{
    // The runs' strokes in turn, as drawDecorationPath draws each.
    std::vector<Stroke> strokes;
    for (const ColourRun& run : colourRuns(fromIndex, toIndex, secondaryDecoration)) {
        const Color colour = monochrome ? monochromeColor() : run.color;
        if (style == OnTrack) strokes.push_back({pointsOfPolyline(run.path), onTrackWidth(), colour});
        else if (style == Band) strokes.push_back({bandPoints(run.path, orientation), preferences()->trackBandThickness(), colour});
    }
    strokeRoundJoinedInTurn(context, strokes);
}

void BRMapTrackDrawer::drawDecorationPath(GraphicsContext& context, const BezierPath& path,
                                          const std::optional<Color>& color, bool monochrome, int style,
                                          int orientation) const
{
    if (!color) return;
    const Color colour = monochrome ? monochromeColor() : *color;
    if (style == OnTrack) drawOnTrackDecorationPath(context, path, colour);
    else if (style == Band) drawBandWithBasePath(context, path, colour, orientation);
}

void BRMapTrackDrawer::drawBandWithBasePath(GraphicsContext& context, const BezierPath& path, const Color& color,
                                            int orientation) const
{
    strokeRoundJoined(context, bandPoints(path, orientation), preferences()->trackBandThickness(), color);
}

std::vector<Point> BRMapTrackDrawer::bandPoints(const BezierPath& path, int orientation) const
{
    const double offset = bandOffset(orientation);
    BezierPath base = chordsOfAtLeast(path, std::abs(offset));
    base.setMiterLimit(1);
    return pointsOfPolyline(offsetPath(base, offset));
}

double BRMapTrackDrawer::onTrackWidth() const { return preferences()->trackThickness() + 0.5; }

void BRMapTrackDrawer::drawOnTrackDecorationPath(GraphicsContext& context, const BezierPath& path,
                                                 const Color& color) const
{
    strokeRoundJoined(context, pointsOfPolyline(path), onTrackWidth(), color);
}

void BRMapTrackDrawer::drawFurDecorationInRect(GraphicsContext& context, const Rect&, bool monochrome,
                                               const Rect& clipRect, long fromIndex, long toIndex) const
{
    const long first = std::min(fromIndex, toIndex), last = std::max(fromIndex, toIndex);
    const BRMapCoordinate* previous = nullptr;
    forEachVisible(first, last, [&](const BRMapCoordinate& c) {
        if (previous) drawFurDecorationForCoordinate(context, c, *previous, monochrome, clipRect);
        previous = &c;
    });
}

void BRMapTrackDrawer::drawFurDecorationForCoordinate(GraphicsContext& context, const BRMapCoordinate& coordinate,
                                                      const BRMapCoordinate& previous, bool monochrome,
                                                      const Rect& clipRect) const
{
    if (const std::optional<FurBar> bar = furBar(coordinate, previous, clipRect))
        drawFurDecorationHairPathWithThickness(context, bar->width, bar->color, bar->inner, bar->outer, monochrome);
}

void BRMapTrackDrawer::drawFurDecorationHairPathWithThickness(GraphicsContext& context, double thickness,
                                                              const Color& baseColor, Point start, Point end,
                                                              bool monochrome) const
{
    BezierPath hair = BezierPath::line(start, end);
    hair.setLineWidth(thickness);
    context.setStrokeColor(monochrome ? monochromeColor() : baseColor);
    context.stroke(hair);
}
