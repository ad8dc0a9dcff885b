#pragma once

#include <QImage>

namespace platform {

class Color;
class GraphicsContext;

// The image a context paints into plainly, for drawing that writes its pixels straight: a
// premultiplied 32-bit image, painted without a clip, antialiased, at full opacity, with source-over
// compositing and no shadow. Null otherwise (the drawing then goes through the context).
QImage* plainImage(GraphicsContext& context);

// color as a solid fill puts it into such an image where it covers a pixel wholly.
QRgb solidFillPixel(const Color& color);

} // namespace platform
