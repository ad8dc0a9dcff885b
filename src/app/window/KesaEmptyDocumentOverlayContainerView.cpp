/*
 * Draws the panel on two layers and keeps two separate widgets aligned with it. Both layers have
 * this view as delegate and share one drawLayer, which tells them apart by address and clips both
 * to the outside of the same rounded box. followFrame puts the blur view and the image layer in
 * place whenever the view moves or resizes or one of the tracked widgets is set. A new icon only
 * marks the layers for redrawing.
 */
#include "src/app/window/KesaEmptyDocumentOverlayContainerView.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KesaEmptyDocumentOverlayBackgroundBlurView::KesaEmptyDocumentOverlayBackgroundBlurView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no system background, the corners outside the rounded box stay unpainted and show what
    // lies beneath.
    setAttribute(Qt::WA_NoSystemBackground);
}

void KesaEmptyDocumentOverlayBackgroundBlurView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10.0, 10.0);
    painter.fillPath(path, QColor(0, 0, 0, 128));
}

KesaEmptyDocumentOverlayContainerView::KesaEmptyDocumentOverlayContainerView(QWidget* parent)
    : platform::LayerHostWidget(parent), m_containerLayer(platform::Layer::layer()), m_imageLayer(platform::Layer::layer())
{
    setAttribute(Qt::WA_TranslucentBackground);
    for (const platform::LayerPtr& layer : {m_containerLayer, m_imageLayer}) {
        layer->setMasksToBounds(false);
        layer->setDelegate(this);
        layer->setNeedsDisplayOnBoundsChange(true);
    }
    // With the anchor in the corner, the position is the layer's lower left corner, which
    // followFrame and drawLayer both rely on.
    m_imageLayer->setAnchorPoint({0.0, 0.0});
    m_containerLayer->addSublayer(m_imageLayer);
    setRootLayer(m_containerLayer);
}

KesaEmptyDocumentOverlayContainerView::~KesaEmptyDocumentOverlayContainerView()
{
    // The layers are shared and can outlive the view, so their pointers back to it are cleared
    // first.
    m_imageLayer->setDelegate(nullptr);
    m_containerLayer->setDelegate(nullptr);
    if (m_blurView) m_blurView->deleteLater();
}

void KesaEmptyDocumentOverlayContainerView::setBlurView(KesaEmptyDocumentOverlayBackgroundBlurView* view)
{
    m_blurView = view;
    followFrame();
}

void KesaEmptyDocumentOverlayContainerView::setImageView(QWidget* view)
{
    m_imageView = view;
    followFrame();
}

void KesaEmptyDocumentOverlayContainerView::setIcon(const QImage& icon)
{
    m_icon = icon;
    updateLayerContents();
}

void KesaEmptyDocumentOverlayContainerView::updateLayerContents()
{
    m_containerLayer->setNeedsDisplay();
    m_imageLayer->setNeedsDisplay();
}

void KesaEmptyDocumentOverlayContainerView::resizeEvent(QResizeEvent* event)
{
    platform::LayerHostWidget::resizeEvent(event);
    followFrame();
}

void KesaEmptyDocumentOverlayContainerView::moveEvent(QMoveEvent* event)
{
    platform::LayerHostWidget::moveEvent(event);
    followFrame();
}

// The blur view lies beneath the panel's box; the image layer sits at the image view's frame
// (layers: y up from the bottom of the view).
void KesaEmptyDocumentOverlayContainerView::followFrame()
{
    // geometry() is in the parent's coordinates, so the blur view must have the same parent as the
    // panel. A panel at (100, 50) of 400 by 300 gives a blur view at (110, 60) of 380 by 280.
    if (m_blurView) m_blurView->setGeometry(blurViewFrameForFrame(geometry()));
    if (!m_imageView) return;
    platform::QuietTransaction quiet;
    const QRect image = m_imageView->geometry();
    // The image view must be a direct child for its geometry to fit here. In a view 300 high, an
    // image at y 20 and 64 high gets the layer position 300 - 20 - 64 = 216.
    m_imageLayer->setPosition({double(image.x()), double(height() - image.y() - image.height())});
    m_imageLayer->setBounds({0.0, 0.0, double(image.width()), double(image.height())});
}

bool KesaEmptyDocumentOverlayContainerView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        event->accept(); // the panel keeps its clicks from the views beneath
        return true;
    default:
        return platform::LayerHostWidget::event(event);
    }
}

std::optional<platform::BasicAnimationPtr> KesaEmptyDocumentOverlayContainerView::actionForLayer(platform::Layer&, const QString& key)
{
    // The optional returned here is engaged and holds a null animation, which is a different
    // answer from the empty optional given for other keys.
    if (key == QLatin1String("contents")) return platform::BasicAnimationPtr(); // redrawn content shows at once
    return std::nullopt;
}

void KesaEmptyDocumentOverlayContainerView::drawLayer(platform::Layer& layer, platform::GraphicsContext& context)
{
    const bool image = &layer == m_imageLayer.get();
    ++(image ? m_imageDraws : m_containerDraws);
    context.saveGState();
    platform::Shadow shadow;
    shadow.blurRadius = 8.0;
    shadow.color = platform::Color::calibratedWhite(0.0, 0.5);
    context.setShadow(shadow);
    platform::Rect panel = m_containerLayer->bounds();
    if (image) {
        // The box is known in the container's coordinates and is shifted into the image layer's
        // own. With that layer at (30, 216), the box's origin becomes (-30, -216), and (-20, -206)
        // after the inset.
        panel.origin.x -= layer.position().x;
        panel.origin.y -= layer.position().y;
    }
    panel = panel.insetBy(10.0, 10.0);
    const platform::BezierPath rounded = platform::BezierPath::roundedRect(panel, 10.0, 10.0);
    platform::BezierPath outside = platform::BezierPath::rect(context.clipBoundingBox());
    outside.appendPath(rounded);
    outside.setWindingRule(platform::WindingRule::EvenOdd);
    // Points in the rounded box are covered by both shapes and drop out, leaving only the area
    // around it.
    context.clipToPath(outside);
    if (image) {
        if (!m_icon.isNull()) context.drawImage(m_icon, layer.bounds(), platform::CompositingOperation::SourceOver, 1.0);
    } else {
        // The fill itself is clipped away; it is needed because the shadow is cast by a drawn
        // shape, and an opaque one gives it full strength.
        context.setFillColor(platform::Color::calibratedWhite(1.0, 1.0));
        context.fill(rounded);
    }
    context.restoreGState();
}
