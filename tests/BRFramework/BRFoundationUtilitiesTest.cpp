#include "BRFramework/BRFoundationFunctions.h"
#include "BRFramework/BRNamedPredicateFilter.h"
#include "BRFramework/BRNumberFormatter.h"
#include "BRFramework/BRSharedOperationQueue.h"
#include "BRFramework/BRValueArrays.h"
#include "BRFramework/BRValueKeyedDictionary.h"
#include "BRFramework/BRStrings.h"
#include "BRFramework/BRURLs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/input/InputEvent.h"
#include <atomic>
#include <thread>

using namespace platform;

TEST(BRStringUtilities, WhitespaceAndConcatenation)
{
    struct Case { QString in, out; };
    for (const Case& c : {Case{"   ", ""}, Case{"  a   b ", "a b"}, Case{"a\t\tb\n\nc", "a\t\tb\n\nc"},
                          Case{" x \t y", "x \t y"}, Case{"", ""}})
        EXPECT_EQ(stringByRemovingDuplicateWhitespaces(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(stringByConcatenatingString("a", "b", ", "), "a, b");
    EXPECT_EQ(stringByConcatenatingString(QString(""), "b", "-"), "-b"); // empty is present
    EXPECT_EQ(stringByConcatenatingString(QString(), "b", "-"), "b");
    EXPECT_EQ(stringByConcatenatingString("a", QString(), "-"), "a");
    EXPECT_TRUE(stringByConcatenatingString(QString(), QString(), "-").isNull());
}

TEST(BRStringUtilities, PercentEncoding)
{
    struct Case { QString plain, encoded; };
    const Case cases[] = {
        {"a&b=c/d ü", "a%26b%3Dc%2Fd%20%C3%BC"},
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"€ 😀", "%E2%82%AC%20%F0%9F%98%80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncodedString(c.plain), c.encoded) << c.plain.toStdString();
        EXPECT_EQ(URLDecodedString(c.encoded), c.plain) << c.encoded.toStdString();
    }
    EXPECT_TRUE(URLEncodedString(QString()).isNull());
    EXPECT_EQ(URLDecodedString("a+b%2b"), "a+b+"); // a plus stays a plus; lower-case hex reads
    for (const char* bad : {"%C3", "%FF%FE", "%zz", "100%", "%4"})
        EXPECT_TRUE(URLDecodedString(bad).isNull()) << bad;
}

TEST(BRFoundationFunctions, PaceCountsAndInsets)
{
    EXPECT_EQ(BRPaceFromSpeed(0), 0);
    EXPECT_EQ(BRPaceFromSpeed(2.5), 400);
    EXPECT_EQ(BRPaceFromSpeed(-4), -250);

    struct Case { int64_t count; const char* text; };
    for (const Case& c : {Case{0, "none"}, Case{1, "one"}, Case{-1, "one"}, Case{2, "many"}, Case{-2, "many"},
                          Case{INT64_MIN, "many"}})
        EXPECT_EQ(BRSelectStringForCount(c.count, "none", "one", "many"), c.text) << c.count;

    const BREdgeInsets insets = BREdgeInsetsMake(1, 2, 3, 4);
    EXPECT_EQ(insets.top, 1);
    EXPECT_EQ(insets.left, 2);
    EXPECT_EQ(insets.bottom, 3);
    EXPECT_EQ(insets.right, 4);
    EXPECT_TRUE(BREdgeInsetsEqual(insets, BREdgeInsetsMake(1, 2, 3, 4)));
    EXPECT_FALSE(BREdgeInsetsEqual(insets, BREdgeInsetsMake(1, 2, 4, 3)));
}

TEST(BRURLUtilities, DeletingTheQuery)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"https://user:secret@example.com:8443/a/b.html?x=1&y=2#top", "https://user@example.com:8443/a/b.html"},
        {"file:///home/me/Training.package?v=2", "file:///home/me/Training.package"},
        {"http://example.com/?", "http://example.com/"},
        {"http://example.com/path#frag", "http://example.com/path#frag"}, // no query: unchanged
        {"http://user:pw@example.com/p", "http://user:pw@example.com/p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLByDeletingQuery(QUrl(c.in)).toString(QUrl::FullyEncoded), c.out) << c.in;
}

TEST(BRCollectionUtilities, RemovingAndIndexing)
{
    const ValueArray array{Value(1), Value(2), Value("a"), Value(2.0), Value(3), Value("a")};
    EXPECT_EQ(arrayByRemovingObjectsFromArray(array, {Value(2), Value("a")}), (ValueArray{Value(1), Value(3)}));
    EXPECT_EQ(arrayByRemovingObjectsFromArray(array, {}), array);

    EXPECT_FALSE(dictionaryFromArray({}, "date"));
    auto entry = [](std::optional<double> date, const char* name) {
        ValueDictionary d;
        if (date) d.insert("date", Value(Date(*date)));
        d.insert("name", Value(name));
        return Value(std::move(d));
    };
    EXPECT_FALSE(dictionaryFromArray({entry({}, "no date")}, "date"));
    auto index = dictionaryFromArray({entry(100, "first"), entry({}, "skipped"), entry(200, "other"), entry(100, "later")},
                                     "date");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size(), 2u);
    EXPECT_EQ(index->at(Value(Date(100))).toDictionary().value("name"), Value("later"));
    EXPECT_EQ(index->at(Value(Date(200))).toDictionary().value("name"), Value("other"));
    EXPECT_FALSE(index->count(Value(Date(300))));

    // Numbers of different kinds that compare equal are one key.
    auto byId = dictionaryFromArray({Value(ValueDictionary{{"id", Value(1)}}), Value(ValueDictionary{{"id", Value(1.0)}})},
                                    "id");
    EXPECT_EQ(byId->size(), 1u);
}

TEST(BRNumberFormatter, EmptyAndInvalidInput)
{
    struct Case {
        bool ignoreInvalid;
        QString text;
        bool accepted;
        std::optional<double> value;
    };
    const Case cases[] = {
        {false, "", true, std::nullopt},       {false, "12.5", true, 12.5}, {false, "abc", false, std::nullopt},
        {true, "abc", true, std::nullopt},     {true, "", true, std::nullopt}, {true, "7", true, 7.0},
        {false, QString(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        BRNumberFormatter formatter(NumberFormatter::Style::Decimal, Locale("en_US"));
        formatter.setIgnoreInvalidValues(c.ignoreInvalid);
        std::optional<double> value = -1.0;
        Error error;
        EXPECT_EQ(formatter.getObjectValue(c.text, &value, &error), c.accepted) << c.text.toStdString();
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text.toStdString();
            EXPECT_FALSE(error.isSet());
        } else {
            EXPECT_TRUE(error.isSet()) << c.text.toStdString();
        }
    }
}

TEST(BRNamedPredicateFilter, Conditions)
{
    auto plain = BRNamedPredicateFilter::namedPredicateFilterWithName("All");
    EXPECT_EQ(plain->name(), "All");
    EXPECT_FALSE(plain->predicate());

    auto since = BRNamedPredicateFilter::namedPredicateFilterWithNameDateConditionForKey(
        "Since", "date", Date(1000), ComparisonPredicate::Operator::GreaterThanOrEqualTo);
    ASSERT_TRUE(since->predicate());
    auto at = [](double t) { return Value(ValueDictionary{{"date", Value(Date(t))}}); };
    EXPECT_TRUE(since->predicate()->evaluateWithObject(at(1000)));
    EXPECT_TRUE(since->predicate()->evaluateWithObject(at(5000)));
    EXPECT_FALSE(since->predicate()->evaluateWithObject(at(999)));

    auto flagged = BRNamedPredicateFilter::namedPredicateFilterWithNameBoolConditionForKey("Flagged", "info.flag");
    EXPECT_EQ(flagged->predicate()->predicateFormat(), "info.flag == 1");
    auto withFlag = [](bool f) { return Value(ValueDictionary{{"info", Value(ValueDictionary{{"flag", Value(f)}})}}); };
    EXPECT_TRUE(flagged->predicate()->evaluateWithObject(withFlag(true)));
    EXPECT_FALSE(flagged->predicate()->evaluateWithObject(withFlag(false)));

    // Ranges between two dates are not offered.
    EXPECT_FALSE(BRNamedPredicateFilter::namedPredicateFilterWithNameDateConditionForKeyFromDate(
        "Range", "date", Date(1000), ComparisonPredicate::Operator::GreaterThanOrEqualTo, Date(2000),
        ComparisonPredicate::Operator::LessThan));
}

TEST(BRSharedOperationQueue, OneQueueRunsTheWork)
{
    std::atomic<OperationQueue*> seen[8] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &BRSharedOperationQueue(); });
    for (auto& t : threads) t.join();
    for (auto& slot : seen) EXPECT_EQ(slot.load(), &BRSharedOperationQueue());
    EXPECT_TRUE(BRSharedOperationQueue().name().isEmpty());

    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) BRSharedOperationQueue().addOperation([&done] { ++done; });
    EXPECT_TRUE(testsupport::runUntil([&] { return done == 4; }));
}
