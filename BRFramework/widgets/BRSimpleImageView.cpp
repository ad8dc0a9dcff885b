/*
 * Shows an image fitted and centred in the widget after passing it through filters in the order
 * they were added. paintEvent asks displayedImage, which renders on demand and keeps the result in
 * m_filtered or, during a blur animation, picks one of a set of steps rendered beforehand. Changes
 * of image, filters or size go through invalidate, which drops both caches. While an animation
 * runs, a timer moves m_blurRadius, the live radius, and repaints when it has changed.
 */
#include "BRFramework/widgets/BRSimpleImageView.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/dispatch/Timer.h"
#include "platform/layers/TimingFunction.h"

#include <QPainter>
#include <cmath>

namespace {

const QString kBlurFilterName = QStringLiteral("CIGaussianBlur");
const QString kGrayscaleFilterName = QStringLiteral("CIColorControls");
const QString kLineOverlayFilterName = QStringLiteral("CILineOverlay");
constexpr double kFrameInterval = 1.0 / 30.0;

// One pass of a box blur of the given half width along rows (horizontal) or columns, edges
// repeated; premultiplied pixels, so colour does not bleed out of transparent areas.
QImage boxBlurPass(const QImage& source, int half, bool horizontal)
{
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // Odd, so that the window has a centre pixel: a half width of 2 averages 5 pixels.
    const int window = 2 * half + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int k = 0; k < lines; ++k) {
        for (int i = 0; i < length; ++i) line[size_t(i)] = horizontal ? source.pixel(i, k) : source.pixel(k, i);
        const auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int sum[4] = {0, 0, 0, 0};
        // Fills the window centred on pixel 0. With half 2 it covers -2 to 2, and the clamp in
        // at() counts pixel 0 three times.
        for (int i = -half; i <= half; ++i) {
            const QRgb p = at(i);
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            const QRgb out = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            if (horizontal)
                result.setPixel(i, k, out);
            else
                result.setPixel(k, i, out);
            // Slides the window by one pixel after the output is written: with half 2 at i = 3 it
            // covers 1 to 5, so 6 comes in and 1 goes out. The cost per pixel is thus the same for
            // every radius.
            const QRgb add = at(i + half + 1), drop = at(i - half);
            sum[0] += qAlpha(add) - qAlpha(drop), sum[1] += qRed(add) - qRed(drop);
            sum[2] += qGreen(add) - qGreen(drop), sum[3] += qBlue(add) - qBlue(drop);
        }
    }
    return result;
}

} // namespace

QImage BRSimpleImageView::gaussianBlur(const QImage& image, double radius)
{
    // Written as a negation so that NaN also returns the image unchanged, as small and negative
    // radii do.
    if (image.isNull() || !(radius > 0.25)) return image;
    // Three box passes of this width approximate a Gaussian with the radius as its deviation.
    const int half = std::max(1, int(std::lround((std::sqrt(4.0 * radius * radius + 1.0) - 1.0) / 2.0)));
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass) result = boxBlurPass(boxBlurPass(result, half, true), half, false);
    // The passes create images with ratio 1; without restoring it the result would count as larger
    // in points and be painted too big.
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QImage BRSimpleImageView::lineOverlay(const QImage& image)
{
    if (image.isNull()) return image;
    // The slight blur keeps single noisy pixels from becoming lines. Grayscale8 stores one byte
    // per pixel, which the scan line access below relies on.
    const QImage gray = grayRepresentation(gaussianBlur(image, 1.0)).convertToFormat(QImage::Format_Grayscale8);
    QImage lines(image.size(), QImage::Format_ARGB32_Premultiplied);
    lines.fill(Qt::transparent);
    const int w = gray.width(), h = gray.height();
    // Coordinates outside the image repeat its border pixels, so the border itself does not show
    // up as an edge.
    const auto g = [&](int x, int y) { return gray.constScanLine(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)] / 255.0; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Sobel gradients across and down; on brightness from 0 to 1 each lies between -4 and
            // 4.
            const double gx = g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x - 1, y) - g(x - 1, y + 1);
            const double gy = g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x, y - 1) - g(x + 1, y - 1);
            // Edges above the threshold 0.1, steeply (contrast 50), as dark lines.
            const double alpha = std::clamp((std::hypot(gx, gy) - 0.1) * 50.0, 0.0, 1.0);
            // A gradient of 0.11 gives about half opacity, and 0.12 or more gives full. Black is
            // the same premultiplied or not, so the pixel can be written directly.
            if (alpha > 0) lines.setPixel(x, y, qRgba(0, 0, 0, int(std::lround(alpha * 255))));
        }
    }
    lines.setDevicePixelRatio(image.devicePixelRatio());
    return lines;
}

BRSimpleImageView::BRSimpleImageView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

BRSimpleImageView::~BRSimpleImageView()
{
    // The timer's callback captures this, so it must not fire after destruction.
    if (m_frameTimer) m_frameTimer->invalidate();
}

void BRSimpleImageView::setImage(const QImage& image)
{
    // Copies sharing the same pixel data have the same key, so setting the current image again
    // keeps the caches. Equal pixels loaded separately count as a new image.
    if (image.cacheKey() == m_image.cacheKey()) return;
    m_image = image;
    invalidate();
}

void BRSimpleImageView::invalidate()
{
    m_filtered = QImage();
    // Only the rendered steps go; the animation keeps its timing, and the next paint renders them
    // again.
    if (m_animation) m_animation->steps.clear();
    update();
}

void BRSimpleImageView::addFilterWithDefaultSettings(const QString& filterName)
{
    m_filters.push_back({filterName, 0.0});
    invalidate();
}

void BRSimpleImageView::setupBlurFilterWithRadius(double radius)
{
    // The filter entry keeps the resting radius, while m_blurRadius is what an animation moves;
    // tick goes back to the entry at the end.
    m_filters.push_back({kBlurFilterName, radius});
    m_blurRadius = radius;
    invalidate();
}

void BRSimpleImageView::setupGrayscale() { addFilterWithDefaultSettings(kGrayscaleFilterName); }

void BRSimpleImageView::setupLineOverlay() { addFilterWithDefaultSettings(kLineOverlayFilterName); }

QImage BRSimpleImageView::fittedImage() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) return {};
    const qreal scale = devicePixelRatioF();
    // Fitted in points, then turned into device pixels: a 200 x 100 point image in a 100 x 100
    // widget becomes 100 x 50 points, or 200 x 100 pixels at ratio 2.
    const QSize pixels = (m_image.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio) * scale).toSize();
    if (pixels.isEmpty()) return {};
    QImage fitted = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fitted.setDevicePixelRatio(scale);
    return fitted;
}

QImage BRSimpleImageView::filtered(double blurRadius) const
{
    QImage result = fittedImage();
    for (const Filter& filter : m_filters) {
        if (filter.name == kBlurFilterName) {
            // The radius is in points and the image in device pixels, so radius 3 at ratio 2 blurs
            // by 6 pixels.
            result = gaussianBlur(result, blurRadius * result.devicePixelRatio());
        } else if (filter.name == kGrayscaleFilterName) {
            const QImage alpha = result.convertToFormat(QImage::Format_Alpha8);
            QImage gray = grayscaleImage(result).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            gray.setAlphaChannel(alpha);
            gray.setDevicePixelRatio(result.devicePixelRatio());
            result = gray;
        } else if (filter.name == kLineOverlayFilterName) {
            result = lineOverlay(result);
        }
    }
    return result;
}

QImage BRSimpleImageView::displayedImage()
{
    if (m_animation) {
        if (m_animation->steps.empty()) {
            // The whole set is rendered on the first paint, so later frames only look one up. Both
            // end radii are included, and the division needs kBlurAnimationSteps to be at least 2.
            for (int k = 0; k < kBlurAnimationSteps; ++k) {
                const double f = double(k) / (kBlurAnimationSteps - 1);
                m_animation->steps.push_back(filtered(m_animation->from + f * (m_animation->to - m_animation->from)));
            }
        }
        const double span = m_animation->to - m_animation->from;
        // Works in both directions: from 8 to 0 at radius 6 gives -2 / -8 = 0.25. Equal ends would
        // divide by zero and use step 0.
        const double f = span == 0 ? 0 : (m_blurRadius - m_animation->from) / span;
        const int step = std::clamp(int(std::lround(f * (kBlurAnimationSteps - 1))), 0, kBlurAnimationSteps - 1);
        return m_animation->steps[size_t(step)];
    }
    if (m_filtered.isNull()) m_filtered = filtered(m_blurRadius);
    return m_filtered;
}

void BRSimpleImageView::animateBlurTo(double radius, bool repeat, bool autoreverse)
{
    auto animation = std::make_unique<Animation>();
    // Starting from the live radius lets a new animation take over from a running one without a
    // jump.
    animation->from = m_blurRadius;
    animation->to = radius;
    animation->start = platform::Clock::now();
    animation->repeat = repeat;
    animation->autoreverse = autoreverse;
    m_animation = std::move(animation);
    // The replaced timer has to be stopped, or both would go on calling tick.
    if (m_frameTimer) m_frameTimer->invalidate();
    m_frameTimer = platform::Timer::scheduledTimer(kFrameInterval, true, [this] { tick(); });
    update();
}

void BRSimpleImageView::removeBlurAnimation()
{
    if (m_frameTimer) m_frameTimer->invalidate();
    m_frameTimer.reset();
    m_animation.reset();
    // This cache may date from before the animation, with another radius.
    m_filtered = QImage();
    update();
}

double BRSimpleImageView::animatedRadius(double now, bool* finished) const
{
    const Animation& a = *m_animation;
    double t = (now - a.start) / kBlurAnimationDuration;
    // Time is counted in one-way trips. At t = 1.25 an autoreversing run is on its way back at
    // 0.75, while a repeating one without autoreverse has restarted at 0.25. Needs m_animation to
    // be set.
    const double cycle = a.autoreverse ? 2.0 : 1.0;
    *finished = !a.repeat && t >= cycle;
    // Pins the last frame to the exact end: the target radius, or the starting one after an
    // autoreverse.
    if (*finished) t = cycle;
    else if (a.repeat) t = std::fmod(std::max(0.0, t), cycle);
    if (t > 1.0) t = 2.0 - t; // the way back
    const double eased = platform::TimingFunction::named(platform::TimingFunction::Name::EaseInEaseOut).valueAt(std::clamp(t, 0.0, 1.0));
    return a.from + eased * (a.to - a.from);
}

void BRSimpleImageView::tick()
{
    if (!m_animation) return;
    bool finished = false;
    const double radius = animatedRadius(platform::Clock::now(), &finished);
    if (radius != m_blurRadius) {
        m_blurRadius = radius;
        update();
    }
    if (finished) {
        // The layer keeps its own value once the animation is over.
        m_blurRadius = m_animation->from;
        // The last blur filter in the chain wins; without one the radius returns to the
        // animation's start. A one-way run to 8 over a filter set to 3 therefore ends at 3.
        for (Filter& filter : m_filters)
            if (filter.name == kBlurFilterName) m_blurRadius = filter.radius;
        // Comes last because it frees m_animation, which is read just above.
        removeBlurAnimation();
    }
}

void BRSimpleImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Both caches hold images fitted to the old size.
    invalidate();
}

void BRSimpleImageView::paintEvent(QPaintEvent*)
{
    const QImage shown = displayedImage();
    if (shown.isNull()) return;
    QPainter painter(this);
    const QSizeF size = shown.deviceIndependentSize();
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), shown);
}
