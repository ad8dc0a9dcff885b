#pragma once

#include <QString>

namespace platform {

// Logging with printf-like formats. Formatting is done in the C locale so that a log line never
// depends on LC_NUMERIC. Lines go to stderr through Qt's message handler.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logText(const QString& text);

// Called by BR_ASSERT. Logs the failed condition with function, file and line; aborts in debug builds.
void assertionFailed(const char* condition, const char* function, const char* file, int line);

} // namespace platform

#define BR_LOG(...) ::platform::log(__VA_ARGS__)

// Contract check: logs and aborts in debug builds, logs and lets the caller take its safe path
// in release builds. Evaluates to the condition's truth so callers can branch on it.
#define BR_ASSERT(cond) \
    ((cond) ? true : (::platform::assertionFailed(#cond, __PRETTY_FUNCTION__, __FILE__, __LINE__), false))
