/*
 * Styles the text as a link and fits the width in setStringValue, then hands a mouse release
 * inside the field to the stored action.
 */
#include "BRFramework/widgets/BRHyperLinkTextField.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/Font.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <cmath>

using namespace platform;

BRHyperLinkTextField::BRHyperLinkTextField(QSize designSize, QWidget* parent)
    : QLabel(parent), m_orgSize(designSize), m_font(boldSystemFont(16))
{
    resize(designSize);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

Color BRHyperLinkTextField::linkTextColor() const
{
    if (m_darkBackground) return BRColors::ultraLightBlueColor();
    return Color::calibratedWhite(0.5).blendedColor(0.8, Color::calibratedRGB(0.0, 0.48, 1.0));
}

void BRHyperLinkTextField::setStringValue(const QString& text)
{
    m_text = text;
    // The underline goes on a copy, so linkFont() still returns the font as it was set.
    QFont font = m_font;
    font.setUnderline(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, linkTextColor().toQColor());
    setPalette(colours);
    setText(text);
    const int fitting = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    // With a design width of 200, a text 120.4 wide gives 121 and one 250 wide gives 200, so a
    // later long text brings a shrunken field back to 200.
    const int width = std::min(fitting, m_orgSize.width());
    if (width != m_orgSize.width())
        resize(width, height());
    else if (this->width() != m_orgSize.width())
        resize(m_orgSize.width(), height());
}

void BRHyperLinkTextField::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_action && rect().contains(event->position().toPoint())) m_action(*this);
}
