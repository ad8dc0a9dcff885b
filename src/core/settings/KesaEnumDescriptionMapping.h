#pragma once

#include "platform/foundation/values/Object.h"

#include <QString>
#include <cstdint>
#include <memory>

class KesaEnumDescriptionMapping;
using KesaEnumDescriptionMappingPtr = std::shared_ptr<KesaEnumDescriptionMapping>;

// An enumeration value (display type, history interval, intensity assignment, ...) paired with its
// localised name for a pop-up list. Immutable; its text form is its name.
class KesaEnumDescriptionMapping : public platform::Object {
public:
    KesaEnumDescriptionMapping(uint32_t value, const QString& name);

    static KesaEnumDescriptionMappingPtr mappingWithValue(uint32_t value, const QString& name);

    const char* className() const override { return "KesaEnumDescriptionMapping"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    uint32_t value() const { return m_value; }
    QString description() const { return m_description; }

private:
    const uint32_t m_value;
    const QString m_description;
};
