/*
 * Parses JSON text into an nlohmann tree, then copies that tree recursively into a Value. The
 * ordered_json type keeps object members in document order on the way. Any failure in the
 * conversion passes straight up, so the caller gets a complete value or nullopt.
 */
#include "platform/foundation/JsonValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

bool jsonToValue(const Json& j, int depth, int maximumDepth, Value* out)
{
    // The top value has depth 0 and scalars count as well. With a limit of 1, [[]] passes, but
    // [[1]] fails because the number sits at depth 2.
    if (depth > maximumDepth) return false;
    switch (j.type()) {
    case Json::value_t::object: {
        ValueDictionary dict;
        for (auto it = j.begin(); it != j.end(); ++it) {
            Value member;
            if (!jsonToValue(it.value(), depth + 1, maximumDepth, &member)) return false;
            dict.insert(QString::fromStdString(it.key()), std::move(member));
        }
        *out = Value(std::move(dict));
        return true;
    }
    case Json::value_t::array: {
        ValueArray items;
        for (const auto& item : j) {
            Value member;
            if (!jsonToValue(item, depth + 1, maximumDepth, &member)) return false;
            items.push_back(std::move(member));
        }
        *out = Value(std::move(items));
        return true;
    }
    case Json::value_t::string: *out = Value(QString::fromStdString(j.get<std::string>())); return true;
    case Json::value_t::boolean: *out = Value(j.get<bool>()); return true;
    case Json::value_t::number_integer: *out = Value(static_cast<long long>(j.get<int64_t>())); return true;
    case Json::value_t::number_unsigned: {
        const uint64_t n = j.get<uint64_t>();
        // The parser stores non-negative integers as unsigned. 9223372036854775807 still fits an
        // int64, while 9223372036854775808 would wrap to a negative number and so becomes a
        // double.
        if (n > uint64_t(std::numeric_limits<int64_t>::max())) *out = Value(double(n));
        else *out = Value(static_cast<long long>(n));
        return true;
    }
    case Json::value_t::number_float: *out = Value(j.get<double>()); return true;
    case Json::value_t::null: *out = Value(); return true;
    default: return false;
    }
}

} // namespace

std::optional<Value> valueFromJson(const QByteArray& text, int maximumDepth)
{
    // The parser keeps its own stack rather than recursing; only the conversion recurses, and it
    // stops at maximumDepth.
    const Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    Value value;
    if (json.is_discarded() || !jsonToValue(json, 0, maximumDepth, &value)) return std::nullopt;
    return value;
}

} // namespace platform
