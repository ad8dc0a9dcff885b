/*
 * Pairs a chart type with a name and an optional longer name, all fixed at construction, and
 * exposes them by key through a property table. Both factories end in the same constructor.
 */
#include "src/core/settings/KesaPrefsPrimaryChartType.h"

#include "platform/foundation/values/PropertyTable.h"

KesaPrefsPrimaryChartType::KesaPrefsPrimaryChartType(KLChartType type, const QString& name, const QString& verboseName)
    : m_type(type), m_description(name), m_verboseName(verboseName)
{
}

KesaPrefsPrimaryChartTypePtr KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLChartType type,
                                                                                          const QString& name)
{
    // The verbose name falls to the constructor's default, a null QString, so verboseName() can be
    // tested with isNull() for items made this way.
    return std::make_shared<KesaPrefsPrimaryChartType>(type, name);
}

KesaPrefsPrimaryChartTypePtr KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLChartType type,
                                                                                          const QString& name,
                                                                                          const QString& verboseName)
{
    return std::make_shared<KesaPrefsPrimaryChartType>(type, name, verboseName);
}

const platform::PropertyTable& KesaPrefsPrimaryChartType::staticPropertyTable()
{
    using T = KesaPrefsPrimaryChartType;
    // The first three keys read stored members. "supportsChartValueTypes" is worked out from the
    // type at each read; as the type is const, its answer needs no change notification.
    static const platform::PropertyTable table = platform::PropertyTable(platform::Object::staticPropertyTable())
                                                     .property("type", &T::type)
                                                     .property("description", &T::description)
                                                     .property("verboseName", &T::verboseName)
                                                     .property("supportsChartValueTypes", &T::supportsChartValueTypes);
    return table;
}

const platform::PropertyTable& KesaPrefsPrimaryChartType::propertyTable() const
{
    return staticPropertyTable();
}
