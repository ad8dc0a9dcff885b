#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// A coordinate (any object with "latitude" and "longitude" properties, in degrees) as text with
// hemisphere letters: decimal degrees with five decimals, or with `classic` degrees, minutes and
// seconds to a tenth. `latitudeOnly` / `longitudeOnly` write one of the two (decimal form).
// A latitude of exactly 0 counts as north, a longitude of exactly 0 as west.
class CoordinateValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "CoordinateValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;

    bool classic() const { return m_classic; }
    void setClassic(bool value) { m_classic = value; }
    bool latitudeOnly() const { return m_latitudeOnly; }
    void setLatitudeOnly(bool value) { m_latitudeOnly = value; }
    bool longitudeOnly() const { return m_longitudeOnly; }
    void setLongitudeOnly(bool value) { m_longitudeOnly = value; }

private:
    bool m_classic = false;
    bool m_latitudeOnly = false;
    bool m_longitudeOnly = false;
};

class ClassicCoordinateValueTransformer : public CoordinateValueTransformer {
public:
    ClassicCoordinateValueTransformer() { setClassic(true); }
    const char* className() const override { return "ClassicCoordinateValueTransformer"; }
};
