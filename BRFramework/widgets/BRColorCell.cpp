/*
 * Draws an item view cell as a colour swatch with a shadow, two outlines and a gloss. paint lets
 * the style draw the item's background, reads the colour from the model and sets up a y-up
 * context; drawWithFrame then does the drawing, and both the shape and the shadow depend on small
 * helpers.
 */
#include "BRFramework/widgets/BRColorCell.h"

#include "BRFramework/BRBezierShapes.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"

#include <QApplication>
#include <QPainter>
#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::Rect;

Rect BRColorCell::swatchRect(const Rect& frame)
{
    Rect r = BRRectCenteredSquare(frame).insetBy(3, 3).offsetBy(0, -1);
    r.origin.x = std::trunc(r.origin.x) + 0.5;
    r.origin.y = std::trunc(r.origin.y) + 0.5;
    return r;
}

platform::Shadow BRColorCell::swatchShadow(bool darkBackground)
{
    // A dark background gets an even white glow, since a dark shadow would hardly show there.
    platform::Shadow shadow;
    shadow.blurRadius = 2.5;
    shadow.offset = darkBackground ? platform::Size{0, 0} : platform::Size{0, -2};
    shadow.color = Color::calibratedWhite(darkBackground ? 1.0 : 0.2, 0.5);
    return shadow;
}

void BRColorCell::drawWithFrame(platform::GraphicsContext& context, const Rect& frame, const Color& color) const
{
    const Rect r = swatchRect(frame);
    const BezierPath swatch = BezierPath::roundedRect(r, 2, 2);
    // The saved state confines the shadow to the fill; otherwise the outlines and the gloss would
    // cast it too.
    context.saveGState();
    context.setShadow(swatchShadow(m_hasDarkBackground));
    context.setFillColor(color);
    context.fill(swatch);
    context.restoreGState();
    context.setLineWidth(1);
    context.setStrokeColor(BRColors::colorSwatchBorderNormal(m_hasDarkBackground, false));
    context.stroke(swatch);
    context.setStrokeColor(color.highlight(0.2));
    context.stroke(BezierPath::roundedRect(r.insetBy(1, 1), 1, 1));
    // Both measures are cut to whole numbers: a swatch 18 high gives 3 and 10.
    const BezierPath gloss = bezierPathWithPlasticEffectRoundRect(r, 3, std::trunc(r.height() / 5),
                                                                  std::trunc(r.height() * 3 / 5), true);
    context.drawGradientInPath(platform::Gradient(BRColors::commonPlasticGradientStart(), BRColors::commonPlasticGradientEnd()),
                               gloss, 270);
}

void BRColorCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without text and icon the style draws just the item's background and selection state, and no
    // decoration shows beneath the swatch.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QVariant value = index.data(Qt::DecorationRole);
    // The decoration is preferred and the display value is the fallback; if neither gives a valid
    // colour, the cell stays without a swatch.
    if (!value.canConvert<QColor>()) value = index.data(Qt::DisplayRole);
    const QColor color = value.value<QColor>();
    if (!color.isValid()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The cell's frame in a y-up space of its own.
    painter->translate(option.rect.topLeft());
    // Flipping by the row's height puts y 0 at the bottom edge of the row, as drawWithFrame
    // expects.
    platform::GraphicsContext context(*painter, platform::FlipY{double(option.rect.height())});
    drawWithFrame(context, Rect(0, 0, option.rect.width(), option.rect.height()), Color::fromQColor(color));
    painter->restore();
}
