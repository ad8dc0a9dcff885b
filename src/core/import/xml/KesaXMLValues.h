#pragma once

#include "BRFramework/BRXMLElement.h"
#include "src/core/import/KesaImportNumbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Values from the element texts of a parsed file, read as UTF-8 straight from the tree (a large
// track has millions of them) by the number rules of KesaImportNumbers.h; a missing or empty
// element is a missing value too.
namespace KesaXMLValues {

// Reads child texts of elements; one reader serves many reads (it keeps the buffer that joins a
// text written in pieces). A returned view is valid until the next read.
class TextReader {
public:
    // The text of the first child of that name; nothing when there is none or its text is empty
    // (a later child of the same name is not consulted).
    std::optional<std::string_view> childText(const BRXMLElement& parent, std::string_view name);
    // The element's own text; nothing when empty.
    std::optional<std::string_view> text(const BRXMLElement& element);
    // The numbers of an element's own text and of a child's text.
    std::optional<double> doubleValue(const BRXMLElement& element)
    {
        const std::optional<std::string_view> t = text(element);
        return t ? KesaImportDouble(*t) : std::nullopt;
    }
    std::optional<int64_t> integerValue(const BRXMLElement& element)
    {
        const std::optional<std::string_view> t = text(element);
        return t ? KesaImportInteger(*t) : std::nullopt;
    }
    std::optional<double> childDouble(const BRXMLElement& parent, std::string_view name)
    {
        const std::optional<std::string_view> t = childText(parent, name);
        return t ? KesaImportDouble(*t) : std::nullopt;
    }
    std::optional<int64_t> childInteger(const BRXMLElement& parent, std::string_view name)
    {
        const std::optional<std::string_view> t = childText(parent, name);
        return t ? KesaImportInteger(*t) : std::nullopt;
    }

private:
    std::string m_scratch;
};

} // namespace KesaXMLValues
