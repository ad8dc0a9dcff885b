#include "platform/foundation/values/Log.h"

#include <QDebug>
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
} // namespace

void log(const char* fmt, ...)
{
    // vsnprintf follows the thread's locale; switch this thread to C for the call.
    locale_t previous = uselocale(cLocale());
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> buffer(n > 0 ? size_t(n) + 1 : 1);
    if (n > 0) std::vsnprintf(buffer.data(), buffer.size(), fmt, ap);
    va_end(ap);
    uselocale(previous);
    logText(QString::fromUtf8(buffer.data()));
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
