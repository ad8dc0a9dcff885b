#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/Geometry.h"

#include <memory>
#include <vector>

class BRMapController;

// What the map's host learns of clicks. Called on the main thread; not retained by the controller.
class BRMapInteractionDelegate {
public:
    virtual ~BRMapInteractionDelegate() = default;
    // A click on the map itself (no drag, no control, no place); point in the view (y up).
    virtual void mapControllerDidClickOnCoordinate(BRMapController& controller, const BRMapCoordinatePtr& coordinate,
                                                   platform::Point pointInView) = 0;
    // The represented objects of the clicked place, or of every place of its cluster.
    virtual void mapControllerDidClickOnPlaces(BRMapController& controller,
                                               const std::vector<std::shared_ptr<void>>& representedObjects) = 0;
    virtual void mapControllerDidDoubleClickOnPlaces(BRMapController& controller,
                                                     const std::vector<std::shared_ptr<void>>& representedObjects) = 0;
    virtual void mapControllerDidClickOnNavigationButton(BRMapController& controller) = 0;
};

// What the controller asks of the view that shows it. Not retained; the view clears itself from
// the controller (setOwnerView(nullptr)) before it goes.
class BRMapOwnerView {
public:
    virtual ~BRMapOwnerView() = default;
    // Opens the configuration popover anchored at rect (view coordinates, y up).
    virtual void displayAccessoryWindowWithAnchor(const platform::Rect& anchor) = 0;
};
