// This test program's archive classes: the value transformers and the classes below them.
#include "src/core/units/UnitsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_units::registerArchiveClasses(); }
