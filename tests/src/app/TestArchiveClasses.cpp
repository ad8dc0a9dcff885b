// What this test program installs at start-up, as the program does: every archive class a document
// holds, and the calculations' series; and the peer exchange the documents bind, on the loopback
// address with a recording discovery (nothing of a test announces itself beyond this computer).
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses()
{
    core_peer::registerArchiveClasses();
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
}
