/*
 * Checks how an array controller derives its arranged objects and selection from its content, a
 * filter and sort keys. Small items with a name and a distance are arranged, and the order is
 * compared as a string of their one-letter names. Content order and arranged order differ on
 * purpose, so an index into one cannot pass for an index into the other. A recorder collects
 * change notices, which must agree with the state after each edit.
 */
#include "platform/foundation/text/ArrayController.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Sort keys and predicates reach an item by property name, so it publishes both getters in its
// property table.
class Item : public Observable {
public:
    Item(QString name, double distance) : m_name(std::move(name)), m_distance(distance) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built once, on first use, and shared by all items. It starts from the base class's table
        // so that the inherited entries stay available.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("name", &Item::name)
                                               .property("distance", &Item::distance);
        return table;
    }
    QString name() const { return m_name; }
    double distance() const { return m_distance; }

private:
    QString m_name;
    double m_distance;
};

// Items a..e; d has the same distance as b, so ties show whether content order is kept.
ValueArray items()
{
    // Each call makes new objects. Two calls give equal names but different identities, so a test
    // that needs the same object must take it from the controller.
    return {Value(std::make_shared<Item>("c", 3)), Value(std::make_shared<Item>("a", 1)),
            Value(std::make_shared<Item>("e", 9)), Value(std::make_shared<Item>("b", 5)),
            Value(std::make_shared<Item>("d", 5))};
}

// Every element must hold an Item, since the pointer is used without a check.
QString names(const ValueArray& objects)
{
    QString text;
    for (const Value& v : objects) text += v.toObject<Item>()->name();
    return text;
}

// One received change. The indexes are null when the change carries none, as with a Setting.
struct Notice {
    QString keyPath;
    int kind;
    Value indexes;
};

// Keeps notices in order of arrival. One recorder may watch several key paths, which makes the
// order between them visible too.
class Recorder : public KeyValueObserver {
public:
    void observeValueForKeyPath(const QString& keyPath, Object*, const ValueDictionary& change, const void*) override
    {
        notices.push_back({keyPath, int(change.value(kKeyValueChangeKindKey).toInt()),
                           change.value(kKeyValueChangeIndexesKey)});
    }
    std::vector<Notice> notices;
};

} // namespace

TEST(ArrayController, ArrangesByFilterAndSortKeys)
{
    // Keeps c (3), e (9), b (5) and d (5) and drops a (1).
    const auto far = ComparisonPredicate::keyPathComparison("distance", ComparisonPredicate::Operator::GreaterThan, 2);
    // Ties must keep content order in both directions. Descending by distance gives e b d c a;
    // reversing the ascending result a c b d e would wrongly give e d b c a.
    struct Case {
        const char* what;
        PredicatePtr filter;
        std::vector<SortKey> keys;
        const char* expected;
    } cases[] = {
        {"neither: content order", nullptr, {}, "caebd"},
        {"filter only", far, {}, "ceb d"},
        {"ascending, ties in content order", nullptr, {{"distance", true}}, "acbde"},
        {"descending, ties in content order", nullptr, {{"distance", false}}, "ebdca"},
        {"second key breaks the tie", nullptr, {{"distance", false}, {"name", false}}, "edbca"},
        {"filter and sort", far, {{"name", true}}, "bcde"},
        {"missing key sorts as null: content order", nullptr, {{"nothing", true}}, "caebd"},
    };
    for (const Case& c : cases) {
        ArrayController controller;
        controller.setContent(items());
        controller.setFilterPredicate(c.filter);
        controller.setSortKeys(c.keys);
        // Blanks in the expected text are only for reading and are removed before comparing.
        EXPECT_EQ(names(controller.arrangedObjects()), QString(c.expected).remove(' ')) << c.what;
        // Filtering and sorting shape the arranged objects only; the content keeps all five items.
        EXPECT_EQ(controller.content().size(), 5u) << c.what;
    }
}

TEST(ArrayController, SelectionFollowsItsObjectsThroughRearranging)
{
    ArrayController controller;
    controller.setContent(items());
    // Nothing is sorted yet, so arranged order is still content order: c a e b d.
    controller.setSelectionIndexes({1, 3}); // a, b
    Recorder recorder;
    // Added after the selection was made, so that first change is not counted.
    controller.addObserver(&recorder, "selectionIndexes");

    controller.setSortKeys({{"name", true}}); // a b c d e
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{0, 1}));
    EXPECT_EQ(names(controller.selectedObjects()), "ab");

    // b leaves through the filter and so leaves the selection; a stays selected.
    controller.setFilterPredicate(
        ComparisonPredicate::keyPathComparison("name", ComparisonPredicate::Operator::NotEqualTo, "b"));
    // The arranged objects are now a c d e, with a still at 0.
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{0}));

    // A new content without the selected object empties the selection.
    controller.setContent({Value(std::make_shared<Item>("a", 1))}); // equal name, other object
    // The filter is still in force and lets the new a through, so the selection is empty because
    // the object differs, not because it was filtered out.
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
    // One notice per change of the indexes: {1, 3} to {0, 1} by sorting, to {0} by the filter, to
    // empty by the new content.
    EXPECT_EQ(recorder.notices.size(), 3u);

    // Indexes beyond the arranged objects are not taken.
    controller.setSelectionIndexes({0, 4});
    // Only one object is arranged, so 4 is dropped by itself and the valid 0 is still taken.
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{0}));
    // The recorder is declared after the controller and so is destroyed first; it has to be taken
    // off before that.
    controller.removeObserver(&recorder);
}

// A bound view writes its selection back as objects: the arranged ones among them are selected,
// found by identity, and the change is announced like any other.
TEST(ArrayController, SelectedObjectsAreWritableThroughKeyValueAccess)
{
    ArrayController controller;
    controller.setContent(items());
    controller.setSortKeys({{"name", true}}); // a b c d e
    // Holds the controller's own objects, so that the write below can name them by identity.
    const ValueArray arranged = controller.arrangedObjects();
    Recorder recorder;
    controller.addObserver(&recorder, "selectedObjects");

    controller.setValueForKey(Value(ValueArray{arranged[3], arranged[1], Value(std::make_shared<Item>("c", 2))}),
                              "selectedObjects");
    EXPECT_EQ(names(controller.selectedObjects()), "bd") << "in arranged order; an equal but other object is not taken";
    // Two objects become selected in one write, and that makes one notice, not one per object.
    EXPECT_EQ(recorder.notices.size(), 1u);

    // An empty array is a real value here: it clears the selection.
    controller.setValueForKey(Value(ValueArray()), "selectedObjects");
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
    controller.removeObserver(&recorder);
}

TEST(ArrayController, IndexedChangesAreAnnouncedAtTheirIndexes)
{
    ArrayController controller;
    controller.setContent(items());
    controller.setSortKeys({{"name", true}}); // a b c d e; content c a e b d
    controller.setSelectionIndexes({1, 3});   // b, d
    Recorder recorder;
    // The setup above comes before the observers, so the recorded list starts with the insertion.
    controller.addObserver(&recorder, "arrangedObjects");
    controller.addObserver(&recorder, "content");
    controller.addObserver(&recorder, "selectionIndexes");

    // Inserted before c (arranged 2), which is content index 0; the selection behind it shifts.
    controller.insertObject(Value(std::make_shared<Item>("x", 0)), 2);
    // x stays where it was put. Sorted by name it would come last, so inserting does not sort
    // again.
    EXPECT_EQ(names(controller.arrangedObjects()), "abxcde");
    EXPECT_EQ(names(controller.content()), "xcaebd");
    // b at 1 lies before the insertion and keeps its index; d moves from 3 to 4.
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{1, 4}));
    controller.removeObjectAtArrangedObjectIndex(1); // b
    EXPECT_EQ(names(controller.arrangedObjects()), "axcde");
    // b was selected and leaves the selection with its removal, while d moves from 4 back to 3.
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{3}));
    // Arranged index 4 is e, which is at 3 in the content x c a e d. It is not selected, so no
    // selection notice follows.
    controller.replaceObjectAtArrangedObjectIndex(4, Value(std::make_shared<Item>("y", 2)));
    EXPECT_EQ(names(controller.arrangedObjects()), "axcdy");
    controller.removeObjectAtArrangedObjectIndex(9); // ignored

    // Converted to int because the recorder stores the kind as a plain number.
    const int insertion = int(KeyValueChange::Insertion), removal = int(KeyValueChange::Removal),
              replacement = int(KeyValueChange::Replacement), setting = int(KeyValueChange::Setting);
    // Each edit announces the content first, then the arranged objects, then the selection if it
    // changed. The same edit has two indexes: b goes from content 4 but from arranged 1. The
    // ignored removal at 9 adds no row.
    const std::vector<std::tuple<QString, int, Value>> expected = {
        {"content", insertion, ValueArray{0}},       {"arrangedObjects", insertion, ValueArray{2}},
        {"selectionIndexes", setting, {}},           {"content", removal, ValueArray{4}},
        {"arrangedObjects", removal, ValueArray{1}}, {"selectionIndexes", setting, {}},
        {"content", replacement, ValueArray{3}},     {"arrangedObjects", replacement, ValueArray{4}},
    };
    // Has to stop the test on a mismatch, because the loop indexes the notices by the expected
    // count.
    ASSERT_EQ(recorder.notices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.notices[i].keyPath, std::get<0>(expected[i])) << i;
        EXPECT_EQ(recorder.notices[i].kind, std::get<1>(expected[i])) << i;
        EXPECT_EQ(recorder.notices[i].indexes, std::get<2>(expected[i])) << i;
    }
    controller.removeObserver(&recorder);
}
