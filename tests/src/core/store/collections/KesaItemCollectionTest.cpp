/*
 * Runs the same two tests against events, segments and activity types, which differ in how an item
 * goes in and comes out. A small case struct per collection maps add and remove onto that
 * collection's own calls, and the test bodies use nothing else that is specific to one of them.
 * The fixture gives the collection an undo manager and starts the observation of its data before a
 * test body runs. Grouping by event is off, so the bodies open and close an undo group around each
 * change they mean to undo.
 */
#include "src/core/store/collections/KesaItemCollection.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/segments/SegmentsTestSupport.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <gtest/gtest.h>

#include <type_traits>

// What the three item collections share, each through its own operations: the "items" property
// and its announcements, the observation of the items, and no copies.

namespace {

// A case supplies the collection type and static add and remove functions with the same shape as
// its siblings. A further collection joins the suite by a struct like this and an entry in Cases.
struct EventsCase {
    using Collection = KesaEvents;
    static KesaEventPtr add(KesaEvents& events)
    {
        auto event = std::make_shared<KesaEvent>(platform::Date(1000));
        events.addEvent(event);
        return event;
    }
    static void remove(KesaEvents& events, const KesaEventPtr& event) { events.removeEvents({event}); }
};

struct SegmentsCase {
    using Collection = KesaSegments;
    static KesaSegmentPtr add(KesaSegments& segments)
    {
        auto segment = segtest::straightSegment(0, 1000, 1000);
        segments.undoableAddSegment(segment);
        return segment;
    }
    static void remove(KesaSegments& segments, const KesaSegmentPtr& segment) { segments.undoableRemoveSegment(segment); }
};

struct ActivityTypesCase {
    using Collection = KesaActivityTypes;
    // The collection creates the item itself here, whereas the other two cases build one and hand
    // it over; either way add returns the item that is now inside.
    static KesaActivityTypePtr add(KesaActivityTypes& types) { return types.addNewType(); }
    static void remove(KesaActivityTypes& types, const KesaActivityTypePtr& type) { types.removeActivityType(type); }
};

template <class Case>
class KesaItemCollectionTest : public ::testing::Test {
protected:
    using Collection = typename Case::Collection;
    // Checked at compile time for each type in Cases, so a collection that becomes copyable stops
    // the build instead of failing a test.
    static_assert(!std::is_copy_constructible_v<Collection> && !std::is_copy_assignable_v<Collection>,
                  "a collection's items, observations and undo records are its own");

    KesaItemCollectionTest()
    {
        // Without this the groups would follow an event loop, which the tests do not run; now one
        // undo() takes back exactly what one begin/end pair enclosed.
        undo.setGroupsByEvent(false);
        collection->setUndoManager(&undo);
        collection->startObservingData();
    }

    // Declared before the collection, which holds its address: members are destroyed in reverse
    // order, so the collection goes while the manager still exists.
    platform::UndoManager undo;
    std::shared_ptr<Collection> collection = std::make_shared<Collection>();
};

using Cases = ::testing::Types<EventsCase, SegmentsCase, ActivityTypesCase>;
TYPED_TEST_SUITE(KesaItemCollectionTest, Cases);

} // namespace

TYPED_TEST(KesaItemCollectionTest, ItemsAreReadByKeyAndEachAdditionAndRemovalIsAnnouncedAtItsIndex)
{
    auto& collection = *this->collection;
    std::vector<platform::ValueDictionary> changes;
    // The callback writes into a local vector, while the collection belongs to the fixture and
    // outlives the test body. That is why the observer is removed by hand at the end.
    const auto observer = collection.addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary& change, const void*) { changes.push_back(change); },
        QStringLiteral("items"), platform::ObservingOptionNew | platform::ObservingOptionOld);
    // Taken before the addition, the size is the index the new item must get: with three items
    // present, the fourth is announced at index 3.
    const int index = int(collection.items().size()); // the built-in types come first

    this->undo.beginUndoGrouping();
    const auto item = TypeParam::add(collection);
    this->undo.endUndoGrouping();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value(platform::kKeyValueChangeKindKey).toInt(), int(platform::KeyValueChange::Insertion));
    EXPECT_EQ(changes[0].value(platform::kKeyValueChangeIndexesKey), platform::Value(platform::ValueArray{platform::Value(index)}));
    EXPECT_EQ(changes[0].value(platform::kKeyValueChangeNewKey), platform::Value(platform::ValueArray{platform::Value(item)}));
    const platform::ValueArray byKey = collection.valueForKey(QStringLiteral("items")).toArray();
    ASSERT_EQ(byKey.size(), collection.items().size());
    EXPECT_EQ(byKey.back().toObject(), item);

    this->undo.beginUndoGrouping();
    TypeParam::remove(collection, item);
    this->undo.endUndoGrouping();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].value(platform::kKeyValueChangeKindKey).toInt(), int(platform::KeyValueChange::Removal));
    EXPECT_EQ(changes[1].value(platform::kKeyValueChangeIndexesKey), platform::Value(platform::ValueArray{platform::Value(index)}));
    EXPECT_EQ(changes[1].value(platform::kKeyValueChangeOldKey), platform::Value(platform::ValueArray{platform::Value(item)}));
    EXPECT_EQ(int(collection.items().size()), index);

    // Addition and removal were closed as separate groups, so this takes back the removal alone
    // and the item returns to the end.
    this->undo.undo();
    ASSERT_EQ(changes.size(), 3u) << "undoing the removal inserts the item again";
    EXPECT_EQ(collection.items().back(), item);
    collection.removeObserver(observer.get());
}

TYPED_TEST(KesaItemCollectionTest, AnItemsEditIsRecordedUntilTheCollectionGoes)
{
    this->undo.beginUndoGrouping();
    const auto item = TypeParam::add(*this->collection);
    this->undo.endUndoGrouping();
    this->undo.beginUndoGrouping();
    // The name is set by key because that works for all three item types without knowing their
    // setters.
    item->setValueForKey(platform::Value(QStringLiteral("Renamed")), QStringLiteral("name"));
    this->undo.endUndoGrouping();
    this->undo.undo();
    EXPECT_NE(item->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Renamed")) << "the edit was recorded";
    EXPECT_TRUE(item->hasObservers());

    // The stack is emptied first, so the last check can fail only through an action recorded after
    // the collection has gone.
    this->undo.removeAllActions();
    // This must drop the last reference, or the destructor would not run here; the item lives on
    // through the local pointer.
    this->collection.reset();
    EXPECT_FALSE(item->hasObservers()) << "a collection that goes stops observing its items";
    // Nothing may reach the collection now (the sanitizers see a call into it).
    item->setValueForKey(platform::Value(QStringLiteral("Later")), QStringLiteral("name"));
    EXPECT_FALSE(this->undo.canUndo());
}
