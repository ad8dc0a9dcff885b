// This test program's archive classes: every class a document holds.
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_store::registerArchiveClasses(); }
