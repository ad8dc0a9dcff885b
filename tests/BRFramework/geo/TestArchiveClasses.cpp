// This test program's archive classes: the region index classes and those below them.
#include "BRFramework/geo/BRMapArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { BRFramework_geo::registerArchiveClasses(); }
