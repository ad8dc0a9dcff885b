/*
 * Reads element text through one shared scratch buffer and turns a missing child or an empty text
 * into nullopt, so the number readers parse only real text.
 */
#include "src/core/import/xml/KesaXMLValues.h"

namespace KesaXMLValues {

std::optional<std::string_view> TextReader::childText(const BRXMLElement& parent, std::string_view name)
{
    const BRXMLElement child = parent.firstSubNodeNamed(name);
    if (!child) return std::nullopt;
    return text(child);
}

std::optional<std::string_view> TextReader::text(const BRXMLElement& element)
{
    const std::string_view value = element.utf8StringValue(m_scratch);
    if (value.empty()) return std::nullopt;
    return value;
}

} // namespace KesaXMLValues
