#pragma once

#include "BRFramework/controls/BRShapeWindowGeometry.h"
#include "platform/foundation/values/Geometry.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// Where the document window's popovers point and how they behave, without widgets: the anchor of
// a set of activities (the first one a browsing view can point at, else a point near the middle of
// the browser), the anchors of the toolbar items and of a clicked map place, the anchor mode, the
// preferred edge and whether the popover stays open when it loses key status (the sticky kinds).
//
// Rectangles are in the main window's widget coordinates (y down, as the browsing views answer
// their anchors and as BRShapeWindowController takes them). Pure functions.
namespace KesaPopoverRules {

// The kinds of popover the window opens; the window tells which one a controller is.
enum class Kind {
    ActivityDetails,
    ActivityLaps,
    ActivityLapDetails,
    AthleteDetails,
    ActivityOptions,
    ActivityTypes,
    ActivityEquipment,
    WeatherDetails,
    SegmentDetails,
    EventDetails,
    SearchFilter,
    TrackPointMarker,
};

// The commands (as the responder chain names them) whose anchors differ from an activity's.
namespace Commands {
inline const QString& editCurrentActivity = KesaCommandNames::editCurrentActivity;
inline const QString showAthleteDetails = QStringLiteral("showAthleteDetails");
inline const QString searchFieldSearchButtonClicked = QStringLiteral("searchFieldSearchButtonClicked");
inline const QString showCurrentCoordinateWeather = QStringLiteral("showCurrentCoordinateWeather");
inline const QString showSegmentDetails = QStringLiteral("showSegmentDetails");
} // namespace Commands

// Activity details, laps, lap details and athlete details stay open when they lose key status;
// the window keeps at most one of them.
bool isSticky(Kind kind);

// The laps command opens the lap details form when the application setting and the Alt key
// disagree, else the laps grid.
bool opensLapDetails(bool showLapDetailsSetting, bool altHeld);

// What a browsing view answers for one activity: the zero rectangle when it cannot point at it.
struct ActivityAnchor {
    platform::Rect frame;
    bool primaryAnchorNotAvailable = false;
    QImage image;
    platform::Size imageOffset;
};

// A point near the middle of the browser: a rectangle wider than 100 points moves its x right by
// trunc((width - 100) / 2) and loses its width; one higher than 20 points moves its y by
// trunc((height - 20) / 2) and loses its height.
platform::Rect browserMiddle(const platform::Rect& browserBounds);

// The first answer of `anchorAt` (asked for indexes 0 .. count - 1, in order) that is not the zero
// rectangle, with its flag, image and offset; when none is, the browser's middle with a clear flag,
// no image and zero offset.
ActivityAnchor anchorForActivities(size_t count, const std::function<ActivityAnchor(size_t)>& anchorAt,
                                   const platform::Rect& browserBounds);

// A toolbar item's view: its bounds in its own window's coordinates and, when that window is not
// the main window, how far that window's origin lies below the main window's (y difference).
struct ToolbarView {
    platform::Rect bounds;
    double windowOriginDifferenceY = 0;
};

// The anchor of a popover hanging from the toolbar: the first view present of the item's own view,
// the window-features switch and the action pop-up, moved into the main window and grown by 15
// points above and below; the zero rectangle when none is present.
platform::Rect toolbarAnchor(const std::optional<ToolbarView>& itemView, const std::optional<ToolbarView>& windowFeatures,
                             const std::optional<ToolbarView>& actionPopup);

// What the window knows when it opens a popover.
struct Request {
    Kind kind = Kind::ActivityDetails;
    QString command;
    // Given when the popover is about activities (anchorForActivities of them).
    std::optional<ActivityAnchor> activities;
    // The browser shows the list or the segments.
    bool listOrSegmentsDisplay = false;
    // For the toolbar commands (athlete, search): toolbarAnchor of their views.
    platform::Rect toolbarAnchor;
    // For the map's commands (coordinate weather, segment): the clicked place's frame of the map's
    // context info, when it holds one.
    std::optional<platform::Rect> mapContextFrame;
    // The frame a popover of another command was made with (the marker popover's place on the
    // map); the zero rectangle when none.
    platform::Rect ownAnchor;
};

// How the popover is set up, applied in this order: anchor edge, anchor frame, image, image offset,
// autoreleases when closed (always), closes when losing key, anchor mode, no round anchor border,
// centre tip.
struct PopoverSetup {
    BRRectEdge preferredEdge = BRRectEdge::MinY;
    platform::Rect anchorFrame;
    QImage anchorImage;
    platform::Size anchorImageOffset;
    bool closesWhenLosingKey = true;
    BRShapeAnchorMode anchorMode = BRShapeAnchorMode::Tab;
    bool centerTip = false;
    bool sticky = false;
    bool toolbarAnchored = false;
};

PopoverSetup setupFor(const Request& request);

// The preferred edge of a popover anchored in the browser in tab mode, by kind: right of the
// anchor for details, options and types, above it for weather and segments, below for the rest.
BRRectEdge preferredEdgeForKind(Kind kind);

} // namespace KesaPopoverRules
