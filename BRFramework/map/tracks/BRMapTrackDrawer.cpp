#include "BRFramework/map/tracks/BRMapTrackDrawer.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

using namespace platform;

namespace {

bool sameColour(const std::optional<Color>& a, const std::optional<Color>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}

// The polyline through the first and last points and those in between that lie at least `length`
// from the point kept before. Offsetting segments much shorter than the offset turns every small
// bend of a dense track into a loop on the inner side; chords of the offset's length keep the band
// smooth and still end exactly where the run does.
BezierPath chordsOfAtLeast(std::span<const Point> points, double length)
{
    BezierPath chords;
    if (points.empty()) return chords;
    Point kept = points.front();
    chords.moveTo(kept);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const Point p = points[i];
        if (std::hypot(p.x - kept.x, p.y - kept.y) < length) continue;
        chords.lineTo(p);
        kept = p;
    }
    if (points.size() >= 2) chords.lineTo(points.back());
    return chords;
}

std::vector<Point> pointsOfPolyline(const BezierPath& path)
{
    std::vector<Point> points;
    points.reserve(path.elements().size());
    for (const BezierPath::Element& e : path.elements()) points.push_back(e.points[0]);
    return points;
}

// The polyline a run's band is stroked along: offset by `offset` along chords of the run at least
// that long (its ends kept). Any thread.
std::vector<Point> bandPolyline(std::span<const Point> run, double offset)
{
    BezierPath base = chordsOfAtLeast(run, std::abs(offset));
    base.setMiterLimit(1);
    return pointsOfPolyline(offsetPath(base, offset));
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

// How a polyline is stroked with round joins: width and colour.
struct StrokeStyle {
    double width;
    Color colour;
};

// Stroke i's points: a span of what the caller holds, or of `storage`, written for it.
using StrokePoints = std::function<std::span<const Point>(size_t i, std::vector<Point>& storage)>;

// The strokes one after the other, each over those before it, as strokeRoundJoined draws each.
// Into a picture drawn plainly each stroke's points and outline are made where its fill is
// planned and the outlines filled in one batch (CoverageFill: a batch of many points made side by
// side on the helpers, and on a large picture painted in bands of rows, each band filling them all
// in turn); pointsOf must then be safe to call from several threads at once for different strokes.
// points: about how many the strokes have in all.
// With kept: painted from the coverage kept of the same lines where the context allows
// (BRMapKeptStrokes::canPaint), each stroke's points made on the calling thread.
void strokeRoundJoinedInTurn(GraphicsContext& context, const std::vector<StrokeStyle>& styles, size_t points,
                             const StrokePoints& pointsOf, BRMapKeptStrokes* kept)
{
    if (styles.empty()) return;
    if (kept && BRMapKeptStrokes::canPaint(context)) {
        std::vector<std::vector<Point>> storage(styles.size());
        std::vector<BRMapKeptStrokes::Stroke> strokes(styles.size());
        for (size_t i = 0; i < styles.size(); ++i)
            strokes[i] = {pointsOf(i, storage[i]), styles[i].width, qPremultiply(styles[i].colour.toQColor().rgba())};
        kept->paint(context, strokes, arcTolerance(context));
        return;
    }
    if (canFillThroughCoverage(context)) {
        const double tolerance = arcTolerance(context);
        std::vector<CoverageFillOutline> fills(styles.size());
        for (size_t i = 0; i < styles.size(); ++i) fills[i].colours.colour = qPremultiply(styles[i].colour.toQColor().rgba());
        const auto make = [&](size_t i, CoverageFillOutline& fill) {
            std::vector<Point> storage;
            const std::span<const Point> strokePoints = pointsOf(i, storage);
            if (strokePoints.size() >= 2) fill.polygons.push_back(strokeOutline(strokePoints, styles[i].width, tolerance));
        };
        if (fillThroughCoverage(context.painter(), fills, points, make)) return;
    }
    std::vector<Point> storage;
    for (size_t i = 0; i < styles.size(); ++i)
        strokeRoundJoined(context, pointsOf(i, storage), styles[i].width, styles[i].colour);
}

} // namespace

BRMapTrackDrawer::BRMapTrackDrawer(BRMapPreferencesPtr preferences, BRMapTrackPtr track)
    : BRMapObject(std::move(preferences)), m_track(std::move(track))
{
}

// ---- geometry ----------------------------------------------------------------------------------

std::span<const uint32_t> BRMapTrackDrawer::visibleIndexes(long first, long last, std::vector<uint32_t>& storage) const
{
    const BRMapTrack& track = *m_track;
    if (m_visible && m_visible->known) {
        const std::vector<uint32_t>& indexes = m_visible->indexes;
        const long end = std::min(last, long(track.size()) - 1);
        const auto from = std::lower_bound(indexes.begin(), indexes.end(), uint32_t(std::max(first, 0L)));
        const auto to = end < 0 ? from : std::upper_bound(from, indexes.end(), uint32_t(end));
        return {from, to};
    }
    storage.clear();
    for (long i = first; i <= last; ++i)
        if (track[size_t(i)]->visible()) storage.push_back(uint32_t(i));
    return storage;
}

namespace {

// The coordinates are objects of their own: a walk over them waits on memory unless it asks for
// those a few steps ahead (the fields the drawer reads lie in an object's first three lines).
constexpr size_t kPrefetchAhead = 8;

void prefetchCoordinate(const BRMapTrack& track, std::span<const uint32_t> visible, size_t position)
{
    if (position + kPrefetchAhead >= visible.size()) return;
    const char* ahead = reinterpret_cast<const char*>(track[visible[position + kPrefetchAhead]].get());
    __builtin_prefetch(ahead);
    __builtin_prefetch(ahead + 64);
    __builtin_prefetch(ahead + 128);
}

// Colour runs of a long walk are found in chunks of at least kRunChunkPoints visible points on the
// block helpers as well (and joined where a run goes on across chunks).
constexpr size_t kRunChunkPoints = 1024, kRunChunks = 8, kRunHelpers = 5;

} // namespace

template <class Visit> void BRMapTrackDrawer::forEachVisible(long first, long last, Visit&& visit) const
{
    const BRMapTrack& track = *m_track;
    std::vector<uint32_t> storage;
    const std::span<const uint32_t> visible = visibleIndexes(first, last, storage);
    for (size_t position = 0; position < visible.size(); ++position) {
        prefetchCoordinate(track, visible, position);
        visit(*track[visible[position]]);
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

namespace {

// The runs of one colour along a walk, point by point (see colourRuns).
template <class Runs> class RunFinder {
public:
    explicit RunFinder(Runs& runs) : m_runs(runs) {}
    void add(const std::optional<Color>& colour, Point point)
    {
        if (!sameColour(colour, m_colour)) {
            if (m_colour) {
                m_points.push_back(point);
                m_runs.push_back({*m_colour, std::move(m_points)});
                m_points = {};
            }
            m_colour = colour;
            if (m_colour) m_points.push_back(point);
        } else if (m_colour) {
            m_points.push_back(point);
        }
    }
    // Ends the walk; true when the last point went on with the run of the point before (rather
    // than beginning one).
    bool finish()
    {
        if (!m_colour || m_points.size() < 2) return false;
        m_runs.push_back({*m_colour, std::move(m_points)});
        return true;
    }

private:
    Runs& m_runs;
    std::optional<Color> m_colour;
    std::vector<Point> m_points;
};

} // namespace

BRMapTrackDrawer::RunsOfBoth BRMapTrackDrawer::runsAlong(std::span<const uint32_t> visible, int which) const
{
    RunsOfBoth chunk;
    const BRMapTrack& track = *m_track;
    RunFinder primary(chunk[0].runs), secondary(chunk[1].runs);
    for (size_t position = 0; position < visible.size(); ++position) {
        prefetchCoordinate(track, visible, position);
        const BRMapCoordinate& c = *track[visible[position]];
        if (which & PrimaryRuns) primary.add(c.decorationColor(), c.mapPoint());
        if (which & SecondaryRuns) secondary.add(c.secondaryDecorationColor(), c.mapPoint());
    }
    chunk[0].continues = primary.finish();
    chunk[1].continues = secondary.finish();
    return chunk;
}

std::vector<BRMapTrackDrawer::RunPoints> BRMapTrackDrawer::colourRunPoints(long fromIndex, long toIndex,
                                                                           bool secondary) const
{
    return std::move(colourRunPointsOf(fromIndex, toIndex, secondary ? SecondaryRuns : PrimaryRuns)[secondary ? 1 : 0]);
}

std::array<std::vector<BRMapTrackDrawer::RunPoints>, 2> BRMapTrackDrawer::colourRunPointsOf(long fromIndex,
                                                                                           long toIndex,
                                                                                           int which) const
{
    if (m_track->size() < 2) return {};
    const long first = std::min(fromIndex, toIndex), last = std::max(fromIndex, toIndex);
    std::vector<uint32_t> storage;
    const std::span<const uint32_t> visible = visibleIndexes(first, last, storage);
    const size_t chunks = std::min(kRunChunks, visible.size() / kRunChunkPoints);
    if (chunks < 2) {
        RunsOfBoth both = runsAlong(visible, which);
        return {std::move(both[0].runs), std::move(both[1].runs)};
    }
    // Chunk k walks from its first point to the next chunk's first, so that it ends its last run
    // where the whole walk would; a run going on across that point is joined to the next chunk's
    // first, which begins there.
    std::vector<RunsOfBoth> found(chunks);
    platform::runBlocksOnHelpers(chunks, kRunHelpers, [&](size_t k) {
        const size_t begin = visible.size() * k / chunks, end = visible.size() * (k + 1) / chunks;
        found[k] = runsAlong(visible.subspan(begin, std::min(end + 1, visible.size()) - begin), which);
    });
    std::array<std::vector<RunPoints>, 2> both;
    for (size_t colour = 0; colour < 2; ++colour) {
        std::vector<RunPoints>& runs = both[colour];
        runs = std::move(found.front()[colour].runs);
        for (size_t k = 1; k < chunks; ++k) {
            RunsOfChunk& chunk = found[k][colour];
            auto next = chunk.runs.begin();
            if (found[k - 1][colour].continues && next != chunk.runs.end()) {
                std::vector<Point>& joined = runs.back().points;
                joined.insert(joined.end(), next->points.begin() + 1, next->points.end());
                ++next;
            }
            runs.insert(runs.end(), std::make_move_iterator(next), std::make_move_iterator(chunk.runs.end()));
        }
    }
    return both;
}

std::vector<BRMapTrackDrawer::ColourRun> BRMapTrackDrawer::colourRuns(long fromIndex, long toIndex,
                                                                      bool secondary) const
{
    std::vector<ColourRun> runs;
    for (const RunPoints& run : colourRunPoints(fromIndex, toIndex, secondary)) {
        BezierPath path;
        path.moveTo(run.points.front());
        for (size_t i = 1; i < run.points.size(); ++i) path.lineTo(run.points[i]);
        runs.push_back({run.colour, std::move(path)});
    }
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
    std::vector<StrokeStyle> styles;
    if (borderColor) styles.push_back({lineWidth + 2, *borderColor});
    if (lineColor) styles.push_back({lineWidth, *lineColor});
    const std::vector<Point> points = trackPoints(fromIndex, toIndex, mustDrawEnds);
    strokeRoundJoinedInTurn(context, styles, points.size() * styles.size(),
                            [&points](size_t, std::vector<Point>&) { return std::span<const Point>(points); },
                            &m_keptStrokes);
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
    drawBandDecorationInRect(context, rect, false, clipRect, fromIndex, toIndex, Band, secondaryOrientation(), true);
}

void BRMapTrackDrawer::drawDecorationsInRect(GraphicsContext& context, const Rect& rect, bool monochrome,
                                             const Rect& clipRect, long fromIndex, long toIndex) const
{
    const int style = preferences()->trackDecorationStyle();
    if (style != Band && style != OnTrack) {
        drawDecorationInRect(context, rect, monochrome, clipRect, fromIndex, toIndex);
        drawSecondaryDecorationInRect(context, rect, clipRect, fromIndex, toIndex);
        return;
    }
    const std::array<std::vector<RunPoints>, 2> runs =
        colourRunPointsOf(fromIndex, toIndex, PrimaryRuns | SecondaryRuns);
    strokeRuns(context, runs[0], monochrome, style, preferences()->trackDecorationOrientation());
    strokeRuns(context, runs[1], false, Band, secondaryOrientation());
}

int BRMapTrackDrawer::secondaryOrientation() const { return preferences()->trackDecorationOrientation() == 0 ? 1 : 0; }

void BRMapTrackDrawer::drawBandDecorationInRect(GraphicsContext& context, const Rect&, bool monochrome, const Rect&,
                                                long fromIndex, long toIndex, int style, int orientation,
                                                bool secondaryDecoration) const
{
    if (style != OnTrack && style != Band) return;
    strokeRuns(context, colourRunPoints(fromIndex, toIndex, secondaryDecoration), monochrome, style, orientation);
}

void BRMapTrackDrawer::strokeRuns(GraphicsContext& context, const std::vector<RunPoints>& runs, bool monochrome,
                                  int style, int orientation) const
{
    // The runs' strokes in turn, as drawDecorationPath draws each; a band's offset polyline is
    // worked out with its outline.
    const double width = style == OnTrack ? onTrackWidth() : preferences()->trackBandThickness();
    std::vector<StrokeStyle> styles;
    size_t points = 0;
    for (const RunPoints& run : runs) {
        styles.push_back({width, monochrome ? monochromeColor() : run.colour});
        points += run.points.size();
    }
    const double offset = style == OnTrack ? 0 : bandOffset(orientation);
    // (A band at no distance is still the polyline bandPolyline makes: it is made below.)
    if ((style == OnTrack || offset != 0) && BRMapKeptStrokes::canPaint(context)) {
        // Kept by the runs' own points: a band unchanged since is painted without its polyline.
        std::vector<BRMapKeptStrokes::Stroke> strokes(runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
            strokes[i] = {runs[i].points, styles[i].width, qPremultiply(styles[i].colour.toQColor().rgba()), offset};
        m_keptStrokes.paint(context, strokes, arcTolerance(context), &bandPolyline);
        return;
    }
    strokeRoundJoinedInTurn(context, styles, points, [&](size_t i, std::vector<Point>& storage) {
        if (style == OnTrack) return std::span<const Point>(runs[i].points);
        storage = bandPolyline(runs[i].points, offset);
        return std::span<const Point>(storage);
    }, &m_keptStrokes);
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
    strokeRoundJoined(context, bandPolyline(pointsOfPolyline(path), bandOffset(orientation)),
                      preferences()->trackBandThickness(), color);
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
