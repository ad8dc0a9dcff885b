#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/store/collections/KesaEvent.h"

#include <vector>

// A browsing view's selected objects sorted by kind, each kind in selection order: activities, laps
// and calendar events; other values are left out.
struct BrowsingSelection {
    std::vector<ActivityPtr> activities;
    std::vector<LapMetricsPtr> laps;
    std::vector<KesaEventPtr> events;

    static BrowsingSelection split(const platform::ValueArray& objects);
    // Activities and events together (the calendar edits and deletes neither then).
    bool isMixed() const { return !activities.empty() && !events.empty(); }
    bool isEmpty() const { return activities.empty() && laps.empty() && events.empty(); }
    // What the list reports: a selected lap wins over activities (the map and chart show that lap).
    bool reportsLap() const { return !laps.empty(); }
    platform::ValueArray activityValues() const;
};

// The activity a list row stands for: the activity itself, or a lap's activity; null otherwise.
ActivityPtr activityOfRowObject(const platform::Value& object);

// An item of the list's equipment menu: checked when the equipment is assigned to the activity; a
// retired equipment can no longer be chosen, so it is disabled when assigned (it can only stay) and
// enabled when not (choosing it assigns it anyway, as a correction of old data).
struct EquipmentMenuItemState {
    bool checked = false;
    bool enabled = true;
    bool operator==(const EquipmentMenuItemState&) const = default;
};
EquipmentMenuItemState equipmentMenuItemState(bool retired, bool assigned);

// Popover anchors of the browsing views, in the view's coordinates.
namespace BrowsingAnchors {

// The part of an item's rectangle the view shows: the intersection with the view's bounds, or the
// zero rectangle when nothing of it is visible (the window controller then anchors elsewhere).
platform::Rect visiblePart(const platform::Rect& rect, const platform::Rect& viewBounds);
// A list row's anchor: the visible part of the row inset to a square of the row's height, centred;
// the zero rectangle when the row is not visible.
platform::Rect rowSquare(const platform::Rect& row, const platform::Rect& viewBounds);

} // namespace BrowsingAnchors
