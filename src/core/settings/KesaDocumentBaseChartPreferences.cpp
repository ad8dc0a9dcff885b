/*
 * Offers the lists of chart choices as named, computed properties and supplies the helpers that
 * make their entries. Subclasses fill the lists with descriptors, and the property table reads
 * them through the public accessors, so a property follows the same fallback as a direct call.
 */
#include "src/core/settings/KesaDocumentBaseChartPreferences.h"

#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"
#include "src/core/settings/KesaPrefsChartValueType.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"

namespace {

// Copies a list into a value array, keeping its order. An empty list gives an empty array rather
// than a null value. The array is new at each call, so it does not follow later changes to the
// list.
template <class List>
platform::Value listValue(const List& list)
{
    platform::ValueArray values;
    values.reserve(list.size());
    for (const auto& entry : list) values.emplace_back(entry);
    return platform::Value(std::move(values));
}

} // namespace

const platform::PropertyTable& KesaDocumentBaseChartPreferences::staticPropertyTable()
{
    using C = KesaDocumentBaseChartPreferences;
    // Built once, on the first call, and shared by all instances; each lambda therefore captures
    // nothing and receives the object to read. Starting from the parent's table keeps the
    // inherited properties.
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .computed<C>("primaryChartTypes", [](const C& c) { return listValue(c.primaryChartTypes()); })
            .computed<C>("distributionChartTypes", [](const C& c) { return listValue(c.distributionChartTypes()); })
            .computed<C>("bestsChartTypes", [](const C& c) { return listValue(c.bestsChartTypes()); })
            .computed<C>("additionalPrimaryChartTypes",
                         [](const C& c) { return listValue(c.additionalPrimaryChartTypes()); })
            .computed<C>("swimChartTypes", [](const C& c) { return listValue(c.swimChartTypes()); })
            .computed<C>("athleteChartTypes", [](const C& c) { return listValue(c.athleteChartTypes()); })
            .computed<C>("chartValueTypesForBars", [](const C& c) { return listValue(c.chartValueTypesForBars()); })
            .computed<C>("chartValueTypesForLines",
                         [](const C& c) { return listValue(c.chartValueTypesForLines()); })
            .computed<C>("chartDisplayTypes", [](const C& c) { return listValue(c.chartDisplayTypes()); });
    return table;
}

std::optional<KesaDocumentBaseChartPreferences::ValueTypes>
KesaDocumentBaseChartPreferences::allowedValueTypesForChartType(KLChartType) const
{
    // No value at all, which a caller can tell apart from a present but empty list.
    return std::nullopt;
}

// Goes through the accessor, so an empty distribution list yields the primary types: primary types
// 0, 6 and 8 then give 0, 6, 8. Duplicates are kept, and each entry must be non-null because it is
// dereferenced.
std::vector<KLChartType> KesaDocumentBaseChartPreferences::distributionChartTypesConstants() const
{
    std::vector<KLChartType> types;
    for (const auto& d : distributionChartTypes()) types.push_back(d->type());
    return types;
}

std::shared_ptr<KesaPrefsPrimaryChartType> KesaDocumentBaseChartPreferences::chartType(KLChartType type,
                                                                                        const char* key)
{
    // The text is looked up now, when the descriptor is made, and passed on as finished text
    // rather than as a key.
    return KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(type, platform::localized(key));
}

std::shared_ptr<KesaPrefsChartValueType> KesaDocumentBaseChartPreferences::valueType(KesaChartValueType type,
                                                                                      const char* key)
{
    return KesaPrefsChartValueType::kesaPrefsChartValueTypeWithType(type, platform::localized(key));
}

std::shared_ptr<KesaEnumDescriptionMapping> KesaDocumentBaseChartPreferences::displayType(KesaChartDisplayType type,
                                                                                          const char* key)
{
    // The mapping takes a plain unsigned number; the display types run from 0 to 3, so the cast
    // keeps their values.
    return KesaEnumDescriptionMapping::mappingWithValue(uint32_t(type), platform::localized(key));
}
