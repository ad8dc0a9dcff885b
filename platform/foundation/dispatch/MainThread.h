#pragma once

#include <QCoreApplication>
#include <QThread>

namespace platform {

// Whether the caller runs on the main thread: the thread of the QCoreApplication instance, which
// runs the application's event loop. False while there is no application object. Any thread.
inline bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace platform
