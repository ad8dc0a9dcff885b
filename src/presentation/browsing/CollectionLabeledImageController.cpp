/*
 * Draws one picture tile: it places the picture and the optional caption strip, lets the subclass
 * paint the picture through drawImageInRect, then paints the strip and the text from
 * imageLabelText over it. Both rectangles are recorded before the painting starts. The label
 * attributes are built once in the constructor and serve for measuring as well as drawing, so the
 * two agree.
 */
#include "src/presentation/browsing/CollectionLabeledImageController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRTextAttributesManager.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <cmath>

using platform::Rect;

CollectionLabeledImageController::CollectionLabeledImageController(CollectionItemHost* host, bool condensedMode, int textSize)
    : CollectionItemController(host, condensedMode, textSize),
      m_labelAttributes(BRTextAttributesManager::attributesWithFontSize(
          0.55 * platform::systemFontSizeForControlSize(platform::ControlSize::Small), true, BRColors::whiteColor(),
          platform::LineBreakMode::ByTruncatingTail))
{
}

void CollectionLabeledImageController::drawContentInRect(platform::GraphicsContext& context, const Rect& content,
                                                         const Rect& outer, const platform::BezierPath& clip)
{
    Rect image = content.insetBy(2, 2);
    Rect label;
    if (m_printLabel) {
        // The square takes the full width and sits at the top, as y grows upwards: content and
        // outer of 54 by 64 at the origin give an image of 50 by 50 at (2, 12) and a label 9 high.
        image = Rect(image.minX(), image.minY() + (image.height() - image.width()), image.width(), image.width());
        label = Rect(outer.minX(), outer.minY(), outer.width(), std::trunc(image.minY() - outer.minY() - 3));
    }
    m_lastImageRect = image;
    m_lastLabelRect = label;
    drawImageInRect(context, image, label, outer, clip);
    if (!m_printLabel || label.isEmpty()) return;
    platform::GraphicsStateSaver saver(context);
    context.clipToPath(clip);
    context.setFillColor(platform::Color::calibratedWhite(0, 0.5));
    context.fillRect(label);
    const QString text = imageLabelText();
    const Rect textArea = label.insetBy(3, 0);
    const platform::Size size = platform::boundingSizeWithSize(text, platform::Size{textArea.width(), 0}, m_labelAttributes);
    // The cap keeps the centring offset from going negative. A text 31 wide in an area of 48
    // starts trunc(17 / 2) = 8 in.
    const double width = std::min(size.width, textArea.width());
    const Rect textRect(textArea.minX() + std::trunc((textArea.width() - width) / 2),
                        textArea.minY() + std::trunc((textArea.height() - size.height) / 2), width, size.height);
    platform::drawInRect(context, text, textRect, m_labelAttributes);
}
