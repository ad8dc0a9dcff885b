/*
 * Turns a measure answer from JSON text into flat dictionaries, one per measure group, handed to a
 * delegate. The work has two steps: getUserMeasuresFromBody checks the frame through getBody and
 * yields the body, then parseMeasures walks that body's groups. The outcome of the first step
 * stays in m_status until the next answer is read. A malformed member met in the second step shows
 * only in parseMeasures' result and the log, not in the status.
 */
#include "BRFramework/web/BRWithingsAPI.h"

#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/Log.h"

#include <cmath>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// The keys a measure type fills, in the order the dictionary lists them.
enum Slot { Weight, Fat, FatPercent, Height, Diastolic, Systolic, Pulse, SlotCount };
// Indexed by Slot, so both lists must change together and keep the same order; a new slot without
// its key here would leave a null pointer.
const char* const kSlotKeys[SlotCount] = {"weight", "fat", "fatpct", "height", "bloodpressure_dia", "bloodpressure_sys", "pulse"};

// Maps the service's type number to a slot: type 4 gives Height, whose key is "height". A number
// not listed gives nothing, and parseMeasures passes over that measure.
std::optional<Slot> slotOfType(int64_t type)
{
    switch (type) {
    case 1: return Weight;
    case 4: return Height;
    case 6: return FatPercent;
    case 8: return Fat;
    case 9: return Diastolic;
    case 10: return Systolic;
    case 11: return Pulse;
    default: return std::nullopt;
    }
}

// A JSON number may arrive as an integer or a double, and both are accepted; a number written as a
// string is not.
bool isNumber(const Value& value) { return value.isInt() || value.isDouble(); }

// Returns false so that a caller can log and leave in one statement: fail("date", "a number") logs
// "Withings: 'date' not a number".
bool fail(const char* key, const char* kind)
{
    BR_LOG("Withings: '%s' not %s", key, kind);
    return false;
}

} // namespace

double BRWithingsAPI::measureValue(int64_t value, int64_t unit)
{
    // For example, value 72500 with unit -3 gives 72500 × 0.001, about 72.5.
    const float scaled = float(value) * std::pow(10.0f, float(unit));
    // An exponent beyond float's range gives no value (it would never be a body measure).
    return std::isfinite(scaled) ? double(scaled) : 0.0;
}

std::optional<ValueDictionary> BRWithingsAPI::getBody(const QByteArray& answer)
{
    const std::optional<Value> object = platform::valueFromJson(answer);
    if (!object) {
        m_status = kStatusNoJSON;
        BR_LOG("Withings: answer is no JSON");
        return std::nullopt;
    }
    if (!object->isDictionary()) {
        m_status = kStatusNoObject;
        BR_LOG("'obj' not dictionnary");
        return std::nullopt;
    }
    const Value& status = object->toDictionary().value(QStringLiteral("status"));
    if (!isNumber(status)) {
        m_status = kStatusNoStatusNumber;
        BR_LOG("'status' not number");
        return std::nullopt;
    }
    // The service's own failure stands even without a body (its error answers carry none).
    if (status.toInt() != 0) {
        m_status = int32_t(status.toInt());
        return std::nullopt;
    }
    const Value& body = object->toDictionary().value(QStringLiteral("body"));
    if (!body.isDictionary()) {
        m_status = kStatusNoBody;
        BR_LOG("'body' not a dictionnary");
        return std::nullopt;
    }
    // The status is 0 here; storing it replaces whatever an earlier answer left in m_status.
    m_status = int32_t(status.toInt());
    return body.toDictionary();
}

std::optional<ValueDictionary> BRWithingsAPI::getUserMeasuresFromBody(const QByteArray& answer)
{
    std::optional<ValueDictionary> body = getBody(answer);
    if (m_status != 0) {
        BR_LOG("Error measure/getmeas: status = %d", int(m_status));
        return std::nullopt;
    }
    return body;
}

bool BRWithingsAPI::parseMeasures(const ValueDictionary& body, BRWithingsAPIDelegate& delegate)
{
    const Value& groups = body.value(QStringLiteral("measuregrps"));
    if (!groups.isArray()) return fail("measuregrps", "an array");
    const ValueArray& list = groups.toArray();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->isDictionary()) continue;
        const ValueDictionary& group = it->toDictionary();
        const Value& measures = group.value(QStringLiteral("measures"));
        // An element that is no object is merely skipped, but an object with a malformed member
        // ends the whole walk.
        if (!measures.isArray()) return fail("measures", "an array");
        // Checked before any measure is read, so a group is delivered complete or not at all.
        // "grpid" and "attrib" must be numbers although their values are not used further.
        for (const char* key : {"grpid", "attrib", "date", "category"})
            if (!isNumber(group.value(QLatin1String(key)))) return fail(key, "a number");
        const bool counts = group.value(QStringLiteral("category")).toInt() == 1;
        double values[SlotCount] = {};
        for (const Value& element : measures.toArray()) {
            if (!element.isDictionary()) continue;
            const ValueDictionary& measure = element.toDictionary();
            // This comes before the type lookup, so even a measure of an unknown type must be well
            // formed.
            for (const char* key : {"type", "value", "unit"})
                if (!isNumber(measure.value(QLatin1String(key)))) return fail(key, "a number");
            const int64_t type = measure.value(QStringLiteral("type")).toInt();
            const std::optional<Slot> slot = slotOfType(type);
            if (!slot) {
                // Type 5 is passed over silently; other unknown types leave a line in the log.
                if (type != 5) BR_LOG("Withings: Unknown measure type %d", int(type));
                continue;
            }
            // In a group of another category the slots stay at zero, so its dictionary carries the
            // date alone. If a type occurs twice in a group, the later measure wins.
            if (counts) values[*slot] = measureValue(measure.value(QStringLiteral("value")).toInt(), measure.value(QStringLiteral("unit")).toInt());
        }
        ValueDictionary dictionary{{QStringLiteral("date"), Value(platform::Date::fromUnixTime(group.value(QStringLiteral("date")).toDouble()))}};
        // Zero stands for "not measured", so a measure whose value really is zero is left out too.
        for (int slot = 0; slot < SlotCount; ++slot)
            if (values[slot] != 0.0) dictionary.insert(QLatin1String(kSlotKeys[slot]), Value(values[slot]));
        delegate.BRWithingsAPIReceivedMeasures(*this, dictionary);
    }
    return true;
}
