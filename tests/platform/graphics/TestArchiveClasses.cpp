// This test program's archive classes: the colour class and the foundation's.
#include "platform/graphics/GraphicsArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses() { platform_graphics::registerArchiveClasses(); }
