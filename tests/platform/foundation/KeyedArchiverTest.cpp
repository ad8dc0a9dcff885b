/*
 * Round-trips object graphs through KeyedArchiver and KeyedUnarchiver, and checks that decoding
 * refuses classes the caller did not list. Sample supplies the graph: encodeWithCoder writes each
 * field under a key and initWithCoder reads it back under the same key. Its class must be
 * registered before decoding, so both tests call registerSample first. The first test checks
 * identity as well as values, the second the refusal and its error text.
 */
#include "platform/foundation/ArchiveTypes.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A small archivable class with a nested object, a date, optional numbers and a back reference.
class Sample : public Object {
public:
    const char* className() const override { return "BRTestSample"; }
    QString name;
    int32_t count = 0;
    double ratio = 0;
    bool flag = false;
    std::optional<double> speed;
    std::shared_ptr<Sample> child;
    std::weak_ptr<Sample> parent;

    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeObject(Value(name), u"name");
        c.encodeInt32(count, u"count");
        c.encodeDouble(ratio, u"ratio");
        c.encodeBool(flag, u"flag");
        // An unset speed is written as a null Value, which initWithCoder tests for, so "no speed"
        // stays distinct from a speed of 0.
        c.encodeObject(speed ? Value(*speed) : Value(), u"nspeed");
        c.encodeObject(child ? Value(child) : Value(), u"child");
        auto p = parent.lock();
        c.encodeObject(p ? Value(p) : Value(), u"parent");
    }
    bool initWithCoder(KeyedUnarchiver& c)
    {
        name = c.decodeObjectOfClass("NSString", u"name").toString();
        count = c.decodeInt32ForKey(u"count");
        ratio = c.decodeDoubleForKey(u"ratio");
        flag = c.decodeBoolForKey(u"flag");
        const Value s = c.decodeObjectOfClass("NSNumber", u"nspeed");
        if (!s.isNull()) speed = s.toDouble();
        child = c.decodeObjectOfClass<Sample>("BRTestSample", u"child");
        // This is read while the parent may still be inside its own initWithCoder, so the back
        // reference has to resolve to that unfinished object. The weak pointer doesn't keep it
        // alive; the decoded list does.
        parent = c.decodeObjectOfClass<Sample>("BRTestSample", u"parent");
        return !c.hasFailed();
    }
};

void registerSample()
{
    // The static's initializer runs once per process, so repeated calls register the class a
    // single time.
    static bool done = [] {
        ArchiveClassRegistry::registerClass<Sample>("BRTestSample");
        return true;
    }();
    (void)done;
}

} // namespace

TEST(KeyedArchiver, ObjectGraphRoundTripKeepsSharingAndBackReferences)
{
    registerSample();
    auto root = std::make_shared<Sample>();
    root->name = QStringLiteral("root ä");
    root->count = -7;
    root->ratio = 0.25;
    root->flag = true;
    root->speed = 3.5;
    root->child = std::make_shared<Sample>();
    root->child->name = QStringLiteral("child");
    root->child->parent = root;

    // Root appears twice, and the child both here and through root->child; decoding must give two
    // objects, not four.
    ValueArray list{Value(root), Value(root->child), Value(root)};
    KeyedArchiver archiver;
    archiver.encodeObject(Value(list), u"items");
    archiver.encodeInt64(int64_t(1) << 40, u"big");
    const QByteArray bytes = archiver.encodedData();

    KeyedUnarchiver coder(bytes);
    ASSERT_TRUE(coder.isValid()) << coder.error().description().toStdString();
    // Sample's strings and numbers need no entry here, as initWithCoder names the class for each
    // key.
    const Value items = coder.decodeObjectOfClasses({"NSArray", "BRTestSample"}, u"items");
    ASSERT_FALSE(coder.hasFailed()) << coder.error().description().toStdString();
    EXPECT_EQ(coder.decodeInt64ForKey(u"big"), int64_t(1) << 40);
    ASSERT_EQ(items.toArray().size(), 3u);
    auto r = items.toArray()[0].toObject<Sample>();
    ASSERT_TRUE(r);
    EXPECT_EQ(items.toArray()[2].toObject(), items.toArray()[0].toObject());
    EXPECT_EQ(r->child, items.toArray()[1].toObject<Sample>());
    EXPECT_EQ(r->child->parent.lock(), r);
    EXPECT_EQ(r->name, QStringLiteral("root ä"));
    EXPECT_EQ(r->count, -7);
    EXPECT_EQ(r->ratio, 0.25);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->speed, 3.5);
    EXPECT_FALSE(r->child->speed.has_value());
}

TEST(KeyedArchiver, ClassNotAcceptedForKeyIsRefused)
{
    registerSample();
    auto s = std::make_shared<Sample>();
    const QByteArray bytes = KeyedArchiver::archivedData(Value(ValueArray{Value(s)}), u"root");
    Error error;
    // The array itself is accepted, but its element's class isn't listed, so the whole decode
    // fails.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSArray"}, bytes, u"root", &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("BRTestSample"))) << error.text.toStdString();
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClasses({"NSArray", "BRTestSample"}, bytes, u"root", &error));
}
