#pragma once

#include "platform/foundation/values/Object.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaActivitySegment;
using KesaActivitySegmentPtr = std::shared_ptr<KesaActivitySegment>;

// What a best-effort segment is the best of.
enum KesaActivitySegmentType : int32_t {
    KesaActivitySegmentTypeMetricDistance = 0,       // fastest over a metric distance
    KesaActivitySegmentTypeMileDistance = 1,         // fastest over a mile-based distance
    KesaActivitySegmentTypeDuration = 2,             // fastest over a duration
    KesaActivitySegmentTypeLongestFlat = 3,          // longest flat section
    KesaActivitySegmentTypePowerMetricDistance = 4,  // highest average power over a metric distance
    KesaActivitySegmentTypePowerMileDistance = 5,    // highest average power over a mile-based distance
    KesaActivitySegmentTypePowerDuration = 6,        // highest average power over a duration
    KesaActivitySegmentTypeTotalDuration = 7,        // highest total over a duration
};

// One best-effort segment of an activity (the fastest 5 km, the best 20 minutes of power...).
// Immutable: the calculations replace the whole list when they run.
class KesaActivitySegment : public platform::Object {
public:
    KesaActivitySegment() = default;
    KesaActivitySegment(int32_t type, double units, double value, int64_t trackStartIndex, int64_t trackEndIndex,
                        QString name)
        : m_type(type), m_units(units), m_value(value), m_trackStartIndex(trackStartIndex),
          m_trackEndIndex(trackEndIndex), m_name(std::move(name))
    {
    }
    static KesaActivitySegmentPtr activitySegmentWithOfType(int32_t type, double units, double value,
                                                            int64_t trackStartIndex, int64_t trackEndIndex,
                                                            const QString& name = QString());
    const char* className() const override { return "KesaActivitySegment"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    int32_t type() const { return m_type; }
    // Metres for the distance types, seconds for the duration types, the flat length for type 3.
    double units() const { return m_units; }
    // Speed in m/s for the speed and duration types, power in W for the power types.
    double value() const { return m_value; }
    int64_t trackStartIndex() const { return m_trackStartIndex; }
    int64_t trackEndIndex() const { return m_trackEndIndex; }
    // Null for segments without a display name.
    QString name() const { return m_name; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    int32_t m_type = 0;
    double m_units = 0;
    double m_value = 0;
    int64_t m_trackStartIndex = 0;
    int64_t m_trackEndIndex = 0;
    QString m_name;
};
