// The program: one running instance per user; its file arguments are opened as documents (a second
// start hands them to the running instance and ends).
#include "BRFramework/widgets/BROAuthAuthorizeWindowController.h"
#include "platform/appkit/Application.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/keyring/KeychainSecretStore.h"
#include "platform/notifications/DBusUserNotificationCenter.h"
#include "src/app/AppDelegate.h"
#include "src/app/window/KesaProgramIdentity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/PeerArchiveClasses.h"

#include <QApplication>

int main(int argc, char** argv)
{
    platform::useHeapForLargeBlocks();
    QApplication qapp(argc, argv);
    installKesaProgramIdentity();
    const QStringList files = qapp.arguments().mid(1);

    // Tests run instances of their own beside the user's.
    platform::Application application(qEnvironmentVariable("BR_INSTANCE_NAME", QStringLiteral("training-log")));
    if (!application.becomePrimaryInstance(files)) return 0;

    core_peer::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    platform::setSystemBeepHandler([] { QApplication::beep(); });
    // Secrets (web-service tokens) live in the system keyring; peer passcodes a previous version
    // filed there are moved into their documents as these open.
    platform::SecretStore::setShared(std::make_shared<platform::KeychainSecretStore>());
    // Web-service sign-ins show their sheet and continue in the user's browser.
    BROAuthAuthorizeWindowController::installAsAuthorizeSheet();
    // Maintenance reminders go to the desktop; a click on one shows its item.
    platform::DBusUserNotificationCenter reminders(QCoreApplication::applicationName(),
                                                   platform::localized(QStringLiteral("UI:Notification:Show")));
    platform::UserNotificationCenter::setDefaultCenter(&reminders);
    AppDelegate delegate;
    application.setDelegate(&delegate);
    application.finishLaunching(files);
    const int code = application.run();
    application.setDelegate(nullptr);
    platform::UserNotificationCenter::setDefaultCenter(nullptr);
    // Nothing is left to write: the process ends without waiting for what it no longer needs.
    return application.endProcess(code);
}
