#pragma once

#include "src/presentation/panes/KesaWindowFeatures.h"

class KesaEmptyDocumentOverlayController;

// How the window's panes stand, as the menus' rule and the toolbar read it: the welcome panel, focus
// mode, the panes' state for the window-features rules, and the toolbar controls' states that go
// with them. The panes controller (KesaWindowPanes) keeps it; the window frame puts it in the
// context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers. Main thread only.
class KesaWindowPaneState {
public:
    // The welcome panel over an empty document (null when none is shown).
    virtual KesaEmptyDocumentOverlayController* emptyDocumentOverlay() const = 0;
    virtual bool activityFocusMode() const = 0;
    // The panes' state with the selection's emptiness given (the menus read it from the selection
    // order, without asking the view).
    virtual KesaWindowFeatures::PaneState paneState(bool selectionEmpty) const = 0;
    virtual const KesaToolbarControlStates& toolbarControlStates() const = 0;

protected:
    ~KesaWindowPaneState() = default;
};
