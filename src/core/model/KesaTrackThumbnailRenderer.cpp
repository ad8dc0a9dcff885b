#include "src/core/model/KesaTrackThumbnailRenderer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

namespace {

// Points of empty border around the drawn track.
constexpr double kActivityThumbnailMargin = 4.0;
constexpr double kActivityThumbnailLineWidth = 1.5;
constexpr double kActivityThumbnailMercatorLimit = 85.05112878;
// A point closer than this (in points: a quarter pixel at twice the size) to the last one drawn
// changes no pixel visibly; a long activity has dozens of points per pixel of its thumbnail, and
// stroking them all cost a ten-hour activity's thumbnails about 0.4 s.
constexpr double kActivityThumbnailPointSpacing = 0.125;

// Spherical Mercator in units of the world's width, y growing northwards.
QPointF activityThumbnailProjection(double latitude, double longitude)
{
    const double phi = std::clamp(latitude, -kActivityThumbnailMercatorLimit, kActivityThumbnailMercatorLimit) * M_PI / 180.0;
    return QPointF(longitude / 360.0 + 0.5, std::log(std::tan(M_PI / 4.0 + phi / 2.0)) / (2.0 * M_PI) + 0.5);
}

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
    std::vector<QPointF> projected;
    projected.reserve(track.size());
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const TrackPoint& point : track) {
        if (!point.hasValidCoordinate()) continue;
        const QPointF p = activityThumbnailProjection(point.latitude(), point.longitude());
        projected.push_back(p);
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double width = size.width(), height = size.height();
    if (projected.empty() || !(maxX - minX > 0) || !(maxY - minY > 0)) return QImage();
    const double drawWidth = width - 2 * kActivityThumbnailMargin;
    const double drawHeight = height - 2 * kActivityThumbnailMargin;
    if (drawWidth <= 0 || drawHeight <= 0) return QImage();

    const double scale = std::min(drawWidth / (maxX - minX), drawHeight / (maxY - minY));
    const double offsetX = (width - (maxX - minX) * scale) / 2.0;
    const double offsetY = (height - (maxY - minY) * scale) / 2.0;
    QPainterPath path;
    QPointF last;
    for (size_t i = 0; i < projected.size(); ++i) {
        // Image rows grow downwards, the projection northwards.
        const QPointF at(offsetX + (projected[i].x() - minX) * scale, height - (offsetY + (projected[i].y() - minY) * scale));
        const bool end = i + 1 == projected.size();
        if (i == 0) path.moveTo(at);
        else if (end || std::hypot(at.x() - last.x(), at.y() - last.y()) >= kActivityThumbnailPointSpacing) path.lineTo(at);
        else continue;
        last = at;
    }

    QImage image(int(std::lround(width * 2)), int(std::lround(height * 2)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(BRColors::thumbnailTrackColor().toQColor());
    pen.setWidthF(kActivityThumbnailLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(path);
    painter.end();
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
    if (!loaded) activity->prepareForTrackEditing();
    updateTrackThumbnails(*activity, phoneThumbnailSize(), padThumbnailSize(), false);
    QByteArray archive = Activity::archivedSummary(activity, legacySync, true);
    if (!loaded) activity->finalizeTrackEdits();
    return archive;
}
