#pragma once

#include <QPoint>

class QImage;
class QPainter;

namespace platform {

// Copies image onto painter's device one pixel for one pixel: painter's coordinates must be the
// device's pixels (no scale), and the image's top-left pixel lands at topLeft. Only what lies in
// the painter's clip is drawn, with the painter's composition mode and opacity.
//
// It draws in bands of a few rows. Qt's raster engine hands a fill of 96 spans or more (a span is a
// run of pixels in one row) to the global thread pool in pieces of 64 and waits for all of them;
// every piece wakes a pool thread, which on a loaded machine first waits for a free core. A band of
// kRowsPerBlit rows stays below that even where an antialiased clip cuts each row in five (its two
// edge pixels apart), and is copied on the calling thread.
//
// Threads: any thread, with its own painter.
void blitImage(QPainter& painter, QPoint topLeft, const QImage& image);

inline constexpr int kRowsPerBlit = 16;

// States that every row of image is one colour (its maker made it so; it is not checked). The
// mark travels with the image's data: a copy keeps it; whoever changes the pixels must not.
void markRowsOfOneColour(QImage& image);
// Whether image is marked so (a look-up cheap enough to ask before any painter state is touched).
bool hasRowsOfOneColour(const QImage& image);

// Draws image as blitImage does, but as fills of its rows' colours, one rectangle per run of rows
// of one colour: the same pixels, written without reading the picture (a kept background band is
// a large picture whose every row is one colour). Only when that gives a copy's pixels: the image
// is marked, has no alpha channel, and is drawn whole (full opacity, source-over or source) by the
// raster engine; otherwise it draws nothing and returns false.
// The runs of rows are read from the image once for each state of its pixels and kept (a few
// images a thread).
// The painter's clip must be made of whole pixels (rectangles, regions): under an antialiased clip
// a fill and a copy round the edge pixels differently.
//
// Threads: any thread, with its own painter.
bool fillRowsOfOneColour(QPainter& painter, QPoint topLeft, const QImage& image);

} // namespace platform
