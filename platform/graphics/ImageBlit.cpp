#include "platform/graphics/ImageBlit.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

const QString kRowsOfOneColourKey = QStringLiteral("rows-of-one-colour");

// Rows first to first + count - 1 of an image are of colour.
struct RowRun {
    int first, count;
    QRgb colour;
};

// The runs of rows of one colour of a marked image. A kept band is filled at every frame, and
// reading each row's first pixel costs a cache miss a row (at 2x its rows lie a page or more
// apart): the runs are read once and kept by the image's cache key, which changes with its pixels.
// A few images a thread, the one used longest ago replaced first.
const std::vector<RowRun>& rowRunsOf(const QImage& image)
{
    struct Kept {
        qint64 key = 0;
        uint64_t lastUse = 0;
        std::vector<RowRun> runs;
    };
    constexpr size_t kImagesKept = 16;
    thread_local std::array<Kept, kImagesKept> kept;
    thread_local uint64_t uses = 0;
    const qint64 key = image.cacheKey();
    Kept* slot = &kept[0];
    for (Kept& k : kept) {
        if (k.lastUse != 0 && k.key == key) {
            k.lastUse = ++uses;
            return k.runs;
        }
        if (k.lastUse < slot->lastUse) slot = &k;
    }
    slot->key = key;
    slot->lastUse = ++uses;
    slot->runs.clear();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb colour = reinterpret_cast<const QRgb*>(image.constScanLine(y))[0];
        if (!slot->runs.empty() && slot->runs.back().colour == colour) ++slot->runs.back().count;
        else slot->runs.push_back({y, 1, colour});
    }
    return slot->runs;
}

} // namespace

void blitImage(QPainter& painter, QPoint topLeft, const QImage& image)
{
    QRect area(topLeft, image.size());
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); y += kRowsPerBlit) {
        const QRect band(area.left(), y, area.width(), std::min(kRowsPerBlit, area.bottom() + 1 - y));
        painter.drawImage(band, image, band.translated(-topLeft));
    }
}

void markRowsOfOneColour(QImage& image) { image.setText(kRowsOfOneColourKey, QStringLiteral("1")); }

bool hasRowsOfOneColour(const QImage& image) { return !image.text(kRowsOfOneColourKey).isEmpty(); }

bool fillRowsOfOneColour(QPainter& painter, QPoint topLeft, const QImage& image)
{
    // The raster engine writes an opaque colour's value as it copies an opaque pixel of that colour.
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (image.hasAlphaChannel() || image.depth() != 32 || painter.opacity() < 1.0
        || (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source)
        || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster
        || !hasRowsOfOneColour(image))
        return false;
    QRect area(topLeft, image.size());
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    if (area.isEmpty()) return true;
    // The area's rows, relative to the image; runs are cut at kRowsPerBlit rows for the reason
    // blitImage gives.
    const int top = area.top() - topLeft.y(), bottom = area.bottom() - topLeft.y();
    const std::vector<RowRun>& runs = rowRunsOf(image);
    auto run = std::upper_bound(runs.begin(), runs.end(), top, [](int y, const RowRun& r) { return y < r.first; });
    if (run != runs.begin()) --run;
    for (; run != runs.end() && run->first <= bottom; ++run) {
        const int last = std::min(run->first + run->count - 1, bottom);
        const QColor colour = QColor::fromRgb(run->colour);
        for (int y = std::max(run->first, top); y <= last; y += kRowsPerBlit)
            painter.fillRect(QRect(area.left(), y + topLeft.y(), area.width(), std::min(kRowsPerBlit, last + 1 - y)), colour);
    }
    return true;
}

} // namespace platform
