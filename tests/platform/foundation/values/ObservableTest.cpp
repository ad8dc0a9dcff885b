/*
 * Exercises string-keyed property access and change notification on small model classes. A model
 * lists its properties in a static table that starts from its base class's table; reads and writes
 * by key or key path go through that table, and setters built on changeValue announce old and new
 * values to registered observers. A recording observer appends each notice to a vector, and the
 * tests compare its count, order and contents with the changes just made. Related objects and a
 * self-linked node class supply key paths of two and three links. Registration comes before the
 * change under test, because a notice goes only to observers already attached.
 */
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/PropertyTable.h"

#include <gtest/gtest.h>

using namespace platform;

// Readable failure messages (QString's printer is in tests/support/QtPrinters.h).
namespace platform {
// GoogleTest finds PrintTo by argument-dependent lookup, so the function has to sit in the
// namespace of Value; elsewhere a failed comparison would not pick it up.
static void PrintTo(const Value& v, std::ostream* os)
{
    *os << v.debugDescription().toStdString();
}
} // namespace platform

namespace {

// The far end of the path "weatherData.temperature". Its two setters differ on purpose of use:
// temperature announces itself on a direct call, condition does not.
class Weather : public Observable {
public:
    const char* className() const override { return "Weather"; }
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // A function-local static is built once, on first use, from the base class's table. Each
        // property call chains onto the result, so the finished table holds the inherited entries
        // plus these two.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("temperature", &Weather::temperature, &Weather::setTemperature)
                                               .property("condition", &Weather::condition, &Weather::setCondition);
        return table;
    }
    // The optional type is what lets a null Value written by key clear the temperature, where a
    // plain scalar such as distance goes to setNilValueForKey instead.
    std::optional<double> temperature() const { return m_temperature; }
    // changeValue stores into the member and announces the change under the given key. The string
    // has to match the name in the table, or observers of "temperature" would hear nothing.
    void setTemperature(std::optional<double> t) { changeValue("temperature", m_temperature, t); }
    QString condition() const { return m_condition; }
    void setCondition(const QString& c) { m_condition = c; } // plain store: only key-value setting announces it

private:
    std::optional<double> m_temperature;
    QString m_condition;
};

// The main model of the tests. It mixes announced setters, plain stores, read-only derived values,
// an object link, a plain array property and an indexed to-many property, so one object covers the
// different routes a key can take.
class Workout : public Observable {
public:
    const char* className() const override { return "Workout"; }
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // The dependsOn entries form a chain: date leads to timeOfDayString, which with distance
        // leads to daySummary. A new date therefore reaches daySummary without being named in its
        // list. The four "laps" lambdas are count, read, insert and remove; they index m_laps
        // without a range check, so an index must be validated before it reaches them. They
        // announce nothing either, which leaves the notice to the caller that changes the list by
        // index.
        static const PropertyTable table =
            PropertyTable(Observable::staticPropertyTable())
                .property("date", &Workout::date, &Workout::setDate)
                .property("timeOfDayString", &Workout::timeOfDayString)
                .property("daySummary", &Workout::daySummary)
                .property("distance", &Workout::distance, &Workout::setDistance)
                .property("rating", &Workout::rating, &Workout::setRating)
                .property("weatherData", &Workout::weatherData, &Workout::setWeatherData)
                .property("tags", &Workout::tags, &Workout::setTags)
                .property("extra", &Workout::extra, &Workout::setExtra)
                .toMany<Workout>(
                    "laps", [](const Workout& w) { return int(w.m_laps.size()); },
                    [](const Workout& w, int i) { return w.m_laps[size_t(i)]; },
                    [](Workout& w, const Value& v, int i) { w.m_laps.insert(w.m_laps.begin() + i, v); },
                    [](Workout& w, int i) { w.m_laps.erase(w.m_laps.begin() + i); })
                .dependsOn("timeOfDayString", {"date"})
                .dependsOn("daySummary", {"timeOfDayString", "distance"});
        return table;
    }

    Date date() const { return m_date; }
    void setDate(Date d) { changeValue("date", m_date, d); }
    // Derived from the date alone, with no setter. Date(1000) is below 43200 and reads "morning";
    // Date(50000) reads "afternoon". The value is not reduced to a single day, so every larger one
    // also reads "afternoon".
    QString timeOfDayString() const { return m_date.timeIntervalSinceReferenceDate < 43200 ? "morning" : "afternoon"; }
    // Combines two other properties, both of which must stay listed in the table's dependsOn
    // entry, or observers would miss a change. With Date(1000) and distance 5 it gives
    // "morning/5".
    QString daySummary() const { return timeOfDayString() + "/" + QString::number(m_distance); }
    double distance() const { return m_distance; }
    void setDistance(double d) { changeValue("distance", m_distance, d); }
    int rating() const { return m_rating; }
    // A plain store, so a direct call is silent. Changing the rating through setValueForKey is
    // what produces a notice.
    void setRating(int r) { m_rating = r; }
    std::shared_ptr<Weather> weatherData() const { return m_weather; }
    void setWeatherData(std::shared_ptr<Weather> w) { changeValue("weatherData", m_weather, std::move(w)); }
    QStringList tags() const { return m_tags; }
    void setTags(const QStringList& t) { changeValue("tags", m_tags, t); }
    ValueDictionary extra() const { return m_extra; }
    void setExtra(const ValueDictionary& e) { m_extra = e; }

    // Called when null is written to a scalar property. For distance it starts a second
    // setValueForKey with 0.0, which is not null and so does not come back here; other keys keep
    // the base behaviour, which leaves the value as it was.
    void setNilValueForKey(const QString& key) override
    {
        if (key == "distance") setValueForKey(0.0, key);
        else Observable::setNilValueForKey(key);
    }

private:
    Date m_date;
    // The initial 0 is also the old value reported by the first observed change of distance.
    double m_distance = 0;
    int m_rating = 0;
    std::shared_ptr<Weather> m_weather;
    QStringList m_tags;
    // Holds any kind of Value, and is reached only through the to-many lambdas in the table, as
    // there is no getter or setter for it.
    ValueArray m_laps;
    ValueDictionary m_extra;
};

// A subclass whose table extends the base table.
class Race : public Workout {
public:
    const char* className() const override { return "Race"; }
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Starts from the Workout table rather than the Observable one, so inherited keys such as
        // "distance" work on a Race. The entry for "place" is added to this new table and leaves
        // the Workout table unchanged.
        static const PropertyTable table = PropertyTable(Workout::staticPropertyTable()).property("place", &Race::place, &Race::setPlace);
        return table;
    }
    int place() const { return m_place; }
    void setPlace(int p) { m_place = p; }

private:
    int m_place = 0;
};

// A chain of related objects for paths of several links.
class Node : public Observable {
public:
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("child", &Node::child, &Node::setChild)
                                               .property("value", &Node::value, &Node::setValue);
        return table;
    }
    std::shared_ptr<Node> child() const { return m_child; }
    // Announcing the link itself is what lets an observed path such as "child.child.value" move to
    // the new child; a plain store would leave it watching the old one.
    void setChild(std::shared_ptr<Node> c) { changeValue("child", m_child, std::move(c)); }
    int value() const { return m_value; }
    void setValue(int v) { changeValue("value", m_value, v); }

private:
    std::shared_ptr<Node> m_child;
    int m_value = 0;
};

// One received call, kept with its arguments for later comparison. The object and context pointers
// are not owned; they are compared by address.
struct Notice {
    QString keyPath;
    Object* object;
    ValueDictionary change;
    const void* context;
};

// Records every notice it receives.
class Recorder : public KeyValueObserver {
public:
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ValueDictionary& change,
                                const void* context) override
    {
        notices.push_back({keyPath, object, change, context});
        // Runs after the notice is stored, so a callback that removes this observer still leaves
        // the current notice counted.
        if (onNotice) onNotice();
    }
    std::vector<Notice> notices;
    std::function<void()> onNotice;
};

// Builds the array form in which changed indexes are reported: ints({1}) is a one-element array
// holding the int 1.
ValueArray ints(std::initializer_list<int> list)
{
    ValueArray a;
    for (int i : list) a.emplace_back(i);
    return a;
}

// Contexts are told apart by address, not by text. Two separate arrays give two distinct pointers.
constexpr char kContextA[] = "kContextA";
constexpr char kContextB[] = "kContextB";

} // namespace

TEST(KeyValueCoding, TypedPropertiesKeyPathsAndHooks)
{
    auto w = std::make_shared<Workout>();
    auto weather = std::make_shared<Weather>();
    // The link has to be set before the path write below, since a path with a missing link ignores
    // the write.
    w->setWeatherData(weather);

    w->setValueForKey(Date(1000), "date");
    w->setValueForKey(12.5, "distance");
    w->setValueForKey(4, "rating");
    // The array of values is converted to the property's QStringList type on the way in, as the
    // typed getter confirms further down.
    w->setValueForKey(ValueArray{"a", "b"}, "tags");
    w->setValueForKeyPath(21.5, "weatherData.temperature");
    w->setValueForKey(ValueDictionary{{"shoe", ValueDictionary{{"brand", "X"}}}}, "extra");

    EXPECT_EQ(w->date(), Date(1000));
    EXPECT_EQ(w->valueForKey("distance"), Value(12.5));
    EXPECT_TRUE(w->valueForKey("rating").isInt());
    EXPECT_EQ(w->tags(), QStringList({"a", "b"}));
    EXPECT_EQ(weather->temperature(), 21.5);
    EXPECT_EQ(w->valueForKeyPath("weatherData.temperature"), Value(21.5));
    // A path can pass from a property into nested dictionaries: "extra" is looked up in the table,
    // then "shoe" and "brand" are dictionary keys.
    EXPECT_EQ(w->valueForKeyPath("extra.shoe.brand"), Value("X"));
    EXPECT_EQ(w->valueForKey("timeOfDayString"), Value("morning"));

    // Null for optional properties clears them; for scalars it goes to setNilValueForKey.
    w->setValueForKeyPath(Value(), "weatherData.temperature");
    EXPECT_FALSE(weather->temperature().has_value());
    w->setValueForKey(Value(), "distance"); // the override maps it to 0
    EXPECT_EQ(w->distance(), 0.0);
    w->setValueForKey(Value(), "rating"); // default hook: ignored
    EXPECT_EQ(w->rating(), 4);

    // Undefined keys, read-only keys and missing links change nothing and read as null.
    EXPECT_TRUE(w->valueForKey("noSuchKey").isNull());
    // The table entry has a getter but no setter. The date is still Date(1000), so the derived
    // value stays "morning".
    w->setValueForKey(Value("x"), "timeOfDayString");
    EXPECT_EQ(w->timeOfDayString(), "morning");
    w->setWeatherData(nullptr);
    EXPECT_TRUE(w->valueForKeyPath("weatherData.temperature").isNull());
    w->setValueForKeyPath(3.0, "weatherData.temperature"); // no related object: ignored

    // A subclass table extends the base table.
    Race race;
    race.setValueForKey(3, "place");
    race.setValueForKey(42.2, "distance");
    EXPECT_EQ(race.place(), 3);
    EXPECT_EQ(race.valueForKey("distance"), Value(42.2));
    EXPECT_FALSE(Workout::staticPropertyTable().contains("place"));
}

TEST(Observable, OldNewValuesContextsAndDependentKeys)
{
    auto w = std::make_shared<Workout>();
    // Set before any registration, so it yields no notice and only fixes the starting text at
    // "morning".
    w->setDate(Date(1000));
    Recorder r;
    w->addObserver(&r, "distance", ObservingOptionOld | ObservingOptionNew, kContextA);
    w->addObserver(&r, "timeOfDayString", ObservingOptionOld | ObservingOptionNew, kContextB);
    w->addObserver(&r, "daySummary", ObservingOptionNew, kContextB);

    w->setDistance(5);
    // The timeOfDayString registration stays silent because it depends on date, not on distance.
    // Notices come with the changed key first and the dependent key after it.
    ASSERT_EQ(r.notices.size(), 2u); // distance, then daySummary (derived from it)
    EXPECT_EQ(r.notices[0].keyPath, "distance");
    EXPECT_EQ(r.notices[0].object, w.get());
    EXPECT_EQ(r.notices[0].context, kContextA);
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeKindKey], Value(int(KeyValueChange::Setting)));
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeOldKey], Value(0.0));
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNewKey], Value(5.0));
    EXPECT_EQ(r.notices[1].keyPath, "daySummary");
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value("morning/5"));

    // A change of `date` announces `timeOfDayString` and, through it, `daySummary`.
    r.notices.clear();
    w->setValueForKey(Date(50000), "date");
    // Nobody observes "date" itself, so only its two dependents report. The write by key also runs
    // setDate, which announces too, yet each dependent is heard once.
    ASSERT_EQ(r.notices.size(), 2u);
    EXPECT_EQ(r.notices[0].keyPath, "timeOfDayString");
    EXPECT_EQ(r.notices[0].context, kContextB);
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeOldKey], Value("morning"));
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNewKey], Value("afternoon"));
    EXPECT_EQ(r.notices[1].keyPath, "daySummary");

    // Without asking for values, none are carried; a removed registration is silent.
    Recorder bare;
    w->addObserver(&bare, "distance");
    // Naming key and context removes just that registration. The same observer stays attached to
    // timeOfDayString and daySummary, which is why the next distance change still brings one
    // daySummary notice.
    w->removeObserver(&r, "distance", kContextA);
    r.notices.clear();
    w->setDistance(7);
    ASSERT_EQ(bare.notices.size(), 1u);
    EXPECT_FALSE(bare.notices[0].change.contains(kKeyValueChangeOldKey));
    EXPECT_FALSE(bare.notices[0].change.contains(kKeyValueChangeNewKey));
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].keyPath, "daySummary");

    // Without a key, removal drops every registration this observer still has on the object.
    w->removeObserver(&r);
    w->removeObserver(&bare);
    EXPECT_FALSE(w->hasObservers());
    EXPECT_FALSE(w->removeObserver(&r, "distance")); // not registered: reported, harmless
}

TEST(Observable, PriorInitialAndNestedChanges)
{
    auto w = std::make_shared<Workout>();
    w->setDistance(1);
    Recorder r;
    w->addObserver(&r, "distance", ObservingOptionOld | ObservingOptionNew | ObservingOptionPrior | ObservingOptionInitial);
    // The initial notice arrives during addObserver itself. It carries the current value as new
    // and no old value, although both were asked for.
    ASSERT_EQ(r.notices.size(), 1u); // initial
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNewKey], Value(1.0));
    EXPECT_FALSE(r.notices[0].change.contains(kKeyValueChangeOldKey));

    // The setter announces its own change; through setValueForKey the nested pair joins the outer one.
    r.notices.clear();
    w->setValueForKey(2.0, "distance");
    ASSERT_EQ(r.notices.size(), 2u);
    // The prior notice is sent before the store: it is flagged, has the old value 1.0 and cannot
    // have a new one. The second notice has both values and no flag.
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNotificationIsPriorKey], Value(true));
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeOldKey], Value(1.0));
    EXPECT_FALSE(r.notices[0].change.contains(kKeyValueChangeNewKey));
    EXPECT_FALSE(r.notices[1].change.contains(kKeyValueChangeNotificationIsPriorKey));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeOldKey], Value(1.0));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value(2.0));

    // Pairs of different keys nest; each closes with its own old and new value.
    Recorder d;
    w->addObserver(&d, "date", ObservingOptionOld | ObservingOptionNew);
    r.notices.clear();
    // Opens an outer pair by hand, which sends the prior notice at once and captures the old value
    // 2.0. The pair inside setDistance(3) then joins it, so the final notice waits for didChange.
    // The date pair has another key and completes on its own in between. Each willChange needs its
    // matching didChange, or the closing notice would not be sent.
    w->willChange("distance");
    w->setDate(Date(7));
    w->setDistance(3);
    EXPECT_EQ(d.notices.size(), 1u);
    EXPECT_EQ(r.notices.size(), 1u); // only the prior notice so far
    w->didChange("distance");
    ASSERT_EQ(r.notices.size(), 2u);
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeOldKey], Value(2.0));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value(3.0));
    EXPECT_EQ(d.notices[0].change[kKeyValueChangeNewKey], Value(Date(7)));

    w->removeObserver(&r);
    w->removeObserver(&d);
}

TEST(Observable, ToManyChangesCarryIndexes)
{
    // Both kinds of key must behave alike. For "tags" the setter announces a change of its own,
    // yet the count below allows only one notice per indexed edit.
    for (const char* key : {"laps", "tags"}) { // to-many accessors, and a plain array property
        SCOPED_TRACE(key);
        auto w = std::make_shared<Workout>();
        Recorder r;
        w->addObserver(&r, key, ObservingOptionOld | ObservingOptionNew);
        w->insertValueAtIndexForKey("a", 0, key);
        w->insertValueAtIndexForKey("c", 1, key);
        // Starting from [a, c], inserting at 1 gives [a, b, c]. Replacing index 2 gives [a, b, C],
        // and removing index 0 leaves [b, C]. An insertion index equal to the count appends, as
        // "c" at 1 did; 5 is beyond the count of 2.
        w->insertValueAtIndexForKey("b", 1, key);
        w->replaceValueAtIndexForKey(2, "C", key);
        w->removeValueAtIndexForKey(0, key);
        w->insertValueAtIndexForKey("z", 5, key); // out of range: ignored, no notice
        EXPECT_EQ(w->valueForKey(key), Value(ValueArray{"b", "C"}));
        EXPECT_EQ(w->countForKey(key), 2);
        EXPECT_EQ(w->valueAtIndexForKey(1, key), Value("C"));

        ASSERT_EQ(r.notices.size(), 5u);
        // Five edits took effect, so positions 2, 3 and 4 hold the third insertion, the
        // replacement and the removal.
        const Notice& insertB = r.notices[2];
        EXPECT_EQ(insertB.change[kKeyValueChangeKindKey], Value(int(KeyValueChange::Insertion)));
        EXPECT_EQ(insertB.change[kKeyValueChangeIndexesKey], Value(ints({1})));
        // Values of an indexed change come as arrays parallel to the indexes, even for one
        // element. An insertion has only new values, a removal only old ones, a replacement both.
        EXPECT_EQ(insertB.change[kKeyValueChangeNewKey], Value(ValueArray{"b"}));
        EXPECT_FALSE(insertB.change.contains(kKeyValueChangeOldKey));
        const Notice& replace = r.notices[3];
        EXPECT_EQ(replace.change[kKeyValueChangeKindKey], Value(int(KeyValueChange::Replacement)));
        EXPECT_EQ(replace.change[kKeyValueChangeOldKey], Value(ValueArray{"c"}));
        EXPECT_EQ(replace.change[kKeyValueChangeNewKey], Value(ValueArray{"C"}));
        const Notice& remove = r.notices[4];
        EXPECT_EQ(remove.change[kKeyValueChangeKindKey], Value(int(KeyValueChange::Removal)));
        EXPECT_EQ(remove.change[kKeyValueChangeIndexesKey], Value(ints({0})));
        EXPECT_EQ(remove.change[kKeyValueChangeOldKey], Value(ValueArray{"a"}));
        EXPECT_FALSE(remove.change.contains(kKeyValueChangeNewKey));
        w->removeObserver(&r);
    }
}

TEST(Observable, RemovingObserversDuringANotificationIsSafe)
{
    auto w = std::make_shared<Workout>();
    Recorder self, other, later;
    // The first observer removes itself and the next one; the last still hears this change.
    self.onNotice = [&] {
        // Changes the registration list while a notice is being delivered from it. The removal
        // counts at once: the second observer gets nothing even from the change in progress, while
        // the third, registered after it, is not skipped.
        w->removeObserver(&self, "distance");
        w->removeObserver(&other, "distance");
    };
    w->addObserver(&self, "distance", ObservingOptionNew);
    w->addObserver(&other, "distance", ObservingOptionNew);
    w->addObserver(&later, "distance", ObservingOptionNew);
    w->setDistance(1);
    w->setDistance(2);
    EXPECT_EQ(self.notices.size(), 1u);
    EXPECT_EQ(other.notices.size(), 0u);
    EXPECT_EQ(later.notices.size(), 2u);

    // A function observer that removes itself inside its own callback.
    int calls = 0;
    std::shared_ptr<KeyValueObserver> handle;
    // The lambda captures handle by reference because it is assigned only once addObserver
    // returns. No initial notice is requested, so the callback first runs when handle is already
    // set. This local pointer also keeps the observer alive while it removes itself from inside
    // its own call.
    handle = w->addObserver([&](const QString&, Object*, const ValueDictionary&, const void*) {
        ++calls;
        w->removeObserver(handle.get(), "distance");
    }, "distance");
    w->setDistance(3);
    w->setDistance(4);
    EXPECT_EQ(calls, 1);
    w->removeObserver(&later);
    EXPECT_FALSE(w->hasObservers());
}

TEST(Observable, KeyPathsFollowTheRelatedObject)
{
    auto w = std::make_shared<Workout>();
    auto first = std::make_shared<Weather>();
    first->setTemperature(10.0);
    w->setWeatherData(first);
    Recorder r;
    w->addObserver(&r, "weatherData.temperature", ObservingOptionOld | ObservingOptionNew, kContextA);

    first->setTemperature(12.0);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].keyPath, "weatherData.temperature");
    // The notice names the object on which the path was registered, not the Weather whose value
    // changed.
    EXPECT_EQ(r.notices[0].object, w.get());
    EXPECT_EQ(r.notices[0].context, kContextA);
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeOldKey], Value(10.0));
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNewKey], Value(12.0));

    // Replacing the related object is a change of the path; the old object is no longer watched.
    auto second = std::make_shared<Weather>();
    second->setTemperature(20.0);
    w->setWeatherData(second);
    ASSERT_EQ(r.notices.size(), 2u);
    // The old value is read through the former object and the new one through its replacement, so
    // the swap reads as 12.0 to 20.0.
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeOldKey], Value(12.0));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value(20.0));
    first->setTemperature(0.0);
    second->setTemperature(21.0);
    // Only the second object's change adds a notice. If the first were still watched, the count
    // would be 4.
    ASSERT_EQ(r.notices.size(), 3u);
    EXPECT_EQ(r.notices[2].change[kKeyValueChangeNewKey], Value(21.0));

    // With the link gone the path reads as null, and the registration placed on the former object
    // is taken down with it. The path registration on w remains.
    w->setWeatherData(nullptr);
    ASSERT_EQ(r.notices.size(), 4u);
    EXPECT_TRUE(r.notices[3].change[kKeyValueChangeNewKey].isNull());
    EXPECT_FALSE(second->hasObservers());

    // Linking an object again resumes the watch and counts as the fifth notice. The total still
    // being 5 at the end shows that the removal also detached the inner object.
    w->setWeatherData(second);
    w->removeObserver(&r, "weatherData.temperature", kContextA);
    EXPECT_FALSE(second->hasObservers());
    second->setTemperature(5.0);
    EXPECT_EQ(r.notices.size(), 5u);
}

TEST(Observable, LongKeyPathsRebindAtEveryLink)
{
    auto root = std::make_shared<Node>();
    auto middle = std::make_shared<Node>();
    auto leaf = std::make_shared<Node>();
    leaf->setValue(1);
    middle->setChild(leaf);
    root->setChild(middle);
    Recorder r;
    // The path has three keys, so changes to either child link or to the final value can alter the
    // result. The observer is registered only on the root.
    root->addObserver(&r, "child.child.value", ObservingOptionOld | ObservingOptionNew | ObservingOptionPrior);

    leaf->setValue(2);
    ASSERT_EQ(r.notices.size(), 2u); // prior, then the change
    EXPECT_EQ(r.notices[0].change[kKeyValueChangeNotificationIsPriorKey], Value(true));
    EXPECT_EQ(r.notices[1].object, root.get());
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeOldKey], Value(1));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value(2));

    // Replacing the middle link moves the observation of the leaf too.
    auto otherLeaf = std::make_shared<Node>();
    otherLeaf->setValue(5);
    auto otherMiddle = std::make_shared<Node>();
    otherMiddle->setChild(otherLeaf);
    r.notices.clear();
    root->setChild(otherMiddle);
    // One swap of the first link gives a prior notice and a closing one, not a pair for each link
    // below it.
    ASSERT_EQ(r.notices.size(), 2u);
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeOldKey], Value(2));
    EXPECT_EQ(r.notices[1].change[kKeyValueChangeNewKey], Value(5));
    EXPECT_FALSE(middle->hasObservers());
    EXPECT_FALSE(leaf->hasObservers());
    leaf->setValue(3);
    otherLeaf->setValue(6);
    // The detached leaf adds nothing, while the new leaf adds a prior notice and a change, taking
    // the count from 2 to 4.
    EXPECT_EQ(r.notices.size(), 4u);

    root->removeObserver(&r);
    EXPECT_FALSE(otherMiddle->hasObservers());
    EXPECT_FALSE(otherLeaf->hasObservers());
}

// A model object is observed on dozens of keys by one observer, each with its own context (as the
// document observes every activity): each change reaches the registrations of its key, in the
// order they were made, also while the list grows and after some are removed.
TEST(Observable, ManyRegistrationsOnOneObjectEachHearTheirKey)
{
    auto w = std::make_shared<Workout>();
    // The related object must exist before the temperature case runs, since that case dereferences
    // weatherData().
    w->setWeatherData(std::make_shared<Weather>());
    const QString keys[] = {"distance", "date", "rating", "weatherData.temperature"};
    // Only the addresses of these elements are used, as 120 distinct contexts; their contents are
    // never read.
    int contexts[120]; // past the room of the first growth and of the second
    Recorder r;
    for (int i = 0; i < 120; ++i) w->addObserver(&r, keys[i % 4], ObservingOptionNew, &contexts[i]);
    // Multiples of 8 are also multiples of 4, so all 15 removals hit keys[0], "distance". It keeps
    // 15 registrations, at 4, 12, 20 and so on up to 116, while the other three keys keep 30 each.
    for (int i = 0; i < 120; i += 8) w->removeObserver(&r, keys[i % 4], &contexts[i]);

    const struct {
        int key;
        std::function<void()> change;
    } cases[] = {{0, [&] { w->setDistance(5.0); }},
                 {2, [&] { w->setValueForKey(3, "rating"); }},
                 {3, [&] { w->weatherData()->setTemperature(18.0); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(keys[c.key].toStdString());
        r.notices.clear();
        c.change();
        std::vector<const void*> expected;
        // Walks the registrations of one key in the order they were made. The test on 8 excludes
        // entries only for key 0; for key 2 the indexes 2, 6, 10 and so on are never multiples of
        // 8, so all 30 are expected.
        for (int i = c.key; i < 120; i += 4)
            if (i % 8 != 0) expected.push_back(&contexts[i]);
        ASSERT_EQ(r.notices.size(), expected.size());
        for (size_t n = 0; n < expected.size(); ++n) {
            EXPECT_EQ(r.notices[n].keyPath, keys[c.key]);
            EXPECT_EQ(r.notices[n].context, expected[n]);
        }
    }
}
