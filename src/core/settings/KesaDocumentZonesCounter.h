#pragma once

#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaDocumentZoneCounter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Seconds or metres of activities counted per zone for one chart basis and chart type: the
// distribution charts of one activity, and per activity in the document's zones distribution
// index. A zone's counter is made on the first units added to it; the negative side of a zone (the
// downhill side of mirrored gradient zones) is a counter of its own under key index + 1000.
// Gear distributions count per gear combination (chainring teeth x 1000 + sprocket teeth).
//
// In memory the counters are keyed by integers; the stored form keys its dictionary by numbers
// too (the archive writes and reads them at its edge).
class KesaDocumentZonesCounter : public platform::Object {
public:
    static constexpr int64_t kNegativeKeyOffset = 1000;

    KesaDocumentZonesCounter() = default;
    KesaDocumentZonesCounter(KesaChartBasis basis, KLChartType type) : m_basis(basis), m_type(type) {}
    static std::shared_ptr<KesaDocumentZonesCounter> initWithBasis(KesaChartBasis basis, KLChartType type)
    {
        return std::make_shared<KesaDocumentZonesCounter>(basis, type);
    }
    const char* className() const override { return "KesaDocumentZonesCounter"; }

    KesaChartBasis chartBasis() const { return m_basis; }
    KLChartType chartType() const { return m_type; }
    // By key (keyForZoneIndex).
    const std::map<int64_t, KesaDocumentZoneCounterPtr>& counters() const { return m_counters; }

    static int64_t keyForZoneIndex(int64_t zoneIndex, bool negative)
    {
        return negative ? zoneIndex + kNegativeKeyOffset : zoneIndex;
    }
    // The counter of that zone and side; made and entered when missing and shouldCreate is set.
    KesaDocumentZoneCounterPtr counterForZoneIndex(int64_t zoneIndex, bool negative, bool shouldCreate);
    void addUnits(double units, int64_t zoneIndex, bool negative);
    // NaN when there is no counter for that zone and side.
    double unitsInZoneWithIndex(int64_t zoneIndex, bool negative) const;
    // The units of every counter, those holding NaN left out; 0 for an empty counter set.
    double sumOfUnits() const;
    // Every zone counter, in key order.
    std::vector<KesaDocumentZoneCounterPtr> allCounters() const;
    // Adds the other set's units zone by zone (keys made from the other counters' own index and
    // side); counters this set lacks are copied in.
    void addCountersFrom(const KesaDocumentZonesCounter& other);
    bool isEmpty() const { return m_counters.empty(); }
    void reset() { m_counters.clear(); }

    // The same basis and type, a copy of every counter under the same key.
    std::shared_ptr<KesaDocumentZonesCounter> copy() const;
    QString description() const;

    // Keyed form: "chartBasis", "chartType" (integers), "counters" (a mutable dictionary with
    // number keys). Reading takes each counter's key from the counter's own index and side.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    struct Declared;

    KesaChartBasis m_basis = KesaChartBasisDistance;
    KLChartType m_type = KLChartType(0);
    std::map<int64_t, KesaDocumentZoneCounterPtr> m_counters;
};

using KesaDocumentZonesCounterPtr = std::shared_ptr<KesaDocumentZonesCounter>;
