/*
 * Checks the defaults store through its public calls, mostly by opening several UserDefaults
 * objects in turn on one JSON file. A value set in one object must come back from the next with
 * its kind intact, while registered values answer for absent keys and stay out of the file. The
 * write interval steers the tests: 3600 seconds leaves writing to synchronize(), 0.02 lets the
 * timed write happen. Other tests cover conversions in the typed getters, the two ways of hearing
 * about changes, unreadable files and the shared standard object.
 */
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/files/UserDefaults.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>

using namespace platform;
using testsupport::runUntil;

namespace {

// Builds the path only. Neither the file nor the "app" folder is created here, so a test can take
// the file's absence to mean that nothing has been written yet.
QString freshDefaultsPath()
{
    return QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("app/defaults.json"));
}

// One fallback each of kind Bool, Int and String. The tests store other values under the same
// keys, so the result shows which layer answered.
ValueDictionary registered()
{
    return ValueDictionary{{"flag", true}, {"count", 4}, {"name", "fallback"}};
}

} // namespace

// Three objects use the same file in turn: the first writes, the second reads and removes, the
// third shows what really is in the file.
TEST(UserDefaults, ValuesSurviveARestartWithTheirKindsAndRemovalFallsBack)
{
    const QString path = freshDefaultsPath();
    // The length is needed because the data starts with a zero byte, which would otherwise end the
    // text at once and leave the array empty.
    const QByteArray bytes("\x00\x01\xff", 3);
    // "z" stands before "a" so that a store that sorts its keys would be noticed, and the date and
    // bytes sit two levels deep to test nested kinds.
    const Value dictionary(ValueDictionary{{"z", 1}, {"a", ValueArray{Value(Date(5.0)), Value(bytes)}}});
    {
        UserDefaults first(path, 3600); // no timed write: only synchronize() writes
        first.registerDefaults(registered());
        first.setBool(false, QStringLiteral("flag"));
        // 2^53 + 1 = 9007199254740993 is the first positive integer a double cannot hold. Passing
        // through a double on the way would give back ...992.
        first.setInteger(int64_t(1) << 53 | 1, QStringLiteral("count"));
        first.setDouble(0.7112, QStringLiteral("diameter"));
        // JSON has no number for infinity, so this value needs a notation of its own in the file.
        first.setDouble(INFINITY, QStringLiteral("infinite"));
        // A double without a fraction could be written as plain 1 and come back as an Int; the
        // kind is checked after the restart.
        first.setObject(Value(1.0), QStringLiteral("wholeDouble"));
        first.setObject(QStringLiteral("Grüße"), QStringLiteral("name"));
        first.setObject(Date(123456.25), QStringLiteral("when"));
        first.setObject(bytes, QStringLiteral("blob"));
        first.setObject(ValueArray{1, "a", 2.5, true}, QStringLiteral("list"));
        first.setObject(dictionary, QStringLiteral("dict"));
        // None of the setters above may have written by itself, so what the second object reads
        // comes from synchronize().
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(first.synchronize());
    }

    UserDefaults second(path, 3600);
    second.registerDefaults(registered());
    // The stored false must win over the registered true, and must still be a Bool rather than the
    // number 0.
    EXPECT_EQ(second.objectForKey(QStringLiteral("flag")).type(), Value::Type::Bool);
    EXPECT_FALSE(second.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(second.integerForKey(QStringLiteral("count")), int64_t(1) << 53 | 1);
    // Compared exactly: the written digits must lead back to the very same double.
    EXPECT_EQ(second.doubleForKey(QStringLiteral("diameter")), 0.7112);
    EXPECT_TRUE(std::isinf(second.doubleForKey(QStringLiteral("infinite"))));
    EXPECT_EQ(second.objectForKey(QStringLiteral("wholeDouble")).type(), Value::Type::Double);
    EXPECT_EQ(second.stringForKey(QStringLiteral("name")), QStringLiteral("Grüße"));
    EXPECT_EQ(second.dateForKey(QStringLiteral("when")), Date(123456.25));
    EXPECT_EQ(second.dataForKey(QStringLiteral("blob")), bytes);
    const auto list = second.arrayForKey(QStringLiteral("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].type(), Value::Type::Int);
    EXPECT_EQ((*list)[1].type(), Value::Type::String);
    EXPECT_EQ((*list)[2].type(), Value::Type::Double);
    EXPECT_EQ((*list)[3].type(), Value::Type::Bool);
    const auto dict = second.dictionaryForKey(QStringLiteral("dict"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(Value(*dict), dictionary);
    EXPECT_EQ(dict->keys(), (QList<QString>{"z", "a"})); // order kept
    EXPECT_EQ(dict->value("a").toArray()[0].type(), Value::Type::Date);

    // Removal: back to the registered value, or to nothing.
    second.removeObjectForKey(QStringLiteral("flag"));
    second.setObject(Value(), QStringLiteral("count")); // null removes too
    // "diameter" has no registered value, so after removal the object is null and the number reads
    // as 0.0, unlike "flag" and "count".
    second.removeObjectForKey(QStringLiteral("diameter"));
    EXPECT_TRUE(second.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(second.integerForKey(QStringLiteral("count")), 4);
    EXPECT_TRUE(second.objectForKey(QStringLiteral("diameter")).isNull());
    EXPECT_EQ(second.doubleForKey(QStringLiteral("diameter")), 0.0);
    // Writes the removals, which the third object can see only through the file.
    EXPECT_TRUE(second.synchronize());

    // Registered values are never written: a third start without registration has no "flag".
    UserDefaults third(path, 3600);
    EXPECT_TRUE(third.objectForKey(QStringLiteral("flag")).isNull());
    EXPECT_TRUE(third.objectForKey(QStringLiteral("count")).isNull());
    EXPECT_EQ(third.stringForKey(QStringLiteral("name")), QStringLiteral("Grüße"));
}

TEST(UserDefaults, ChangesAreWrittenShortlyAfterABurst)
{
    const QString path = freshDefaultsPath();
    UserDefaults defaults(path, 0.02);
    for (int i = 0; i < 20; ++i) defaults.setInteger(i, QStringLiteral("counter"));
    // No setter writes within its own call, even with a short interval; the file appears only
    // while runUntil waits.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(runUntil([&] { return QFile::exists(path); }));
    // A separate object reads the file rather than memory. 19 is the last of the values 0 to 19,
    // so the write holds the end of the burst.
    EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("counter")), 19);
}

TEST(UserDefaults, TypedGettersConvertLikeNumberObjects)
{
    UserDefaults defaults(freshDefaultsPath(), 3600);
    defaults.registerDefaults(ValueDictionary{
        {"yes", "YES"}, {"decimal", "12.7"}, {"five", 5}, {"truth", true}, {"mixed", ValueArray{"a", 1}},
        {"strings", ValueArray{"a", "b"}}, {"date", Value(Date(1.0))}});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yes")));
    // The text is read as a number and cut, not rounded: "12.7" gives 12.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("decimal")), 12);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("decimal")), 12.7);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("five")), QStringLiteral("5"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("truth")), 1);
    EXPECT_FALSE(defaults.arrayForKey(QStringLiteral("five")));
    // A single element that is not a string, here the 1, refuses the whole array instead of being
    // converted or left out.
    EXPECT_FALSE(defaults.stringArrayForKey(QStringLiteral("mixed")));
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("strings")), (QStringList{"a", "b"}));
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("date")).isNull());
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("date")), 0.0);
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("five")).isNull());
    EXPECT_FALSE(defaults.dateForKey(QStringLiteral("five")));

    // What is not a property-list value is refused and changes nothing.
    defaults.setObject(Value::set({1, 2}), QStringLiteral("five"));
    // The uid is hidden inside an array, so the check has to look into containers and not just at
    // the outer kind.
    defaults.setObject(ValueArray{Value::uid(3)}, QStringLiteral("five"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("five")), 5);
}

TEST(UserDefaults, ObserversHearEveryChangeUntilRemoved)
{
    UserDefaults defaults(freshDefaultsPath(), 3600);
    QStringList heard;
    const int token = defaults.addChangeObserver([&](const QString& key) { heard << key; });
    int posted = 0;
    auto& center = NotificationCenter::defaultCenter();
    // Passing &defaults as the sender limits the count to this object, as the default center is
    // shared by the whole process.
    const auto notificationToken = center.addObserver(QStringLiteral("NSUserDefaultsDidChangeNotification"), &defaults,
                                                      [&](const Notification&) { ++posted; });
    defaults.setBool(true, QStringLiteral("a"));
    defaults.setObject(Value(), QStringLiteral("a"));
    defaults.removeObjectForKey(QStringLiteral("never-set")); // nothing changed
    defaults.removeChangeObserver(token);
    defaults.setBool(true, QStringLiteral("b"));
    // The callback refers to the local counter, so it has to leave the shared center before the
    // test returns.
    center.removeObserver(notificationToken);
    EXPECT_EQ(heard, (QStringList{"a", "a"}));
    // The three are setting "a", removing "a" and setting "b". The last comes after the key
    // observer left, so only the notification reports it.
    EXPECT_EQ(posted, 3);
}

TEST(UserDefaults, CorruptFileStartsFromRegisteredDefaults)
{
    // The binary case gives its length because it starts with a zero byte. The nesting case opens
    // 100000 arrays and closes none.
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"empty", ""},
        {"not json", "settings = yes"},
        {"truncated", R"({"format":1,"values":{"flag":{"bool":fal)"},
        {"wrong top level", "[1, 2, 3]"},
        {"values not an object", R"({"format":1,"values":5})"},
        {"binary", QByteArray("\x00\xff\xfe{", 4)},
        {"deep nesting", QByteArray(100000, '[')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshDefaultsPath();
        testsupport::writeFile(path, c.contents);
        UserDefaults defaults(path, 3600);
        defaults.registerDefaults(registered());
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("flag")));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("count")), 4);
        // The next write replaces the unreadable file with a good one.
        defaults.setInteger(9, QStringLiteral("count"));
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("count")), 9);
    }

    // Entries that do not read are skipped one by one; the rest stay.
    const QString path = freshDefaultsPath();
    // 18446744073709551615 is 2^64 - 1, above the int64 maximum of 9223372036854775807. Each bad
    // entry fails for a reason of its own: wrong kind, unknown tag, bad data, overflow.
    testsupport::writeFile(path, R"({"format":1,"values":{"good":{"int":1},"wrongKind":{"int":"x"},"unknownTag":{"colour":1},
        "badData":{"data":"***"},"tooLarge":{"int":18446744073709551615},"alsoGood":{"double":"nan"}}})");
    UserDefaults defaults(path, 3600);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("good")), 1);
    EXPECT_TRUE(std::isnan(defaults.doubleForKey(QStringLiteral("alsoGood"))));
    // Nothing is registered on this object, so null means that the entry was skipped and not
    // covered by a fallback.
    for (const char* key : {"wrongKind", "unknownTag", "badData", "tooLarge"})
        EXPECT_TRUE(defaults.objectForKey(QString::fromLatin1(key)).isNull()) << key;
}

TEST(UserDefaults, StandardDefaultsLiveUnderTheConfigOverride)
{
    const QString expected = QDir(qEnvironmentVariable("BR_CONFIG_HOME")).filePath(QStringLiteral("defaults.json"));
    EXPECT_EQ(UserDefaults::defaultFilePath(), expected);
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(), expected);
    // Compares addresses: repeated calls must return the same object, or callers would hold
    // separate copies of the settings.
    EXPECT_EQ(&UserDefaults::standardUserDefaults(), &UserDefaults::standardUserDefaults());
}
