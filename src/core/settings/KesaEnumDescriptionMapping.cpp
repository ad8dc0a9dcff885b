/*
 * Pairs a number with a display name, both fixed at construction, and exposes them by key through
 * a property table.
 */
#include "src/core/settings/KesaEnumDescriptionMapping.h"

#include "platform/foundation/values/PropertyTable.h"

KesaEnumDescriptionMapping::KesaEnumDescriptionMapping(uint32_t value, const QString& name)
    : m_value(value), m_description(name)
{
}

KesaEnumDescriptionMappingPtr KesaEnumDescriptionMapping::mappingWithValue(uint32_t value, const QString& name)
{
    return std::make_shared<KesaEnumDescriptionMapping>(value, name);
}

const platform::PropertyTable& KesaEnumDescriptionMapping::staticPropertyTable()
{
    using T = KesaEnumDescriptionMapping;
    // Built on the first call and shared by all instances. Each key is given a getter and no
    // setter, in line with the const members; "description" is the key that yields the name.
    static const platform::PropertyTable table = platform::PropertyTable(platform::Object::staticPropertyTable())
                                                     .property("value", &T::value)
                                                     .property("description", &T::description);
    return table;
}

const platform::PropertyTable& KesaEnumDescriptionMapping::propertyTable() const
{
    return staticPropertyTable();
}
