#pragma once

#include "platform/appkit/Responder.h"
#include "platform/appkit/Window.h"

class QMenu;

// The settings window. Its toolbar can be neither hidden nor customised: while it is key, the
// commands that would ("toggleToolbarShown", "runToolbarCustomizationPalette") stop at the window,
// which takes them, does nothing and has their items disabled, and the window offers no context
// menu to hide its toolbar.
//
// Main thread only.
class KesaPreferencesWindow : public platform::Window, public platform::Responder {
public:
    explicit KesaPreferencesWindow(QWidget* parent = nullptr);

    static inline const QString kToggleToolbarShownCommand = QStringLiteral("toggleToolbarShown");
    static inline const QString kRunToolbarCustomizationPaletteCommand = QStringLiteral("runToolbarCustomizationPalette");

    // No menu of toolbars to show or hide.
    QMenu* createPopupMenu() override { return nullptr; }
};
