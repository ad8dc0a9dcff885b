#pragma once

#include "platform/foundation/values/Object.h"
#include "src/core/settings/KesaCharting.h"

#include <QString>
#include <memory>

class KesaPrefsPrimaryChartType;
using KesaPrefsPrimaryChartTypePtr = std::shared_ptr<KesaPrefsPrimaryChartType>;

// A chart type offered by name in a settings menu. Immutable; its text form is its name, so a list
// of them can be shown in a popup directly. Two descriptors are the same only when they are the
// same object.
class KesaPrefsPrimaryChartType : public platform::Object {
public:
    // `name` and `verboseName` come already localised; a null verbose name means none.
    KesaPrefsPrimaryChartType(KLChartType type, const QString& name, const QString& verboseName = QString());

    static KesaPrefsPrimaryChartTypePtr kesaPrefsPrimaryChartTypeWithType(KLChartType type, const QString& name);
    static KesaPrefsPrimaryChartTypePtr kesaPrefsPrimaryChartTypeWithType(KLChartType type, const QString& name,
                                                                          const QString& verboseName);

    const char* className() const override { return "KesaPrefsPrimaryChartType"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    KLChartType type() const { return m_type; }
    QString description() const { return m_description; }
    QString verboseName() const { return m_verboseName; }
    // No value type choice (minimum, maximum, delta) is offered for durations.
    bool supportsChartValueTypes() const { return KLChartTypeSupportsValueTypes(m_type); }

private:
    const KLChartType m_type;
    const QString m_description;
    const QString m_verboseName;
};
