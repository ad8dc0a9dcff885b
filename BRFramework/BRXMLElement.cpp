/*
 * Walks a parsed pugixml tree through one-pointer handles and reads names, text and attributes
 * from it. Child and sibling steps go through xmlFirstElementFrom, which passes over nodes that
 * are not elements, and the named lookups are loops over these steps. Names are compared in place
 * on the UTF-8 bytes. The views returned point into the tree or into the caller's scratch string,
 * while the QString methods make copies. Null and empty texts mean different things here, and the
 * lookups build on that.
 */
#include "BRFramework/BRXMLElement.h"

#include <pugixml.hpp>

#include <bit>
#include <type_traits>

namespace {

// pugixml's handles are one pointer to their node; built and read here without a call into the
// library (its constructor and its null test are out-of-line calls, at every step of a walk).
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) && std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_attribute>);

pugi::xml_node xmlNode(pugi::xml_node_struct* node)
{
    return std::bit_cast<pugi::xml_node>(node);
}

pugi::xml_node_struct* xmlNodeObject(pugi::xml_node node)
{
    return std::bit_cast<pugi::xml_node_struct*>(node);
}

bool isNullAttribute(pugi::xml_attribute attribute)
{
    return std::bit_cast<void*>(attribute) == nullptr;
}

// Names compared without measuring the node's name first: the walk stops at the first character
// that differs, the name's terminating NUL included. A name holding a NUL matches nothing.
bool xmlNameIs(const char* own, std::string_view name)
{
    // For the node name "trkseg" and the wanted name "trk", three characters match and the loop
    // ends with own at "s"; the test after it then refuses the longer name. A shorter node name
    // fails inside the loop, at its NUL.
    for (const char c : name) {
        if (*own != c || c == '\0') return false;
        ++own;
    }
    return *own == '\0';
}

// The element at or after `node` among its siblings, or null. Its type answers both questions:
// a null handle's type is node_null.
pugi::xml_node_struct* xmlFirstElementFrom(pugi::xml_node node)
{
    for (;; node = node.next_sibling()) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element) return xmlNodeObject(node);
        if (type == pugi::node_null) return nullptr;
    }
}

} // namespace

QString BRXMLElement::name() const
{
    return node_ ? QString::fromUtf8(xmlNode(node_).name()) : QString();
}

std::string_view BRXMLElement::utf8Name() const
{
    return node_ ? std::string_view(xmlNode(node_).name()) : std::string_view();
}

BRXMLElement BRXMLElement::firstChild() const
{
    if (!node_) return {};
    return BRXMLElement(xmlFirstElementFrom(xmlNode(node_).first_child()));
}

BRXMLElement BRXMLElement::nextSibling() const
{
    // The flag stops the walk at the root even if the parser kept further top-level elements.
    // Elements of a fragment carry no flag, so their siblings can be reached.
    if (!node_ || topLevel_) return {};
    return BRXMLElement(xmlFirstElementFrom(xmlNode(node_).next_sibling()));
}

BRXMLElement BRXMLElement::parent() const
{
    if (!node_ || topLevel_) return {};
    const pugi::xml_node parent = xmlNode(node_).parent();
    // Above a top-level element stands the document node, which is not an element and gives null
    // here.
    if (parent.type() != pugi::node_element) return {};
    // A top-level parent keeps the rule that top-level elements have no reachable siblings.
    if (parent.parent().type() != pugi::node_element) return rootElementHandle(xmlNodeObject(parent));
    return BRXMLElement(xmlNodeObject(parent));
}

QString BRXMLElement::stringValue() const
{
    QByteArray text;
    if (node_) {
        const pugi::xml_node node = xmlNode(node_);
        text = node.value(); // the character data before any child (see BRXMLDocument)
        for (pugi::xml_node child = node.first_child();; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_null) break;
            // One child element makes the whole text empty, including character data already
            // gathered before it.
            if (type == pugi::node_element) return QStringLiteral("");
            if (type == pugi::node_pcdata || type == pugi::node_cdata) text += child.value();
        }
    }
    const QString value = QString::fromUtf8(text).trimmed();
    // Turns a null text into an empty one, so callers never get null from this method.
    return value.isEmpty() ? QStringLiteral("") : value;
}

std::string_view BRXMLElement::utf8StringValue(std::string& scratch) const
{
    std::string_view text;
    bool joined = false;
    if (node_) {
        const pugi::xml_node node = xmlNode(node_);
        text = node.value(); // the character data before any child (see BRXMLDocument)
        for (pugi::xml_node child = node.first_child();; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_null) break;
            if (type == pugi::node_element) return {};
            if (type != pugi::node_pcdata && type != pugi::node_cdata) continue;
            // The first piece that is not empty stays a view into the tree; nothing is copied
            // unless another piece follows.
            if (text.empty() && !joined) {
                text = child.value();
                continue;
            }
            // Only the first join copies the earlier text: with the pieces "ab", "cd" and "ef",
            // scratch becomes "ab", then "abcd", then "abcdef". Whatever scratch held before is
            // overwritten.
            if (!joined) scratch.assign(text);
            scratch += child.value();
            joined = true;
        }
    }
    // The view is taken after the last append, because growing scratch may move its characters.
    if (joined) text = scratch;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string_view> BRXMLElement::utf8AttributeForName(std::string_view name) const
{
    if (!node_) return std::nullopt;
    for (pugi::xml_attribute attribute = xmlNode(node_).first_attribute(); !isNullAttribute(attribute);
         attribute = attribute.next_attribute()) {
        if (xmlNameIs(attribute.name(), name)) return std::string_view(attribute.value());
    }
    return std::nullopt;
}

QString BRXMLElement::attributeForName(std::string_view name) const
{
    const std::optional<std::string_view> value = utf8AttributeForName(name);
    if (!value) return {};
    const QString text = QString::fromUtf8(value->data(), qsizetype(value->size()));
    // An attribute that is present but empty must not look like a missing one, for which the null
    // text stands.
    return text.isNull() ? QStringLiteral("") : text;
}

bool BRXMLElement::isElementNodeWithName(std::string_view name) const
{
    return node_ && xmlNameIs(xmlNode(node_).name(), name);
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
    // An empty text becomes null, so the overload with two names goes on to the next outer element
    // instead of stopping at an empty one.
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
    // The path {"a", "b"} called on an element first looks for "a" among that element and its
    // later siblings, then for "b" from the first child of the match. If that "a" holds no "b",
    // the loop goes on to the next "a".
    for (BRXMLElement node = *this; node; node = node.nextSibling()) {
        if (!node.isElementNodeWithName(path[index])) continue;
        if (index + 1 == path.size()) return node;
        const BRXMLElement child = node.firstChild();
        if (!child) continue;
        if (const BRXMLElement found = child.findNodeWithPath(path, index + 1)) return found;
    }
    return {};
}
