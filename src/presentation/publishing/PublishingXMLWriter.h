#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <string>
#include <utility>

// Writes the text of an XHTML page in UTF-8, line by line as the caller lays it out. Element and
// attribute names are the caller's fixed ASCII literals; every text and every attribute value goes
// through the escaping (escaped()), so no value a document holds (a location, a metric, a tile
// address) can open or close markup. The one exception is a script's body (script()): it must be
// fixed code and numbers, and a body holding '<' or '&' is refused (logged, nothing written), so
// that it stays well-formed XML and cannot end its own element.
//
// Lines end with a line feed (newline()); indentation is spaces the caller asks for. The text is
// kept as UTF-8 bytes, so a long page is made once, without a second copy. Plain value type; any
// thread.
class PublishingXMLWriter {
public:
    using Attributes = std::initializer_list<std::pair<const char*, QString>>;

    // &, <, >, " and ' as entities, a return as a character reference (and in an attribute value
    // tabs and line feeds too, which a reader would otherwise turn into spaces); characters XML 1.0
    // does not allow (other control characters, lone surrogates, U+FFFE, U+FFFF) as U+FFFD.
    static QString escaped(const QString& text);
    static void appendEscaped(std::string& out, const QString& text, bool attribute = false);

    void indent(int spaces) { m_text.append(size_t(spaces), ' '); }
    void newline() { m_text += '\n'; }
    // A fixed ASCII fragment of the caller's own (a document type declaration): written as it is.
    void fixed(const char* fragment) { m_text += fragment; }
    // <name a="v"...> ; spaceBeforeClose writes "<name a=\"v\" >".
    void startTag(const char* name, Attributes attributes = {}, bool spaceBeforeClose = false);
    // <name a="v"... />
    void emptyTag(const char* name, Attributes attributes = {});
    void endTag(const char* name);
    // <name a="v"...>text</name>
    void element(const char* name, const QString& text, Attributes attributes = {});
    void text(const QString& text) { appendEscaped(m_text, text); }
    // A script body of fixed code and numbers; false (and nothing written) when it holds '<' or '&'.
    bool script(const std::string& code);

    QString text() const { return QString::fromUtf8(m_text.data(), qsizetype(m_text.size())); }
    QByteArray utf8() const { return QByteArray(m_text.data(), qsizetype(m_text.size())); }
    void reserve(size_t bytes) { m_text.reserve(bytes); }

private:
    void attributes(Attributes attributes);

    std::string m_text;
};
