// This test program's archive classes: the region index classes and those below them (the services have none of their own).
#include "BRFramework/map/BRMapArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { BRFramework_map::registerArchiveClasses(); }
