#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/KesaImportNumbers.h"

#include <optional>
#include <string_view>

// Small lookups the vendor XML readers share. Numbers follow KesaImportNumbers: C locale, and a
// text that is not a number is a missing value.
namespace KesaXMLReaderSupport {

// The text of the first child of that name as a number (nothing when there is no such child).
inline std::optional<double> childNumber(const BRXMLElement& parent, std::string_view name)
{
    return KesaImportDouble(parent.nodeContentForSubNode(name));
}
inline std::optional<int64_t> childWholeNumber(const BRXMLElement& parent, std::string_view name)
{
    return KesaImportInteger(parent.nodeContentForSubNode(name));
}
inline std::optional<double> attributeNumber(const BRXMLElement& element, std::string_view name)
{
    return KesaImportDouble(element.attributeForName(name));
}
inline std::optional<int64_t> attributeWholeNumber(const BRXMLElement& element, std::string_view name)
{
    return KesaImportInteger(element.attributeForName(name));
}

// Inserts a value that is present; absent values leave the key out.
template <class T> void insertPresent(platform::ValueDictionary& dictionary, const QString& key, const std::optional<T>& value)
{
    if (value) dictionary.insert(key, *value);
}

} // namespace KesaXMLReaderSupport
