#pragma once

#include "src/core/model/Activity.h"

#include <memory>
#include <vector>

class ActivityCollectionBaseViewController;
class LapMetrics;

// The window's selection as the other controllers of the window read and change it: the shown
// browsing view, what it lists and selects, and the lap a popover picked. The browsing controller
// (KesaWindowBrowsing) keeps it; the window frame puts it in the context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers; the shown view is null before the window
// loaded. Main thread only.
class KesaWindowSelection {
public:
    // The shown browsing view (or the track-point editor); null before the window loaded.
    virtual ActivityCollectionBaseViewController* currentActivityDisplayController() const = 0;
    // The shown view's current activity (a lap row's activity too), its selected activities, the
    // activities it lists, and the one selected first (null with nothing selected).
    virtual ActivityPtr currentActivity() const = 0;
    virtual std::vector<ActivityPtr> currentActivitySelection() const = 0;
    virtual void setCurrentActivitySelection(const std::vector<ActivityPtr>& selection) = 0;
    virtual std::vector<ActivityPtr> currentActivityCollection() const = 0;
    virtual ActivityPtr currentPrimaryActivity() const = 0;
    // A lap chosen in a popover: its activity becomes the selection and the map highlights the lap;
    // the map drops the lap highlight of an activity.
    virtual void lapSelectionChanged(const std::shared_ptr<LapMetrics>& lap) = 0;
    virtual void removeTrackLapHighlightForActivity(const ActivityPtr& activity) = 0;

protected:
    ~KesaWindowSelection() = default;
};
