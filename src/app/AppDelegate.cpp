#include "src/app/AppDelegate.h"

#include "BRFramework/widgets/BRAboutWindowController.h"
#include "platform/appkit/ResponderChain.h"
#include "src/app/KesaDocument.h"
#include "src/app/KesaDocumentController.h"
#include "src/app/KesaWindowController.h"

#include <QGuiApplication>
#include <QLabel> // BRAboutWindowController.h keeps guarded pointers to these
#include <QPushButton>

AppDelegate::AppDelegate(platform::UserDefaults* userDefaults, AppPreferences* preferences)
    : m_userDefaults(userDefaults), m_preferences(preferences), m_modifiers(&QGuiApplication::queryKeyboardModifiers)
{
    platform::ResponderChain::setApplicationDelegate(this);
    addCommand(QStringLiteral("terminate"), [this](const platform::Command&) { terminate(); },
               [this](platform::CommandValidation&) { return !m_controller || m_controller->canCloseAllOpenDocuments(); });
    addCommand(QStringLiteral("importDataFromFile"), [this](const platform::Command&) {
        if (KesaDocument* document = currentDocument(); document && document->controller())
            document->controller()->importDataFromFile();
    });
    addCommand(QStringLiteral("orderFrontAboutWindow"), [](const platform::Command&) { BRAboutWindowController::showAboutWindow(); });
}

AppDelegate::~AppDelegate()
{
    setNextResponder(nullptr);
    if (platform::ResponderChain::applicationDelegate() == this) platform::ResponderChain::setApplicationDelegate(nullptr);
}

void AppDelegate::applicationWillFinishLaunching()
{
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
}

void AppDelegate::applicationOpenFiles(const QStringList& paths)
{
    KesaDocumentController* controller = m_controller.get();
    for (const QString& path : paths)
        controller->openDocumentWithContentsOfPath(path, true, [controller](const platform::DocumentPtr&, bool, const platform::Error& error) {
            if (error.isSet() && error.code != platform::kUserCancelledError) controller->presentError(error, nullptr);
        });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!m_controller) return false;
    return !m_controller->restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary() && hasVisibleWindows;
}

void AppDelegate::applicationWillTerminate()
{
    if (m_controller) m_controller->setApplicationIsTerminating(true);
}

KesaDocument* AppDelegate::currentDocument()
{
    if (!m_controller) return nullptr;
    if (m_controller->documents().empty()) m_controller->newDocument();
    if (auto* current = dynamic_cast<KesaDocument*>(m_controller->currentDocument())) return current;
    return m_controller->firstKesaDocument();
}

void AppDelegate::terminate()
{
    if (m_controller) m_controller->setApplicationIsTerminating(true);
    platform::Application* application = platform::Application::sharedApplication();
    if (!application) return;
    application->terminate([this](bool terminating) {
        if (!terminating && m_controller) m_controller->setApplicationIsTerminating(false);
    });
}
