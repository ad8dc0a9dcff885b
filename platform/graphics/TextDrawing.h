#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/TextAttributes.h"

#include <QString>

namespace platform {

class GraphicsContext;

// Measuring and drawing text with attributes in a context's y-up user space. Lines are laid out
// from the top of the given rectangle downwards (the line-fragment origin), each paragraph ("\n")
// on its own line. The paragraph style's line-break mode decides what happens to a line wider
// than the rectangle: word or character wrapping onto further lines; clipping; or truncation at
// the head, middle or tail with an ellipsis. The shadow attribute draws a shadow under the text.
//
// Measurements and the layouts drawn are kept per thread, so that a text measured or drawn again
// (a marker's relief and its text, a bubble drawn anew) is not laid out again; what is drawn is
// what QPainter::drawText draws.
//
// Measuring may run on any thread; drawing runs on the context's thread.

// The size of the text on unbounded lines (one line a paragraph).
Size sizeWithAttributes(const QString& text, const TextAttributes& attributes);
// The size the text takes when laid out into maxSize.width (0: unbounded) by the line-break mode;
// the height may exceed maxSize.height (lines are not dropped when measuring).
Size boundingSizeWithSize(const QString& text, Size maxSize, const TextAttributes& attributes);
// Draws the text into rect (top edge = rect.maxY()); what falls outside the rectangle is cut off.
void drawInRect(GraphicsContext& context, const QString& text, const Rect& rect, const TextAttributes& attributes);
// Draws the text on unbounded lines with the bottom-left corner of its box at point.
void drawAtPoint(GraphicsContext& context, const QString& text, Point point, const TextAttributes& attributes);

} // namespace platform
