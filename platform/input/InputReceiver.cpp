/*
 * Chooses whom a receiver's requests go to: the services its host handed over, or, while it has
 * none, a substitute that ignores requests and answers false, so callers need no null check.
 */
#include "platform/input/InputReceiver.h"

namespace platform {

namespace {

// The host of a receiver that has none: requests do nothing.
class NoHost final : public HostServices {
public:
    void setCursor(Cursor) override {}
    void addToolTipRect(const Rect&, quintptr) override {}
    void removeAllToolTips() override {}
    bool takeFocus() override { return false; }
    void giveUpFocus() override {}
    bool focusNextKeyView() override { return false; }
    bool focusPreviousKeyView() override { return false; }
    bool hasFocus() const override { return false; }
    bool startDrag(const DragStart&) override { return false; }
    bool popUpMenu(const PopupMenu&, Point, std::optional<size_t>) override { return false; }
};

} // namespace

HostServices& InputReceiver::host() const
{
    // One object serves all receivers without a host, as it holds no state.
    static NoHost none;
    return m_host ? *m_host : none;
}

} // namespace platform
