// This test program's archive classes: the settings' and those of the libraries below them.
#include "src/core/settings/SettingsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_settings::registerArchiveClasses(); }
