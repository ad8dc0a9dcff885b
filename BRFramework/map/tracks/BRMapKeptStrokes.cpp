#include "BRFramework/map/tracks/BRMapKeptStrokes.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageBlend.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace platform;

struct BRMapKeptStrokes::Kept {
    double width = 0, tolerance = 0, sx = 0, sy = 0, tx = 0, ty = 0;
    double offset = 0;
    std::vector<QPointF> device; // the stroke's points in device pixels when made (no offset)
    std::vector<Point> along;    // the points a stroke with an offset ran along, in user space
    QRect picture;               // the image's pixels when made
    QRect box;                   // the pixels the outline's box reaches
    std::vector<CoverageSpan> spans; // what the outline covers
    uint64_t usedInPass = 0, madeInPass = 0;
};

namespace {

// New strokes of at least this many points together are rasterised on the block helpers too.
constexpr size_t kMadeApartPoints = 4096;
constexpr size_t kMakingHelpers = 5;
// How far a device point may lie from a kept one (moved by whole pixels) and still match it.
constexpr double kSamePoint = 1e-9;

// The outline's coverage within picture, as CoverageFill rasterises it.
void rasterise(const std::vector<QPointF>& outline, const QRect& picture, BRMapKeptStrokes::Kept& kept)
{
    kept.box = coverageSpans(std::span(&outline, 1), picture, kept.spans);
}

void paintSpans(const BRMapKeptStrokes::Kept& kept, QPoint move, QRgb colour, QImage& image)
{
    QRgb sources[256];
    for (uint c = 0; c < 256; ++c) sources[c] = timesCoverage(colour, c);
    uchar* const bits = const_cast<uchar*>(image.constBits()); // as the painter writes: no copy on write
    const qsizetype line = image.bytesPerLine();
    const QRect picture = image.rect();
    // The spans lie in the outline's box within the picture they were made for: moved into this
    // picture whole (the usual case), they are painted without being cut to it one by one.
    if (picture.contains((kept.box & kept.picture).translated(move))) {
        const int mx = move.x(), my = move.y();
        for (const CoverageSpan& span : kept.spans) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + qsizetype(span.y + my) * line) + mx;
            blendSpan(row + span.begin, row + span.end, sources[span.coverage]);
        }
        return;
    }
    for (const CoverageSpan& span : kept.spans) {
        const int y = span.y + move.y();
        if (y < picture.top() || y > picture.bottom()) continue;
        const int begin = std::max(span.begin + move.x(), picture.left());
        const int end = std::min(span.end + move.x(), picture.right() + 1);
        if (begin >= end) continue;
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * line);
        blendSpan(row + begin, row + end, sources[span.coverage]);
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

bool BRMapKeptStrokes::showsOnlyWhatWasMade(const Kept& kept, const QRect& picture, QPoint by)
{
    const QRect shown = picture.translated(-by) & kept.box;
    return shown.isEmpty() || kept.picture.contains(shown);
}

BRMapKeptStrokes::Kept* BRMapKeptStrokes::find(const std::vector<QPointF>& device, double width, double tolerance,
                                               const Placing& placing, QPoint& move)
{
    for (const std::unique_ptr<Kept>& kept : m_kept) {
        // One made in this pass has no coverage yet (nor the box it reaches).
        if (kept->madeInPass == m_pass || kept->offset != 0 || kept->device.size() != device.size()
            || kept->width != width || kept->tolerance != tolerance || kept->sx != placing.sx || kept->sy != placing.sy)
            continue;
        const double mx = std::round(device.front().x() - kept->device.front().x());
        const double my = std::round(device.front().y() - kept->device.front().y());
        bool same = std::abs(mx) < 1e8 && std::abs(my) < 1e8;
        for (size_t i = 0; same && i < device.size(); ++i)
            same = std::abs(device[i].x() - mx - kept->device[i].x()) <= kSamePoint
                && std::abs(device[i].y() - my - kept->device[i].y()) <= kSamePoint;
        if (!same) continue;
        const QPoint by{int(mx), int(my)};
        if (!showsOnlyWhatWasMade(*kept, placing.picture, by)) continue;
        move = by;
        return kept.get();
    }
    return nullptr;
}

BRMapKeptStrokes::Kept* BRMapKeptStrokes::findAlong(const Stroke& stroke, double tolerance, const Placing& placing,
                                                    QPoint& move)
{
    const std::span<const Point> points = stroke.points;
    for (const std::unique_ptr<Kept>& kept : m_kept) {
        if (kept->madeInPass == m_pass || kept->offset != stroke.offset || kept->along.size() != points.size()
            || kept->width != stroke.width || kept->tolerance != tolerance || kept->sx != placing.sx
            || kept->sy != placing.sy)
            continue;
        // Every point moved by the very same amount in user space, which moves the whole stroke by
        // whole device pixels.
        const double ux = points.front().x - kept->along.front().x, uy = points.front().y - kept->along.front().y;
        const double mx = ux * placing.sx + placing.tx - kept->tx, my = uy * placing.sy + placing.ty - kept->ty;
        if (!(std::abs(mx) < 1e8 && std::abs(my) < 1e8) || std::abs(mx - std::round(mx)) > kSamePoint
            || std::abs(my - std::round(my)) > kSamePoint)
            continue;
        bool same = true;
        for (size_t i = 0; same && i < points.size(); ++i)
            same = points[i].x - kept->along[i].x == ux && points[i].y - kept->along[i].y == uy;
        if (!same) continue;
        const QPoint by{int(std::round(mx)), int(std::round(my))};
        if (!showsOnlyWhatWasMade(*kept, placing.picture, by)) continue;
        move = by;
        return kept.get();
    }
    return nullptr;
}

void BRMapKeptStrokes::paint(GraphicsContext& context, std::span<const Stroke> strokes, double tolerance,
                             Follow follow)
{
    ++m_pass;
    m_lastReused = m_lastMade = 0;
    QPainter& painter = context.painter();
    auto& image = *static_cast<QImage*>(painter.device());
    const QTransform transform = painter.deviceTransform();
    const Placing placing{transform.m11(), transform.m22(), transform.dx(), transform.dy(), image.rect()};
    const auto toDevice = [&placing](std::span<const Point> points) {
        std::vector<QPointF> device;
        device.reserve(points.size());
        for (const Point p : points) device.emplace_back(p.x * placing.sx + placing.tx, p.y * placing.sy + placing.ty);
        return device;
    };
    // Each stroke's kept coverage and move: found, or made below.
    std::vector<Kept*> kept(strokes.size(), nullptr);
    std::vector<QPoint> moves(strokes.size());
    std::vector<size_t> toMake;
    size_t pointsToMake = 0;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& stroke = strokes[i];
        if (stroke.points.size() < 2 || !(stroke.width > 0) || (stroke.offset != 0 && !follow)) continue;
        std::vector<QPointF> device;
        if (stroke.offset != 0) kept[i] = findAlong(stroke, tolerance, placing, moves[i]);
        else kept[i] = find(device = toDevice(stroke.points), stroke.width, tolerance, placing, moves[i]);
        if (kept[i]) {
            ++m_lastReused;
            continue;
        }
        auto made = std::make_unique<Kept>();
        made->width = stroke.width;
        made->tolerance = tolerance;
        made->sx = placing.sx;
        made->sy = placing.sy;
        made->tx = placing.tx;
        made->ty = placing.ty;
        made->offset = stroke.offset;
        if (stroke.offset != 0) made->along.assign(stroke.points.begin(), stroke.points.end());
        else made->device = std::move(device);
        made->picture = placing.picture;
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
        std::vector<Point> followed;
        if (strokes[i].offset != 0) followed = follow(strokes[i].points, strokes[i].offset);
        const std::span<const Point> points = strokes[i].offset != 0 ? std::span<const Point>(followed) : strokes[i].points;
        if (points.size() < 2) return; // covers nothing
        rasterise(toDevice(roundJoinedStrokeOutlinePolygon(points, strokes[i].width, tolerance)), placing.picture,
                  *kept[i]);
    };
    if (toMake.size() > 1 && pointsToMake >= kMadeApartPoints) runBlocksOnHelpers(toMake.size(), kMakingHelpers, make);
    else
        for (size_t k = 0; k < toMake.size(); ++k) make(k);
    m_lastMade = toMake.size();
    m_madeInAll += toMake.size();
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (!kept[i]) continue;
        kept[i]->usedInPass = m_pass;
        paintSpans(*kept[i], moves[i], strokes[i].colour, image);
    }
    std::erase_if(m_kept, [this](const std::unique_ptr<Kept>& k) { return m_pass - k->usedInPass >= kKeptPasses; });
}
