#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"

#include <optional>

// Shapes of markers, chart bars, buttons and map arrows that the plain path does not offer. All
// coordinates are in the drawing's own units; "flipped" means a coordinate system whose y axis
// points down. Arcs turn in degrees (see BezierPath::appendArc). Pure functions.

// One line segment.
platform::BezierPath bezierPathWithLineFrom(platform::Point from, platform::Point to);
// Three sides of the rectangle without the bottom edge: up the left side, across the top, down
// the right side.
platform::BezierPath bezierPathWithOpenBottomRect(const platform::Rect& rect);

// Appends a rectangle's outline with two rounded corners and the fourth side left open. Not
// flipped and a height of 0 or more: an inverted U from yStartOffset above the bottom-left corner,
// over the rounded top corners, down to yEndOffset above the bottom-right corner; a negative height
// hangs the U downwards. Flipped: the rounded corners are at the rectangle's origin side and the
// offsets count from the far edge (y + height). A radius of 0 gives straight corners.
void appendOpenRoundRectCurve(platform::BezierPath& path, const platform::Rect& rect, double radius,
                              double yStartOffset, double yEndOffset, bool flipped);
platform::BezierPath bezierPathWithOpenRoundRectCurve(const platform::Rect& rect, double radius, double yStartOffset,
                                                      double yEndOffset, bool flipped);
// The open outline with its rounded corners on the rectangle's origin side (a U shape).
platform::BezierPath bezierPathWithOpenRoundRectReversedCurve(const platform::Rect& rect, double radius,
                                                              double yStartOffset, double yEndOffset);
// The open outline closed by one smooth curve from its end back to its start (glossy highlights).
platform::BezierPath bezierPathWithPlasticEffectRoundRect(const platform::Rect& rect, double radius,
                                                          double yStartOffset, double yEndOffset, bool flipped);
// A rectangle with a radius per corner: each at least 0, and all reduced alike so that two
// neighbouring corners fit within the shorter side.
platform::BezierPath bezierPathWithRoundedRect(const platform::Rect& rect, double topLeftRadius, double topRightRadius,
                                               double bottomLeftRadius, double bottomRightRadius);

// A five-point star with a point at the top (inner radius = innerRadiusRatio × radius) when
// 0 <= ratio < 1, else the regular pentagon of its outer points. alignY moves the centre so that
// the line between the two upper side points falls in the middle of a pixel row.
platform::BezierPath bezierPathWithFivePointStarCenteredAt(platform::Point center, double radius,
                                                           double innerRadiusRatio, bool alignY);
// The regular pentagram's ratio, (3 - sqrt 5) / 2, aligned.
platform::BezierPath bezierPathWithFivePointStarCenteredAt(platform::Point center, double radius);
// Ratio 1, not aligned.
platform::BezierPath bezierPathWithPentagonCenteredAt(platform::Point center, double radius);

// An arrowhead with its tip at end: barbs a quarter of the length to either side of start and a
// notch an eighth of the way from start towards the tip.
platform::BezierPath bezierPathWithArrowStartPoint(platform::Point start, platform::Point end);

// The path as a layer's shape takes it: the same elements, with the last subpath closed when a
// line or curve was added after the last close (a path of moves only stays open); nullopt for an
// empty path.
std::optional<platform::BezierPath> CGPath_BRFramework(const platform::BezierPath& path);
