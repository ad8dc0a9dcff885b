/*
 * Ties start-up, menu commands, notice checks, reminder clicks and quitting to one object. The
 * constructor joins the responder chain and registers the commands; the web commands are validated
 * with the same address functions their actions use, so both agree on whether a setting is usable.
 * The document controller is null until applicationWillFinishLaunching makes it, and most document
 * work goes through it. A clicked reminder whose document is not open waits in a map until the
 * window-setup notification for that document arrives. The handlers given to the notification
 * centres capture this, so the destructor withdraws them.
 */
#include "src/app/AppDelegate.h"

#include "BRFramework/widgets/BRAboutWindowController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/preferences/KesaPreferencesWindowController.h"
#include "src/app/KesaRemoteNotificationController.h"
#include "src/app/window/KesaProgramKeys.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/equipment/EquipmentReminderKeys.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <QGuiApplication>
#include <QLabel> // BRAboutWindowController.h keeps guarded pointers to these
#include <QPushButton>

AppDelegate::AppDelegate(platform::UserDefaults* userDefaults, AppPreferences* preferences)
    : m_userDefaults(userDefaults), m_preferences(preferences), m_modifiers(&QGuiApplication::queryKeyboardModifiers)
{
    platform::ResponderChain::setApplicationDelegate(this);
    // Quit, Close, Undo and Redo keys work in every window, not only where the menu bar shows them.
    KesaProgramKeys::install();
    // Quit stays enabled before the document controller exists; from then on the controller's
    // answer about closing all open documents decides.
    addCommand(QStringLiteral("terminate"), [this](const platform::Command&) { terminate(); },
               [this](platform::CommandValidation&) { return !m_controller || m_controller->canCloseAllOpenDocuments(); });
    addCommand(QStringLiteral("importDataFromFile"), [this](const platform::Command&) {
        // currentDocument() makes an untitled document when none is open, so the import has a
        // target. It can still return null, and a document may have no window controller, hence
        // both checks.
        if (KesaDocument* document = currentDocument(); document && document->controller())
            document->controller()->importer().importDataFromFile();
    });
    addCommand(QStringLiteral("orderFrontAboutWindow"), [](const platform::Command&) { BRAboutWindowController::showAboutWindow(); });
    addCommand(QStringLiteral("orderFrontPreferences"), [this](const platform::Command&) { orderFrontPreferences(); });
    // One check serves both notice commands: the paths are constants and the server setting is the
    // only part that varies, so the version 5 path is used for both.
    const auto hasNoticeServer = [this](platform::CommandValidation&) {
        return !noticeAddress(QString::fromLatin1(kVersion5UpgradeNoticePath)).isEmpty();
    };
    addCommand(QStringLiteral("showUpgradeWindow"), [this](const platform::Command&) { checkForVersion5UpgradeAndShow(true); },
               hasNoticeServer);
    addCommand(QStringLiteral("showIOSVersionWindow"), [this](const platform::Command&) { checkForIOSVersionAndShow(true); },
               hasNoticeServer);
    // Action and validator capture page by value, because the table and the loop variable are gone
    // by the time a command runs.
    const std::pair<const char*, WebPage> pages[] = {{"openKesalogHomePage", WebPage::Home},
                                                     {"openKesalogFAQPage", WebPage::FAQ},
                                                     {"openKesalogForum", WebPage::Forum},
                                                     {"openKesalogFacebookPage", WebPage::Facebook},
                                                     {"openKesalogTwitterPage", WebPage::Twitter}};
    for (const auto& [command, page] : pages)
        addCommand(QString::fromLatin1(command), [this, page](const platform::Command&) { openWebPage(page); },
                   [this, page](platform::CommandValidation&) { return !webPageAddress(page).isEmpty(); });
}

AppPreferences& AppDelegate::preferences() const
{
    return m_preferences ? *m_preferences : AppPreferences::sharedPreferences();
}

QString AppDelegate::noticeAddress(const QString& path) const
{
    // Final slashes are cut so that joining with a path that begins with '/' gives one separator,
    // even for a setting that ends in "//". A setting of slashes alone becomes empty and is
    // refused below.
    QString server = preferences().noticeServer().trimmed();
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    const QUrl serverURL(server, QUrl::StrictMode);
    // Scheme and host only: a path, query or fragment in the setting is not a server.
    if (server.isEmpty() || !serverURL.path().isEmpty() || serverURL.hasQuery() || serverURL.hasFragment()) return QString();
    const QString address = server + path;
    // The joined address is checked again as a whole by the notification controller's own rule, so
    // a server that passed the test above can still be refused here.
    return BRRemoteNotificationController::isAllowedAddress(QUrl(address, QUrl::StrictMode)) ? address : QString();
}

namespace {

// A site or page address from a setting, without a final '/': an http or https address with a host,
// no user info, query or fragment (paths are appended to it); empty otherwise.
QString siteAddress(const QString& setting)
{
    QString site = setting.trimmed();
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    const QUrl url(site, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so a setting typed in capitals still matches.
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QString();
    return site;
}

} // namespace

QUrl AppDelegate::webPageAddress(WebPage page) const
{
    // The setting is checked before the path is added, because a query or fragment would swallow
    // the path: "site?x" joined with "/faq.html" would end up inside the query. With an empty path
    // the result is the trimmed setting itself.
    const auto within = [](const QString& setting, const char* path) {
        const QString site = siteAddress(setting);
        return site.isEmpty() ? QUrl() : QUrl(site + QLatin1String(path), QUrl::StrictMode);
    };
    switch (page) {
    case WebPage::Home: return within(preferences().homePage(), "");
    case WebPage::FAQ: return within(preferences().homePage(), "/faq.html");
    case WebPage::Forum: return within(preferences().makerSite(), "/forum");
    case WebPage::Facebook: return within(preferences().makerSite(), "/facebook");
    case WebPage::Twitter: return within(preferences().twitterPage(), "");
    }
    // Reached only for a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new page has no case.
    return QUrl();
}

bool AppDelegate::openWebPage(WebPage page) const
{
    const QUrl address = webPageAddress(page);
    return !address.isEmpty() && platform::openURL(address);
}

void AppDelegate::orderFrontPreferences()
{
    if (!m_preferencesController) {
        m_preferencesController = std::make_unique<KesaPreferencesWindowController>(m_preferences, m_controller.get());
        // The window is both sender and context, so the connection ends with it. The member is
        // moved out while the closure is being built, so it is already null when the handler
        // returns: a request that comes before the queue runs makes a new window instead of
        // raising the closing one.
        QObject::connect(m_preferencesController->window(), &platform::Window::willClose, m_preferencesController->window(), [this] {
            // Released once the closing event is done (the window's own handlers are still running).
            platform::MainQueue::post([closed = std::shared_ptr<KesaPreferencesWindowController>(std::move(m_preferencesController))] {});
        });
    }
    m_preferencesController->showWindow();
}

void AppDelegate::checkForVersion5UpgradeAndShow(bool forced)
{
    checkForNotice(m_v5UpgradeNotificationController, "skipStartupCheckForVersion5Upgrade", "upgradeToVersion5Available",
                   kVersion5UpgradeNoticePath, forced);
}

void AppDelegate::checkForIOSVersionAndShow(bool forced)
{
    checkForNotice(m_remoteNotificationController, "skipStartupCheckForIOSPlusVersion", "iOSPlusVersionAvailable",
                   kIOSVersionNoticePath, forced);
}

void AppDelegate::checkForNotice(std::unique_ptr<KesaRemoteNotificationController>& checker, const char* skipCheckDefaultsName,
                                 const char* showMenuDefaultsName, const char* path, bool forced)
{
    // The address is worked out on each call, so a changed server setting takes effect without a
    // new checker.
    const QString address = noticeAddress(QString::fromLatin1(path));
    if (address.isEmpty()) return;
    // checker refers to the caller's member, so the object made here stays for later calls. The
    // two defaults names matter only at this first creation.
    if (!checker)
        checker = std::make_unique<KesaRemoteNotificationController>(QString::fromLatin1(skipCheckDefaultsName),
                                                                     QString::fromLatin1(showMenuDefaultsName), m_userDefaults);
    const KesaRemoteNotificationController::Parameters parameters{
        {QStringLiteral("%lang%"), platform::localized(QStringLiteral("URL:LANG:SITE:PREFIX"))}};
    checker->checkForRemoteNotification(address, parameters, forced, kNoticeRepeatInterval);
}

AppDelegate::~AppDelegate()
{
    // The activation handler and the observer below both capture this; left in place, a later
    // click or window-setup notification would call into a destroyed delegate.
    if (auto* center = platform::UserNotificationCenter::defaultCenter()) center->setActivationHandler(nullptr);
    if (m_windowSetupObserver) platform::NotificationCenter::defaultCenter().removeObserver(m_windowSetupObserver);
    // The settings controller was given a plain pointer to the document controller, so it is
    // released while that one still exists.
    m_preferencesController.reset();
    setNextResponder(nullptr);
    // Cleared only while it still points here, so a delegate registered later keeps its place.
    if (platform::ResponderChain::applicationDelegate() == this) platform::ResponderChain::setApplicationDelegate(nullptr);
}

void AppDelegate::applicationWillFinishLaunching()
{
    // Made before the launch files are looked at, because applicationOpenFiles uses the controller
    // without a null check and needs it even when this method returns early.
    m_controller = std::make_unique<KesaDocumentController>(m_userDefaults, m_preferences);
    // The document controller takes the commands no window took (New, Open).
    setNextResponder(m_controller.get());
    // Files given at start are what the user asked for: they open alone, nothing is restored
    // beside them and no untitled document is made.
    const platform::Application* application = platform::Application::sharedApplication();
    if (application && !application->launchFiles().isEmpty()) return;
    if (m_modifiers() & Qt::AltModifier) m_controller->openUntitledDocument();
    else m_controller->restoreDocuments();
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_windowSetupObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDocumentWindowContollerDidFinishSetupNotificationName, nullptr, [this](const platform::Notification& notification) {
            const QString id = notification.userInfo.value(kKesaDocumentWindowContollerDidFinishSetupNotificationDocumentIdKey).toString();
            if (id.isEmpty()) return;
            const auto pending = m_pendingEquipmentNotifications.find(id);
            // The entry is erased only after the item was handed to a document; otherwise it stays
            // for a later window-setup notification.
            if (pending != m_pendingEquipmentNotifications.end() && attemptToShowEquipmentWithId(pending->second, pending->first))
                m_pendingEquipmentNotifications.erase(pending);
        });
    if (auto* center = platform::UserNotificationCenter::defaultCenter())
        center->setActivationHandler([this](const platform::ValueDictionary& userInfo) { userNotificationActivated(userInfo); });
}

void AppDelegate::userNotificationActivated(const platform::ValueDictionary& userInfo)
{
    const QString document = userInfo.value(kKesaEquipmentUserNotificationDocumentIdKey).toString();
    const QString item = userInfo.value(kKesaEquipmentUserNotificationEquipmentIdKey).toString();
    if (document.isEmpty() || item.isEmpty()) return;
    // The call takes the item first, while the map is keyed by document. Clicks on item A and then
    // item B of a document that is not open leave only B waiting.
    if (!attemptToShowEquipmentWithId(item, document)) m_pendingEquipmentNotifications[document] = item;
}

bool AppDelegate::attemptToShowEquipmentWithId(const QString& equipmentId, const QString& documentId)
{
    if (!m_controller) return false;
    for (const platform::DocumentPtr& document : m_controller->documents()) {
        auto* kesa = dynamic_cast<KesaDocument*>(document.get());
        // Documents of another class or without preferences cannot match and are passed over. A
        // true result means the request was passed on; whether the item was found is not looked
        // at.
        if (!kesa || !kesa->documentPreferences() || kesa->documentPreferences()->documentID() != documentId) continue;
        kesa->displayEquipmentWithId(equipmentId);
        return true;
    }
    return false;
}

void AppDelegate::applicationOpenFiles(const QStringList& paths)
{
    // Each path has its own completion, so an error in one file is presented without stopping the
    // loop. An open the user cancelled is not presented as an error.
    KesaDocumentController* controller = m_controller.get();
    for (const QString& path : paths)
        controller->openDocumentWithContentsOfPath(path, true, [controller](const platform::DocumentPtr&, bool, const platform::Error& error) {
            if (error.isSet() && error.code != platform::kUserCancelledError) controller->presentError(error, nullptr);
        });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!m_controller) return false;
    // The restore call stands first so that it runs even when no window is visible. The result is
    // true only when that call returns false and a window is visible; if it returns true, the
    // result is false either way.
    return !m_controller->restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary() && hasVisibleWindows;
}

void AppDelegate::applicationWillTerminate()
{
    // Raises the same flag as terminate(), so a quit that did not begin there is marked too.
    if (m_controller) m_controller->setApplicationIsTerminating(true);
}

KesaDocument* AppDelegate::currentDocument()
{
    if (!m_controller) return nullptr;
    if (m_controller->documents().empty()) m_controller->newDocument();
    // The current document can be null or of another class; the first KesaDocument is then taken
    // instead.
    if (auto* current = dynamic_cast<KesaDocument*>(m_controller->currentDocument())) return current;
    return m_controller->firstKesaDocument();
}

void AppDelegate::terminate()
{
    // The flag goes up before the request, so code that runs while the request is being decided
    // already sees it. A refused quit lowers it again; otherwise later closes would still count as
    // part of quitting.
    if (m_controller) m_controller->setApplicationIsTerminating(true);
    platform::Application* application = platform::Application::sharedApplication();
    if (!application) return;
    application->terminate([this](bool terminating) {
        if (!terminating && m_controller) m_controller->setApplicationIsTerminating(false);
    });
}
