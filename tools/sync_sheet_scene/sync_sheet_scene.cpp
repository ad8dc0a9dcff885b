// Draws the sync-manager sheet and the login sheet to PNGs to look at (run by hand): a document
// window with the sheet on its table page (a folder chosen, a service signed in, one not signed in,
// one without its settings), on the progress page of a download, on the result page (unreadable files
// in red), and the Garmin Connect login sheet prefilled. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1100x800x24" env QT_QPA_PLATFORM=xcb build/tools/sync_sheet_scene sync-1x
//   xvfb-run -s "-screen 0 2200x1600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/sync_sheet_scene sync-2x
// writes PREFIX-table.png, -table-end.png (scrolled down), -progress.png, -result.png and -login.png. Nothing is downloaded or
// imported: the pages are driven as a run drives them; secrets stay in memory.
#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BRGarminConnectAccessInfo.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/keyring/SecretStore.h"
#include "src/app/sheets/CloudLoginSheetController.h"
#include "src/app/sheets/KesaSyncManagerSheetController.h"
#include "src/app/sheets/KesaSyncWidgetsInterface.h"
#include "src/core/import/KesaImportResult.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/sync/KesaSyncManager.h"
#include "support/SteppedClock.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

using namespace platform;

namespace {

// Every service has its settings but Fitbit; none makes a controller (nothing runs).
class SceneControllers : public KesaSyncControllerFactory {
public:
    bool isConfigured(KesaSyncItemType type) const override { return type != KesaSyncItemTypeFitbit; }
    std::shared_ptr<BRCloudAccessController> makeController(KesaSyncItemType, int64_t, int64_t,
                                                            BRAuthorizationAccessControllerDelegate*) override
    {
        return nullptr;
    }
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (sync by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sync");
    core_store::registerArchiveClasses();
    SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    testsupport::SteppedClock clock;

    Window window;
    window.setWindowTitle(QStringLiteral("Training Log"));
    window.setGeometry(40, 30, 1000, 700);
    auto* pane = new QLabel(QStringLiteral("Activities"));
    pane->setAlignment(Qt::AlignCenter);
    pane->setStyleSheet(QStringLiteral("QLabel { background: #eef0f4; color: #202020; font: 13px 'DejaVu Sans'; }"));
    window.setCentralWidget(pane);
    window.show();
    window.activateWindow();
    app.processEvents();

    auto data = std::make_shared<KesaData>();
    KesaDocumentSyncPreferences& items = *data->preferences()->syncPreferences();
    for (const KesaSyncItemPtr& item : items.items()) item->setActive(false);
    items.itemForType(KesaSyncItemTypeLocalDevice)->setActive(true);
    items.itemForType(KesaSyncItemTypeStrava)->setInfo(Value(ValueDictionary{{QStringLiteral("token"), Value(QStringLiteral("t"))}}));
    items.itemForType(KesaSyncItemTypeStrava)->setActive(true);
    items.itemForType(KesaSyncItemTypeUserFolder)->setInfo(Value(ValueDictionary{
        {kKesaSyncItemURLsInfoKey, Value(ValueArray{Value(URL::fileURLWithPath(QDir::homePath() + QStringLiteral("/Activities")))})}}));
    items.itemForType(KesaSyncItemTypeUserFolder)->setActive(true);

    KesaSyncEnvironment environment;
    environment.userInterface = std::make_shared<KesaSyncWidgetsInterface>();
    environment.controllers = std::make_shared<SceneControllers>();
    auto manager = std::make_shared<KesaSyncManager>(data, environment);
    manager->setHostWindow(&window);
    manager->syncUsingManager();
    auto* sheet = dynamic_cast<KesaSyncManagerSheetController*>(manager->sheetController());
    if (!sheet) return 1;
    auto shoot = [&](const char* name) {
        clock.advance(0.6);
        app.processEvents();
        tools::windowWithSheet(window, *sheet->window()).save(prefix + QStringLiteral("-") + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    shoot("table");
    QScrollBar* scroll = sheet->tableViewController()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    shoot("table-end");
    scroll->setValue(0);

    sheet->syncStarted();
    sheet->showProgress(QStringLiteral("Syncing Strava…"), QStringLiteral("Downloading activity 3 of 8"), false, 0.375);
    shoot("progress");

    auto result = std::make_shared<KesaImportResult>();
    result->increaseNumberOfImportedActivitiesBy(12);
    result->increaseNumberOfImportedAthleteLogEntriesBy(1);
    result->addUnknownFormatURL(QStringLiteral("/home/user/Activities/notes.gpx"));
    result->addUnknownFormatURL(QStringLiteral("/home/user/Activities/broken.fit"));
    sheet->showResult(result);
    shoot("result");
    sheet->dismissSheet();
    app.processEvents();

    auto garmin = std::make_shared<BRCloudAccessController>(QStringLiteral("Garmin Connect"), 0, 0, QString(), QString(), nullptr,
                                                            QString(), QString(), 0);
    const QString nameKey = QString::fromLatin1(kBRGarminConnectAccessInfoNameKey);
    KesaCloudLoginRequest request{garmin, nameKey, QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey),
                                  platform::localized(QStringLiteral("CLOUD:LABEL:GC:NAME")),
                                  platform::localized(QStringLiteral("CLOUD:LABEL:GC:PASSWORD")), false};
    garmin->setAuthorizationInfo({{nameKey, Value(QStringLiteral("ann.runner"))}});
    CloudLoginSheetController login(nullptr, *manager, request);
    login.setNameField(QStringLiteral("ann.runner"));
    login.displaySheetForWindow(static_cast<QObject*>(&window));
    clock.advance(0.1);
    app.processEvents();
    tools::windowWithSheet(window, *login.window()).save(prefix + QStringLiteral("-login.png"));
    login.cancelButtonClicked();
    app.processEvents();
    testsupport::SteppedClock::runQueuedWork();
    return 0;
}
