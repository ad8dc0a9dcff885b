#pragma once

#include "platform/appkit/Application.h"
#include "platform/appkit/Responder.h"

#include <QString>
#include <functional>
#include <memory>

class AppPreferences;
class KesaDocument;
class KesaDocumentController;
namespace platform {
class UserDefaults;
}

// The application's delegate and the last link of every responder chain (before the document
// controller): it makes the document controller and restores documents at start-up (or, with Alt
// held, opens one untitled document instead; with files given, only those open), opens the documents the desktop hands it, decides the
// reopen of a second start, raises the controller's terminating flag while quitting, forwards the
// import command to the front document's window and validates Quit (disabled while a document's
// background work runs).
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

    // Reads the keyboard modifiers at launch (tests replace the desktop's answer).
    void setModifierQuery(std::function<Qt::KeyboardModifiers()> query) { m_modifiers = std::move(query); }

private:
    platform::UserDefaults* m_userDefaults;
    AppPreferences* m_preferences;
    std::unique_ptr<KesaDocumentController> m_controller;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};
