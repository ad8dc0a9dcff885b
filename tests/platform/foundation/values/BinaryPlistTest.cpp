/*
 * Round-trips values through BinaryPlist::write and BinaryPlist::read, checks both against fixture
 * files, and feeds the reader damaged or handbuilt bytes. Where the kind of a value matters,
 * expectSame judges the result, since plain equality would accept an integer in place of a real.
 * Some tests also open a BinaryPlistReader on the same bytes, because object count and reference
 * size do not show in the decoded value. Handbuilt input comes from small lambdas that append
 * objects, offset table and trailer in file order. U64Map is tested on its own, with
 * std::unordered_map as the model of the right answer.
 */
#include "platform/foundation/values/BinaryPlist.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>
#include <gtest/gtest.h>

using namespace platform;

namespace {

std::string describe(const Value& v)
{
    return v.debugDescription().toStdString();
}

// Checks kind as well as value (Value's == compares numbers across kinds).
void expectSame(const Value& a, const Value& b)
{
    // These checks do not stop the function, so after a mismatch the walk goes on into the members
    // and also reports the inner pair that differs.
    EXPECT_EQ(a.type(), b.type()) << describe(a) << " vs " << describe(b);
    EXPECT_EQ(a, b) << describe(a) << " vs " << describe(b);
    // Members are paired only when the sizes agree, which keeps b's index in range; a difference
    // in size is left to the equality check above.
    if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size())
        for (size_t i = 0; i < a.toArray().size(); ++i) expectSame(a.toArray()[i], b.toArray()[i]);
    // Only a's keys are walked. A key that b alone holds has to be caught by the equality check on
    // the whole dictionaries.
    if (a.isDictionary() && b.isDictionary())
        for (const auto& [k, v] : a.toDictionary()) expectSame(v, b.toDictionary().value(k));
}

// Gives k00 to k15. Sixteen entries are one more than the format can count in a marker's low four
// bits, where 15 means that a separate integer holds the count.
ValueDictionary sixteenKeys()
{
    ValueDictionary d;
    for (int i = 0; i < 16; ++i) d.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), i);
    return d;
}

// The values of tests/fixtures/plist/generate.py (VALUES), without the 128-bit integer.
ValueDictionary fixtureValues()
{
    // Twenty bytes, 0 to 19, again too long for a count inside the marker.
    QByteArray data;
    for (int i = 0; i < 20; ++i) data.append(char(i));
    // The integers step through the stored widths: 200 fits one unsigned byte, 40000 two,
    // 3000000000 four, and 2^40 needs eight. These entries must stay equal to those of the script,
    // or the comparisons with the fixture files fail.
    return ValueDictionary{
        {"true", true},
        {"false", false},
        {"int8", 200},
        {"int16", 40000},
        {"int32", int64_t(3000000000)},
        {"int64", int64_t(1) << 40},
        {"negative", -5},
        {"real", 0.1},
        {"date", Date(86400.0)},
        {"data", data},
        {"ascii", "plain text that is longer than fifteen characters"},
        {"unicode", QStringLiteral(u"Grüße ☃")},
        {"uid", Value::uid(300)},
        {"array", ValueArray{1, "two", ValueArray{3.5}, ValueDictionary{}}},
        {"dict", sixteenKeys()},
    };
}

} // namespace

TEST(BinaryPlist, EveryValueTypeRoundTrips)
{
    QByteArray longData(300, 'x');
    // The integers sit on both sides of each width limit: 255 and 256, 65535 and 65536, 4294967295
    // and 4294967296. Empty strings, data, arrays and dictionaries are included because a count of
    // zero has no content bytes after its marker.
    const Value values[] = {
        Value(),
        true,
        false,
        0,
        255,
        256,
        65535,
        65536,
        int64_t(4294967295),
        int64_t(4294967296),
        INT64_MAX,
        INT64_MIN,
        -1,
        0.1,
        -0.0,
        1e308,
        std::numeric_limits<double>::infinity(),
        Date(-1234.5),
        QByteArray(),
        longData,
        "",
        "ascii",
        QString(40, u'a'),
        QStringLiteral(u"unicode ü 😀"),
        Value::uid(0),
        Value::uid(255),
        Value::uid(uint64_t(1) << 40),
        ValueArray{},
        ValueArray{1, "a", ValueArray{2.5, Value()}, ValueDictionary{{"x", 1}}},
        ValueDictionary{{"b", 1}, {"a", ValueArray{true}}},
        Value(sixteenKeys()),
        Value::set({1, "one", 2.5}),
    };
    for (const Value& v : values) {
        Error error;
        auto back = BinaryPlist::read(BinaryPlist::write(v), &error);
        ASSERT_TRUE(back) << describe(v) << ": " << error.description().toStdString();
        // The kind check inside matters here: a true read back as 1, or an integer as a real, must
        // not pass.
        expectSame(*back, v);
    }
}

TEST(BinaryPlist, ReferenceAndOffsetSizesGrowWithTheFile)
{
    for (int n : {10, 300, 70000}) {
        ValueArray a;
        // Multiples of 7 are all different, so no two elements can share an object and the file
        // holds n + 1 objects, the array included.
        for (int i = 0; i < n; ++i) a.push_back(i * 7);
        const QByteArray bytes = BinaryPlist::write(Value(a));
        BinaryPlistReader reader;
        ASSERT_TRUE(reader.open(bytes, nullptr));
        // References must be able to number n + 1 objects: 11 fit in one byte, 301 take two, and
        // 70001 take four, as the writer goes from two bytes straight to four.
        EXPECT_EQ(reader.refSize(), n < 255 ? 1 : n < 65535 ? 2 : 4);
        auto back = BinaryPlist::read(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, Value(a));
    }
}

TEST(BinaryPlist, EqualObjectsAreWrittenOnce)
{
    ValueArray a;
    // Each dictionary is built anew, so the writer has to recognise equal contents and cannot rely
    // on the copies sharing storage.
    for (int i = 0; i < 100; ++i) a.push_back(ValueDictionary{{"name", "same"}, {"n", 1.5}});
    const QByteArray bytes = BinaryPlist::write(Value(a));
    BinaryPlistReader reader;
    ASSERT_TRUE(reader.open(bytes, nullptr));
    // the array, one dictionary, its two keys and two values
    EXPECT_EQ(reader.objectCount(), 6u);
    EXPECT_EQ(*BinaryPlist::read(bytes), Value(a));
}

// The writers' dedup table keeps each key's first value, whatever the keys look like: keys equal in
// one half (reals such as 1.0 and 2.0 share their low 32 bits), runs of neighbours that crowd one
// place and wrap past the table's end, and tables grown step by step or reserved short of the count.
TEST(U64Map, KeepsEveryKeysFirstValueThroughGrowthAndReserve)
{
    // Copies the bit pattern of the double; a numeric conversion would turn 1.0 into 1 and lose
    // the equal low halves this test needs.
    const auto bitsOf = [](double d) {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        return b;
    };
    // Two keys occur twice within the list: 0 is both the bits of 0.0 and the first small integer,
    // and 7 is both a small integer and the first key of the last group. That makes 11,998
    // distinct keys out of 12,000.
    std::vector<uint64_t> keys;
    for (uint64_t i = 0; i < 3000; ++i) keys.push_back(bitsOf(double(i)));       // equal low halves
    for (uint64_t i = 0; i < 3000; ++i) keys.push_back(i);                         // equal high halves
    for (uint64_t i = 0; i < 3000; ++i) keys.push_back(~uint64_t(0) - i);          // the top of the range
    for (uint64_t i = 0; i < 3000; ++i) keys.push_back(i * 0x100000000ull + 7);    // low halves all 7
    const struct {
        const char* name;
        size_t reserved;
    } cases[] = {{"grown", 0}, {"reserved for all", keys.size()}, {"reserved for half", keys.size() / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U64Map map;
        // The reserved size is only a starting point: with 0 or half the count, the map must still
        // grow during the inserts without losing entries.
        map.reserve(c.reserved);
        std::unordered_map<uint64_t, uint32_t> expected;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < keys.size(); ++i) {
                bool inserted = false;
                // The second pass offers new values for known keys. Key number 5 comes with 12005
                // and must still give 5, with inserted false.
                const uint32_t value = uint32_t(pass * keys.size() + i);
                const uint32_t got = map.findOrInsert(keys[i], value, &inserted);
                const auto [it, isNew] = expected.emplace(keys[i], value);
                ASSERT_EQ(inserted, isNew) << i;
                ASSERT_EQ(got, it->second) << i;
            }
        // The repeated keys and the whole second pass must not have raised the size.
        EXPECT_EQ(map.size(), expected.size());
    }
}

TEST(BinaryPlist, RealsAndIntegersEqualInHalfTheirBitsStayApart)
{
    ValueArray a;
    for (int i = 0; i < 2000; ++i) a.push_back(double(i));
    // For i = 0 this integer has the same 64 bits as the real 0.0 added above, all zero, so the
    // writer must tell the kinds apart as well as the bits. If it did not, the count below would
    // be 4,000.
    for (int64_t i = 0; i < 2000; ++i) a.push_back(Value(int64_t(i) << 32));
    for (int i = 0; i < 2000; ++i) a.push_back(double(i)); // repeats, written once
    const QByteArray bytes = BinaryPlist::write(Value(a));
    BinaryPlistReader reader;
    ASSERT_TRUE(reader.open(bytes, nullptr));
    EXPECT_EQ(reader.objectCount(), 4001u); // the array and 4,000 distinct numbers
    EXPECT_EQ(*BinaryPlist::read(bytes), Value(a));
}

TEST(BinaryPlist, ReadsFilesWrittenByPlistlib)
{
    Error error;
    auto values = BinaryPlist::read(testsupport::readFixture(QStringLiteral("plist/values.bplist")), &error);
    ASSERT_TRUE(values) << error.description().toStdString();
    ValueDictionary expected = fixtureValues();
    // As a double, 2^64-1 rounds to 2^64. Since expectSame also compares kinds, the reader must
    // return this integer as a real.
    expected.insert(QStringLiteral("int128"), 18446744073709551615.0); // unsigned 2^64-1: beyond int64
    EXPECT_EQ(values->toDictionary().size(), expected.size());
    expectSame(*values, Value(expected));

    // null, a set, a 32-bit real and 3-byte references and offsets
    auto handmade = BinaryPlist::read(testsupport::readFixture(QStringLiteral("plist/handmade.bplist")), &error);
    ASSERT_TRUE(handmade) << error.description().toStdString();
    expectSame(*handmade, Value(ValueArray{Value(), 1.5, Value::set({true, "s"})}));
}

// ours-values.bplist is our writer's output for the fixture values; `generate.py --check` reads it
// with plistlib and compares with the same values. Rewrite it with BR_UPDATE_FIXTURES=1.
TEST(BinaryPlist, WriterOutputMatchesTheFileCheckedByPlistlib)
{
    // The comparison is byte for byte, so a change in object order or number width fails here even
    // if the output still reads back correctly. When a rewrite is asked for, the test returns
    // without comparing.
    const QByteArray ours = BinaryPlist::write(Value(fixtureValues()));
    if (testsupport::rewriteFixtureWhenAsked("BR_UPDATE_FIXTURES", QStringLiteral("plist/ours-values.bplist"), ours)) return;
    EXPECT_EQ(ours, testsupport::readFixture(QStringLiteral("plist/ours-values.bplist")));
}

TEST(BinaryPlist, CorruptOrHostileInputGivesAnError)
{
    const QByteArray valid = BinaryPlist::write(Value(ValueArray{1, "two", ValueDictionary{{"k", 2.5}}}));
    // The trailer is the last 32 bytes. Positions passed to withTrailer count from its start: 6 is
    // the offset size, 7 the reference size, 8 the object count, 16 the top object and 24 the
    // start of the offset table.
    const int trailer = int(valid.size()) - 32;
    auto withTrailer = [&](int at, uint64_t value, int width) {
        QByteArray b = valid;
        // Fills the field from its last byte backwards, which gives big-endian order. The value
        // 100 at position 16 with width 8 puts 100 in trailer byte 23 and zeros in the seven
        // before it.
        for (int i = width - 1; i >= 0; --i, value >>= 8) b[trailer + at + i] = char(value & 0xFF);
        return b;
    };
    // A minimal file with one object: its marker bytes, offset table, trailer (1-byte sizes).
    auto single = [](QByteArray object, int refSize = 1, uint64_t count = 1) {
        QByteArray b = QByteArray("bplist00") + object;
        // The only entry of the offset table: the object starts at 8, right after the signature.
        b.append(char(8));
        QByteArray t(6, '\0');
        t.append(char(1)).append(char(refSize));
        for (uint64_t v : {count, uint64_t(0), uint64_t(8 + object.size())}) {
            char be[8];
            qToBigEndian(v, be);
            t.append(be, 8);
        }
        return b + t;
    };
    // n nested one-member arrays, each referring to the next object
    auto nested = [](int n) {
        QByteArray b("bplist00");
        QByteArray table;
        // Each array takes five bytes, a marker and a four-byte reference, and the last object is
        // a single null byte. For n = 3 the objects start at 8, 13 and 18, and the table at 19.
        // The offset must be noted before the object is appended.
        for (int i = 0; i < n; ++i) {
            char off[4];
            qToBigEndian(uint32_t(b.size()), off);
            table.append(off, 4);
            b.append(i + 1 < n ? char(0xA1) : char(0x00));
            if (i + 1 < n) {
                char ref[4];
                qToBigEndian(uint32_t(i + 1), ref);
                b.append(ref, 4);
            }
        }
        const uint64_t tableOffset = uint64_t(b.size());
        b += table;
        QByteArray t(6, '\0');
        t.append(char(4)).append(char(4));
        for (uint64_t v : {uint64_t(n), uint64_t(0), tableOffset}) {
            char be[8];
            qToBigEndian(v, be);
            t.append(be, 8);
        }
        return b + t;
    };

    // Object bytes are given with their length because many contain zeros, which would otherwise
    // end the literal early. In the case with an offset into the trailer, the file is 42 bytes
    // long with its table at byte 9, so offset 40 lies inside the file but past the objects.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"signature only", QByteArray("bplist00")},
        {"wrong signature", QByteArray("bplist01") + valid.mid(8)},
        {"offset size 0", withTrailer(6, 0, 1)},
        {"reference size 9", withTrailer(7, 9, 1)},
        {"no objects", withTrailer(8, 0, 8)},
        {"huge object count", withTrailer(8, uint64_t(1) << 62, 8)},
        {"top object out of range", withTrailer(16, 100, 8)},
        {"offset table past the end", withTrailer(24, uint64_t(valid.size()), 8)},
        {"offset table in the header", withTrailer(24, 3, 8)},
        {"offset into the trailer", single(QByteArray("\x00", 1)).replace(9, 1, QByteArray(1, char(40)))},
        {"reference out of range", single(QByteArray("\xA1\x05", 2))},
        {"array count past the end", single(QByteArray("\xAF\x13\x10\x00\x00\x00\x00\x00\x00\x00", 10))},
        {"string count past the end", single(QByteArray("\x5F\x10\x7F" "abc", 6))},
        {"count marker not an integer", single(QByteArray("\x5F\x50\x01" "a", 4))},
        {"integer past the end", single(QByteArray("\x13\x01\x02", 3))},
        {"integer too wide", single(QByteArray("\x15\x00", 2))},
        {"UID too wide", single(QByteArray("\x8F\x00", 2))},
        {"unknown marker", single(QByteArray("\x70\x00", 2))},
        {"array containing itself", single(QByteArray("\xA1\x00", 2))},
        {"dictionary key that is not a string", single(QByteArray("\xD1\x00\x00", 3))},
        {"nesting beyond the depth bound", nested(600)},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(BinaryPlist::read(c.bytes, &error)) << c.what;
        EXPECT_TRUE(error.isSet()) << c.what;
    }
    // Together with the refused case of 600, this places the depth bound somewhere from 100 levels
    // up to below 600.
    EXPECT_TRUE(BinaryPlist::read(nested(100))) << "moderate nesting is fine";

    // Every truncation of a valid file is refused; no single-byte change crashes the reader.
    for (int n = 0; n < valid.size(); ++n) EXPECT_FALSE(BinaryPlist::read(valid.left(n))) << n;
    const QByteArray fixture = testsupport::readFixture(QStringLiteral("plist/values.bplist"));
    for (int i = 0; i < fixture.size(); ++i)
        for (char x : {char(0x00), char(0xFF), char(0x0F), char(0x80)}) {
            // A fresh copy each time keeps the damage to one byte. The result is ignored, since
            // some changes leave a readable file with another value.
            QByteArray b = fixture;
            b[i] = char(b[i] ^ x);
            (void)BinaryPlist::read(b);
        }
}

TEST(BinaryPlist, AUidIsReadAsTheFullHeaderReadsIt)
{
    // One object at offset 8 (or where the table says), its one-byte offset table and the trailer.
    auto single = [](QByteArray object, uint8_t offset = 8) {
        QByteArray b = QByteArray("bplist00") + object;
        // The offset can be set apart from the real position 8: 7 points at the last byte of the
        // signature, and 10 at the offset table itself when the object is two bytes long.
        b.append(char(offset));
        QByteArray t(6, '\0');
        t.append(char(1)).append(char(1));
        for (uint64_t v : {uint64_t(1), uint64_t(0), uint64_t(8 + object.size())}) {
            char be[8];
            qToBigEndian(v, be);
            t.append(be, 8);
        }
        return b + t;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        // Empty when reader.uid must return false.
        std::optional<uint64_t> uid;
    } cases[] = {
        {"one byte", single(QByteArray("\x80\x2A", 2)), 42},
        {"two bytes", single(QByteArray("\x81\x01\x02", 3)), 0x0102},
        {"three bytes", single(QByteArray("\x82\x01\x02\x03", 4)), 0x010203},
        {"four bytes", single(QByteArray("\x83\x01\x02\x03\x04", 5)), 0x01020304},
        {"eight bytes", single(QByteArray("\x87\x01\x02\x03\x04\x05\x06\x07\x08", 9)), 0x0102030405060708},
        {"running into the offset table", single(QByteArray("\x83\x01\x02", 3)), std::nullopt},
        {"too wide", single(QByteArray("\x8F\x00", 2)), std::nullopt},
        {"an integer", single(QByteArray("\x10\x2A", 2)), std::nullopt},
        {"a one-member array", single(QByteArray("\xA1\x00", 2)), std::nullopt},
        {"offset in the signature", single(QByteArray("\x80\x2A", 2), 7), std::nullopt},
        {"offset at the offset table", single(QByteArray("\x80\x2A", 2), 10), std::nullopt},
    };
    for (const auto& c : cases) {
        BinaryPlistReader reader;
        // Opening must succeed even for the bad objects and offsets, so that the refusal comes
        // from looking up the object.
        ASSERT_TRUE(reader.open(c.bytes, nullptr)) << c.what;
        uint64_t uid = 0;
        EXPECT_EQ(reader.uid(0, &uid) ? std::optional<uint64_t>(uid) : std::nullopt, c.uid) << c.what;
        // The full read agrees: a UID of that number, or anything else.
        BinaryPlistReader::Object o;
        // o is looked at only after object() has succeeded; a failed read counts as no UID, just
        // like another kind.
        const bool isUid = reader.object(0, &o, nullptr) && o.kind == BinaryPlistReader::Kind::Uid;
        EXPECT_EQ(isUid ? std::optional<uint64_t>(BinaryPlistReader::uidValue(o)) : std::nullopt, c.uid) << c.what;
        EXPECT_FALSE(reader.uid(1, &uid)) << c.what << ": reference beyond the objects";
    }
}

TEST(BinaryPlist, SharedReferencesAreDecodedOnce)
{
    // 60 levels of [previous, previous]: 2^60 leaves if expanded, 61 objects when shared.
    Value v = ValueArray{1};
    for (int i = 0; i < 60; ++i) v = ValueArray{v, v};
    const QByteArray bytes = BinaryPlist::write(v);
    BinaryPlistReader reader;
    ASSERT_TRUE(reader.open(bytes, nullptr));
    // The 60 pairs, the innermost array and its integer 1.
    EXPECT_EQ(reader.objectCount(), 62u);
    auto back = BinaryPlist::read(bytes);
    ASSERT_TRUE(back);
    // Compares addresses: both members must be the same decoded array, since two equal copies at
    // each level would double the work 60 times over.
    EXPECT_EQ(&back->toArray()[0].toArray(), &back->toArray()[1].toArray());
}
