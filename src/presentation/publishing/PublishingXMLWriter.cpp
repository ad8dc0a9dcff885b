#include "src/presentation/publishing/PublishingXMLWriter.h"

#include "platform/foundation/values/Log.h"

namespace {

bool allowedInXML(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

} // namespace

QString PublishingXMLWriter::escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || !allowedInXML(c.unicode())) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (c.unicode()) {
        case u'&': out += QLatin1StringView("&amp;"); break;
        case u'<': out += QLatin1StringView("&lt;"); break;
        case u'>': out += QLatin1StringView("&gt;"); break;
        case u'"': out += QLatin1StringView("&quot;"); break;
        case u'\'': out += QLatin1StringView("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

void PublishingXMLWriter::indent(int spaces) { m_text += QString(spaces, QLatin1Char(' ')); }

void PublishingXMLWriter::attributes(Attributes list)
{
    for (const auto& [name, value] : list) {
        m_text += QLatin1Char(' ');
        m_text += QLatin1StringView(name);
        m_text += QLatin1StringView("=\"");
        m_text += escaped(value);
        m_text += QLatin1Char('"');
    }
}

void PublishingXMLWriter::startTag(const char* name, Attributes list, bool spaceBeforeClose)
{
    m_text += QLatin1Char('<');
    m_text += QLatin1StringView(name);
    attributes(list);
    m_text += QLatin1StringView(spaceBeforeClose ? " >" : ">");
}

void PublishingXMLWriter::emptyTag(const char* name, Attributes list)
{
    m_text += QLatin1Char('<');
    m_text += QLatin1StringView(name);
    attributes(list);
    m_text += QLatin1StringView(" />");
}

void PublishingXMLWriter::endTag(const char* name)
{
    m_text += QLatin1StringView("</");
    m_text += QLatin1StringView(name);
    m_text += QLatin1Char('>');
}

void PublishingXMLWriter::element(const char* name, const QString& content, Attributes list)
{
    startTag(name, list);
    text(content);
    endTag(name);
}

bool PublishingXMLWriter::script(const QString& code)
{
    if (code.contains(QLatin1Char('<')) || code.contains(QLatin1Char('&'))) {
        BR_LOG("Page script refused: it holds markup characters");
        return false;
    }
    m_text += code;
    return true;
}
