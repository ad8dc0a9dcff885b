/*
 * Builds texts from printf-like formats and a list of values, and writes doubles in fixed notation
 * straight into character buffers. For a format, formatWithArguments copies the plain text, has
 * parseSpec read each specifier and hands it with its value to formatOne, whose conversions end in
 * pad for the width. The flavour decides the separators, which are kept per thread for the current
 * locale. The buffer writers take a shorter path: they scale the double to a 64-bit whole number
 * where that fits and leave the rest to std::to_chars.
 */
#include "platform/foundation/text/Format.h"

#include "platform/foundation/text/FixedText.h"
#include "platform/foundation/text/FixedTextDigits.h"

#include "platform/foundation/text/Locale.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Wider requests are cut to this, which bounds the padding a format can ask for: "%99999d" gives
// 4096 characters.
constexpr int kMaxWidth = 4096;
// Sizes the stack buffers of formatFloating and appendFixedC, and must not exceed the 350 at which
// fixedCTextRoom stops counting.
constexpr int kMaxPrecision = 350;

// In formatInteger only None, Char and Short narrow the value; the others keep all 64 bits.
// Floating conversions ignore the length.
enum class Length { None, Char, Short, Long, LongLong, Size, LongDouble };

struct Specifier {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    bool grouped = false; // the ' flag
    int width = 0;
    int precision = -1; // -1: none given
    Length length = Length::None;
    QChar conversion;
};

struct NumberSymbols {
    QString decimal;
    QString group;
};

// The decimal and thousands separators of a flavour: "." and none in the C flavour, whose texts
// machines read; the current locale's in the localized one. Those are looked up once per locale
// and thread, not for every number of a loop.
const NumberSymbols& numberSymbols(FormatFlavour flavour)
{
    static const NumberSymbols c{QStringLiteral("."), QString()};
    if (flavour == FormatFlavour::C) return c;
    // The reference handed out points to this thread's copy, so a later call after a change of
    // locale alters what it shows.
    thread_local QString cachedIdentifier;
    thread_local NumberSymbols cached;
    const Locale locale = Locale::current();
    const QString identifier = locale.identifier();
    // The separator is empty only before the first lookup, since an empty one is replaced below.
    // The test makes the first call look up even when the identifier is empty.
    if (identifier != cachedIdentifier || cached.decimal.isEmpty()) {
        cachedIdentifier = identifier;
        cached = {locale.decimalSeparator(), locale.groupingSeparator()};
        if (cached.decimal.isEmpty()) cached.decimal = QStringLiteral(".");
    }
    return cached;
}

QString decimalSeparator(FormatFlavour flavour)
{
    return numberSymbols(flavour).decimal;
}

// Parts the whole digits that begin body into thousands with the flavour's group separator (the
// ' flag): "16396.44" becomes "16,396.44" in English, "16.396,44" in German; the C flavour never
// groups.
void groupWholeDigits(QString& body, FormatFlavour flavour)
{
    const QString& separator = numberSymbols(flavour).group;
    if (separator.isEmpty()) return;
    qsizetype digits = 0;
    while (digits < body.size() && body[digits] >= u'0' && body[digits] <= u'9') ++digits;
    // Goes from right to left, so that an insertion does not move the places still to come:
    // "1234567" gets separators at 4 and then at 1. With three digits the loop starts at 0 and
    // inserts nothing.
    for (qsizetype at = digits - 3; at > 0; at -= 3) body.insert(at, separator);
}

// Pads body to the specifier's width. sign and prefix ("0x") stay in front of zero padding.
QString pad(const Specifier& specifier, const QString& sign, const QString& body, bool zeroPadAllowed)
{
    // Longer texts are never cut. Left alignment wins over zero padding. "%05d" of -42 has the
    // sign "-" and the body "42", so two zeros go between them: "-0042".
    const int length = int(sign.size() + body.size());
    if (length >= specifier.width) return sign + body;
    const int fill = specifier.width - length;
    if (specifier.leftAlign) return sign + body + QString(fill, u' ');
    if (specifier.zeroPad && zeroPadAllowed) return sign + QString(fill, u'0') + body;
    return QString(fill, u' ') + sign + body;
}

// Narrows the value to the width that the length modifier names, as C does with its arguments,
// then treats sign and magnitude apart. Without a modifier 32 bits count: 4294967297 prints as 1
// with %d and in full with %lld.
QString formatInteger(const Specifier& specifier, const Value& value, FormatFlavour flavour)
{
    const char c = char(specifier.conversion.unicode());
    const bool isSigned = c == 'd' || c == 'i';
    const int64_t raw = value.toInt();
    QString sign;
    uint64_t magnitude = 0;
    if (isSigned) {
        int64_t v = raw;
        switch (specifier.length) {
        case Length::Char: v = int8_t(raw); break;
        case Length::Short: v = int16_t(raw); break;
        case Length::None: v = int32_t(raw); break;
        default: break;
        }
        if (v < 0) {
            sign = QStringLiteral("-");
            // Negated as unsigned, because the lowest int64_t has no positive counterpart; its
            // magnitude comes out as 2^63.
            magnitude = uint64_t(0) - uint64_t(v);
        } else {
            magnitude = uint64_t(v);
            if (specifier.plus) sign = QStringLiteral("+");
            else if (specifier.space) sign = QStringLiteral(" ");
        }
    } else {
        // Negative values wrap to the chosen width: -1 gives 4294967295 with %u and
        // 18446744073709551615 with %lu.
        magnitude = uint64_t(raw);
        switch (specifier.length) {
        case Length::Char: magnitude = uint8_t(raw); break;
        case Length::Short: magnitude = uint16_t(raw); break;
        case Length::None: magnitude = uint32_t(raw); break;
        default: break;
        }
    }
    const int base = (c == 'x' || c == 'X') ? 16 : 10;
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    QString digits = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (c == 'X') digits = digits.toUpper();
    if (specifier.precision >= 0) {
        // As in C, zero with a precision of 0 has no digits at all. Otherwise the precision is the
        // least number of digits: "%.5d" of 42 gives "00042".
        if (specifier.precision == 0 && magnitude == 0) digits.clear();
        else if (digits.size() < specifier.precision) digits.prepend(QString(specifier.precision - digits.size(), u'0'));
    }
    // The prefix joins the sign so that pad puts its zeros behind it: "%#06x" of 255 gives
    // "0x00ff". Zero gets no prefix.
    if (specifier.alternate && base == 16 && magnitude != 0) sign += c == 'X' ? QStringLiteral("0X") : QStringLiteral("0x");
    if (specifier.grouped && base == 10) groupWholeDigits(digits, flavour);
    // A given precision switches zero padding off, as in C.
    return pad(specifier, sign, digits, specifier.precision < 0);
}

// Skips everything that is no digit, so the decimal separator may already be the locale's.
bool isAllZeros(const QString& digits)
{
    for (const QChar c : digits) {
        if (c.isDigit() && c != u'0') return false;
    }
    return true;
}

QString formatFloating(const Specifier& specifier, double v, FormatFlavour flavour)
{
    const char c = char(specifier.conversion.unicode());
    const bool upper = c == 'F' || c == 'E' || c == 'G';
    QString sign;
    // signbit also finds -0.0, which a comparison with zero would miss. The sign is taken off here
    // and the digits are made from the magnitude, so that pad can set zeros between the two.
    if (std::signbit(v) && !std::isnan(v)) sign = QStringLiteral("-");
    else if (specifier.plus) sign = QStringLiteral("+");
    else if (specifier.space) sign = QStringLiteral(" ");
    const double magnitude = std::fabs(v);

    QString body;
    if (std::isinf(magnitude) || std::isnan(magnitude)) {
        body = std::isnan(magnitude) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper) body = body.toUpper();
        // Zeros in front of "inf" or "nan" would make no number, so these are padded with spaces.
        return pad(specifier, sign, body, false);
    }
    const int precision = specifier.precision < 0 ? 6 : specifier.precision;
    std::chars_format style = std::chars_format::fixed;
    if (c == 'e' || c == 'E') style = std::chars_format::scientific;
    else if (c == 'g' || c == 'G') style = std::chars_format::general;
    // Holds the 309 whole digits of the largest double, the point and 350 decimals.
    char buffer[kMaxPrecision + 400]; // the longest fixed text of a double plus the precision
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, style, precision);
    body = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // The # flag keeps the point although no decimals follow: 3 becomes "3." with %#.0f and
    // "3.e+00" with %#.0e, where it goes before the exponent.
    if (specifier.alternate && precision == 0 && style != std::chars_format::general && !body.contains(u'.')) {
        const qsizetype e = body.indexOf(u'e');
        body.insert(e < 0 ? body.size() : e, u'.');
    }
    if (upper) body = body.toUpper();
    if (flavour == FormatFlavour::Localized) {
        const QString separator = decimalSeparator(flavour);
        if (separator != QStringLiteral(".")) body.replace(u'.', separator);
        // A reader sees "-0 ft" as a fault: a small negative value that rounds to nothing has no sign.
        if (sign == u'-' && style == std::chars_format::fixed && isAllZeros(body)) sign.clear();
        // Must come after the decimal separator is in place. The German group separator is itself
        // a point, which the replacement above would turn into a comma.
        if (specifier.grouped && style == std::chars_format::fixed) groupWholeDigits(body, flavour);
    }
    return pad(specifier, sign, body, true);
}

QString shortestDouble(double v, FormatFlavour flavour)
{
    if (std::isnan(v)) return QStringLiteral("nan");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (flavour == FormatFlavour::Localized) text.replace(u'.', decimalSeparator(flavour));
    return text;
}

QString formatCharacter(const Value& value)
{
    if (value.isString()) return value.toString().left(1);
    const int64_t code = value.toInt();
    // Zero, negative codes and those beyond the last Unicode code point give an empty text, which
    // pad still fills to the width.
    if (code <= 0 || code > 0x10FFFF) return QString();
    const char32_t ucs4 = char32_t(code);
    return QString::fromUcs4(&ucs4, 1);
}

// Reads one specifier starting after '%'. Returns false when it is malformed; pos then points
// just past the offending character.
bool parseSpec(const QString& fmt, qsizetype& pos, Specifier& specifier, int& position)
{
    const qsizetype n = fmt.size();
    auto readNumber = [&](int cap) {
        int value = 0;
        while (pos < n && fmt[pos].isDigit() && fmt[pos].unicode() < 128) {
            // Stops growing at cap + 1, so a long run of digits cannot overflow the int, yet all
            // its digits are consumed and the conversion letter behind them is found.
            value = std::min(cap + 1, value * 10 + (fmt[pos].unicode() - '0'));
            ++pos;
        }
        return value;
    };
    position = -1;
    // Positional argument: digits followed by '$'.
    {
        // Looks ahead without moving pos, because the same digits may be a width: "%2$d" names the
        // second argument, "%25d" a width of 25.
        qsizetype look = pos;
        while (look < n && fmt[look].unicode() >= '0' && fmt[look].unicode() <= '9') ++look;
        if (look > pos && look < n && fmt[look] == u'$') {
            const int index = readNumber(1 << 20);
            ++pos; // '$'
            // Positions count from 1, so "%0$d" is malformed.
            if (index <= 0) return false;
            position = index;
        }
    }
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" is the zero
    // flag and a width of 8.
    for (; pos < n; ++pos) {
        const char16_t f = fmt[pos].unicode();
        if (f == '-') specifier.leftAlign = true;
        else if (f == '+') specifier.plus = true;
        else if (f == ' ') specifier.space = true;
        else if (f == '0') specifier.zeroPad = true;
        else if (f == '#') specifier.alternate = true;
        else if (f == '\'')
            specifier.grouped = true;
        else break;
    }
    if (pos < n && fmt[pos] == u'*') {
        ++pos;
        // A width taken from the arguments is not supported. No argument is used up, and "%*d"
        // appears in the output as it stands.
        return false;
    }
    specifier.width = std::min(readNumber(kMaxWidth), kMaxWidth);
    if (pos < n && fmt[pos] == u'.') {
        ++pos;
        if (pos < n && fmt[pos] == u'*') {
            ++pos;
            return false;
        }
        // A point without digits means a precision of 0, since readNumber then answers 0.
        specifier.precision = std::min(readNumber(kMaxPrecision), kMaxPrecision);
    }
    if (pos < n) {
        const char16_t l = fmt[pos].unicode();
        // Zero at the end of the format, so nothing is read past it. The doubled letters are
        // tested first; otherwise the second h of "%hhd" would be taken for the conversion.
        const char16_t l2 = pos + 1 < n ? fmt[pos + 1].unicode() : 0;
        if (l == 'h' && l2 == 'h') { specifier.length = Length::Char; pos += 2; }
        else if (l == 'h') { specifier.length = Length::Short; ++pos; }
        else if (l == 'l' && l2 == 'l') { specifier.length = Length::LongLong; pos += 2; }
        else if (l == 'l') { specifier.length = Length::Long; ++pos; }
        else if (l == 'q') { specifier.length = Length::LongLong; ++pos; }
        else if (l == 'z' || l == 't' || l == 'j') { specifier.length = Length::Size; ++pos; }
        else if (l == 'L') { specifier.length = Length::LongDouble; ++pos; }
    }
    // The format ended inside a specifier; "100%" keeps its percent sign this way.
    if (pos >= n) return false;
    // Steps over the letter even when it is refused below, so that the caller copies it with the
    // rest of the specifier.
    specifier.conversion = fmt[pos++];
    switch (specifier.conversion.unicode()) {
    case '@': case 'd': case 'i': case 'u': case 'x': case 'X':
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
    case 's': case 'S': case 'c': case 'C':
        return true;
    default:
        return false;
    }
}

QString formatOne(const Specifier& specifier, const Value& value, FormatFlavour flavour)
{
    switch (specifier.conversion.unicode()) {
    case '@': return pad(specifier, QString(), valueDescription(value, flavour), false);
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': return formatInteger(specifier, value, flavour);
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': return formatFloating(specifier, value.toDouble(), flavour);
    case 's': case 'S': {
        QString text = value.isString() ? value.toString() : valueDescription(value, flavour);
        // For strings the precision is the greatest length, in UTF-16 units: "%.3s" of "abcdef"
        // gives "abc".
        if (specifier.precision >= 0) text.truncate(specifier.precision);
        return pad(specifier, QString(), text, false);
    }
    case 'c': case 'C': return pad(specifier, QString(), formatCharacter(value), false);
    default: return QString();
    }
}

} // namespace

// The flavour matters only for doubles, whose decimal separator it sets. Whole numbers are neither
// grouped nor localized.
QString valueDescription(const Value& value, FormatFlavour flavour)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("(null)");
    case Value::Type::String: return value.toString();
    case Value::Type::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Type::Int: return QString::number(value.toInt());
    case Value::Type::Double: return shortestDouble(value.toDouble(), flavour);
    case Value::Type::Date: {
        const double seconds = value.toDate().timeIntervalSince1970();
        // NaN would pass through the clamp below, and its conversion to a whole number is
        // undefined.
        if (std::isnan(seconds)) return value.debugDescription();
        // Stored dates can be anything: beyond the milliseconds a QDateTime counts, the farthest
        // instant it has stands for them.
        constexpr double kFarthest = 9.2e15; // seconds; times 1000 still fits 64 bits
        // Rounds down, not towards zero, so that times before 1970 fall into the second they
        // belong to: -0.5 becomes -1, which is 23:59:59 on 31 December 1969.
        const double whole = std::clamp(std::floor(seconds), -kFarthest, kFarthest);
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(qint64(whole) * 1000, Qt::UTC);
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    }
    default: return value.debugDescription();
    }
}

QString formatWithArguments(const QString& fmt, const ValueArray& arguments, FormatFlavour flavour)
{
    QString out;
    out.reserve(fmt.size() + 16);
    const qsizetype n = fmt.size();
    size_t nextArgument = 0;
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype percent = fmt.indexOf(u'%', pos);
        if (percent < 0) {
            out += QStringView(fmt).mid(pos);
            break;
        }
        out += QStringView(fmt).mid(pos, percent - pos);
        pos = percent + 1;
        if (pos < n && fmt[pos] == u'%') {
            out += u'%';
            ++pos;
            continue;
        }
        Specifier specifier;
        int position = -1;
        if (!parseSpec(fmt, pos, specifier, position)) {
            // A malformed specifier is copied as written and uses no argument; reading goes on
            // behind it.
            out += QStringView(fmt).mid(percent, pos - percent);
            continue;
        }
        // Positions do not move the running count: in "%2$@ %@" the second specifier takes the
        // first argument.
        const size_t index = position > 0 ? size_t(position - 1) : nextArgument++;
        if (index >= arguments.size()) continue; // missing argument: no output
        out += formatOne(specifier, arguments[index], flavour);
    }
    return out;
}

namespace fixedtext {

// roundScaled for the magnitudes whose shift is not below 64 (under 2^-11, zero among them) or
// not above 0 (2^52 and more), with 128-bit shifts.
bool roundScaledWide(uint64_t mantissa, int shift, int precision, uint64_t& digits)
{
    using u128 = unsigned __int128;
    // The mantissa is below 2^53 and the power at most 10^9, which is below 2^30.
    const u128 scaled = u128(mantissa) * kPowersOfTen[precision]; // below 2^83
    u128 whole;
    if (shift <= 0) {
        // From here on the value is at least 2^52 × 2^41, far more than 64 bits, so refusing loses
        // nothing and keeps the shift within 128 bits.
        if (shift < -40) return false;
        whole = scaled << -shift; // below 2^123
    } else if (shift >= 100) {
        // At most 2^83 / 2^100. Zero, with its shift of 1074, ends here as well; shifting a
        // 128-bit number that far would be undefined.
        whole = 0; // below half a unit of the last digit
    } else {
        whole = scaled >> shift;
        const u128 remainder = scaled - (whole << shift);
        const u128 half = u128(1) << (shift - 1);
        // 0.00026 with four decimals scales to about 2.6: whole is 2 and the remainder is above
        // half, so the digits become 3, for "0.0003".
        if (remainder > half || (remainder == half && (whole & 1))) ++whole;
    }
    if (whole > u128(UINT64_MAX)) return false;
    digits = uint64_t(whole);
    return true;
}

} // namespace fixedtext

namespace {

// fixedtext::writeFixedQuickly for a precision known only at run time; nullptr above 9 decimals.
char* writeFixedQuickly(char* out, double magnitude, int precision)
{
    using fixedtext::writeFixedQuickly;
    // Each case calls a template instance whose power of ten is a constant. A negative precision
    // also reaches the default and is raised to 0 by writeFixedC.
    switch (precision) {
    case 0: return writeFixedQuickly<0>(out, magnitude);
    case 1: return writeFixedQuickly<1>(out, magnitude);
    case 2: return writeFixedQuickly<2>(out, magnitude);
    case 3: return writeFixedQuickly<3>(out, magnitude);
    case 4: return writeFixedQuickly<4>(out, magnitude);
    case 5: return writeFixedQuickly<5>(out, magnitude);
    case 6: return writeFixedQuickly<6>(out, magnitude);
    case 7: return writeFixedQuickly<7>(out, magnitude);
    case 8: return writeFixedQuickly<8>(out, magnitude);
    case 9: return writeFixedQuickly<9>(out, magnitude);
    default: return nullptr;
    }
}

} // namespace

char* writeFixedC(char* out, double v, int precision)
{
    // The rules of formatFloating for "%.<precision>f" in the C flavour, without the text objects.
    if (std::signbit(v) && !std::isnan(v)) *out++ = '-';
    const double magnitude = std::fabs(v);
    if (std::isnan(magnitude) || std::isinf(magnitude)) {
        std::memcpy(out, std::isnan(magnitude) ? "nan" : "inf", 3);
        return out + 3;
    }
    // After a null answer `out` still stands just behind the sign, so the fallback begins at the
    // same place.
    if (char* end = writeFixedQuickly(out, magnitude, precision)) return end;
    const int clamped = std::clamp(precision, 0, kMaxPrecision);
    // One byte less than the full room, because the sign may have taken it already.
    return std::to_chars(out, out + fixedCTextRoom(clamped) - 1, magnitude, std::chars_format::fixed, clamped).ptr;
}

void appendFixedC(std::string& out, double v, int precision)
{
    // Room for the highest precision, 661 bytes, so that one fixed buffer serves every request.
    // The string then grows once, by the length actually written.
    char buffer[fixedCTextRoom(kMaxPrecision)];
    out.append(buffer, size_t(writeFixedC(buffer, v, precision) - buffer));
}

} // namespace platform
