#pragma once

#include "platform/foundation/values/Observable.h"
#include "src/core/settings/KesaDocumentZones.h"

#include <memory>
#include <vector>

class KesaDocumentZonesPreferences;
using KesaDocumentZonesPreferencesPtr = std::shared_ptr<KesaDocumentZonesPreferences>;

// A zones configuration: one zone set per zone chart type. Track settings refer to its sets by
// position.
class KesaDocumentZonesPreferences : public platform::Observable {
public:
    using ZoneSets = std::vector<KesaDocumentZonesPtr>;

    // The seven default sets.
    KesaDocumentZonesPreferences();
    // The given sets (shared, not copied).
    explicit KesaDocumentZonesPreferences(ZoneSets zones);

    // New default sets of speed, pace, elevation, heart rate, cadence, power and gradient.
    static ZoneSets defaultZones();

    const char* className() const override { return "KesaDocumentZonesPreferences"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Copies of every set.
    KesaDocumentZonesPreferencesPtr copy() const;

    const ZoneSets& zones() const { return m_zones; }
    // The first set of the type, or null.
    KesaDocumentZonesPtr zonesForChartType(KLChartType type) const;

private:
    struct Declared;
    ZoneSets m_zones;
};
