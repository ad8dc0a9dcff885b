/*
 * Keeps a list of zone sets and builds, archives, copies and searches it. A new object starts from
 * the default sets; reading an archive replaces them with the stored sets, or with fresh defaults
 * when the stored key is absent. One declared row serves the property table, the encoder and the
 * decoder, so all three work on the same member.
 */
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/PropertyTable.h"

// The zone sets, stored under the key of their current version.
struct KesaDocumentZonesPreferences::Declared {
    using C = KesaDocumentZonesPreferences;
    // The property is named "zones" but archived as "zonesVersion3". Changing archiveKey makes
    // initWithCoder() fall back to the defaults for documents stored under the present key.
    static constexpr platform::DeclaredProperty<C, ZoneSets> zones{.key = "zones",
                                                                   .member = &C::m_zones,
                                                                   .archived = platform::Archived::As,
                                                                   .archiveKey = "zonesVersion3",
                                                                   .objectClass = "KesaDocumentZones",
                                                                   .access = platform::Access::ReadOnly};
    static constexpr platform::DeclaredProperties all{zones};
};

KesaDocumentZonesPreferences::KesaDocumentZonesPreferences() : m_zones(defaultZones()) {}

KesaDocumentZonesPreferences::KesaDocumentZonesPreferences(ZoneSets zones) : m_zones(std::move(zones)) {}

KesaDocumentZonesPreferences::ZoneSets KesaDocumentZonesPreferences::defaultZones()
{
    ZoneSets sets;
    // This order fixes each set's position, from speed at 0 to gradient at 6. Track settings refer
    // to sets by position, so inserting a type in the middle would shift the ones after it.
    for (KLChartType type : {KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                             KLCadenceChartType, KLPowerChartType, KLGradientChartType})
        sets.push_back(KesaDocumentZones::zonesForChartType(type));
    return sets;
}

const platform::PropertyTable& KesaDocumentZonesPreferences::staticPropertyTable()
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        return Declared::all.addTo(t);
    }();
    return table;
}

void KesaDocumentZonesPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentZonesPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Zone sets of documents before this version are not read: such a document gets the defaults.
    if (!coder.containsValueForKey(QLatin1StringView(Declared::zones.storedKey()))) {
        m_zones = defaultZones();
        // An absent key counts as success, so the caller gets a usable object and no sign that
        // defaults were taken.
        return true;
    }
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}

KesaDocumentZonesPreferencesPtr KesaDocumentZonesPreferences::copy() const
{
    ZoneSets sets;
    // Copying only the pointers would leave both objects sharing sets. Each pointer is
    // dereferenced unchecked, so the list must hold no null.
    for (const auto& z : m_zones) sets.push_back(z->copy());
    return std::make_shared<KesaDocumentZonesPreferences>(std::move(sets));
}

KesaDocumentZonesPtr KesaDocumentZonesPreferences::zonesForChartType(KLChartType type) const
{
    for (const auto& z : m_zones)
        if (z->type() == type) return z;
    return nullptr;
}
