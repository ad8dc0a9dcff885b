#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"

KesaDocumentZonesPreferences::KesaDocumentZonesPreferences() : m_zones(defaultZones()) {}

KesaDocumentZonesPreferences::KesaDocumentZonesPreferences(ZoneSets zones) : m_zones(std::move(zones)) {}

KesaDocumentZonesPreferences::ZoneSets KesaDocumentZonesPreferences::defaultZones()
{
    ZoneSets sets;
    for (KLChartType type : {KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                             KLCadenceChartType, KLPowerChartType, KLGradientChartType})
        sets.push_back(KesaDocumentZones::zonesForChartType(type));
    return sets;
}

const platform::PropertyTable& KesaDocumentZonesPreferences::staticPropertyTable()
{
    using C = KesaDocumentZonesPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .computed<C>("zones", [](const C& c) {
                platform::ValueArray list;
                for (const auto& z : c.m_zones) list.emplace_back(z);
                return platform::Value(std::move(list));
            });
    return table;
}

void KesaDocumentZonesPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueArray sets;
    for (const auto& z : m_zones) sets.emplace_back(z);
    coder.encodeObject(platform::Value(std::move(sets)), "zonesVersion3");
}

bool KesaDocumentZonesPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Zone sets of documents before this version are not read: such a document gets the defaults.
    if (!coder.containsValueForKey("zonesVersion3")) {
        m_zones = defaultZones();
        return true;
    }
    m_zones.clear();
    const platform::Value sets = coder.decodeObjectOfClasses({"NSArray", "KesaDocumentZones"}, "zonesVersion3");
    for (const platform::Value& v : sets.toArray())
        if (auto z = v.toObject<KesaDocumentZones>()) m_zones.push_back(z);
    return !coder.hasFailed();
}

KesaDocumentZonesPreferencesPtr KesaDocumentZonesPreferences::copy() const
{
    ZoneSets sets;
    for (const auto& z : m_zones) sets.push_back(z->copy());
    return std::make_shared<KesaDocumentZonesPreferences>(std::move(sets));
}

KesaDocumentZonesPtr KesaDocumentZonesPreferences::zonesForChartType(KLChartType type) const
{
    for (const auto& z : m_zones)
        if (z->type() == type) return z;
    return nullptr;
}
