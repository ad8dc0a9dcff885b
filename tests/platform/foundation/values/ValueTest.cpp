/*
 * Pins down how Value compares and converts across types, how ValueDictionary orders its keys, and
 * how copied containers separate on mutation.
 */
#include "platform/foundation/values/Value.h"

#include <gtest/gtest.h>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

TEST(Value, KindsStayDistinctButNumbersCompareByValue)
{
    EXPECT_EQ(Value(true).type(), Value::Type::Bool);
    EXPECT_EQ(Value(1).type(), Value::Type::Int);
    EXPECT_EQ(Value(1.0).type(), Value::Type::Double);
    EXPECT_EQ(Value(int64_t(1) << 40).toInt(), int64_t(1) << 40);
    EXPECT_EQ(Value(1), Value(1.0));
    // Equality crosses Bool, Int and Double by numeric value even though type() differs, but a
    // string never equals a number here, and null is not zero.
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(), Value(0));
    EXPECT_EQ(Value(2.9).toInt(), 2);
    EXPECT_EQ(Value("yes").toBool(), true);
}

TEST(Value, DictionaryKeepsInsertionOrderAtAnySize)
{
    for (int n : {3, 40}) {
        ValueDictionary d;
        // Keys go in descending, so sorted order would fail: for n = 3 they are 3, 2, 1, which
        // puts "2" at index n - 2 = 1.
        for (int i = n; i > 0; --i) d.insert(QString::number(i), i);
        d.insert(QStringLiteral("2"), 20); // replacing keeps the position
        ASSERT_EQ(d.size(), n);
        EXPECT_EQ(d.keys().first(), QString::number(n));
        EXPECT_EQ(d.value(QStringLiteral("2")).toInt(), 20);
        EXPECT_EQ(d.keys().at(n - 2), QStringLiteral("2"));
        EXPECT_TRUE(d.remove(QStringLiteral("1")));
        EXPECT_FALSE(d.contains(QStringLiteral("1")));
        EXPECT_EQ(d.value(QStringLiteral("2")).toInt(), 20);
        EXPECT_TRUE(d.value(QStringLiteral("missing")).isNull());
    }
}

TEST(Value, ContainersAreCopiedOnWrite)
{
    Value a(ValueArray{1, 2});
    Value b = a;
    b.arrayRef().push_back(3);
    EXPECT_EQ(a.toArray().size(), 2u);
    EXPECT_EQ(b.toArray().size(), 3u);

    // The duplicate 1 is dropped and order is ignored, yet a set differs from an array with the
    // same elements.
    Value s = Value::set({1, 2, 1});
    EXPECT_EQ(s.toArray().size(), 2u);
    EXPECT_EQ(s, Value::set({2, 1}));
    EXPECT_NE(s, Value(ValueArray{1, 2}));
}
