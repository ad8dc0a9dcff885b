#pragma once

#include "BRFramework/chart/series/BRChartSeries.h"

#include <limits>
#include <memory>
#include <vector>

namespace charttest {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A point of one value per number given, one unit wide, standing for source samples
// [10 * index, 10 * index + 9].
inline BRChartPoint point(std::vector<double> values, double units = 1.0, int64_t sourceIndex = 0)
{
    return BRChartPoint(QString(), values, units, sourceIndex * 10, sourceIndex * 10 + 9, std::nullopt);
}

// A series of one-value points, one unit each, point i standing for samples 10 i ... 10 i + 9.
inline std::shared_ptr<BRChartSeries> series(const std::vector<double>& values,
                                             BRChartDisplayType type = BRChartDisplayTypeLine)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(type);
    for (size_t i = 0; i < values.size(); ++i) s->addPoint(point({values[i]}, 1.0, int64_t(i)));
    return s;
}

inline std::vector<int64_t> visibleIndexes(const BRChartSeries& s)
{
    std::vector<int64_t> visible;
    for (const auto& p : s.pointsData())
        if (p.visible()) visible.push_back(p.pointIndex());
    return visible;
}

} // namespace charttest
