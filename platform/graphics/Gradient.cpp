/*
 * Holds colour stops in ascending order of location and serves them as a single interpolated
 * colour or as Qt's stop list. The lookup walks neighbouring pairs and relies on that order, which
 * each constructor establishes.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <cmath>

namespace platform {

Gradient::Gradient(const Color& start, const Color& end) : m_stops{{start, 0.0}, {end, 1.0}} {}

Gradient::Gradient(std::vector<Color> colors)
{
    const size_t n = colors.size();
    for (size_t i = 0; i < n; ++i) {
        // Three colours land at 0, 0.5 and 1; a single one is put at 0, where n - 1 would divide
        // by zero.
        m_stops.emplace_back(colors[i], n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1));
    }
}

Gradient::Gradient(std::vector<std::pair<Color, double>> colorsAndLocations) : m_stops(std::move(colorsAndLocations))
{
    // NaN is replaced before the sort, whose comparison needs a consistent order.
    for (auto& stop : m_stops) stop.second = std::isnan(stop.second) ? 0.0 : std::clamp(stop.second, 0.0, 1.0);
    std::stable_sort(m_stops.begin(), m_stops.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

Color Gradient::interpolatedColorAtLocation(double location) const
{
    if (m_stops.empty()) return Color::calibratedWhite(0.0, 0.0);
    if (location <= m_stops.front().second) return m_stops.front().first;
    for (size_t i = 1; i < m_stops.size(); ++i) {
        const auto& [c0, l0] = m_stops[i - 1];
        const auto& [c1, l1] = m_stops[i];
        // Between stops at 0.2 and 0.6, location 0.3 blends a quarter of the way to c1.
        if (location <= l1) return l1 > l0 ? c0.blendedColor((location - l0) / (l1 - l0), c1) : c1;
    }
    // A NaN location also ends here, as it fails every comparison.
    return m_stops.back().first;
}

QGradientStops Gradient::toQGradientStops() const
{
    QGradientStops stops;
    stops.reserve(static_cast<qsizetype>(m_stops.size()));
    for (const auto& [color, location] : m_stops) stops.append({location, color.toQColor()});
    return stops;
}

} // namespace platform
