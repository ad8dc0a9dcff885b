/*
 * Replaces the scroll bar geometry of the Qt style with its own and paints from the same
 * rectangles. QScrollBar asks the widget's style where groove, knob and page areas lie when it
 * handles the mouse, and knobRect() puts the same question for paintEvent(), so a change in
 * subControlRect() moves the drawing and the hit areas together. Range, page step and slider
 * position come from the option that initStyleOption() fills; nothing is cached between calls.
 * Painting then turns Qt's y-down rectangles into the y-up ones of the graphics context.
 */
#include "BRFramework/widgets/BRScroller.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <algorithm>

using namespace platform;

// The bar's geometry for the style's hit testing and for drawing alike: no arrow buttons, the
// groove over the whole bar, a knob as long as the visible share of the range (at least the
// thickness) placed by the value.
class BRScroller::Style : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent) return int(BRScroller::scrollerWidth());
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect r = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? r.width() : r.height();
        const int thickness = horizontal ? r.height() : r.width();
        const int range = bar->maximum - bar->minimum;
        QRect knob;
        if (range > 0 && length > 0) {
            // On a bar 200 long and 10 thick with a range of 0 to 300 and a page step of 100, the
            // knob is 200 * 100 / 400 = 50 long. The lower bound is cut to the length because
            // std::clamp needs low <= high, which a bar shorter than its thickness would break.
            const int knobLength = std::clamp(int(double(length) * bar->pageStep / (range + bar->pageStep)),
                                              std::min(thickness, length), length);
            // The knob travels over the length it leaves free, 150 in that example, so position
            // 150 puts it at 75 and the maximum puts its end at the bar's end. Unlike the value,
            // sliderPosition follows a drag even with tracking off.
            const int at = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                   length - knobLength, bar->upsideDown);
            knob = horizontal ? QRect(r.x() + at, r.y(), knobLength, r.height())
                              : QRect(r.x(), r.y() + at, r.width(), knobLength);
        }
        switch (part) {
        case SC_ScrollBarGroove: return r;
        case SC_ScrollBarSlider: return knob;
        case SC_ScrollBarSubPage:
            if (knob.isNull()) return {};
            return horizontal ? QRect(r.left(), r.top(), knob.left() - r.left(), r.height())
                              : QRect(r.left(), r.top(), r.width(), knob.top() - r.top());
        case SC_ScrollBarAddPage:
            if (knob.isNull()) return {};
            // QRect::right() and bottom() name the last pixel inside, hence the + 1: a knob on
            // pixels 75 to 124 of 200 leaves 125 to 199 to this page area.
            return horizontal ? QRect(knob.right() + 1, r.top(), r.right() - knob.right(), r.height())
                              : QRect(r.left(), knob.bottom() + 1, r.width(), r.bottom() - knob.bottom());
        default: return {}; // no arrow buttons, no first and last
        }
    }
};

BRScroller::BRScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), m_style(std::make_unique<Style>())
{
    // setStyle() takes no ownership; m_style has to keep the style alive while the bar uses it.
    setStyle(m_style.get());
}

// Defined here because deleting m_style needs the complete Style, which the header only declares.
BRScroller::~BRScroller() = default;

double BRScroller::scrollerWidthForControlSize(ControlSize size)
{
    return size == ControlSize::Mini ? 6.0 : scrollerWidth();
}

Rect BRScroller::drawRectForKnobRect(const Rect& knob) const
{
    return orientation() == Qt::Vertical ? knob.insetBy(3, 0) : knob.insetBy(0, 3);
}

QRect BRScroller::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QSize BRScroller::sizeHint() const
{
    const int thickness = int(scrollerWidth());
    return orientation() == Qt::Vertical ? QSize(thickness, 100) : QSize(100, thickness);
}

void BRScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    GraphicsContext context(painter, FlipY{double(height())});
    // Widget rectangles (y down) as y-up rectangles of the context.
    auto upright = [&](const QRect& r) { return Rect(r.x(), height() - r.y() - r.height(), r.width(), r.height()); };
    const Rect bounds(0, 0, width(), height());
    context.setFillColor(Color::fromQColor(palette().color(QPalette::Button)));
    context.fillRect(bounds);

    const QRect knob = knobRect();
    if (knob.isNull()) return; // nothing to scroll: background only

    auto rounded = [](const Rect& r) {
        const double radius = std::min(r.width(), r.height()) / 2;
        return BezierPath::roundedRect(r, radius, radius);
    };
    const Color slot = BRColors::chartScrollbarBackgroundColor();
    // Both stops have the same colour, so the slot comes out flat.
    context.drawGradientInPath(Gradient(slot, slot), rounded(drawRectForKnobRect(bounds)), 0);
    const bool held = isSliderDown();
    const Gradient thumb = held ? Gradient(BRColors::chartScrollbarThumbGradientActiveStartColor(),
                                           BRColors::chartScrollbarThumbGradientActiveEndColor())
                                : Gradient(BRColors::chartScrollbarThumbGradientStartColor(),
                                           BRColors::chartScrollbarThumbGradientEndColor());
    context.drawGradientInPath(thumb, rounded(drawRectForKnobRect(upright(knob))), 0);
}
