#pragma once

#include "BRFramework/BRXMLElement.h"
#include "src/core/import/KesaImportNumbers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Values from the element texts of a parsed file, read as UTF-8 straight from the tree (a large
// track has millions of them) by the number rules of KesaImportNumbers.h; a missing or empty
// element is a missing value too.
namespace KesaXMLValues {

// The first child of each of the given names (a null handle where there is none), found in one
// pass over the children instead of one search for each name: a point of a large track has many
// names to look up, and every step through the tree is a call into the parser's library.
template <std::size_t N>
std::array<BRXMLElement, N> firstChildrenNamed(const BRXMLElement& parent, const std::array<std::string_view, N>& names)
{
    std::array<BRXMLElement, N> found{};
    for (BRXMLElement child = parent.firstChild(); child; child = child.nextSibling()) {
        const std::string_view name = child.utf8Name();
        for (std::size_t i = 0; i < N; ++i) {
            if (name != names[i]) continue;
            if (!found[i]) found[i] = child;
            break;
        }
    }
    return found;
}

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
