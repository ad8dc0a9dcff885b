#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "src/core/model/Activity.h"

#include <QRectF>
#include <cstdint>
#include <QString>
#include <memory>
#include <vector>

class BRShapeWindowController;
class TrackPointMarker;

// What the other controllers of the window ask of its popovers: the browsing controller closes the
// sticky popover when the selection or the shown view changes and opens the map's segment and marker
// popovers; the search opens its sheets through the same anchoring. The popovers controller
// (KesaWindowPopovers) does it; the window frame puts it in the context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers. Main thread only.
class KesaWindowPopoverRequests {
public:
    // Shows controller's popover pointing where the command's rule says: the activities' tile, row
    // or calendar item, a toolbar item, or the map's clicked place.
    virtual void showAuxiliaryWindowWithController(const std::shared_ptr<BRShapeWindowController>& controller,
                                                   const std::vector<ActivityPtr>& activities,
                                                   const QString& command) = 0;
    virtual void notifyActivityControllersToClose() = 0;
    // The known segment of segmentId (nothing for another id), and a user marker on a track point,
    // each in its popover.
    virtual void editSegmentWithId(const QString& segmentId, const BRMapCoordinatePtr& coordinate) = 0;
    virtual void editTrackPointMarker(const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                                      const QRectF& mapLocation) = 0;

protected:
    ~KesaWindowPopoverRequests() = default;
};
