#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class ValueTransformer;
using ValueTransformerPtr = std::shared_ptr<ValueTransformer>;

// Turns a stored value into what the user sees and, where allowed, an edited value back into the
// stored form. Subclasses override what they change; the base passes values through unchanged.
//
// Interface descriptions name transformers by class: classes register a factory under their
// class name and makeWithClassName creates a fresh instance from it.
//
// A value of a kind a transformer cannot convert (no number where one is needed) is a contract
// violation of the caller: it is reported through BR_ASSERT with the message the transformer
// gives (aborting in debug builds) and the conversion answers null, which bindings show as empty.
class ValueTransformer : public Object {
public:
    // What transformedValue produces.
    enum class ValueClass { Object, Number, String, Color };

    const char* className() const override { return "NSValueTransformer"; }

    virtual ValueClass transformedValueClass() const { return ValueClass::Object; }
    virtual bool allowsReverseTransformation() const { return true; }
    virtual Value transformedValue(const Value& value) const { return value; }
    // The base passes reversible values through transformedValue; null when not reversible.
    virtual Value reverseTransformedValue(const Value& value) const;

    using Factory = std::function<ValueTransformerPtr()>;
    // Registers (or replaces) the factory of a class name. Thread-safe.
    static void registerClass(const QString& name, Factory factory);
    // A new transformer of the named class; nullptr for an unknown name.
    static ValueTransformerPtr makeWithClassName(const QString& name);
    static QStringList registeredClassNames();

    // What the original platform's `doubleValue` gives for a value: numbers as they are, texts by
    // their leading decimal number (0 when there is none); nothing for values without one (null,
    // dates, data, collections, objects).
    static std::optional<double> doubleValue(const Value& value);
    // `boolValue`: numbers are true when non-zero; texts when they start (after white space, a
    // sign and leading zeros) with Y, y, T, t or a digit 1-9; nothing for other values.
    static std::optional<bool> boolValue(const Value& value);
    // The class a value would have on the original platform ("NSNumber", "NSString", "NSDate"...,
    // or an object's own class name), for messages.
    static QString valueClassName(const Value& value);
    // `integerValue` of a double: truncated towards zero, limited to the 64-bit range, 0 for NaN.
    static int64_t truncatedInteger(double value);

protected:
    // doubleValue of a value that must have one: nothing for null (silently) and for a value without
    // a number (reported as "Value (<class>) does not respond to -doubleValue.").
    static std::optional<double> requireDoubleValue(const Value& value);
    // Reports a value of the wrong kind: logs the message and fails an assertion. Callers then
    // answer null.
    static void reportInvalidValue(const QString& message);
};

} // namespace platform
