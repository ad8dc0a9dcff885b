/*
 * Keeps one process-wide handler behind a mutex and calls a copy of it, so a beep already under
 * way may still use a handler that has just been replaced.
 */
#include "platform/foundation/dispatch/SystemBeep.h"

#include "platform/foundation/values/Log.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& handlerMutex()
{
    // Built on first use, so a handler can be installed even during static initialisation.
    static std::mutex mutex;
    return mutex;
}

SystemBeepHandler& installedHandler()
{
    static SystemBeepHandler handler;
    return handler;
}

} // namespace

SystemBeepHandler setSystemBeepHandler(SystemBeepHandler handler)
{
    std::lock_guard lock(handlerMutex());
    SystemBeepHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

void systemBeep()
{
    SystemBeepHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    // Called outside the lock so that a handler may install another one.
    if (handler) handler();
    else BR_LOG("beep");
}

} // namespace platform
