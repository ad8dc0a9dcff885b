#pragma once

#include "platform/graphics/Color.h"

#include <functional>
#include <memory>

class QColorDialog;

namespace platform {

// The application's one colour panel: a colour dialog that is not modal, shows alpha and reports
// every change as it happens (not only on closing). One target at a time edits a colour with it:
// takeOver shows the panel with the target's colour and sends each change to the target's
// function; a later takeOver by another target replaces it; giveBack by the current target
// forgets its function and closes the panel (a giveBack by a target that was replaced does
// nothing). The panel is a top-level window: opening it moves the activation away from the
// window the target lives in.
//
// Lifetime: made on first use, kept for the run. A target gives the panel back before it dies.
// Main thread only (needs a QApplication).
class ColorPanel {
public:
    using ChangeFunction = std::function<void(const Color&)>;

    static ColorPanel& shared();

    void takeOver(const void* target, const Color& color, ChangeFunction onChange);
    void giveBack(const void* target);
    const void* target() const { return m_target; }
    bool isVisible() const;
    Color color() const;
    // The dialog itself (tests set its colour as a user would).
    QColorDialog& dialog();

private:
    ColorPanel();
    void colorChanged(const Color& color);

    std::unique_ptr<QColorDialog> m_dialog;
    const void* m_target = nullptr;
    ChangeFunction m_onChange;
};

} // namespace platform
