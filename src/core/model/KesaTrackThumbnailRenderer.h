#pragma once

#include "src/core/model/Activity.h"
#include "src/core/model/TrackPoint.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

// Draws the small pictures of an activity's track that travel with its summary to the phone and
// tablet peers, and turns them into PNG data and back. The activity keeps only the PNG data
// (trackThumbnailPhone_png, trackThumbnailPad_png); a view asks here for the image when it shows
// one and holds it as long as it likes. No state: the drawing and decoding run on any thread, the
// functions that take an activity on the main thread, like every change of an activity.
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

    // Nothing without a loaded track; draws each thumbnail that has no PNG yet (or every one when
    // forced) at the given sizes (in points) and stores its PNG data in the activity.
    static void updateTrackThumbnails(Activity& activity, QSizeF phoneSize, QSizeF padSize, bool forced);
    // Both thumbnails at the peers' sizes, always redrawn.
    static void redrawTrackThumbnails(Activity& activity);
    // The summary archive for a peer (Activity::archivedSummary with network syncing), the
    // thumbnails not drawn yet drawn first; the track is made available for it, as the inline
    // track needs it anyway.
    static QByteArray archivedSummaryWithThumbnails(const ActivityPtr& activity, bool legacySync = false);

};
