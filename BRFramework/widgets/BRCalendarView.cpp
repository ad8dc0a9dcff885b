/*
 * Connects a calendar controller to Qt: construction plugs its root layer and its input handling
 * into the layer host. Resizes, showing and a change of parent lead to
 * makeContentLayoutRectAdjustments, which turns the overlap with the title bar into the
 * controller's top border.
 */
#include "BRFramework/widgets/BRCalendarView.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

BRCalendarView::BRCalendarView(QWidget* parent)
    : LayerHostWidget(parent),
      m_preferences(std::make_shared<BRCalendarPreferences>()),
      m_controller(std::make_shared<BRCalendarController>(m_preferences))
{
    setRootLayer(m_controller->rootLayer());
    setInputReceiver(m_controller.get());
}

BRCalendarView::~BRCalendarView()
{
    // The base class outlives the members, so it must let go of its raw receiver pointer while the
    // controller still exists.
    setInputReceiver(nullptr);
    setRootLayer(nullptr);
}

void BRCalendarView::setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout)
{
    m_windowContentLayout = std::move(layout);
    makeContentLayoutRectAdjustments(false);
}

void BRCalendarView::makeContentLayoutRectAdjustments(bool willLayoutLater)
{
    double border = 0.0;
    if (m_windowContentLayout && window() != this) {
        const QRectF layoutRect = m_windowContentLayout->contentLayoutRect();
        if (layoutRect != m_windowContentLayout->contentRect()) {
            // y down: the part of the view above the layout rectangle's top lies under the title bar.
            const double viewTop = mapTo(window(), QPoint(0, 0)).y();
            // A layout top of 28 over a view top of 0 gives 28; a view top of 40 gives -12,
            // clamped to 0.
            border = std::max(0.0, layoutRect.top() - viewTop);
        }
    }
    m_controller->setTopBorder(border, willLayoutLater);
}

void BRCalendarView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    if (event->size() == event->oldSize()) return;
    // Sent with willLayoutLater so that the border is in place before setFrame brings the new
    // size.
    makeContentLayoutRectAdjustments(true);
    m_controller->setFrame(platform::Rect(0, 0, width(), height()));
}

bool BRCalendarView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) makeContentLayoutRectAdjustments(false);
    return LayerHostWidget::event(event);
}
