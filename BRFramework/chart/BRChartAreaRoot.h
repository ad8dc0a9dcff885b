#pragma once

#include "platform/input/PopupMenu.h"

#include <QImage>
#include <QString>
#include <memory>

class BRChartArea;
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
};
