#pragma once

// Seven made-up series of an hour's ride, one point a second (fewer for laps and zones): heart
// rate, speed, altitude, cadence, power, laps (bars) and time in zones (a pie). Shared by the
// chart_view demo and the chart view benchmark.
#include "BRFramework/chart/series/BRChartSeries.h"

#include <cmath>
#include <memory>
#include <vector>

namespace chartviewfixtures {

inline std::shared_ptr<BRChartSeries> makeSeries(const QString& id, const QString& unit, BRChartDisplayType type,
                                                 platform::Color colour)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setIdentifier(id);
    s->setTitle(id);
    s->setUnitLabel(unit);
    s->setDisplayType(type);
    s->setUnitValue(1.0);
    s->setChartColors({colour});
    return s;
}

// value(i) for i in [0, n), one unit each.
template <class F>
std::shared_ptr<BRChartSeries> sampled(const QString& id, const QString& unit, BRChartDisplayType type,
                                       platform::Color colour, int n, F value)
{
    auto s = makeSeries(id, unit, type, colour);
    for (int i = 0; i < n; ++i) s->addPoint(BRChartPoint(value(i), QString(), 1.0, i, i));
    return s;
}

// The seven series in the order a host adds them; samples: points of each line series.
inline std::vector<std::shared_ptr<BRChartSeries>> sevenSeries(int samples = 3600)
{
    using platform::Color;
    const double n = samples;
    std::vector<std::shared_ptr<BRChartSeries>> all;
    all.push_back(sampled("Heart Rate", "bpm", BRChartDisplayTypeLine, Color::calibratedRGB(0.85, 0.2, 0.2), samples,
                          [&](int i) { return 128 + 22 * std::sin(i * 6.0 / n) + 9 * std::sin(i * 0.05); }));
    all.push_back(sampled("Speed", "km/h", BRChartDisplayTypeLine, Color::calibratedRGB(0.2, 0.45, 0.85), samples,
                          [&](int i) { return 27 + 6 * std::sin(i * 9.0 / n) + 3 * std::sin(i * 0.11); }));
    all.push_back(sampled("Altitude", "m", BRChartDisplayTypeLine, Color::calibratedRGB(0.3, 0.6, 0.3), samples,
                          [&](int i) { return 420 + 160 * std::sin(i * 3.1 / n) + 20 * std::sin(i * 0.01); }));
    all.push_back(sampled("Cadence", "rpm", BRChartDisplayTypeDots, Color::calibratedRGB(0.9, 0.55, 0.1),
                          samples / 10, [&](int i) { return 86 + 8 * std::sin(i * 0.4) + 4 * std::sin(i * 1.7); }));
    all.push_back(sampled("Power", "W", BRChartDisplayTypeLine, Color::calibratedRGB(0.55, 0.3, 0.75), samples,
                          [&](int i) { return 210 + 70 * std::sin(i * 0.02) + 35 * std::sin(i * 0.37) - 40 * std::sin(i * 5.0 / n); }));
    auto laps = makeSeries("Laps", "min", BRChartDisplayTypeBar, Color::calibratedRGB(0.35, 0.55, 0.75));
    for (int i = 0; i < 12; ++i)
        laps->addPoint(BRChartPoint(4.5 + std::abs(std::sin(i * 0.9)), QString(), n / 12, i, i));
    all.push_back(laps);
    auto zones = makeSeries("Zones", "%", BRChartDisplayTypePie, Color::calibratedRGB(0.8, 0.3, 0.3));
    const Color zoneColours[] = {Color::calibratedRGB(0.6, 0.75, 0.9), Color::calibratedRGB(0.45, 0.75, 0.45),
                                 Color::calibratedRGB(0.95, 0.8, 0.3), Color::calibratedRGB(0.95, 0.55, 0.25),
                                 Color::calibratedRGB(0.85, 0.25, 0.25)};
    const double shares[] = {12, 31, 34, 17, 6};
    for (int i = 0; i < 5; ++i)
        zones->addPoint(BRChartPoint(shares[i], QStringLiteral("Zone %1").arg(i + 1), 1.0, i, i, zoneColours[i]));
    all.push_back(zones);
    return all;
}

} // namespace chartviewfixtures
