#include "platform/appkit/TypedNumber.h"

#include <QByteArray>
#include <QString>

namespace platform {

namespace {

bool isSpaceLike(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// One character of the locale's separator; any space stands for a space-like one, as people type
// a plain space where the locale writes a no-break space.
bool isSeparator(QChar c, const QString& separator)
{
    if (separator.size() != 1) return false;
    const QChar own = separator.front();
    return c == own || (isSpaceLike(own) && isSpaceLike(c));
}

} // namespace

std::optional<double> typedNumber(QStringView text, const Locale& locale)
{
    const QString group = locale.groupingSeparator();
    const QString decimal = locale.decimalSeparator();
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    qsizetype i = 0;
    while (i < n && text[i].isSpace()) ++i;
    QByteArray number;
    if (i < n && (text[i] == u'+' || text[i] == u'-' || text[i] == u'\u2212')) {
        if (text[i] != u'+') number += '-';
        ++i;
    }
    qsizetype leading = 0;
    while (isDigit(i)) number += char(text[i++].unicode()), ++leading;
    // Thousands: every separator parts exactly three digits, after a first group of one to three.
    while (leading > 0 && i < n && isSeparator(text[i], group) && isDigit(i + 1)) {
        if (leading > 3) return std::nullopt;
        qsizetype k = i + 1;
        while (isDigit(k)) number += char(text[k++].unicode());
        if (k - i - 1 != 3) return std::nullopt;
        i = k;
    }
    bool fraction = false;
    if (i < n && isSeparator(text[i], decimal) && (leading > 0 || isDigit(i + 1))) {
        number += '.';
        ++i;
        while (isDigit(i)) number += char(text[i++].unicode()), fraction = true;
    }
    if (leading == 0 && !fraction) return std::nullopt;
    // Straight after the number, a further separator with digits, or digits after a space, is no
    // number this locale writes.
    qsizetype after = i;
    if (after < n && (isSeparator(text[after], group) || isSeparator(text[after], decimal)) && isDigit(after + 1))
        return std::nullopt;
    while (after < n && text[after].isSpace()) ++after;
    if (after > i && isDigit(after)) return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace platform
