// JSON answers of services and peers: any bytes give a value or nothing, never a crash or a stack
// exhausted by nesting, and what came back can be walked whole.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/JsonValue.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<platform::Value> value = platform::valueFromJson(fuzzsupport::bytes(data, size));
    if (!value) return 0;
    std::vector<platform::Value> pending{*value};
    while (!pending.empty()) {
        const platform::Value v = pending.back();
        pending.pop_back();
        if (v.isArray())
            for (const platform::Value& item : v.toArray()) pending.push_back(item);
        else if (v.isDictionary())
            for (const QString& key : v.toDictionary().keys()) pending.push_back(v.toDictionary().value(key));
        else
            (void)v.toString();
    }
    return 0;
}
