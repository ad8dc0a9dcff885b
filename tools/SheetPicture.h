#pragma once

// The picture programs that show a sheet: the window and its sheet in one picture, the sheet drawn
// where it lies over the window, with a hairline where a window manager would draw the sheet's frame.
//
// Header only; for the tools that link the application kit.

#include "platform/appkit/Window.h"

#include <QImage>
#include <QPainter>

namespace tools {

inline QImage windowWithSheet(platform::Window& window, platform::Window& sheet)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    const QPoint at = sheet.geometry().topLeft() - window.geometry().topLeft();
    painter.drawPixmap(at, sheet.grab());
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(QRect(at, sheet.size()).adjusted(0, -1, -1, -1));
    return image;
}

} // namespace tools
