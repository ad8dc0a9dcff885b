#include "platform/foundation/values/JsonValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace platform {

namespace {

using Json = nlohmann::json;

// Builds the Value straight from the parser's events: no intermediate document, and a document
// that nests too deeply is stopped at the first container beyond the limit rather than after it
// was read whole. The parser itself keeps its own stack (it does not recurse), and so does this
// builder, so no input can exhaust the call stack.
class ValueBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit ValueBuilder(int maximumDepth) : m_maximumDepth(maximumDepth) {}

    bool null() override { return add(Value()); }
    bool boolean(bool value) override { return add(Value(value)); }
    bool number_integer(number_integer_t value) override { return add(Value(static_cast<long long>(value))); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Above the int64 range: a double, never a wrapped negative number.
        if (value > uint64_t(std::numeric_limits<int64_t>::max())) return add(Value(double(value)));
        return add(Value(static_cast<long long>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return add(Value(double(value))); }
    bool string(string_t& value) override { return add(Value(QString::fromStdString(value))); }
    bool binary(binary_t&) override { return false; } // not produced by JSON text

    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& name) override
    {
        m_stack.back().pendingKey = QString::fromStdString(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool hasResult() const { return m_hasResult; }
    Value takeResult() { return std::move(m_result); }

private:
    struct Container {
        bool isObject = false;
        ValueDictionary members;
        ValueArray items;
        QString pendingKey;
    };

    // The depth of the next value: 0 for the top value, one more inside each open container.
    int depth() const { return int(m_stack.size()); }

    bool add(Value value)
    {
        if (depth() > m_maximumDepth) return false;
        if (m_stack.empty()) {
            m_result = std::move(value);
            m_hasResult = true;
            return true;
        }
        Container& top = m_stack.back();
        // A repeated name keeps its last value, in the place of its first (ValueDictionary::insert).
        if (top.isObject) top.members.insert(top.pendingKey, std::move(value));
        else top.items.push_back(std::move(value));
        return true;
    }

    bool open(bool isObject)
    {
        if (depth() > m_maximumDepth) return false;
        m_stack.push_back(Container{isObject, {}, {}, {}});
        return true;
    }

    bool close()
    {
        Container done = std::move(m_stack.back());
        m_stack.pop_back();
        return add(done.isObject ? Value(std::move(done.members)) : Value(std::move(done.items)));
    }

    const int m_maximumDepth;
    std::vector<Container> m_stack;
    Value m_result;
    bool m_hasResult = false;
};

} // namespace

std::optional<Value> valueFromJson(const QByteArray& text, int maximumDepth, qsizetype maximumSize)
{
    if (text.size() > maximumSize || maximumDepth < 0) return std::nullopt;
    ValueBuilder builder(maximumDepth);
    // Strict: the whole text must be one document. Numbers beyond the double range are parse
    // errors, so every double that comes back is finite.
    const bool parsed = Json::sax_parse(text.constBegin(), text.constEnd(), &builder,
                                        nlohmann::detail::input_format_t::json, true);
    if (!parsed || !builder.hasResult()) return std::nullopt;
    return builder.takeResult();
}

} // namespace platform
