// JSON answers of services and peers: any bytes give a value or nothing, never a crash or a stack
// exhausted by nesting; what came back, written again as JSON (by the plain writer below, every
// text unit escaped), reads back as the same value.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/JsonValue.h"

#include <cstdio>

namespace {

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
    }
    out += '"';
}

// Iterative like the reader: a value nested to the reader's depth limit must not exhaust the stack
// here either. Each pending item is a value to write or a text to append.
QByteArray jsonText(const platform::Value& top)
{
    struct Item {
        platform::Value value;
        QByteArray text;
    };
    QByteArray out;
    std::vector<Item> pending{{top, {}}};
    while (!pending.empty()) {
        Item item = std::move(pending.back());
        pending.pop_back();
        const platform::Value& v = item.value;
        if (!item.text.isNull()) {
            out += item.text;
        } else if (v.isArray()) {
            const platform::ValueArray& items = v.toArray();
            pending.push_back({{}, "]"});
            for (size_t i = items.size(); i-- > 0;) {
                pending.push_back({items[i], {}});
                if (i > 0) pending.push_back({{}, ","});
            }
            out += '[';
        } else if (v.isDictionary()) {
            const platform::ValueDictionary& members = v.toDictionary();
            std::vector<Item> reversed;
            for (const auto& [key, member] : members) {
                QByteArray name;
                if (!reversed.empty()) name += ',';
                appendString(name, key);
                name += ':';
                reversed.push_back({{}, name});
                reversed.push_back({member, {}});
            }
            pending.push_back({{}, "}"});
            pending.insert(pending.end(), reversed.rbegin(), reversed.rend());
            out += '{';
        } else if (v.isNull()) {
            out += "null";
        } else if (v.isBool()) {
            out += v.toBool() ? "true" : "false";
        } else if (v.isInt()) {
            out += QByteArray::number(qlonglong(v.toInt()));
        } else if (v.isDouble()) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", v.toDouble());
            out += number;
        } else {
            appendString(out, v.toString());
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<platform::Value> value = platform::valueFromJson(fuzzsupport::bytes(data, size));
    if (!value) return 0;
    const QByteArray written = jsonText(*value);
    const std::optional<platform::Value> again = platform::valueFromJson(written, 64, written.size());
    fuzzsupport::require(again.has_value(), "a value read, written again as JSON, reads back");
    fuzzsupport::require(*again == *value, "a value read back is the value written");
    return 0;
}
