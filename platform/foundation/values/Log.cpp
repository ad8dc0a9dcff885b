/*
 * Renders printf-style arguments into a QString under the C locale and hands the text to Qt's
 * logging, as an info line or, when its category is enabled, as a debug line.
 */
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/DebugLog.h"

#include <QDebug>
#include <QLoggingCategory>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace platform {

namespace {
locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

Q_LOGGING_CATEGORY(debugCategory, "training-log.debug", QtWarningMsg)

QString format(const char* fmt, va_list ap)
{
    // vsnprintf follows the thread's locale; switch this thread to C for the call.
    locale_t previous = uselocale(cLocale());
    // The measuring pass uses up its argument list, so it gets a copy and leaves ap for the second
    // pass.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // "%d km" with 12 measures 5 and gets 6 bytes, one for the terminator. An empty or failed
    // result leaves a single zero byte, hence an empty string.
    std::vector<char> buffer(n > 0 ? size_t(n) + 1 : 1);
    if (n > 0) std::vsnprintf(buffer.data(), buffer.size(), fmt, ap);
    uselocale(previous);
    return QString::fromUtf8(buffer.data());
}
} // namespace

void log(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const QString text = format(fmt, ap);
    va_end(ap);
    logText(text);
}

void debugLog(const char* fmt, ...)
{
    // Tested first so that a disabled category costs no formatting.
    if (!debugCategory().isDebugEnabled()) return;
    va_list ap;
    va_start(ap, fmt);
    const QString text = format(fmt, ap);
    va_end(ap);
    qCDebug(debugCategory).noquote() << text;
}

void logText(const QString& text)
{
    qInfo().noquote() << text;
}

void assertionFailed(const char* condition, const char* function, const char* file, int line)
{
    log("Assertion failure: %s in %s, %s:%d", condition, function, file, line);
#ifndef NDEBUG
    std::abort();
#endif
}

} // namespace platform
