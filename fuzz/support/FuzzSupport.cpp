#include "fuzz/support/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <unistd.h>

namespace fuzzsupport {

namespace {

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void setUp()
{
    static const bool done = [] {
        if (!qEnvironmentVariableIsSet("BR_FUZZ_VERBOSE")) qInstallMessageHandler(discardMessage);
        // Settings a target may touch go to a private folder, never to the user's.
        const QString config = QDir::tempPath() + QStringLiteral("/br-fuzz-config-%1").arg(::getpid());
        QDir().mkpath(config);
        qputenv("BR_CONFIG_HOME", QFile::encodeName(config));
        if (!qEnvironmentVariableIsSet("BR_RESOURCES_DIR")) qputenv("BR_RESOURCES_DIR", BR_RESOURCES_DIR);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)done;
}

} // namespace fuzzsupport

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}
