#pragma once

#include "platform/layers/LayerCompositor.h"

#include <QWidget>

namespace platform {

// A widget showing a layer tree: the root layer fills the widget, and the flip from the layers'
// y-up coordinates to the widget's y-down ones happens here, once. Drawing goes through a
// LayerCompositor, so each layer's drawn content is kept until the layer needs display again and
// a change repaints only the region it damaged (collected once per loop turn). The contents scale
// of every layer follows the device-pixel ratio of the screen the widget is on.
//
// Threads: main thread only (a widget and its layer tree).
class LayerHostWidget : public QWidget {
    Q_OBJECT
public:
    explicit LayerHostWidget(QWidget* parent = nullptr);
    ~LayerHostWidget() override;

    void setRootLayer(const LayerPtr& root);
    const LayerPtr& rootLayer() const { return m_compositor.rootLayer(); }
    const LayerCompositor& compositor() const { return m_compositor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followDevicePixelRatio();
    void flushDamage();

    LayerCompositor m_compositor;
};

} // namespace platform
