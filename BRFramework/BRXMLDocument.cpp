#include "BRFramework/BRXMLDocument.h"

#include <QFile>

#include <pugixml.hpp>

namespace {

// No document type processing (its entities are never expanded), no comments or processing
// instructions in the tree; CDATA sections and the predefined escapes are read. The character
// data an element holds before any child is kept in the element itself, not in a node of its own
// (BRXMLElement reads it there first): a track file is mostly leaves of one text each, and a
// node less for each halves the nodes the parser makes and the memory it writes.
constexpr unsigned kXMLParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute
                                      | pugi::parse_eol | pugi::parse_embed_pcdata;

} // namespace

BRXMLDocument::BRXMLDocument() : document_(std::make_unique<pugi::xml_document>()) {}
BRXMLDocument::~BRXMLDocument() = default;
BRXMLDocument::BRXMLDocument(BRXMLDocument&&) noexcept = default;
BRXMLDocument& BRXMLDocument::operator=(BRXMLDocument&&) noexcept = default;

bool BRXMLDocument::load(const QByteArray& bytes, bool utf8, platform::Error* error)
{
    const pugi::xml_parse_result result =
        document_->load_buffer(bytes.constData(), std::size_t(bytes.size()), kXMLParseOptions,
                               utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
    return report(bool(result), result.status, result.description(), result.offset, error);
}

bool BRXMLDocument::report(bool parsed, int status, const char* description, std::ptrdiff_t offset,
                           platform::Error* error)
{
    parsed_ = parsed;
    errorOffset_ = parsed_ ? -1 : offset;
    if (parsed_) return true;
    document_->reset();
    buffer_.clear();
    return platform::setError(error, kBRXMLErrorDomain, static_cast<long long>(status),
                              QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(description)).arg(qlonglong(offset)));
}

BRXMLDocument BRXMLDocument::initWithOwnedData(QByteArray data, platform::Error* error)
{
    BRXMLDocument document;
    document.buffer_ = std::move(data);
    // An empty array has no bytes of its own to parse in; the parser sees an empty buffer.
    char* bytes = document.buffer_.isEmpty() ? nullptr : document.buffer_.data(); // detaches: the bytes are ours
    const pugi::xml_parse_result result =
        bytes ? document.document_->load_buffer_inplace(bytes, std::size_t(document.buffer_.size()), kXMLParseOptions,
                                                        pugi::encoding_auto)
              : document.document_->load_buffer("", 0, kXMLParseOptions, pugi::encoding_auto);
    document.report(bool(result), result.status, result.description(), result.offset, error);
    return document;
}

BRXMLDocument BRXMLDocument::initWithData(const QByteArray& data, platform::Error* error)
{
    BRXMLDocument document;
    document.load(data, false, error);
    return document;
}

BRXMLDocument BRXMLDocument::initWithXMLString(const QString& text, platform::Error* error)
{
    // The text is handed over as UTF-8, whatever its declaration says.
    BRXMLDocument document;
    document.load(text.toUtf8(), true, error);
    return document;
}

BRXMLDocument BRXMLDocument::initWithContentsOfURL(const QUrl& url, platform::Error* error)
{
    if (!url.isLocalFile()) {
        platform::setError(error, platform::kCocoaErrorDomain, platform::kFileReadUnknownError,
                           QStringLiteral("Only local files can be read"));
        return BRXMLDocument();
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, platform::kCocoaErrorDomain, platform::kFileReadUnknownError,
                           file.errorString());
        return BRXMLDocument();
    }
    return initWithData(file.readAll(), error);
}

BRXMLDocument BRXMLDocument::initWithFragment(const char* bytes, std::size_t size)
{
    BRXMLDocument document;
    const pugi::xml_parse_result result =
        document.document_->load_buffer(bytes, size, kXMLParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
    bool elementsOnly = bool(result);
    for (pugi::xml_node node = document.document_->first_child(); elementsOnly && node; node = node.next_sibling())
        elementsOnly = node.type() == pugi::node_element;
    document.parsed_ = elementsOnly;
    document.fragment_ = true;
    if (!elementsOnly) document.document_->reset();
    return document;
}

BRXMLElement BRXMLDocument::rootElement() const
{
    if (!document_ || !parsed_ || fragment_) return {};
    return BRXMLElement::rootElementHandle(document_->document_element().internal_object());
}

BRXMLElement BRXMLDocument::firstFragmentElement() const
{
    if (!document_ || !parsed_ || !fragment_) return {};
    return BRXMLElement(document_->first_child().internal_object()); // every top-level node is an element
}

BRXMLElement BRXMLDocument::elementStartingAt(qsizetype offset) const
{
    if (!document_ || !parsed_ || fragment_ || offset < 0 || offset + 1 >= buffer_.size()) return {};
    // In place, an element's name is the text right after its "<".
    const char* name = buffer_.constData() + offset + 1;
    for (pugi::xml_node node = document_->first_child(); node;) {
        if (node.type() == pugi::node_element && node.name() == name) {
            const bool topLevel = node.parent() == *document_;
            return topLevel ? BRXMLElement::rootElementHandle(node.internal_object()) : BRXMLElement(node.internal_object());
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return {};
}
