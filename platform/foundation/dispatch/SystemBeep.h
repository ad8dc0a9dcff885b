#pragma once

#include <functional>

namespace platform {

// The system's alert sound, for a user action that was refused without a message (a name that
// clashes and is put back, a command with too little selected). The core has no sound of its own:
// the user-interface layer installs a handler when it starts; without one (headless runs, tests)
// a beep is only logged. Both calls may come from any thread; the handler runs on the caller's.
using SystemBeepHandler = std::function<void()>;

// Installs the handler (an empty one restores the logging default); returns the previous one.
SystemBeepHandler setSystemBeepHandler(SystemBeepHandler handler);

// Sounds the beep through the installed handler.
void systemBeep();

} // namespace platform
