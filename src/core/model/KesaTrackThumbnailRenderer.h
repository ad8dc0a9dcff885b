#pragma once

#include "src/core/model/TrackPoint.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

// Draws the small pictures of an activity's track that travel with its summary to the phone and
// tablet peers, and turns them into PNG data and back. The activity keeps only the PNG data (and
// the image made from it while a view holds it, and asks for new ones); the drawing lives here. Any thread; no state.
class KesaTrackThumbnailRenderer {
public:
    // The sizes (in points) the peers show.
    static constexpr double kPhoneThumbnailWidth = 63, kPhoneThumbnailHeight = 68;
    static constexpr double kPadThumbnailWidth = 91, kPadThumbnailHeight = 90;
    static QSizeF phoneThumbnailSize() { return QSizeF(kPhoneThumbnailWidth, kPhoneThumbnailHeight); }
    static QSizeF padThumbnailSize() { return QSizeF(kPadThumbnailWidth, kPadThumbnailHeight); }

    // The track's valid coordinates fitted into the size (in points) less a margin, drawn at
    // twice the size in pixels; a null image when the track's projected extents are empty.
    static QImage thumbnailWithTrack(const TrackPointVector& track, QSizeF size);
    // Empty data for a null image.
    static QByteArray pngWithImage(const QImage& image);
    // A null image for empty or unreadable data and for a picture beyond the decoding cap of
    // BRImages.h.
    static QImage trackThumbnailFromPng(const QByteArray& png);

};
