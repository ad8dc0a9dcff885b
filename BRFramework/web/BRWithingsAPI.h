#pragma once

#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

class BRWithingsAPI;

// Hears each measure group of an answer as one measure dictionary.
class BRWithingsAPIDelegate {
public:
    virtual ~BRWithingsAPIDelegate() = default;
    virtual void BRWithingsAPIReceivedMeasures(BRWithingsAPI& api, const platform::ValueDictionary& measures) = 0;
};

// Reads the body-measure service's answers: checks the answer's frame and turns each measure group
// into one flat dictionary: "date" (a date, from the group's seconds since 1970), then, each only
// when not zero, "weight", "fat", "fatpct", "height", "bloodpressure_dia", "bloodpressure_sys" and
// "pulse" as double numbers. A measure's value is its integer "value" times 10 to its "unit",
// computed in single precision; values count only in groups of category 1.
//
// Status after getBody: 0 success; -1 the answer is no JSON; -2 the JSON is no object; -3 its
// "status" is no number; -4 its "status" is 0 but its "body" is no object; any other value is the
// service's own "status" (with or without a body). Not locked: one download's worker uses one object.
class BRWithingsAPI {
public:
    static constexpr int32_t kStatusNoJSON = -1;
    static constexpr int32_t kStatusNoObject = -2;
    static constexpr int32_t kStatusNoStatusNumber = -3;
    static constexpr int32_t kStatusNoBody = -4;

    int32_t status() const { return m_status; }

    // The answer's "body" object, setting the status (logs the frame's faults).
    std::optional<platform::ValueDictionary> getBody(const QByteArray& answer);
    // The body only when the status is 0; else logs "Error measure/getmeas: status = <status>".
    std::optional<platform::ValueDictionary> getUserMeasuresFromBody(const QByteArray& answer);
    // Hands the body's measure groups, last to first, to the delegate; false at the first malformed
    // member (logged with its key; groups delivered before stay delivered).
    bool parseMeasures(const platform::ValueDictionary& body, BRWithingsAPIDelegate& delegate);

    // One measure's value: value × 10^unit in single precision.
    static double measureValue(int64_t value, int64_t unit);

private:
    int32_t m_status = 0;
};
