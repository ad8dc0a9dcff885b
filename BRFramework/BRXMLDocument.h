#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>

namespace pugi { class xml_document; }

inline constexpr const char* kBRXMLErrorDomain = "NSXMLParserErrorDomain";

// A read-only XML tree held in memory, parsed in one pass by a non-validating parser. Document
// type declarations are skipped: entities they define are never expanded (a reference to one is
// left as written); the predefined entities and character references are resolved. Comments,
// processing instructions and the XML declaration are not part of the tree. The encoding follows
// the byte-order mark or the declaration (UTF-8 when there is neither).
//
// A document that does not parse has no root element and reports the parser's error.
class BRXMLDocument {
public:
    BRXMLDocument();
    ~BRXMLDocument();
    BRXMLDocument(BRXMLDocument&&) noexcept;
    BRXMLDocument& operator=(BRXMLDocument&&) noexcept;

    static BRXMLDocument initWithData(const QByteArray& data, platform::Error* error = nullptr);
    // The same without a copy of the bytes: the document parses them in place and keeps them (a
    // large file is held once, not twice).
    static BRXMLDocument initWithOwnedData(QByteArray data, platform::Error* error = nullptr);
    static BRXMLDocument initWithXMLString(const QString& text, platform::Error* error = nullptr);
    // Reads a local file; when it cannot be read the document is empty and *error says why.
    static BRXMLDocument initWithContentsOfURL(const QUrl& url, platform::Error* error = nullptr);
    // A fragment: UTF-8 bytes (copied) read as a run of top-level nodes, with the options of a
    // whole document. It counts as parsed only when it parses, closes every element it opens and
    // holds nothing but elements at its top level (no text, no CDATA); firstFragmentElement()
    // gives the first of them.
    static BRXMLDocument initWithFragment(const char* bytes, std::size_t size);

    // The first top-level element, or null.
    BRXMLElement rootElement() const;
    // Where in the bytes the parser stopped when they did not parse (-1 when they did).
    std::ptrdiff_t errorOffset() const { return errorOffset_; }
    // The first top-level element of a parsed fragment, whose next siblings are the fragment's
    // further top-level elements; null for anything else.
    BRXMLElement firstFragmentElement() const;
    // The element whose start tag begins at this offset of bytes parsed in place
    // (initWithOwnedData), or null: no element starts there, or the bytes were converted from
    // another encoding into a copy.
    BRXMLElement elementStartingAt(qsizetype offset) const;

private:
    bool load(const QByteArray& bytes, bool utf8, platform::Error* error);
    bool report(bool parsed, int status, const char* description, std::ptrdiff_t offset, platform::Error* error);

    std::unique_ptr<pugi::xml_document> document_;
    QByteArray buffer_; // the bytes parsed in place (their text lives in them)
    bool parsed_ = false;
    bool fragment_ = false;
    std::ptrdiff_t errorOffset_ = -1;
};
