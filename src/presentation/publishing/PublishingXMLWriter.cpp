/*
 * Builds markup by appending UTF-8 to one string, m_text. Attribute values pass through
 * appendEscaped(), which also replaces what XML cannot hold, while tag names, attribute names and
 * script code go in as given. No record of open tags is kept, so the caller must match each
 * startTag() with its endTag().
 */
#include "src/presentation/publishing/PublishingXMLWriter.h"

#include "platform/foundation/values/Log.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Judges single UTF-16 units only. Surrogates would pass, so the caller sorts them out first;
// characters made from a pair need no test, as XML allows them all.
bool allowedInXML(char32_t c)
{
    if (c < 0x20) return c == U'\t' || c == U'\n' || c == U'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// Expects a code point that is no lone surrogate. U+00E9 takes the two-byte branch: 0xC0 | 3 gives
// C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

void PublishingXMLWriter::appendEscaped(std::string& out, const QString& text, bool attribute)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        // A valid pair becomes one code point, and the increment skips its second half: D83D DE00
        // gives U+1F600. A high surrogate at the very end has no partner and is replaced below.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(++i));
        } else if (c.isSurrogate() || !allowedInXML(code)) {
            // One replacement for each bad unit, so the output stays well-formed and the gap
            // visible.
            out += kReplacement;
            continue;
        }
        switch (code) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        case U'\'': out += "&#39;"; break;
        // A reader turns a raw return into a line feed, and in an attribute value tabs and line
        // breaks into spaces: as references they come back as written.
        case U'\r': out += "&#13;"; break;
        case U'\n': out += attribute ? "&#10;" : "\n"; break;
        case U'\t': out += attribute ? "&#9;" : "\t"; break;
        default: appendUtf8(out, code);
        }
    }
}

QString PublishingXMLWriter::escaped(const QString& text)
{
    std::string out;
    out.reserve(size_t(text.size()) + 8);
    appendEscaped(out, text);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

void PublishingXMLWriter::attributes(Attributes list)
{
    // Each attribute brings its own leading space, so the list can follow the tag name directly
    // and an empty list adds nothing.
    for (const auto& [name, value] : list) {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        appendEscaped(m_text, value, true);
        m_text += '"';
    }
}

void PublishingXMLWriter::startTag(const char* name, Attributes list, bool spaceBeforeClose)
{
    m_text += '<';
    m_text += name;
    attributes(list);
    m_text += spaceBeforeClose ? " >" : ">";
}

void PublishingXMLWriter::emptyTag(const char* name, Attributes list)
{
    m_text += '<';
    m_text += name;
    attributes(list);
    m_text += " />";
}

void PublishingXMLWriter::endTag(const char* name)
{
    m_text += "</";
    m_text += name;
    m_text += '>';
}

void PublishingXMLWriter::element(const char* name, const QString& content, Attributes list)
{
    startTag(name, list);
    text(content);
    endTag(name);
}

bool PublishingXMLWriter::script(const std::string& code)
{
    // An XML parser reads markup inside a script too, while an HTML parser would not undo escapes
    // there, so the code must do without both characters. "a < b" and "a && b" are refused, "b >
    // a" passes. On refusal m_text is unchanged and the caller learns it from the result.
    if (code.find_first_of("<&") != std::string::npos) {
        BR_LOG("Page script refused: it holds markup characters");
        return false;
    }
    m_text += code;
    return true;
}
