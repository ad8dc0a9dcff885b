/*
 * Computes the in-between value of a layer property at fraction t. interpolateLayerValue settles
 * the exact ends first, then mixes two values of one kind, then treats a colour against no value,
 * and otherwise switches from one value to the other at t = 1. It keeps no state, so the result
 * depends on the arguments alone.
 */
#include "platform/layers/LayerValue.h"

namespace platform {

namespace {

// t is not clamped, so an overshooting curve runs past the end: 10 to 20 at t = 1.2 gives 22.
double mix(double a, double b, double t) { return a + (b - a) * t; }

Color mixColors(const Color& a, const Color& b, double t)
{
    return Color::calibratedRGB(mix(a.redComponent(), b.redComponent(), t),
                                mix(a.greenComponent(), b.greenComponent(), t),
                                mix(a.blueComponent(), b.blueComponent(), t),
                                mix(a.alphaComponent(), b.alphaComponent(), t));
}

} // namespace

LayerValue interpolateLayerValue(const LayerValue& from, const LayerValue& to, double t)
{
    // The ends come back free of rounding, and a monostate end stays monostate instead of becoming
    // a transparent colour.
    if (t == 0.0) return from;
    if (t == 1.0) return to;
    if (from.index() == to.index()) {
        if (auto* a = std::get_if<double>(&from)) return mix(*a, std::get<double>(to), t);
        if (auto* a = std::get_if<Point>(&from)) {
            const Point& b = std::get<Point>(to);
            return Point{mix(a->x, b.x, t), mix(a->y, b.y, t)};
        }
        if (auto* a = std::get_if<Rect>(&from)) {
            const Rect& b = std::get<Rect>(to);
            return Rect(mix(a->origin.x, b.origin.x, t), mix(a->origin.y, b.origin.y, t),
                        mix(a->size.width, b.size.width, t), mix(a->size.height, b.size.height, t));
        }
        if (auto* a = std::get_if<Transform3D>(&from))
            return Transform3D::interpolate(*a, std::get<Transform3D>(to), t);
        if (auto* a = std::get_if<Color>(&from)) return mixColors(*a, std::get<Color>(to), t);
        // Only monostate on both sides gets here, so either answer is the same.
        return t < 1.0 ? from : to;
    }
    // A colour appearing or disappearing fades through its own transparent version.
    if (std::holds_alternative<std::monostate>(from) && std::holds_alternative<Color>(to)) {
        const Color& c = std::get<Color>(to);
        return mixColors(c.withAlphaComponent(0.0), c, t);
    }
    // An opaque colour has alpha 0.75 at t = 0.25.
    if (std::holds_alternative<Color>(from) && std::holds_alternative<std::monostate>(to)) {
        const Color& c = std::get<Color>(from);
        return mixColors(c, c.withAlphaComponent(0.0), t);
    }
    return t < 1.0 ? from : to;
}

} // namespace platform
