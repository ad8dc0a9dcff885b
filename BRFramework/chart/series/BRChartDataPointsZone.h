#pragma once

#include "platform/graphics/Color.h"

#include <QString>
#include <optional>

// A value band drawn behind a series, up to its upper bound.
struct BRChartDataPointsZone {
    QString name;
    std::optional<platform::Color> color;
    double maxValue = 0.0;

    BRChartDataPointsZone() = default;
    BRChartDataPointsZone(const QString& name, std::optional<platform::Color> color, double maxValue)
        : name(name), color(std::move(color)), maxValue(maxValue)
    {
    }
};
