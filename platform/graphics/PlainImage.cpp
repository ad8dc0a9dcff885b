/*
 * Decides whether drawing may write pixels straight into the painter's image, testing the
 * context's state before the painter's, and computes the pixel value for such writes.
 */
#include "platform/graphics/PlainImage.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

namespace platform {

QImage* plainImage(GraphicsContext& context)
{
    QPainter& painter = context.painter();
    if (context.shadow() || context.alpha() < 1.0 || context.compositingOperation() != CompositingOperation::SourceOver)
        return nullptr;
    if (!painter.device() || painter.device()->devType() != QInternal::Image || painter.hasClipping()
        || painter.opacity() < 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !painter.testRenderHint(QPainter::Antialiasing))
        return nullptr;
    // The devType() test above is what makes this downcast valid; the pointer is borrowed.
    auto* image = static_cast<QImage*>(painter.device());
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// Premultiplies at 16 bits a channel and only then narrows to 8, so colour isn't rounded to 8 bits
// before the multiply.
QRgb solidFillPixel(const Color& color) { return qPremultiply(color.toQColor().rgba64()).toArgb32(); }

} // namespace platform
