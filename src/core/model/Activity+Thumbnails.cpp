// The activity's track thumbnails for the phone and tablet peers: kept as PNG data, drawn by
// KesaTrackThumbnailRenderer.
#include "src/core/model/Activity.h"

#include "src/core/model/KesaTrackThumbnailRenderer.h"

// Decodes the PNG on first use and keeps the image for later calls. Without PNG data the result is
// a null image.
QImage Activity::loadTrackThumbnailPhone()
{
    if (m_trackThumbnailPhone.isNull() && !m_trackThumbnailPhonePng.isEmpty())
        m_trackThumbnailPhone = KesaTrackThumbnailRenderer::trackThumbnailFromPng(m_trackThumbnailPhonePng);
    return m_trackThumbnailPhone;
}

QImage Activity::loadTrackThumbnailPad()
{
    if (m_trackThumbnailPad.isNull() && !m_trackThumbnailPadPng.isEmpty())
        m_trackThumbnailPad = KesaTrackThumbnailRenderer::trackThumbnailFromPng(m_trackThumbnailPadPng);
    return m_trackThumbnailPad;
}

// With updatePng false only the image in memory changes, and the stored PNG keeps its old content.
void Activity::setTrackThumbnailPhone(const QImage& image, bool updatePng)
{
    m_trackThumbnailPhone = image;
    if (updatePng) setTrackThumbnailPhone_png(KesaTrackThumbnailRenderer::pngWithImage(image));
}

void Activity::setTrackThumbnailPad(const QImage& image, bool updatePng)
{
    m_trackThumbnailPad = image;
    if (updatePng) setTrackThumbnailPad_png(KesaTrackThumbnailRenderer::pngWithImage(image));
}

// The other's image may not be decoded yet. The PNG is copied as well, so
// loadTrackThumbnailPhone() can still produce it here.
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

// Frees the decoded images only. The PNG data stays, and the load methods decode it again when
// needed.
void Activity::unloadTrackThumbnails()
{
    m_trackThumbnailPhone = QImage();
    m_trackThumbnailPad = QImage();
}

// Draws from the loaded track and does not load one. Unless forced, it fills in only a missing
// PNG, and since drawing stores the PNG, a second unforced call has nothing to draw.
void Activity::updateTrackThumbnails(QSizeF phoneSize, QSizeF padSize, bool forced)
{
    if (!m_track) return;
    if (forced || m_trackThumbnailPhonePng.isEmpty())
        setTrackThumbnailPhone(KesaTrackThumbnailRenderer::thumbnailWithTrack(*m_track, phoneSize), true);
    if (forced || m_trackThumbnailPadPng.isEmpty())
        setTrackThumbnailPad(KesaTrackThumbnailRenderer::thumbnailWithTrack(*m_track, padSize), true);
}

void Activity::redrawTrackThumbnails()
{
    updateTrackThumbnails(KesaTrackThumbnailRenderer::phoneThumbnailSize(), KesaTrackThumbnailRenderer::padThumbnailSize(),
                          true);
}
