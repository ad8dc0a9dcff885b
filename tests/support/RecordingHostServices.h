#pragma once

#include "platform/input/HostServices.h"

#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

// Host services that only remember what was asked of them, for engines tested without a widget.
// Focus requests succeed unless focusMoves is false; drags end with dropAccepted; a menu closes at
// once, choosing the item at chooseMenuItem (its action runs) when set.
class RecordingHostServices final : public platform::HostServices {
public:
    struct ToolTipRect {
        platform::Rect rect;
        quintptr tag = 0;
    };
    enum class FocusRequest { Take, GiveUp, Next, Previous };

    void setCursor(platform::Cursor c) override { cursors.push_back(c); }
    void addToolTipRect(const platform::Rect& rect, quintptr tag) override { toolTips.push_back({rect, tag}); }
    void removeAllToolTips() override { toolTips.clear(); }
    bool takeFocus() override { return request(FocusRequest::Take, true); }
    void giveUpFocus() override { request(FocusRequest::GiveUp, false); }
    bool focusNextKeyView() override { return request(FocusRequest::Next, false); }
    bool focusPreviousKeyView() override { return request(FocusRequest::Previous, false); }
    bool hasFocus() const override { return focused; }
    bool startDrag(const platform::DragStart& drag) override
    {
        drags.push_back(drag);
        return dropAccepted;
    }

    struct MenuRequest {
        platform::PopupMenu menu;
        platform::Point location;
        std::optional<size_t> positionedItem;
    };
    bool popUpMenu(const platform::PopupMenu& menu, platform::Point location,
                   std::optional<size_t> positionedItem) override
    {
        menus.push_back({menu, location, positionedItem});
        if (onMenu) onMenu();
        if (!chooseMenuItem || *chooseMenuItem >= menu.items.size()) return false;
        const auto action = menu.items[*chooseMenuItem].action;
        if (action) action();
        return true;
    }

    // The last cursor set, Arrow when none was.
    platform::Cursor cursor() const { return cursors.empty() ? platform::Cursor::Arrow : cursors.back(); }

    std::vector<platform::Cursor> cursors;
    std::vector<ToolTipRect> toolTips;
    std::vector<FocusRequest> focusRequests;
    std::vector<platform::DragStart> drags;
    std::vector<MenuRequest> menus;
    // Runs while a menu is "open" (as the nested loop of a real menu would run other work).
    std::function<void()> onMenu;
    std::optional<size_t> chooseMenuItem;
    bool focused = false;
    bool focusMoves = true;
    bool dropAccepted = true;

private:
    bool request(FocusRequest kind, bool focusedAfter)
    {
        focusRequests.push_back(kind);
        if (focusMoves) focused = focusedAfter;
        return focusMoves;
    }
};

} // namespace testsupport
