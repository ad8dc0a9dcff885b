#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/input/HostServices.h"

#include <QString>
#include <memory>

class BRChartArea;
class BRChartSeries;
class BRScopeBarButton;

// What a chart's areas ask of the widget that shows the chart (BRChartView implements it): its
// host services (cursor, drags, menus at a point), whether its window is the key window, and
// accessory popovers at a scope-bar button. Rectangles are in the view's points (y up), which are
// the main area's coordinates.
//
// Lifetime: the main area holds a plain pointer that the view clears before it dies; without a
// host the main area answers with a stand-in on which everything does nothing (window not key).
// Main thread only.
class BRChartHost {
public:
    // The type under which the chart drags its series buttons.
    static const QString kChartSeriesPasteboardType;

    virtual ~BRChartHost() = default;
    virtual platform::HostServices& hostServices() = 0;
    virtual bool isWindowKey() const = 0;
    // Opens the accessory popover of series for area's scope-bar button at anchor (the button's
    // rectangle); alternate asks for the series' alternate content. False when none opened.
    virtual bool displayAccessoryWindow(BRChartArea& area, const std::shared_ptr<BRChartSeries>& series,
                                        const std::shared_ptr<BRScopeBarButton>& button, const platform::Rect& anchor,
                                        bool alternate) = 0;
    // Closes area's open accessory popover, if any; the host tells the area once it has closed
    // (BRChartArea::accessoryWindowDidClose).
    virtual void closeAccessoryWindow(BRChartArea& area) = 0;
    // After any layout pass of the area tree: the tree's shape (and so the least height at which
    // every series stays readable) may have changed.
    virtual void areaTreeDidLayOut() {}
};
