#include "BRFramework/widgets/BRImageView.h"

#include <QMouseEvent>

BRImageView::BRImageView(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
}

void BRImageView::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (isEnabled() && m_forwardClicks && action) action(*this);
}

void BRImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is the parent's (it opens what the picture stands for).
    event->ignore();
}
