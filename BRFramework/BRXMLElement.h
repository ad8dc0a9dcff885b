#pragma once

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pugi { struct xml_node_struct; }

// A light handle on one element of a parsed XML tree (see BRXMLDocument). It owns nothing and is
// valid only while its document lives; navigation makes new handles, and a default-constructed
// handle stands for "no element" (nil). Element and attribute names are compared exactly as
// written in the file, namespace prefix and case included; no namespace processing is done.
// Names are UTF-8.
class BRXMLElement {
public:
    BRXMLElement() = default;
    explicit BRXMLElement(pugi::xml_node_struct* node) : node_(node) {}
    // The handle of a document's root element (see nextSibling).
    static BRXMLElement rootElementHandle(pugi::xml_node_struct* node)
    {
        BRXMLElement root(node);
        root.topLevel_ = true;
        return root;
    }

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    // The same element (or both null).
    friend bool operator==(const BRXMLElement& a, const BRXMLElement& b) { return a.node_ == b.node_; }

    // The element name as written; empty for a null handle.
    QString name() const;
    // The same as UTF-8, a view into the tree.
    std::string_view utf8Name() const;
    // First child element / next sibling element; comments and text are skipped. The root element
    // of a document has no next sibling: further top-level elements are not reachable.
    BRXMLElement firstChild() const;
    BRXMLElement nextSibling() const;
    // The element this one is a child of; null for a top-level element.
    BRXMLElement parent() const;
    // The character data of an element without child elements (CDATA included), with white space
    // at both ends removed; the empty text (never null) for an element with child elements.
    QString stringValue() const;
    // The same text as UTF-8 without making a text object (for readers of large files): a view
    // into the tree when the character data is one piece, else `scratch` holding the pieces
    // joined. Only ASCII white space is removed at the ends. Valid while the document and
    // `scratch` live.
    std::string_view utf8StringValue(std::string& scratch) const;
    // The attribute's value as written, or a null text when there is no such attribute.
    QString attributeForName(std::string_view name) const;
    QString attributeWithName(std::string_view name) const { return attributeForName(name); }
    // The attribute's value as UTF-8 (a view into the tree), or nothing when there is none.
    std::optional<std::string_view> utf8AttributeForName(std::string_view name) const;

    // Lookups used by the file readers.
    bool isElementNodeWithName(std::string_view name) const;
    // The first child element of that name, or null.
    BRXMLElement firstSubNodeNamed(std::string_view name) const;
    // The text of the first child element of that name; a null text when there is no such child
    // or its text is empty (a later child of the same name is not consulted).
    QString nodeContentForSubNode(std::string_view name) const;
    // Over the children named outer, in order, the first non-null nodeContentForSubNode(inner).
    QString nodeContentForSubNode(std::string_view inner, std::string_view outer) const;
    // Depth-first path search starting at this element (not among its children): this element
    // and its following siblings are tried for path[index]; a match at the last index is the
    // result, otherwise its children are searched for the rest of the path. A candidate whose
    // subtree fails does not stop the walk over later siblings. Null when nothing matches or the
    // index is past the path.
    BRXMLElement findNodeWithPath(std::span<const std::string_view> path, std::size_t index = 0) const;
    BRXMLElement findNodeWithPath(std::initializer_list<std::string_view> path) const
    {
        return findNodeWithPath(std::span<const std::string_view>(path.begin(), path.size()));
    }

    pugi::xml_node_struct* internalNode() const { return node_; }

private:
    pugi::xml_node_struct* node_ = nullptr;
    // The document's root element, whose siblings are not reachable. Only the root is at the top
    // level: every other handle is reached from it, so none needs to ask its parent.
    bool topLevel_ = false;
};
