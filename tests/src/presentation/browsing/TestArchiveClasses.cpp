// What this test program installs at start-up, as the program does: every archive class a document
// holds.
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_store::registerArchiveClasses(); }
