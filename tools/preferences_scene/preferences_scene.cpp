// Draws the settings window, pane by pane, and a document window with the peer exchange's pairing
// question and then its progress sheet, to PNGs to look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/preferences_scene prefs-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/preferences_scene prefs-2x
// writes PREFIX-<pane>.png for the seven panes, PREFIX-panes.png (all seven side by side),
// PREFIX-pairing.png and PREFIX-progress.png. Settings live in a temporary folder and secrets in
// memory; the network is made but never started: nothing listens or announces itself.
#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/preferences/KesaPreferencesWindowController.h"
#include "src/app/preferences/KesaWebServiceSettingsView.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/sheets/NetworkProgressSheetController.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/weather/KesaWeatherServiceSettings.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

void settle(QApplication& app)
{
    for (int i = 0; i < 5; ++i) app.processEvents();
}

// The pairing question drawn where it lies over the document window.
QImage windowWithAlert(QWidget& window, QWidget& alert)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    QPoint at = alert.geometry().topLeft() - window.geometry().topLeft();
    at.setX(std::max(0, (window.width() - alert.width()) / 2));
    at.setY(std::max(0, at.y()));
    painter.drawPixmap(at, alert.grab());
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(QRect(at, alert.size()).adjusted(0, 0, -1, -1));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (prefs by default: PREFIX-<pane>.png, PREFIX-panes.png, PREFIX-pairing.png, PREFIX-progress.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("prefs");
    QTemporaryDir folder;
    qputenv("BR_CONFIG_HOME", folder.path().toUtf8());
    core_peer::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    platform::UserDefaults defaults(folder.path() + QStringLiteral("/defaults.plist"), 0);
    AppPreferences preferences(defaults);
    preferences.setNoticeServer(QStringLiteral("https://notices.example.com"));
    preferences.setWebServiceSetting(QStringLiteral("GarminConnect"), AppPreferences::kWebServiceApiHostKey,
                                     QStringLiteral("connect.example.com"));
    preferences.setWebServiceSetting(QStringLiteral("GarminConnect"), AppPreferences::kWebServiceClientIdKey,
                                     QStringLiteral("kesa-desktop"));
    preferences.setWebServiceClientSecret(QStringLiteral("GarminConnect"), QStringLiteral("not-shown"));
    // The forecast service set up (its key in the in-memory keyring), the station service not.
    const KesaWeatherServiceSettings::Service& forecast = KesaWeatherServiceSettings::services().front();
    KesaWeatherServiceSettings::setAddress(forecast, QStringLiteral("https://weather.example.com/forecast/"));
    KesaWeatherServiceSettings::setKey(forecast, QStringLiteral("not-shown"));

    // The settings window, each pane, then all of them side by side.
    KesaPreferencesWindowController prefs(&preferences);
    prefs.showWindow();
    prefs.window()->move(40, 40);
    settle(app);
    std::vector<QImage> panes;
    for (const QString& identifier : KesaPreferencesWindowController::allToolbarIdentifiers()) {
        prefs.toolbarItemSelected(identifier);
        prefs.window()->adjustSize();
        settle(app);
        panes.push_back(prefs.window()->grab().toImage());
        panes.back().save(prefix + QLatin1Char('-') + identifier + QStringLiteral(".png"));
    }
    int width = 0, height = 0;
    for (const QImage& pane : panes) {
        width += pane.width() + 16;
        height = std::max(height, pane.height());
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(QColor(0xd8, 0xd8, 0xd8));
    QPainter painter(&sheet);
    int x = 0;
    for (const QImage& pane : panes) {
        painter.drawImage(x, 0, pane);
        x += pane.width() + 16;
    }
    painter.end();
    sheet.save(prefix + QStringLiteral("-panes.png"));
    prefs.close();
    settle(app);

    // A document window asked about a pairing, then showing the exchange.
    const auto made = std::make_shared<KesaDocument>();
    KesaDocument& document = *made;
    document.initializeUntitledDocument(nullptr);
    document.makeWindowControllers();
    document.showWindows();
    platform::Window* window = document.windowForSheet();
    window->setGeometry(60, 40, 1000, 640);
    settle(app);
    KesaNetwork network;
    const platform::ValueDictionary peer{{QString::fromLatin1(kesanetwork::kPairingHostNameKey), QStringLiteral("Robin's Laptop")}};
    document.networkPerformPairingWith(network, peer, QStringLiteral("Robin's Laptop"), QHostAddress(QStringLiteral("192.168.1.23")));
    settle(app);
    if (QMessageBox* alert = document.pairingAlert()) {
        windowWithAlert(*window, *alert).save(prefix + QStringLiteral("-pairing.png"));
        alert->done(KesaDocument::kPairingDenyResponse);
    }
    settle(app);
    document.showNetworkProgressSheetWithPeerInfo(network, peer, QStringLiteral("192.168.1.23"));
    settle(app);
    if (NetworkProgressSheetController* progress = document.networkProgressSheet()) {
        progress->updateProgressWithMessage(QStringLiteral("Activity: 12 December 2026 at 07:30 (Zurich, Lake loop)"), 0.3);
        settle(app);
        tools::windowWithSheet(*window, *progress->window()).save(prefix + QStringLiteral("-progress.png"));
        progress->dismissProgress();
    }
    settle(app);
    document.close();
    settle(app);
    return 0;
}
