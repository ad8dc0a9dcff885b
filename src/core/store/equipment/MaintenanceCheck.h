#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class PropertyTable;
} // namespace platform
class Equipment;

// What a maintenance check compares with its threshold.
enum MaintenanceCheckType : int32_t {
    MaintenanceCheckMileage = 0,    // the item's distance, value in metres
    MaintenanceCheckDuration = 1,   // the item's duration, value in seconds
    MaintenanceCheckUsages = 2,     // the item's usage count, value an integer
    MaintenanceCheckExpiration = 3, // the current moment, value a date
};

// The title of a check type ("UI-EQ-CK:Mileage" ...); a null text for a type outside 0..3.
QString KesaMakeMaintenanceCheckTypeTitle(int32_t type);

// A reminder of an equipment item: a threshold on one of its counters or a date. It fires once
// (the owning collection decides when) and stays fired until it is reset; changing its type or its
// value resets it. Archived inside its item's "maintenanceChecks". Main thread only.
class MaintenanceCheck : public platform::Observable {
public:
    MaintenanceCheck() = default;
    static std::shared_ptr<MaintenanceCheck> maintenanceCheckWithType(int32_t type);
    const char* className() const override { return "MaintenanceCheck"; }
    const platform::PropertyTable& propertyTable() const override;

    // "type" (integer), "fired" (boolean), "value", "message", "sound" (objects, also when null).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The item holding the check (not owned); set when the check is added to or read with an item.
    Equipment* owner() const { return m_owner; }
    void setOwner(Equipment* owner) { m_owner = owner; }

    int32_t type() const { return m_type; }
    // Stores the type, puts in its default value (0 m, 5 hours, 10 uses, now; null for an unknown
    // type) and clears fired.
    void setType(int32_t type);
    bool fired() const { return m_fired; }
    void setFired(bool fired);
    // A number for types 0 to 2, a date for type 3; null when there is none.
    const platform::Value& value() const { return m_value; }
    void setValue(const platform::Value& value);
    const QString& message() const { return m_message; }
    void setMessage(const QString& message);
    // A name of the system's sound theme, or null for no sound.
    const QString& sound() const { return m_sound; }
    void setSound(const QString& sound);

    // The value as the user reads and types it: a distance in display units, a time interval, a
    // whole number, a short date. Setting it parses the text the same way and clears fired.
    QString valueStr() const;
    void setValueStr(const QString& text);
    QString valueUnit() const;

private:
    struct Declared;

    Equipment* m_owner = nullptr;
    int32_t m_type = MaintenanceCheckMileage;
    bool m_fired = false;
    platform::Value m_value;
    QString m_message;
    QString m_sound;
};

using MaintenanceCheckPtr = std::shared_ptr<MaintenanceCheck>;
