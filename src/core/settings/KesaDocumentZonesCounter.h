#pragma once

#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include <cstdint>
#include <memory>
#include <vector>

// The units (seconds or metres) counted in one zone, on the positive or the negative side.
struct KesaDocumentZoneCounter {
    int64_t zoneIndex = 0;
    double units = 0.0;
    bool negative = false;
};

// Seconds or metres of activities counted per zone for one chart basis and chart type. A zone's
// counter is made on the first units added to it; a negative counter is a separate one (the
// downhill side of mirrored gradient zones). Gear distributions count per gear combination
// (chainring teeth x 1000 + sprocket teeth).
class KesaDocumentZonesCounter {
public:
    KesaDocumentZonesCounter(KesaChartBasis basis, KLChartType type) : m_basis(basis), m_type(type) {}
    static std::shared_ptr<KesaDocumentZonesCounter> initWithBasis(KesaChartBasis basis, KLChartType type)
    {
        return std::make_shared<KesaDocumentZonesCounter>(basis, type);
    }

    KesaChartBasis basis() const { return m_basis; }
    KLChartType type() const { return m_type; }

    void addUnits(double units, int64_t zoneIndex, bool negative);
    // The units of every counter, those holding NaN left out; 0 for an empty counter.
    double sumOfUnits() const;
    // NaN when nothing was ever added to that counter.
    double unitsInZoneWithIndex(int64_t zoneIndex, bool negative) const;
    // In the order the counters were made.
    const std::vector<KesaDocumentZoneCounter>& allCounters() const { return m_counters; }

private:
    KesaChartBasis m_basis;
    KLChartType m_type;
    // A handful of zones (or gears): a flat list beats any map here.
    std::vector<KesaDocumentZoneCounter> m_counters;
};

using KesaDocumentZonesCounterPtr = std::shared_ptr<KesaDocumentZonesCounter>;
