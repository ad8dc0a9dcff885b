// What an area draws into its own layers: its background (gradient, fixed colour, or the
// placeholder picture of an area without series) and the dividers of a transparent chart. The
// series are drawn by the display controllers' own layers above, the scope bar's background by the
// bar itself.
#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "BRFramework/controls/BRKeptBandWidth.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/chart/BRChartArea.h"
#include "platform/foundation/values/Log.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageBlit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace platform;

namespace {

constexpr double kPlaceholderFraction = 0.1;

void collectSubtree(const Layer& layer, std::unordered_set<const Layer*>& into)
{
    into.insert(&layer);
    for (const auto& sublayer : layer.sublayers()) collectSubtree(*sublayer, into);
}

void collectHidden(const Layer& layer, std::unordered_set<const Layer*>& into)
{
    if (layer.isHidden()) {
        collectSubtree(layer, into);
        return;
    }
    for (const auto& sublayer : layer.sublayers()) collectHidden(*sublayer, into);
}

} // namespace

void BRChartArea::drawLayer(Layer& layer, GraphicsContext& context)
{
    GraphicsStateSaver saver(context);
    const Rect bounds = layer.bounds();
    if (&layer == m_layer.get()) {
        const auto drawPlaceholder = [&] {
            const Size imageSize(m_backgroundImage.width() / m_backgroundImage.devicePixelRatio(),
                                 m_backgroundImage.height() / m_backgroundImage.devicePixelRatio());
            const Rect placed = BRRectAspectFitIntegral(bounds, Rect({0, 0}, imageSize));
            context.drawImage(m_backgroundImage, placed, CompositingOperation::SourceOver, kPlaceholderFraction);
        };
        if (preferences()->transparentBackground()) {
            if (!isMainArea()) return;
            context.setFillColor(BRColors::chartTransparentBackgroundDividerColor());
            drawDividersInRect(context, bounds);
            // An empty transparent chart still shows its placeholder over what lies behind it.
            if (!m_backgroundImage.isNull()) drawPlaceholder();
        } else if (!m_backgroundImage.isNull()) {
            // An area without series (the others show a background band, see updateLayerContentMode).
            drawBackgroundGradientInRect(context, bounds);
            drawPlaceholder();
        } else {
            context.setFillColor(BRColors::viewBackgroundColor());
            context.fillRect(bounds);
        }
    } else if (&layer == m_topFadeLayer.get()) {
        // Stays transparent.
    } else {
        BR_LOG("chart: other layer not drawn");
    }
}

std::optional<BasicAnimationPtr> BRChartArea::actionForLayer(Layer& layer, const QString& key)
{
    if (key == QLatin1String("contents")) return BasicAnimationPtr();
    return std::nullopt;
}

void BRChartArea::drawBackgroundGradientInRect(GraphicsContext& context, const Rect& rect) const
{
    const Gradient gradient(BRColors::lightViewBackgroundGradientStartColor(),
                            BRColors::lightViewBackgroundGradientEndColor());
    context.drawGradientInRect(gradient, rect, 270.0);
}

void BRChartArea::drawDividersInRect(GraphicsContext& context, const Rect& rect) const
{
    for (size_t i = 0; i < m_areas.size(); ++i) {
        const BRChartArea& area = *m_areas[i];
        const Rect r = area.m_frame.offsetBy(rect.minX(), rect.minY());
        if (i + 1 < m_areas.size()) {
            const double d = dividerWidth();
            context.fillRect(m_splitSubareasVertically ? Rect(r.minX(), r.maxY(), r.width(), d)
                                                       : Rect(r.maxX(), r.minY(), d, r.height()));
        }
        area.drawDividersInRect(context, r);
    }
}

void BRChartArea::drawTopFadeInRect(GraphicsContext& context, const Rect& bounds)
{
    const Gradient gradient(Color::calibratedWhite(0.0, 0.1), Color::calibratedWhite(0.0, 0.0));
    context.drawGradientInRect(gradient, bounds, 270.0);
}

bool BRChartArea::drawsOwnLayer() const
{
    if (preferences()->transparentBackground()) return isMainArea();
    return m_areas.empty() && m_displayControllers.empty();
}

namespace {

// A band `width` device pixels wide whose every row has the colour of the column's pixel in that
// row (the background varies only from top to bottom). It has no alpha channel when the column is
// opaque: drawn over what lies below it, it is then filled row by row instead of blended (the same
// pixels, and the band is not read).
// Filling rows from one drawn column keeps a band made again during a live resize a fill of memory
// rather than a gradient drawn over the whole band and a scan of it.
QImage bandFromColumn(const QImage& column, int width)
{
    const int rows = column.height();
    bool opaque = true;
    for (int y = 0; y < rows && opaque; ++y) opaque = qAlpha(column.pixel(0, y)) == 255;
    QImage band(width, rows, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rows; ++y) {
        const QRgb colour = reinterpret_cast<const QRgb*>(column.constScanLine(y))[0];
        QRgb* row = reinterpret_cast<QRgb*>(band.scanLine(y));
        std::fill(row, row + width, colour);
    }
    band.setDevicePixelRatio(column.devicePixelRatio());
    markRowsOfOneColour(band);
    return band;
}

} // namespace

void BRChartArea::updateLayerContentMode()
{
    if (!m_ownsLayer) return;
    if (drawsOwnLayer()) {
        if (m_layer->delegate() != m_painter.get()) {
            m_layer->setDelegate(m_painter.get());
            m_layer->setContents(QImage());
            m_layer->setContentsGravity(ContentsGravity::Center);
            m_layer->setNeedsDisplay();
        }
        return;
    }
    if (m_layer->delegate() != this) {
        m_layer->setDelegate(this);
        m_layer->setContentsGravity(ContentsGravity::TopLeft);
    }
    // The background varies only from top to bottom. It is kept as a band a little wider than the
    // area, its top on the area's top, cut off by the bounds: a change of width (a live resize)
    // draws nothing, and the band is shown unscaled, which is cheap (a stretched picture is not).
    const std::optional<Color> color = backgroundBandColor();
    if (preferences()->transparentBackground()) {
        m_backgroundBand = QImage();
    } else {
        const double scale = m_layer->contentsScale() > 0.0 ? m_layer->contentsScale() : 1.0;
        const int rows = std::max(1, int(std::ceil(m_frame.height() * scale)));
        const double bandWidth = m_backgroundBand.isNull() ? 0.0 : m_backgroundBand.width() / scale;
        const bool widthFits = BRKeptBandWidth::fits(bandWidth, m_frame.width());
        if (!widthFits || m_backgroundBand.height() != rows || m_backgroundBand.devicePixelRatio() != scale ||
            m_backgroundBandColor != color) {
            const double width = BRKeptBandWidth::forHost(m_frame.width());
            // Drawn for the band's whole width (the gradient's geometry depends on it) into a
            // picture one point wide.
            BitmapContext column(Size(1.0, rows / scale), scale);
            drawBackgroundBandInRect(column.context(), Rect(0, 0, width, rows / scale));
            m_backgroundBand = bandFromColumn(column.takeImage(), int(std::ceil(width * scale)));
            m_backgroundBandColor = color;
        }
    }
    if (m_layer->contents().cacheKey() != m_backgroundBand.cacheKey()) m_layer->setContents(m_backgroundBand);
}

std::optional<Color> BRChartArea::backgroundBandColor() const
{
    return m_areas.empty() ? preferences()->areaBackgroundColor() : std::nullopt;
}

void BRChartArea::drawBackgroundBandInRect(GraphicsContext& context, const Rect& rect) const
{
    if (const auto color = backgroundBandColor()) {
        context.setFillColor(*color);
        context.fillRect(rect);
    } else {
        drawBackgroundGradientInRect(context, rect);
    }
}

void BRChartArea::drawBackgroundBands(GraphicsContext& context, Point origin) const
{
    if (m_layer->isHidden()) return;
    if (m_ownsLayer && !drawsOwnLayer() && !preferences()->transparentBackground())
        drawBackgroundBandInRect(context, Rect(origin, m_frame.size));
    for (const auto& area : m_areas)
        area->drawBackgroundBands(context, {origin.x + area->m_frame.minX(), origin.y + area->m_frame.minY()});
}

QImage BRChartArea::renderedImage(double scale) const
{
    if (m_frame.isEmpty()) return QImage();
    BitmapContext bitmap(m_frame.size, scale);
    renderLayerTreeInContext(*m_layer, bitmap.context());
    return bitmap.takeImage();
}

void BRChartArea::renderLayerTreeInContext(Layer& layer, GraphicsContext& context) const
{
    // The background bands are layer contents, which rendering a tree leaves out: their pictures
    // go underneath everything (nothing else lies under an area's sublayers).
    if (&layer == m_layer.get()) drawBackgroundBands(context, {0, 0});
    std::unordered_set<const Layer*> hidden;
    collectHidden(layer, hidden);
    renderInContextIgnoringHiddenIgnoringCache(layer, context, false, &hidden);
}
