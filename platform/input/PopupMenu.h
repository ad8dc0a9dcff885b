#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct PopupMenu;

// The check state a menu item shows: none, a check mark, or a dash for a mixed state.
enum class MenuItemState : uint8_t { Off, On, Mixed };

// One entry of a menu: a titled item or a separator line. Items are plain values; the action runs
// once, after the menu has closed, when the user chose this item (see HostServices::popUpMenu).
struct PopupMenuItem {
    QString title;
    MenuItemState state = MenuItemState::Off;
    // Shown in place of the standard check mark while the item is on (null: the standard mark).
    QImage onStateImage{};
    bool enabled = true;
    bool isSeparator = false;
    // Indentation level: each level moves the title right by one step of the menu.
    int indentationLevel = 0;
    // A submenu opened from this item; its items' actions run like this menu's.
    std::shared_ptr<PopupMenu> submenu{};
    // The caller's value for the item (what the item stands for).
    QVariant representedValue{};
    std::function<void()> action{};

    static PopupMenuItem separator()
    {
        PopupMenuItem item;
        item.isSeparator = true;
        return item;
    }
};

// A menu described without any widget, for an engine to hand to its host (HostServices::popUpMenu).
// font, when set, replaces the desktop's menu font for this showing; the menu is at least
// minimumWidth points wide.
struct PopupMenu {
    std::vector<PopupMenuItem> items;
    std::optional<QFont> font;
    double minimumWidth = 0.0;
};

using PopupMenuPtr = std::shared_ptr<PopupMenu>;

} // namespace platform
