#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/CoverageBlend.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace platform {

namespace {

constexpr int kSliceWidth = 64;
// Fills over at least kBandedPixels of the picture together are painted in kBands bands of rows
// (none less than kMinimumBandRows tall) on up to kBandHelpers of the block helpers as well as the
// calling thread; below that, waking helpers costs more than they take off.
constexpr long kBandedPixels = 256 * 256;
constexpr int kBands = 16, kMinimumBandRows = 32;
// How much more a row costs to paint for each edge in it than for each fill over it (about what
// the raster spends on an edge's row and the pixels it marks against a slice's row): bands are
// cut to equal work by it.
constexpr double kEdgeRowWork = 8.0;
// A long track's layers at 2× keep six threads busy (the four-track benchmark: 9.0 ms a frame
// with three helpers and 8 bands, 7.3 ms with five, 6.9 ms with five and 16 bands); fewer where
// there are fewer processors.
constexpr size_t kBandHelpers = 5;
// The fills of a batch of at least this many points together are planned on the helpers too.
constexpr size_t kPlannedApartPoints = 4096;
// Several fills over the same rows painted in one band would each find the pixels the one before
// left a whole picture ago, out of the processor's cache: without helpers they are painted in
// bands of about kCachedBandPixels (a band's rows of the picture stay in a core's own cache while
// every fill paints them), none less than kMinimumCachedBandRows tall (each band walks the edges
// of the fills over it again).
constexpr long kCachedBandPixels = 128 * 1024;
constexpr int kMinimumCachedBandRows = 48;

QRgb ofRow(const CoverageFillColours& c, int y)
{
    return c.rows[size_t(std::clamp(y - c.firstRow, 0, int(c.rows.size()) - 1))];
}

QRgb ofColumn(const CoverageFillColours& c, int x)
{
    return c.columns[size_t(std::clamp(x - c.firstColumn, 0, int(c.columns.size()) - 1))];
}

// One row of a slice as a picture: the colours times the coverage from begin to end, which is the
// same from steady on; clear elsewhere.
void paintRow(QRgb* out, int width, int left, int y, const uint8_t* coverage, int begin, int steady, int end,
              const CoverageFillColours& colours)
{
    std::fill(out, out + begin, 0);
    std::fill(out + end, out + width, 0);
    if (!colours.columns.empty()) {
        for (int x = begin; x < end; ++x) out[x] = timesCoverage(ofColumn(colours, left + x), coverage[x]);
        return;
    }
    const QRgb colour = colours.rows.empty() ? colours.colour : ofRow(colours, y);
    for (int x = begin; x < steady; ++x) out[x] = timesCoverage(colour, coverage[x]);
    if (steady < end) std::fill(out + steady, out + end, timesCoverage(colour, coverage[steady]));
}

// The same with colours that go by column (row points at the slice's first column).
inline void blendByColumn(QRgb* row, int left, int begin, int end, uint coverage, const CoverageFillColours& colours)
{
    // The columns that have a colour of their own, looked up straight; those outside take the
    // nearest end's.
    const int first = std::clamp(colours.firstColumn - left, begin, end);
    const int last = std::clamp(colours.firstColumn + int(colours.columns.size()) - left, first, end);
    if (begin < first) blendSpan(row + begin, row + first, timesCoverage(colours.columns.front(), coverage));
    if (first < last) blendColours(row + first, colours.columns.data() + (left + first - colours.firstColumn), last - first, coverage);
    if (last < end) blendSpan(row + last, row + end, timesCoverage(colours.columns.back(), coverage));
}

// The colours of the four columns from column on, each as ofColumn gives it.
inline __m128i fourOfColumns(const CoverageFillColours& colours, int column)
{
    const int at = column - colours.firstColumn;
    if (at >= 0 && at + 4 <= int(colours.columns.size()))
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours.columns.data() + at));
    return _mm_setr_epi32(int(ofColumn(colours, column)), int(ofColumn(colours, column + 1)),
                          int(ofColumn(colours, column + 2)), int(ofColumn(colours, column + 3)));
}

// The device pixels a fill may touch on painter: the picture, within the clip.
QRect paintablePixels(QPainter& painter)
{
    QRect pixels = static_cast<const QImage*>(painter.device())->rect();
    if (painter.hasClipping())
        pixels &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    return pixels;
}

bool paintsImage(QPainter& painter)
{
    return painter.device() && painter.device()->devType() == QInternal::Image
        && painter.deviceTransform().type() <= QTransform::TxScale;
}

// The image whose pixels a fill may blend into straight: one painted plainly and without a clip.
QImage* blendableImage(QPainter& painter)
{
    auto* image = static_cast<QImage*>(painter.device());
    if (painter.hasClipping() || painter.opacity() < 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image;
}

} // namespace

bool canFillThroughCoverage(GraphicsContext& context)
{
    return !context.shadow() && context.alpha() >= 1.0 && context.compositingOperation() == CompositingOperation::SourceOver
        && paintsImage(context.painter());
}

namespace {

struct Edge {
    QPointF from, to;
    double minX, maxX, minY, maxY;
};

// What a fill works out before it paints: the edges in device pixels, the pixels it may paint, its
// slices of kSliceWidth columns and the rows each may cover. Which edges reach into each slice is
// worked out by each band for its own rows (sliceBand), so that this part, done before any band
// begins, stays short. Read only while the rows are painted.
struct FillPlan {
    // The edges that reach into the paintable columns or lie left of them, by the slice their left
    // ends lie in, and within a slice in the outlines' order: a slice's raster takes its edges in
    // this order (which the sums of its cells depend on), whatever band they are painted in.
    std::vector<Edge> edges;
    std::vector<uint32_t> firstEdgeOfSlice; // per slice (and one past the last): where the edges whose left ends lie in it begin
    QRect box;               // the device pixels the outlines' box reaches
    QRect paintable;         // the pixels that may be painted: the picture (within the clip) and the outlines' box
    int firstSliceLeft = 0;  // the first slice's left column
    int slices = 0;
    std::vector<int> sliceTop, sliceBottom; // per slice: the rows its edges span within paintable (bottom < top: none)
    // Per row of paintable (and one past the last): how many more edges reach into it than into
    // the row before; summed down the rows, the edges a row's painting walks. Only counted when
    // asked for (to cut bands of equal work for helpers).
    std::vector<int> edgesFromRowBefore;
    // Only where the calling thread paints the fills in bands of rows one after the other
    // (listEdgesByBand): the places in edges of those over each band's rows, in their order; per
    // band (and one past the last), where its places begin.
    std::vector<uint32_t> bandEdges, firstOfBand;
};

// Works out the plan for the polygons through device (which only scales and moves) into the
// picture's pixels (within the clip), with the rows' edge counts when countRows. False when
// nothing can be painted. Any thread: it reads only its arguments.
bool planFill(const QTransform& device, const QRect& picture, std::span<const std::vector<QPointF>> polygons,
              bool countRows, FillPlan& plan)
{
    // Only scaled and moved (paintsImage): each point to device pixels as QTransform maps it.
    const double sx = device.m11(), sy = device.m22(), tx = device.dx(), ty = device.dy();
    const auto toDevice = [&](const QPointF& p) { return QPointF(p.x() * sx + tx, p.y() * sy + ty); };
    thread_local std::vector<Edge> outlined; // in the outlines' order
    outlined.clear();
    plan.box = QRect();
    double boxLeft = INFINITY, boxTop = INFINITY, boxRight = -INFINITY, boxBottom = -INFINITY;
    for (const std::vector<QPointF>& polygon : polygons) {
        if (polygon.empty()) continue;
        QPointF from = toDevice(polygon.back());
        for (const QPointF& point : polygon) {
            // Level edges add no coverage but bound what lies in a slice.
            const QPointF to = toDevice(point);
            outlined.push_back({from, to, std::min(from.x(), to.x()), std::max(from.x(), to.x()),
                                std::min(from.y(), to.y()), std::max(from.y(), to.y())});
            boxLeft = std::min(boxLeft, to.x());
            boxRight = std::max(boxRight, to.x());
            boxTop = std::min(boxTop, to.y());
            boxBottom = std::max(boxBottom, to.y());
            from = to;
        }
    }
    if (outlined.empty()) return false;
    const QRect box = plan.box = QRectF(QPointF(boxLeft, boxTop), QPointF(boxRight, boxBottom)).toAlignedRect();
    const QRect paintable = picture & box;
    if (paintable.isEmpty()) return false;
    plan.paintable = paintable;
    // Slices from the outline's left end, so that each passes on the winding of all before it;
    // those left of what can be painted only pass it on.
    const int left = plan.firstSliceLeft = box.left();
    const int slices = plan.slices = (paintable.right() - left) / kSliceWidth + 1;
    const double paintableEnd = paintable.right() + 1;
    // One pass over the edges for what the bands need: the slice each edge is taken on at (those
    // right of what can be painted never are), the rows the edges reaching into each slice's
    // columns span (only those can be covered in it; a level edge reaching across slices bounds
    // them too), and how many edges each row has.
    thread_local std::vector<double> top, bottom;
    thread_local std::vector<int> firstSlice; // per edge: the slice its left end lies in (-1: none)
    top.assign(size_t(slices), INFINITY);
    bottom.assign(size_t(slices), -INFINITY);
    firstSlice.resize(outlined.size());
    plan.firstEdgeOfSlice.assign(size_t(slices) + 1, 0);
    if (countRows) plan.edgesFromRowBefore.assign(size_t(paintable.height()) + 1, 0);
    for (size_t i = 0; i < outlined.size(); ++i) {
        const Edge& edge = outlined[i];
        firstSlice[i] = -1;
        if (edge.minX < paintableEnd) {
            // Both ends lie right of the box's left side: truncation is the floor.
            const int first = firstSlice[i] = int(edge.minX - left) / kSliceWidth;
            const int last = std::min(slices - 1, int(edge.maxX - left) / kSliceWidth);
            for (int slice = first; slice <= last; ++slice) {
                top[size_t(slice)] = std::min(top[size_t(slice)], edge.minY);
                bottom[size_t(slice)] = std::max(bottom[size_t(slice)], edge.maxY);
            }
            ++plan.firstEdgeOfSlice[size_t(first) + 1];
        }
        if (!countRows) continue;
        const int firstRow = std::max(paintable.top(), int(std::floor(edge.minY)));
        const int lastRow = std::min(paintable.bottom(), int(std::ceil(edge.maxY)) - 1);
        if (firstRow > lastRow) continue;
        ++plan.edgesFromRowBefore[size_t(firstRow - paintable.top())];
        --plan.edgesFromRowBefore[size_t(lastRow + 1 - paintable.top())];
    }
    // The edges by their first slices, in order within each.
    for (size_t slice = 1; slice <= size_t(slices); ++slice) plan.firstEdgeOfSlice[slice] += plan.firstEdgeOfSlice[slice - 1];
    plan.edges.resize(plan.firstEdgeOfSlice.back());
    {
        thread_local std::vector<uint32_t> filled;
        filled.assign(plan.firstEdgeOfSlice.begin(), plan.firstEdgeOfSlice.end() - 1);
        for (size_t i = 0; i < outlined.size(); ++i)
            if (firstSlice[i] >= 0) plan.edges[filled[size_t(firstSlice[i])]++] = outlined[i];
    }
    plan.sliceTop.assign(size_t(slices), 0);
    plan.sliceBottom.assign(size_t(slices), -1);
    for (size_t slice = 0; slice < size_t(slices); ++slice) {
        if (!(top[slice] <= bottom[slice])) continue;
        plan.sliceTop[slice] = std::max(paintable.top(), int(std::floor(top[slice])));
        plan.sliceBottom[slice] = std::min(paintable.bottom(), int(std::ceil(bottom[slice])) - 1);
    }
    return true;
}

// Lists the edges of the plan over each band of rows (tops: each band's first row, and one past
// the last band's last) in plan.bandEdges, so that each band looks through its own edges only
// instead of all of them: an edge over several bands is listed in each, in the plan's order.
void listEdgesByBand(FillPlan& plan, std::span<const int> tops)
{
    const int bands = int(tops.size()) - 1;
    // The bands an edge reaches into: from the one whose rows end below its top to the last that
    // begins above its bottom.
    const auto firstBand = [&](double minY) {
        return int(std::upper_bound(tops.begin() + 1, tops.end() - 1, minY, [](double y, int t) { return y < t; })
                   - (tops.begin() + 1));
    };
    const auto lastBand = [&](double maxY) {
        return int(std::lower_bound(tops.begin() + 1, tops.end() - 1, maxY, [](int t, double y) { return t < y; })
                   - (tops.begin() + 1));
    };
    thread_local std::vector<std::pair<int, int>> reach; // per edge: its first and last band
    reach.resize(plan.edges.size());
    plan.firstOfBand.assign(size_t(bands) + 1, 0);
    for (size_t i = 0; i < plan.edges.size(); ++i) {
        const Edge& edge = plan.edges[i];
        reach[i] = {firstBand(edge.minY), lastBand(edge.maxY)};
        for (int band = reach[i].first; band <= reach[i].second; ++band) ++plan.firstOfBand[size_t(band) + 1];
    }
    for (size_t band = 1; band <= size_t(bands); ++band) plan.firstOfBand[band] += plan.firstOfBand[band - 1];
    plan.bandEdges.resize(plan.firstOfBand.back());
    thread_local std::vector<uint32_t> filled;
    filled.assign(plan.firstOfBand.begin(), plan.firstOfBand.end() - 1);
    for (size_t i = 0; i < plan.edges.size(); ++i)
        for (int band = reach[i].first; band <= reach[i].second; ++band) plan.bandEdges[filled[size_t(band)]++] = uint32_t(i);
}

// The places (in plan.edges) of the edges of one band listed by listEdgesByBand.
std::span<const uint32_t> edgesOfBand(const FillPlan& plan, size_t band)
{
    return std::span(plan.bandEdges).subspan(plan.firstOfBand[band], plan.firstOfBand[band + 1] - plan.firstOfBand[band]);
}

// Which of a plan's edges reach into each slice's rows within a band of rows. Worked out by the
// thread that paints the band, from the edges in its rows.
struct BandSlices {
    std::vector<size_t> firstOfSlice; // per slice (and one past the last): where its edges begin in sliceEdges
    std::vector<const Edge*> sliceEdges;
    std::vector<int> sliceTop, sliceBottom; // per slice: the plan's rows of it within the band (bottom < top: none)
};

// From the plan's edges over the rows [bandTop, bandBottom]: those listed (places in plan.edges,
// in its order; a list may hold more than the band's) or, without a list, all of them.
void sliceBand(const FillPlan& plan, int bandTop, int bandBottom, std::optional<std::span<const uint32_t>> listed,
               BandSlices& band)
{
    const int left = plan.firstSliceLeft, slices = plan.slices;
    const size_t count = listed ? listed->size() : plan.edges.size();
    const auto placeAt = [&listed](size_t k) { return listed ? size_t((*listed)[k]) : k; };
    // The edges reaching into each slice: taken on at the slice their left ends lie in (which they
    // reach into), dropped once the slices have passed their right ends.
    thread_local std::vector<const Edge*> active;
    active.clear();
    band.firstOfSlice.assign(size_t(slices) + 1, 0);
    band.sliceEdges.clear();
    band.sliceTop.assign(size_t(slices), 0);
    band.sliceBottom.assign(size_t(slices), -1);
    size_t next = 0;
    for (int slice = 0, sliceLeft = left; slice < slices; ++slice, sliceLeft += kSliceWidth) {
        std::erase_if(active, [sliceLeft](const Edge* edge) { return edge->maxX < sliceLeft; });
        for (const size_t end = plan.firstEdgeOfSlice[size_t(slice) + 1]; next < count && placeAt(next) < end; ++next) {
            const Edge& edge = plan.edges[placeAt(next)];
            if (edge.maxY > bandTop && edge.minY < bandBottom + 1) active.push_back(&edge);
        }
        const int firstRow = std::max(bandTop, plan.sliceTop[size_t(slice)]);
        const int lastRow = std::min(bandBottom, plan.sliceBottom[size_t(slice)]);
        band.firstOfSlice[size_t(slice)] = band.sliceEdges.size();
        if (lastRow < firstRow) continue;
        band.sliceTop[size_t(slice)] = firstRow;
        band.sliceBottom[size_t(slice)] = lastRow;
        for (const Edge* edge : active)
            if (edge->maxY > firstRow && edge->minY < lastRow + 1) band.sliceEdges.push_back(edge);
    }
    band.firstOfSlice[size_t(slices)] = band.sliceEdges.size();
}

// Paints the rows [bandTop, bandBottom] of the plan: blended straight into bits (an image's
// pixels, `line` bytes a row) or, without bits, each slice drawn as a picture through painter.
// Each row comes out the same whatever band it is painted in (CoverageRaster's rows do not
// depend on the area's other rows).
// sources: for one colour painted straight, the colour times each coverage (null otherwise).
// listed: the band's edges as listEdgesByBand lists them (without: the band looks through all).
void paintBand(const FillPlan& plan, CoverageRaster::FillRule rule, const CoverageFillColours& colours,
               const QRgb* sources, int bandTop, int bandBottom, std::optional<std::span<const uint32_t>> listed,
               uchar* bits, qsizetype line, QPainter* painter)
{
    thread_local CoverageRaster raster;
    thread_local std::vector<QRgb> pixels;
    thread_local std::vector<float> coverFromLeft;
    thread_local BandSlices band;
    sliceBand(plan, bandTop, bandBottom, listed, band);
    coverFromLeft.assign(size_t(bandBottom - bandTop + 1), 0.0f);
    const QRect& paintable = plan.paintable;
    for (int slice = 0, left = plan.firstSliceLeft; slice < plan.slices; ++slice, left += kSliceWidth) {
        const int firstRow = band.sliceTop[size_t(slice)];
        const int lastRow = band.sliceBottom[size_t(slice)];
        if (lastRow < firstRow) continue;
        const int right = std::min(left + kSliceWidth, paintable.right() + 1);
        const QRect area(QPoint(left, firstRow), QPoint(right - 1, lastRow));
        // A slice left of what can be painted only passes its winding on.
        if (right > paintable.left()) raster.reset(area);
        else raster.resetForWinding(area);
        raster.addCoversFromLeft(coverFromLeft.data() + (firstRow - bandTop));
        for (size_t i = band.firstOfSlice[size_t(slice)]; i < band.firstOfSlice[size_t(slice) + 1]; ++i) {
            const Edge* edge = band.sliceEdges[i];
            raster.addEdge(edge->from, edge->to);
        }
        if (right > paintable.left()) {
            // Columns left of what can be painted are passed over (their winding is passed on).
            const int skip = std::max(0, paintable.left() - left);
            if (bits) {
                for (int y = firstRow; y <= lastRow; ++y) {
                    QRgb* row = reinterpret_cast<QRgb*>(bits + y * line) + left;
                    if (!colours.columns.empty()) {
                        raster.forEachStretchOfRow(
                            y, rule, skip,
                            [&](int begin, int end, uint8_t coverage) {
                                begin = std::max(begin, skip);
                                if (begin < end) blendByColumn(row, left, begin, end, coverage, colours);
                            },
                            [&](int x, __m128i coverages) {
                                coverage_blend::blendFour(row + x, fourOfColumns(colours, left + x), coverages);
                            });
                        continue;
                    }
                    const QRgb colour = colours.rows.empty() ? colours.colour : ofRow(colours, y);
                    const __m128i colour4 = _mm_set1_epi32(int(colour));
                    const auto four = [&](int x, __m128i coverages) { coverage_blend::blendFour(row + x, colour4, coverages); };
                    if (sources) {
                        raster.forEachStretchOfRow(
                            y, rule, skip,
                            [&](int begin, int end, uint8_t coverage) {
                                begin = std::max(begin, skip);
                                if (begin < end) blendSpan(row + begin, row + end, sources[coverage]);
                            },
                            four);
                        continue;
                    }
                    raster.forEachStretchOfRow(
                        y, rule, skip,
                        [&](int begin, int end, uint8_t coverage) {
                            begin = std::max(begin, skip);
                            if (begin < end) blendSpan(row + begin, row + end, timesCoverage(colour, coverage));
                        },
                        four);
                }
            } else {
                pixels.resize(size_t(area.width()) * size_t(area.height()));
                QRgb* out = pixels.data();
                for (int y = firstRow; y <= lastRow; ++y, out += area.width()) {
                    int begin, steady, end;
                    const uint8_t* coverage = raster.coverageOfRow(y, rule, begin, steady, end);
                    paintRow(out, area.width(), left, y, coverage, begin, steady, end, colours);
                }
                const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), area.width(), area.height(),
                                     area.width() * int(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
                painter->drawImage(area.topLeft(), picture);
            }
        }
        raster.coversAcross(coverFromLeft.data() + (firstRow - bandTop));
    }
}

// One fill of a batch: its polygons, rule and colours (the caller's).
struct FillRef {
    const std::vector<std::vector<QPointF>>* polygons;
    CoverageRaster::FillRule rule;
    const CoverageFillColours* colours;
};

// The fills one after the other, each over those before it (see the header); with make, each fill
// made first by make(i), on the thread that plans it, and points the caller's estimate of how many
// the fills have in all (counted here without make).
bool fillInTurn(QPainter& painter, std::span<const FillRef> fills, const std::function<void(size_t)>* make = nullptr,
                size_t points = 0)
{
    if (!paintsImage(painter)) return false;
    QImage* image = blendableImage(painter);
    if (!image) {
        // Through the painter, one fill after the other, each in one band.
        thread_local FillPlan plan;
        for (size_t i = 0; i < fills.size(); ++i) {
            const FillRef& fill = fills[i];
            if (make) (*make)(i);
            if (!planFill(painter.deviceTransform(), paintablePixels(painter), *fill.polygons, false, plan)) continue;
            painter.save();
            // World coordinates become device pixels, whatever lies between (the device's pixel ratio).
            painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            paintBand(plan, fill.rule, *fill.colours, nullptr, plan.paintable.top(), plan.paintable.bottom(), std::nullopt,
                      nullptr, 0, &painter);
            painter.restore();
        }
        return true;
    }
    // Each fill's plan, and the rows and pixels all of them may paint.
    thread_local std::vector<FillPlan> plans;
    thread_local std::vector<size_t> planned;
    thread_local std::vector<std::array<QRgb, 256>> tables;
    thread_local std::vector<uint8_t> painting;
    if (plans.size() < fills.size()) plans.resize(fills.size());
    if (tables.size() < fills.size()) tables.resize(fills.size());
    painting.assign(fills.size(), 0);
    const QTransform device = painter.deviceTransform();
    const QRect picture = paintablePixels(painter);
    // Without helpers, the bands are only cut to keep pixels in cache, by rows, not by work.
    const bool helpers = blockHelpersAtMost() > 0;
    // The fills are planned apart from each other: several of many points on the helpers too
    // (passed as this thread's objects, see below).
    std::vector<FillPlan>& planning = plans;
    std::vector<std::array<QRgb, 256>>& products = tables;
    std::vector<uint8_t>& painted = painting;
    const auto plan = [&planning, &products, &painted, fills, make, &device, &picture, helpers](size_t i) {
        if (make) (*make)(i);
        if (!planFill(device, picture, *fills[i].polygons, helpers, planning[i])) return;
        painted[i] = 1;
        const CoverageFillColours& colours = *fills[i].colours;
        if (colours.rows.empty() && colours.columns.empty())
            for (uint c = 0; c < 256; ++c) products[i][c] = timesCoverage(colours.colour, c);
    };
    if (!make)
        for (const FillRef& fill : fills)
            for (const std::vector<QPointF>& polygon : *fill.polygons) points += polygon.size();
    if (fills.size() > 1 && points >= kPlannedApartPoints) {
        runBlocksOnHelpers(fills.size(), kBandHelpers, plan);
    } else {
        for (size_t i = 0; i < fills.size(); ++i) plan(i);
    }
    planned.clear();
    QRect rows;
    long pixels = 0;
    for (size_t i = 0; i < fills.size(); ++i) {
        if (!painting[i]) continue;
        planned.push_back(i);
        rows |= plans[i].paintable;
        pixels += long(plans[i].paintable.width()) * plans[i].paintable.height();
    }
    if (planned.empty()) return true;
    // Written as the painter writes: into the image's pixels as they are (no copy on write).
    uchar* const bits = const_cast<uchar*>(image->constBits());
    const qsizetype line = image->bytesPerLine();
    // Each band paints the fills in turn in its own rows: a row sees them in the same order, and
    // comes out as in one band. The plans are passed as this thread's objects: named in a helper,
    // a thread-local is the helper's. listed: whether the plans list their edges by band (and
    // band which band this is of those they list).
    const std::vector<FillPlan>& shared = plans;
    const std::vector<size_t>& order = planned;
    const auto paintRows = [&shared, &order, &products, fills, bits, line](int top, int bottom, bool listed, size_t band) {
        for (const size_t i : order) {
            const FillPlan& plan = shared[i];
            const CoverageFillColours& colours = *fills[i].colours;
            const QRgb* sources = colours.rows.empty() && colours.columns.empty() ? products[i].data() : nullptr;
            const int from = std::max(top, plan.paintable.top()), to = std::min(bottom, plan.paintable.bottom());
            if (from <= to)
                paintBand(plan, fills[i].rule, colours, sources, from, to,
                          listed ? std::optional(edgesOfBand(plan, band)) : std::nullopt, bits, line, nullptr);
        }
    };
    if (!helpers) {
        // Bands only to keep the pixels in cache from one fill to the next, each through the edges
        // over it, listed for each fill once.
        const int bandRows = std::max<long>(kMinimumCachedBandRows, kCachedBandPixels / std::max(1, rows.width()));
        const int bands = planned.size() < 2 ? 1 : std::max(1, rows.height() / bandRows);
        if (bands == 1) {
            paintRows(rows.top(), rows.bottom(), false, 0);
            return true;
        }
        thread_local std::vector<int> cachedTops;
        cachedTops.clear();
        for (int band = 0; band <= bands; ++band) cachedTops.push_back(rows.top() + int(long(rows.height()) * band / bands));
        for (const size_t i : planned) listEdgesByBand(plans[i], cachedTops);
        for (size_t band = 0; band < size_t(bands); ++band) paintRows(cachedTops[band], cachedTops[band + 1] - 1, true, band);
        return true;
    }
    // Bands are for helpers to share.
    const int bands = int(std::min<long>(kBands, rows.height() / kMinimumBandRows));
    if (bands < 2 || pixels < kBandedPixels) {
        paintRows(rows.top(), rows.bottom(), false, 0);
        return true;
    }
    // Bands of about equal work: a row costs a little for each fill over it and more for each edge
    // in it.
    thread_local std::vector<double> work;
    work.assign(size_t(rows.height()), 0.0);
    for (const size_t i : planned) {
        const FillPlan& plan = plans[i];
        double* rowWork = work.data() + (plan.paintable.top() - rows.top());
        int edges = 0;
        for (int row = 0; row < plan.paintable.height(); ++row) {
            edges += plan.edgesFromRowBefore[size_t(row)];
            rowWork[row] += 1.0 + kEdgeRowWork * edges;
        }
    }
    double total = 0;
    for (double& w : work) total = (w += total);
    thread_local std::vector<int> bandTops;
    bandTops.assign(1, rows.top());
    for (int band = 1, row = 0; band < bands; ++band) {
        const double until = total * band / bands;
        while (row < rows.height() - 1 && work[size_t(row)] < until) ++row;
        if (rows.top() + row > bandTops.back()) bandTops.push_back(rows.top() + row);
    }
    bandTops.push_back(rows.bottom() + 1);
    const std::vector<int>& tops = bandTops;
    runBlocksOnHelpers(tops.size() - 1, kBandHelpers, [&paintRows, &tops](size_t band) {
        paintRows(tops[band], tops[band + 1] - 1, false, 0);
    });
    return true;
}

} // namespace

QRect coverageSpans(std::span<const std::vector<QPointF>> polygons, const QRect& picture, std::vector<CoverageSpan>& spans)
{
    thread_local FillPlan plan;
    thread_local BandSlices band;
    thread_local CoverageRaster raster;
    thread_local std::vector<float> coverFromLeft;
    spans.clear();
    if (!planFill(QTransform(), picture, polygons, false, plan)) return plan.box;
    const QRect& paintable = plan.paintable;
    sliceBand(plan, paintable.top(), paintable.bottom(), std::nullopt, band);
    coverFromLeft.assign(size_t(paintable.height()), 0.0f);
    for (int slice = 0, left = plan.firstSliceLeft; slice < plan.slices; ++slice, left += kSliceWidth) {
        const int firstRow = band.sliceTop[size_t(slice)];
        const int lastRow = band.sliceBottom[size_t(slice)];
        if (lastRow < firstRow) continue;
        const int right = std::min(left + kSliceWidth, paintable.right() + 1);
        const QRect area(QPoint(left, firstRow), QPoint(right - 1, lastRow));
        if (right > paintable.left()) raster.reset(area);
        else raster.resetForWinding(area);
        raster.addCoversFromLeft(coverFromLeft.data() + (firstRow - paintable.top()));
        for (size_t i = band.firstOfSlice[size_t(slice)]; i < band.firstOfSlice[size_t(slice) + 1]; ++i)
            raster.addEdge(band.sliceEdges[i]->from, band.sliceEdges[i]->to);
        if (right > paintable.left()) {
            // Columns left of the picture are passed over (their winding is passed on).
            const int skip = std::max(0, paintable.left() - left);
            for (int y = firstRow; y <= lastRow; ++y)
                raster.forEachSpanOfRow(y, CoverageRaster::FillRule::NonZero, [&](int begin, int end, uint8_t coverage) {
                    begin = std::max(begin, skip);
                    if (begin < end) spans.push_back({y, left + begin, left + end, coverage});
                });
        }
        raster.coversAcross(coverFromLeft.data() + (firstRow - paintable.top()));
    }
    return plan.box;
}

bool fillThroughCoverage(QPainter& painter, const std::vector<std::vector<QPointF>>& polygons,
                         CoverageRaster::FillRule rule, const CoverageFillColours& colours)
{
    const FillRef fill{&polygons, rule, &colours};
    return fillInTurn(painter, std::span(&fill, 1));
}

namespace {

// The batch's fills as fillInTurn reads them (this thread's list, valid until the next call).
std::span<const FillRef> refsOf(std::span<const CoverageFillOutline> fills)
{
    thread_local std::vector<FillRef> refs;
    refs.clear();
    for (const CoverageFillOutline& fill : fills) refs.push_back({&fill.polygons, fill.rule, &fill.colours});
    return refs;
}

} // namespace

bool fillThroughCoverage(QPainter& painter, std::span<const CoverageFillOutline> fills)
{
    return fillInTurn(painter, refsOf(fills));
}

bool fillThroughCoverage(QPainter& painter, std::span<CoverageFillOutline> fills, size_t points,
                         const std::function<void(size_t, CoverageFillOutline&)>& make)
{
    const std::function<void(size_t)> makeFill = [&make, fills](size_t i) { make(i, fills[i]); };
    return fillInTurn(painter, refsOf(fills), &makeFill, points);
}

std::optional<CoverageFillOutline> coverageOutlineOfPath(const QPainterPath& path)
{
    // The sub-paths, each closed by filling.
    CoverageFillOutline outline;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return std::nullopt;
        if (element.isMoveTo() || outline.polygons.empty()) outline.polygons.emplace_back();
        outline.polygons.back().emplace_back(element.x, element.y);
    }
    outline.rule = path.fillRule() == Qt::OddEvenFill ? CoverageRaster::FillRule::EvenOdd : CoverageRaster::FillRule::NonZero;
    return outline;
}

bool fillThroughCoverage(QPainter& painter, const QPainterPath& path, const CoverageFillColours& colours)
{
    const std::optional<CoverageFillOutline> outline = coverageOutlineOfPath(path);
    return outline && fillThroughCoverage(painter, outline->polygons, outline->rule, colours);
}

} // namespace platform
