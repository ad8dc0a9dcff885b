/*
 * Words the zones editor's heading and applies its zone-count slider to the zone set; the two
 * functions share no state.
 */
#include "src/presentation/browsing/ZonesEditorRules.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <cmath>

namespace ZonesEditorRules {

QString heading(int kind, const KesaActivityType* type)
{
    switch (kind) {
    case KesaVariableConfigurationKindDefault:
        return platform::localized(QStringLiteral("UI:Zones"));
    case KesaVariableConfigurationKindCategory:
        if (!type) return QString();
        return platform::format(platform::localized(QStringLiteral("UI:Zones for Category \"%@\"")), type->localizedCategory());
    case KesaVariableConfigurationKindActivityType:
        if (!type) return QString();
        return platform::format(platform::localized(QStringLiteral("UI:Zones for \"%@\" activities")), type->localizedName());
    default:
        return QString();
    }
}

bool changeNumberOfZones(KesaDocumentZones* zones, double sliderValue)
{
    // NaN or infinity has no int64_t value, so it is rejected before the cast.
    if (!zones || !std::isfinite(sliderValue)) return false;
    // On a set of 5 zones, 5.8 truncates to 5 and changes nothing.
    const auto count = int64_t(std::trunc(sliderValue));
    if (count == zones->numberOfZones()) return false;
    const int64_t before = zones->numberOfZones();
    zones->setNumberOfZones(count);
    // The set may not take the count as requested, so the result is read back rather than assumed.
    return zones->numberOfZones() != before;
}

} // namespace ZonesEditorRules
