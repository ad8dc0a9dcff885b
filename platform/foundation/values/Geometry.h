#pragma once

#include <algorithm>

namespace platform {

// Drawing geometry in the program's coordinate convention: y grows upwards, so a rectangle's
// origin is its bottom-left corner and minY its bottom edge. The flip to the screen's y-down
// happens once, where a layer tree is hosted.

// Rectangle edges, numbered as stored: left, bottom, right, top.
enum RectEdge : int { RectEdgeMinX = 0, RectEdgeMinY = 1, RectEdgeMaxX = 2, RectEdgeMaxY = 3 };

// Point and Size have constructors rather than being aggregates so that Point(x, y) also compiles
// where parenthesised aggregate initialisation is not supported (the fuzzing compiler).
struct Point {
    double x = 0.0;
    double y = 0.0;

    constexpr Point() = default;
    constexpr Point(double px, double py) : x(px), y(py) {}

    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}

    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    constexpr bool operator==(const Rect&) const = default;

    // Edges and centre of the rectangle as stored (no standardising of negative sizes).
    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width * 0.5; }
    constexpr double midY() const { return origin.y + size.height * 0.5; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }

    // A rectangle without area (a side of zero or below) is empty.
    constexpr bool isEmpty() const { return !(size.width > 0.0) || !(size.height > 0.0); }

    // Moves every edge inwards by dx and dy (outwards for negative values).
    constexpr Rect insetBy(double dx, double dy) const
    {
        return Rect(origin.x + dx, origin.y + dy, size.width - 2.0 * dx, size.height - 2.0 * dy);
    }
    constexpr Rect offsetBy(double dx, double dy) const
    {
        return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
    }

    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr Rect unionWith(const Rect& other) const
    {
        if (isEmpty()) return other.isEmpty() ? Rect() : other;
        if (other.isEmpty()) return *this;
        double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
        double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    // The common area; the zero rectangle when the two do not overlap.
    constexpr Rect intersection(const Rect& other) const
    {
        double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
        double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
        if (!(x1 > x0) || !(y1 > y0)) return Rect();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    constexpr bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

    // Half-open: a point on the min edges is inside, on the max edges outside.
    constexpr bool contains(Point p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    // A non-empty rectangle lying wholly inside this one (edges may coincide).
    constexpr bool contains(const Rect& other) const
    {
        return !isEmpty() && !other.isEmpty() && other.minX() >= minX() && other.maxX() <= maxX()
            && other.minY() >= minY() && other.maxY() <= maxY();
    }
};

} // namespace platform
