/*
 * Turns a locale's date pattern, written in ICU letters, into the format letters a Qt
 * date-and-time editor reads. dateTimeEditFormat gets the pattern from a DateFormatter and hands
 * it to dateTimeEditFormatForPattern, which walks it once from left to right, copying literals and
 * passing runs of equal letters to editorField. A run without a counterpart is taken out together
 * with the separators before it.
 */
#include "platform/appkit/DateTimeEditFormat.h"

#include "platform/foundation/text/DateFormatter.h"

namespace platform {

namespace {

// The editor's field for a run of one ICU pattern letter; empty: a field it has none of.
QString editorField(QChar letter, qsizetype count)
{
    switch (letter.unicode()) {
    case u'y': return count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case u'M':
    // Five letters, ICU's narrow month, are cut to four and so show the full name.
    case u'L': return QString(std::min<qsizetype>(count, 4), u'M');
    case u'd': return QString(std::min<qsizetype>(count, 2), u'd');
    case u'E':
    case u'c': return count >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case u'h':
    case u'K': return QString(std::min<qsizetype>(count, 2), u'h');
    case u'H':
    case u'k': return QString(std::min<qsizetype>(count, 2), u'H');
    case u'm': return QString(std::min<qsizetype>(count, 2), u'm');
    case u's': return QString(std::min<qsizetype>(count, 2), u's');
    case u'a':
    case u'b':
    case u'B': return QStringLiteral("AP");
    default: return QString();
    }
}

} // namespace

QString dateTimeEditFormatForPattern(const QString& icuPattern)
{
    QString format;
    qsizetype i = 0;
    const qsizetype n = icuPattern.size();
    while (i < n) {
        const QChar c = icuPattern.at(i);
        if (c == u'\'') {
            // A quoted literal ('' is a quote) reads the same in both.
            qsizetype end = i + 1;
            // A doubled quote is stepped over as a pair, so 'o''clock' is copied as one literal; a
            // quote left open takes the rest of the pattern.
            while (end < n && !(icuPattern.at(end) == u'\'' && (end + 1 >= n || icuPattern.at(end + 1) != u'\'')))
                end += icuPattern.at(end) == u'\'' ? 2 : 1;
            format += icuPattern.mid(i, std::min(end + 1, n) - i);
            i = end + 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            qsizetype run = i;
            while (run < n && icuPattern.at(run) == c) ++run;
            const QString field = editorField(c, run - i);
            if (field.isEmpty()) {
                // Drop the field with the separator before it ("h:mm a zzzz" loses " zzzz").
                while (!format.isEmpty() && !format.back().isLetterOrNumber() && format.back() != u'\'') format.chop(1);
            }
            format += field;
            i = run;
        } else {
            // Letters beyond ASCII come here too: "y年M月d日" becomes "yyyy年M月d日".
            format += c;
            ++i;
        }
    }
    // A pattern that opens with a dropped field leaves its separator in front: "G y" gives " yyyy"
    // until trimmed.
    return format.trimmed();
}

QString dateTimeEditFormat(const Locale& locale)
{
    DateFormatter formatter(locale);
    formatter.setDateStyle(DateFormatter::Style::Medium);
    formatter.setTimeStyle(DateFormatter::Style::Short);
    return dateTimeEditFormatForPattern(formatter.dateFormat());
}

} // namespace platform
