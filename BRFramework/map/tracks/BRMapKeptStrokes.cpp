#include "BRFramework/map/tracks/BRMapKeptStrokes.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/graphics/CoverageBlend.h"
#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/CoverageRaster.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace platform;

struct BRMapKeptStrokes::Kept {
    double width = 0, tolerance = 0, sx = 0, sy = 0;
    std::vector<QPointF> device; // the stroke's points in device pixels when made
    QRect picture;               // the image's pixels when made
    QRect box;                   // the pixels the outline's box reaches
    // What the outline covers, row by row, left to right: columns [begin, end) of row y.
    struct Span {
        int y, begin, end;
        uint8_t coverage;
    };
    std::vector<Span> spans;
    uint64_t usedInPass = 0, madeInPass = 0;
};

namespace {

// Slices and their rows as CoverageFill cuts them, so that each row's coverage comes out the same.
constexpr int kSliceWidth = 64;
// New strokes of at least this many points together are rasterised on the block helpers too.
constexpr size_t kMadeApartPoints = 4096;
constexpr size_t kMakingHelpers = 5;
// How far a device point may lie from a kept one (moved by whole pixels) and still match it.
constexpr double kSamePoint = 1e-9;

struct Edge {
    QPointF from, to;
    double minX, maxX, minY, maxY;
};

// The outline's coverage within picture as spans: the edges cut into slices of kSliceWidth
// columns from the outline's left end, each slice's rows those its edges span, the winding of
// each row passed on from slice to slice (CoverageFill's way, in one band of rows).
void rasterise(const std::vector<QPointF>& outline, const QRect& picture, BRMapKeptStrokes::Kept& kept)
{
    thread_local std::vector<Edge> edges;
    edges.clear();
    kept.spans.clear();
    kept.box = QRect();
    if (outline.empty()) return;
    double boxLeft = INFINITY, boxTop = INFINITY, boxRight = -INFINITY, boxBottom = -INFINITY;
    QPointF from = outline.back();
    for (const QPointF& to : outline) {
        // Level edges add no coverage but bound what lies in a slice.
        edges.push_back({from, to, std::min(from.x(), to.x()), std::max(from.x(), to.x()), std::min(from.y(), to.y()),
                         std::max(from.y(), to.y())});
        boxLeft = std::min(boxLeft, to.x());
        boxRight = std::max(boxRight, to.x());
        boxTop = std::min(boxTop, to.y());
        boxBottom = std::max(boxBottom, to.y());
        from = to;
    }
    const QRect box = kept.box = QRectF(QPointF(boxLeft, boxTop), QPointF(boxRight, boxBottom)).toAlignedRect();
    const QRect paintable = picture & box;
    if (paintable.isEmpty()) return;
    const int left = box.left();
    const int slices = (paintable.right() - left) / kSliceWidth + 1;
    const int paintableEnd = paintable.right() + 1;
    // The rows the edges reaching into each slice's columns span.
    thread_local std::vector<double> top, bottom;
    top.assign(size_t(slices), INFINITY);
    bottom.assign(size_t(slices), -INFINITY);
    for (const Edge& edge : edges) {
        if (!(edge.minX < paintableEnd)) continue;
        const int last = std::min(slices - 1, int(edge.maxX - left) / kSliceWidth);
        for (int slice = int(edge.minX - left) / kSliceWidth; slice <= last; ++slice) {
            top[size_t(slice)] = std::min(top[size_t(slice)], edge.minY);
            bottom[size_t(slice)] = std::max(bottom[size_t(slice)], edge.maxY);
        }
    }
    // The edges within the rows, ordered by the slice their left ends lie in.
    const int bandTop = paintable.top(), bandBottom = paintable.bottom();
    const auto inBand = [&](const Edge& edge) {
        return edge.maxY > bandTop && edge.minY < bandBottom + 1 && edge.minX < paintableEnd;
    };
    const auto sliceOf = [&](const Edge& edge) { return int(edge.minX - left) / kSliceWidth; };
    thread_local std::vector<size_t> firstOfSlice, filled;
    thread_local std::vector<const Edge*> bySlice, active;
    firstOfSlice.assign(size_t(slices) + 1, 0);
    for (const Edge& edge : edges)
        if (inBand(edge)) ++firstOfSlice[size_t(sliceOf(edge)) + 1];
    for (size_t i = 1; i < firstOfSlice.size(); ++i) firstOfSlice[i] += firstOfSlice[i - 1];
    bySlice.resize(firstOfSlice.back());
    filled.assign(firstOfSlice.begin(), firstOfSlice.end() - 1);
    for (const Edge& edge : edges)
        if (inBand(edge)) bySlice[filled[size_t(sliceOf(edge))]++] = &edge;
    thread_local CoverageRaster raster;
    thread_local std::vector<float> coverFromLeft;
    coverFromLeft.assign(size_t(bandBottom - bandTop + 1), 0.0f);
    active.clear();
    for (int slice = 0, sliceLeft = left; slice < slices; ++slice, sliceLeft += kSliceWidth) {
        std::erase_if(active, [sliceLeft](const Edge* edge) { return edge->maxX < sliceLeft; });
        for (size_t i = firstOfSlice[size_t(slice)]; i < firstOfSlice[size_t(slice) + 1]; ++i)
            if (bySlice[i]->maxX >= sliceLeft) active.push_back(bySlice[i]);
        if (!(top[size_t(slice)] <= bottom[size_t(slice)])) continue;
        const int firstRow = std::max(bandTop, int(std::floor(top[size_t(slice)])));
        const int lastRow = std::min(bandBottom, int(std::ceil(bottom[size_t(slice)])) - 1);
        if (lastRow < firstRow) continue;
        const int right = std::min(sliceLeft + kSliceWidth, paintableEnd);
        raster.reset(QRect(QPoint(sliceLeft, firstRow), QPoint(right - 1, lastRow)));
        raster.addCoversFromLeft(coverFromLeft.data() + (firstRow - bandTop));
        for (const Edge* edge : active)
            if (edge->maxY > firstRow && edge->minY < lastRow + 1) raster.addEdge(edge->from, edge->to);
        if (right > paintable.left()) {
            // Columns left of the picture are passed over (their winding is passed on).
            const int skip = std::max(0, paintable.left() - sliceLeft);
            for (int y = firstRow; y <= lastRow; ++y)
                raster.forEachSpanOfRow(y, CoverageRaster::FillRule::NonZero, [&](int begin, int end, uint8_t coverage) {
                    begin = std::max(begin, skip);
                    if (begin < end) kept.spans.push_back({y, sliceLeft + begin, sliceLeft + end, coverage});
                });
        }
        raster.coversAcross(coverFromLeft.data() + (firstRow - bandTop));
    }
}

void paintSpans(const BRMapKeptStrokes::Kept& kept, QPoint move, QRgb colour, QImage& image)
{
    QRgb sources[256];
    for (uint c = 0; c < 256; ++c) sources[c] = timesCoverage(colour, c);
    const bool opaque = qAlpha(colour) == 255;
    uchar* const bits = const_cast<uchar*>(image.constBits()); // as the painter writes: no copy on write
    const qsizetype line = image.bytesPerLine();
    const QRect picture = image.rect();
    for (const BRMapKeptStrokes::Kept::Span& span : kept.spans) {
        const int y = span.y + move.y();
        if (y < picture.top() || y > picture.bottom()) continue;
        const int begin = std::max(span.begin + move.x(), picture.left());
        const int end = std::min(span.end + move.x(), picture.right() + 1);
        if (begin >= end) continue;
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * line);
        blendSpanFromTable(row + begin, row + end, span.coverage, sources, opaque);
    }
}

} // namespace

BRMapKeptStrokes::BRMapKeptStrokes() = default;
BRMapKeptStrokes::~BRMapKeptStrokes() = default;

bool BRMapKeptStrokes::canPaint(GraphicsContext& context)
{
    if (!canFillThroughCoverage(context)) return false;
    QPainter& painter = context.painter();
    const auto* image = static_cast<const QImage*>(painter.device());
    return !painter.hasClipping() && painter.opacity() >= 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && image->format() == QImage::Format_ARGB32_Premultiplied;
}

BRMapKeptStrokes::Kept* BRMapKeptStrokes::find(const std::vector<QPointF>& device, double width, double tolerance,
                                               double sx, double sy, const QRect& picture, QPoint& move)
{
    for (const std::unique_ptr<Kept>& kept : m_kept) {
        // One made in this pass has no coverage yet (nor the box it reaches).
        if (kept->madeInPass == m_pass || kept->device.size() != device.size() || kept->width != width || kept->tolerance != tolerance
            || kept->sx != sx || kept->sy != sy)
            continue;
        const double mx = std::round(device.front().x() - kept->device.front().x());
        const double my = std::round(device.front().y() - kept->device.front().y());
        bool same = std::abs(mx) < 1e8 && std::abs(my) < 1e8;
        for (size_t i = 0; same && i < device.size(); ++i)
            same = std::abs(device[i].x() - mx - kept->device[i].x()) <= kSamePoint
                && std::abs(device[i].y() - my - kept->device[i].y()) <= kSamePoint;
        if (!same) continue;
        // Nothing of the outline that lay outside the picture it was made for may show now.
        const QPoint by{int(mx), int(my)};
        const QRect shown = picture.translated(-by) & kept->box;
        if (!shown.isEmpty() && !kept->picture.contains(shown)) continue;
        move = by;
        return kept.get();
    }
    return nullptr;
}

void BRMapKeptStrokes::paint(GraphicsContext& context, std::span<const Stroke> strokes, double tolerance)
{
    ++m_pass;
    m_lastReused = m_lastMade = 0;
    QPainter& painter = context.painter();
    auto& image = *static_cast<QImage*>(painter.device());
    const QTransform transform = painter.deviceTransform();
    const double sx = transform.m11(), sy = transform.m22(), tx = transform.dx(), ty = transform.dy();
    const QRect picture = image.rect();
    // Each stroke's kept coverage and move: found, or made below.
    std::vector<Kept*> kept(strokes.size(), nullptr);
    std::vector<QPoint> moves(strokes.size());
    std::vector<size_t> toMake;
    size_t pointsToMake = 0;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& stroke = strokes[i];
        if (stroke.points.size() < 2 || !(stroke.width > 0)) continue;
        std::vector<QPointF> device;
        device.reserve(stroke.points.size());
        for (const Point p : stroke.points) device.emplace_back(p.x * sx + tx, p.y * sy + ty);
        kept[i] = find(device, stroke.width, tolerance, sx, sy, picture, moves[i]);
        if (kept[i]) {
            ++m_lastReused;
            continue;
        }
        auto made = std::make_unique<Kept>();
        made->width = stroke.width;
        made->tolerance = tolerance;
        made->sx = sx;
        made->sy = sy;
        made->device = std::move(device);
        made->picture = picture;
        made->madeInPass = m_pass;
        kept[i] = made.get();
        m_kept.push_back(std::move(made));
        toMake.push_back(i);
        pointsToMake += stroke.points.size();
    }
    // New strokes: outlines as CoverageFill's callers build them (user space), then through the
    // device transform as it maps them.
    const auto make = [&](size_t k) {
        const size_t i = toMake[k];
        const std::vector<Point> outline = roundJoinedStrokeOutlinePolygon(strokes[i].points, strokes[i].width, tolerance);
        std::vector<QPointF> device;
        device.reserve(outline.size());
        for (const Point p : outline) device.emplace_back(p.x * sx + tx, p.y * sy + ty);
        rasterise(device, picture, *kept[i]);
    };
    if (toMake.size() > 1 && pointsToMake >= kMadeApartPoints) runBlocksOnHelpers(toMake.size(), kMakingHelpers, make);
    else
        for (size_t k = 0; k < toMake.size(); ++k) make(k);
    m_lastMade = toMake.size();
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (!kept[i]) continue;
        kept[i]->usedInPass = m_pass;
        paintSpans(*kept[i], moves[i], strokes[i].colour, image);
    }
    std::erase_if(m_kept, [this](const std::unique_ptr<Kept>& k) { return m_pass - k->usedInPass >= kKeptPasses; });
}
