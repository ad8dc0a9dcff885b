#pragma once

#include "platform/input/HostServices.h"
#include "platform/input/InputEvent.h"

namespace platform {

// What a host widget drives: an engine that takes input as InputEvent values and asks its host
// for services (cursor, tooltips, focus, drags, menus).
//
// Lifetime: a host holds a raw pointer to its receiver, which the receiver's owner clears
// (LayerHostWidget::setInputReceiver(nullptr)) before the receiver dies; the host in turn gives
// the receiver its services and takes them back (setHostServices(nullptr)) when it lets the
// receiver go or dies. Until then, and after, host() is a stand-in on which every request does
// nothing and answers false. Main thread only.
class InputReceiver {
public:
    virtual ~InputReceiver() = default;

    // The event, located in the host's root layer; true when taken. Keys and scrolls not taken go
    // on to the host's parents (so Tab moves the focus on, an outer view scrolls).
    virtual bool handleEvent(const InputEvent& event) = 0;

    // Keyboard focus is coming for the reason given; true takes it (the receiver then shows its
    // focus), false lets it pass: on to the next or previous widget for Tab and Shift-Tab, nowhere
    // for a click. Focus leaving (focusLost) is not asked. Neither is called when the window
    // merely loses or regains activation.
    virtual bool focusIn(FocusReason reason) { return false; }
    virtual void focusLost() {}

    // The text of the tooltip rectangle with this tag (HostServices::addToolTipRect) for the
    // pointer at location; empty for none.
    virtual QString toolTip(quintptr tag, Point location) { return {}; }

    void setHostServices(HostServices* services) { m_host = services; }
    HostServices& host() const;
    bool isHosted() const { return m_host != nullptr; }

private:
    HostServices* m_host = nullptr;
};

} // namespace platform
