#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/CoverageBlend.h"
#include "platform/graphics/ColumnCoverage.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <climits>
#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>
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
// The fills of a batch of at least this many points together are planned on the helpers too;
// a region by columns among them, in this many parts of the picture's columns.
constexpr size_t kPlannedApartPoints = 4096;
constexpr int kColumnParts = 3;
// Several fills over the same rows painted in one band would each find the pixels the one before
// left a whole picture ago, out of the processor's cache: without helpers they are painted in
// bands of about kCachedBandPixels (a band's rows of the picture stay in a core's own cache while
// every fill paints them), none less than kMinimumCachedBandRows tall (each band walks the edges
// of the fills over it again).
constexpr long kCachedBandPixels = 128 * 1024;
constexpr int kMinimumCachedBandRows = 48;
// How many rows ahead of the one painted a slice asks for the picture's pixels.
constexpr int kRowsFetchedAhead = 2;
static_assert(kSliceWidth * sizeof(QRgb) == 256);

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

// The four colours of list from index on (list's first for index `first`), those outside it the
// nearest end's, as ofRow and ofColumn pick them.
inline __m128i fourOf(const std::vector<QRgb>& list, int first, int index)
{
    const int at = index - first;
    if (at >= 0 && at + 4 <= int(list.size())) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.data() + at));
    const auto one = [&](int i) { return int(list[size_t(std::clamp(at + i, 0, int(list.size()) - 1))]); };
    return _mm_setr_epi32(one(0), one(1), one(2), one(3));
}

// The colours of the four columns from column on, each as ofColumn gives it.
inline __m128i fourOfColumns(const CoverageFillColours& colours, int column)
{
    return fourOf(colours.columns, colours.firstColumn, column);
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

// An edge in device pixels, as a slice's raster takes it.
struct Edge {
    QPointF from, to;
};

// What a fill works out before it paints: the edges of each of its slices of kSliceWidth columns
// in device pixels, the pixels it may paint and the rows each slice may cover. A band of rows
// takes from each slice's edges those over its rows as it paints them. Read only while the rows
// are painted.
struct FillPlan {
    // Per slice, the edges that reach into its columns, in the order its raster takes them (which
    // the sums of its cells depend on): by the slice their left ends lie in, and within that in the
    // outlines' order, whatever band they are painted in. An edge across several slices is in each.
    std::vector<Edge> sliceEdges;
    std::vector<uint32_t> firstOfSlice; // per slice (and one past the last): where its edges begin
    QRect box;               // the device pixels the outlines' box reaches
    QRect paintable;         // the pixels that may be painted: the picture (within the clip) and the outlines' box
    int firstSliceLeft = 0;  // the first slice's left column
    int slices = 0;
    std::vector<int> sliceTop, sliceBottom; // per slice: the rows its edges span within paintable (bottom < top: none)
    // Per row of paintable (and one past the last): how many more edges reach into it than into
    // the row before; summed down the rows, the edges a row's painting walks. Only counted when
    // asked for (to cut bands of equal work for helpers).
    std::vector<int> edgesFromRowBefore;
    // A region between two x-monotone boundaries is painted from its columns' coverage instead
    // (the edges and slices above are then not used; a row's "edges" are the pixels of it that are
    // only partly covered).
    bool byColumns = false;
    ColumnCoverage columns;
    // Per slice of kSliceWidth columns of such a region (from the box's left side): what each band
    // of rows reads before it paints the slice's rows.
    struct ColumnSlice {
        int top = 0, bottom = -1; // the rows it covers (bottom < top: none)
    };
    std::vector<ColumnSlice> columnSlices;
    // Per column (kSliceWidth for each slice, those past the box covering nothing): the rows it
    // covers whole by 255 and that are painted by rows, [wholeTop, wholeEnd).
    std::vector<int> wholeTop, wholeEnd;
};

// Points to device pixels as QTransform maps them where it only scales and moves (paintsImage):
// x and y side by side, lane for lane the same operations, so that a point mapped twice (for a
// box, then for the edges) comes out the same.
struct ToDevice {
    explicit ToDevice(const QTransform& device)
        : scale(_mm_setr_pd(device.m11(), device.m22())), shift(_mm_setr_pd(device.dx(), device.dy()))
    {
    }
    __m128d operator()(const QPointF& p) const { return (*this)(PointBox::lanes(p)); }
    __m128d operator()(__m128d p) const { return _mm_add_pd(_mm_mul_pd(p, scale), shift); }
    // The bounds of points mapped, from the bounds of the points (least <= greatest in both
    // lanes): where it scales by a finite factor other than zero and moves by a finite amount, a
    // rounded product and sum keep two values' order or reverse it (a mirroring factor), and map
    // no number to a NaN, so that the least and the greatest mapped are the bounds mapped, in one
    // order or the other. nullopt where it does not.
    std::optional<PointBox> bounds(const PointBox& points) const
    {
        const auto finite = [](__m128d v) {
            return std::isfinite(_mm_cvtsd_f64(v)) && std::isfinite(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
        };
        const bool scales = _mm_movemask_pd(_mm_cmpneq_pd(scale, _mm_setzero_pd())) == 3;
        const bool ordered = _mm_movemask_pd(_mm_cmple_pd(points.least, points.greatest)) == 3;
        if (!scales || !finite(scale) || !finite(shift) || !ordered) return std::nullopt;
        const __m128d a = (*this)(points.least), b = (*this)(points.greatest);
        return PointBox{_mm_min_pd(a, b), _mm_max_pd(a, b)};
    }
    __m128d scale, shift;
};

// Works out the plan for the polygons through device (which only scales and moves) into the
// picture's pixels (within the clip), with the rows' edge counts when countRows. known (may be
// null): the polygons' points' bounds. False when nothing can be painted. Any thread: it reads
// only its arguments.
bool planFill(const QTransform& device, const QRect& picture, std::span<const std::vector<QPointF>> polygons,
              bool countRows, FillPlan& plan, const PointBox* known = nullptr)
{
    const ToDevice mapped(device);
    const auto storePoint = [](QPointF& p, __m128d v) { _mm_storeu_pd(reinterpret_cast<double*>(&p), v); };
    // The box first: the slices are laid from its left side. minpd and maxpd pick as std::min
    // and std::max with the box's side first do (the side where the two do not compare).
    plan.box = QRect();
    plan.byColumns = false;
    size_t points = 0;
    for (const std::vector<QPointF>& polygon : polygons) points += polygon.size();
    std::optional<PointBox> onDevice = known ? mapped.bounds(*known) : std::nullopt;
    if (!onDevice) {
        onDevice.emplace();
        for (const std::vector<QPointF>& polygon : polygons)
            for (const QPointF& point : polygon) onDevice->add(mapped(point));
    }
    const __m128d lowest = onDevice->least, highest = onDevice->greatest;
    const double boxLeft = _mm_cvtsd_f64(lowest), boxTop = _mm_cvtsd_f64(_mm_unpackhi_pd(lowest, lowest));
    const double boxRight = _mm_cvtsd_f64(highest), boxBottom = _mm_cvtsd_f64(_mm_unpackhi_pd(highest, highest));
    if (!(boxLeft <= boxRight)) return false;
    const QRect box = plan.box = QRectF(QPointF(boxLeft, boxTop), QPointF(boxRight, boxBottom)).toAlignedRect();
    const QRect paintable = picture & box;
    if (paintable.isEmpty()) return false;
    plan.paintable = paintable;
    // Slices from the outline's left end, so that each passes on the winding of all before it;
    // those left of what can be painted only pass it on.
    const int left = plan.firstSliceLeft = box.left();
    const int slices = plan.slices = (paintable.right() - left) / kSliceWidth + 1;
    const double paintableEnd = paintable.right() + 1;
    // One pass over the edges, in the outlines' order: the slices each reaches into (those right
    // of what can be painted are dropped), the rows the edges of each slice span (only those can
    // be covered in it; a level edge across slices bounds them too), how many edges each slice has
    // and how many begin in it, and how many edges each row has.
    struct Reaching {
        Edge edge;
        int first, last; // the slices it reaches into
    };
    thread_local std::vector<Reaching> reaching;
    thread_local std::vector<double> top, bottom;
    // Per slice: its edges, those whose left ends lie in it, and those of them that reach on into
    // the next.
    thread_local std::vector<uint32_t> inSlice, beginning, reachingOn;
    reaching.resize(points);
    top.assign(size_t(slices), INFINITY);
    bottom.assign(size_t(slices), -INFINITY);
    inSlice.assign(size_t(slices), 0);
    beginning.assign(size_t(slices), 0);
    reachingOn.assign(size_t(slices), 0);
    if (countRows) plan.edgesFromRowBefore.assign(size_t(paintable.height()) + 1, 0);
    // Written through plain pointers: the loop then keeps its values in registers instead of
    // finding the thread's vectors again after each store.
    Reaching* const reached = reaching.data();
    size_t reachingCount = 0;
    double* const topOf = top.data();
    double* const bottomOf = bottom.data();
    uint32_t* const inSliceOf = inSlice.data();
    uint32_t* const beginningOf = beginning.data();
    uint32_t* const reachingOnOf = reachingOn.data();
    int* const rowsOf = countRows ? plan.edgesFromRowBefore.data() - paintable.top() : nullptr;
    for (const std::vector<QPointF>& polygon : polygons) {
        if (polygon.empty()) continue;
        __m128d from = mapped(polygon.back());
        for (const QPointF& point : polygon) {
            const __m128d to = mapped(point);
            // The ends' least and greatest x and y, picked as std::min(from, to) and
            // std::max(from, to) pick them.
            const __m128d least = _mm_min_pd(to, from), most = _mm_max_pd(to, from);
            const __m128d edgeFrom = from;
            from = to;
            const double minY = _mm_cvtsd_f64(_mm_unpackhi_pd(least, least));
            const double maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(most, most));
            if (countRows) {
                const int firstRow = std::max(paintable.top(), int(std::floor(minY)));
                const int lastRow = std::min(paintable.bottom(), int(std::ceil(maxY)) - 1);
                if (firstRow <= lastRow) {
                    ++rowsOf[firstRow];
                    --rowsOf[lastRow + 1];
                }
            }
            const double minX = _mm_cvtsd_f64(least);
            if (!(minX < paintableEnd)) continue;
            // Both ends lie right of the box's left side: truncation is the floor.
            const int first = int(unsigned(minX - left) / kSliceWidth);
            const int last = std::min(slices - 1, int(unsigned(_mm_cvtsd_f64(most) - left) / kSliceWidth));
            for (int slice = first; slice <= last; ++slice) {
                topOf[slice] = std::min(topOf[slice], minY);
                bottomOf[slice] = std::max(bottomOf[slice], maxY);
                ++inSliceOf[slice];
            }
            ++beginningOf[first];
            if (last > first) ++reachingOnOf[first];
            Reaching& r = reached[reachingCount++];
            storePoint(r.edge.from, edgeFrom);
            storePoint(r.edge.to, to);
            r.first = first;
            r.last = last;
        }
    }
    // Each slice lists those that reach into it from slices before it (by the slice they begin in,
    // then in order), then those that begin in it (in order). Most edges lie in one slice: they
    // go straight to their places in order; those that reach on are sorted by the slice they
    // begin in first.
    plan.firstOfSlice.resize(size_t(slices) + 1);
    thread_local std::vector<uint32_t> comingIn, beginningAt, reachingOnAt, onward;
    comingIn.resize(size_t(slices));
    beginningAt.resize(size_t(slices));
    reachingOnAt.resize(size_t(slices));
    uint32_t edges = 0, onwardCount = 0;
    for (size_t slice = 0; slice < size_t(slices); ++slice) {
        plan.firstOfSlice[slice] = comingIn[slice] = edges;
        beginningAt[slice] = edges + inSlice[slice] - beginning[slice];
        edges += inSlice[slice];
        reachingOnAt[slice] = onwardCount;
        onwardCount += reachingOn[slice];
    }
    plan.firstOfSlice[size_t(slices)] = edges;
    plan.sliceEdges.resize(edges);
    onward.resize(onwardCount);
    for (uint32_t i = 0; i < uint32_t(reachingCount); ++i) {
        const Reaching& r = reached[i];
        plan.sliceEdges[beginningAt[size_t(r.first)]++] = r.edge;
        if (r.last > r.first) onward[reachingOnAt[size_t(r.first)]++] = i;
    }
    for (const uint32_t i : onward) {
        const Reaching& r = reached[i];
        for (int slice = r.first + 1; slice <= r.last; ++slice) plan.sliceEdges[comingIn[size_t(slice)]++] = r.edge;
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

// The polygon a region between two boundaries is: the first forward, the second backward (this
// thread's, valid until the next call).
const std::vector<std::vector<QPointF>>& polygonOf(const CoverageFillBetween& between)
{
    thread_local std::vector<std::vector<QPointF>> polygons(1);
    std::vector<QPointF>& polygon = polygons[0];
    polygon.assign(between.first.begin(), between.first.end());
    polygon.insert(polygon.end(), between.second.rbegin(), between.second.rend());
    return polygons;
}

// The summaries of the slices of a plan by columns, from its columns.
void summarizeSlices(FillPlan& plan)
{
    const QRect& box = plan.paintable;
    const size_t slices = size_t(box.width() + kSliceWidth - 1) / kSliceWidth;
    plan.columnSlices.assign(slices, {});
    for (size_t slice = 0; slice < slices; ++slice) {
        int top = INT_MAX, bottom = INT_MIN;
        const int left = box.left() + int(slice) * kSliceWidth, right = std::min(left + kSliceWidth, box.right() + 1);
        for (int x = left; x < right; ++x) {
            const ColumnCoverage::Column& column = plan.columns.column(x);
            if (column.top >= column.bottom) continue;
            top = std::min(top, column.top);
            bottom = std::max(bottom, column.bottom - 1);
        }
        if (top <= bottom) plan.columnSlices[slice] = {top, bottom};
    }
}

// A fill by columns painted before another by columns whose colours go by column: the pixels the
// later one covers whole in an opaque colour come out in that colour whatever lies under them
// (the gradient fill under a zone band's inside), so the earlier one leaves them out where that
// keeps each of its columns' whole rows one run (the rows it covers whole below or above them).
void leaveOutUnder(FillPlan& under, const FillPlan& over, const CoverageFillColours& overColours)
{
    const QRect& box = under.paintable;
    const int from = std::max(box.left(), over.paintable.left()), to = std::min(box.right(), over.paintable.right());
    for (int x = from; x <= to; ++x) {
        const ColumnCoverage::Column& column = over.columns.column(x);
        if (column.full != 255 || column.fullTop >= column.fullBottom || qAlpha(ofColumn(overColours, x)) != 255) continue;
        int& top = under.wholeTop[size_t(x - box.left())];
        int& end = under.wholeEnd[size_t(x - box.left())];
        if (top >= end || column.fullBottom <= top || column.fullTop >= end) continue;
        if (column.fullTop <= top) top = std::min(end, column.fullBottom);
        else if (column.fullBottom >= end) end = column.fullTop;
    }
}

// The plan of a region between two boundaries: by columns where they are x-monotone in device
// pixels, else that of the polygon they bound (planFill). false when nothing can be painted. Any
// thread, as planFill; kept (may be null), the areas of a boundary planned before, as
// ColumnCoverage::build takes them.
bool planBetween(const QTransform& device, QRect picture, const CoverageFillBetween& between, bool countRows,
                 FillPlan& plan, ColumnCoverage::KeptAreas* kept, int part = 0, int parts = 1)
{
    if (parts > 1) {
        const int left = picture.left(), width = picture.width();
        picture.setLeft(left + int(long(width) * part / parts));
        picture.setRight(left + int(long(width) * (part + 1) / parts) - 1);
        if (picture.isEmpty()) return false;
    }
    thread_local std::vector<QPointF> first, second;
    const ToDevice mapped(device);
    const auto map = [&mapped](const std::vector<QPointF>& points, std::vector<QPointF>& out) {
        out.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) _mm_storeu_pd(reinterpret_cast<double*>(&out[i]), mapped(points[i]));
    };
    map(between.first, first);
    map(between.second, second);
    if (!plan.columns.build(first, second, picture, kept)) return planFill(device, picture, polygonOf(between), countRows, plan);
    plan.byColumns = true;
    plan.box = plan.paintable = plan.columns.box();
    if (plan.paintable.isEmpty()) return false;
    const QRect& box = plan.paintable;
    const size_t slices = size_t(box.width() + kSliceWidth - 1) / kSliceWidth;
    plan.wholeTop.assign(slices * kSliceWidth, 0);
    plan.wholeEnd.assign(slices * kSliceWidth, 0);
    for (int x = box.left(); x <= box.right(); ++x) {
        const ColumnCoverage::Column& column = plan.columns.column(x);
        if (column.full != 255 || column.fullTop >= column.fullBottom) continue;
        plan.wholeTop[size_t(x - box.left())] = column.fullTop;
        plan.wholeEnd[size_t(x - box.left())] = column.fullBottom;
    }
    summarizeSlices(plan);
    if (countRows) {
        // Each column's rows that are only partly covered.
        plan.edgesFromRowBefore.assign(size_t(plan.paintable.height()) + 1, 0);
        int* const rows = plan.edgesFromRowBefore.data() - plan.paintable.top();
        for (int x = plan.paintable.left(); x <= plan.paintable.right(); ++x) {
            const ColumnCoverage::Column& column = plan.columns.column(x);
            if (column.bottom <= column.top) continue;
            ++rows[column.top];
            --rows[column.fullTop];
            ++rows[column.fullBottom];
            --rows[column.bottom];
        }
    }
    return true;
}

// Asks for the pixels of a slice's row `ahead` bytes past row (a few rows down the picture).
// Asking past the picture's last row is harmless: a fetch ahead never faults.
[[gnu::always_inline]] inline void fetchSliceAhead(const QRgb* row, qsizetype ahead)
{
    // A slice's row (up to 64 pixels) lies across at most five lines of 64 bytes.
    const char* next = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(row) + ahead);
    for (int at = 0; at < 256; at += 64) _mm_prefetch(next + at, _MM_HINT_T0);
    _mm_prefetch(next + 255, _MM_HINT_T0);
}

// Adds to raster the edges of the plan's slice that reach into the rows [firstRow, lastRow], in
// the plan's order.
void addEdgesOfSlice(CoverageRaster& raster, const FillPlan& plan, int slice, int firstRow, int lastRow)
{
    const Edge* edge = plan.sliceEdges.data() + plan.firstOfSlice[size_t(slice)];
    const Edge* const end = plan.sliceEdges.data() + plan.firstOfSlice[size_t(slice) + 1];
    for (; edge != end; ++edge)
        if (std::max(edge->from.y(), edge->to.y()) > firstRow && std::min(edge->from.y(), edge->to.y()) < lastRow + 1)
            raster.addEdge(edge->from, edge->to);
}

// Paints the rows [bandTop, bandBottom] of the plan: blended straight into bits (an image's
// pixels, `line` bytes a row) or, without bits, each slice drawn as a picture through painter.
// Each row comes out the same whatever band it is painted in (CoverageRaster's rows do not
// depend on the area's other rows).
// sources: for one colour painted straight, the colour times each coverage (null otherwise).
void paintBand(const FillPlan& plan, CoverageRaster::FillRule rule, const CoverageFillColours& colours,
               const QRgb* sources, int bandTop, int bandBottom, uchar* bits, qsizetype line, QPainter* painter)
{
    thread_local CoverageRaster raster;
    thread_local std::vector<QRgb> pixels;
    thread_local std::vector<float> coverFromLeft;
    coverFromLeft.assign(size_t(bandBottom - bandTop + 1), 0.0f);
    const QRect& paintable = plan.paintable;
    for (int slice = 0, left = plan.firstSliceLeft; slice < plan.slices; ++slice, left += kSliceWidth) {
        const int firstRow = std::max(bandTop, plan.sliceTop[size_t(slice)]);
        const int lastRow = std::min(bandBottom, plan.sliceBottom[size_t(slice)]);
        if (lastRow < firstRow) continue;
        const int right = std::min(left + kSliceWidth, paintable.right() + 1);
        const QRect area(QPoint(left, firstRow), QPoint(right - 1, lastRow));
        // A slice left of what can be painted only passes its winding on.
        if (right > paintable.left()) raster.reset(area);
        else raster.resetForWinding(area);
        raster.addCoversFromLeft(coverFromLeft.data() + (firstRow - bandTop));
        addEdgesOfSlice(raster, plan, slice, firstRow, lastRow);
        if (right > paintable.left()) {
            // Columns left of what can be painted are passed over (their winding is passed on).
            const int skip = std::max(0, paintable.left() - left);
            if (bits) {
                // The colours' kind is chosen once for the slice's rows, not for each row.
                QRgb* row = nullptr;
                // The slice's pixels a few rows down are asked for while this row is painted: a
                // row of the picture lies a page or more past the one before, where the processor
                // does not fetch ahead on its own, and a large picture (2×) is out of its cache
                // when the first fill over a band blends into it.
                const qsizetype ahead = kRowsFetchedAhead * line;
                const auto startRow = [&](int y) {
                    row = reinterpret_cast<QRgb*>(bits + y * line) + left;
                    fetchSliceAhead(row, ahead);
                };
                if (!colours.columns.empty()) {
                    raster.forEachStretchOfRows(
                        firstRow, lastRow, rule, skip, startRow,
                        [&](int begin, int end, uint8_t coverage) {
                            begin = std::max(begin, skip);
                            if (begin < end) blendByColumn(row, left, begin, end, coverage, colours);
                        },
                        [&](int x, __m128i coverages) {
                            coverage_blend::blendFour(row + x, fourOfColumns(colours, left + x), coverages);
                        });
                } else if (colours.rows.empty()) {
                    const QRgb colour = colours.colour;
                    const __m128i colour4 = _mm_set1_epi32(int(colour));
                    const auto four = [&](int x, __m128i coverages) { coverage_blend::blendFour(row + x, colour4, coverages); };
                    if (sources) {
                        raster.forEachStretchOfRows(
                            firstRow, lastRow, rule, skip, startRow,
                            [&](int begin, int end, uint8_t coverage) {
                                begin = std::max(begin, skip);
                                if (begin < end) blendSpan(row + begin, row + end, sources[coverage]);
                            },
                            four);
                    } else {
                        raster.forEachStretchOfRows(
                            firstRow, lastRow, rule, skip, startRow,
                            [&](int begin, int end, uint8_t coverage) {
                                begin = std::max(begin, skip);
                                if (begin < end) blendSpan(row + begin, row + end, timesCoverage(colour, coverage));
                            },
                            four);
                    }
                } else {
                    QRgb colour = 0;
                    __m128i colour4 = _mm_setzero_si128();
                    raster.forEachStretchOfRows(
                        firstRow, lastRow, rule, skip,
                        [&](int y) {
                            startRow(y);
                            colour = ofRow(colours, y);
                            colour4 = _mm_set1_epi32(int(colour));
                        },
                        [&](int begin, int end, uint8_t coverage) {
                            begin = std::max(begin, skip);
                            // Inside the fill (most spans of a gradient under a line) the row's
                            // colour is painted as it is: times 255 it is the same.
                            if (begin < end)
                                blendSpan(row + begin, row + end, coverage == 255 ? colour : timesCoverage(colour, coverage));
                        },
                        [&](int x, __m128i coverages) { coverage_blend::blendFour(row + x, colour4, coverages); });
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

// Paints the rows [bandTop, bandBottom] of a region planned by columns, blended straight into bits
// (as paintBand), slice by slice of kSliceWidth columns. The pixels a column covers only in part
// (the few rows each boundary crosses in it) are blended down the column from its values, four
// rows at a time; with a colour for each column, so are those it covers whole. Otherwise the
// pixels covered whole are painted by rows, each row's runs of them across the slice as spans.
// A pixel gets the value paintBand gives it for the same coverage. sources as for paintBand.
void paintColumnsBand(const FillPlan& plan, const CoverageFillColours& colours, const QRgb* sources, int bandTop,
                      int bandBottom, uchar* bits, qsizetype line)
{
    const ColumnCoverage& coverage = plan.columns;
    const QRect& box = coverage.box();
    const qsizetype ahead = kRowsFetchedAhead * line;
    const bool byColumn = !colours.columns.empty();
    // The colour of a pixel of row y and column x times a coverage.
    const auto colourOf = [&](int y, int x, uint8_t value) {
        if (byColumn) return timesCoverage(ofColumn(colours, x), value);
        if (!colours.rows.empty()) return timesCoverage(ofRow(colours, y), value);
        return sources[value];
    };
    // The rows [from, to) of column x (those in the band), each by values[y] (which may be read up
    // to three rows past to), down the column four at a time, each with its own row's colour and
    // coverage. The last one to three rows are blended as four whose lanes past to are the first
    // row's pixel, stored before it: its own value is stored last.
    const auto blendDown = [&](int x, int from, int to, const uint8_t* values) {
        from = std::max(from, bandTop);
        to = std::min(to, bandBottom + 1);
        if (from >= to) return;
        uchar* pixel = bits + from * line + x * qsizetype(sizeof(QRgb));
        const __m128i one = _mm_set1_epi32(int(byColumn ? ofColumn(colours, x) : colours.colour));
        const __m128i zero = _mm_setzero_si128();
        for (int y = from; y < to; y += 4, pixel += 4 * line) {
            const int rows = to - y;
            auto* const p0 = reinterpret_cast<QRgb*>(pixel);
            auto* const p1 = reinterpret_cast<QRgb*>(rows > 1 ? pixel + line : pixel);
            auto* const p2 = reinterpret_cast<QRgb*>(rows > 2 ? pixel + 2 * line : pixel);
            auto* const p3 = reinterpret_cast<QRgb*>(rows > 3 ? pixel + 3 * line : pixel);
            const __m128i destinations = _mm_setr_epi32(int(*p0), int(*p1), int(*p2), int(*p3));
            uint32_t four;
            std::memcpy(&four, values + y, sizeof four);
            const __m128i coverages = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
            const __m128i colour = byColumn || colours.rows.empty() ? one : fourOf(colours.rows, colours.firstRow, y);
            const __m128i blended = coverage_blend::over(coverage_blend::timesEach(colour, coverages), destinations);
            *p3 = QRgb(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 3)));
            *p2 = QRgb(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 2)));
            *p1 = QRgb(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 1)));
            *p0 = QRgb(_mm_cvtsi128_si32(blended));
        }
    };
    for (size_t slice = 0; slice < plan.columnSlices.size(); ++slice) {
        const FillPlan::ColumnSlice& summary = plan.columnSlices[slice];
        const int top = std::max(summary.top, bandTop), bottom = std::min(summary.bottom, bandBottom);
        if (top > bottom) continue;
        const int left = box.left() + int(slice) * kSliceWidth, width = std::min(kSliceWidth, box.right() + 1 - left);
        // The pixels covered in part, column by column; with a colour for each column (a zone
        // band's: most columns opaque, those between the zones' runs clear), the whole ones too.
        for (int x = left; x < left + width; ++x) {
            const ColumnCoverage::Column& column = coverage.column(x);
            if (column.top > bottom || column.bottom <= top) continue;
            if (byColumn) {
                // A clear colour blends nothing in.
                const QRgb colour = ofColumn(colours, x);
                if (!colour) continue;
                if (column.full == 255) {
                    const int from = std::max(column.fullTop, top), to = std::min(column.fullBottom, bottom + 1);
                    uchar* pixel = bits + from * line + x * qsizetype(sizeof(QRgb));
                    if (qAlpha(colour) == 255) {
                        // Four rows a step: a zone band's inside is most of its pixels, each a store
                        // a row apart.
                        int y = from;
                        for (; to - y >= 4; y += 4, pixel += 4 * line) {
                            *reinterpret_cast<QRgb*>(pixel) = colour;
                            *reinterpret_cast<QRgb*>(pixel + line) = colour;
                            *reinterpret_cast<QRgb*>(pixel + 2 * line) = colour;
                            *reinterpret_cast<QRgb*>(pixel + 3 * line) = colour;
                        }
                        for (; y < to; ++y, pixel += line) *reinterpret_cast<QRgb*>(pixel) = colour;
                    } else {
                        for (int y = from; y < to; ++y, pixel += line) {
                            QRgb* const p = reinterpret_cast<QRgb*>(pixel);
                            blendSpan(p, p + 1, colour);
                        }
                    }
                }
            }
            const uint8_t* values = coverage.values(column);
            if (column.top < column.fullTop && column.fullTop > top) blendDown(x, column.top, column.fullTop, values - column.top);
            if (column.fullBottom < column.bottom && column.fullBottom <= bottom)
                blendDown(x, column.fullBottom, column.bottom, values + (column.fullTop - column.top) - column.fullBottom);
            if (column.full != 255 && column.fullTop < column.fullBottom) {
                // Covered whole but for the region's side: the same value in each row.
                for (int y = std::max(column.fullTop, top); y < std::min(column.fullBottom, bottom + 1); ++y) {
                    QRgb* const p = reinterpret_cast<QRgb*>(bits + y * line) + x;
                    blendSpan(p, p + 1, colourOf(y, x, column.full));
                }
            }
        }
        if (byColumn) continue;
        // The pixels covered whole, row by row: a row's columns are those of the row before, with
        // the columns whose whole rows begin at it added and those whose whole rows end at it
        // taken out.
        thread_local std::vector<uint64_t> changes; // per row from top: the columns added, taken out
        changes.assign(2 * size_t(bottom - top + 1), 0);
        uint64_t whole = 0;
        const int* const wholeTop = plan.wholeTop.data() + slice * kSliceWidth;
        const int* const wholeEnd = plan.wholeEnd.data() + slice * kSliceWidth;
        for (int x = 0; x < width; ++x) {
            const int from = wholeTop[x], to = wholeEnd[x];
            if (from >= to || to <= top || from > bottom) continue;
            const uint64_t column = uint64_t(1) << x;
            if (from <= top) whole |= column;
            else changes[2 * size_t(from - top)] |= column;
            if (to <= bottom) changes[2 * size_t(to - top) + 1] |= column;
        }
        const uint64_t* change = changes.data();
        for (int y = top; y <= bottom; ++y, change += 2) {
            whole = (whole | change[0]) & ~change[1];
            if (!whole) continue;
            QRgb* const row = reinterpret_cast<QRgb*>(bits + y * line) + left;
            fetchSliceAhead(row, ahead);
            const QRgb colour = colours.rows.empty() ? colours.colour : ofRow(colours, y);
            for (uint64_t runs = whole; runs;) {
                const int x = std::countr_zero(runs);
                const int end = x + std::countr_one(runs >> x);
                blendSpan(row + x, row + end, colour);
                runs &= end < 64 ? ~uint64_t(0) << end : 0;
            }
        }
    }
}

// One fill of a batch: its polygons, rule and colours, or the region between two boundaries
// (the caller's; between may be null).
struct FillRef {
    const std::vector<std::vector<QPointF>>* polygons;
    CoverageRaster::FillRule rule;
    const CoverageFillColours* colours;
    const std::optional<CoverageFillBetween>* between = nullptr;
    // A region painted in parts: this one paints the part-th of `parts` equal parts of the
    // picture's columns.
    int part = 0, parts = 1;
    // The polygons' points' bounds, where the caller gathered them (may be null).
    const std::optional<PointBox>* box = nullptr;

    bool isBetween() const { return between && between->has_value(); }
    // The bounds of outline()'s points where they are known (a region's polygon is made here).
    const PointBox* knownBox() const { return !isBetween() && box && box->has_value() ? &**box : nullptr; }
    // The polygons to fill (a region's polygon: this thread's, until the next call) and the rule.
    const std::vector<std::vector<QPointF>>& outline() const { return isBetween() ? polygonOf(**between) : *polygons; }
    CoverageRaster::FillRule outlineRule() const { return isBetween() ? CoverageRaster::FillRule::NonZero : rule; }
};

// The points of the fills' polygons and regions together.
size_t pointsOf(std::span<const FillRef> fills)
{
    size_t points = 0;
    for (const FillRef& fill : fills) {
        for (const std::vector<QPointF>& polygon : *fill.polygons) points += polygon.size();
        if (fill.isBetween()) points += (*fill.between)->first.size() + (*fill.between)->second.size();
    }
    return points;
}

// The fills one after the other, each over those before it (see the header); with make, each fill
// made first by make(i), on the thread that plans it, and points the caller's estimate of how many
// the fills have in all (counted here when none is given without make).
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
            if (!planFill(painter.deviceTransform(), paintablePixels(painter), fill.outline(), false, plan,
                          fill.knownBox()))
                continue;
            painter.save();
            // World coordinates become device pixels, whatever lies between (the device's pixel ratio).
            painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            paintBand(plan, fill.outlineRule(), *fill.colours, nullptr, plan.paintable.top(), plan.paintable.bottom(), nullptr,
                      0, &painter);
            painter.restore();
        }
        return true;
    }
    // A region by columns has no edges to share out among the fills planned side by side: with
    // helpers, a batch of many points plans each region in parts of the picture's columns, each
    // part apart. The parts cover disjoint columns: painted in turn, they give the whole's pixels.
    if (!make && blockHelpersAtMost() > 0 && fills.size() > 1
        && std::any_of(fills.begin(), fills.end(), [](const FillRef& fill) { return fill.isBetween() && fill.parts == 1; })) {
        const size_t all = pointsOf(fills);
        if (all >= kPlannedApartPoints) {
            std::vector<FillRef> split;
            for (const FillRef& fill : fills) {
                for (int part = 0; part < (fill.isBetween() ? kColumnParts : 1); ++part) {
                    split.push_back(fill);
                    if (fill.isBetween()) {
                        split.back().part = part;
                        split.back().parts = kColumnParts;
                    }
                }
            }
            return fillInTurn(painter, split, nullptr, all);
        }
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
    if (!make && points == 0) points = pointsOf(fills);
    const bool sideBySide = helpers && fills.size() > 1 && points >= kPlannedApartPoints;
    // Planned in turn on this thread, a region takes the areas of a boundary it shares with the
    // region planned before it (a line bounds its fill and its zone band) instead of working
    // them out again.
    thread_local ColumnCoverage::KeptAreas keptAreas;
    keptAreas.clear();
    ColumnCoverage::KeptAreas* const kept = sideBySide ? nullptr : &keptAreas;
    const auto plan = [&planning, &products, &painted, fills, make, &device, &picture, helpers, kept](size_t i) {
        if (make) (*make)(i);
        const FillRef& fill = fills[i];
        if (fill.isBetween() ? !planBetween(device, picture, **fill.between, helpers, planning[i], kept, fill.part, fill.parts)
                             : !planFill(device, picture, *fill.polygons, helpers, planning[i], fill.knownBox()))
            return;
        painted[i] = 1;
        const CoverageFillColours& colours = *fills[i].colours;
        if (colours.rows.empty() && colours.columns.empty())
            for (uint c = 0; c < 256; ++c) products[i][c] = timesCoverage(colours.colour, c);
    };
    if (sideBySide) {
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
    for (size_t a = 0; a < planned.size(); ++a) {
        FillPlan& under = plans[planned[a]];
        if (!under.byColumns || !fills[planned[a]].colours->columns.empty()) continue;
        for (size_t b = a + 1; b < planned.size(); ++b)
            if (plans[planned[b]].byColumns && !fills[planned[b]].colours->columns.empty())
                leaveOutUnder(under, plans[planned[b]], *fills[planned[b]].colours);
    }
    // Written as the painter writes: into the image's pixels as they are (no copy on write).
    uchar* const bits = const_cast<uchar*>(image->constBits());
    const qsizetype line = image->bytesPerLine();
    // Each band paints the fills in turn in its own rows: a row sees them in the same order, and
    // comes out as in one band. The plans are passed as this thread's objects: named in a helper,
    // a thread-local is the helper's.
    const std::vector<FillPlan>& shared = plans;
    const std::vector<size_t>& order = planned;
    const auto paintRows = [&shared, &order, &products, fills, bits, line](int top, int bottom) {
        for (const size_t i : order) {
            const FillPlan& plan = shared[i];
            const CoverageFillColours& colours = *fills[i].colours;
            const QRgb* sources = colours.rows.empty() && colours.columns.empty() ? products[i].data() : nullptr;
            const int from = std::max(top, plan.paintable.top()), to = std::min(bottom, plan.paintable.bottom());
            if (from > to) continue;
            if (plan.byColumns) paintColumnsBand(plan, colours, sources, from, to, bits, line);
            else paintBand(plan, fills[i].outlineRule(), colours, sources, from, to, bits, line, nullptr);
        }
    };
    if (!helpers) {
        // Bands only to keep the pixels in cache from one fill to the next.
        const int bandRows = std::max<long>(kMinimumCachedBandRows, kCachedBandPixels / std::max(1, rows.width()));
        const int bands = planned.size() < 2 ? 1 : std::max(1, rows.height() / bandRows);
        if (bands == 1) {
            paintRows(rows.top(), rows.bottom());
            return true;
        }
        for (int band = 0; band < bands; ++band)
            paintRows(rows.top() + int(long(rows.height()) * band / bands), rows.top() + int(long(rows.height()) * (band + 1) / bands) - 1);
        return true;
    }
    // Bands are for helpers to share.
    const int bands = int(std::min<long>(kBands, rows.height() / kMinimumBandRows));
    if (bands < 2 || pixels < kBandedPixels) {
        paintRows(rows.top(), rows.bottom());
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
        paintRows(tops[band], tops[band + 1] - 1);
    });
    return true;
}

} // namespace

QRect coverageSpans(std::span<const std::vector<QPointF>> polygons, const QRect& picture, std::vector<CoverageSpan>& spans)
{
    thread_local FillPlan plan;
    thread_local CoverageRaster raster;
    thread_local std::vector<float> coverFromLeft;
    spans.clear();
    if (!planFill(QTransform(), picture, polygons, false, plan)) return plan.box;
    const QRect& paintable = plan.paintable;
    coverFromLeft.assign(size_t(paintable.height()), 0.0f);
    for (int slice = 0, left = plan.firstSliceLeft; slice < plan.slices; ++slice, left += kSliceWidth) {
        const int firstRow = plan.sliceTop[size_t(slice)];
        const int lastRow = plan.sliceBottom[size_t(slice)];
        if (lastRow < firstRow) continue;
        const int right = std::min(left + kSliceWidth, paintable.right() + 1);
        const QRect area(QPoint(left, firstRow), QPoint(right - 1, lastRow));
        if (right > paintable.left()) raster.reset(area);
        else raster.resetForWinding(area);
        raster.addCoversFromLeft(coverFromLeft.data() + (firstRow - paintable.top()));
        addEdgesOfSlice(raster, plan, slice, firstRow, lastRow);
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
    for (const CoverageFillOutline& fill : fills)
        refs.push_back({&fill.polygons, fill.rule, &fill.colours, &fill.between, 0, 1, &fill.box});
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
