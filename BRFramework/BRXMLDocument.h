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

    // The first top-level element, or null.
    BRXMLElement rootElement() const;

private:
    bool load(const QByteArray& bytes, bool utf8, platform::Error* error);
    bool report(bool parsed, int status, const char* description, std::ptrdiff_t offset, platform::Error* error);

    std::unique_ptr<pugi::xml_document> document_;
    QByteArray buffer_; // the bytes parsed in place (their text lives in them)
    bool parsed_ = false;
};
