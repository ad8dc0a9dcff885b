/*
 * Fits a track into a small picture, draws it at twice the resolution and stores it in the
 * activity as PNG data. updateTrackThumbnails is the centre: it passes the activity's track
 * through thumbnailWithTrack and pngWithImage, and both the forced redraw and the archiving for a
 * peer go through it. A picture that cannot be drawn travels as a null image and ends up as empty
 * data, which counts as not drawn yet, so the next unforced update tries again.
 */
#include "src/core/model/KesaTrackThumbnailRenderer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"

#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/ActivityTrackDrawer.h"
#include "src/core/model/GeoMapExtents.h"

#include <QBuffer>
#include <cmath>

namespace {
// Points of empty border around the drawn track.
constexpr double kThumbnailMargin = 3.0;
} // namespace

QByteArray KesaTrackThumbnailRenderer::pngWithImage(const QImage& image)
{
    if (image.isNull()) return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage KesaTrackThumbnailRenderer::thumbnailWithTrack(const TrackPointVector& track, QSizeF size)
{
    const GeoMapExtentsPtr extents = GeoMapExtents::geoMapExtentsWithTrack(track);
    const platform::Size projected = ActivityTrackDrawer::projectedRectSizeForExtents(extents.get());
    if (!(projected.width > 0) || !(projected.height > 0)) return QImage();
    // The track's proportions fitted into the size less a margin of 3 points on every side.
    double w = size.width() - 2 * kThumbnailMargin, h = size.height() - 2 * kThumbnailMargin;
    // For the 63 × 68 size the box is 57 × 62. A ratio of 1.5 keeps the width and gives a height
    // of 57 / 1.5 = 38, so the picture with its margin measures 63 × 44 points, or 126 × 88
    // pixels.
    const double ratio = projected.width / projected.height;
    if (ratio >= 1) h = std::trunc(w / ratio);
    else w = std::trunc(h * ratio);
    // A very flat track can truncate to nothing: a ratio of 100 gives trunc(0.57) = 0, and there
    // is no picture.
    if (!(w > 0) || !(h > 0)) return QImage();
    // Drawn in pixels (twice the points), the margin included, then shown at twice the resolution.
    platform::BitmapContext bitmap(platform::Size{2 * (w + 2 * kThumbnailMargin), 2 * (h + 2 * kThumbnailMargin)}, 1.0);
    const platform::Rect drawn(2 * kThumbnailMargin, 2 * kThumbnailMargin, 2 * w, 2 * h);
    ActivityTrackDrawer::drawTrackInAdjustedRect(bitmap.context(), track, drawn, extents.get(), 0,
                                                 int64_t(track.size()) - 1, BRColors::thumbnailTrackColor(), 1, 2.0);
    QImage image = bitmap.takeImage();
    image.setDevicePixelRatio(2.0);
    return image;
}

QImage KesaTrackThumbnailRenderer::trackThumbnailFromPng(const QByteArray& png)
{
    if (png.isEmpty()) return QImage();
    // Through the capped reader: the data comes from documents and peers.
    return imageWithData(png);
}

void KesaTrackThumbnailRenderer::updateTrackThumbnails(Activity& activity, QSizeF phoneSize, QSizeF padSize, bool forced)
{
    const TrackPointVector* track = activity.track();
    if (!track) return;
    if (forced || activity.trackThumbnailPhone_png().isEmpty())
        activity.setTrackThumbnailPhone_png(pngWithImage(thumbnailWithTrack(*track, phoneSize)));
    if (forced || activity.trackThumbnailPad_png().isEmpty())
        activity.setTrackThumbnailPad_png(pngWithImage(thumbnailWithTrack(*track, padSize)));
}

void KesaTrackThumbnailRenderer::redrawTrackThumbnails(Activity& activity)
{
    updateTrackThumbnails(activity, phoneThumbnailSize(), padThumbnailSize(), true);
}

QByteArray KesaTrackThumbnailRenderer::archivedSummaryWithThumbnails(const ActivityPtr& activity, bool legacySync)
{
    const bool loaded = activity->isTrackLoaded();
    // The track has to be there before the thumbnails are drawn and until the archive is built.
    // finalizeTrackEdits is paired with this call, so a track that was loaded already is left
    // alone.
    if (!loaded) activity->prepareForTrackEditing();
    updateTrackThumbnails(*activity, phoneThumbnailSize(), padThumbnailSize(), false);
    QByteArray archive = Activity::archivedSummary(activity, legacySync, true);
    if (!loaded) activity->finalizeTrackEdits();
    return archive;
}
