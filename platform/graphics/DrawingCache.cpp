#include "platform/graphics/DrawingCache.h"

#include "platform/graphics/GraphicsContext.h"

#include <QHashFunctions>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

// --- keys ---

DrawingKey& DrawingKey::add(double value)
{
    append(&value, sizeof value);
    return *this;
}

DrawingKey& DrawingKey::add(std::initializer_list<double> values)
{
    append(values.begin(), qsizetype(values.size() * sizeof(double)));
    return *this;
}

DrawingKey& DrawingKey::add(Point point) { return add(point.x).add(point.y); }

DrawingKey& DrawingKey::add(const BezierPath& path)
{
    // Gathered first, with plain copies into room made for the most a path can take, and appended
    // at once: a path is many values, and each append to the key costs more than the value.
    const std::vector<BezierPath::Element>& elements = path.elements();
    const std::vector<double>& dash = path.lineDash();
    const size_t most = sizeof(uint32_t) + elements.size() * (sizeof(BezierPath::ElementType) + 3 * sizeof(Point)) + 3
                        + 3 * sizeof(double) + sizeof(uint32_t) + dash.size() * sizeof(double);
    thread_local std::vector<char> gathered;
    if (gathered.size() < most) gathered.resize(most);
    char* at = gathered.data();
    const auto put = [&at](const void* data, size_t size) {
        std::memcpy(at, data, size);
        at += size;
    };
    const auto count = static_cast<uint32_t>(elements.size());
    put(&count, sizeof count);
    for (const BezierPath::Element& element : elements) {
        put(&element.type, sizeof element.type);
        // Sizes the copies are made for one by one.
        if (element.type == BezierPath::ElementType::CurveTo) put(element.points.data(), 3 * sizeof(Point));
        else if (element.type != BezierPath::ElementType::ClosePath) put(element.points.data(), sizeof(Point));
    }
    const uint8_t styles[] = {static_cast<uint8_t>(path.lineCapStyle()), static_cast<uint8_t>(path.lineJoinStyle()),
                              static_cast<uint8_t>(path.windingRule())};
    put(styles, sizeof styles);
    const double lineValues[] = {path.lineWidth(), path.miterLimit(), path.lineDashPhase()};
    put(lineValues, sizeof lineValues);
    const auto dashes = static_cast<uint32_t>(dash.size());
    put(&dashes, sizeof dashes);
    if (!dash.empty()) put(dash.data(), sizeof(double) * dash.size());
    append(gathered.data(), at - gathered.data());
    return *this;
}

DrawingKey& DrawingKey::add(const std::optional<Color>& color)
{
    const uint8_t space = color ? static_cast<uint8_t>(1 + static_cast<int>(color->space())) : 0;
    append(&space, sizeof space);
    if (color) {
        add({color->redComponent(), color->greenComponent(), color->blueComponent(), color->alphaComponent()});
    }
    return *this;
}

// --- the cache ---

namespace {

// The smallest rectangle holding every pixel with some alpha; empty when there is none.
QRect paintedRect(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0) ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        while (row[last] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Copies pixels onto the painter's device, one for one, with their top-left at the device pixel at.
void blit(QPainter& painter, QPoint at, const QImage& pixels)
{
    if (pixels.isNull()) return;
    painter.save();
    // World coordinates become device pixels by undoing only the device's own scale: the inverse of
    // a world transform that scales by 1.5 times that transform is a hair off the identity, and Qt
    // then resamples the copy.
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(at, pixels);
    painter.restore();
}

} // namespace

DrawingCache::DrawingCache(qsizetype byteBudget) : m_budget(std::max<qsizetype>(byteBudget, 0)) {}

void DrawingCache::draw(GraphicsContext& context, const DrawingKey& key, const Rect& userBounds, double shadowReach,
                        const std::function<void(GraphicsContext&)>& draw)
{
    QPainter& painter = context.painter();
    const QTransform toDevice = painter.deviceTransform();
    const bool plain = context.alpha() >= 1.0 && context.compositingOperation() == CompositingOperation::SourceOver
                    && !context.shadow() && !painter.hasClipping() && toDevice.type() <= QTransform::TxScale
                    && !userBounds.isEmpty();
    if (!plain) {
        draw(context);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatio();
    // The device pixel the user space's origin falls in; the drawing is kept relative to it.
    const double originX = std::floor(toDevice.dx()), originY = std::floor(toDevice.dy());
    // A shadow is made as far as three standard deviations and three painter units beyond its
    // shape (GraphicsContext::perform); two more pixels hold the antialiased edges.
    const double reach = shadowReach > 0.0 ? (std::ceil(shadowReach * context.baseScale()) + 3.0) * ratio + 2.0 : 2.0;
    const QRectF user(userBounds.minX(), userBounds.minY(), userBounds.width(), userBounds.height());
    const QRect area = toDevice.mapRect(user).adjusted(-reach, -reach, reach, reach).toAlignedRect();
    if (area.isEmpty() || qsizetype(area.width()) * area.height() * 4 > m_budget / 2) {
        draw(context);
        return;
    }

    DrawingKey full = key;
    full.add({toDevice.m11(), toDevice.m22(), toDevice.dx() - originX, toDevice.dy() - originY, ratio, context.baseScale(),
              static_cast<double>(painter.renderHints()), userBounds.origin.x, userBounds.origin.y, userBounds.size.width,
              userBounds.size.height, shadowReach});
    const size_t hash = qHash(full.bytes());
    const QPoint origin(static_cast<int>(originX), static_cast<int>(originY));
    const auto found = indexOf(full.bytes(), hash);
    if (found && m_entries[*found].drawn) {
        const Entry& entry = m_entries[*found];
        blit(painter, origin + entry.offset, entry.pixels);
        return;
    }
    if (!found) {
        // The first time: drawn directly, and only the key is kept, so that drawings that never
        // come back cost no more than before.
        draw(context);
        Entry seen;
        seen.key = full.bytes();
        keep(std::move(seen), hash);
        return;
    }

    // The second time: drawn into pixels of its own, kept and copied.
    Entry entry = take(*found);
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter imagePainter(&image);
        // The context's spaces moved so that area's top-left pixel is the image's: base space
        // first (shadows are measured in it), then user space on top.
        const QTransform toImage =
            QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(1.0 / ratio, 1.0 / ratio);
        const QTransform world = painter.worldTransform();
        const QTransform logicalToDevice = world.inverted() * toDevice;
        const QTransform base = context.ctm().toQTransform().inverted() * world;
        imagePainter.setWorldTransform(base * logicalToDevice * toImage);
        GraphicsContext imageContext(imagePainter);
        imagePainter.setWorldTransform(toDevice * toImage);
        imagePainter.setRenderHints(QPainter::RenderHints(~0), false);
        imagePainter.setRenderHints(painter.renderHints(), true);
        draw(imageContext);
    }
    image.setDevicePixelRatio(1.0);
    const QRect painted = paintedRect(image);
    if (!painted.isEmpty()) entry.pixels = painted == image.rect() ? image : image.copy(painted);
    entry.offset = area.topLeft() - origin + painted.topLeft();
    entry.drawn = true;
    blit(painter, origin + entry.offset, entry.pixels);
    keep(std::move(entry), hash);
}

qsizetype DrawingCache::bytesOf(const Entry& entry) { return entry.pixels.sizeInBytes() + entry.key.size(); }

std::optional<size_t> DrawingCache::indexOf(const QByteArray& key, size_t hash)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].hash == hash && m_entries[i].key == key) {
            m_slots[i].lastUse = ++m_uses;
            return i;
        }
    }
    return std::nullopt;
}

DrawingCache::Entry DrawingCache::take(size_t index)
{
    // Its bytes counted off before it is moved out (a moved-from key has none left to count).
    m_bytes -= bytesOf(m_entries[index]);
    Entry entry = std::move(m_entries[index]);
    if (index + 1 != m_entries.size()) {
        m_entries[index] = std::move(m_entries.back());
        m_slots[index] = m_slots.back();
    }
    m_entries.pop_back();
    m_slots.pop_back();
    return entry;
}

void DrawingCache::keep(Entry entry, size_t hash)
{
    const qsizetype bytes = bytesOf(entry);
    if (bytes > m_budget) return;
    while (!m_entries.empty() && (m_bytes + bytes > m_budget || m_entries.size() >= kMaxDrawings)) {
        const auto oldest = std::min_element(m_slots.begin(), m_slots.end(),
                                             [](const Slot& a, const Slot& b) { return a.lastUse < b.lastUse; });
        take(static_cast<size_t>(oldest - m_slots.begin()));
    }
    m_bytes += bytes;
    m_entries.push_back(std::move(entry));
    m_slots.push_back({hash, ++m_uses});
}

} // namespace platform
