/*
 * Hosts a collection grid in a Qt widget and keeps its insets in step with the window's title bar.
 * Changes of size, position, parent or layout source pass through reapplyContentSpacing, which
 * runs setContentSpacing again on the owner's stored insets.
 */
#include "BRFramework/widgets/BRCollectionView.h"

#include <QEvent>
#include <QResizeEvent>

using namespace platform;

BRCollectionView::BRCollectionView(QWidget* parent)
    : LayerHostWidget(parent),
      m_controller(std::make_unique<BRCollectionViewController>(Rect(0, 0, width(), height())))
{
    setRootLayer(m_controller->containerLayer());
    setInputReceiver(m_controller.get());
}

BRCollectionView::~BRCollectionView()
{
    // The raw receiver pointer is cleared before the grid, a member, is destroyed ahead of the
    // base class.
    setInputReceiver(nullptr);
    setRootLayer(nullptr);
}

void BRCollectionView::setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout)
{
    m_windowContentLayout = std::move(layout);
    reapplyContentSpacing();
}

void BRCollectionView::setContentSpacing(const BRCollectionSpacing& spacing)
{
    // Kept without the overlap, so each new pass starts from the owner's value. With a top inset
    // of 10 and an overlap of 28 the grid gets 38 each time, not 38 and then 66.
    m_originalContentSpacing = spacing;
    BRCollectionSpacing scroller;
    BRCollectionSpacing content = spacing;
    if (!m_ignoreWindowContentLayoutRect && window() != this && m_windowContentLayout) {
        const QRectF layoutRect = m_windowContentLayout->contentLayoutRect();
        const QRectF contentRect = m_windowContentLayout->contentRect();
        if (layoutRect != contentRect) {
            QRectF viewRect(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
            // A view without a size yet is measured as if it filled the window's content
            // rectangle.
            if (!(width() > 0 && height() > 0)) viewRect = contentRect;
            // y down: the part of the view above the layout rectangle's top lies under the title bar.
            const double overlap = layoutRect.top() - viewRect.top();
            if (overlap > 0) {
                scroller.top = overlap;
                content.top = spacing.top + overlap;
            }
        }
    }
    m_controller->setScrollerSpacing(scroller);
    m_controller->setContentSpacing(content);
}

void BRCollectionView::reapplyContentSpacing()
{
    // With the flag on, the insets in force stay until the owner calls setContentSpacing, which
    // then passes them on unadjusted.
    if (!m_ignoreWindowContentLayoutRect) setContentSpacing(m_originalContentSpacing);
}

void BRCollectionView::windowContentLayoutDidChange() { reapplyContentSpacing(); }

void BRCollectionView::viewWillAppearInSplitArea(BRMultiSplitLayoutArea&) { reapplyContentSpacing(); }

void BRCollectionView::resizeEvent(QResizeEvent* event)
{
    if (event->size() == event->oldSize()) {
        LayerHostWidget::resizeEvent(event);
        return;
    }
    // Stopped first, so no scroll animation runs on while the insets and size change under it.
    m_controller->stopScrollAnimation(false);
    LayerHostWidget::resizeEvent(event);
    // The insets go before the size, so the grid already has them when it takes its new frame.
    reapplyContentSpacing();
    m_controller->setFrameSize(Size(width(), height()));
}

void BRCollectionView::moveEvent(QMoveEvent* event)
{
    LayerHostWidget::moveEvent(event);
    reapplyContentSpacing();
}

void BRCollectionView::changeEvent(QEvent* event)
{
    LayerHostWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) m_controller->setNeedsDisplayItemLayers();
}

bool BRCollectionView::event(QEvent* event)
{
    // Entering a window (or another one) re-applies the insets against it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) reapplyContentSpacing();
    return LayerHostWidget::event(event);
}
