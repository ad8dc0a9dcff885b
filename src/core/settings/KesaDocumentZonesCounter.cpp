#include "src/core/settings/KesaDocumentZonesCounter.h"

#include <cmath>
#include <limits>

void KesaDocumentZonesCounter::addUnits(double units, int64_t zoneIndex, bool negative)
{
    for (auto& counter : m_counters) {
        if (counter.zoneIndex == zoneIndex && counter.negative == negative) {
            counter.units += units;
            return;
        }
    }
    m_counters.push_back({zoneIndex, units, negative});
}

double KesaDocumentZonesCounter::sumOfUnits() const
{
    double sum = 0.0;
    for (const auto& counter : m_counters)
        if (!std::isnan(counter.units)) sum += counter.units;
    return sum;
}

double KesaDocumentZonesCounter::unitsInZoneWithIndex(int64_t zoneIndex, bool negative) const
{
    for (const auto& counter : m_counters)
        if (counter.zoneIndex == zoneIndex && counter.negative == negative) return counter.units;
    return std::numeric_limits<double>::quiet_NaN();
}
