#pragma once

#include "platform/layerhost/LayerHostWidget.h"
#include "platform/layers/Layer.h"

#include <QImage>
#include <QPointer>

// The frosted ground beneath the welcome panel: a translucent dark rounded box (black at 0.5,
// corner radius 10) the panel casts its shadow around. It takes no clicks (the panel above does).
class KesaEmptyDocumentOverlayBackgroundBlurView : public QWidget {
public:
    explicit KesaEmptyDocumentOverlayBackgroundBlurView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The welcome panel itself, drawn on two layers: containerLayer (the view's root) draws only the
// shadow (blur 8, black at 0.5) of a rounded box inset 10 points from the bounds, the box itself
// cut out by even-odd clipping so that the ground beneath shows; imageLayer, a sublayer at the
// image view's frame, draws the program's icon with the same shadow where it reaches beyond the
// box. Neither layer cross-fades its redrawn content. Its children (the page area and buttons) lie
// above. Every mouse event on the panel stays with it. The blur view follows the panel's frame,
// inset by 10 points; it is removed when the panel goes. Main thread only.
class KesaEmptyDocumentOverlayContainerView : public platform::LayerHostWidget, private platform::LayerDrawingDelegate {
public:
    explicit KesaEmptyDocumentOverlayContainerView(QWidget* parent = nullptr);
    ~KesaEmptyDocumentOverlayContainerView() override;

    const platform::LayerPtr& containerLayer() const { return m_containerLayer; }
    const platform::LayerPtr& imageLayer() const { return m_imageLayer; }
    KesaEmptyDocumentOverlayBackgroundBlurView* blurView() const { return m_blurView; }
    void setBlurView(KesaEmptyDocumentOverlayBackgroundBlurView* view);
    QWidget* imageView() const { return m_imageView; }
    void setImageView(QWidget* view);
    void setIcon(const QImage& icon);

    static QRect blurViewFrameForFrame(const QRect& frame) { return frame.adjusted(10, 10, -10, -10); }
    void updateLayerContents();
    // How often each layer drew (tests and benchmarks read it).
    int containerDraws() const { return m_containerDraws; }
    int imageDraws() const { return m_imageDraws; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    void followFrame();

    platform::LayerPtr m_containerLayer;
    platform::LayerPtr m_imageLayer;
    QPointer<KesaEmptyDocumentOverlayBackgroundBlurView> m_blurView;
    QPointer<QWidget> m_imageView;
    QImage m_icon;
    int m_containerDraws = 0;
    int m_imageDraws = 0;
};
