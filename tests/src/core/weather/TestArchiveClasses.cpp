// This test program's archive classes: the settings' and those below them (the weather client has none of its own).
#include "src/core/settings/SettingsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_settings::registerArchiveClasses(); }
