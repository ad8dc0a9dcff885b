// This test program's archive classes: the background task's and those of the libraries below it.
#include "src/core/background/BackgroundArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_background::registerArchiveClasses(); }
