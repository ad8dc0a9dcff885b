/*
 * Fills a strip with one flat colour that is worked out afresh at each painting, so setting a
 * source list or a change of window activation only has to ask for a redraw.
 */
#include "BRFramework/widgets/BRSourceListAccessoryBackgroundView.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

using platform::Color;

BRSourceListAccessoryBackgroundView::BRSourceListAccessoryBackgroundView(QWidget* parent) : QWidget(parent)
{
    // Tells Qt that paintEvent covers every pixel, so Qt does not clear the background first; a
    // painting that left part of rect() unfilled could show stale pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BRSourceListAccessoryBackgroundView::setSourceList(QAbstractItemView* sourceList)
{
    m_sourceList = sourceList;
    update();
}

Color BRSourceListAccessoryBackgroundView::backgroundActiveColor()
{
    return Color::calibratedRGB(213 / 255.0, 221 / 255.0, 229 / 255.0);
}

Color BRSourceListAccessoryBackgroundView::backgroundActiveDarkColor() { return Color::calibratedRGB(0.6265, 0.65, 0.6735); }

Color BRSourceListAccessoryBackgroundView::backgroundInactiveColor() { return Color::calibratedWhite(232 / 255.0); }

Color BRSourceListAccessoryBackgroundView::backgroundColor() const
{
    // The guarded pointer turns null when the list is deleted, and the next painting then falls
    // back to the window colours.
    if (m_sourceList) return Color::fromQColor(m_sourceList->palette().color(QPalette::Base));
    return isActiveWindow() ? backgroundActiveColor() : backgroundInactiveColor();
}

void BRSourceListAccessoryBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor().toQColor());
}

void BRSourceListAccessoryBackgroundView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) update();
    QWidget::changeEvent(event);
}
