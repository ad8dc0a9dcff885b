#pragma once

#include "platform/appkit/WindowController.h"
#include "platform/graphics/Color.h"
#include "src/app/preferences/KesaPreferencesPanes.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AppPreferences;
class KesaDocumentController;
class KesaPreferenceBindings;
class QAction;
class QStackedWidget;
class QToolBar;

// The settings window: a fixed toolbar of seven items (general, behaviors, units, sidebar, Wi-Fi and
// cloud, import, advanced) over a stack of their panes, which edit the application-wide settings
// (AppPreferences) at once. The window is titled by the chosen pane's label and starts on general
// every time. Besides the bound controls it keeps the join threshold's text in step, edits the
// translucent views' background colour (with opacity) through the shared colour panel, resets it,
// and forgets the pairings of phones and peers.
//
// Lifetimes: made by the application delegate when the settings are asked for, kept while the
// window is open, released once it closed. The settings and the document controller outlive it.
// Main thread only.
class KesaPreferencesWindowController : public platform::WindowController {
public:
    // preferences: the shared settings when null. documents: whose open documents forgetting the
    // pairings reaches (none when null).
    explicit KesaPreferencesWindowController(AppPreferences* preferences = nullptr, KesaDocumentController* documents = nullptr);
    ~KesaPreferencesWindowController() override;

    AppPreferences& preferences() const { return m_preferences; }

    // The toolbar's identifiers in order; item i shows pane i.
    static QStringList allToolbarIdentifiers();
    // The localised label of an item (its palette label too); empty for an unknown identifier.
    static QString labelForIdentifier(const QString& identifier);
    // Shows the item's pane, marks the item chosen and titles the window with its label (the
    // toolbar items' action); an unknown identifier changes nothing.
    void toolbarItemSelected(const QString& identifier);
    QString selectedIdentifier() const;

    // "Accept stops of up to <threshold>." for the chosen join threshold.
    QString activityJoinMessage() const;

    // The stored colour, or white with alpha 0 when none is stored.
    platform::Color effectViewBackgroundColor() const;
    // Stores the colour; none removes it (the default, transparent, is back).
    void setEffectViewBackgroundColor(const std::optional<platform::Color>& color);
    void resetEffectViewBackgroundColor() { setEffectViewBackgroundColor(std::nullopt); }
    // Opens the shared colour panel (with opacity) on the stored colour; its changes are stored.
    void chooseEffectViewBackgroundColor();

    // Forgets the phone sync services and raises the pairing generation (AppPreferences::
    // forgetPairings), and clears the issued peer passcodes of every open document, so that every
    // phone and peer must pair again, also with documents that are closed now.
    void forgetIPhoneSyncPreferences();

    // The window's parts (made with the window).
    QToolBar* toolbar() const { return m_toolbar; }
    QAction* toolbarItem(const QString& identifier) const;
    QStackedWidget* tabView() const { return m_tabView; }
    const KesaPreferencesOutlets& outlets() const { return m_outlets; }

protected:
    void loadWindow() override;
    void windowWillClose() override;
    bool windowShouldClose() override { return true; }

private:
    void makeToolbar();
    void connectOutlets();
    void showEffectViewBackgroundColor();

    AppPreferences& m_preferences;
    KesaDocumentController* m_documents;
    std::unique_ptr<KesaPreferenceBindings> m_bindings;
    QToolBar* m_toolbar = nullptr;
    QStackedWidget* m_tabView = nullptr;
    KesaPreferencesOutlets m_outlets;
};
