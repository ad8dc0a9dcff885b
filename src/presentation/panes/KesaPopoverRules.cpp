/*
 * Works out where a popover is anchored and how it behaves, from plain values and without keeping
 * state. setupFor makes the decision from a Request that already carries its candidate anchors;
 * anchorForActivities and toolbarAnchor compute anchors of that sort, with browserMiddle as the
 * fallback for activities. The tables by kind supply stickiness and, for some popovers, the edge.
 */
#include "src/presentation/panes/KesaPopoverRules.h"

#include <cmath>

namespace KesaPopoverRules {

bool isSticky(Kind kind)
{
    switch (kind) {
    case Kind::ActivityDetails:
    case Kind::ActivityLaps:
    case Kind::ActivityLapDetails:
    case Kind::AthleteDetails: return true;
    default: return false;
    }
}

bool opensLapDetails(bool showLapDetailsSetting, bool altHeld)
{
    // Alt inverts the setting: when it is on, holding Alt gives false; when it is off, holding Alt
    // gives true.
    return showLapDetailsSetting != altHeld;
}

platform::Rect browserMiddle(const platform::Rect& bounds)
{
    platform::Rect middle = bounds;
    // Each axis is handled alone, and the origin moves before the size is zeroed because the shift
    // needs the old size. A width of 301 at x 10 gives x 110 (100.5 truncated) and width 0; a
    // width of 100 or less stays as it is.
    if (middle.width() > 100) {
        middle.origin.x += std::trunc((middle.width() - 100) * 0.5);
        middle.size.width = 0;
    }
    if (middle.height() > 20) {
        middle.origin.y += std::trunc((middle.height() - 20) * 0.5);
        middle.size.height = 0;
    }
    return middle;
}

ActivityAnchor anchorForActivities(size_t count, const std::function<ActivityAnchor(size_t)>& anchorAt,
                                   const platform::Rect& browserBounds)
{
    for (size_t i = 0; i < count; ++i) {
        ActivityAnchor anchor = anchorAt(i);
        // A default rectangle means the activity has no anchor; the first other frame wins and
        // later activities are not asked.
        if (anchor.frame != platform::Rect()) return anchor;
    }
    ActivityAnchor middle;
    middle.frame = browserMiddle(browserBounds);
    return middle;
}

platform::Rect toolbarAnchor(const std::optional<ToolbarView>& itemView, const std::optional<ToolbarView>& windowFeatures,
                             const std::optional<ToolbarView>& actionPopup)
{
    const std::optional<ToolbarView>& view = itemView ? itemView : windowFeatures ? windowFeatures : actionPopup;
    if (!view) return {};
    // The negative inset enlarges the rectangle by 15 at top and bottom, so a height of 22 becomes
    // 52.
    return view->bounds.offsetBy(0, view->windowOriginDifferenceY).insetBy(0, -15);
}

BRRectEdge preferredEdgeForKind(Kind kind)
{
    switch (kind) {
    case Kind::ActivityDetails:
    case Kind::ActivityOptions:
    case Kind::ActivityTypes: return BRRectEdge::MaxX;
    case Kind::WeatherDetails:
    case Kind::SegmentDetails: return BRRectEdge::MaxY;
    default: return BRRectEdge::MinY;
    }
}

PopoverSetup setupFor(const Request& request)
{
    PopoverSetup setup;
    bool primaryAnchorNotAvailable = false;
    bool tip = false;
    // Activities take precedence over the command, which picks the anchor only when there are
    // none.
    if (request.activities) {
        setup.anchorFrame = request.activities->frame;
        setup.anchorImage = request.activities->image;
        setup.anchorImageOffset = request.activities->imageOffset;
        primaryAnchorNotAvailable = request.activities->primaryAnchorNotAvailable;
    } else if (request.command == Commands::showAthleteDetails || request.command == Commands::searchFieldSearchButtonClicked) {
        setup.anchorFrame = request.toolbarAnchor;
        setup.toolbarAnchored = true;
        tip = true;
        setup.centerTip = true;
    } else if (request.command == Commands::showCurrentCoordinateWeather || request.command == Commands::showSegmentDetails) {
        setup.anchorFrame = request.mapContextFrame.value_or(platform::Rect());
        tip = true;
        setup.centerTip = true;
    } else {
        setup.anchorFrame = request.ownAnchor;
    }
    // Without activities the shape is always a tip. Tab remains only for activities with their
    // primary anchor available, outside the list or segments display and for commands other than
    // editCurrentActivity.
    if (request.listOrSegmentsDisplay || primaryAnchorNotAvailable || !request.activities
        || request.command == Commands::editCurrentActivity)
        tip = true;
    setup.anchorMode = tip ? BRShapeAnchorMode::Tip : BRShapeAnchorMode::Tab;
    setup.sticky = isSticky(request.kind);
    setup.closesWhenLosingKey = !setup.sticky;
    // The order matters: toolbar popovers are tips too and would otherwise get MaxX. The edge by
    // kind therefore counts only for Tab popovers.
    if (setup.toolbarAnchored) setup.preferredEdge = BRRectEdge::MinY;
    else if (tip) setup.preferredEdge = BRRectEdge::MaxX;
    else setup.preferredEdge = preferredEdgeForKind(request.kind);
    return setup;
}

} // namespace KesaPopoverRules
