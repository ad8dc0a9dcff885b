#pragma once

#include "src/core/model/Activity.h"

#include <cstdint>
#include <vector>

class QWidget;

// Which browsing view the window shows and what chart and map are handed, as the toolbar and the
// panes reach it: the display-mode control reads and sets the document's display mode here (set,
// it also closes the dashboard); the panes hand on the end of an animated view switch and ask for a
// map or chart that comes back into view to be brought up to date. The browsing controller
// (KesaWindowBrowsing) does it; the window frame puts it in the context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers. Main thread only.
class KesaWindowDisplays {
public:
    virtual int32_t displayModeSegmentIndex() const = 0;
    virtual void setDisplayModeSegmentIndex(int32_t index) = 0;
    // The split view has ended an animated switch to the view orderedIn.
    virtual void displayDidOrderIn(QWidget* orderedIn) = 0;
    virtual void updateChartAndTrackForActivities(const std::vector<ActivityPtr>& activities, bool updateChart,
                                                  bool updateTrack) = 0;

protected:
    ~KesaWindowDisplays() = default;
};
