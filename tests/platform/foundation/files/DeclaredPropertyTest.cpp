/*
 * Exercises lists of declared property rows, where one constexpr row per member supplies its
 * setter, key-value table entry, archive form and copying. A fixture class defines its rows in a
 * nested Declared struct and gathers them in all, whose order the archive and the key list follow.
 * The typical test encodes an object, decodes the bytes into a fresh one and compares members,
 * then decodes an empty archive to pin down what absent keys do. Later fixtures add object, list,
 * map, custom, read-only, base-class and nested rows, and feed in values of the wrong class or
 * range.
 */
#include "platform/foundation/files/DeclaredProperty.h"

#include <cmath>
#include <gtest/gtest.h>

using platform::Archived;
using platform::Value;

namespace {

class Sample : public platform::Observable {
public:
    const char* className() const override { return "Sample"; }
    const platform::PropertyTable& propertyTable() const override;

    struct Declared;
    // The initial values matter to the tests: they differ from false and 0, so a member kept at
    // its default can be told from one read as absent.
    bool flag = true;
    int32_t small = 7;
    int64_t big = 1;
    double ratio = 0.5;
    int64_t renamed = 2;
    int64_t cache = 3;
    int64_t quiet = 4;
};

struct Sample::Declared {
    template <class T>
    using Row = platform::DeclaredProperty<Sample, T>;
    static constexpr Row<bool> flag{"flag", &Sample::flag};
    // An absent key leaves the member alone in this form, where a plain row would overwrite it
    // with 0.
    static constexpr Row<int32_t> small{"small", &Sample::small, Archived::YesIfPresent};
    static constexpr Row<int64_t> big{"big", &Sample::big};
    static constexpr Row<double> ratio{"ratio", &Sample::ratio};
    // The property is called renamed in the key-value table and renamed_v2 in the archive, so the
    // archive key can change without touching callers that use the property key.
    static constexpr Row<int64_t> renamed{"renamed", &Sample::renamed, Archived::As, "renamed_v2"};
    // Left out of the archive both ways, but still part of the table, the key list and copy.
    static constexpr Row<int64_t> cache{"cache", &Sample::cache, Archived::No};
    // Archived like a plain row, with no archive key of its own, but its set tells no observer.
    static constexpr Row<int64_t> quiet{"quiet", &Sample::quiet, Archived::Yes, nullptr, platform::Announced::No};
    static constexpr platform::DeclaredProperties all{flag, small, big, ratio, renamed, cache, quiet};
};

const platform::PropertyTable& Sample::propertyTable() const
{
    // Built once, on first use, with the rows added to the base class's entries.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::all.addTo(t);
        return t;
    }();
    return table;
}

// Notes the key of each change it is told of, in order, so a test can see both what was announced
// and what was not.
struct Keys : platform::KeyValueObserver {
    QStringList seen;
    void observeValueForKeyPath(const QString& key, platform::Object*, const platform::ValueDictionary&,
                                const void*) override
    {
        seen.append(key);
    }
};

} // namespace

TEST(DeclaredProperty, OneRowGivesSetterTableArchiveAndCopy)
{
    Sample s;
    Keys keys;
    // The quiet key is observed as well; otherwise its silence below would prove nothing.
    for (const char* key : {"flag", "big", "quiet"}) s.addObserver(&keys, QString::fromLatin1(key));
    Sample::Declared::flag.set(s, false);
    Sample::Declared::quiet.set(s, 40); // not announced
    s.setValueForKey(Value(9), QStringLiteral("big"));
    EXPECT_EQ(keys.seen, (QStringList{QStringLiteral("flag"), QStringLiteral("big")}));
    EXPECT_EQ(s.big, 9);
    EXPECT_EQ(s.valueForKey(QStringLiteral("flag")), Value(false));
    EXPECT_EQ(s.valueForKey(QStringLiteral("ratio")), Value(0.5));
    // The observer is a local declared after s and so destroyed before it; it must be withdrawn
    // while both are alive.
    s.removeObserver(&keys);

    // These members are assigned directly, past the setters, since only the archive and copy are
    // under test from here on.
    s.small = -3;
    s.renamed = 22;
    s.cache = 33;
    platform::KeyedArchiver archiver;
    Sample::Declared::all.encode(s, archiver);
    const QByteArray bytes = archiver.encodedData();
    platform::KeyedUnarchiver reader(bytes);
    const QStringList stored = reader.allKeys();
    for (const char* key : {"flag", "small", "big", "ratio", "renamed_v2", "quiet"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(stored.contains(QStringLiteral("renamed")));
    EXPECT_FALSE(stored.contains(QStringLiteral("cache")));

    Sample back;
    Sample::Declared::all.decode(back, reader);
    EXPECT_FALSE(back.flag);
    EXPECT_EQ(back.small, -3);
    EXPECT_EQ(back.big, 9);
    EXPECT_EQ(back.renamed, 22);
    EXPECT_EQ(back.cache, 3); // not stored: keeps its default
    EXPECT_EQ(back.quiet, 40);

    // Absent keys read as false / 0, except a row that keeps its default when absent.
    platform::KeyedArchiver emptyArchiver;
    platform::KeyedUnarchiver empty(emptyArchiver.encodedData());
    Sample fresh;
    // A plain row does not leave the member as it was: flag starts true and big starts 1, and the
    // decode turns them to false and 0.
    Sample::Declared::all.decode(fresh, empty);
    EXPECT_FALSE(fresh.flag);
    EXPECT_EQ(fresh.big, 0);
    EXPECT_EQ(fresh.small, 7);

    Sample copy;
    Sample::Declared::all.copy(s, copy);
    EXPECT_EQ(copy.renamed, 22);
    // Copy carries the cache over although the archive leaves it out.
    EXPECT_EQ(copy.cache, 33);

    // These are the property keys in row order: renamed appears under that name rather than its
    // archive key, and cache is listed too.
    EXPECT_EQ(Sample::Declared::all.keys(), (QStringList{"flag", "small", "big", "ratio", "renamed", "cache", "quiet"}));
}

namespace {

// The fixed underlying type makes every 32-bit value a valid Colour, so a clamped number without a
// named constant can still be held.
enum Colour : int32_t { Red = 0, Blue = 2 };

// A plain object (no announcements) with the less common row forms.
class Forms : public platform::Object {
public:
    const char* className() const override { return "Forms"; }
    const platform::PropertyTable& propertyTable() const override;

    struct Declared;
    bool visible = true;
    std::optional<double> limit;
    Colour colour = Red;
    int setterCalls = 0;
    // Counts its calls, so the test can tell a set through this function from a direct store to
    // the member.
    void setColour(Colour c)
    {
        ++setterCalls;
        colour = c;
    }
};

struct Forms::Declared {
    template <class T>
    using Row = platform::DeclaredProperty<Forms, T>;
    // Stores the opposite of the member: visible = true is written as hidden = false. An absent
    // hidden reads as false, and so visible comes out true.
    static constexpr Row<bool> visible{"visible", &Forms::visible, Archived::Negated, "hidden"};
    // Writes no key at all while the optional is empty, which lets a reader tell none from 0.
    static constexpr Row<std::optional<double>> limit{"limit", &Forms::limit, Archived::IfSet};
    // The setter is for the key-value table; the archive key and form are the plain ones.
    static constexpr Row<Colour> colour{.key = "colour", .member = &Forms::colour, .setter = &Forms::setColour};
    static constexpr platform::DeclaredProperties all{visible, limit, colour};
};

const platform::PropertyTable& Forms::propertyTable() const
{
    static const platform::PropertyTable table = [] {
        // Starts from the plain Object table, as this class has no observers to tell.
        platform::PropertyTable t(platform::Object::staticPropertyTable());
        return Declared::all.addTo(t);
    }();
    return table;
}

// Encodes and reads back the key names, which come in the order the rows wrote them.
QStringList storedKeys(const Forms& f)
{
    platform::KeyedArchiver archiver;
    Forms::Declared::all.encode(f, archiver);
    return platform::KeyedUnarchiver(archiver.encodedData()).allKeys();
}

} // namespace

TEST(DeclaredProperty, NegatedOptionalAndCustomSetterRows)
{
    Forms f;
    // Negated under its archive key; an optional only while it holds a value.
    EXPECT_EQ(storedKeys(f), (QStringList{QStringLiteral("hidden"), QStringLiteral("colour")}));
    f.visible = false;
    f.limit = 2.5;
    f.colour = Blue;
    platform::KeyedArchiver archiver;
    Forms::Declared::all.encode(f, archiver);
    platform::KeyedUnarchiver reader(archiver.encodedData());
    EXPECT_TRUE(reader.decodeBoolForKey("hidden"));
    // Starts with visible true, no limit and Red, so each value checked below can only have come
    // from the archive.
    Forms back;
    Forms::Declared::all.decode(back, reader);
    EXPECT_FALSE(back.visible);
    EXPECT_EQ(back.limit, 2.5);
    EXPECT_EQ(back.colour, Blue);

    // Absent keys: a negated boolean reads as true, an optional as none.
    platform::KeyedArchiver emptyArchiver;
    platform::KeyedUnarchiver empty(emptyArchiver.encodedData());
    // Decodes into the object just filled, with visible false and limit 2.5, to show that absent
    // keys overwrite these members rather than skip them.
    Forms::Declared::all.decode(back, empty);
    EXPECT_TRUE(back.visible);
    EXPECT_FALSE(back.limit);

    // The key-value table goes through the class's own setter where the row names one; the plain
    // object's rows store without announcing.
    f.setValueForKey(Value(0), QStringLiteral("colour"));
    // The earlier direct assignment of Blue did not count, so this one call is the table's.
    EXPECT_EQ(f.setterCalls, 1);
    EXPECT_EQ(f.colour, Red);
    f.setValueForKey(Value(true), QStringLiteral("visible"));
    EXPECT_TRUE(f.visible);
}

TEST(DeclaredProperty, ThirtyTwoBitIntegersAndEnumsReadClamped)
{
    platform::KeyedArchiver archiver;
    // 1 << 40 is far above INT32_MAX (2147483647). Cutting it to its low 32 bits would give 0, a
    // believable Red; clamping gives INT32_MAX instead.
    archiver.encodeInt64(int64_t(1) << 40, u"colour");
    platform::KeyedUnarchiver reader(archiver.encodedData());
    Forms f;
    Forms::Declared::colour.decode(f, reader);
    EXPECT_EQ(int64_t(f.colour), INT32_MAX);
}

namespace {

// Values written only when set, and styled text kept as read.
class Entry : public platform::Object {
public:
    const char* className() const override { return "Entry"; }
    struct Declared;
    QString text;
    QByteArray data;
    Value notes;
};

// The extra template parameter lets a row replace the archive form that its member type would get
// by default.
struct Entry::Declared {
    template <class T, class Form = platform::DeclaredArchiveForm<T>>
    using Row = platform::DeclaredProperty<Entry, T, Entry, Form>;
    static constexpr Row<QString> text{"text", &Entry::text, Archived::IfSet};
    static constexpr Row<QByteArray> data{"data", &Entry::data, Archived::IfSet};
    // Value can hold anything, so this form is what limits notes to styled or plain text.
    static constexpr Row<Value, platform::DeclaredStyledTextForm> notes{"notes", &Entry::notes, Archived::IfSet};
    static constexpr platform::DeclaredProperties all{text, data, notes};
};

QByteArray encodedEntry(const Entry& e)
{
    platform::KeyedArchiver archiver;
    Entry::Declared::all.encode(e, archiver);
    return archiver.encodedData();
}

} // namespace

TEST(DeclaredProperty, TextsDataAndObjectsStoredOnlyWhenSet)
{
    // A null text, empty data and a null object are left out; an empty text is a value.
    Entry e;
    // Empty but not null: for data it is emptiness that decides, while for the text below only
    // null is left out.
    e.data = QByteArray("");
    EXPECT_TRUE(platform::KeyedUnarchiver(encodedEntry(e)).allKeys().isEmpty());
    e.text = QStringLiteral("");
    EXPECT_EQ(platform::KeyedUnarchiver(encodedEntry(e)).allKeys(), QStringList{QStringLiteral("text")});

    struct Case {
        const char* name;
        Value notes;
    };
    for (const Case& c : {Case{"styled", Value(std::make_shared<platform::AttributedString>(QStringLiteral("Tired")))},
                          Case{"plain", Value(QStringLiteral("Rest day"))}}) {
        e.text = QStringLiteral("t");
        e.data = QByteArray("d");
        e.notes = c.notes;
        platform::KeyedUnarchiver reader(encodedEntry(e));
        Entry back;
        Entry::Declared::all.decode(back, reader);
        EXPECT_FALSE(reader.hasFailed()) << c.name;
        EXPECT_EQ(back.text, QStringLiteral("t")) << c.name;
        EXPECT_EQ(back.data, QByteArray("d")) << c.name;
        // Read back as the same kind of text (objects compare by identity, so by their text).
        const auto styled = back.notes.toObject<platform::AttributedString>();
        // Both sides are true for the styled case and false for the plain one, so neither kind may
        // turn into the other.
        EXPECT_EQ(bool(styled), bool(c.notes.toObject<platform::AttributedString>())) << c.name;
        EXPECT_EQ(styled ? styled->string() : back.notes.toString(),
                  styled ? c.notes.toObject<platform::AttributedString>()->string() : c.notes.toString())
            << c.name;
    }

    // Notes of another class fail the decode rather than being taken as text.
    platform::KeyedArchiver archiver;
    // A number is stored under the key by hand, since the rows themselves are not used to write it
    // here.
    archiver.encodeObject(Value(42), u"notes");
    platform::KeyedUnarchiver reader(archiver.encodedData());
    Entry back;
    Entry::Declared::notes.decode(back, reader);
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_TRUE(back.notes.isNull());
}

namespace {

// An archived part that a holder keeps as a sub-object, in a list, or not at all.
class Part : public platform::Object {
public:
    explicit Part(int64_t n = 0) : number(n) {}
    const char* className() const override { return "DeclaredTestPart"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const { coder.encodeInt64(number, u"number"); }
    bool initWithCoder(platform::KeyedUnarchiver& coder)
    {
        number = coder.decodeInt64ForKey(u"number");
        return true;
    }
    int64_t number;
};

// Lives at namespace scope because a constexpr row keeps its address, which has to be that of a
// static object.
const platform::ArchiveClassList kTextsOnly{"NSArray", "NSString"};

class Holder : public platform::Object {
public:
    const char* className() const override { return "DeclaredTestHolder"; }
    struct Declared;
    // Starts as part 1 rather than none, so a decode that keeps the constructor's object can be
    // seen.
    std::shared_ptr<Part> fallback = std::make_shared<Part>(1); // never none
    std::shared_ptr<Part> optional;
    std::vector<std::shared_ptr<Part>> parts;
    Value texts;
    double latitude = 0, longitude = 0; // stored as one text, in its place among the rows
    QMap<QString, std::shared_ptr<Part>> byName;
    QMap<QString, QString> labels;
    QString active; // null: none, not written
};

class DerivedHolder : public Holder {
public:
    struct Declared;
    bool extra = false;
};

// Shows the rows for objects and containers. Those that hold parts name the class they accept, and
// a stored value of another class fails the decode instead of being dropped in silence.
struct Holder::Declared {
    template <class T>
    using Row = platform::DeclaredProperty<Holder, T>;
    // With this form an absent key leaves the present object in place, which is what keeps
    // fallback from ever being none.
    static constexpr Row<std::shared_ptr<Part>> fallback{.key = "fallback", .member = &Holder::fallback,
                                                         .archived = Archived::YesOrDefault,
                                                         .objectClass = "DeclaredTestPart"};
    // A plain object row: the key is written even when there is no object, and an absent key reads
    // as none.
    static constexpr Row<std::shared_ptr<Part>> optional{.key = "optional", .member = &Holder::optional,
                                                         .objectClass = "DeclaredTestPart"};
    static constexpr Row<std::vector<std::shared_ptr<Part>>> parts{
        .key = "parts", .member = &Holder::parts, .mutability = platform::KeyedArchiver::Mutability::Mutable,
        .objectClass = "DeclaredTestPart"};
    // Takes a list of accepted classes instead of a single one, because an array and the texts
    // inside it both have to pass.
    static constexpr Row<Value> texts{.key = "texts", .member = &Holder::texts, .classes = &kTextsOnly};
    // Two functions stand in for a member pointer here, so that two members can share one archive
    // key. Latitude 47.5 and longitude 8.25 become the text 47.5,8.25.
    static constexpr platform::DeclaredCustomProperty<Holder> position{
        "position",
        [](const Holder& h, platform::KeyedArchiver& coder) {
            coder.encodeObject(Value(QStringLiteral("%1,%2").arg(h.latitude).arg(h.longitude)), u"position");
        },
        [](Holder& h, platform::KeyedUnarchiver& coder) {
            const QStringList fields = platform::decodeText(coder, u"position").split(u',');
            // Both members are set or neither: a text without exactly two fields, such as the
            // empty one, leaves them as they were. Formatting and parsing both use the C locale,
            // so a decimal comma cannot be mistaken for the separator.
            if (fields.size() == 2) h.latitude = fields[0].toDouble(), h.longitude = fields[1].toDouble();
        }};
    static constexpr Row<QMap<QString, std::shared_ptr<Part>>> byName{.key = "byName", .member = &Holder::byName,
                                                                        .objectClass = "DeclaredTestPart"};
    static constexpr Row<QMap<QString, QString>> labels{"labels", &Holder::labels};
    static constexpr Row<QString> active{"active", &Holder::active, Archived::IfSet};
    static constexpr platform::DeclaredProperties all{fallback, optional, parts, position, texts, byName, labels, active};
};

// Rows written for Holder work on a DerivedHolder too, and the list may take just some of them:
// here fallback and parts.
struct DerivedHolder::Declared {
    static constexpr platform::DeclaredProperty<DerivedHolder, bool> extra{"extra", &DerivedHolder::extra};
    // The base class's rows first, then this class's.
    static constexpr platform::DeclaredProperties all{Holder::Declared::fallback, Holder::Declared::parts, extra};
};

// The parameters are deduced because each list of rows has a type of its own, made up of the types
// of its rows.
QByteArray encoded(const auto& rows, const auto& object)
{
    platform::KeyedArchiver archiver;
    rows.encode(object, archiver);
    return archiver.encodedData();
}

} // namespace

TEST(DeclaredProperty, ObjectListCustomAndBaseClassRows)
{
    // The parts are recreated by class name when read, so the name has to be registered before the
    // first decode.
    platform::ArchiveClassRegistry::registerClass<Part>("DeclaredTestPart");
    Holder h;
    h.fallback = std::make_shared<Part>(5);
    h.parts = {std::make_shared<Part>(7), std::make_shared<Part>(8)};
    h.texts = Value(platform::ValueArray{"a", "b"});
    h.latitude = 47.5;
    h.longitude = 8.25;
    // Put in as b, a; the map sorts its keys, so they come back as a, b below.
    h.byName = {{"b", std::make_shared<Part>(2)}, {"a", std::make_shared<Part>(1)}};
    h.labels = {{"a", "Alpha"}};
    // A null text is not written.
    EXPECT_FALSE(platform::KeyedUnarchiver(encoded(Holder::Declared::all, h)).allKeys().contains("active"));
    h.active = "a";
    const QByteArray bytes = encoded(Holder::Declared::all, h);
    platform::KeyedUnarchiver reader(bytes);
    // In row order, the custom row in its place.
    EXPECT_EQ(reader.allKeys(),
              (QStringList{"fallback", "optional", "parts", "position", "texts", "byName", "labels", "active"}));
    Holder back;
    Holder::Declared::all.decode(back, reader);
    EXPECT_FALSE(reader.hasFailed());
    EXPECT_EQ(back.fallback->number, 5);
    // The key was in the archive, as the key list shows, but stood for no object.
    EXPECT_FALSE(back.optional);
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[1]->number, 8);
    EXPECT_EQ(back.texts, h.texts);
    EXPECT_EQ(back.latitude, 47.5);
    EXPECT_EQ(back.longitude, 8.25);
    EXPECT_EQ(back.byName.keys(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(back.byName.value("b")->number, 2);
    EXPECT_EQ(back.labels, h.labels);
    EXPECT_EQ(back.active, "a");

    // Absent: the fallback object stays, an optional object and a list read as none.
    platform::KeyedArchiver emptyArchiver;
    platform::KeyedUnarchiver empty(emptyArchiver.encodedData());
    Holder fresh;
    // Filled beforehand so that the decode has something to clear.
    fresh.optional = std::make_shared<Part>(3);
    const auto madeByConstructor = fresh.fallback;
    Holder::Declared::all.decode(fresh, empty);
    // Compares pointers: the very object the constructor made must remain, not an equal one.
    EXPECT_EQ(fresh.fallback, madeByConstructor);
    EXPECT_FALSE(fresh.optional);
    EXPECT_TRUE(fresh.parts.empty());
    EXPECT_TRUE(fresh.active.isNull());

    // A class the row does not accept fails the decode rather than being taken.
    const struct {
        const char* key;
        Value stored;
    } foreign[] = {{"optional", Value(QStringLiteral("text"))},
                   {"texts", Value(platform::ValueDictionary{{"a", 1}})},
                   {"fallback", Value(QStringLiteral("text"))}};
    for (const auto& [key, stored] : foreign) {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(stored, QLatin1StringView(key));
        platform::KeyedUnarchiver coder(archiver.encodedData());
        Holder target;
        Holder::Declared::all.decode(target, coder);
        EXPECT_TRUE(coder.hasFailed()) << key;
        // Must hold even when fallback is itself the refused key: the object from the constructor
        // stays.
        EXPECT_TRUE(target.fallback) << key;
    }

    // A subclass's list holds its base class's rows.
    DerivedHolder d;
    d.extra = true;
    d.parts = {std::make_shared<Part>(9)};
    platform::KeyedUnarchiver derivedReader(encoded(DerivedHolder::Declared::all, d));
    EXPECT_EQ(derivedReader.allKeys(), (QStringList{"fallback", "parts", "extra"}));
    DerivedHolder derivedBack;
    DerivedHolder::Declared::all.decode(derivedBack, derivedReader);
    EXPECT_TRUE(derivedBack.extra);
    ASSERT_EQ(derivedBack.parts.size(), 1u);
    EXPECT_EQ(derivedBack.parts[0]->number, 9);
}

namespace {

// Has no coder methods, since leaves pass only through the key-value table here and are never
// archived.
class Leaf : public platform::Object {
public:
    explicit Leaf(int64_t value = 0) : value(value) {}
    const char* className() const override { return "DeclaredLeaf"; }
    int64_t value;
};

// A read-only kind and a list of leaves that only the class changes.
class Branch : public platform::Observable {
public:
    const char* className() const override { return "Branch"; }
    const platform::PropertyTable& propertyTable() const override;

    struct Declared;
    int64_t kind = 1;
    std::vector<std::shared_ptr<Leaf>> leaves;
    int64_t size = 2;
};

// Puts read-only rows beside a plain one, so the test can see the same kind of set refused by one
// and taken by the other.
struct Branch::Declared {
    using Access = platform::Access;
    template <class T>
    using Row = platform::DeclaredProperty<Branch, T>;
    static constexpr Row<int64_t> kind{.key = "kind", .member = &Branch::kind, .access = Access::ReadOnly};
    // Handing out the list by key gives an array of values; read-only access keeps the members
    // themselves from being replaced that way.
    static constexpr Row<std::vector<std::shared_ptr<Leaf>>> leaves{
        .key = "leaves", .member = &Branch::leaves, .objectClass = "DeclaredLeaf", .access = Access::ReadOnly};
    static constexpr Row<int64_t> size{"size", &Branch::size};
    static constexpr platform::DeclaredProperties all{kind, leaves, size};
};

const platform::PropertyTable& Branch::propertyTable() const
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        return Declared::all.addTo(t);
    }();
    return table;
}

} // namespace

TEST(DeclaredProperty, ReadOnlyRowsInTheKeyValueTable)
{
    Branch b;
    b.kind = 4;
    b.leaves = {std::make_shared<Leaf>(10), std::make_shared<Leaf>(20)};

    // Read through the table, not set through it (unlike a plain row); a list of objects is an array.
    b.setValueForKey(Value(9), QStringLiteral("kind"));
    // Had this gone through, it would have emptied the list, which the size check below would
    // show.
    b.setValueForKey(Value(platform::ValueArray{}), QStringLiteral("leaves"));
    b.setValueForKey(Value(5), QStringLiteral("size"));
    EXPECT_EQ(b.kind, 4);
    EXPECT_EQ(b.leaves.size(), 2u);
    EXPECT_EQ(b.size, 5);
    EXPECT_EQ(b.valueForKey(QStringLiteral("kind")), Value(4));
    const platform::ValueArray listed = b.valueForKey(QStringLiteral("leaves")).toArray();
    ASSERT_EQ(listed.size(), 2u);
    // The array refers to the same leaf as the member, not to a copy of it.
    EXPECT_EQ(listed[1].toObject<Leaf>(), b.leaves[1]);

    // From the table's side, members that are not of the list's class are dropped.
    using Convert = platform::ValueConvert<std::vector<std::shared_ptr<Leaf>>>;
    // Three values go in and the text in the middle is dropped, leaving the two leaves in their
    // order. An archive decode is stricter and fails on a foreign class.
    const auto back = Convert::from(Value(platform::ValueArray{listed[0], Value(QStringLiteral("x")), listed[1]}));
    EXPECT_EQ(back, b.leaves);
}

namespace {

// Both members are optional, so a total of 0 and no total at all stay distinct.
struct Totals {
    std::optional<int64_t> count;
    std::optional<double> sum;
};

// Rows shared by every class that holds Totals in a member, as a list of its own.
template <class C, Totals C::*Held>
struct TotalsRows {
    // The row reaches through two member pointers, first Held to the Totals inside the object and
    // then count inside that. Its archive key is ncount, while its property key stays count.
    static constexpr auto count = platform::heldProperty("count", &Totals::count, Held, "ncount");
    static constexpr auto sum = platform::heldProperty("sum", &Totals::sum, Held);
    static constexpr platform::DeclaredProperties all{count, sum};
};

class TotalsHolder : public platform::Observable {
public:
    const char* className() const override { return "TotalsHolder"; }
    struct Declared;
    int64_t before = 1;
    Totals totals;
    bool after = false;
};

struct TotalsHolder::Declared {
    using Shared = TotalsRows<TotalsHolder, &TotalsHolder::totals>;
    static constexpr platform::DeclaredProperty<TotalsHolder, int64_t> before{"before", &TotalsHolder::before};
    static constexpr platform::DeclaredProperty<TotalsHolder, bool> after{"after", &TotalsHolder::after};
    // The shared list is placed whole among single rows, between before and after.
    static constexpr platform::DeclaredProperties all{before, Shared::all, after};
};

} // namespace

TEST(DeclaredProperty, NestedListTakesItsPlaceInTheOrder)
{
    TotalsHolder h;
    h.before = 5;
    h.totals = {3, 1.5};
    h.after = true;
    platform::KeyedArchiver nested;
    TotalsHolder::Declared::all.encode(h, nested);
    // The same rows one by one, in the order the nested list stands for.
    platform::KeyedArchiver flat;
    TotalsHolder::Declared::before.encode(h, flat);
    TotalsHolder::Declared::Shared::count.encode(h, flat);
    TotalsHolder::Declared::Shared::sum.encode(h, flat);
    TotalsHolder::Declared::after.encode(h, flat);
    // Equal bytes mean that nesting leaves no mark in the archive: grouping rows into a shared
    // list keeps the stored form the same.
    EXPECT_EQ(nested.encodedData(), flat.encodedData());

    TotalsHolder back;
    platform::KeyedUnarchiver reader(nested.encodedData());
    TotalsHolder::Declared::all.decode(back, reader);
    EXPECT_EQ(back.before, 5);
    EXPECT_EQ(back.totals.count, 3);
    EXPECT_EQ(back.totals.sum, 1.5);
    EXPECT_TRUE(back.after);

    QStringList keys, stored;
    // The callback is called with the single rows inside the nested list, not with the list
    // itself. It takes auto because the rows differ in type.
    TotalsHolder::Declared::all.forEach([&](const auto& row) {
        keys.append(QString::fromLatin1(row.key));
        stored.append(QString::fromLatin1(row.storedKey()));
    });
    EXPECT_EQ(keys, (QStringList{"before", "count", "sum", "after"}));
    EXPECT_EQ(TotalsHolder::Declared::all.keys(), keys);
    // storedKey gives the archive key where the row has one, as for ncount, and the property key
    // otherwise.
    EXPECT_EQ(stored, (QStringList{"before", "ncount", "sum", "after"}));
}

// A stored double read for an optional integer: truncated when it fits, none when it means nothing.
TEST(DeclaredProperty, OptionalIntegersFromStoredDoubles)
{
    struct Case {
        double stored;
        std::optional<int64_t> expected;
    };
    // Truncation is toward zero, so 41.9 gives 41 and -7.5 gives -7. The 64-bit range ends near
    // 9.2e18 on either side, so 1e300 and -1e19 do not fit and read as none, like NaN and
    // infinity.
    for (const Case& c : {Case{41.9, 41}, Case{-7.5, -7}, Case{std::nan(""), std::nullopt},
                          Case{INFINITY, std::nullopt}, Case{1e300, std::nullopt}, Case{-1e19, std::nullopt}}) {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(Value(c.stored), u"ncount");
        platform::KeyedUnarchiver reader(archiver.encodedData());
        TotalsHolder h;
        // A value is already there, so an expected none shows that the decode cleared it rather
        // than left it untouched.
        h.totals.count = 99;
        TotalsHolder::Declared::Shared::count.decode(h, reader);
        EXPECT_EQ(h.totals.count, c.expected) << c.stored;
    }
}
