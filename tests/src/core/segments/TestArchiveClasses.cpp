// This test program's archive classes: the route segments' and those of the libraries below them.
#include "src/core/segments/SegmentsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_segments::registerArchiveClasses(); }
