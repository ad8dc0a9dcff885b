#pragma once

// Progress and timing notes for whoever studies the program, not faults: written only when the
// logging category "training-log.debug" is on (QT_LOGGING_RULES="training-log.debug=true"), so that
// stderr stays for faults in normal use. Formats as platform::log does (C locale). Any thread.

namespace platform {

void debugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform

#define BR_DEBUG_LOG(...) ::platform::debugLog(__VA_ARGS__)
