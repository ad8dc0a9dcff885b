#include "BRFramework/BRXMLElement.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

// Names compared without measuring the node's name first: strncmp stops at its end.
bool xmlNameIs(const char* own, std::string_view name)
{
    return std::strncmp(own, name.data(), name.size()) == 0 && own[name.size()] == '\0';
}

bool xmlElementNameIs(const pugi::xml_node& node, std::string_view name)
{
    return xmlNameIs(node.name(), name);
}

pugi::xml_node xmlFirstElementFrom(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element) node = node.next_sibling();
    return node;
}

} // namespace

QString BRXMLElement::name() const
{
    return node_ ? QString::fromUtf8(pugi::xml_node(node_).name()) : QString();
}

std::string_view BRXMLElement::utf8Name() const
{
    return node_ ? std::string_view(pugi::xml_node(node_).name()) : std::string_view();
}

BRXMLElement BRXMLElement::firstChild() const
{
    if (!node_) return {};
    return BRXMLElement(xmlFirstElementFrom(pugi::xml_node(node_).first_child()).internal_object());
}

BRXMLElement BRXMLElement::nextSibling() const
{
    if (!node_ || topLevel_) return {};
    return BRXMLElement(xmlFirstElementFrom(pugi::xml_node(node_).next_sibling()).internal_object());
}

QString BRXMLElement::stringValue() const
{
    QByteArray text;
    if (node_) {
        const pugi::xml_node node(node_);
        text = node.value(); // the character data before any child (see BRXMLDocument)
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) return QStringLiteral("");
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        }
    }
    const QString value = QString::fromUtf8(text).trimmed();
    return value.isEmpty() ? QStringLiteral("") : value;
}

std::string_view BRXMLElement::utf8StringValue(std::string& scratch) const
{
    std::string_view text;
    bool joined = false;
    if (node_) {
        const pugi::xml_node node(node_);
        text = node.value(); // the character data before any child (see BRXMLDocument)
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) return {};
            if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
            if (text.empty() && !joined) {
                text = child.value();
                continue;
            }
            if (!joined) scratch.assign(text);
            scratch += child.value();
            joined = true;
        }
    }
    if (joined) text = scratch;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string_view> BRXMLElement::utf8AttributeForName(std::string_view name) const
{
    if (!node_) return std::nullopt;
    for (pugi::xml_attribute attribute = pugi::xml_node(node_).first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (xmlNameIs(attribute.name(), name)) return std::string_view(attribute.value());
    }
    return std::nullopt;
}

QString BRXMLElement::attributeForName(std::string_view name) const
{
    if (!node_) return {};
    for (pugi::xml_attribute attribute = pugi::xml_node(node_).first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (xmlNameIs(attribute.name(), name)) {
            const QString value = QString::fromUtf8(attribute.value());
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return {};
}

bool BRXMLElement::isElementNodeWithName(std::string_view name) const
{
    return node_ && xmlElementNameIs(pugi::xml_node(node_), name);
}

BRXMLElement BRXMLElement::firstSubNodeNamed(std::string_view name) const
{
    for (BRXMLElement child = firstChild(); child; child = child.nextSibling())
        if (child.isElementNodeWithName(name)) return child;
    return {};
}

QString BRXMLElement::nodeContentForSubNode(std::string_view name) const
{
    const BRXMLElement child = firstSubNodeNamed(name);
    if (!child) return {};
    const QString text = child.stringValue();
    return text.isEmpty() ? QString() : text;
}

QString BRXMLElement::nodeContentForSubNode(std::string_view inner, std::string_view outer) const
{
    for (BRXMLElement child = firstChild(); child; child = child.nextSibling()) {
        if (!child.isElementNodeWithName(outer)) continue;
        const QString text = child.nodeContentForSubNode(inner);
        if (!text.isNull()) return text;
    }
    return {};
}

BRXMLElement BRXMLElement::findNodeWithPath(std::span<const std::string_view> path, std::size_t index) const
{
    if (index >= path.size()) return {};
    for (BRXMLElement node = *this; node; node = node.nextSibling()) {
        if (!node.isElementNodeWithName(path[index])) continue;
        if (index + 1 == path.size()) return node;
        const BRXMLElement child = node.firstChild();
        if (!child) continue;
        if (const BRXMLElement found = child.findNodeWithPath(path, index + 1)) return found;
    }
    return {};
}
