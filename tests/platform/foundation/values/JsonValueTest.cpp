#include "platform/foundation/values/JsonValue.h"

#include <gtest/gtest.h>

#include <limits>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;
using platform::valueFromJson;

TEST(JsonValue, KindsStayApart)
{
    const auto value = valueFromJson(R"({"b": true, "i": 3, "n": -4, "d": 2.5, "e": 1e2, "s": "ä\n", "z": null,
                                         "a": [1, "x", [false]], "o": {"k": 0}})");
    ASSERT_TRUE(value);
    const ValueDictionary& d = value->toDictionary();
    EXPECT_EQ(d.value(QStringLiteral("b")), Value(true));
    EXPECT_EQ(d.value(QStringLiteral("i")), Value(3));
    EXPECT_TRUE(d.value(QStringLiteral("i")).isInt());
    EXPECT_EQ(d.value(QStringLiteral("n")), Value(-4));
    EXPECT_EQ(d.value(QStringLiteral("d")), Value(2.5));
    EXPECT_TRUE(d.value(QStringLiteral("e")).isDouble());
    EXPECT_EQ(d.value(QStringLiteral("s")), Value(QStringLiteral("ä\n")));
    EXPECT_TRUE(d.value(QStringLiteral("z")).isNull());
    EXPECT_EQ(d.value(QStringLiteral("a")), Value(ValueArray{Value(1), Value("x"), Value(ValueArray{Value(false)})}));
    EXPECT_EQ(d.value(QStringLiteral("o")), Value(ValueDictionary{{QStringLiteral("k"), Value(0)}}));
}

TEST(JsonValue, MembersKeepTheirDocumentOrder)
{
    const auto value = valueFromJson(R"({"zeta": 1, "alpha": 2, "mid": 3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toDictionary().keys(),
              (QStringList{QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mid")}));
}

// An integer beyond the int64 range must not come back as a wrapped negative number.
TEST(JsonValue, HugeIntegersBecomeDoubles)
{
    const auto max = valueFromJson("9223372036854775807");
    ASSERT_TRUE(max);
    EXPECT_EQ(*max, Value(std::numeric_limits<int64_t>::max()));
    const auto beyond = valueFromJson("18446744073709551615");
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->isDouble());
    EXPECT_GT(beyond->toDouble(), 1.8e19);
}

TEST(JsonValue, BadOrTooDeepTextGivesNothing)
{
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "tru", "1 2", "\"unterminated", "{\"a\":1}}"})
        EXPECT_FALSE(valueFromJson(text)) << text;
    const QByteArray deep = QByteArray(10, '[') + QByteArray(10, ']');
    // Ten arrays: the outermost and nine levels inside it.
    EXPECT_TRUE(valueFromJson(deep, 9));
    EXPECT_FALSE(valueFromJson(deep, 8));
    // Far deeper than any limit: refused without exhausting the stack.
    const QByteArray abyss = QByteArray(200000, '[') + QByteArray(200000, ']');
    EXPECT_FALSE(valueFromJson(abyss));
    QByteArray objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"k\":";
    objects += "1" + QByteArray(200000, '}');
    EXPECT_FALSE(valueFromJson(objects));
    // The limit counts every value, not only containers.
    EXPECT_TRUE(valueFromJson(R"({"a": [1]})", 2));
    EXPECT_FALSE(valueFromJson(R"({"a": [1]})", 1));
}

// What JSON cannot hold must not slip through as a value: a number beyond the double range
// (never an infinity), a string that is not UTF-8, a top value followed by more text.
TEST(JsonValue, NumbersStayFiniteAndStringsValid)
{
    for (const QByteArray& text : {QByteArray("1e999"), QByteArray("[-1e400]"), QByteArray("\"\xff\xfe\""),
                                   QByteArray("{\"\xc3\": 1}"), QByteArray("[1] x")})
        EXPECT_FALSE(valueFromJson(text)) << text.toHex().constData();
    const auto tiny = valueFromJson("[1e-400, 1.7976931348623157e308]");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->toArray().at(0).toDouble(), 0.0);
    EXPECT_EQ(tiny->toArray().at(1).toDouble(), std::numeric_limits<double>::max());
}

TEST(JsonValue, TextLongerThanTheLimitIsRefused)
{
    const QByteArray text = "[\"" + QByteArray(100, 'x') + "\"]";
    EXPECT_TRUE(valueFromJson(text, 64, text.size()));
    EXPECT_FALSE(valueFromJson(text, 64, text.size() - 1));
}
