/*
 * Pairs a chart value type with the name shown for it, both fixed at construction, and exposes
 * them by key through a property table.
 */
#include "src/core/settings/KesaPrefsChartValueType.h"

#include "platform/foundation/values/PropertyTable.h"

KesaPrefsChartValueType::KesaPrefsChartValueType(KesaChartValueType type, const QString& name)
    : m_type(type), m_description(name)
{
}

KesaPrefsChartValueTypePtr KesaPrefsChartValueType::kesaPrefsChartValueTypeWithType(KesaChartValueType type,
                                                                                    const QString& name)
{
    return std::make_shared<KesaPrefsChartValueType>(type, name);
}

const platform::PropertyTable& KesaPrefsChartValueType::staticPropertyTable()
{
    using T = KesaPrefsChartValueType;
    // Built once, on the first call, on top of the base class's table. The keys are strings, so
    // renaming a getter leaves them as they are, while renaming a key affects whoever looks it up.
    static const platform::PropertyTable table = platform::PropertyTable(platform::Object::staticPropertyTable())
                                                     .property("type", &T::type)
                                                     .property("description", &T::description);
    return table;
}

const platform::PropertyTable& KesaPrefsChartValueType::propertyTable() const
{
    return staticPropertyTable();
}
