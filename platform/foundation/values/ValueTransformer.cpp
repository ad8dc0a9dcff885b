/*
 * Provides the class-name registry of value transformers and the conversions that transformers
 * share. Factories are registered under a name in one mutex-guarded table, from which
 * makeWithClassName later builds instances. The conversion helpers answer an empty optional when a
 * value has no number or truth value, which keeps that case apart from a real 0 or false.
 */
#include "platform/foundation/values/ValueTransformer.h"

#include "platform/foundation/values/Log.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace platform {

namespace {

struct TransformerRegistry {
    std::mutex mutex;
    QHash<QString, ValueTransformer::Factory> factories;
};

TransformerRegistry& transformerRegistry()
{
    // Never deleted, so it remains usable while other static objects are destroyed at exit.
    static TransformerRegistry* registry = new TransformerRegistry; // lives for the run
    return *registry;
}

} // namespace

Value ValueTransformer::reverseTransformedValue(const Value& value) const
{
    // Calls the virtual transformedValue, so a subclass whose way back differs from its way
    // forward has to override this method as well.
    return allowsReverseTransformation() ? transformedValue(value) : Value();
}

void ValueTransformer::registerClass(const QString& name, Factory factory)
{
    TransformerRegistry& registry = transformerRegistry();
    std::lock_guard lock(registry.mutex);
    registry.factories.insert(name, std::move(factory));
}

ValueTransformerPtr ValueTransformer::makeWithClassName(const QString& name)
{
    Factory factory;
    {
        TransformerRegistry& registry = transformerRegistry();
        std::lock_guard lock(registry.mutex);
        // The factory is copied out and called after the lock is released. The mutex is not
        // recursive, so a factory that registers or creates another transformer would otherwise
        // deadlock.
        factory = registry.factories.value(name);
    }
    return factory ? factory() : nullptr;
}

QStringList ValueTransformer::registeredClassNames()
{
    TransformerRegistry& registry = transformerRegistry();
    std::lock_guard lock(registry.mutex);
    QStringList names = registry.factories.keys();
    // QHash gives its keys in no defined order; sorting makes the list stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<double> ValueTransformer::doubleValue(const Value& value)
{
    if (value.isNumber()) return value.toDouble();
    // A text always yields a number: "12 km" gives 12 and "abc" gives 0.
    if (value.isString()) return leadingDoubleValue(value.toString());
    return std::nullopt;
}

std::optional<bool> ValueTransformer::boolValue(const Value& value)
{
    // Doubles are tested as doubles because toInt would cut 0.5 down to 0 and make it false.
    if (value.isNumber()) return value.isDouble() ? value.toDouble() != 0 : value.toInt() != 0;
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    while (i < text.size() && text[i] == u'0') ++i;
    // The first character after sign and zeros decides: "-007" stops at 7 and is true, "0.5" stops
    // at the point and is false, and "000" runs out here.
    if (i >= text.size()) return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

QString ValueTransformer::valueClassName(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("NSNull");
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double: return QStringLiteral("NSNumber");
    case Value::Type::String: return QStringLiteral("NSString");
    case Value::Type::Date: return QStringLiteral("NSDate");
    case Value::Type::Data: return QStringLiteral("NSData");
    case Value::Type::Array: return QStringLiteral("NSArray");
    case Value::Type::Dictionary: return QStringLiteral("NSDictionary");
    case Value::Type::Set: return QStringLiteral("NSSet");
    case Value::Type::Uid: return QStringLiteral("NSObject");
    case Value::Type::Object: {
        const ObjectPtr object = value.toObject();
        // An object value can hold a null pointer, which is named like a null value.
        return object ? QString::fromUtf8(object->className()) : QStringLiteral("NSNull");
    }
    }
    return QStringLiteral("NSObject");
}

std::optional<double> ValueTransformer::requireDoubleValue(const Value& value)
{
    // Null counts as an absent value, not a wrong one, so it goes unreported.
    if (value.isNull()) return std::nullopt;
    std::optional<double> number = doubleValue(value);
    if (!number) {
        reportInvalidValue(QStringLiteral("Value (%1) does not respond to -doubleValue.").arg(valueClassName(value)));
    }
    return number;
}

int64_t ValueTransformer::truncatedInteger(double value)
{
    // The cast is undefined for NaN and out-of-range doubles, so they are handled first. The upper
    // literal rounds to 2^63, hence >= rather than >. In range, -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

void ValueTransformer::reportInvalidValue(const QString& message)
{
    // Logged before the assertion, which may end the program. The negated literal is always false,
    // so the assertion fails whenever it is evaluated.
    logText(message);
    BR_ASSERT(!"value of the wrong kind for a value transformer");
}

} // namespace platform
