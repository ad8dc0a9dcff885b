/*
 * Fills a widget with a two-colour gradient at each paint. paintEvent sets up a y-up context and
 * hands it to the virtual drawGradientBackground, which takes the cached gradient from
 * background(). The reversed view changes only the angle.
 */
#include "BRFramework/widgets/BRGradientBackgroundView.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

BRGradientBackgroundView::BRGradientBackgroundView(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the widget, so paintEvent has to cover the whole of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

platform::Color BRGradientBackgroundView::backgroundStartColor() const { return BRColors::backgroundGradientStartColor(); }

platform::Color BRGradientBackgroundView::backgroundEndColor() const { return BRColors::backgroundGradientEndColor(); }

const platform::Gradient& BRGradientBackgroundView::background()
{
    // The colours come from virtual methods, which a call from the constructor would not dispatch
    // to a subclass.
    if (!m_background) m_background.emplace(backgroundStartColor(), backgroundEndColor());
    return *m_background;
}

void BRGradientBackgroundView::drawGradientBackground(platform::GraphicsContext& context, const platform::Rect& rect)
{
    context.drawGradientInRect(background(), rect, 270);
}

void BRReverseGradientBackgroundView::drawGradientBackground(platform::GraphicsContext& context, const platform::Rect& rect)
{
    context.drawGradientInRect(background(), rect, 90);
}

void BRGradientBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::GraphicsContext context(painter, platform::FlipY{double(height())});
    drawGradientBackground(context, platform::Rect(0, 0, width(), height()));
}
