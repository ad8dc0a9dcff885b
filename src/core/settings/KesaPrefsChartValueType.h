#pragma once

#include "platform/foundation/values/Object.h"
#include "src/core/settings/KesaCharting.h"

#include <QString>
#include <memory>

class KesaPrefsChartValueType;
using KesaPrefsChartValueTypePtr = std::shared_ptr<KesaPrefsChartValueType>;

// A chart value type (average, minimum, maximum, delta, total) offered by name in a settings menu.
// Immutable; its text form is its name. Two descriptors are the same only when they are the same
// object.
class KesaPrefsChartValueType : public platform::Object {
public:
    KesaPrefsChartValueType(KesaChartValueType type, const QString& name);

    static KesaPrefsChartValueTypePtr kesaPrefsChartValueTypeWithType(KesaChartValueType type, const QString& name);

    const char* className() const override { return "KesaPrefsChartValueType"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    KesaChartValueType type() const { return m_type; }
    QString description() const { return m_description; }

private:
    const KesaChartValueType m_type;
    const QString m_description;
};
