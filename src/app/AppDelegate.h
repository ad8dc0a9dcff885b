#pragma once

#include "platform/appkit/Application.h"
#include "platform/appkit/Responder.h"

#include "platform/foundation/values/Value.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class AppPreferences;
class KesaDocument;
class KesaDocumentController;
class KesaPreferencesWindowController;
class KesaRemoteNotificationController;
namespace platform {
class UserDefaults;
}

// The application's delegate and the last link of every responder chain (before the document
// controller): it makes the document controller and restores documents at start-up (or, with Alt
// held, opens one untitled document instead; with files given, only those open), opens the documents the desktop hands it, decides the
// reopen of a second start, raises the controller's terminating flag while quitting, forwards the
// import command to the front document's window, validates Quit (disabled while a document's
// background work runs), opens the settings window and runs the two notice checks of the Help menu (a new major version, the
// phone application), only when the user chooses them and only with a notice server set
// (AppPreferences::noticeServer; without one both commands are disabled and nothing is requested),
// and opens the Help menu's web pages in the user's browser, each only when its address is set.
// A clicked maintenance reminder shows its equipment item in its document, at once or once that
// document's window has been set up.
//
// Main thread only; it lives for the whole run.
class AppDelegate : public platform::ApplicationDelegate, public platform::Responder {
public:
    // userDefaults and preferences: the standard ones when null (tests give their own).
    explicit AppDelegate(platform::UserDefaults* userDefaults = nullptr, AppPreferences* preferences = nullptr);
    ~AppDelegate() override;

    KesaDocumentController* kesaDocumentController() const { return m_controller.get(); }

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationOpenFiles(const QStringList& paths) override;
    bool applicationShouldOpenUntitledFile() override { return false; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    // The desktop has no global menu: a program without a window could not be reached, so closing
    // the last document window quits (each document asked its save question as it closed).
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }
    void applicationWillTerminate() override;

    // The front document; when no document is open, an untitled one is made first.
    KesaDocument* currentDocument();
    // Quit: the controller's terminating flag is up while the request runs, and stays up when the
    // program quits.
    void terminate();

    // The notice checks: a forced check (from the menu) runs even with its skip-check default set.
    // Each checker is made on first use and kept for the run; an unusable answer is tried again
    // after kNoticeRepeatInterval seconds.
    static constexpr double kNoticeRepeatInterval = 43200.0;
    static constexpr const char* kVersion5UpgradeNoticePath = "/autoupdate/osx_upgrade_v5.txt";
    static constexpr const char* kIOSVersionNoticePath = "/autoupdate/ios_notification_plus.txt";
    void checkForVersion5UpgradeAndShow(bool forced);
    void checkForIOSVersionAndShow(bool forced);
    // The address of a notice file on the notice server; empty when no usable server is set.
    QString noticeAddress(const QString& path) const;
    KesaRemoteNotificationController* v5UpgradeNotificationController() const { return m_v5UpgradeNotificationController.get(); }
    KesaRemoteNotificationController* remoteNotificationController() const { return m_remoteNotificationController.get(); }

    // The Help menu's web pages: the product's home page and its FAQ ("%@/faq.html" of the home
    // page), the forum and the Facebook page on the maker's site ("/forum", "/facebook") and the
    // Twitter page, each from its setting (AppPreferences::homePage, makerSite, twitterPage).
    enum class WebPage { Home, FAQ, Forum, Facebook, Twitter };
    // The page's address; empty (its command disabled, nothing opened) when its setting is empty or
    // is not an http or https address with a host and without user info, query or fragment.
    QUrl webPageAddress(WebPage page) const;
    // Hands the page's address to the desktop's browser (platform::openURL); false when it has none.
    bool openWebPage(WebPage page) const;

    // The settings window ("orderFrontPreferences"): made on the first request and brought forward
    // on the next ones; released once its window closed, so that the next request makes a new one.
    void orderFrontPreferences();
    KesaPreferencesWindowController* preferencesController() const { return m_preferencesController.get(); }

    // A maintenance reminder the user clicked (its user info): shows its item in the open document
    // with that id; while that document is not open, remembers the item under the document's id (a
    // later reminder for the same document replaces it) and shows it once the document's window has
    // been set up. User info without both ids does nothing.
    void userNotificationActivated(const platform::ValueDictionary& userInfo);
    // Asks the first open document whose document id is documentId to show the item; false when no
    // open document has that id.
    bool attemptToShowEquipmentWithId(const QString& equipmentId, const QString& documentId);
    const std::map<QString, QString>& pendingEquipmentNotifications() const { return m_pendingEquipmentNotifications; }

    // Reads the keyboard modifiers at launch (tests replace the desktop's answer).
    void setModifierQuery(std::function<Qt::KeyboardModifiers()> query) { m_modifiers = std::move(query); }

private:
    AppPreferences& preferences() const;
    void checkForNotice(std::unique_ptr<KesaRemoteNotificationController>& checker, const char* skipCheckDefaultsName,
                        const char* showMenuDefaultsName, const char* path, bool forced);

    platform::UserDefaults* m_userDefaults;
    AppPreferences* m_preferences;
    std::unique_ptr<KesaDocumentController> m_controller;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
    std::unique_ptr<KesaRemoteNotificationController> m_v5UpgradeNotificationController;
    std::unique_ptr<KesaRemoteNotificationController> m_remoteNotificationController;
    std::unique_ptr<KesaPreferencesWindowController> m_preferencesController;
    std::map<QString, QString> m_pendingEquipmentNotifications; // document id -> equipment id
    uint64_t m_windowSetupObserver = 0;                         // NotificationCenter token
};
