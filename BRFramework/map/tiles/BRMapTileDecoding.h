#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes downloaded or cached tile data: only an image of 256 × 256 or 512 × 512 pixels (its
// size read from the header before any pixel is decoded) that then decodes completely is a tile.
// An error page, an HTML answer, a truncated or an oversized image gives a null image and, when
// asked, a reason without the data. Thread-safe; runs on the tile cache's workers.
QImage BRMapDecodeTileImage(const QByteArray& data, QString* reason = nullptr);
