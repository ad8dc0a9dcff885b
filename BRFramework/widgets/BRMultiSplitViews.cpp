/*
 * Small widgets that fill the areas of a multi-split view, and the helpers that place them.
 * BRFlippedFrames converts between y-up frames and Qt's y-down geometry, so callers can measure
 * from the bottom edge while Qt counts from the top. Views learn of their area through a run-time
 * cast, so they need not share a widget base class.
 */
#include "BRFramework/widgets/BRMultiSplitViews.h"

#include "BRFramework/BRColors.h"

#include <QPainter>
#include <cmath>

using namespace platform;

bool BRSendViewWillAppearInSplitArea(QObject* view, BRMultiSplitLayoutArea& area)
{
    auto* appearing = dynamic_cast<BRSplitAreaAppearing*>(view);
    if (!appearing) return false;
    appearing->viewWillAppearInSplitArea(area);
    return true;
}

BRMultiSplitClipView::BRMultiSplitClipView(QWidget* parent) : QWidget(parent) {}

BRMultiSplitDividerView::BRMultiSplitDividerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BRMultiSplitDividerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BRColors::multiSplitViewDividerColor().toQColor());
}

BRMultiSplitLayoutAreaPlaceholderView* BRMultiSplitLayoutAreaPlaceholderView::placeholderViewWithProxy(
    BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy)
{
    return new BRMultiSplitLayoutAreaPlaceholderView(proxy);
}

BRMultiSplitLayoutAreaPlaceholderView::BRMultiSplitLayoutAreaPlaceholderView(
    BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy)
    : m_proxy(proxy)
{
    setGeometry(0, 0, 0, 0);
}

void BRMultiSplitLayoutAreaPlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 0, 0, 128));
}

namespace BRFlippedFrames {

Rect frameOf(const QWidget& widget)
{
    const QRect g = widget.geometry();
    if (!widget.parentWidget()) return Rect(g.x(), g.y(), g.width(), g.height());
    return Rect(g.x(), widget.parentWidget()->height() - g.y() - g.height(), g.width(), g.height());
}

void setFrameOf(QWidget& widget, const Rect& frame, double parentHeight)
{
    // The top edge comes from maxY: in a parent 100 high, a frame with y 10 and height 20 gets top
    // 100 - 30 = 70, and frameOf turns that back into y 10.
    const double x = std::round(frame.minX());
    const double top = std::round(parentHeight - frame.maxY());
    widget.setGeometry(int(x), int(top), int(std::round(frame.width())), int(std::round(frame.height())));
}

void addSubview(QWidget& parent, QWidget& child)
{
    // Read before setParent, which hides the child and moves it. A widget never shown yet also
    // counts as hidden, but lacks the explicit flag, so it is shown.
    const bool hiddenOnPurpose = child.isHidden() && child.testAttribute(Qt::WA_WState_ExplicitShowHide);
    const QRect geometry = child.geometry();
    child.setParent(&parent);
    child.setGeometry(geometry);
    if (!hiddenOnPurpose) child.show();
}

} // namespace BRFlippedFrames
