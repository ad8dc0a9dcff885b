#include "src/presentation/browsing/KeptPixels.h"

#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <cstring>
#include <vector>

namespace {

// Antialiased edges reach at most a pixel beyond the bounds; one more for rounding.
constexpr int kEdgePixels = 2;

const uint32_t* row(const QImage& image, const QRect& area, int y)
{
    return reinterpret_cast<const uint32_t*>(image.constScanLine(area.y() + y)) + area.x();
}

bool holdsUniform(const QImage& image, const QRect& area, uint32_t value)
{
    // Whole rows compared at once against a row of the value.
    const std::vector<uint32_t> uniform(size_t(area.width()), value);
    const size_t bytes = uniform.size() * sizeof(uint32_t);
    for (int y = 0; y < area.height(); ++y)
        if (std::memcmp(row(image, area, y), uniform.data(), bytes) != 0) return false;
    return true;
}

// The value every pixel of area holds, when they all hold one.
std::optional<uint32_t> uniformValue(const QImage& image, const QRect& area)
{
    const uint32_t value = row(image, area, 0)[0];
    return holdsUniform(image, area, value) ? std::optional(value) : std::nullopt;
}

bool holdsPixels(const QImage& image, const QRect& area, const QImage& pixels)
{
    const size_t bytes = size_t(area.width()) * sizeof(uint32_t);
    for (int y = 0; y < area.height(); ++y)
        if (std::memcmp(row(image, area, y), pixels.constScanLine(y), bytes) != 0) return false;
    return true;
}

// Puts pixels onto the painter's device one for one, replacing what is there, their top-left at
// the device pixel at. Through the painter, so that its engine keeps drawing on the same memory.
void copyOnto(QPainter& painter, QPoint at, const QImage& pixels)
{
    painter.save();
    painter.resetTransform();
    // Device pixels as user space: undo only the device's own scale.
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, pixels);
    painter.restore();
}

// The image the painter draws on when the drawing can be kept as pixels, else null.
const QImage* plainImageTarget(platform::GraphicsContext& context)
{
    QPainter& painter = context.painter();
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    const bool plain = image->depth() == 32 && context.alpha() >= 1.0
                    && context.compositingOperation() == platform::CompositingOperation::SourceOver
                    && !context.shadow() && !painter.hasClipping() && painter.opacity() >= 1.0
                    && painter.compositionMode() == QPainter::CompositionMode_SourceOver
                    && painter.deviceTransform().type() <= QTransform::TxScale;
    return plain ? image : nullptr;
}

} // namespace

PixelsKey& PixelsKey::add(double value)
{
    append(&value, sizeof value);
    return *this;
}

PixelsKey& PixelsKey::add(const QString& text)
{
    add(text.isNull() ? -1.0 : double(text.size()));
    append(text.constData(), text.size() * qsizetype(sizeof(QChar)));
    return *this;
}

PixelsKey& PixelsKey::add(const platform::Rect& rect)
{
    return add(rect.minX()).add(rect.minY()).add(rect.width()).add(rect.height());
}

PixelsKey& PixelsKey::add(const std::optional<platform::Color>& color)
{
    if (!color) return add(-1.0);
    add(double(int(color->space())));
    return add(color->redComponent()).add(color->greenComponent()).add(color->blueComponent()).add(color->alphaComponent());
}

PixelsKey& PixelsKey::add(const QImage* image)
{
    if (!image || image->isNull()) return add(-1.0);
    add(double(image->width())).add(double(image->height())).add(double(int(image->format())));
    add(image->devicePixelRatio());
    const qsizetype rowBytes = (qsizetype(image->width()) * image->depth() + 7) / 8;
    for (int y = 0; y < image->height(); ++y) append(image->constScanLine(y), rowBytes);
    return *this;
}

bool drawKeepingPixels(platform::GraphicsContext& context, const platform::Rect& userBounds, const QByteArray& key,
                       KeptPixels& kept, const std::function<void()>& draw)
{
    const QImage* image = userBounds.isEmpty() ? nullptr : plainImageTarget(context);
    QPainter& painter = context.painter();
    const QTransform toDevice = painter.deviceTransform();
    QRect area;
    if (image) {
        const QRectF user(userBounds.minX(), userBounds.minY(), userBounds.width(), userBounds.height());
        area = toDevice.mapRect(user).toAlignedRect().adjusted(-kEdgePixels, -kEdgePixels, kEdgePixels, kEdgePixels)
             & image->rect();
    }
    if (area.isEmpty()) {
        draw();
        return false;
    }
    const int hints = int(painter.renderHints());
    const bool same = !kept.isEmpty() && kept.m_key == key && kept.m_area == area && kept.m_toDevice == toDevice
                   && kept.m_hints == hints && kept.m_format == image->format();
    if (same && (kept.m_uniformBefore ? holdsUniform(*image, area, *kept.m_uniformBefore)
                                      : holdsPixels(*image, area, kept.m_before))) {
        copyOnto(painter, area.topLeft(), kept.m_after);
        return true;
    }
    KeptPixels made;
    made.m_key = key;
    made.m_area = area;
    made.m_toDevice = toDevice;
    made.m_hints = hints;
    made.m_format = image->format();
    made.m_uniformBefore = uniformValue(*image, area);
    if (!made.m_uniformBefore) made.m_before = image->copy(area);
    draw();
    made.m_after = image->copy(area);
    made.m_before.setDevicePixelRatio(1.0);
    made.m_after.setDevicePixelRatio(1.0);
    kept = std::move(made);
    return false;
}
