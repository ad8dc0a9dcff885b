#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <utility>

// Writes the text of an XHTML page, line by line as the caller lays it out. Element and attribute
// names are the caller's fixed ASCII literals; every text and every attribute value goes through
// escaped(), so no value a document holds (a location, a metric, a tile address) can open or close
// markup. The one exception is a script's body (script()): it must be fixed code and numbers, and a
// body holding '<' or '&' is refused (logged, nothing written), so that it stays well-formed XML
// and cannot end its own element.
//
// Lines end with a line feed (newline()); indentation is spaces the caller asks for. Plain value
// type; any thread.
class PublishingXMLWriter {
public:
    using Attributes = std::initializer_list<std::pair<const char*, QString>>;

    // &, <, >, " and ' as entities; characters XML 1.0 does not allow (control characters other
    // than tab, line feed and return; lone surrogates) as U+FFFD.
    static QString escaped(const QString& text);

    void indent(int spaces);
    void newline() { m_text += QLatin1Char('\n'); }
    // A fixed ASCII fragment of the caller's own (a document type declaration): written as it is.
    void fixed(const char* fragment) { m_text += QLatin1StringView(fragment); }
    // <name a="v"...> ; spaceBeforeClose writes "<name a=\"v\" >".
    void startTag(const char* name, Attributes attributes = {}, bool spaceBeforeClose = false);
    // <name a="v"... />
    void emptyTag(const char* name, Attributes attributes = {});
    void endTag(const char* name);
    // <name a="v"...>text</name>
    void element(const char* name, const QString& text, Attributes attributes = {});
    void text(const QString& text) { m_text += escaped(text); }
    // A script body of fixed code and numbers; false (and nothing written) when it holds '<' or '&'.
    bool script(const QString& code);

    const QString& text() const { return m_text; }
    QByteArray utf8() const { return m_text.toUtf8(); }
    void reserve(qsizetype characters) { m_text.reserve(characters); }

private:
    void attributes(Attributes attributes);

    QString m_text;
};
