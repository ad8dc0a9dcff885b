#pragma once

#include "src/core/units/UnitValueTransformer.h"

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

// Durations in seconds as text. The seconds are split into hours, minutes and seconds (and days
// when the unit choice splits durations into days), seconds rounded, with carries, and written in
// one of four styles:
//   clock (default)           "1:02:05", with `shortFormatUnits` "1:02:05 hrs"; a sign in front
//   `longFormat` + `compactFormat`  only the non-zero components with their words, "1 hour 1 second"
//   `longFormat` + `majorUnitOnly`  the largest non-zero component with a short word, "2 hrs"
//   `longFormat`              every component from the largest present one, with words
// `standaloneFormat` picks the capitalised unit words. Texts use the C locale; their formats and
// words come from the text table ("TI:" and "UNIT:" keys).
//
// Reading back splits the text at the clock separator and adds the pieces from the right as
// seconds, minutes, hours and days.
class TimeIntervalValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "TimeIntervalValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    // A text -> seconds; null for anything that is not a text.
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    bool longFormat() const { return m_longFormat; }
    void setLongFormat(bool value) { m_longFormat = value; }
    bool compactFormat() const { return m_compactFormat; }
    void setCompactFormat(bool value) { m_compactFormat = value; }
    bool standaloneFormat() const { return m_standaloneFormat; }
    void setStandaloneFormat(bool value) { m_standaloneFormat = value; }
    bool shortFormatUnits() const { return m_shortFormatUnits; }
    void setShortFormatUnits(bool value) { m_shortFormatUnits = value; }
    bool majorUnitOnly() const { return m_majorUnitOnly; }
    void setMajorUnitOnly(bool value) { m_majorUnitOnly = value; }

    // Archived form: "longFormat", "compactFormat", "standaloneFormat", "majorUnitOnly";
    // shortFormatUnits is not archived and decodes as false.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

protected:
    // The text of a number of seconds in this transformer's style; null only in the largest-unit
    // style for a zero duration.
    platform::Value textForSeconds(double seconds) const;

private:
    bool m_longFormat = false;
    bool m_compactFormat = false;
    bool m_standaloneFormat = false;
    bool m_shortFormatUnits = false;
    bool m_majorUnitOnly = false;
};

// Only the non-zero components, with spelled-out units: "1 hour 1 second".
class VerboseCompactTimeIntervalValueTransformer : public TimeIntervalValueTransformer {
public:
    VerboseCompactTimeIntervalValueTransformer()
    {
        setLongFormat(true);
        setCompactFormat(true);
    }
    const char* className() const override { return "VerboseCompactTimeIntervalValueTransformer"; }
};

// Clock style with a unit suffix: "5:00 min", "1:02:05 hrs".
class TimeIntervalDisplayValueTransformer : public TimeIntervalValueTransformer {
public:
    TimeIntervalDisplayValueTransformer() { setShortFormatUnits(true); }
    const char* className() const override { return "TimeIntervalDisplayValueTransformer"; }
};

// A speed in metres per second as the time per km or mile (speed bit), or with `usesSwimUnits`
// per 100 m or 100 yd (swim distance bit), in clock style; a speed of 0 gives the text of 0.
// Reading back gives metres per second; a pace of 0 (no finite speed) reads back as null.
class PaceValueTransformer : public TimeIntervalValueTransformer {
public:
    const char* className() const override { return "PaceValueTransformer"; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    bool usesSwimUnits() const { return m_usesSwimUnits; }
    void setUsesSwimUnits(bool value) { m_usesSwimUnits = value; }

private:
    bool m_usesSwimUnits = false;
};

class SwimPaceValueTransformer : public PaceValueTransformer {
public:
    SwimPaceValueTransformer() { setUsesSwimUnits(true); }
    const char* className() const override { return "SwimPaceValueTransformer"; }
};

// The pace text with the short pace unit: "5:00 /km".
class PaceDisplayValueTransformer : public PaceValueTransformer {
public:
    const char* className() const override { return "PaceDisplayValueTransformer"; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};

// A stored pace in seconds per km as text with the short pace unit, per mile when the speed bit
// is clear.
class ZonesPaceValueTransformer : public TimeIntervalValueTransformer {
public:
    const char* className() const override { return "ZonesPaceValueTransformer"; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
