#pragma once

#include "platform/foundation/values/Object.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaDocumentZoneCounter;
using KesaDocumentZoneCounterPtr = std::shared_ptr<KesaDocumentZoneCounter>;

// The seconds or metres counted in one zone, on the positive or the negative side. For the gear
// chart the index is the gear combination (chainring teeth x 1000 + sprocket teeth).
class KesaDocumentZoneCounter : public platform::Object {
public:
    KesaDocumentZoneCounter() = default;
    explicit KesaDocumentZoneCounter(int64_t zoneIndex, bool negative = false)
        : m_zoneIndex(zoneIndex), m_negative(negative)
    {
    }
    static KesaDocumentZoneCounterPtr initWithZoneIndex(int64_t zoneIndex, bool negative = false)
    {
        return std::make_shared<KesaDocumentZoneCounter>(zoneIndex, negative);
    }
    const char* className() const override { return "KesaDocumentZoneCounter"; }

    int64_t zoneIndex() const { return m_zoneIndex; }
    // 0 when made, NaN after reset().
    double units() const { return m_units; }
    bool negative() const { return m_negative; }

    void reset();
    // After reset() the amount replaces the NaN; otherwise it is added.
    void addUnits(double units);

    KesaDocumentZoneCounterPtr copy() const;
    // "{ Index: %ld; Units: %.2f; Negative: %@}"
    QString description() const;

    // Keyed form: "zoneIndex" (integer), "units" (double), "negative" (boolean).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    struct Declared;

    int64_t m_zoneIndex = 0;
    double m_units = 0;
    bool m_negative = false;
};
