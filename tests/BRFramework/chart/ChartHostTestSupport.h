#pragma once

// A stand-in for the widget that shows a chart: records cursors, drags, menus and accessory
// popovers, and can act while a drag or menu "runs" (as the nested loops of a real host would).
#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartHost.h"

#include <functional>
#include <optional>
#include <vector>

namespace charttest {

class RecordingHost final : public BRChartHost, public platform::HostServices {
public:
    struct Accessory {
        BRChartArea* area;
        std::shared_ptr<BRChartSeries> series;
        std::shared_ptr<BRScopeBarButton> button;
        platform::Rect anchor;
        bool alternate;
    };

    // BRChartHost
    platform::HostServices& hostServices() override { return *this; }
    bool isWindowKey() const override { return key; }
    bool displayAccessoryWindow(BRChartArea& area, const std::shared_ptr<BRChartSeries>& series,
                                const std::shared_ptr<BRScopeBarButton>& button, const platform::Rect& anchor,
                                bool alternate) override
    {
        opened.push_back({&area, series, button, anchor, alternate});
        return true;
    }
    // Closes at once, as a popover's close animation would end later.
    void closeAccessoryWindow(BRChartArea& area) override
    {
        ++closed;
        area.accessoryWindowDidClose(false);
    }

    // HostServices
    void setCursor(platform::Cursor cursor) override { cursors.push_back(cursor); }
    void addToolTipRect(const platform::Rect&, quintptr) override {}
    void removeAllToolTips() override {}
    bool takeFocus() override { return false; }
    void giveUpFocus() override {}
    bool focusNextKeyView() override { return false; }
    bool focusPreviousKeyView() override { return false; }
    bool hasFocus() const override { return false; }
    bool startDrag(const platform::DragStart& drag) override
    {
        drags.push_back(drag);
        return whileDragging ? whileDragging(drag) : false;
    }
    bool popUpMenu(const platform::PopupMenu&, platform::Point, std::optional<size_t>) override
    {
        ++menus;
        if (whileMenuOpen) whileMenuOpen();
        return false;
    }

    bool key = true;
    std::vector<platform::Cursor> cursors;
    std::vector<platform::DragStart> drags;
    std::function<bool(const platform::DragStart&)> whileDragging;
    std::function<void()> whileMenuOpen;
    int menus = 0;
    std::vector<Accessory> opened;
    int closed = 0;
};

} // namespace charttest
