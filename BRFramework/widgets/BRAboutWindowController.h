#pragma once

#include "platform/appkit/WindowController.h"

#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;
class QUrl;

// The about panel's window: frameless, above other windows (a tool window that stays on top),
// movable by its background, its content clipped to a rectangle with corners of radius 12 (a
// window mask, so that no compositing manager is needed for the round corners).
class BRAboutWindow : public platform::Window {
    Q_OBJECT
public:
    explicit BRAboutWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The application object's properties that the about panel reads besides its name and version:
// the build number shown after the version, and the copyright line. Set at start-up.
inline constexpr const char* kBRAboutBuildVersionProperty = "buildVersion";
inline constexpr const char* kBRAboutCopyrightProperty = "humanReadableCopyright";
// The rich-text resource of the credits, in the program's resources folder.
inline constexpr const char* kBRAboutCreditsResource = "Credits.html";

// Whether a link of the credits may be opened: only http, https and mailto links are.
bool BRAboutMayOpenLink(const QUrl& url);

// The about panel: the application's icon, name, version "version (build)" (the version alone
// without a build number), copyright line and the
// credits read from the program's own rich-text resource (the label is hidden when the resource is
// missing or unreadable); links in the credits open in the browser when BRAboutMayOpenLink allows.
//
// One panel at a time: showAboutWindow makes the controller on first use and brings its window to
// the front as key window; closing it (its close buttons or the window system) forgets the
// controller, which goes on a later turn of the loop, and the next request builds a new one.
// Main thread only.
class BRAboutWindowController : public platform::WindowController {
public:
    static BRAboutWindowController* showAboutWindow();
    // The open panel's controller, or null.
    static BRAboutWindowController* shared();

    void closeWindowButtonClicked();

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* copyrightLabel() const { return m_copyrightLabel; }
    QLabel* creditsLabel() const { return m_creditsLabel; }
    QLabel* iconView() const { return m_iconView; }
    QPushButton* closeButton() const { return m_closeButton; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    BRAboutWindowController() = default;

    QPointer<QLabel> m_iconView, m_nameLabel, m_versionLabel, m_copyrightLabel, m_creditsLabel;
    QPointer<QPushButton> m_closeButton;
};
