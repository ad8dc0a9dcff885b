/*
 * Checks that one declared row per property, a key paired with a member pointer and an archive
 * mode, is enough to drive setting, key-value access, archiving, decoding and copying. Each test
 * class lists its rows in a nested `Declared` struct and gathers them in `all`, which encodes,
 * decodes and copies an object row by row and, for two of the classes, fills the property table.
 * `Sample` covers announcements and the basic archive modes, `Forms` negated, optional and setter
 * rows, and `Entry` values written only when set. Most checks encode an object, then inspect the
 * stored keys or decode into a second object.
 */
#include "platform/foundation/DeclaredProperty.h"

#include <gtest/gtest.h>

using platform::Archived;
using platform::Value;

namespace {

// Derives from Observable so that changes made through a row or by key can reach observers.
class Sample : public platform::Observable {
public:
    const char* className() const override { return "Sample"; }
    const platform::PropertyTable& propertyTable() const override;

    struct Declared;
    // The defaults are neither false nor 0, so a decode that resets a member can be told from one
    // that leaves it alone.
    bool flag = true;
    int32_t small = 7;
    int64_t big = 1;
    double ratio = 0.5;
    int64_t renamed = 2;
    int64_t cache = 3;
    int64_t quiet = 4;
};

// Defined after `Sample` is complete, as the rows hold pointers to its members. A row's first
// string is its live key; the archive key is the same unless the row gives another.
struct Sample::Declared {
    template <class T>
    using Row = platform::DeclaredProperty<Sample, T>;
    static constexpr Row<bool> flag{"flag", &Sample::flag};
    // An archive without "small" leaves the member as it was, where a plain row would read 0.
    static constexpr Row<int32_t> small{"small", &Sample::small, Archived::YesIfPresent};
    static constexpr Row<int64_t> big{"big", &Sample::big};
    static constexpr Row<double> ratio{"ratio", &Sample::ratio};
    // Stored as "renamed_v2" but still reached as "renamed" through key-value access and `keys()`.
    static constexpr Row<int64_t> renamed{"renamed", &Sample::renamed, Archived::As, "renamed_v2"};
    // Left out of both encode and decode, yet still carried over by `copy`.
    static constexpr Row<int64_t> cache{"cache", &Sample::cache, Archived::No};
    // The nullptr only fills the archive key's place so that the announcement setting can follow;
    // the row is stored under "quiet".
    static constexpr Row<int64_t> quiet{"quiet", &Sample::quiet, Archived::Yes, nullptr, platform::Announced::No};
    // The order here is the order in which `keys()` reports them, and a row missing from the list
    // would take no part in encoding, decoding or copying.
    static constexpr platform::DeclaredProperties all{flag, small, big, ratio, renamed, cache, quiet};
};

const platform::PropertyTable& Sample::propertyTable() const
{
    // Built once, on the first call, and shared by all instances, so the returned reference stays
    // valid. It starts from the base class's table before this class's rows are added.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::all.addTo(t);
        return t;
    }();
    return table;
}

// Keeps only the key of each notice, in order of arrival, so one comparison checks both which
// changes were announced and their sequence.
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
    // "quiet" is observed too; otherwise its absence from `seen` would prove nothing.
    for (const char* key : {"flag", "big", "quiet"}) s.addObserver(&keys, QString::fromLatin1(key));
    Sample::Declared::flag.set(s, false);
    Sample::Declared::quiet.set(s, 40); // not announced
    s.setValueForKey(Value(9), QStringLiteral("big"));
    EXPECT_EQ(keys.seen, (QStringList{QStringLiteral("flag"), QStringLiteral("big")}));
    EXPECT_EQ(s.big, 9);
    EXPECT_EQ(s.valueForKey(QStringLiteral("flag")), Value(false));
    EXPECT_EQ(s.valueForKey(QStringLiteral("ratio")), Value(0.5));
    // `keys` is declared after `s` and so destroyed first, which is why it is unregistered while
    // both still exist.
    s.removeObserver(&keys);

    // Each value differs from the member's default, so finding it in `back` shows that it came
    // through the archive.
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

    // Absent keys read as NO / 0, except a row that keeps its default when absent.
    platform::KeyedArchiver emptyArchiver;
    // An archive with no entries at all, so each row shows what it does when its key is absent:
    // `big` goes from 1 to 0, while `small` keeps 7.
    platform::KeyedUnarchiver empty(emptyArchiver.encodedData());
    Sample fresh;
    Sample::Declared::all.decode(fresh, empty);
    EXPECT_FALSE(fresh.flag);
    EXPECT_EQ(fresh.big, 0);
    EXPECT_EQ(fresh.small, 7);

    Sample copy;
    Sample::Declared::all.copy(s, copy);
    EXPECT_EQ(copy.renamed, 22);
    // The value 33 that the archive dropped is copied here, because `copy` does not follow the
    // archive mode.
    EXPECT_EQ(copy.cache, 33);

    EXPECT_EQ(Sample::Declared::all.keys(), (QStringList{"flag", "small", "big", "ratio", "renamed", "cache", "quiet"}));
}

namespace {

// The fixed underlying type makes every 32-bit integer a valid value of the enum, which the
// clamping test relies on when it expects INT32_MAX.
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
    // Counts calls so that a test can tell a write through the setter from a direct store into
    // `colour`.
    int setterCalls = 0;
    void setColour(Colour c)
    {
        ++setterCalls;
        colour = c;
    }
};

struct Forms::Declared {
    template <class T>
    using Row = platform::DeclaredProperty<Forms, T>;
    // Only the archived value is inverted: visible = false is stored as hidden = true. Access by
    // the live key "visible" is not inverted.
    static constexpr Row<bool> visible{"visible", &Forms::visible, Archived::Negated, "hidden"};
    static constexpr Row<std::optional<double>> limit{"limit", &Forms::limit, Archived::IfSet};
    // Designated initialisers name the setter while leaving the archive settings between at their
    // defaults.
    static constexpr Row<Colour> colour{.key = "colour", .member = &Forms::colour, .setter = &Forms::setColour};
    static constexpr platform::DeclaredProperties all{visible, limit, colour};
};

const platform::PropertyTable& Forms::propertyTable() const
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Object::staticPropertyTable());
        // The lambda's deduced return type is a value, so the result does not refer to the local
        // `t`.
        return Declared::all.addTo(t);
    }();
    return table;
}

// Encodes the object and reads back just the key names, to show which rows wrote anything.
QStringList storedKeys(const Forms& f)
{
    platform::KeyedArchiver archiver;
    Forms::Declared::all.encode(f, archiver);
    return platform::KeyedUnarchiver(archiver.encodedData()).allKeys();
}

} // namespace

TEST(DeclaredProperty, NegatedOptionalAndCustomSetterRows)
{
    // With the defaults, "hidden" is written although it is false and "colour" although it is 0,
    // while the empty `limit` writes nothing.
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
    Forms back;
    Forms::Declared::all.decode(back, reader);
    EXPECT_FALSE(back.visible);
    EXPECT_EQ(back.limit, 2.5);
    EXPECT_EQ(back.colour, Blue);

    // Absent keys: a negated boolean reads as YES, an optional as none.
    platform::KeyedArchiver emptyArchiver;
    platform::KeyedUnarchiver empty(emptyArchiver.encodedData());
    // `back` still holds false and 2.5 from the decode above, so the values checked next must have
    // been set by this one.
    Forms::Declared::all.decode(back, empty);
    EXPECT_TRUE(back.visible);
    EXPECT_FALSE(back.limit);

    // The key-value table goes through the class's own setter where the row names one; the plain
    // object's rows store without announcing.
    f.setValueForKey(Value(0), QStringLiteral("colour"));
    // The direct assignment of Blue above did not count, so the single call is the one made by
    // `setValueForKey`.
    EXPECT_EQ(f.setterCalls, 1);
    EXPECT_EQ(f.colour, Red);
    f.setValueForKey(Value(true), QStringLiteral("visible"));
    EXPECT_TRUE(f.visible);
}

TEST(DeclaredProperty, ThirtyTwoBitIntegersAndEnumsReadClamped)
{
    platform::KeyedArchiver archiver;
    // 2 to the 40th is far above INT32_MAX. Cutting it to its low 32 bits would give 0, which is
    // Red, so the check can tell clamping from truncation.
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

// The extra template parameter chooses how a value is archived. It follows from the type by
// default, and `notes` overrides it because a Value alone does not say that it holds text.
struct Entry::Declared {
    template <class T, class Form = platform::DeclaredArchiveForm<T>>
    using Row = platform::DeclaredProperty<Entry, T, Entry, Form>;
    static constexpr Row<QString> text{"text", &Entry::text, Archived::IfSet};
    static constexpr Row<QByteArray> data{"data", &Entry::data, Archived::IfSet};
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
    // This array is empty but not null, so for data it is emptiness that decides. For text it is
    // nullness, as the empty string assigned below is stored.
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
        // The conversion yields null for a plain string, so this checks that styled notes stay
        // styled and plain ones stay plain.
        EXPECT_EQ(bool(styled), bool(c.notes.toObject<platform::AttributedString>())) << c.name;
        EXPECT_EQ(styled ? styled->string() : back.notes.toString(),
                  styled ? c.notes.toObject<platform::AttributedString>()->string() : c.notes.toString())
            << c.name;
    }

    // Notes of another class fail the decode rather than being taken as text.
    platform::KeyedArchiver archiver;
    // Writes a number under the key of the notes row, bypassing the row's own encoding, to get an
    // archive that `encode` would not produce from text.
    archiver.encodeObject(Value(42), u"notes");
    platform::KeyedUnarchiver reader(archiver.encodedData());
    Entry back;
    Entry::Declared::notes.decode(back, reader);
    EXPECT_TRUE(reader.hasFailed());
    // The failed decode leaves the member null, so the number does not end up in the object.
    EXPECT_TRUE(back.notes.isNull());
}
