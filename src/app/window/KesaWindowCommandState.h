#pragma once

#include "platform/appkit/Responder.h"
#include "platform/input/PopupMenu.h"
#include "src/presentation/commands/KesaEquipmentMenu.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <functional>
#include <optional>
#include <vector>

class QMenu;
struct KesaWindowContext;

// How the window's menu items show. Every item of the window (menu bar, context menus, the
// equipment submenu) is validated by one rule, KesaWindowCommands::validate, over the window's
// state read once for the items validated together (one menu as it opens; the selection from the
// selection order, without asking the view); the item takes its enabled state, title, check mark
// and visibility from it. The equipment submenu is rebuilt here as it is about to show.
//
// Lifetimes: made by the window frame with the context, which outlives it. Main thread only.
class KesaWindowCommandState {
public:
    explicit KesaWindowCommandState(KesaWindowContext& context) : m_context(context) {}

    KesaWindowCommands::State state() const;
    // How an item of the command shows now; argument: the item's own value (an equipment id).
    // pass: the items validated together share one reading of the state (0: read afresh).
    KesaWindowCommands::Appearance appearance(const QString& command, const QVariant& argument = {},
                                              uint64_t pass = 0) const;
    // Fills validation for a command the rule decides; false: the rule does not know the command.
    bool validate(platform::CommandValidation& validation, bool& enabled) const;
    // What the integrate item reads as the held keys (tests give their own; empty: the keyboard's).
    static void setModifierQueryForTesting(std::function<Qt::KeyboardModifiers()> query);

    // The equipment submenu of the browsing views' context menus and of the Activity menu, rebuilt
    // as it is about to show (KesaEquipmentMenu); its items send assignEquipment with their id.
    // When the menu already holds the same entries (order, titles, ids) its actions are kept and
    // only validated again.
    void rebuildEquipmentMenu(QMenu& menu);
    // The same as the browsing views' context menus show it (items validated as they are made).
    platform::PopupMenuPtr equipmentPopupMenu();

private:
    // Fills menu with the items of entries (bound to their commands), replacing what it held.
    void fillEquipmentMenu(QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries);

    KesaWindowContext& m_context;
    // The state read for the validation pass m_statePass (items of one menu share it), and how the
    // selection uses the equipment, counted for the pass when its first equipment item asks.
    mutable KesaWindowCommands::State m_passState;
    mutable std::optional<KesaEquipmentMenu::SelectionUsage> m_passUsage;
    mutable uint64_t m_statePass = 0;
};
