#include "platform/layerhost/LayerHostWidget.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

namespace platform {

LayerHostWidget::LayerHostWidget(QWidget* parent)
    : QWidget(parent)
    , m_compositor([this] {
        // Queued: the changes of this turn gather before the damage is taken.
        QMetaObject::invokeMethod(this, &LayerHostWidget::flushDamage, Qt::QueuedConnection);
    })
{
    // The widget's background is cleared before each paint (no opaque-paint attribute): the
    // compositor draws the layers over it, and layers may leave parts transparent.
    m_compositor.setViewSize({double(width()), double(height())});
    m_compositor.setContentsScale(devicePixelRatioF());
}

LayerHostWidget::~LayerHostWidget() = default;

void LayerHostWidget::setRootLayer(const LayerPtr& root)
{
    m_compositor.setRootLayer(root);
    update();
}

void LayerHostWidget::flushDamage()
{
    QRegion damage = m_compositor.takeDamage();
    if (!damage.isEmpty()) update(damage);
}

void LayerHostWidget::followDevicePixelRatio() { m_compositor.setContentsScale(devicePixelRatioF()); }

bool LayerHostWidget::event(QEvent* event)
{
    // A move to a screen of another pixel ratio.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) followDevicePixelRatio();
    return QWidget::event(event);
}

void LayerHostWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_compositor.setViewSize({double(width()), double(height())});
}

void LayerHostWidget::paintEvent(QPaintEvent* event)
{
    followDevicePixelRatio();
    // Damage waiting from this turn is drawn now, with the rest of the event's region.
    QRegion region = event->region() + m_compositor.takeDamage();
    QPainter painter(this);
    m_compositor.paint(painter, region);
}

} // namespace platform
