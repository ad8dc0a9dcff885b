#pragma once

#include "platform/foundation/text/Predicate.h"

#include <functional>

// What the other controllers of the window ask of its panes: the browsing controller after a change
// of the list, the selection or the shown view; the import around a sync; the toolbar as its
// window-features control joins. The panes controller (KesaWindowPanes) does it; the window frame
// puts it in the context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers. Main thread only.
class KesaWindowPaneRequests {
public:
    // The welcome panel goes at the first content (and is made over an empty document when
    // mayCreate); its progress page shows while a sync runs.
    virtual void showContent(bool hasContent, bool mayCreate) = 0;
    virtual void setProgressHidden(bool hidden) = 0;
    // The status strip summed again, over the filter's activities or the browsing filter's.
    virtual void updateStatusAnimated(bool animated, const platform::PredicatePtr& predicate) = 0;
    virtual void updateStatusAnimated(bool animated) = 0;
    // The toolbar's enabling around the dashboard, the track editor and the welcome panel; the
    // window-features control following the pane settings and what the selection allows.
    virtual void setToolbarItemsEnabled(bool enabled, bool forTrackEditing, bool forDashboard) = 0;
    virtual void applyWindowFeaturesSettings() = 0;
    virtual void reflectWindowFeaturesAvailability() = 0;
    // The chart hidden with an empty selection and back with one (when automatic hiding is on);
    // completion hears whether an animation ran.
    virtual void autoToggleChart(bool show, std::function<void(bool)> completion) = 0;
    virtual void ensureDashboardClosed() = 0;

protected:
    ~KesaWindowPaneRequests() = default;
};
