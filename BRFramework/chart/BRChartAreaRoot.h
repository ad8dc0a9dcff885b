#pragma once

#include "platform/input/PopupMenu.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class BRChartArea;
class BRChartHost;
class BRChartSeries;

// What the areas of a chart's tree ask of its root, the main area (BRChartMainArea), which
// implements it: the areas know the root only through this, so that the area and the main area
// do not include each other. Main thread only.
class BRChartAreaRoot {
public:
    virtual ~BRChartAreaRoot() = default;
    // The root as an area (its layer is the chart's layer).
    virtual BRChartArea& rootArea() = 0;
    // area leaves the tree or is cleared: every reference the root keeps to it or inside it goes.
    virtual void willDeleteArea(BRChartArea* area) = 0;
    // The first series of the chart with the identifier.
    virtual std::shared_ptr<BRChartSeries> seriesWithId(const QString& identifier) const = 0;
    // The tool button every scope bar made afterwards starts with, when the menu is set.
    virtual const platform::PopupMenuPtr& toolButtonMenu() const = 0;
    virtual const QString& toolButtonTitle() const = 0;
    virtual const QImage& toolButtonImage() const = 0;
    // The chart's series list.
    virtual const std::vector<std::shared_ptr<BRChartSeries>>& data() const = 0;
    // Tells this chart from every other chart of the running process (never reused).
    virtual uint64_t chartIdentity() const = 0;
    // The widget showing the chart, or a stand-in that does nothing.
    virtual BRChartHost& chartHost() const = 0;
    // The drag of a series button has ended: a drop recorded for it is carried out on the next
    // turn of the main loop.
    virtual void seriesDragEnded() = 0;
    // The area whose scope-bar menu is open, or null.
    virtual void setMenuArea(BRChartArea* area) = 0;
    // Carousel mode: series, added to a leaf, goes into the carousel after that leaf's first series.
    virtual void addCarouselSeries(const std::shared_ptr<BRChartSeries>& series, const BRChartSeries* after) = 0;
    // A carousel rotation's slide has ended at timestamp (seconds on the interface clock).
    virtual void carouselRotationDidEnd(double timestamp) = 0;
    // A saved layout placed series in leaf (in carousel mode it joins the carousel).
    virtual void restoredLayoutForDisplayControllersContainedInArea(BRChartArea& leaf) = 0;
};
