#include "src/core/peer/PeerArchiveClasses.h"
#include "tests/support/TestSupport.h"

// The archive classes of every library this test program links.
void testsupport::registerTestProgramArchiveClasses() { core_peer::registerArchiveClasses(); }
