/*
 * Builds hash tables keyed by values: the hash picks the bucket by the value's type, and
 * dictionaryFromArray fills such a table from a key path read on each member.
 */
#include "BRFramework/BRValueKeyedDictionary.h"

#include "platform/foundation/text/Predicate.h"

#include <functional>

using platform::Value;

size_t BRValueHash::operator()(const Value& value) const
{
    switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double: return std::hash<double>()(value.toDouble());
    case Value::Type::String: return qHash(value.toString());
    case Value::Type::Date: return std::hash<double>()(value.toDate().timeIntervalSinceReferenceDate) ^ 0x9e3779b9u;
    case Value::Type::Data: return qHash(value.toData());
    case Value::Type::Object: return std::hash<const void*>()(value.toObject().get());
    case Value::Type::Array:
    // Members are not hashed: arrays of three members all give 3 * 31 + 7 = 100, and == has to
    // tell them apart.
    case Value::Type::Set: return value.toArray().size() * 31u + 7u;
    case Value::Type::Dictionary: return size_t(value.toDictionary().size()) * 37u + 11u;
    case Value::Type::Uid: return std::hash<uint64_t>()(value.toUid());
    }
    return 0;
}

std::optional<BRValueKeyedDictionary> dictionaryFromArray(const platform::ValueArray& array, const QString& key)
{
    BRValueKeyedDictionary result;
    for (const Value& member : array) {
        Value memberKey = platform::predicateValueForKeyPath(member, key);
        if (memberKey.isNull()) continue;
        // For an equal key this replaces the member, while the key object stored first stays in
        // the table.
        result.insert_or_assign(std::move(memberKey), member);
    }
    if (result.empty()) return std::nullopt;
    return result;
}
