/*
 * Sorts selected values by their object type, finds the activity behind a list row, and works out
 * menu item states and popover rectangles. The results are computed from the arguments alone, and
 * rowSquare builds on visiblePart.
 */
#include "src/presentation/browsing/BrowsingSelection.h"

#include <algorithm>

BrowsingSelection BrowsingSelection::split(const platform::ValueArray& objects)
{
    BrowsingSelection selection;
    for (const platform::Value& object : objects) {
        // The first cast that succeeds takes the object, so it lands in one list at most.
        if (auto activity = object.toObject<Activity>()) selection.activities.push_back(std::move(activity));
        else if (auto lap = object.toObject<LapMetrics>()) selection.laps.push_back(std::move(lap));
        else if (auto event = object.toObject<KesaEvent>()) selection.events.push_back(std::move(event));
    }
    return selection;
}

platform::ValueArray BrowsingSelection::activityValues() const
{
    platform::ValueArray values;
    values.reserve(activities.size());
    for (const ActivityPtr& activity : activities) values.push_back(platform::Value(activity));
    return values;
}

ActivityPtr activityOfRowObject(const platform::Value& object)
{
    if (auto activity = object.toObject<Activity>()) return activity;
    if (auto lap = object.toObject<LapMetrics>()) {
        // The cast gives null for a lap without an owner or with an owner of another type.
        // shared_from_this joins the existing ownership, so the activity must already be held by a
        // shared pointer.
        if (auto* owner = dynamic_cast<Activity*>(lap->activity()))
            return std::static_pointer_cast<Activity>(owner->shared_from_this());
    }
    return nullptr;
}

EquipmentMenuItemState equipmentMenuItemState(bool retired, bool assigned) { return {assigned, !(retired && assigned)}; }

namespace BrowsingAnchors {

platform::Rect visiblePart(const platform::Rect& rect, const platform::Rect& viewBounds)
{
    const platform::Rect part = rect.intersection(viewBounds);
    return part.isEmpty() ? platform::Rect() : part;
}

platform::Rect rowSquare(const platform::Rect& row, const platform::Rect& viewBounds)
{
    const platform::Rect visible = visiblePart(row, viewBounds);
    if (visible.isEmpty()) return {};
    // A visible part of 300 by 20 at (0, 0) gives side 20 at (140, 0). A row scrolled half out
    // gives a smaller square.
    const double side = std::min(visible.width(), visible.height());
    return {visible.midX() - side / 2, visible.midY() - side / 2, side, side};
}

} // namespace BrowsingAnchors
