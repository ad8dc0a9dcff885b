// This test program's archive classes: the model's and those of the libraries below it.
#include "src/core/model/ModelArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { core_model::registerArchiveClasses(); }
