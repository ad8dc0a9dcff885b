#pragma once

#include <memory>

class ChartViewManagementController;
class TrackViewManagementController;

// How the chart manager and the track manager link themselves to the selection coordinator they
// are made with; the coordinators implement it (a coordinator without a side keeps the defaults).
// The chart manager's link is weak; the track manager sets its link when it is made and clears it
// first when it goes. Main thread only.
class KesaSelectionCoordinatorLinks {
public:
    virtual ~KesaSelectionCoordinatorLinks() = default;
    virtual void setChartController(std::weak_ptr<ChartViewManagementController>) {}
    virtual void setTrackController(TrackViewManagementController*) {}
    virtual TrackViewManagementController* trackController() const { return nullptr; }
};
