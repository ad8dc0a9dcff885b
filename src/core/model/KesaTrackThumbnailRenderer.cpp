// The two small drawings of an activity's track that travel with its summary to the phone and
// tablet peers: kept as PNG data, turned into images only when asked for.
#include "src/core/model/Activity.h"

#include "BRFramework/BRColors.h"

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

// Spherical Mercator in units of the world's width, y growing northwards.
QPointF activityThumbnailProjection(double latitude, double longitude)
{
    const double phi = std::clamp(latitude, -kActivityThumbnailMercatorLimit, kActivityThumbnailMercatorLimit) * M_PI / 180.0;
    return QPointF(longitude / 360.0 + 0.5, std::log(std::tan(M_PI / 4.0 + phi / 2.0)) / (2.0 * M_PI) + 0.5);
}

QByteArray activityThumbnailPng(const QImage& image)
{
    if (image.isNull()) return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QImage Activity::thumbnailWithTrack(const TrackPointVector& track, QSizeF size)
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
    for (size_t i = 0; i < projected.size(); ++i) {
        // Image rows grow downwards, the projection northwards.
        const QPointF at(offsetX + (projected[i].x() - minX) * scale, height - (offsetY + (projected[i].y() - minY) * scale));
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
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

QImage Activity::trackThumbnailFromPng(const QByteArray& png)
{
    if (png.isEmpty()) return QImage();
    return QImage::fromData(png, "PNG");
}

QImage Activity::loadTrackThumbnailPhone()
{
    if (m_trackThumbnailPhone.isNull() && !m_trackThumbnailPhonePng.isEmpty())
        m_trackThumbnailPhone = trackThumbnailFromPng(m_trackThumbnailPhonePng);
    return m_trackThumbnailPhone;
}

QImage Activity::loadTrackThumbnailPad()
{
    if (m_trackThumbnailPad.isNull() && !m_trackThumbnailPadPng.isEmpty())
        m_trackThumbnailPad = trackThumbnailFromPng(m_trackThumbnailPadPng);
    return m_trackThumbnailPad;
}

void Activity::setTrackThumbnailPhone(const QImage& image, bool updatePng)
{
    m_trackThumbnailPhone = image;
    if (updatePng) setTrackThumbnailPhone_png(activityThumbnailPng(image));
}

void Activity::setTrackThumbnailPad(const QImage& image, bool updatePng)
{
    m_trackThumbnailPad = image;
    if (updatePng) setTrackThumbnailPad_png(activityThumbnailPng(image));
}

void Activity::copyTrackThumbnailPhoneFrom(const Activity& other)
{
    m_trackThumbnailPhone = other.m_trackThumbnailPhone;
    setTrackThumbnailPhone_png(other.m_trackThumbnailPhonePng);
}

void Activity::copyTrackThumbnailPadFrom(const Activity& other)
{
    m_trackThumbnailPad = other.m_trackThumbnailPad;
    setTrackThumbnailPad_png(other.m_trackThumbnailPadPng);
}

void Activity::unloadTrackThumbnails()
{
    m_trackThumbnailPhone = QImage();
    m_trackThumbnailPad = QImage();
}

void Activity::updateTrackThumbnailsWithPhoneSize(QSizeF phoneSize, QSizeF padSize, bool forced)
{
    if (!m_track) return;
    if (forced || m_trackThumbnailPhonePng.isEmpty()) setTrackThumbnailPhone(thumbnailWithTrack(*m_track, phoneSize), true);
    if (forced || m_trackThumbnailPadPng.isEmpty()) setTrackThumbnailPad(thumbnailWithTrack(*m_track, padSize), true);
}

void Activity::updateThumbnails()
{
    updateTrackThumbnailsWithPhoneSize(QSizeF(kPhoneThumbnailWidth, kPhoneThumbnailHeight),
                                       QSizeF(kPadThumbnailWidth, kPadThumbnailHeight), true);
}
