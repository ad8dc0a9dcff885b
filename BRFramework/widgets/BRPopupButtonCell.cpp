/*
 * Draws a combo box whose title is split at a separator into a bold main part and a grey secondary
 * part. BRPopupButton lets the style draw the box without text, then gives the title and the edit
 * field's rectangle to the cell's drawTitle. The cell works in y-up coordinates, so paintEvent
 * converts both the painter and the rectangle.
 */
#include "BRFramework/widgets/BRPopupButtonCell.h"

#include "BRFramework/BRTextAttributesManager.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <cmath>

using namespace platform;

namespace {

const QString kSeparatorKey = QStringLiteral("UI-CCONFIG-DTVT-SEP: - ");

} // namespace

QString BRPopupButtonCell::separator()
{
    const QString text = localized(kSeparatorKey);
    // An empty separator could not divide a title sensibly, so the key itself takes its place.
    return text.isEmpty() ? kSeparatorKey : text;
}

BRPopupButtonCell::Drawn BRPopupButtonCell::drawTitle(GraphicsContext& context, const QString& title,
                                                      const Rect& r) const
{
    const TextAttributes mainAttributes = BRTextAttributesManager::attributesWithFontSize(
        systemFontSizeForControlSize(m_controlSize), true, Color::textColor(), TextAlignment::Left,
        LineBreakMode::ByTruncatingTail, Color::calibratedWhite(1.0, 1.0));
    const TextAttributes secondaryAttributes = BRTextAttributesManager::attributesWithControlSize(
        m_controlSize, false, Color::calibratedWhite(0.25, 1.0), TextAlignment::Left);
    const QString sep = separator();
    const QStringList parts = title.split(sep);
    // value(0) gives an empty string instead of failing if the list has no entry. Parts after the
    // second are not drawn.
    const QString main = parts.value(0);

    Drawn drawn;
    const Size mainSize = boundingSizeWithSize(main, r.size, mainAttributes);
    const double mainWidth = std::min(mainSize.width, r.width());
    const double mainHeight = std::min(mainSize.height, r.height());
    drawn.main = Rect(r.minX(), r.minY() + std::trunc((r.height() - mainHeight) / 2), mainWidth, mainHeight);
    drawInRect(context, main, drawn.main, mainAttributes);
    if (parts.size() < 2) return drawn;
    const double gap = sizeWithAttributes(sep, secondaryAttributes).width;
    // With a rectangle 100 wide, a main part of 60 and a gap of 10, 30 remain for the secondary
    // part. A main part that fills the rectangle leaves none.
    const double room = r.width() - mainWidth - gap;
    if (room <= 0) return drawn;
    const Size secondarySize = boundingSizeWithSize(parts[1], Size(room, r.height()), secondaryAttributes);
    drawn.secondary = Rect(r.minX() + mainWidth + gap, r.minY() + std::trunc((r.height() - secondarySize.height) / 2),
                           std::min(secondarySize.width, room), secondarySize.height);
    drawInRect(context, parts[1], drawn.secondary, secondaryAttributes);
    return drawn;
}

void BRPopupButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString title = option.currentText;
    // Cleared so that the style draws the frame and arrow but no title under ours.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    GraphicsContext context(painter, FlipY{double(height())});
    // QRect::bottom() is y + height - 1, hence the extra 1: in a button 24 high, a field at y 3
    // with height 18 has bottom 20 and y-up origin 24 - 20 - 1 = 3.
    m_cell.drawTitle(context, title, Rect(field.x(), height() - field.bottom() - 1, field.width(), field.height()));
}
