// This test program's archive classes: those of its library and the libraries below it.
#include "src/core/store/collections/CollectionsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_store_collections::registerArchiveClasses(); }
