#pragma once

// The picture programs that photograph a real window: letting it work for a while, then saving it.
//
// Header only; for the tools that link QtWidgets.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

namespace tools {

// Lets the window work for the given time (background track decoding, animations, paints).
inline void settleWindow(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Saves what the window shows to path and says so on the log, naming the tool.
inline bool saveWindowPicture(QWidget* window, const QString& path, const char* tool)
{
    const bool saved = window->grab().save(path);
    qInfo("%s: %s %s", tool, saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace tools
