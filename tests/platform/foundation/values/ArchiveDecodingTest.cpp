/*
 * Round-trips values through a keyed archive and checks what the typed decode helpers return. An
 * absent key gives an empty result and leaves the decoder usable, while a value of the wrong class
 * marks the decoder as failed, so the tests look at both the result and the failure flag. Most
 * archives come from the archiver; the last test also writes one by hand, to shape references that
 * the archiver is not asked to produce.
 */
#include "platform/foundation/values/ArchiveDecoding.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/KeyedArchiver.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace platform;

namespace {

// An archive holding one value under "value" (mutable collections and texts when asked).
QByteArray archiveWith(const Value& value, KeyedArchiver::Mutability mutability = KeyedArchiver::Mutability::Immutable)
{
    KeyedArchiver archiver;
    archiver.encodeObject(value, u"value", mutability);
    return archiver.encodedData();
}

} // namespace

// What a class codec gets for the common stored shapes, and that a stored value of another class
// stops the whole decode instead of reading as missing.
TEST(ArchiveDecodingTest, NumbersReadAsOptionalsAndOtherClassesFailTheDecode)
{
    struct Case {
        const char* what;
        Value stored;
        // Empty for an absent value as well as for a refused one; the fails field tells which.
        std::optional<double> asDouble;
        // Fractions are cut toward zero, so -7.9 gives -7. 1e19 lies above the 64-bit limit of
        // about 9.22e18 and gives no integer, yet the decode goes on, because the stored class was
        // right.
        std::optional<int64_t> asInt;
        bool fails;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"absent", Value(), std::nullopt, std::nullopt, false},
        {"integer", Value(int64_t(42)), 42.0, 42, false},
        {"double truncates for integers", Value(-7.9), -7.9, -7, false},
        {"boolean is a number", Value(true), 1.0, 1, false},
        {"a double beyond 64 bits is no integer", Value(1e19), 1e19, std::nullopt, false},
        {"NaN is no integer", Value(nan), nan, std::nullopt, false},
        {"text is not a number", Value(QStringLiteral("42")), std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Encoded once and read by two decoders, so a failure in the double read cannot colour the
        // integer read.
        const QByteArray bytes = archiveWith(c.stored);
        {
            KeyedUnarchiver coder(bytes);
            const std::optional<double> d = decodeDoubleNumber(coder, u"value");
            EXPECT_EQ(coder.hasFailed(), c.fails);
            // Has to stop on a mismatch, as the lines below dereference the expected value
            // whenever a number was read.
            ASSERT_EQ(d.has_value(), c.asDouble.has_value());
            // NaN is unequal even to itself, so it needs a check of its own.
            if (d && std::isnan(*c.asDouble)) {
                EXPECT_TRUE(std::isnan(*d));
            } else if (d) {
                EXPECT_DOUBLE_EQ(*d, *c.asDouble);
            }
        }
        KeyedUnarchiver coder(bytes);
        EXPECT_EQ(decodeIntNumber(coder, u"value"), c.asInt);
        EXPECT_EQ(coder.hasFailed(), c.fails);
    }
}

TEST(ArchiveDecodingTest, TextsDatesDataAndCollectionsAcceptTheirMutableForms)
{
    {
        KeyedUnarchiver coder(archiveWith(Value(QStringLiteral("Zürich")), KeyedArchiver::Mutability::Mutable));
        EXPECT_EQ(decodeText(coder, u"value"), QStringLiteral("Zürich"));
        // A null text without a failure is the answer for an absent key; the flag is checked after
        // both reads.
        EXPECT_TRUE(decodeText(coder, u"absent").isNull());
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        KeyedUnarchiver coder(archiveWith(Value(Date(700000000.5))));
        EXPECT_EQ(decodeDate(coder, u"value"), std::optional<Date>(Date(700000000.5)));
        EXPECT_FALSE(decodeDate(coder, u"absent"));
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        // The length is given because the first byte is zero, which would otherwise end the
        // literal at once.
        KeyedUnarchiver coder(archiveWith(Value(QByteArray("\x00\x01", 2)), KeyedArchiver::Mutability::Mutable));
        EXPECT_EQ(decodeData(coder, u"value"), QByteArray("\x00\x01", 2));
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        KeyedUnarchiver coder(archiveWith(Value(ValueArray{Value(QStringLiteral("a")), Value(QStringLiteral("b"))}),
                                          KeyedArchiver::Mutability::Mutable));
        EXPECT_EQ(decodeTextList(coder, u"value"), std::optional<QStringList>({QStringLiteral("a"), QStringLiteral("b")}));
        // An absent list is an empty optional, which keeps it apart from a stored list without
        // members.
        EXPECT_FALSE(decodeTextList(coder, u"absent"));
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        KeyedUnarchiver coder(archiveWith(Value::setOfDistinct({Value(QStringLiteral("x")), Value(QStringLiteral("y"))})));
        // Compared as a set, so the order in which the members were stored does not matter.
        EXPECT_EQ(decodeTextSet(coder, u"value"), std::optional<QSet<QString>>({QStringLiteral("x"), QStringLiteral("y")}));
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        // A date where a text belongs is a fault of the archive.
        KeyedUnarchiver coder(archiveWith(Value(Date(1))));
        // The result looks just like that of an absent key; only the failure flag shows that a
        // value was there and was refused.
        EXPECT_TRUE(decodeText(coder, u"value").isNull());
        EXPECT_TRUE(coder.hasFailed());
    }
}

TEST(ArchiveDecodingTest, ArraysOfObjectsKeepTheirOrderAndRefuseOtherMembers)
{
    // Wraps each URL as an object value, the form in which the archiver takes it.
    const auto url = [](const char* text) { return Value(ObjectPtr(std::make_shared<URL>(QString::fromLatin1(text)))); };
    {
        KeyedUnarchiver coder(archiveWith(Value(ValueArray{url("a:1"), url("b:2")})));
        // The archived class name and the C++ type are given separately, and they must belong
        // together.
        const auto urls = decodeArrayOfObjects<URL>(coder, "NSURL", u"value");
        ASSERT_EQ(urls.size(), 2u);
        EXPECT_EQ(urls[0]->relativeString(), QStringLiteral("a:1"));
        EXPECT_EQ(urls[1]->relativeString(), QStringLiteral("b:2"));
        // An absent array is empty too, but without failing the decoder, unlike the refused one
        // below.
        EXPECT_TRUE(decodeArrayOfObjects<URL>(coder, "NSURL", u"absent").empty());
        EXPECT_FALSE(coder.hasFailed());
    }
    {
        // One wrong member is enough to lose the whole array, including the valid URL before it.
        KeyedUnarchiver coder(archiveWith(Value(ValueArray{url("a:1"), Value(QStringLiteral("not a URL"))})));
        EXPECT_TRUE(decodeArrayOfObjects<URL>(coder, "NSURL", u"value").empty());
        EXPECT_TRUE(coder.hasFailed());
    }
}

// A date refers to no other object, so it is read afresh wherever it is referred to: every
// reference to one stored date gives that date, and a date's time that is itself a reference reads
// as the number it names, never as the date again.
TEST(ArchiveDecodingTest, ADateReadsTheSameWhereverItIsReferredTo)
{
    {
        // Equal dates are stored once: here one date under two keys and twice in a list.
        KeyedArchiver archiver;
        archiver.encodeObject(Value(Date(700000000.5)), u"first");
        archiver.encodeObject(Value(ValueArray{Value(Date(700000000.5)), Value(Date(700000000.5))}), u"list");
        archiver.encodeObject(Value(Date(700000000.5)), u"second");
        KeyedUnarchiver coder(archiver.encodedData());
        EXPECT_EQ(decodeDate(coder, u"first"), std::optional<Date>(Date(700000000.5)));
        // The allowed classes name the array and its members, since both are checked on the way.
        const Value list = coder.decodeObjectOfClasses({"NSArray", "NSDate"}, u"list");
        EXPECT_EQ(list, Value(ValueArray{Value(Date(700000000.5)), Value(Date(700000000.5))}));
        EXPECT_EQ(decodeDate(coder, u"second"), std::optional<Date>(Date(700000000.5)));
        // Reading a key does not use it up.
        EXPECT_EQ(decodeDate(coder, u"first"), std::optional<Date>(Date(700000000.5))) << "read again";
        // Where only texts are accepted, the stored date is refused however often it was read before.
        EXPECT_TRUE(decodeText(coder, u"second").isNull());
        EXPECT_TRUE(coder.hasFailed());
    }
    // The class record that the hand-written date points to: its own name first, then the chain up
    // to the base class.
    const Value dateClass = ValueDictionary{{"$classname", "NSDate"}, {"$classes", ValueArray{"NSDate", "NSObject"}}};
    // The object list holds $null at 0, the date at 1, its class at 2 and the number 12.5 at 3.
    // Both top keys refer to 1, so a and b are the same stored date, and only its time varies.
    const auto archive = [&](Value time) {
        return BinaryPlist::write(ValueDictionary{
            {"$archiver", "NSKeyedArchiver"},
            {"$version", 100000},
            {"$top", ValueDictionary{{"a", Value::uid(1)}, {"b", Value::uid(1)}}},
            {"$objects",
             ValueArray{"$null", ValueDictionary{{"NS.time", time}, {"$class", Value::uid(2)}}, dateClass, 12.5}}});
    };
    const struct {
        const char* what;
        Value time;
        // uid 3 leads to 12.5. uid 1 leads back to the date and uid 9 past the four objects;
        // neither names a number, so the time reads as 0 and the decoder does not fail.
        double seconds;
    } cases[] = {
        {"a number", 42.0, 42.0},
        {"a reference to a number", Value::uid(3), 12.5},
        {"a reference to the date itself", Value::uid(1), 0.0},
        {"a reference beyond the objects", Value::uid(9), 0.0},
    };
    for (const auto& c : cases) {
        KeyedUnarchiver coder(archive(c.time));
        EXPECT_EQ(decodeDate(coder, u"a"), std::optional<Date>(Date(c.seconds))) << c.what;
        // The second key reaches the date after it has been read once, so an answer that depended
        // on the first read would show here.
        EXPECT_EQ(decodeDate(coder, u"b"), std::optional<Date>(Date(c.seconds))) << c.what;
        EXPECT_FALSE(coder.hasFailed()) << c.what;
    }
}
