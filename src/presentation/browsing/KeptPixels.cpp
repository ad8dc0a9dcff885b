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

// Where one drawing lands: the image, the device pixels it may touch and how it is drawn. Empty
// area: the drawing cannot be kept.
class KeptPixelsTarget {
public:
    KeptPixelsTarget(platform::GraphicsContext& context, const platform::Rect& userBounds, const QByteArray& key)
        : m_image(userBounds.isEmpty() ? nullptr : plainImageTarget(context)), m_painter(context.painter()), m_key(key),
          m_toDevice(m_painter.deviceTransform()), m_hints(int(m_painter.renderHints()))
    {
        if (!m_image) return;
        const QRectF user(userBounds.minX(), userBounds.minY(), userBounds.width(), userBounds.height());
        m_area =
            m_toDevice.mapRect(user).toAlignedRect().adjusted(-kEdgePixels, -kEdgePixels, kEdgePixels, kEdgePixels) &
            m_image->rect();
    }
    bool keeps() const { return !m_area.isEmpty(); }

    // Copies kept's pixels when they stand for this drawing over the pixels under it now.
    bool copy(const KeptPixels& kept)
    {
        const bool same = !kept.isEmpty() && kept.m_key == m_key && kept.m_area == m_area &&
                          kept.m_toDevice == m_toDevice && kept.m_hints == m_hints &&
                          kept.m_format == m_image->format();
        if (!same || !(kept.m_uniformBefore ? holdsUniform(*m_image, m_area, *kept.m_uniformBefore)
                                            : holdsPixels(*m_image, m_area, kept.m_before)))
            return false;
        copyOnto(m_painter, m_area.topLeft(), kept.m_after);
        return true;
    }

    // Draws, keeping the pixels under the drawing and those it leaves.
    KeptPixels draw(const std::function<void()>& draw)
    {
        KeptPixels made;
        made.m_key = m_key;
        made.m_area = m_area;
        made.m_toDevice = m_toDevice;
        made.m_hints = m_hints;
        made.m_format = m_image->format();
        made.m_uniformBefore = uniformValue(*m_image, m_area);
        if (!made.m_uniformBefore) made.m_before = m_image->copy(m_area);
        draw();
        made.m_after = m_image->copy(m_area);
        made.m_before.setDevicePixelRatio(1.0);
        made.m_after.setDevicePixelRatio(1.0);
        return made;
    }

private:
    const QImage* m_image;
    QPainter& m_painter;
    const QByteArray& m_key;
    QTransform m_toDevice;
    int m_hints;
    QRect m_area;
};

bool drawKeepingPixels(platform::GraphicsContext& context, const platform::Rect& userBounds, const QByteArray& key,
                       KeptPixels& kept, const std::function<void()>& draw)
{
    KeptPixelsTarget target(context, userBounds, key);
    if (!target.keeps()) {
        draw();
        return false;
    }
    if (target.copy(kept)) return true;
    kept = target.draw(draw);
    return false;
}

KeptLookUse drawKeepingPixels(platform::GraphicsContext& context, const platform::Rect& userBounds,
                              const QByteArray& key, KeptLooks& kept, const std::function<void()>& draw)
{
    KeptPixelsTarget target(context, userBounds, key);
    if (!target.keeps()) {
        draw();
        return KeptLookUse::DrawnUnkept;
    }
    if (target.copy(kept.shown)) return KeptLookUse::CopiedShown;
    if (target.copy(kept.before)) {
        std::swap(kept.shown, kept.before);
        return KeptLookUse::CopiedBefore;
    }
    KeptPixels made = target.draw(draw);
    kept.before = std::move(kept.shown);
    kept.shown = std::move(made);
    return KeptLookUse::Drawn;
}
