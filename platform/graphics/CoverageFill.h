#pragma once

#include "platform/graphics/CoverageRaster.h"
#include "platform/graphics/PointBox.h"

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QPainter;
class QPainterPath;

namespace platform {

class GraphicsContext;

// Fills of long outlines (a chart line's fill or stroke outline, a map track's line and band) through
// CoverageRaster instead of Qt's rasteriser. Qt's antialiasing rasteriser works in a small fixed pool
// and renders an outline again band by band whenever the pool overflows, so an outline that crosses
// the same pixel rows many times costs it far more than its size. Here the coverage is computed
// exactly, in one pass, in slices of kSliceWidth device columns, each only as tall as what lies in
// it, and painted as the colours times the coverage, pixel for pixel. Where an outline overlaps
// itself it counts once, so a translucent fill shows no seams and needs no group.
//
// Painting: into an image painted without clipping, opacity or another composition than
// source-over, the covered pixels of each row are blended straight into the image (what no edge
// reaches in a row is not touched); otherwise each slice is drawn as one picture through the painter.
// Blended straight, fills over more than about 256 × 256 pixels of the image are painted in bands
// of rows, on the process's block helpers (BlockWorkers.h) as well as the calling thread, which
// returns when all are painted. A row comes out the same in any band, so the pixels are exactly
// those one thread paints.
//
// Threads: any thread, one painter per thread at a time (the working memory is per thread); while
// a fill paints in bands, only its own rows of the image are written, from several threads.

// The premultiplied colour of each device pixel a fill paints: one colour, one for each device row
// (from firstRow) or one for each device column (from firstColumn).
struct CoverageFillColours {
    QRgb colour = 0;
    std::vector<QRgb> rows, columns;
    int firstRow = 0, firstColumn = 0;
};

// Whether context draws so that a fill through coverage looks like its own fill: no shadow, no
// alpha, ordinary compositing, into an image whose x and y the context only scales and moves.
bool canFillThroughCoverage(GraphicsContext& context);

// Fills closed polygons (the painter's user space; the last point of each joins its first) by rule.
// false, with nothing drawn, when the painter does not paint an image or its transform does more
// than scale and move.
bool fillThroughCoverage(QPainter& painter, const std::vector<std::vector<QPointF>>& polygons,
                         CoverageRaster::FillRule rule, const CoverageFillColours& colours);
// A region between two boundaries, each a polyline in the painter's user space whose x never
// decreases, both beginning at the same x and ending at the same x (a chart line and its base, or
// the line and a copy of it moved up or down): the polygon of `first` forward and `second`
// backward, filled by the non-zero rule. Where both stay x-monotone in device pixels, it is
// painted column by column (ColumnCoverage), far cheaper than as a polygon and with the same
// coverage up to the rounding of the last bit; otherwise (a mirroring transform, a coordinate that
// is not finite, ends that do not meet) as that polygon.
struct CoverageFillBetween {
    std::vector<QPointF> first, second;
};
// Polygons to fill by rule in colours, or, with between, that region (polygons and rule are then
// not read). box: the polygons' points' bounds, where the caller gathered them as it made the
// points (buttBevelStrokeOutline): the fill then takes its pixels' box from them instead of a
// pass over the points.
struct CoverageFillOutline {
    std::vector<std::vector<QPointF>> polygons;
    CoverageRaster::FillRule rule = CoverageRaster::FillRule::NonZero;
    CoverageFillColours colours;
    std::optional<CoverageFillBetween> between;
    std::optional<PointBox> box;
};
// Fills one after the other, each over those before it: the pixels that as many calls of the fill
// above paint. Blended straight into the image, each band of rows paints all of them in turn, so
// that many small fills over a large picture (the colour runs of a long track) are painted in
// bands as well; in a process without block helpers (held to one processor) two or more fills are
// painted in bands of rows on the calling thread, so that each fill finds a band's pixels in cache
// where the fill before left them. false as above.
bool fillThroughCoverage(QPainter& painter, std::span<const CoverageFillOutline> fills);
// The same for fills made where they are planned: make(i, fills[i]) writes fill i (its polygons,
// and whatever else of it the caller left to it) just before fill i is planned, for each fill,
// apart from the others and on any thread: a batch of many points in all (`points`, the caller's
// estimate) is made and planned on the helpers too, so that long outlines are built side by side.
// false, with nothing made or drawn, as above.
bool fillThroughCoverage(QPainter& painter, std::span<CoverageFillOutline> fills, size_t points,
                         const std::function<void(size_t, CoverageFillOutline&)>& make);
// What a fill covers of one device row: columns [begin, end) of row y, each by coverage (0-255).
struct CoverageSpan {
    int y, begin, end;
    uint8_t coverage;
};
// The coverage of polygons given in device pixels, by the non-zero rule, within picture, as the
// fills above rasterise it (so painting the spans gives their pixels): into spans, row by row
// (top to bottom within each slice of columns, slices left to right). Returns the device pixels
// the polygons' box reaches (empty for no polygons), also where none of it lies in picture.
// Any thread: the working memory is per thread.
QRect coverageSpans(std::span<const std::vector<QPointF>> polygons, const QRect& picture, std::vector<CoverageSpan>& spans);
// A path of moves and lines as polygons to fill by its fill rule (colours left as they are);
// nullopt for a path with curves.
std::optional<CoverageFillOutline> coverageOutlineOfPath(const QPainterPath& path);
// A path of moves and lines, by its fill rule; false, with nothing drawn, for a path with curves.
bool fillThroughCoverage(QPainter& painter, const QPainterPath& path, const CoverageFillColours& colours);

} // namespace platform
