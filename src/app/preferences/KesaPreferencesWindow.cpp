/*
 * Registers two toolbar commands in the constructor with empty handlers and one shared validator
 * that returns false for both.
 */
#include "src/app/preferences/KesaPreferencesWindow.h"

KesaPreferencesWindow::KesaPreferencesWindow(QWidget* parent) : platform::Window(parent)
{
    const auto disabled = [](platform::CommandValidation&) { return false; };
    addCommand(kToggleToolbarShownCommand, [](const platform::Command&) {}, disabled);
    addCommand(kRunToolbarCustomizationPaletteCommand, [](const platform::Command&) {}, disabled);
}
