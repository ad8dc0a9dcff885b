#include "platform/graphics/ImageBlit.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>

namespace platform {

namespace {

const QString kRowsOfOneColourKey = QStringLiteral("rows-of-one-colour");

QRgb rowColour(const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[0]; }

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
    // Runs are cut at kRowsPerBlit rows for the reason blitImage gives.
    for (int y = area.top(); y <= area.bottom();) {
        const QRgb colour = rowColour(image, y - topLeft.y());
        int end = y + 1;
        while (end <= area.bottom() && end - y < kRowsPerBlit && rowColour(image, end - topLeft.y()) == colour) ++end;
        painter.fillRect(QRect(area.left(), y, area.width(), end - y), QColor::fromRgb(colour));
        y = end;
    }
    return true;
}

} // namespace platform
