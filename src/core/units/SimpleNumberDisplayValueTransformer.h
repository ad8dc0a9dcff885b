/*
 * Formats a number through a format text held by the instance, and supplies ready presets. A
 * preset differs from its base only in constructor arguments or class name; the formatting happens
 * in the base's transformedValue. The preset constructor translates its keys once, so an instance
 * keeps the texts it got when it was made. The number flag and the format have to agree: %ld with
 * false, %.2f or %.0f with true, and %@ only with a unit.
 */
#pragma once

#include "platform/foundation/values/ValueTransformer.h"

#include <QString>

// A number as text through a format: the value as a double (`numberIsDouble`) or truncated to an
// integer, with `unitString` as a second argument when there is one. Formatting follows the
// user's locale.
class SimpleNumberDisplayValueTransformer : public platform::ValueTransformer {
public:
    // Leaves the format null, so set one with setFormatString before transforming values.
    SimpleNumberDisplayValueTransformer() = default;
    // Takes finished text, not keys: nothing is translated here. Without the last argument the
    // unit stays null.
    SimpleNumberDisplayValueTransformer(const QString& formatString, bool isDouble,
                                        const QString& unitString = QString())
        : m_formatString(formatString), m_numberIsDouble(isDouble), m_unitString(unitString)
    {
    }

    const char* className() const override { return "SimpleNumberDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;

    const QString& formatString() const { return m_formatString; }
    void setFormatString(const QString& value) { m_formatString = value; }
    bool numberIsDouble() const { return m_numberIsDouble; }
    // Change it together with the format, which expects either an integer or a double.
    void setNumberIsDouble(bool value) { m_numberIsDouble = value; }
    // A null text: no unit argument.
    const QString& unitString() const { return m_unitString; }
    void setUnitString(const QString& value) { m_unitString = value; }

protected:
    // Presets: the format and unit (nullptr: none) are text-table keys, translated here.
    struct PresetKeys {};
    // The tag type keeps this overload apart from the public one, where a string literal could
    // convert to QString and be taken as finished text. Being protected, it is open to subclasses
    // only.
    SimpleNumberDisplayValueTransformer(PresetKeys, const char* formatKey, bool isDouble, const char* unitKey);

private:
    QString m_formatString;
    bool m_numberIsDouble = false;
    // Null, not merely empty, means that the format gets the number alone.
    QString m_unitString;
};

// Presets, each with its translated format (and unit).
class HeartrateDisplayAbsoluteValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The false matches %ld: 142.8 is cut to 142, not rounded to 143.
    HeartrateDisplayAbsoluteValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-HRv:%ld\\U200Abpm", false, nullptr) {}
    const char* className() const override { return "HeartrateDisplayAbsoluteValueTransformer"; }
};
class ZonesHeartrateAbsoluteValueTransformer : public HeartrateDisplayAbsoluteValueTransformer {
public:
    // Inherits format and truncation; only the class name differs, which gives it a registration
    // of its own.
    const char* className() const override { return "ZonesHeartrateAbsoluteValueTransformer"; }
};
class CadenceDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The unit is part of the format text, so translating the format covers it too.
    CadenceDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-CADv:%ld\\U200Arpm", false, nullptr) {}
    const char* className() const override { return "CadenceDisplayValueTransformer"; }
};
class PowerDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    PowerDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-POWv:%ld\\U200AWatt", false, nullptr) {}
    const char* className() const override { return "PowerDisplayValueTransformer"; }
};
class CaloriesDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    CaloriesDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-CALv:%ld\\U200Akcal", false, nullptr) {}
    const char* className() const override { return "CaloriesDisplayValueTransformer"; }
};
class UnitlessIntegerValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The format holds just the number, without a unit: 7.9 gives 7.
    UnitlessIntegerValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-UNITLESSINT:%ld", false, nullptr) {}
    const char* className() const override { return "UnitlessIntegerValueTransformer"; }
};
class UnitlessDoubleValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The true keeps the fraction for %.2f, which rounds: 3.456 gives 3.46.
    UnitlessDoubleValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-UNITLESSDOUBLE:%.2f", true, nullptr) {}
    const char* className() const override { return "UnitlessDoubleValueTransformer"; }
};
class VO2MaxDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    VO2MaxDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-VO2maxv:%ld\\U200Aml/kg/min", false, nullptr) {}
    const char* className() const override { return "VO2MaxDisplayValueTransformer"; }
};
class BloodPressureDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    BloodPressureDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-BLPRv:%ld\\U200AmmHG", false, nullptr) {}
    const char* className() const override { return "BloodPressureDisplayValueTransformer"; }
};
class SleepHoursDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // Whole hours only: 7.5 shows as 7.
    SleepHoursDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-SLEEPHRS:%ld\\U200Ahrs", false, nullptr) {}
    const char* className() const override { return "SleepHoursDisplayValueTransformer"; }
};
class AgeYearsDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The unit is a key of its own, translated apart from the format and put in at %@ as the
    // second argument.
    AgeYearsDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-AGEYEARS:%ld\\U200A%@", false, "UNIT:Years") {}
    const char* className() const override { return "AgeYearsDisplayValueTransformer"; }
};
class SkinfoldDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // Same two-argument form; 12.7 shows as 12.
    SkinfoldDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-SKINFOLD:%ld\\U200A%@", false, "UNIT:mm") {}
    const char* className() const override { return "SkinfoldDisplayValueTransformer"; }
};
class WindAngleDisplayValueTransformer : public SimpleNumberDisplayValueTransformer {
public:
    // The one preset with both a double and a unit. Its %.0f rounds where the %ld presets
    // truncate: 89.6 shows as 90.
    WindAngleDisplayValueTransformer() : SimpleNumberDisplayValueTransformer(PresetKeys{}, "METR-WINDANGLE:%.0f\\U200A%@", true, "UNIT:\\U00B0") {}
    const char* className() const override { return "WindAngleDisplayValueTransformer"; }
};
