#include "fuzz/support/FuzzSupport.h"

#include "src/core/peer/PeerArchiveClasses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

namespace {

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void setUp()
{
    static const bool done = [] {
        if (!qEnvironmentVariableIsSet("BR_FUZZ_VERBOSE")) qInstallMessageHandler(discardMessage);
        // Settings a target may touch go to a private folder, never to the user's; the folder goes
        // when the process ends normally.
        static QTemporaryDir config(QDir::tempPath() + QStringLiteral("/br-fuzz-config-XXXXXX"));
        qputenv("BR_CONFIG_HOME", QFile::encodeName(config.path()));
        if (!qEnvironmentVariableIsSet("BR_RESOURCES_DIR")) qputenv("BR_RESOURCES_DIR", BR_RESOURCES_DIR);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // As the program does at start-up: every archive class of every library.
        core_peer::registerArchiveClasses();
        return true;
    }();
    (void)done;
}

void fail(const char* property)
{
    std::fprintf(stderr, "fuzz: does not hold: %s\n", property);
    std::abort();
}

} // namespace fuzzsupport

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}
