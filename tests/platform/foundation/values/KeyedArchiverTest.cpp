/*
 * Exercises writing object graphs to keyed archives and reading them back, from single keys up to
 * streamed output and damaged input. Four small classes supply encodeWithCoder and initWithCoder
 * pairs; registerTestClasses has to put them into the process-wide registry before a test reads
 * them back as their own types. Most tests write through a KeyedArchiver, take the bytes once and
 * open one or more KeyedUnarchivers on them, comparing values, object identity or raw bytes.
 * Others build the property list by hand to reach states the archiver would not write. A recorded
 * fault marks the whole unarchiver as failed, so the tests that provoke one on a shared coder do
 * it last.
 */
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include "support/TestSupport.h"

#include <QFile>
#include <optional>
#include <set>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A small archivable class with a nested object, optional numbers and a back reference.
class Sample : public Object {
public:
    // The same text is used to register the type and to name it in the lists of accepted classes,
    // so a change here has to be made in those places too.
    const char* className() const override { return "BRTestSample"; }
    QString name;
    int32_t count = 0;
    double ratio = 0;
    bool flag = false;
    std::optional<double> speed;
    // A sample owns its child, while the child only watches its parent. With strong pointers both
    // ways, a parent and child would keep each other alive and never be freed.
    std::shared_ptr<Sample> child;
    std::weak_ptr<Sample> parent;

    // Keys and kinds have to match initWithCoder one for one: an absent key reads as nil, 0 or
    // false without a fault, so a misspelt key would show up only as a lost value.
    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeObject(Value(name), u"name");
        c.encodeInt32(count, u"count");
        c.encodeDouble(ratio, u"ratio");
        c.encodeBool(flag, u"flag");
        // The number is written as an object so that "no speed" can be told from a speed of 0. An
        // inline double would read back as 0 in both cases.
        c.encodeObject(speed ? Value(*speed) : Value(), u"nspeed");
        c.encodeObject(child ? Value(child) : Value(), u"child");
        // If the parent has already been destroyed, lock gives null and the key is written as nil,
        // just as for a sample that never had a parent.
        auto p = parent.lock();
        c.encodeObject(p ? Value(p) : Value(), u"parent");
    }
    // The single reads are not checked one by one. A refused class or a bad reference is
    // remembered by the coder, and the one test of hasFailed at the end turns it into a failed
    // decode.
    bool initWithCoder(KeyedUnarchiver& c)
    {
        name = c.decodeObjectOfClass("NSString", u"name").toString();
        count = c.decodeInt32ForKey(u"count");
        ratio = c.decodeDoubleForKey(u"ratio");
        flag = c.decodeBoolForKey(u"flag");
        const Value s = c.decodeObjectOfClass("NSNumber", u"nspeed");
        // Converting without this test would turn a stored nil into a speed of 0 instead of
        // leaving the optional empty.
        if (!s.isNull()) speed = s.toDouble();
        child = c.decodeObjectOfClass<Sample>("BRTestSample", u"child");
        // The decoded pointer is stored weakly, so it lasts only while something else owns the
        // parent. When a child is read from inside its parent's own initWithCoder, this reference
        // leads to that same object before it is complete, so nothing here may rely on the
        // parent's fields.
        parent = c.decodeObjectOfClass<Sample>("BRTestSample", u"parent");
        return !c.hasFailed();
    }
};

// The classes of tests/fixtures/plist/archive.bplist.
class Coordinate : public Object {
public:
    const char* className() const override { return "BRTestCoordinate"; }
    double latitude = 0, longitude = 0;
    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeDouble(latitude, u"latitude");
        c.encodeDouble(longitude, u"longitude");
    }
    // Both fields are plain scalars stored inline, so no other object is decoded here. A
    // coordinate that sets only its latitude keeps a longitude of 0 through the round trip.
    bool initWithCoder(KeyedUnarchiver& c)
    {
        latitude = c.decodeDoubleForKey(u"latitude");
        longitude = c.decodeDoubleForKey(u"longitude");
        return true;
    }
};

// Both members may be missing: a null coordinate is passed to the coder unchecked, and the test of
// a fault inside a skippable object writes such a point and reads it back.
class ArchivedPoint : public Object {
public:
    const char* className() const override { return "BRTestPoint"; }
    std::shared_ptr<Coordinate> coordinate;
    std::optional<double> speed;
    void encodeWithCoder(KeyedArchiver& c) const
    {
        // The order of these two calls matters to the test of unshared objects, which repeats them
        // by hand, coordinate first, and expects identical bytes.
        c.encodeObject(Value(coordinate), u"coordinate");
        c.encodeObject(speed ? Value(*speed) : Value(), u"nspeed");
    }
    bool initWithCoder(KeyedUnarchiver& c)
    {
        coordinate = c.decodeObjectOfClass<Coordinate>("BRTestCoordinate", u"coordinate");
        const Value s = c.decodeObjectOfClass("NSNumber", u"nspeed");
        if (!s.isNull()) speed = s.toDouble();
        return !c.hasFailed();
    }
};

// Holds points, start and extra as general values, so what the coder returned can be inspected as
// it is: shared members, sets, null objects and objects of classes that have no type here.
class Track : public Object {
public:
    const char* className() const override { return "BRTestTrack"; }
    QString name;
    Value points, start, extra;
    int64_t count = 0;
    double ratio = 0;
    bool enabled = false;
    QByteArray blob;
    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeObject(Value(name), u"name");
        // The array is written as mutable although initWithCoder accepts only NSArray by name.
        // That is enough, because a mutable collection also counts as its immutable base class.
        c.encodeObject(points, u"points", KeyedArchiver::Mutability::Mutable);
        c.encodeObject(start, u"start");
        c.encodeInt64(count, u"count");
        c.encodeDouble(ratio, u"ratio");
        c.encodeBool(enabled, u"enabled");
        c.encodeBytes(blob, u"blob");
        c.encodeObject(extra, u"extra");
    }
    bool initWithCoder(KeyedUnarchiver& c)
    {
        name = c.decodeObjectOfClass("NSString", u"name").toString();
        // The list covers the container and its members alike. Without BRTestPoint the array
        // itself would pass and its first point would be refused.
        points = c.decodeObjectOfClasses({"NSArray", "BRTestPoint"}, u"points");
        start = c.decodeObjectOfClass("NSDate", u"start");
        count = c.decodeInt64ForKey(u"count");
        ratio = c.decodeDoubleForKey(u"ratio");
        enabled = c.decodeBoolForKey(u"enabled");
        blob = c.decodeBytesForKey(u"blob");
        // These classes have to cover the dictionary and whatever it holds. The fixture's decimal
        // number needs no entry of its own, since NSDecimalNumber is a subclass of NSNumber in
        // Foundation.
        extra = c.decodeObjectOfClasses({"NSDictionary", "NSString", "NSURL", "NSUUID", "NSNull", "NSSet", "NSNumber",
                                         "NSAttributedString"},
                                        u"extra");
        return !c.hasFailed();
    }
};

void registerTestClasses()
{
    // The initialiser of a function-local static runs once per process, so any number of tests can
    // call this function in any order and each class is still registered a single time.
    static bool done = [] {
        ArchiveClassRegistry::registerClass<Sample>("BRTestSample");
        ArchiveClassRegistry::registerClass<Coordinate>("BRTestCoordinate");
        ArchiveClassRegistry::registerClass<ArchivedPoint>("BRTestPoint");
        ArchiveClassRegistry::registerClass<Track>("BRTestTrack");
        return true;
    }();
    (void)done;
}

// Turns an error into a std::string, which GoogleTest can stream into a failure message; a QString
// has no such output.
std::string text(const Error& e)
{
    return e.description().toStdString();
}

// Checks what the fixture archive holds (also after our own write of it).
void expectFixtureTrack(const std::shared_ptr<Track>& t)
{
    // ASSERT macros return from the function they stand in, here this helper and not the test that
    // called it. They need a void return type, and they guard the dereferences that follow.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, QStringLiteral("Morning run"));
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(t->ratio, 0.5);
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(t->blob, QByteArray("\x01\x02", 2));
    EXPECT_EQ(t->start, Value(Date(86400.0)));
    ASSERT_EQ(t->points.toArray().size(), 2u);
    auto p = t->points.toArray()[0].toObject<ArchivedPoint>();
    ASSERT_TRUE(p && p->coordinate);
    // Compares addresses, not contents: two equal but separate points would fail here, because the
    // archive refers twice to one object.
    EXPECT_EQ(t->points.toArray()[1].toObject(), p) << "one shared point";
    EXPECT_EQ(p->coordinate->latitude, 47.5);
    EXPECT_EQ(p->coordinate->longitude, 8.25);
    // Comparing the optional with a plain number also covers the empty case, since an empty
    // optional equals no number.
    EXPECT_EQ(p->speed, 3.25);

    const ValueDictionary& extra = t->extra.toDictionary();
    auto url = extra.value(QStringLiteral("url")).toObject<URL>();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), QStringLiteral("https://example.org/base/sub/path?q=1"));
    auto uuid = extra.value(QStringLiteral("uuid")).toObject<UUID>();
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->uuidString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // A null object inside a collection is a real member. It differs from the empty Value that an
    // absent key would give, which is why it has a check of its own.
    EXPECT_TRUE(NullObject::isNull(extra.value(QStringLiteral("null"))));
    EXPECT_EQ(extra.value(QStringLiteral("set")), Value::set({7, 9}));
    EXPECT_EQ(extra.value(QStringLiteral("mutable")), Value("mutable text"));
    auto decimal = extra.value(QStringLiteral("decimal")).toObject<DecimalNumber>();
    ASSERT_TRUE(decimal);
    // Checked as text because -12.345 has no exact binary form; a detour through double could
    // change the digits.
    EXPECT_EQ(decimal->toString(), QStringLiteral("-12.345"));

    auto attributed = extra.value(QStringLiteral("text")).toObject<AttributedString>();
    ASSERT_TRUE(attributed);
    EXPECT_EQ(attributed->string(), QStringLiteral("Hello world"));
    ASSERT_EQ(attributed->runs().size(), 2u);
    // The run lengths have to add up to the whole text: 5 for "Hello" and 6 for " world" make the
    // 11 characters of the string.
    EXPECT_EQ(attributed->runs()[0].length, 5);
    EXPECT_EQ(attributed->runs()[1].length, 6);
    EXPECT_TRUE(attributed->runs()[1].attributes.isEmpty());
    // A font nobody here interprets is kept as it was read.
    auto font = attributed->runs()[0].attributes.value(QStringLiteral("NSFont")).toObject<ArchivedObject>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->archivedClassName(), QByteArray("NSFont"));
    EXPECT_EQ(font->values().value(QStringLiteral("NSName")), Value("Helvetica-Bold"));
    EXPECT_EQ(font->values().value(QStringLiteral("NSSize")), Value(12.0));
    // Only the kind is checked here: the flags have to stay an integer and not turn into a real
    // number on the way through the preserved object.
    EXPECT_TRUE(font->values().value(QStringLiteral("NSfFlags")).isInt());
}

} // namespace

// Root and child refer to each other and root stands in the list twice, so writing each reference
// as a fresh copy would either never end or lose the identity of the objects.
TEST(KeyedArchiver, ObjectGraphRoundTripKeepsSharingAndBackReferences)
{
    registerTestClasses();
    auto root = std::make_shared<Sample>();
    root->name = QStringLiteral("root ä");
    root->count = -7;
    root->ratio = 0.25;
    root->flag = true;
    root->speed = 3.5;
    root->child = std::make_shared<Sample>();
    root->child->name = QStringLiteral("child");
    root->child->parent = root;

    // Gives three references to two objects. Together with the child and parent fields, root is
    // reached three times and the child twice, and each has to come back as one object.
    ValueArray list{Value(root), Value(root->child), Value(root)};
    KeyedArchiver archiver;
    archiver.encodeObject(Value(list), u"items");
    const QByteArray bytes = archiver.encodedData();

    KeyedUnarchiver coder(bytes);
    ASSERT_TRUE(coder.isValid()) << text(coder.error());
    // The members' class has to be listed beside NSArray, as the container's entry does not cover
    // what is inside it.
    const Value items = coder.decodeObjectOfClasses({"NSArray", "BRTestSample"}, u"items");
    ASSERT_FALSE(coder.hasFailed()) << text(coder.error());
    ASSERT_EQ(items.toArray().size(), 3u);
    auto r = items.toArray()[0].toObject<Sample>();
    ASSERT_TRUE(r);
    EXPECT_EQ(items.toArray()[2].toObject(), items.toArray()[0].toObject());
    EXPECT_EQ(r->child, items.toArray()[1].toObject<Sample>());
    // The parent can still be locked here because items owns the root. If nothing held the decoded
    // list, the weak pointer would have expired.
    EXPECT_EQ(r->child->parent.lock(), r);
    EXPECT_EQ(r->name, QStringLiteral("root ä"));
    EXPECT_EQ(r->count, -7);
    EXPECT_EQ(r->ratio, 0.25);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->speed, 3.5);
    // The child never had a speed, so the stored nil has to come back as an empty optional and not
    // as 0.
    EXPECT_FALSE(r->child->speed.has_value());
}

TEST(KeyedArchiver, PlainValuesAndScalarsRoundTrip)
{
    // One container, written below under two keys, so that the test can see whether it is stored
    // once or twice.
    const Value shared = ValueArray{1, 2};
    // Each row is written and read by the same two loops, so a new kind of value needs just one
    // more row, plus its class in the list of accepted ones. The integer 1 << 40 does not fit into
    // 32 bits, the data holds a zero byte and so carries an explicit length, and null and nsnull
    // keep nil and the null object apart.
    const struct {
        const char* key;
        Value value;
        KeyedArchiver::Mutability mutability;
    } objects[] = {
        {"string", "text ü", KeyedArchiver::Mutability::Immutable},
        {"mutableString", "mutable", KeyedArchiver::Mutability::Mutable},
        {"int", int64_t(1) << 40, KeyedArchiver::Mutability::Immutable},
        {"double", 2.5, KeyedArchiver::Mutability::Immutable},
        {"bool", true, KeyedArchiver::Mutability::Immutable},
        {"date", Date(1234.5), KeyedArchiver::Mutability::Immutable},
        {"data", QByteArray("\x00\x01", 2), KeyedArchiver::Mutability::Immutable},
        {"mutableData", QByteArray("xyz"), KeyedArchiver::Mutability::Mutable},
        {"array", ValueArray{1, "a", ValueArray{}}, KeyedArchiver::Mutability::Immutable},
        {"mutableArray", shared, KeyedArchiver::Mutability::Mutable},
        {"dictionary", ValueDictionary{{"a", 1}, {"b", ValueDictionary{{"c", "d"}}}}, KeyedArchiver::Mutability::Immutable},
        {"set", Value::set({1, "x"}), KeyedArchiver::Mutability::Mutable},
        {"null", Value(), KeyedArchiver::Mutability::Immutable},
        {"nsnull", Value(NullObject::shared()), KeyedArchiver::Mutability::Immutable},
    };
    // Kept in a lambda so that two archivers receive exactly the same calls in the same order. The
    // byte comparison below would mean nothing otherwise.
    const auto encodeAll = [&](KeyedArchiver& archiver) {
        for (const auto& o : objects) archiver.encodeObject(o.value, QLatin1String(o.key), o.mutability);
        archiver.encodeObject(shared, u"sameArray");
        archiver.encodeBool(true, u"b");
        archiver.encodeInt32(-5, u"i32");
        // The smallest 64-bit integer has no positive counterpart, so a writer or reader that
        // stored a magnitude and a sign would overflow here.
        archiver.encodeInt64(INT64_MIN, u"i64");
        archiver.encodeDouble(0.1, u"d");
        archiver.encodeFloat(1.5f, u"f");
        archiver.encodeBytes(QByteArray("raw"), u"bytes");
        archiver.encodeInt64(1, u"b"); // the last value for a key wins
    };
    KeyedArchiver archiver;
    encodeAll(archiver);
    const QByteArray bytes = archiver.encodedData();
    KeyedArchiver inLargeBuffer;
    encodeAll(inLargeBuffer);
    const LargeByteString largeBytes = inLargeBuffer.encodedLargeData();
    EXPECT_EQ(QByteArray(largeBytes.data(), qsizetype(largeBytes.size())), bytes) << "the same bytes in a large buffer";

    KeyedUnarchiver coder(bytes);
    // No mutable class is listed, yet four of the rows were written as mutable. They are accepted
    // through their immutable base classes.
    const ArchiveClassList all{"NSString", "NSNumber", "NSDate", "NSData", "NSArray", "NSDictionary", "NSSet", "NSNull"};
    for (const auto& o : objects) {
        const Value v = coder.decodeObjectOfClasses(all, QLatin1String(o.key));
        // The type is compared as well as the value, so that a number coming back as another kind
        // is reported as such.
        EXPECT_EQ(v.type(), o.value.type()) << o.key;
        EXPECT_EQ(v, o.value) << o.key;
    }
    const Value a = coder.decodeObjectOfClasses(all, u"mutableArray");
    // Both keys have to lead to the same ValueArray in memory. The variable a keeps the first
    // result alive, so a match cannot come from an address that was freed and used again.
    EXPECT_EQ(&coder.decodeObjectOfClasses(all, u"sameArray").toArray(), &a.toArray()) << "a shared container is written once";
    EXPECT_EQ(coder.decodeInt64ForKey(u"b"), 1);
    EXPECT_EQ(coder.decodeInt32ForKey(u"i32"), -5);
    EXPECT_EQ(coder.decodeInt64ForKey(u"i64"), INT64_MIN);
    EXPECT_EQ(coder.decodeDoubleForKey(u"d"), 0.1);
    EXPECT_EQ(coder.decodeFloatForKey(u"f"), 1.5f);
    EXPECT_EQ(coder.decodeBytesForKey(u"bytes"), QByteArray("raw"));
    EXPECT_EQ(coder.decodeDoubleForKey(u"i32"), -5.0) << "numbers convert between kinds";
    // A key stored with nil is present although its object reads as null. Only this call can tell
    // it from a key that was never written.
    EXPECT_TRUE(coder.containsValueForKey(u"null"));
    // Absent keys read as nil, 0, false and empty.
    EXPECT_FALSE(coder.containsValueForKey(u"absent"));
    EXPECT_TRUE(coder.decodeObjectOfClasses(all, u"absent").isNull());
    EXPECT_EQ(coder.decodeInt64ForKey(u"absent"), 0);
    EXPECT_EQ(coder.decodeDoubleForKey(u"absent"), 0.0);
    EXPECT_FALSE(coder.decodeBoolForKey(u"absent"));
    EXPECT_TRUE(coder.decodeBytesForKey(u"absent").isEmpty());
    // This has to come after the reads of absent keys and before the refused one below: missing
    // keys are no fault, whereas a wrong class leaves the coder failed.
    EXPECT_FALSE(coder.hasFailed()) << text(coder.error());

    // Typed decoders refuse the wrong kind of object.
    EXPECT_TRUE(coder.decodeObjectOfClass("NSString", u"mutableString").isString()) << "NSMutableString is an NSString";
    // The string is there but is not a number, so the caller gets null and the coder remembers the
    // fault. It stands last because the earlier checks need a coder that has not failed.
    EXPECT_TRUE(coder.decodeObjectOfClass("NSNumber", u"string").isNull());
    EXPECT_TRUE(coder.hasFailed());
}

// Number objects are shared by kind and value: an inline number, a number of the other kind with
// the same value and a date at that time are each something else.
TEST(KeyedArchiver, NumberObjectsAreSharedByKindAndValue)
{
    // The two inline numbers come first on purpose. They live directly under their keys and not in
    // the object table, so "half" and "three" below still have to create new objects.
    KeyedArchiver archiver;
    archiver.encodeDouble(2.5, u"inlineHalf");
    archiver.encodeInt64(3, u"inlineThree");
    // The order of the rows matters, since sameAs names an earlier one. 2 and 2.0 are equal in
    // value but not in kind, so they need two objects. The date at 2.5 stands between two uses of
    // the number 2.5 and must not take its place, and the date at 7.0 comes before the number 7.0
    // to try the same mix-up the other way round.
    const struct {
        const char* key;
        Value value;
        const char* sameAs; // the key whose object this one must be, or nullptr for a new one
    } objects[] = {
        {"half", 2.5, nullptr},
        {"halfAgain", 2.5, "half"},
        {"two", int64_t(2), nullptr},
        {"twoReal", 2.0, nullptr},
        {"when", Date(2.5), nullptr},
        {"halfAfterDate", 2.5, "half"},
        {"three", int64_t(3), nullptr},
        {"twoAgain", int64_t(2), "two"},
        {"negative", int64_t(-1), nullptr},
        {"dateFirst", Date(7.0), nullptr},
        {"sevenAfterDate", 7.0, nullptr},
    };
    for (const auto& o : objects) archiver.encodeObject(o.value, QLatin1String(o.key));
    // The typed writers share the same objects.
    archiver.encodeNumberObject(2.5, u"halfTyped");
    // The cast picks the integer kind. With 2.0 the call would have to share the object of
    // "twoReal" instead of "two".
    archiver.encodeNumberObject(int64_t(2), u"twoTyped");
    archiver.encodeDateObject(Date(2.5), u"whenTyped");
    const QByteArray bytes = archiver.encodedData();

    // Reads the bytes as a bare property list, below the level of the unarchiver, because decoded
    // numbers are equal whether or not they were shared. Only the references show it: $top maps
    // each key to a uid, and a uid is an index into $objects.
    const std::optional<Value> plist = BinaryPlist::read(bytes);
    ASSERT_TRUE(plist);
    const ValueDictionary& top = plist->toDictionary().value(QStringLiteral("$top")).toDictionary();
    const ValueArray& stored = plist->toDictionary().value(QStringLiteral("$objects")).toArray();
    const auto uidOf = [&](const char* key) { return top.value(QLatin1String(key)).toUid(); };
    std::set<uint64_t> distinct;
    KeyedUnarchiver coder(bytes);
    for (const auto& o : objects) {
        const uint64_t uid = uidOf(o.key);
        // Guards the index into stored a few lines further on; a reference past the end has to
        // stop the test before it is used.
        ASSERT_LT(uid, stored.size()) << o.key;
        if (o.sameAs) {
            EXPECT_EQ(uid, uidOf(o.sameAs)) << o.key;
        } else {
            // The insertion reports false when the uid is already in the set, so each row without
            // sameAs has to bring an object no earlier row has used.
            EXPECT_TRUE(distinct.insert(uid).second) << o.key << " shares another's object";
        }
        // Dates are left out because the keyed archive format stores a date as a dictionary around
        // its time, not as a bare value of its own type.
        if (!o.value.isDate()) { EXPECT_EQ(stored[uid].type(), o.value.type()) << o.key; }
        const Value decoded = coder.decodeObjectOfClasses({"NSNumber", "NSDate"}, QLatin1String(o.key));
        EXPECT_EQ(decoded.type(), o.value.type()) << o.key;
        EXPECT_EQ(decoded, o.value) << o.key;
    }
    // Naming std::pair in the first entry fixes the element type of the list; the other two braces
    // are then converted to it.
    for (const auto& [typed, same] : {std::pair{"halfTyped", "half"}, {"twoTyped", "two"}, {"whenTyped", "when"}})
        EXPECT_EQ(uidOf(typed), uidOf(same)) << typed;
    EXPECT_EQ(coder.decodeDoubleForKey(u"inlineHalf"), 2.5);
    EXPECT_EQ(coder.decodeInt64ForKey(u"inlineThree"), 3);
    EXPECT_FALSE(coder.hasFailed()) << text(coder.error());
}

// Both coders remember keys by the address of their text; a key written into the same buffer
// with another text (as a reused temporary would be) is another key, in every encoding. A small
// archive compares key texts, a large one (arg: its filler array) numbers them.
class KeysInAReusedBuffer : public ::testing::TestWithParam<int> {};
// Writes three key texts through the same two buffers, then reads them back the same way, so the
// address stays equal while the text changes. A coder that trusted the address alone would mix up
// their values.
TEST_P(KeysInAReusedBuffer, AreToldApart)
{
    char16_t utf16[8] = u"alpha";
    char latin1[8] = "alpha";
    const auto keys = [&](int round) {
        const char* texts[] = {"alpha", "bravo", "alphb"};
        // Copies five letters and the terminator. The third text differs from the first only in
        // its last letter, so comparing the length or the beginning is not enough to tell them
        // apart.
        std::copy_n(texts[round], 6, latin1);
        for (int i = 0; i < 6; ++i) utf16[i] = char16_t(texts[round][i]);
    };
    KeyedArchiver archiver;
    ValueArray filler;
    // With the parameter 0 the filler array is empty. With 5000 it adds as many distinct number
    // objects, which makes the archive large enough for the other way of looking up keys.
    for (int i = 0; i < GetParam(); ++i) filler.emplace_back(int64_t(i));
    archiver.encodeObject(Value(std::move(filler)), u"filler");
    for (int round = 0; round < 3; ++round) {
        keys(round);
        // The same text is written three times in three encodings, and the last value wins. In
        // round 1, "bravo" gets 1, then 11, then 21, so every later read of it has to give 21.
        archiver.encodeInt32(round, QStringView(utf16));
        archiver.encodeInt32(10 + round, QLatin1StringView(latin1));
        archiver.encodeInt32(20 + round, QUtf8StringView(latin1));
    }
    const QByteArray bytes = archiver.encodedData();
    KeyedUnarchiver coder(bytes);
    // Reads from the last text to the first, so the buffers change before each round but the
    // first, and the coder meets known addresses with other contents.
    for (int round = 2; round >= 0; --round) {
        keys(round);
        // The last value written under each text wins: the UTF-8 one.
        EXPECT_EQ(coder.decodeInt32ForKey(QStringView(utf16)), 20 + round) << round;
        EXPECT_EQ(coder.decodeInt32ForKey(QLatin1StringView(latin1)), 20 + round) << round;
        EXPECT_EQ(coder.decodeInt32ForKey(QUtf8StringView(latin1)), 20 + round) << round;
    }
    keys(0);
    // Cuts "alpha" to "alph" in place: the same address and the same beginning, but a shorter
    // text, because the view ends at the first terminator.
    utf16[4] = u'\0';
    EXPECT_FALSE(coder.containsValueForKey(QStringView(utf16))) << "\"alph\" was never written";
    EXPECT_FALSE(coder.hasFailed());
}
INSTANTIATE_TEST_SUITE_P(KeyedArchiver, KeysInAReusedBuffer, ::testing::Values(0, 5000));

// Once a key was looked for in vain, absent keys are ruled out without a scan: every stored key
// is still found, in every encoding, and keys that differ from one in one place stay absent.
class KeysAfterAnAbsentOne : public ::testing::TestWithParam<int> {};
// Stores some of the keys, asks for one that was never written, and then tries every text in each
// encoding that can hold it. A stored key reported as absent would read as 0 without any fault,
// which is why both the presence and the value are checked.
TEST_P(KeysAfterAnAbsentOne, AreFoundOrAbsentAsWritten)
{
    struct Case {
        const char16_t* text;
        bool stored;
    };
    // The absent texts lie close to "alpha": another last, first or middle letter, or one letter
    // less. The empty key and the one-letter key are the shortest that can be stored, and the
    // accented and Japanese ones differ in length between their encodings.
    const Case cases[] = {
        {u"alpha", true},   {u"alphb", false},     {u"blpha", false},   {u"alxha", false},     {u"alph", false},
        {u"", true},        {u"a", true},          {u"b", false},       {u"Grüße", true},      {u"Grüse", false},
        {u"日本", true},    {u"日木", false},      {u"nheartrate", true}, {u"heartrate", false}, {u"$class", false},
    };
    KeyedArchiver archiver;
    ValueArray filler;
    for (int i = 0; i < GetParam(); ++i) filler.emplace_back(int64_t(i));
    archiver.encodeObject(Value(std::move(filler)), u"filler");
    // The value is the row number plus one, so no stored key holds 0, which is what an absent key
    // reads as. "alpha" in row 0 holds 1 and the empty key in row 5 holds 6.
    for (int i = 0; i < int(std::size(cases)); ++i)
        if (cases[i].stored) archiver.encodeInt32(i + 1, QStringView(cases[i].text));
    const QByteArray bytes = archiver.encodedData();
    KeyedUnarchiver coder(bytes);
    // This miss has to come first. It brings the coder into the state the test is about, in which
    // later absent keys are ruled out without a scan.
    EXPECT_FALSE(coder.containsValueForKey(u"never written"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString text = QString::fromUtf16(cases[i].text);
        const QByteArray utf8 = text.toUtf8();
        const QByteArray latin1 = text.toLatin1();
        SCOPED_TRACE(utf8.constData());
        EXPECT_EQ(coder.containsValueForKey(QStringView(text)), cases[i].stored);
        EXPECT_EQ(coder.containsValueForKey(QUtf8StringView(utf8)), cases[i].stored);
        // Text outside Latin-1 is damaged by toLatin1. The way back shows this, and the two
        // Japanese keys are then skipped for this encoding.
        if (QString::fromLatin1(latin1) == text) {
            EXPECT_EQ(coder.containsValueForKey(QLatin1StringView(latin1)), cases[i].stored);
        }
        EXPECT_EQ(coder.decodeInt32ForKey(QStringView(text)), cases[i].stored ? i + 1 : 0);
    }
    EXPECT_FALSE(coder.hasFailed());
}
INSTANTIATE_TEST_SUITE_P(KeyedArchiver, KeysAfterAnAbsentOne, ::testing::Values(0, 5000));

// A key read by its number finds what its text finds, and a number object read straight into a double
// or an integer is what the general decode and its conversion give, whatever is stored under the key:
// in a small archive (keys compared by text) and in a large one (keys numbered).
TEST(KeyedArchiver, ReadKeysAndNumberObjectsReadAsTheirTextsAndValuesDo)
{
    // The same key objects serve every unarchiver below, in the small and the large archive, so
    // whatever a key carries must not tie it to a single coder.
    static const ArchiveReadKey real(u"real"), integer(u"integer"), truth(u"truth"), huge(u"huge"), scalar(u"scalar"),
        null(u"null"), absent(u"absent"), text(u"text");
    const ArchiveReadKey* const keys[] = {&real, &integer, &truth, &huge, &scalar, &null, &absent, &text};
    // The padding decides which kind of lookup is used; everything else in the archive is the
    // same, so both passes have to give the same answers.
    for (const int padding : {0, 5000}) {
        SCOPED_TRACE(padding);
        KeyedArchiver archiver;
        archiver.encodeObject(Value(-3.75), u"real");
        archiver.encodeObject(Value(int64_t(-7)), u"integer");
        archiver.encodeObject(Value(true), u"truth");
        archiver.encodeObject(Value(1e300), u"huge");
        archiver.encodeDouble(2.5, u"scalar"); // stored inline, not as an object
        archiver.encodeObject(Value(), u"null");
        archiver.encodeObject(Value(QStringLiteral("far")), u"text");
        ValueArray filler;
        // The halves keep each filler number different from the others and from the values under
        // test, so the filler grows the object table and shares nothing with them.
        for (int i = 0; i < padding; ++i) filler.push_back(Value(double(i) + 0.5));
        archiver.encodeObject(Value(filler), u"filler");
        const QByteArray bytes = archiver.encodedData();
        for (const ArchiveReadKey* key : keys) {
            SCOPED_TRACE(key->text().toString().toStdString());
            // Each way of reading gets its own coder. A fault raised by one, such as the string
            // under "text" read as a number, would otherwise colour the result and the error of
            // the next.
            KeyedUnarchiver byText(bytes), byNumber(bytes), general(bytes), asDouble(bytes), asInteger(bytes);
            EXPECT_EQ(byNumber.containsValueForKey(*key), byText.containsValueForKey(key->text()));
            EXPECT_EQ(byNumber.decodeDoubleForKey(*key), byText.decodeDoubleForKey(key->text()));
            // The general decode sets the standard. What it reads as null has to be nullopt in the
            // direct readers, and a value has to convert in the same way, even 1e300, which lies
            // far outside the range of an integer.
            const Value value = general.decodeObjectOfClass("NSNumber", key->text());
            const std::optional<double> d = asDouble.decodeNumberObjectAsDouble(*key);
            const std::optional<int64_t> i = asInteger.decodeNumberObjectAsInteger(*key);
            EXPECT_EQ(d, value.isNull() ? std::nullopt : std::optional<double>(value.toDouble()));
            EXPECT_EQ(i, value.isNull() ? std::nullopt : std::optional<int64_t>(value.toInt()));
            EXPECT_EQ(asDouble.hasFailed(), general.hasFailed());
            // Comparing the error texts as well keeps the direct reader from refusing the same
            // object for another reason than the general decode does.
            EXPECT_EQ(asInteger.error().text, general.error().text);
        }
    }
}

// Keys found ahead, all at once, are read as the same keys looked for one by one, and a date read
// straight into a Date is what the general decode gives, whatever is stored under the key: in a
// small archive (nothing found ahead) and in a large one (keys laid out in a table).
TEST(KeyedArchiver, FoundKeysAndDatesReadAsTheirKeysAndObjectsDo)
{
    static const ArchiveReadKey keys[] = {
        ArchiveReadKey(u"date"),   ArchiveReadKey(u"real"), ArchiveReadKey(u"scalar"), ArchiveReadKey(u"null"),
        ArchiveReadKey(u"absent"), ArchiveReadKey(u"text"), ArchiveReadKey(u"plain"),  ArchiveReadKey(u"again")};
    for (const int padding : {0, 5000}) {
        SCOPED_TRACE(padding);
        KeyedArchiver archiver;
        archiver.encodeObject(Value(Date(-12.25)), u"date");
        archiver.encodeObject(Value(-3.75), u"real");
        archiver.encodeDouble(2.5, u"scalar"); // stored inline, not as an object
        archiver.encodeObject(Value(), u"null");
        archiver.encodeObject(Value(QStringLiteral("far")), u"text");
        // A plain dictionary is also an object with a class and contents, so the date reader has
        // to tell it from a date by more than its being an object.
        archiver.encodeObject(Value(ValueDictionary{{QStringLiteral("k"), Value(1.0)}}), u"plain");
        archiver.encodeObject(Value(Date(-12.25)), u"again"); // the same date object once more
        ValueArray filler;
        for (int i = 0; i < padding; ++i) filler.push_back(Value(double(i) + 0.5));
        archiver.encodeObject(Value(filler), u"filler");
        const QByteArray bytes = archiver.encodedData();
        for (size_t k = 0; k < std::size(keys); ++k) {
            const ArchiveReadKey& key = keys[k];
            SCOPED_TRACE(key.text().toString().toStdString());
            KeyedUnarchiver byKey(bytes), ahead(bytes), general(bytes), asDate(bytes);
            // The result is read by position: found[k] stands for keys[k], so the order of the
            // array is part of the contract. It comes from the coder named ahead and is used with
            // that coder only.
            const FoundKeys found = ahead.findKeys(keys);
            EXPECT_EQ(ahead.containsValueForKey(found[k]), byKey.containsValueForKey(key));
            EXPECT_EQ(ahead.decodeDoubleForKey(found[k]), byKey.decodeDoubleForKey(key));
            EXPECT_EQ(ahead.decodeNumberObjectAsDouble(found[k]), byKey.decodeNumberObjectAsDouble(key));
            // Compared after all three reads, so a fault raised by any of them has to be the same
            // on both coders.
            EXPECT_EQ(ahead.error().text, byKey.error().text);
            // Read twice: a date is made again wherever it is referred to.
            for (int twice = 0; twice < 2; ++twice) {
                // The date is read again from the same two coders. The second pass shows that
                // having met the object once does not change what either reader gives.
                const Value value = general.decodeObjectOfClass("NSDate", key);
                // Tests for a date and not merely for null, so that any other kind of value from
                // the general decode would also call for nullopt here.
                EXPECT_EQ(asDate.decodeDateObject(key),
                          value.isDate() ? std::optional<Date>(value.toDate()) : std::nullopt);
            }
            EXPECT_EQ(asDate.error().text, general.error().text);
        }
    }
}

// Sends the library's own object classes through one array. None of them is registered by the
// tests, so registerTestClasses is not called here.
TEST(KeyedArchiver, StandardClassesRoundTrip)
{
    auto base = std::make_shared<URL>(QStringLiteral("https://example.org/a/"));
    auto decimal = DecimalNumber::fromString(QStringLiteral("-0.00125"));
    ASSERT_TRUE(decimal);
    auto attributed = std::make_shared<AttributedString>(QStringLiteral("abc"), ValueDictionary{}, true);
    // The lengths have to cover the text: three runs of 1 for the three letters of "abc". The
    // first and last carry equal attributes but stay separate runs, because the one between them
    // has none.
    ASSERT_TRUE(attributed->setRuns({{1, ValueDictionary{{"k", 1}}}, {1, {}}, {1, ValueDictionary{{"k", 1}}}}));
    const ValueArray objects{Value(std::make_shared<URL>(QStringLiteral("b?c"), base)),
                             Value(URL::fileURLWithPath(QStringLiteral("/tmp/a b"))),
                             Value(UUID::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"))), Value(decimal),
                             Value(attributed)};
    const QByteArray bytes = KeyedArchiver::archivedData(Value(objects));
    Error error;
    // The mutable attributed string is not named in the list. It is accepted as an
    // NSAttributedString and still has to come back as mutable.
    auto back = KeyedUnarchiver::unarchivedObjectOfClasses(
        {"NSArray", "NSURL", "NSUUID", "NSDecimalNumber", "NSAttributedString"}, bytes, u"root", &error);
    ASSERT_TRUE(back) << text(error);
    const ValueArray& a = back->toArray();
    ASSERT_EQ(a.size(), objects.size());
    // The relative part is resolved against the base directory, so "b?c" keeps its query and is
    // appended after "a/".
    EXPECT_EQ(a[0].toObject<URL>()->absoluteString(), QStringLiteral("https://example.org/a/b?c"));
    EXPECT_EQ(a[1].toObject<URL>()->path(), QStringLiteral("/tmp/a b"));
    // The text was given in lower case and comes back in upper case, so the identifier is compared
    // in its normal form.
    EXPECT_EQ(a[2].toObject<UUID>()->uuidString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(a[3].toObject<DecimalNumber>()->toString(), QStringLiteral("-0.00125"));
    auto s = a[4].toObject<AttributedString>();
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->className(), "NSMutableAttributedString");
    ASSERT_EQ(s->runs().size(), 3u);
    // Index 2 falls into the third run, since the runs start at 0, 1 and 2. Index 1 below hits the
    // middle one without attributes.
    EXPECT_EQ(s->attributesAtIndex(2).value(QStringLiteral("k")), Value(1));
    EXPECT_TRUE(s->attributesAtIndex(1).isEmpty());
}

// Uses an archive this code did not write, so a mistake made in the same way by both coders cannot
// hide as it could in a plain round trip.
TEST(KeyedArchiver, ReadsArchiveWrittenByPlistlibAndWritesItBackWhole)
{
    registerTestClasses();
    Error error;
    auto root = KeyedUnarchiver::unarchivedObjectOfClasses({"BRTestTrack"}, testsupport::readFixture(QStringLiteral("plist/archive.bplist")),
                                                           u"root", &error);
    ASSERT_TRUE(root) << text(error);
    auto track = root->toObject<Track>();
    expectFixtureTrack(track);

    // Read, write, read again: nothing lost. ours-archive.bplist is this output, checked by
    // `generate.py --check` with plistlib; rewrite it with BR_UPDATE_FIXTURES=1.
    const QByteArray ours = KeyedArchiver::archivedData(Value(track));
    // When the rewrite was asked for, the test ends here. Comparing the new file with the bytes
    // just written to it would prove nothing.
    if (testsupport::rewriteFixtureWhenAsked("BR_UPDATE_FIXTURES", QStringLiteral("plist/ours-archive.bplist"), ours)) return;
    // Pins the written form byte for byte. A change in object order, sharing or number sizes fails
    // here even if the archive still reads back correctly, and then calls for a deliberate rewrite
    // of the fixture.
    EXPECT_EQ(ours, testsupport::readFixture(QStringLiteral("plist/ours-archive.bplist")));
    auto again = KeyedUnarchiver::unarchivedObjectOfClasses({"BRTestTrack"}, ours, u"root", &error);
    ASSERT_TRUE(again) << text(error);
    // The same checks as after the first read, now on the output of the archiver, so anything lost
    // while writing shows up as a difference from the foreign archive.
    expectFixtureTrack(again->toObject<Track>());
}

TEST(KeyedArchiver, ClassNotAcceptedForKeyIsRefused)
{
    registerTestClasses();
    auto s = std::make_shared<Sample>();
    const QByteArray bytes = KeyedArchiver::archivedData(Value(ValueArray{Value(s)}));
    Error error;
    // The collection is accepted, its member is not.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSArray", "NSString"}, bytes, u"root", &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("BRTestSample"))) << text(error);
    // The reverse case: the member's class is accepted but the array around it is not, so the
    // error has to name NSArray.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"BRTestSample"}, bytes, u"root", &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("NSArray"))) << text(error);
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSArray", "BRTestSample"}, bytes, u"root", &error));
    // NSObject is the common base class, so listing it accepts the array and the sample without
    // naming either.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSObject"}, bytes, u"root", &error));
}

// Within one decode, each list of accepted classes gets its own answer for a class, also lists
// that begin with the same name and an object met again through a shared reference.
TEST(KeyedArchiver, EachListOfAcceptedClassesIsAnsweredForItselfInOneDecode)
{
    // One coder answers all the cases, so an answer remembered for one list could leak into the
    // next. That is the mistake this test is built to catch.
    registerTestClasses();
    KeyedArchiver archiver;
    const auto s = std::make_shared<Sample>();
    archiver.encodeObject(Value(s), u"sample");
    // The second key refers to the object already written, so a later decode may find it finished
    // and still has to check its class against the list given now.
    archiver.encodeObject(Value(s), u"again");
    archiver.encodeObject(Value(2.5), u"number");
    const QByteArray bytes = archiver.encodedData();
    struct Case {
        ArchiveClassList classes;
        const char16_t* key;
        bool accepted;
    };
    // Runs in this order on purpose. Lists that begin with NSArray alternate between refusing and
    // accepting the sample, and the list with NSString alone is asked about the number before and
    // after another list has accepted it. An answer kept by first name or by class alone would be
    // wrong in one of these rows.
    const Case cases[] = {
        {{"NSArray", "NSString"}, u"sample", false},
        {{"NSArray", "BRTestSample"}, u"sample", true},
        {{"NSArray", "NSString"}, u"again", false},
        {{"NSArray", "BRTestSample"}, u"again", true},
        {{"NSArray", "BRTestSample", "NSString"}, u"again", true},
        {{"NSString"}, u"number", false},
        {{"NSString", "NSNumber"}, u"number", true},
        {{"NSString"}, u"number", false},
        {{"NSNumber"}, u"number", true},
    };
    KeyedUnarchiver coder(bytes);
    for (const Case& c : cases) {
        // Names the row by its key and the last class in its list, the part in which the lists
        // with the same beginning differ.
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString() + " " + c.classes.begin()[c.classes.size() - 1]);
        Error fault;
        // The variant that skips faults is needed here. With the plain decode, the first refusal
        // would leave the coder failed for all later rows.
        const Value v = coder.decodeObjectOfClassesSkippingFault(c.classes, QStringView(c.key), &fault);
        EXPECT_EQ(!v.isNull(), c.accepted);
        EXPECT_EQ(fault.isSet(), !c.accepted) << text(fault);
    }
    // Four of the nine rows were refused, yet each fault went to the caller's variable and none
    // stayed in the coder.
    EXPECT_FALSE(coder.hasFailed());
}

// A fault inside an object read with decodeObjectOfClassesSkippingFault costs that object only:
// what it finished before the fault stays usable, the half-read object is never handed out.
TEST(KeyedArchiver, AFaultInsideASkippableObjectLeavesTheRestReadable)
{
    registerTestClasses();
    auto point = std::make_shared<ArchivedPoint>();
    point->speed = 2.0;
    auto track = std::make_shared<Track>();
    track->name = QStringLiteral("mixed");
    // The good point stands before the sample, so it is complete by the time the array hits the
    // class that Track does not accept there.
    track->points = Value(ValueArray{Value(point), Value(std::make_shared<Sample>())}); // a sample is no point
    KeyedArchiver archiver;
    archiver.encodeObject(Value(track), u"track");
    archiver.encodeObject(Value(QStringLiteral("fine")), u"text");
    archiver.encodeObject(Value(point), u"point");
    archiver.encodeObject(Value(track), u"again");
    const QByteArray bytes = archiver.encodedData();

    KeyedUnarchiver coder(bytes);
    Error fault;
    // The fault arises two levels down, in a member of the array inside the track, and takes the
    // whole track with it. The caller gets null and the reason, while the coder stays usable.
    EXPECT_TRUE(coder.decodeObjectOfClassesSkippingFault({"BRTestTrack"}, u"track", &fault).isNull());
    EXPECT_TRUE(fault.text.contains(QStringLiteral("BRTestSample"))) << text(fault);
    EXPECT_FALSE(coder.hasFailed());
    EXPECT_EQ(coder.decodeObjectOfClass("NSString", u"text").toString(), QStringLiteral("fine"));
    // This is the point already decoded inside the failed track. It was finished before the fault,
    // so a later key may still hand it out.
    const auto readPoint = coder.decodeObjectOfClass<ArchivedPoint>("BRTestPoint", u"point");
    ASSERT_TRUE(readPoint);
    EXPECT_EQ(readPoint->speed, 2.0);
    EXPECT_FALSE(coder.hasFailed());
    // The key leads to the track that failed before. It has to be refused again and not returned
    // half filled, and because this call does not skip faults, the coder itself now fails. That is
    // why it stands at the end.
    EXPECT_TRUE(coder.decodeObjectOfClass("BRTestTrack", u"again").isNull());
    EXPECT_TRUE(coder.hasFailed());
    EXPECT_TRUE(coder.error().text.contains(QStringLiteral("could not be decoded"))) << text(coder.error());
}

TEST(KeyedArchiver, CorruptArchivesGiveErrors)
{
    registerTestClasses();
    // In this format the class of an object is itself an entry in the object table: its name, and
    // the chain of classes from itself up to its base.
    const Value arrayClass = ValueDictionary{{"$classname", "NSArray"}, {"$classes", ValueArray{"NSArray", "NSObject"}}};
    // Builds an archive around a hand-made object table. Entry 0 is "$null" by convention, so the
    // default root refers to entry 1, the first real object.
    auto archive = [](ValueArray objects, Value top = ValueDictionary{{"root", Value::uid(1)}}) {
        return BinaryPlist::write(ValueDictionary{
            {"$archiver", "NSKeyedArchiver"}, {"$version", 100000}, {"$top", top}, {"$objects", std::move(objects)}});
    };
    ValueArray deep{"$null", arrayClass};
    // Entries 0 and 1 are taken, so array i stands at i + 2 and refers to i + 3. The last one, i =
    // 299, stands at 301 and holds entry 302, the leaf. The chain is 300 arrays deep and contains
    // no cycle, so only a limit on depth can refuse it.
    for (int i = 0; i < 300; ++i)
        deep.push_back(ValueDictionary{{"NS.objects", ValueArray{Value::uid(uint64_t(i + 3))}}, {"$class", Value::uid(1)}});
    deep.push_back("leaf");
    const QByteArray deepArchive = archive(deep, ValueDictionary{{"root", Value::uid(2)}});

    // The first four cases break the frame of the archive. The others have a sound frame and fail
    // in the object table: a uid past its end, a missing or wrong class entry, an array whose only
    // member is itself, a dictionary with one key and no value, and the deep chain.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not a property list", QByteArray("hello")},
        {"not a keyed archive", BinaryPlist::write(ValueArray{1, 2})},
        {"other archiver", BinaryPlist::write(ValueDictionary{{"$archiver", "Other"}, {"$objects", ValueArray{"$null"}}, {"$top", ValueDictionary{}}})},
        {"no objects", BinaryPlist::write(ValueDictionary{{"$archiver", "NSKeyedArchiver"}, {"$top", ValueDictionary{}}})},
        {"reference beyond the objects", archive({"$null"}, ValueDictionary{{"root", Value::uid(5)}})},
        {"object without a class", archive({"$null", ValueDictionary{{"NS.objects", ValueArray{}}}})},
        {"class reference to a string", archive({"$null", ValueDictionary{{"$class", Value::uid(0)}}})},
        {"unknown class", archive({"$null", ValueDictionary{{"$class", Value::uid(2)}},
                                   ValueDictionary{{"$classname", "BRNoSuchClass"}, {"$classes", ValueArray{"BRNoSuchClass"}}}})},
        {"array containing itself", archive({"$null", ValueDictionary{{"NS.objects", ValueArray{Value::uid(1)}}, {"$class", Value::uid(2)}},
                                             arrayClass})},
        {"dictionary with more keys than values",
         archive({"$null",
                  ValueDictionary{{"NS.keys", ValueArray{Value::uid(3)}}, {"NS.objects", ValueArray{}}, {"$class", Value::uid(2)}},
                  ValueDictionary{{"$classname", "NSDictionary"}, {"$classes", ValueArray{"NSDictionary"}}}, "k"})},
        {"nesting beyond the depth bound", deepArchive},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSObject"}, c.bytes, u"root", &error)) << c.what;
        // A refusal without a reason would leave the caller with nothing to report, so the error
        // has to be set in every case.
        EXPECT_TRUE(error.isSet()) << c.what;
    }

    // Truncations and single-byte changes of a real archive give an error or a value, never a crash.
    const QByteArray fixture = testsupport::readFixture(QStringLiteral("plist/archive.bplist"));
    // n stays below the full size, so each piece lacks at least its last byte. A binary property
    // list ends with a trailer that locates everything else, and any cut damages it. The first
    // piece is empty.
    for (int n = 0; n < fixture.size(); n += 7)
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"BRTestTrack"}, fixture.left(n), u"root", nullptr)) << n;
    // Flips the lowest bit, the highest bit and then all bits of each byte in turn. The result is
    // not checked, because a change inside a string or a number can still leave an archive that
    // reads well.
    for (int i = 0; i < fixture.size(); ++i)
        for (char x : {char(0x01), char(0x80), char(0xFF)}) {
            // Starts from the untouched fixture each time, so exactly one byte differs and the
            // changes do not add up.
            QByteArray b = fixture;
            b[i] = char(b[i] ^ x);
            (void)KeyedUnarchiver::unarchivedObjectOfClasses({"BRTestTrack"}, b, u"root", nullptr);
        }
}

TEST(KeyedArchiver, NestedContainersDecodeWithLongListsOfAcceptedClasses)
{
    // Collections pass the classes their own decode accepted on to their members; a list longer
    // than the few names kept inline must survive that for containers inside containers.
    const Value nested = ValueArray{ValueArray{1, "a"}, ValueDictionary{{"k", ValueArray{Value::set({2})}}}};
    const QByteArray bytes = KeyedArchiver::archivedData(nested);
    const ArchiveClassList plainValues{"NSString", "NSNumber", "NSDate", "NSData", "NSArray", "NSMutableArray",
                                       "NSDictionary", "NSMutableDictionary", "NSSet", "NSMutableSet", "NSNull",
                                       "NSURL", "NSUUID", "NSDecimalNumber"};
    // Keeps the test honest when the list is edited. It has 14 names now, and a short one would no
    // longer reach the case the test is for.
    ASSERT_GT(plainValues.size(), 12u);
    // Tries 13 and 14 names. The shorter list only drops NSDecimalNumber, which the nested value
    // does not contain, so both have to decode in full.
    for (size_t n : {plainValues.size() - 1, plainValues.size()}) {
        const ArchiveClassList classes(plainValues.begin(), n);
        Error error;
        const auto back = KeyedUnarchiver::unarchivedObjectOfClasses(classes, bytes, u"root", &error);
        ASSERT_TRUE(back) << n << " " << text(error);
        EXPECT_EQ(*back, nested) << n;
    }
}

TEST(KeyedArchiver, UnknownObjectsArePreservedWithNestedObjects)
{
    // Objects of classes nobody registered, each holding the next one before further values:
    // decoding the inner ones must not disturb reading the rest of the outer ones.
    const int depth = 40;
    ValueArray objects{"$null", ValueDictionary{{"$classname", "BRNotRegistered"}, {"$classes", ValueArray{"BRNotRegistered", "NSObject"}}}};
    // Level i stands at entry i + 2, after "$null" and the class. While it is built,
    // objects.size() is its own index, so its child is at size + 1: level 0 at entry 2 refers to
    // entry 3. Level 39 gets no child, as that uid would point past the end.
    for (int i = 0; i < depth; ++i) {
        ValueDictionary o{{"$class", Value::uid(1)}, {"level", i}};
        if (i + 1 < depth) o.insert(QStringLiteral("child"), Value::uid(uint64_t(objects.size() + 1)));
        // Inserted after the child, so the reader has to come back from decoding the whole inner
        // chain and go on with this value.
        o.insert(QStringLiteral("after"), QStringLiteral("after %1").arg(i));
        objects.push_back(std::move(o));
    }
    const QByteArray bytes = BinaryPlist::write(ValueDictionary{{"$archiver", "NSKeyedArchiver"},
                                                                {"$version", 100000},
                                                                {"$top", ValueDictionary{{"root", Value::uid(2)}}},
                                                                {"$objects", std::move(objects)}});
    KeyedUnarchiver coder(bytes);
    // Takes no list of classes, as the caller does not know what the archive holds. An
    // unregistered class is kept as an ArchivedObject and is no fault.
    Value v = coder.decodeAnyObject(u"root");
    ASSERT_FALSE(coder.hasFailed()) << text(coder.error());
    for (int i = 0; i < depth; ++i) {
        auto o = v.toObject<ArchivedObject>();
        ASSERT_TRUE(o) << i;
        EXPECT_EQ(o->archivedClassName(), QByteArray("BRNotRegistered"));
        EXPECT_EQ(o->values().value(QStringLiteral("level")), Value(i));
        EXPECT_EQ(o->values().value(QStringLiteral("after")), Value(QStringLiteral("after %1").arg(i)));
        // Replacing v drops the reference to the current level, but o still holds that object
        // until the end of the pass. After level 39 the child is absent, which leaves v null for
        // the check below.
        v = o->values().value(QStringLiteral("child"));
    }
    EXPECT_TRUE(v.isNull());

    // Preserved objects, collections and content read as any object hold their members strongly:
    // a reference back to an object still being decoded is refused there rather than kept in a
    // cycle that is never freed.
    auto archiveOf = [](ValueArray objects) {
        return BinaryPlist::write(ValueDictionary{{"$archiver", "NSKeyedArchiver"},
                                                  {"$version", 100000},
                                                  {"$top", ValueDictionary{{"root", Value::uid(2)}}},
                                                  {"$objects", std::move(objects)}});
    };
    // Entry 2 refers to entry 3 through "next", and 3 refers back to 2 through "back", while 2 is
    // still being decoded.
    const QByteArray preservedCycle = archiveOf(
        {"$null", ValueDictionary{{"$classname", "BRNotRegistered"}, {"$classes", ValueArray{"BRNotRegistered"}}},
         ValueDictionary{{"$class", Value::uid(1)}, {"next", Value::uid(3)}},
         ValueDictionary{{"$class", Value::uid(1)}, {"back", Value::uid(2)}}});
    // The string at entry 2 takes its attributes from the dictionary at entry 3, whose only value,
    // under the key at entry 5, is entry 2 again. The cycle runs through a collection and a
    // library class, so neither may keep a strong reference to the unfinished string.
    const QByteArray attributesCycle = archiveOf(
        {"$null", ValueDictionary{{"$classname", "NSAttributedString"}, {"$classes", ValueArray{"NSAttributedString", "NSObject"}}},
         ValueDictionary{{"$class", Value::uid(1)}, {"NSString", "abc"}, {"NSAttributes", Value::uid(3)}},
         ValueDictionary{{"$class", Value::uid(4)}, {"NS.keys", ValueArray{Value::uid(5)}}, {"NS.objects", ValueArray{Value::uid(2)}}},
         ValueDictionary{{"$classname", "NSDictionary"}, {"$classes", ValueArray{"NSDictionary", "NSObject"}}}, "self"});
    for (const QByteArray& cycle : {preservedCycle, attributesCycle}) {
        KeyedUnarchiver cyclic(cycle);
        EXPECT_TRUE(cyclic.decodeAnyObject(u"root").isNull());
        EXPECT_TRUE(cyclic.hasFailed());
    }

    // The property-list fixture read as content that is only carried: written back, it reads the same.
    KeyedUnarchiver fixture(testsupport::readFixture(QStringLiteral("plist/archive.bplist")));
    const Value any = fixture.decodeAnyObject(u"root");
    ASSERT_FALSE(fixture.hasFailed()) << text(fixture.error());
    ASSERT_TRUE(any.isObject());
    // Writes the content back without its classes having been registered by this test, then reads
    // the result in the same general way.
    KeyedUnarchiver again(KeyedArchiver::archivedData(any));
    EXPECT_TRUE(again.decodeAnyObject(u"root").isObject());
    EXPECT_FALSE(again.hasFailed()) << text(again.error());
}

TEST(KeyedArchiver, URLWhoseBaseLeadsBackToItselfIsRefused)
{
    const Value urlClass = ValueDictionary{{"$classname", "NSURL"}, {"$classes", ValueArray{"NSURL", "NSObject"}}};
    // A base of 0 means no base. No real one can have that number, because entry 0 holds "$null".
    auto url = [](uint64_t base, const char* relative) {
        ValueDictionary d{{"$class", Value::uid(1)}, {"NS.relative", relative}};
        if (base) d.insert(QStringLiteral("NS.base"), Value::uid(base));
        return Value(d);
    };
    // The URLs follow "$null" and their shared class, so the first stands at entry 2 and is the
    // root, the second at 3 and the third at 4.
    auto archive = [&](ValueArray urls) {
        ValueArray objects{"$null", urlClass};
        for (auto& u : urls) objects.push_back(std::move(u));
        return BinaryPlist::write(ValueDictionary{{"$archiver", "NSKeyedArchiver"},
                                                  {"$version", 100000},
                                                  {"$top", ValueDictionary{{"root", Value::uid(2)}}},
                                                  {"$objects", std::move(objects)}});
    };
    // In the first case entry 2 names itself as its base. The second runs 2, 3, 2 and the third 2,
    // 3, 4, 2, so comparing a URL only with itself or its direct base would miss the longer ones.
    const struct {
        const char* what;
        QByteArray bytes;
    } cycles[] = {
        {"its own base", archive({url(2, "a/")})},
        {"through another URL", archive({url(3, "a/"), url(2, "b/")})},
        {"through two others", archive({url(3, "a/"), url(4, "b/"), url(2, "c/")})},
    };
    for (const auto& c : cycles) {
        Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSURL"}, c.bytes, u"root", &error)) << c.what;
        EXPECT_TRUE(error.isSet()) << c.what;
    }
    // A chain that ends resolves from its end.
    Error error;
    // Entry 2 is "c", based on "b/" at entry 3, which is based on the absolute address at entry 4.
    // Resolved from that end, the pieces give a path of a/b/c.
    const auto chain = KeyedUnarchiver::unarchivedObjectOfClasses(
        {"NSURL"}, archive({url(3, "c"), url(4, "b/"), url(0, "https://example.org/a/")}), u"root", &error);
    ASSERT_TRUE(chain) << text(error);
    EXPECT_EQ(chain->toObject<URL>()->absoluteString(), QStringLiteral("https://example.org/a/b/c"));
}

// Objects written without a platform::Object for them (as a track's points and their coordinates
// are) are the same bytes as new objects of their class written through encodeObject: for no, one
// and many members (enough for both to reserve their tables from the first ones), in a plain and a
// mutable array, with numbers shared between members and with objects before and after them.
TEST(KeyedArchiver, UnsharedObjectsAreWrittenAsNewObjectsAre)
{
    registerTestClasses();
    // Makes a new object on each call, even for the same i, since a shared coordinate would be
    // written once and could not match the unshared form.
    const auto coordinateOf = [](int i) {
        auto c = std::make_shared<Coordinate>();
        c->latitude = 47 + i % 3;
        c->longitude = 8.5 + i / 7.0;
        return c;
    };
    // Even points have no speed, and odd ones repeat five values, so number objects are shared
    // across members: points 1 and 11 both have the speed 1.0.
    const auto speedOf = [](int i) { return i % 2 ? Value(double(i % 5)) : Value(); };
    for (const auto mutability : {KeyedArchiver::Mutability::Immutable, KeyedArchiver::Mutability::Mutable}) {
        for (int count : {0, 1, 40, 1000}) {
            SCOPED_TRACE(count);
            KeyedArchiver objects;
            objects.encodeObject(Value(QStringLiteral("before")), u"name");
            ValueArray points;
            for (int i = 0; i < count; ++i) {
                auto p = std::make_shared<ArchivedPoint>();
                p->coordinate = coordinateOf(i);
                if (!speedOf(i).isNull()) p->speed = speedOf(i).toDouble();
                points.emplace_back(p);
            }
            objects.encodeObject(Value(std::move(points)), u"points", mutability);
            objects.encodeObject(Value(coordinateOf(1)), u"after");

            KeyedArchiver unshared;
            unshared.encodeObject(Value(QStringLiteral("before")), u"name");
            // Here the members exist only as calls: for each index the callback writes the fields
            // straight into the coder it is given, and the class name replaces the object's
            // className.
            unshared.encodeArrayOfUnsharedObjects(size_t(count), "BRTestPoint", u"points", mutability,
                                                  [&](size_t i, KeyedArchiver& point) {
                                                      const auto coordinate = coordinateOf(int(i));
                                                      // Has to repeat the keys and the order of
                                                      // ArchivedPoint::encodeWithCoder, the coordinate
                                                      // first and then the speed. Swapping the two would
                                                      // give a valid archive with other bytes.
                                                      point.encodeUnsharedObject("BRTestCoordinate", u"coordinate",
                                                                                 [&](KeyedArchiver& c) { coordinate->encodeWithCoder(c); });
                                                      point.encodeObject(speedOf(int(i)), u"nspeed");
                                                  });
            // An object after the array shows that the unshared writing left the numbering of the
            // object table where the other archiver has it.
            unshared.encodeUnsharedObject("BRTestCoordinate", u"after", [&](KeyedArchiver& c) { coordinateOf(1)->encodeWithCoder(c); });
            EXPECT_EQ(unshared.encodedData(), objects.encodedData());
        }
    }
}

// An archive streamed as it is made is the same file as one made whole, whether it ends before
// the first piece, on a piece's edge or many pieces on (numbers, dates, strings and data repeated
// so that shared scalars come from earlier pieces).
TEST(KeyedArchiver, StreamedArchiveEqualsTheWholeOne)
{
    const auto encode = [](KeyedArchiver& archiver, int items) {
        ValueArray values;
        for (int i = 0; i < items; ++i) {
            ValueDictionary entry;
            // The integers repeat after 5000 items, the dates after 3000 and the names after 700,
            // while x is new for each item. With 20000 items, each repeated scalar has to be found
            // again long after it was first written.
            entry.insert(QStringLiteral("n"), Value(int64_t(i % 5000)));
            entry.insert(QStringLiteral("x"), Value(double(i) / 7.0));
            entry.insert(QStringLiteral("t"), Value(Date(double(i % 3000))));
            entry.insert(QStringLiteral("s"), Value(QStringLiteral("name %1").arg(i % 700)));
            values.emplace_back(std::move(entry));
        }
        archiver.encodeObject(Value(std::move(values)), u"items");
        // Three bytes longer than a piece, so even the archive with no items cannot fit into one,
        // and a single value has to cross the edge between pieces.
        archiver.encodeBytes(QByteArray(int(BinaryPlistWriter::kStreamPieceBytes) + 3, 'd'), u"bytes");
    };
    for (int items : {0, 1, 3000, 20000}) {
        SCOPED_TRACE(items);
        KeyedArchiver whole;
        encode(whole, items);
        const QByteArray expected = whole.encodedData();

        KeyedArchiver streaming;
        QByteArray streamed;
        int pieces = 0;
        // The receiver is set before anything is encoded. Each piece is copied into the array
        // within the call, and the order of the calls is the order of the bytes.
        streaming.streamTo([&](const char* data, size_t size) {
            streamed.append(data, qsizetype(size));
            ++pieces;
        });
        encode(streaming, items);
        // Has to come after the last value and before the comparison, because the streamed file is
        // complete only once the end has been sent.
        streaming.finishStreaming();
        EXPECT_EQ(streamed, expected);
        if (items == 20000) {
            EXPECT_GT(pieces, 3); // the front went before the end
        }
    }
}

// An array of objects nothing else refers to is decoded straight into the caller's storage; a
// member met before or of another class comes as a value, as decodeObjectOfClasses gives it; and
// anything but such an array is left to the usual decode, with nothing decoded.
TEST(KeyedArchiver, AnArrayOfUnsharedObjectsIsDecodedInPlace)
{
    registerTestClasses();
    const auto pointAt = [](double latitude) {
        auto p = std::make_shared<ArchivedPoint>();
        p->coordinate = std::make_shared<Coordinate>();
        p->coordinate->latitude = latitude;
        return p;
    };
    // Written under its own key first and then again as a member of "mixed", so it is an object
    // that something else refers to.
    const auto early = pointAt(9);
    auto coordinate = std::make_shared<Coordinate>();
    coordinate->latitude = 5;
    KeyedArchiver archiver;
    archiver.encodeObject(Value(early), u"early");
    archiver.encodeArrayOfUnsharedObjects(3, "BRTestPoint", u"plain", KeyedArchiver::Mutability::Mutable,
                                          [&](size_t i, KeyedArchiver& c) { pointAt(double(i))->encodeWithCoder(c); });
    // One member for each way: a point nothing else refers to, a point also stored under "early",
    // and an object of another class. Only the first may be decoded in place.
    archiver.encodeObject(Value(ValueArray{Value(pointAt(1)), Value(early), Value(coordinate)}), u"mixed");
    archiver.encodeObject(Value(QStringLiteral("text")), u"string");
    archiver.encodeObject(Value(ValueArray{Value(pointAt(2))}), u"again");
    const QByteArray bytes = archiver.encodedData();

    // The result has three states, and nullopt, for a key with no such array or one already
    // decoded, is not the same as false. The two vectors tell which way each member came, with the
    // latitude as its mark.
    struct Case {
        const char* key;
        std::optional<bool> result;
        std::vector<double> inPlace, other; // latitudes (a coordinate as is)
    };
    const Case cases[] = {
        {"plain", true, {0, 1, 2}, {}},   {"mixed", true, {1}, {9, 5}},    {"absent", std::nullopt, {}, {}},
        {"string", std::nullopt, {}, {}}, {"again", std::nullopt, {}, {}},
    };
    KeyedUnarchiver coder(bytes);
    ASSERT_TRUE(coder.isValid()) << text(coder.error());
    // This read and the next prepare the cases: "early" is then a point already met when "mixed"
    // is decoded, and the array under "again" has been decoded in the usual way, so it can no
    // longer be taken in place.
    ASSERT_TRUE(coder.decodeObjectOfClass<ArchivedPoint>("BRTestPoint", u"early"));
    ASSERT_EQ(coder.decodeObjectOfClasses({"NSArray", "BRTestPoint"}, u"again").toArray().size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<double> inPlace, other;
        size_t counted = 0;
        const auto result = coder.decodeArrayOfUnsharedObjects(
            {"NSArray", "NSMutableArray", "BRTestPoint", "BRTestCoordinate"}, "BRTestPoint", QLatin1StringView(c.key),
            [&](size_t count) { counted = count; },
            [&](KeyedUnarchiver& member) {
                // The caller supplies the storage, here a local point that lives for one call. No
                // shared object is made for the member, and what is needed from it has to be taken
                // before returning.
                ArchivedPoint point;
                const bool ok = point.initWithCoder(member);
                // The -1 stands for a missing coordinate. None of the expected latitudes is
                // negative, so such a member would fail the comparison.
                inPlace.push_back(point.coordinate ? point.coordinate->latitude : -1);
                return ok;
            },
            [&](const Value& value) {
                if (auto point = value.toObject<ArchivedPoint>()) other.push_back(point->coordinate->latitude);
                if (auto coordinate = value.toObject<Coordinate>()) other.push_back(coordinate->latitude);
                return true;
            });
        EXPECT_EQ(result, c.result);
        // Leaving the array to the usual decode is no fault. The caller can go on with the same
        // coder after nullopt.
        EXPECT_FALSE(coder.hasFailed()) << text(coder.error());
        EXPECT_EQ(inPlace, c.inPlace);
        EXPECT_EQ(other, c.other);
        // Tests whether there is a result, not whether it is true. For "mixed" the announced count
        // has to be 3, one member in place and two as values, so the caller can reserve room for
        // all of them.
        if (c.result) { EXPECT_EQ(counted, c.inPlace.size() + c.other.size()); }
    }
}

// A member referring to itself while it is decoded in place has no object to refer to: a fault,
// not a second decode of itself without end.
TEST(KeyedArchiver, AnUnsharedMemberReferringToItselfIsAFault)
{
    registerTestClasses();
    auto track = std::make_shared<Track>();
    // The track owns an array that owns the track. The archiver can write this, since a repeated
    // object becomes a reference.
    track->points = Value(ValueArray{Value(track)});
    KeyedArchiver archiver;
    archiver.encodeObject(Value(ValueArray{Value(track)}), u"tracks");
    // Without this, the track and its array would keep each other alive after the test ends.
    track->points = Value(); // the cycle is written; the test keeps no cycle alive
    KeyedUnarchiver coder(archiver.encodedData());
    const auto result = coder.decodeArrayOfUnsharedObjects(
        {"NSArray", "BRTestTrack", "BRTestPoint"}, "BRTestTrack", u"tracks", [](size_t) {},
        [](KeyedUnarchiver& member) { return Track().initWithCoder(member); }, [](const Value&) { return true; });
    // False is expected and not nullopt: the array was of the right kind and its decode was begun,
    // but it ended in a fault.
    EXPECT_EQ(result, false);
    // Track accepts only NSArray and BRTestPoint for its points, so a track there would also be
    // refused by class. The message has to name the cycle all the same.
    EXPECT_TRUE(coder.error().text.contains(QStringLiteral("Cyclic reference"))) << text(coder.error());
}
