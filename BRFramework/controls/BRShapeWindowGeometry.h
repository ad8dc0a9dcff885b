#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/layers/TimingFunction.h"

#include <optional>
#include <vector>

// The geometry of popovers (shape windows), without any widget: the bubble outline, the anchor
// area, the window frame with the side of the anchor it opens on, where the client view sits and
// the steps of the reveal animation.
//
// Coordinates are those of the parent window's content, origin at the bottom left, y up; the
// boundary a popover must keep to is that content rectangle. Plain functions of their arguments;
// any thread.

// The side of the anchor rectangle the popover lies on.
enum class BRRectEdge : int {
    MinX = 0, // the popover stands left of the anchor
    MinY = 1, // below it
    MaxX = 2, // right of it
    MaxY = 3, // above it
};

// Whether the bubble grows a tab around the anchor (a button that reads as part of the popover) or
// points at it with a small rounded tip.
enum class BRShapeAnchorMode : int { Tab = 0, Tip = 1 };

BRRectEdge BROppositeEdge(BRRectEdge edge);
// True for MinY and MaxY: the popover hangs below or above its anchor.
bool BRIsHorizontalEdge(BRRectEdge edge);

// What shapes the bubble besides its bounds and anchor.
struct BRShapeBubbleStyle {
    BRShapeAnchorMode anchorMode = BRShapeAnchorMode::Tab;
    double roundAnchorRadius = 0.0;     // tab corner radius when above 0 (else 3)
    bool drawsRoundAnchorBorder = false; // tab corners of half the anchor height + 1
};

// The bubble for a window of `bounds` whose anchor area is `anchor` (both in the window's own
// coordinates): a body with corners of radius min(trunc(anchor height / 2), 7), joined on `edge`
// with a tab (concave fillets where it meets the body) or a tip with an apex rounded by radius 3.
// A tip bubble is drawn at least 84 wide and 54 deep (84 along the edge, 54 across it). Empty
// when the bounds have no area; an anchor without area gives a rectangle with corners of radius 10.
platform::BezierPath BRShapeBubblePath(const platform::Rect& bounds, const platform::Rect& anchor, BRRectEdge edge,
                                       const BRShapeBubbleStyle& style);

// The half-angle of a tip at `edge` over an anchor area of `anchor` size (radians).
double BRShapeTipHalfAngle(const platform::Size& anchor, BRRectEdge edge);

// Where a popover goes: its anchor rectangle, content size and options, and the rectangle it must
// keep to. A value; the member functions compute, they change nothing.
struct BRShapeWindowPlacement {
    platform::Rect anchorFrame;  // the anchor rectangle (a button, a point's surroundings)
    platform::Size contentSize;  // the client view's size
    platform::Rect boundary;     // the parent window's content rectangle
    BRShapeAnchorMode anchorMode = BRShapeAnchorMode::Tab;
    bool centerTip = false;
    BRRectEdge preferredEdge = BRRectEdge::MinY;

    // The anchor area's size: the anchor rectangle's in tab mode; in tip mode clamped to 28 × 18
    // along × across the edge.
    platform::Size windowAnchorSize(BRRectEdge edge) const;
    // The anchor area for `edge`: the anchor rectangle, or in tip mode the clamped area centred
    // across the edge at the anchor's side facing the window (never beyond the anchor's centre on
    // the max-x and max-y sides), its origin rounded to whole points.
    platform::Rect anchorFrameOnEdge(BRRectEdge edge) const;
    // The window size for `edge`: the content with 10 pt all round plus the anchor area and a 2-pt
    // gap on the anchor side.
    platform::Size windowContentSizeForEdge(BRRectEdge edge) const;

    // The frame on `edge`, tested only on the side facing away from the anchor unless `force`. A
    // frame that fails the test gives, with `canSwitchEdge`, the frame on the opposite edge (tested,
    // without switching further), else nullopt. `edgeOut` gets the edge last tried.
    std::optional<platform::Rect> fitWindowFrame(BRRectEdge edge, const platform::Rect& bounds, bool canSwitchEdge,
                                                 bool force, BRRectEdge& edgeOut) const;
    // How far the anchor area lies from the window's left (edges MinY, MaxY) or bottom side.
    platform::Size anchorBorderOffset(const platform::Rect& frame, BRRectEdge edge) const;
    // Slides the frame along the edge into the boundary as far as the room beside the anchor
    // allows; its size never changes, so a popover larger than the boundary stays partly outside.
    platform::Rect applyFrameShift(const platform::Rect& frame, const platform::Size& offset, BRRectEdge edge) const;

    struct Target {
        platform::Rect frame;
        BRRectEdge edge = BRRectEdge::MinY;
    };
    // The target frame and the edge that won: the preferred edge, its opposite, the other axis
    // (MaxX or MinY), its opposite, and last the preferred edge without any test.
    Target target() const;

    // Where the client view sits in a window on `edge` (window coordinates): 10 pt inside the body,
    // beside the anchor area.
    platform::Point clientViewOrigin(BRRectEdge edge) const;
    // The frame the reveal starts from: the anchor area on `edge`, moved 2 pt away from the tab side
    // (right for MinX and MaxX, up for MinY).
    platform::Rect zoomStartFrame(BRRectEdge edge) const;
};

// One step of a reveal: the window moves to `frame` while the clip container of the client view
// grows to `clipFrame` (window coordinates), over `duration` seconds paced by `timing`.
struct BRShapeRevealStep {
    platform::Rect frame;
    platform::Rect clipFrame;
    double duration = 0.0;
    platform::TimingFunction timing;
};

// The zoom-in from the start frame to `target` with the client view at `client` (window
// coordinates): d = diagonal / 4500 s. A tab reveals in one step of d on the curve (0.2, 0.8, 0.5,
// 0.95). A tip first grows over d / 5, ease-in, into the strip of the target on the tip's side
// beyond the client view with the clip still closed, then over d, ease-out, to the target.
std::vector<BRShapeRevealStep> BRShapeRevealSteps(const platform::Rect& target, const platform::Rect& client,
                                                  BRRectEdge edge, BRShapeAnchorMode mode);

// The other animations' times (seconds).
inline constexpr double kBRShapeFadeInDuration = 0.35;
inline constexpr double kBRShapeFadeOutDuration = 0.15;
inline constexpr double kBRShapeZoomOutDuration = 0.1;
