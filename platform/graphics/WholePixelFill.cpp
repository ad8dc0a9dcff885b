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
    // Every side checked before anything is drawn: all or nothing.
    thread_local std::vector<QRect> pixels;
    pixels.clear();
    for (const Rect& rect : rects) {
        const QPointF a = toDevice.map(QPointF(rect.minX(), rect.minY()));
        const QPointF b = toDevice.map(QPointF(rect.maxX(), rect.maxY()));
        const auto left = wholePixel(std::min(a.x(), b.x())), right = wholePixel(std::max(a.x(), b.x()));
        const auto top = wholePixel(std::min(a.y(), b.y())), bottom = wholePixel(std::max(a.y(), b.y()));
        if (!left || !right || !top || !bottom) return false;
        pixels.emplace_back(QPoint(*left, *top), QPoint(*right - 1, *bottom - 1));
    }
    const QRgb pixel = solidFillPixel(color);
    for (const QRect& rect : pixels) {
        const QRect painted = rect & image->rect();
        for (int y = painted.top(); y <= painted.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            std::fill(row + painted.left(), row + painted.right() + 1, pixel);
        }
    }
    return true;
}

} // namespace platform
