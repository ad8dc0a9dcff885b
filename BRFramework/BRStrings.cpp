/*
 * Tidies, joins and percent-encodes or decodes texts while keeping a null text apart from an empty
 * one. Decoding gathers all bytes first and reads them as UTF-8 at the end, because one character
 * can span several escapes.
 */
#include "BRFramework/BRStrings.h"

#include <QStringDecoder>
#include <QUrl>

QString stringByRemovingDuplicateWhitespaces(const QString& text)
{
    // Skipping empty parts removes the outer blanks along with the repeated ones: "  a  b " splits
    // into "a" and "b" and is joined as "a b".
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString stringByConcatenatingString(const QString& first, const QString& second, const QString& separator)
{
    if (!first.isNull() && !second.isNull()) return first + separator + second;
    if (!first.isNull()) return first;
    return second; // null when both are missing
}

QString URLEncodedString(const QString& text)
{
    if (text.isNull()) return QString();
    // QUrl leaves exactly the unreserved characters of RFC 3986 alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

namespace {

// Gives -1 for anything but a hex digit, which lets the caller reject the escape.
int percentHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

QString URLDecodedString(const QString& text)
{
    if (text.isNull()) return QString();
    if (!text.contains(QLatin1Char('%'))) return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            // Unescaped characters go through as their own UTF-8 bytes.
            qsizetype run = i;
            while (run < n && text.at(run) != QLatin1Char('%')) ++run;
            bytes += text.mid(i, run - i).toUtf8();
            i = run;
            continue;
        }
        // Two characters must follow the percent sign: in "a%4" i is 1 and n is 3, so the text is
        // rejected.
        if (i + 2 >= n) return QString();
        const int high = percentHexValue(text.at(i + 1).unicode());
        const int low = percentHexValue(text.at(i + 2).unicode());
        if (high < 0 || low < 0) return QString();
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        bytes += char(high * 16 + low);
        i += 3;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return QString();
    return decoded;
}
