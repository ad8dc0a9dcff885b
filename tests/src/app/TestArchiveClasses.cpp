// What this test program installs at start-up, as the program does: every archive class a document
// holds, and the calculations' series.
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/TestSupport.h"

void testsupport::registerTestProgramArchiveClasses()
{
    core_store::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
}
