#include "platform/graphics/WholePixelFill.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PlainImage.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace platform {

namespace {

// A device coordinate within this of a whole pixel is on it: Qt's rasteriser works in 1/256 of a
// pixel, where rounding this far away cannot show.
constexpr double kOnPixelEdge = 1e-7;

std::optional<int> wholePixel(double v)
{
    const double whole = std::round(v);
    if (!(std::abs(v - whole) <= kOnPixelEdge) || std::abs(whole) > 1e9) return std::nullopt;
    return int(whole);
}

} // namespace

bool fillWholePixelRects(GraphicsContext& context, std::span<const Rect> rects, const Color& color)
{
    QImage* image = plainImage(context);
    if (!image || color.alphaComponent() < 1.0) return false;
    const QTransform toDevice = context.painter().deviceTransform();
    if (toDevice.type() > QTransform::TxScale) return false;
    // Every side checked before anything is drawn: all or nothing. The transform only scales and
    // moves: each axis on its own.
    const double sx = toDevice.m11(), sy = toDevice.m22(), dx = toDevice.dx(), dy = toDevice.dy();
    const int width = image->width(), height = image->height();
    thread_local std::vector<QRect> pixels;
    pixels.clear();
    for (const Rect& rect : rects) {
        const double x0 = rect.minX() * sx + dx, x1 = rect.maxX() * sx + dx;
        const double y0 = rect.minY() * sy + dy, y1 = rect.maxY() * sy + dy;
        const auto left = wholePixel(std::min(x0, x1)), right = wholePixel(std::max(x0, x1));
        const auto top = wholePixel(std::min(y0, y1)), bottom = wholePixel(std::max(y0, y1));
        if (!left || !right || !top || !bottom) return false;
        // Only what lies in the picture: [left, right) x [top, bottom) in pixels.
        const int l = std::max(*left, 0), r = std::min(*right, width), t = std::max(*top, 0), b = std::min(*bottom, height);
        if (l < r && t < b) pixels.emplace_back(l, t, r - l, b - t);
    }
    const QRgb pixel = solidFillPixel(color);
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const QRect& rect : pixels) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(row + rect.left(), row + rect.left() + rect.width(), pixel);
        }
    }
    return true;
}

} // namespace platform
