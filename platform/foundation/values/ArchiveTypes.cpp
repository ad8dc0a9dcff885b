/*
 * Converts null, URL, UUID, decimal and attributed string objects to and from keyed archives, and
 * registers their class names so that an unarchiver can create them. Apart from null, which has no
 * contents, a type writes its fields under fixed keys in encodeWithCoder, and initWithCoder reads
 * the same keys back, so the two must change together. Content that cannot be right is reported on
 * the coder and initWithCoder returns false. Registration runs once, normally from the static
 * initializer at the end, and ties each name to its create, decode and encode steps.
 */
#include "platform/foundation/values/ArchiveTypes.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

#include <QUrl>
#include <QUuid>
#include <mutex>

#include <vector>

namespace platform {

// ---- NSNull ------------------------------------------------------------------------------------

const std::shared_ptr<NullObject>& NullObject::shared()
{
    // One instance for the whole run: isNull compares pointers, so a second NullObject would not
    // count as null.
    static const std::shared_ptr<NullObject> null = std::make_shared<NullObject>();
    return null;
}

// ---- NSURL -------------------------------------------------------------------------------------

std::shared_ptr<URL> URL::fileURLWithPath(const QString& path)
{
    return std::make_shared<URL>(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// Resolves the texts of the whole base chain, starting at the URL that has no base. Nothing is
// cached, so isFileURL() and path() do this work again on each call.
QString URL::absoluteString() const
{
    // Without a base the text is returned exactly as given, not normalized through QUrl.
    if (!m_base) return m_relative;
    // From the end of the base chain towards this URL, without recursion: a chain read from a
    // document may be long.
    std::vector<const URL*> chain;
    // The chain runs from this URL to its outermost base. The raw pointers stay valid because each
    // URL owns its base.
    for (const URL* u = this; u; u = u->m_base.get()) chain.push_back(u);
    QString resolved = chain.back()->m_relative;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        resolved = QUrl(resolved).resolved(QUrl((*it)->m_relative)).toString(QUrl::FullyEncoded);
    return resolved;
}

bool URL::isFileURL() const
{
    return QUrl(absoluteString()).isLocalFile();
}

QString URL::path() const
{
    const QUrl url(absoluteString());
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

void URL::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObject(m_base ? Value(m_base) : Value(), u"NS.base");
    coder.encodeObject(Value(m_relative), u"NS.relative");
}

bool URL::initWithCoder(KeyedUnarchiver& coder)
{
    m_base = coder.decodeObjectOfClass<URL>("NSURL", u"NS.base");
    // A base that leads back to this URL (a URL still being decoded is reached as itself) has no
    // absolute form. Every URL decoded before has an acyclic chain, so the walk ends.
    for (const URL* u = m_base.get(); u; u = u->m_base.get()) {
        if (u == this) {
            // Dropping the base breaks the ownership cycle; kept, the URLs would hold each other
            // alive and absoluteString() would never reach the end of the chain.
            m_base.reset();
            coder.failWithText(QStringLiteral("A URL whose base leads back to itself"));
            return false;
        }
    }
    m_relative = coder.decodeObjectOfClass("NSString", u"NS.relative").toString();
    // The reads above report trouble on the coder, so its state decides the result.
    return !coder.hasFailed();
}

// ---- NSUUID ------------------------------------------------------------------------------------

std::shared_ptr<UUID> UUID::fromString(const QString& text)
{
    const QUuid u(text);
    // QUuid gives the null UUID both for malformed text and for the real all-zero UUID. Comparing
    // the text tells them apart, and accepts the all-zero one only in this spelling, without
    // braces.
    if (u.isNull() && text.compare(QLatin1String("00000000-0000-0000-0000-000000000000")) != 0) return nullptr;
    return std::make_shared<UUID>(u.toRfc4122());
}

QString UUID::uuidString() const
{
    // A default-made UUID has no bytes and gives a null string. QUuid prints lower case, hence
    // toUpper below.
    if (m_bytes.size() != 16) return QString();
    return QUuid::fromRfc4122(m_bytes).toString(QUuid::WithoutBraces).toUpper();
}

void UUID::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeBytes(m_bytes, u"NS.uuidbytes");
}

bool UUID::initWithCoder(KeyedUnarchiver& coder)
{
    m_bytes = coder.decodeBytesForKey(u"NS.uuidbytes");
    // Checked here so that a decoded UUID has the length that uuidString() needs.
    if (m_bytes.size() != 16) {
        coder.failWithText(QStringLiteral("A UUID without its 16 bytes"));
        return false;
    }
    return true;
}

// ---- NSDecimalNumber ---------------------------------------------------------------------------

namespace {

// Decimal text of a 128-bit number, built from the last digit to the first by repeated division by
// 10.
QString digitsOf(unsigned __int128 v)
{
    // The loop below would give an empty text for 0.
    if (v == 0) return QStringLiteral("0");
    QString s;
    while (v) {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

} // namespace

// Reads an optional sign, digits with at most one point, and an optional exponent into mantissa x
// 10^exponent: "12.345" gives 12345 and -3. Anything left over after that makes the result null.
std::shared_ptr<DecimalNumber> DecimalNumber::fromString(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    unsigned __int128 mantissa = 0;
    int exponent = 0;
    int digits = 0;
    bool seenPoint = false, any = false;
    const unsigned __int128 limit = (~(unsigned __int128)0) / 10;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!c.isDigit()) break;
        any = true;
        const int d = c.digitValue();
        // With fewer than 38 digits taken, one more keeps the mantissa below 10^38, which fits in
        // 128 bits. Later digits are cut off without rounding.
        if (mantissa <= limit && digits < 38) {
            mantissa = mantissa * 10 + unsigned(d);
            // Leading zeros do not use up precision: "0.005" counts one digit, with exponent -3.
            if (mantissa) ++digits;
            if (seenPoint) --exponent;
        } else if (!seenPoint) {
            // A dropped digit before the point still counts for the size: a 40-digit integer keeps
            // 38 digits and gets exponent 2. A dropped digit after the point changes nothing.
            ++exponent; // digits beyond the precision are dropped
        }
    }
    // Refuses a text without digits, such as "-" or ".".
    if (!any) return nullptr;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        bool ok = false;
        const int e = t.mid(i + 1).toInt(&ok);
        if (!ok) return nullptr;
        exponent += e;
        i = t.size();
    }
    if (i != t.size()) return nullptr;
    // Moves trailing zeros into the exponent, so that "1.50" is 15 and -1. This also brings some
    // small exponents into range: "10e-129" becomes 1 and -128.
    while (mantissa && mantissa % 10 == 0 && exponent < 127) {
        mantissa /= 10;
        ++exponent;
    }
    // Zero has one form, without a sign. The sign matters because the archive marks NaN as length
    // 0 with the negative flag set.
    if (mantissa == 0) exponent = 0, negative = false;
    // The same range that initWithCoder clamps to.
    if (exponent < -128 || exponent > 127) return nullptr;
    return std::make_shared<DecimalNumber>(mantissa, exponent, negative);
}

QString DecimalNumber::toString() const
{
    if (m_nan) return QStringLiteral("NaN");
    QString digits = digitsOf(m_mantissa);
    if (m_exponent > 0 && m_mantissa != 0) digits += QString(m_exponent, u'0');
    else if (m_exponent < 0) {
        const int frac = -m_exponent;
        // Pads so that at least one digit stands before the point: 5 with exponent -3 becomes
        // "0005", then "0.005".
        if (digits.size() <= frac) digits.prepend(QString(frac - digits.size() + 1, u'0'));
        digits.insert(digits.size() - frac, u'.');
    }
    return (m_negative && m_mantissa != 0 ? QStringLiteral("-") : QString()) + digits;
}

double DecimalNumber::toDouble() const
{
    if (m_nan) return std::numeric_limits<double>::quiet_NaN();
    // The text is exact, so rounding happens once, in the conversion to double.
    return toString().toDouble();
}

void DecimalNumber::encodeWithCoder(KeyedArchiver& coder) const
{
    int length = 0;
    QByteArray bytes(16, '\0');
    // Splits the mantissa into eight 16-bit words, lowest first, low byte first. All 16 bytes are
    // written, and length counts the words up to the highest non-zero one: 65536 has words 0 and
    // 1, so length 2.
    for (int w = 0; w < 8; ++w) {
        const unsigned word = unsigned((m_mantissa >> (16 * w)) & 0xFFFF);
        bytes[2 * w] = char(word & 0xFF);
        bytes[2 * w + 1] = char(word >> 8);
        if (word) length = w + 1;
    }
    coder.encodeInt32(m_exponent, u"NS.exponent");
    // Zero and NaN both have length 0; the negative flag tells them apart.
    coder.encodeInt32(m_nan ? 0 : length, u"NS.length");
    coder.encodeBool(m_nan || m_negative, u"NS.negative");
    coder.encodeBool(m_compact, u"NS.compact");
    // States the byte order used above: 1 is low byte first.
    coder.encodeInt32(1, u"NS.mantissa.bo");
    coder.encodeBytes(bytes, u"NS.mantissa");
}

bool DecimalNumber::initWithCoder(KeyedUnarchiver& coder)
{
    m_exponent = std::clamp(coder.decodeInt32ForKey(u"NS.exponent"), -128, 127);
    // At most eight words, so the shift below stays within 128 bits.
    const int length = std::clamp(coder.decodeInt32ForKey(u"NS.length"), 0, 8);
    m_negative = coder.decodeBoolForKey(u"NS.negative");
    m_compact = coder.decodeBoolForKey(u"NS.compact");
    // An archive that does not state the byte order is read as low byte first.
    const bool littleEndian = !coder.containsValueForKey(u"NS.mantissa.bo") || coder.decodeInt32ForKey(u"NS.mantissa.bo") == 1;
    const QByteArray bytes = coder.decodeBytesForKey(u"NS.mantissa");
    m_mantissa = 0;
    // Also stops where the data ends; words that are not there count as 0.
    for (int w = 0; w < length && 2 * w + 1 < bytes.size(); ++w) {
        const unsigned lo = uchar(bytes[2 * w]), hi = uchar(bytes[2 * w + 1]);
        const unsigned word = littleEndian ? (lo | (hi << 8)) : ((lo << 8) | hi);
        m_mantissa |= (unsigned __int128)word << (16 * w);
    }
    m_nan = length == 0 && m_negative;
    // The flag only marked the NaN, and encodeWithCoder sets it again.
    if (m_nan) m_negative = false;
    return !coder.hasFailed();
}

// ---- NSAttributedString ------------------------------------------------------------------------

AttributedString::AttributedString(QString string, ValueDictionary attributes, bool isMutable)
    : m_string(std::move(string)), m_mutable(isMutable)
{
    // The size is taken from m_string because the parameter has been moved from. An empty text
    // still gets one run, of length 0.
    m_runs.push_back(Run{m_string.size(), std::move(attributes)});
}

const PropertyTable& AttributedString::propertyTable() const
{
    // Built on the first call as a copy of Object's table with "string" added.
    static const PropertyTable table =
        PropertyTable(Object::staticPropertyTable())
            .computed<AttributedString>(QStringLiteral("string"),
                                        [](const AttributedString& s) { return Value(s.m_string); });
    return table;
}

bool AttributedString::setRuns(std::vector<Run> runs)
{
    // Everything is checked before m_runs is touched, so a refused call leaves the old runs in
    // place.
    qsizetype total = 0;
    for (const auto& r : runs) {
        if (r.length < 0) return false;
        total += r.length;
    }
    if (total != m_string.size()) return false;
    m_runs = std::move(runs);
    return true;
}

ValueDictionary AttributedString::attributesAtIndex(qsizetype index) const
{
    qsizetype start = 0;
    for (const auto& r : m_runs) {
        // A run covers its start but not its end: with runs of 3 and 2 units, index 3 is in the
        // second. A run of length 0 never matches.
        if (index >= start && index < start + r.length) return r.attributes;
        start += r.length;
    }
    return {};
}

namespace {

// Writes 7 bits per byte, lowest first, with the top bit set while more bytes follow: 300 becomes
// AC 02. Zero takes one byte.
void appendVarint(QByteArray& out, uint64_t v)
{
    do {
        uint8_t b = uint8_t(v & 0x7F);
        v >>= 7;
        if (v) b |= 0x80;
        out.append(char(b));
    } while (v);
}

// Reverses appendVarint and moves *pos past the bytes it read. Returns false, leaving *out alone,
// when the bytes end inside a number or ten bytes bring no last one.
bool readVarint(const QByteArray& in, qsizetype* pos, uint64_t* out)
{
    uint64_t v = 0;
    for (int shift = 0; *pos < in.size() && shift < 64; shift += 7) {
        const uint8_t b = uint8_t(in[(*pos)++]);
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *out = v;
            return true;
        }
    }
    return false;
}

} // namespace

void AttributedString::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObject(Value(m_string), u"NSString",
                       m_mutable ? KeyedArchiver::Mutability::Mutable : KeyedArchiver::Mutability::Immutable);
    // One run needs no lengths: its attributes are stored directly as a dictionary, which is how
    // initWithCoder recognizes this form.
    if (m_runs.size() <= 1) {
        coder.encodeObject(Value(m_runs.empty() ? ValueDictionary() : m_runs.front().attributes), u"NSAttributes");
        return;
    }
    ValueArray distinct;
    QByteArray info;
    // Stores equal attributes once and describes each run as a length and an index. Runs of 3 with
    // A, 2 with B and 4 with A give the list A, B and the bytes 03 00 02 01 04 00.
    for (const auto& r : m_runs) {
        size_t index = 0;
        while (index < distinct.size() && !(distinct[index].toDictionary() == r.attributes)) ++index;
        if (index == distinct.size()) distinct.push_back(Value(r.attributes));
        appendVarint(info, uint64_t(r.length));
        appendVarint(info, index);
    }
    coder.encodeObject(Value(std::move(distinct)), u"NSAttributes");
    coder.encodeObject(Value(info), u"NSAttributeInfo");
}

bool AttributedString::initWithCoder(KeyedUnarchiver& coder)
{
    const Value string = coder.decodeObjectOfClass("NSString", u"NSString");
    m_string = string.toString();
    const Value attributes = coder.decodeAnyObject(u"NSAttributes");
    const QByteArray info = coder.decodeBytesForKey(u"NSAttributeInfo");
    if (coder.hasFailed()) return false;
    m_runs.clear();
    // The kind of the stored value selects the form: a dictionary or nothing is one run over the
    // whole text, an array goes with the run list.
    if (attributes.isDictionary() || attributes.isNull()) {
        m_runs.push_back(Run{m_string.size(), attributes.toDictionary()});
        return true;
    }
    if (!attributes.isArray()) {
        coder.failWithText(QStringLiteral("Attributed string with attributes of an unexpected kind"));
        return false;
    }
    const ValueArray& dicts = attributes.toArray();
    qsizetype pos = 0, total = 0;
    while (pos < info.size()) {
        uint64_t length = 0, index = 0;
        // Both numbers must be read before they are checked. Since total never passes the text's
        // size, the subtraction cannot go negative, and the unsigned comparison refuses huge
        // lengths before they are narrowed.
        if (!readVarint(info, &pos, &length) || !readVarint(info, &pos, &index) || index >= dicts.size()
            || length > uint64_t(m_string.size() - total)) {
            coder.failWithText(QStringLiteral("Attributed string with corrupt attribute runs"));
            return false;
        }
        m_runs.push_back(Run{qsizetype(length), dicts[index].toDictionary()});
        total += qsizetype(length);
    }
    if (total != m_string.size()) {
        coder.failWithText(QStringLiteral("Attributed string whose runs do not cover its text"));
        return false;
    }
    return true;
}

// ---- Registration ------------------------------------------------------------------------------

void registerFoundationArchiveTypes()
{
    static std::once_flag once;
    // Static initialization and explicit calls may both come here; only the first registers
    // anything.
    std::call_once(once, [] {
        ArchiveClass null;
        null.name = "NSNull";
        // Hands out the shared instance, so that a decoded null passes isNull.
        null.create = [] { return ObjectPtr(NullObject::shared()); };
        null.decode = [](Object&, KeyedUnarchiver&) { return true; };
        null.encode = [](const Object&, KeyedArchiver&) {};
        ArchiveClassRegistry::registerClass(std::move(null));

        ArchiveClassRegistry::registerClass<URL>("NSURL");
        ArchiveClassRegistry::registerClass<UUID>("NSUUID");
        ArchiveClassRegistry::registerClass<DecimalNumber>("NSDecimalNumber", {"NSNumber", "NSValue"});
        ArchiveClassRegistry::registerClass<AttributedString>("NSAttributedString");

        // The same C++ class serves the mutable name too, so this entry is filled in by hand.
        ArchiveClass mutableAttributed;
        mutableAttributed.name = "NSMutableAttributedString";
        mutableAttributed.classes = {"NSMutableAttributedString", "NSAttributedString", "NSObject"};
        mutableAttributed.create = [] {
            auto s = std::make_shared<AttributedString>();
            // Set before decoding; initWithCoder leaves the flag alone, so className() keeps
            // giving the mutable name when the object is written back.
            s->m_mutable = true;
            return ObjectPtr(s);
        };
        mutableAttributed.decode = [](Object& o, KeyedUnarchiver& c) { return static_cast<AttributedString&>(o).initWithCoder(c); };
        mutableAttributed.encode = [](const Object& o, KeyedArchiver& c) { static_cast<const AttributedString&>(o).encodeWithCoder(c); };
        ArchiveClassRegistry::registerClass(std::move(mutableAttributed));
    });
}

namespace {
// The unarchiver keeps unknown classes as ArchivedObject, so this file is in every program that
// reads archives and the classes above are registered before main runs.
[[maybe_unused]] const bool kFoundationArchiveTypesRegistered = (registerFoundationArchiveTypes(), true);
} // namespace

} // namespace platform
