#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QGradientStops>
#include <utility>
#include <vector>

namespace platform {

// A linear colour gradient: colours at locations 0 to 1 along the gradient's axis. A plain value;
// GraphicsContext draws it.
class Gradient {
public:
    // Two colours at 0 and 1.
    Gradient(const Color& start, const Color& end);
    // Colours spread evenly from 0 to 1 (one colour: a flat gradient).
    explicit Gradient(std::vector<Color> colors);
    // Colours at the given locations (clamped to 0...1, ordered by location; equal ones keep their order).
    explicit Gradient(std::vector<std::pair<Color, double>> colorsAndLocations);

    int numberOfColorStops() const { return static_cast<int>(m_stops.size()); }
    const std::vector<std::pair<Color, double>>& stops() const { return m_stops; }
    // The colour at a location, interpolated component-wise between neighbouring stops.
    Color interpolatedColorAtLocation(double location) const;

    QGradientStops toQGradientStops() const;

private:
    std::vector<std::pair<Color, double>> m_stops;
};

} // namespace platform
