/*
 * Drives an equipment collection through its public calls and checks what its items, undo history,
 * notifications and archives look like afterwards. Tests that need undo work on an
 * ObservedEquipment, whose step() wraps the edits of one lambda so that a single undo() takes them
 * back together; tests of plain lookups fill a bare KesaEquipment by hand. Items are held by
 * shared pointer and refer to each other only through uniqueId strings, so a test can keep an
 * item, change it after adding it, and read the effect through either side. Absent optional values
 * are compared with nullopt, which is kept distinct from an empty list or set.
 */
#include "src/core/store/equipment/KesaEquipment.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/equipment/EquipmentTestSupport.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace equipmenttest;

namespace {

// Each call gives a new activity with the same fixed date and a duration of 600, so results do not
// depend on the clock and only the distance can vary.
ActivityPtr ride(double distance = 1000.0)
{
    ActivityPtr activity = Activity::activity();
    activity->setDate(platform::Date(700000000.0));
    activity->setDistance(distance);
    activity->setDuration(600.0);
    return activity;
}

// QImage's constructor leaves the pixels uninitialised, so the fill is what gives the tests a
// colour they can rely on.
QImage filled(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Makes comparisons independent of order, but also hides repeated entries; a test that cares about
// duplicates has to check the list's size as well.
QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

TEST(KesaEquipment, EditingAnInitialAmountShiftsTheCounterAndUndoRestoresBothOnce)
{
    ObservedEquipment doc;
    auto item = doc.add(QStringLiteral("Bike"));
    // The counter is set first and the initial amount second, because the second setter adds its
    // change to the counter: 5000 + 1000 = 6000.
    doc.step([&] {
        item->setDistance(5000.0);
        item->setInitialDistance(1000.0);
    });
    EXPECT_EQ(item->distance(), 6000.0);
    // Only the difference from the old initial amount is added: 3000 - 1000 = 2000, so 6000
    // becomes 8000.
    doc.step([&] { item->setInitialDistance(3000.0); });
    EXPECT_EQ(item->distance(), 8000.0);
    // Undo puts back both values as they were. If restoring the initial amount also shifted the
    // restored counter, it would read 6000 - 2000 = 4000 here.
    doc.undo.undo();
    EXPECT_EQ(item->initialDistance(), 1000.0);
    EXPECT_EQ(item->distance(), 6000.0);
    doc.undo.redo();
    EXPECT_EQ(item->initialDistance(), 3000.0);
    EXPECT_EQ(item->distance(), 8000.0);
    // Lowering below what the counter holds clamps it at 0.
    doc.step([&] { item->setInitialDistance(-20000.0); });
    // The shift is -20000 - 3000 = -23000, which would take 8000 to -15000.
    EXPECT_EQ(item->distance(), 0.0);
}

TEST(KesaEquipment, AnEditIsStampedAndItsUndoIsNotStampedAgain)
{
    ObservedEquipment doc;
    auto item = doc.add(QStringLiteral("Bike"));
    // Gives the item a known old stamp and then empties the history, so that the undo below can
    // only take back the renaming.
    item->setModifiedDate(platform::Date(1.0));
    doc.undo.removeAllActions();
    doc.step([&] { item->setName(QStringLiteral("Racer")); });
    ASSERT_TRUE(item->modifiedDate());
    EXPECT_GT(*item->modifiedDate(), platform::Date(1.0));
    // The stamp has to return with the name. An undo treated as one more edit would leave the
    // current time here instead of the old date.
    doc.undo.undo();
    EXPECT_EQ(item->name(), QStringLiteral("Bike"));
    EXPECT_EQ(item->modifiedDate(), platform::Date(1.0));
}

TEST(KesaEquipment, ATenUseCheckFiresOnce)
{
    // Declared before the collection, so it is destroyed after it and can still receive whatever
    // the collection posts.
    NotificationSink sink;
    ObservedEquipment doc;
    auto item = doc.add(QStringLiteral("Chain"));
    // Two uses short of the check's threshold. No value is set on the check, so it works with the
    // default of its type, which reads as 10 further down.
    item->setUsageCount(8);
    auto check = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages);
    check->setMessage(QStringLiteral("Replace the chain"));
    check->setSound(QStringLiteral("../../etc/passwd"));
    doc.step([&] { doc.equipment->addMaintenanceCheck(check, item); });

    const QStringList ids{item->uniqueId()};
    auto first = ride(), second = ride(), third = ride();
    // The two lists are the activity's equipment before and after the change. Going from none to
    // this item counts one use in, 8 + 1 = 9, which is still below 10; the second ride reaches 10
    // and fires.
    doc.equipment->takeNoteOfEquipmentChangeForActivity(*first, std::nullopt, ids);
    EXPECT_FALSE(check->fired());
    doc.equipment->takeNoteOfEquipmentChangeForActivity(*second, std::nullopt, ids);
    EXPECT_TRUE(check->fired());
    ASSERT_EQ(sink.notes.size(), 1u);
    EXPECT_EQ(sink.notes[0].title, QStringLiteral("Chain"));
    EXPECT_EQ(sink.notes[0].informativeText, QStringLiteral("Replace the chain"));
    EXPECT_TRUE(sink.notes[0].soundName.isEmpty()); // a path is never a sound name
    EXPECT_EQ(sink.notes[0].userInfo.value(QStringLiteral("kKesaEquipmentUserNotificationEquipmentIdKey")).toString(),
              item->uniqueId());

    // The count goes to 11, back to 10 when the lists are swapped, and stays there when both are
    // equal. The threshold is met again on the way, but the fired flag keeps the check from
    // posting a second note.
    doc.equipment->takeNoteOfEquipmentChangeForActivity(*third, std::nullopt, ids);
    doc.equipment->takeNoteOfEquipmentChangeForActivity(*third, ids, std::nullopt);
    doc.equipment->takeNoteOfEquipmentChangeForActivity(*second, ids, ids); // unchanged list: nothing
    EXPECT_EQ(item->usageCount(), 10);
    EXPECT_EQ(sink.notes.size(), 1u);

    // A new threshold clears the fired flag; undoing brings back the old threshold and flag.
    doc.step([&] { check->setValue(platform::Value(int64_t(20))); });
    // With the threshold at 20 the 10 uses no longer reach it, so the check is armed again.
    EXPECT_FALSE(check->fired());
    doc.undo.undo();
    EXPECT_EQ(check->value().toInt(), 10);
    EXPECT_TRUE(check->fired());
}

TEST(KesaEquipment, APassedExpirationDateFiresWhenTheDocumentOpens)
{
    NotificationSink sink;
    KesaEquipment equipment;
    auto item = Equipment::equipmentNamed(QStringLiteral("Helmet"));
    auto check = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckExpiration);
    // One minute in the past by the test clock, so the check is already due before anything looks
    // at it.
    check->setValue(platform::Value(testsupport::WallClock::now().dateByAddingTimeInterval(-60)));
    item->undoableAddMaintenanceCheck(check);
    // Adding an item does not look at its expiration dates, which is why the sink is still empty
    // on the next line.
    equipment.addEquipment(item);
    EXPECT_TRUE(sink.notes.empty());
    // Starting to observe also looks through the expiration checks, so a date that passed while
    // the document was closed is reported without any edit.
    equipment.startObservingData();
    EXPECT_TRUE(check->fired());
    EXPECT_EQ(sink.notes.size(), 1u);
    equipment.fireDueExpirationChecks(); // the daily look: already fired
    EXPECT_EQ(sink.notes.size(), 1u);
    equipment.stopObservingData();
}

TEST(KesaEquipment, PartsReachableThroughCyclesEnd)
{
    KesaEquipment equipment;
    auto a = Equipment::equipmentNamed(QStringLiteral("A"));
    auto b = Equipment::equipmentNamed(QStringLiteral("B"));
    auto c = Equipment::equipmentNamed(QStringLiteral("C"));
    for (const auto& item : {a, b, c}) equipment.addEquipment(item);
    // A lists itself and B, B leads back to A, and C leads back to B. A walk that did not remember
    // the ids it has visited would never end.
    a->setPartIds(QStringList{a->uniqueId(), b->uniqueId()});
    b->setPartIds(QStringList{a->uniqueId(), c->uniqueId(), QStringLiteral("unknown")});
    c->setPartIds(QStringList{b->uniqueId()});
    // From A the walk reaches B, then C and the unknown id. A is met again but is left out because
    // it was asked for; an id no item has is still reported as a part.
    EXPECT_EQ(asSet(equipment.findPartsOf({a->uniqueId()})),
              (QSet<QString>{b->uniqueId(), c->uniqueId(), QStringLiteral("unknown")}));
    // Both starting ids are left out, although B and C name each other as parts. What remains is
    // A, reached through B, and the unknown id.
    EXPECT_EQ(asSet(equipment.findPartsOf({b->uniqueId(), c->uniqueId()})),
              (QSet<QString>{a->uniqueId(), QStringLiteral("unknown")}));
}

TEST(KesaEquipment, WeightsCountAPartOnce)
{
    KesaEquipment equipment;
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    auto wheel = Equipment::equipmentNamed(QStringLiteral("Wheel"));
    bike->setWeight(8.0);
    wheel->setWeight(1.5);
    bike->setPartIds(QStringList{wheel->uniqueId()});
    equipment.addEquipment(bike);
    equipment.addEquipment(wheel);
    // Parts are added to the ids asked for, unless they are already among them: bike and wheel
    // give 8.0 + 1.5 = 9.5 and not 11.0. The ids asked for are not merged, so a wheel listed twice
    // weighs 2 × 1.5 = 3.0.
    struct Case {
        const char* name;
        QStringList ids;
        double kg;
    } cases[] = {
        {"item with its own part", {bike->uniqueId(), wheel->uniqueId()}, 9.5},
        {"item alone brings its part", {bike->uniqueId()}, 9.5},
        {"same id twice counts twice", {wheel->uniqueId(), wheel->uniqueId()}, 3.0},
        {"unknown ids weigh nothing", {QStringLiteral("x"), QStringLiteral("y")}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(equipment.weightForEquipmentWithIds(c.ids), c.kg);
    }
}

TEST(KesaEquipment, AutoAssignmentIgnoresRetiredItems)
{
    KesaEquipment equipment;
    auto shoe = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    auto oldShoe = Equipment::equipmentNamed(QStringLiteral("Old shoe"));
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    for (const auto& item : {shoe, oldShoe, bike}) {
        item->setAutoAssign(true);
        item->setActivityTypeId(QStringLiteral("Running"));
        equipment.addEquipment(item);
    }
    // Retiring one item and giving another a new type happens after both were added, so the lookup
    // has to go by the items' present values and not by what they held when they joined.
    oldShoe->setRetired(true);
    bike->setActivityTypeId(QStringLiteral("Cycling"));
    EXPECT_EQ(equipment.autoAssignableItemIdsMatchingActivityTypeId(QStringLiteral("Running")),
              QStringList{shoe->uniqueId()});
    EXPECT_TRUE(equipment.autoAssignableItemIdsMatchingActivityTypeId(QStringLiteral("Swimming")).isEmpty());
    // An empty type id matches nothing, so an activity without a type gets no equipment assigned.
    EXPECT_TRUE(equipment.autoAssignableItemIdsMatchingActivityTypeId(QString()).isEmpty());
}

TEST(KesaEquipment, RemovingAndAddingAreUndoneWithTheDeletedIds)
{
    ObservedEquipment doc;
    auto item = doc.add(QStringLiteral("Bike"));
    // Removal takes the item out and records its id as deleted; both belong to the same undo step.
    doc.step([&] { doc.equipment->removeEquipment(item); });
    EXPECT_FALSE(doc.equipment->findEquipmentWithId(item->uniqueId()));
    EXPECT_EQ(doc.equipment->deletedEquipmentIdsLocal(), QSet<QString>{item->uniqueId()});
    doc.undo.undo();
    EXPECT_EQ(doc.equipment->findEquipmentWithId(item->uniqueId()), item);
    // With the only id taken back, the set is absent again and not merely empty.
    EXPECT_EQ(doc.equipment->deletedEquipmentIdsLocal(), std::nullopt);

    // Undoing the addition removes the item and remembers its id; redo restores the set.
    doc.undo.undo();
    EXPECT_TRUE(doc.equipment->items().empty());
    EXPECT_EQ(doc.equipment->deletedEquipmentIdsLocal(), QSet<QString>{item->uniqueId()});
    // Redoing the addition also takes the id off the deleted ones; otherwise the collection would
    // hold an item it lists as deleted.
    doc.undo.redo();
    EXPECT_EQ(doc.equipment->items().size(), 1u);
    EXPECT_EQ(doc.equipment->deletedEquipmentIdsLocal(), std::nullopt);
}

TEST(KesaEquipment, APeerReplacesHeldItemsAndKeepsTheOthers)
{
    ObservedEquipment doc;
    auto shared = doc.add(QStringLiteral("Shared"));
    auto local = doc.add(QStringLiteral("Local only"));
    // Archiving and reading back gives a second object with the same uniqueId, which is how an
    // item arrives from another device.
    const QByteArray sent = platform::KeyedArchiver::archivedData(platform::Value(shared));
    auto received = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"Equipment"}, sent)->toObject<Equipment>();
    received->setName(QStringLiteral("Shared, newer"));
    doc.step([&] { doc.equipment->addEquipmentFromNetworkSync({received}); });
    EXPECT_EQ(doc.equipment->items().size(), 2u);
    // The received object itself takes the place of the held one; its values are not copied over.
    // A pointer to the old item, such as shared, then refers to an object the collection no longer
    // holds.
    EXPECT_EQ(doc.equipment->findEquipmentWithId(shared->uniqueId()), received);
    EXPECT_EQ(doc.equipment->findEquipmentWithId(local->uniqueId()), local);
    // Replacing an item is not a deletion, so the shared id must not end up among the deleted
    // ones.
    EXPECT_TRUE(doc.equipment->allDeletedEquipmentIds().isEmpty());
}

TEST(KesaEquipment, StoredDeletedIdsNeverNameAHeldItem)
{
    auto equipment = std::make_shared<KesaEquipment>();
    auto item = Equipment::equipmentNamed(QStringLiteral("Bike"));
    equipment->addEquipment(item);
    // Both sets are given the id of an item that is still held, a contradiction that reading the
    // archive has to resolve in favour of the item.
    equipment->setDeletedEquipmentIdsLocal(QSet<QString>{item->uniqueId(), QStringLiteral("gone")});
    equipment->setDeletedEquipmentIdsGlobal(QSet<QString>{item->uniqueId()});
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(equipment));
    const auto copy = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaEquipment"}, data)->toObject<KesaEquipment>();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->items().size(), 1u);
    // The link from an item to its collection has to point at the new collection after reading,
    // not at the one that was archived.
    EXPECT_EQ(copy->items()[0]->kesaEquipment(), copy.get());
    EXPECT_EQ(copy->deletedEquipmentIdsLocal(), QSet<QString>{QStringLiteral("gone")});
    // The global set held nothing but the item's id, so nothing is left of it and it becomes
    // absent. The local one keeps "gone".
    EXPECT_EQ(copy->deletedEquipmentIdsGlobal(), std::nullopt);
    // This collection never ran the type upgrade, yet it reads back as upgraded: an archive
    // written now counts as having converted types.
    EXPECT_TRUE(copy->didUpgradeActivityTypes());
}

TEST(KesaEquipment, TheEquipmentTextNamesKnownItemsInOrder)
{
    KesaEquipment equipment;
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    auto shoe = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    equipment.addEquipment(bike);
    equipment.addEquipment(shoe);
    // The text follows the order of the ids asked for, not the order in which the items were
    // added, and skips an id without an item.
    EXPECT_EQ(equipment.makeEquipmentListForIds({shoe->uniqueId(), QStringLiteral("x"), bike->uniqueId()}),
              QStringLiteral("Shoe, Bike"));
    // When no id is known the result is a null string, so callers can tell "no list" from a list
    // with empty text.
    EXPECT_TRUE(equipment.makeEquipmentListForIds({QStringLiteral("x")}).isNull());
    // The name is matched without regard to case, so "shoe" gives the id of the existing "Shoe"
    // rather than a new item's.
    EXPECT_EQ(equipment.addEquipmentNamed(QStringLiteral("shoe")), shoe->uniqueId());
}

TEST(KesaEquipment, PositionsAndIdsConvertBothWays)
{
    KesaEquipment equipment;
    QStringList ids;
    for (const char* name : {"A", "B", "C"}) {
        auto item = Equipment::equipmentNamed(QString::fromLatin1(name));
        equipment.addEquipment(item);
        ids.append(item->uniqueId());
    }
    const QString a = ids[0], b = ids[1], c = ids[2], unknown = QStringLiteral("unknown");
    struct Case {
        QStringList ids;
        std::vector<size_t> indexes; // ascending, each once
        QStringList back;            // the ids of those positions, in item order
    };
    // The trip through positions loses the order asked for: {c, a} gives positions {0, 2}, which
    // give back {a, c}. Repeated ids collapse into one position and unknown ids disappear.
    const Case cases[] = {
        {{c, a}, {0, 2}, {a, c}},
        {{b, unknown, b}, {1}, {b}},
        {{unknown}, {}, {}},
        {{}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ids.join(u',').toStdString());
        EXPECT_EQ(equipment.indexesOfEquipmentIds(k.ids), k.indexes);
        EXPECT_EQ(equipment.equipmentIdsForIndexes(k.indexes), k.back);
    }
    // Positions are taken in ascending order whatever their order; those beyond the items are skipped.
    EXPECT_EQ(equipment.equipmentIdsForIndexes({2, 0, 2, 9}), (QStringList{a, c}));

    // The index is a copy: removing an item changes the collection's, not the copy; positions follow.
    const QHash<QString, EquipmentPtr> index = equipment.equipmentIndex();
    ASSERT_EQ(index.size(), 3);
    // The item is taken from the copied index, which also keeps it alive once the collection has
    // let go of it.
    equipment.removeEquipment(index.value(b));
    EXPECT_EQ(index.size(), 3);
    EXPECT_EQ(equipment.equipmentIndex().size(), 2);
    // With B gone, C moves up from position 2 to 1. Positions are therefore good only until the
    // next change, while ids stay valid.
    EXPECT_EQ(equipment.indexesOfEquipmentIds({c}), std::vector<size_t>{1});
}

TEST(KesaEquipment, UsedNamesSkipRetiredUnnamedAndRepeatedItems)
{
    KesaEquipment equipment;
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    auto retired = Equipment::equipmentNamed(QStringLiteral("Old Bike"));
    retired->setRetired(true);
    // Two items share the name "Shoe", one has no name and one is retired, so only two different
    // names should come out of five items.
    for (const auto& item : {bike, Equipment::equipmentNamed(QStringLiteral("Shoe")), Equipment::equipmentNamed(QStringLiteral("Shoe")),
                             Equipment::equipmentNamed(QString()), retired})
        equipment.addEquipment(item);
    const QStringList names = equipment.allUsedEquipmentNames();
    // The size is checked apart from the names because comparing as sets would not notice a
    // repeated "Shoe".
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(asSet(names), (QSet<QString>{QStringLiteral("Bike"), QStringLiteral("Shoe")}));
    EXPECT_EQ(equipment.allUsedEquipmentNamesExcept({bike}), QStringList{QStringLiteral("Shoe")});
}

TEST(KesaEquipment, TheGroupTreeRefilesOnlyForTheFieldsItGroupsBy)
{
    ObservedEquipment doc;
    auto bike = doc.add(QStringLiteral("Bike"));
    doc.step([&] { bike->setBrand(QStringLiteral("Alpha")); });
    doc.equipment->makeGroups();
    // The root is fetched once and used after every edit below, so the tree has to be updated in
    // place and not replaced by a new one.
    const ActivityGroupNodePtr tree = doc.equipment->equipmentGroups()->groups();
    const ActivityGroupNodePtr alpha = tree->findNodeOfType(ActivityGroupTypeBrand, QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha);
    const ActivityGroupNodePtr inUse = tree->findNodeOfType(ActivityGroupTypeUsage, QStringLiteral("inuse"));
    ASSERT_TRUE(inUse);

    // Fields the tree does not group by leave every node in place.
    doc.step([&] {
        bike->setName(QStringLiteral("Road Bike"));
        bike->setWeight(8.5);
        bike->setStore(QStringLiteral("Shop"));
    });
    // The comparison is by pointer, so a node that was dropped and made anew would fail even with
    // the same contents. Since alpha still holds the old node, its address cannot be reused by a
    // new one.
    EXPECT_EQ(tree->findNodeOfType(ActivityGroupTypeBrand, QStringLiteral("Alpha")), alpha);
    EXPECT_EQ(tree->findNodeOfType(ActivityGroupTypeUsage, QStringLiteral("inuse")), inUse);

    // A new brand and retiring move the item; the emptied nodes go.
    doc.step([&] { bike->setBrand(QStringLiteral("Beta")); });
    EXPECT_EQ(tree->findNodeOfType(ActivityGroupTypeBrand, QStringLiteral("Alpha")), nullptr);
    EXPECT_TRUE(tree->findNodeOfType(ActivityGroupTypeBrand, QStringLiteral("Beta")));
    doc.step([&] { bike->setRetired(true); });
    EXPECT_EQ(tree->findNodeOfType(ActivityGroupTypeUsage, QStringLiteral("inuse")), nullptr);
    EXPECT_TRUE(tree->findNodeOfType(ActivityGroupTypeUsage, QStringLiteral("notinuse")));
}

TEST(KesaEquipment, ThePartsPicturesStackIntoTheItemsPictureUnlessTheUserChoseOne)
{
    ObservedEquipment doc;
    auto red = doc.add(QStringLiteral("Frame"));
    auto bare = doc.add(QStringLiteral("Chain"));
    auto blue = doc.add(QStringLiteral("Wheel"));
    doc.step([&] {
        red->setPicture(filled(32, 32, Qt::red));
        blue->setPicture(filled(32, 32, Qt::blue));
    });
    // Added after the pictures are set, so the edit of its parts below is what brings the stack
    // about.
    auto bike = doc.add(QStringLiteral("Bike"));

    // Two pictures (the part without one is skipped): a 2 × 2 mosaic filled from the top left.
    doc.step([&] { bike->setPartIds(QStringList{red->uniqueId(), bare->uniqueId(), blue->uniqueId()}); });
    const QImage stack = bike->picture();
    ASSERT_FALSE(stack.isNull());
    // Two pictures still take a square of 2 × 2 cells, with the lower row unused.
    EXPECT_EQ(stack.width(), stack.height());
    // Samples the middle of the two upper cells, away from the borders: in a stack 64 pixels wide
    // these would be (16, 16) and (48, 16).
    EXPECT_EQ(stack.pixelColor(stack.width() / 4, stack.height() / 4), QColor(Qt::red));
    EXPECT_EQ(stack.pixelColor(stack.width() * 3 / 4, stack.height() / 4), QColor(Qt::blue));
    // One step: undo takes back the parts and the picture, redo brings both.
    doc.undo.undo();
    EXPECT_EQ(bike->partIds(), std::nullopt);
    EXPECT_TRUE(bike->picturePng().isEmpty());
    doc.undo.redo();
    EXPECT_EQ(bike->picture().size(), stack.size());

    // Parts without pictures leave the picture as it is; a picture of the user's is never replaced.
    doc.step([&] { bike->setPartIds(QStringList{bare->uniqueId()}); });
    // The picture stacked from the earlier parts stays even though the red and blue parts are no
    // longer listed.
    EXPECT_EQ(bike->picture().size(), stack.size());
    doc.step([&] {
        bike->setPicture(filled(8, 8, Qt::green));
        bike->setUserAssignedPicture(true);
    });
    doc.step([&] { bike->setPartIds(QStringList{red->uniqueId()}); });
    // The frame's picture would fill the top left corner with red, so green at (0, 0) shows that
    // no new stack was made.
    EXPECT_EQ(bike->picture().pixelColor(0, 0), QColor(Qt::green));
}

TEST(KesaEquipment, TheStackOfManyLargePartPicturesStaysSmall)
{
    // Pictures just over the side limit: stacked as they are, three in a row would be three times
    // the limit.
    const QByteArray large = PNGDataRepresentation(filled(Equipment::kMaxPictureSide + 1, Equipment::kMaxPictureSide + 1,
                                                          Qt::darkGray));
    // Nothing observes this collection, so the stack is made by the explicit call further down and
    // not by setting the parts.
    KesaEquipment equipment;
    QStringList ids;
    // Five pictures do not fit into 2 × 2 cells, so the stack needs three cells in a row.
    for (int i = 0; i < 5; ++i) {
        auto part = Equipment::equipmentNamed(QStringLiteral("Part %1").arg(i));
        part->setPicturePng(large);
        equipment.addEquipment(part);
        ids.append(part->uniqueId());
    }
    auto group = Equipment::equipmentNamed(QStringLiteral("Group"));
    group->setPartIds(ids);
    equipment.addEquipment(group);
    equipment.updatePartsPicturesForAllGroupItems();
    const QImage stack = group->picture();
    ASSERT_FALSE(stack.isNull());
    EXPECT_LE(stack.width(), Equipment::kMaxPictureSide);
    // Rounding a third of the side down loses at most 2 pixels over three cells, for example 3 ×
    // 33 = 99 for a side of 100. The lower bound also catches a stack that came out far too small.
    EXPECT_GE(stack.width(), Equipment::kMaxPictureSide - 3); // three cells of a third each
}

TEST(KesaEquipment, ItemsFromOutsideLoseOnlyAPictureBeyondTheLimits)
{
    const QByteArray small = PNGDataRepresentation(filled(16, 16, Qt::red));
    // One row of pixels that is one longer than the permitted number of pixels, so it is only just
    // over the limit.
    const QByteArray huge = PNGDataRepresentation(filled(kKesaMaxPicturePixels + 1, 1, Qt::red));
    const auto itemWith = [](const QString& name, const QByteArray& png) {
        auto item = Equipment::equipmentNamed(name);
        item->setPicturePng(png);
        return item;
    };
    ObservedEquipment doc;
    // A peer's items.
    auto peerSmall = itemWith(QStringLiteral("Peer small"), small);
    auto peerHuge = itemWith(QStringLiteral("Peer huge"), huge);
    doc.step([&] { doc.equipment->addEquipmentFromNetworkSync({peerSmall, peerHuge}); });
    // An imported document's items.
    KesaEquipment imported;
    auto importedSmall = itemWith(QStringLiteral("Imported small"), small);
    // Starts like a PNG but holds no image, so judging the picture by its first bytes would let it
    // through.
    auto importedBroken = itemWith(QStringLiteral("Imported broken"), QByteArray("\x89PNG not really"));
    imported.addEquipment(importedSmall);
    imported.addEquipment(importedBroken);
    QSet<QString> notAdded;
    // The second way in for foreign items. Both ways have to apply the same picture rule, hence
    // one good and one bad picture for each.
    doc.step([&] { doc.equipment->addUniqueItemsFrom(imported, &notAdded); });

    // All four items arrive. A bad picture costs an item only the picture, while its name and
    // other values stay.
    EXPECT_EQ(doc.equipment->items().size(), 4u);
    EXPECT_EQ(peerSmall->picturePng(), small);
    EXPECT_EQ(importedSmall->picturePng(), small);
    EXPECT_TRUE(peerHuge->picturePng().isEmpty());
    EXPECT_TRUE(importedBroken->picturePng().isEmpty());
    EXPECT_EQ(peerHuge->name(), QStringLiteral("Peer huge"));
}

TEST(KesaEquipment, TheTypeUpgradeNamesEveryItemsTypeByItsId)
{
    const auto types = std::make_shared<KesaActivityTypes>();
    KesaEquipment equipment;
    // The collection gets a plain pointer, so the shared pointer in this test has to keep the
    // types alive for as long as they are used.
    equipment.setActivityTypes(types.get());
    struct Case {
        const char* stored;
        const char* expectedId; // nullptr: a type made for the name
    };
    const Case cases[] = {
        {"Mountain Biking", "Mountain Biking"}, // an id
        {"running", "Running"},                 // a name in another case
        {"Underwater Rugby", nullptr},          // a name no type has
        {"", ""},                               // no type at all
    };
    std::vector<EquipmentPtr> items;
    for (const Case& c : cases) {
        auto item = Equipment::equipmentNamed(QString::fromUtf8(c.stored));
        item->setActivityTypeId(QString::fromUtf8(c.stored));
        equipment.addEquipment(item);
        items.push_back(item);
    }
    // A new collection counts as not upgraded; otherwise the call below would leave every type
    // untouched.
    ASSERT_FALSE(equipment.didUpgradeActivityTypes());
    equipment.upgradeActivityTypesIfNecessary();
    for (size_t i = 0; i < items.size(); ++i) {
        if (cases[i].expectedId) {
            EXPECT_EQ(items[i]->activityTypeId(), QString::fromUtf8(cases[i].expectedId)) << cases[i].stored;
        } else {
            // Passing false only looks the type up. It must not create one, or this check would
            // pass even if the upgrade had made nothing.
            const auto made = types->activityTypeForIdOrName(QString::fromUtf8(cases[i].stored), false);
            ASSERT_TRUE(made);
            EXPECT_EQ(items[i]->activityTypeId(), made->uniqueId());
            // The new type takes the stored text as its name and has an id of its own, which is
            // what the item now refers to.
            EXPECT_EQ(made->name(), QString::fromUtf8(cases[i].stored));
        }
    }

    // A collection saved since is never converted again.
    const auto saved = std::make_shared<KesaEquipment>();
    auto kept = Equipment::equipmentNamed(QStringLiteral("Kayak"));
    // No type has this id or name, so an upgrade that ran again would have to make one for it, and
    // the last check would find it.
    kept->setActivityTypeId(QStringLiteral("Kayak Polo"));
    saved->addEquipment(kept);
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(saved));
    const auto read = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaEquipment"}, data)->toObject<KesaEquipment>();
    read->setActivityTypes(types.get());
    read->upgradeActivityTypesIfNecessary();
    EXPECT_EQ(read->items()[0]->activityTypeId(), QStringLiteral("Kayak Polo"));
    EXPECT_FALSE(types->activityTypeForIdOrName(QStringLiteral("Kayak Polo"), false));
}

TEST(KesaEquipment, UsageStatesOfASelectionAndToggling)
{
    const QString item = QStringLiteral("bike");
    ActivityPtr with = ride(), without = ride();
    with->setEquipmentIds(QStringList{item});
    struct Case {
        std::vector<ActivityPtr> activities;
        int state;
    };
    // 0 means no activity of the selection uses the item, 1 means every one does, and 2 means some
    // do. An empty selection counts as 0, not as 1.
    const Case cases[] = {{{}, 0}, {{without}, 0}, {{with}, 1}, {{with, without}, 2}};
    for (const Case& c : cases) EXPECT_EQ(KesaEquipment::usageStateForEquipmentId(item, c.activities), c.state);

    // A mixed selection is first brought to one state: toggling adds the item where it is missing,
    // and only a second toggle takes it off every activity.
    KesaEquipment::toggleEquipmentId(item, {with, without});
    EXPECT_EQ(KesaEquipment::usageStateForEquipmentId(item, {with, without}), 1);
    KesaEquipment::toggleEquipmentId(item, {with, without});
    EXPECT_EQ(KesaEquipment::usageStateForEquipmentId(item, {with, without}), 0);
    EXPECT_FALSE(with->equipmentIds()); // none, not an empty list
}

TEST(KesaEquipment, ARecountThroughADelegateRecordsNothing)
{
    // Counts the calls and applies nothing, so every change seen on the collection would have to
    // come from the recount itself.
    struct Delegate : EquipmentCounterApplyDelegate {
        int calls = 0;
        void equipmentNeedsToApplyValue(Equipment&, const platform::Value&, const QString&) override { ++calls; }
    } delegate;
    ObservedEquipment doc;
    auto item = doc.add(QStringLiteral("Bike"));
    doc.step([&] { item->setDistance(5000.0); });
    // Setting the distance made the collection dirty and left an undo step. Both are cleared so
    // that the checks below see only what the recount does.
    doc.equipment->setIsDirty(false);
    doc.undo.removeAllActions();

    // There is nothing to count from, so the item's 5000 differs from the recounted sum. That
    // difference goes to the delegate once and is not written to the item.
    doc.equipment->resetCountersForItems({item}, {}, &delegate);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_FALSE(doc.undo.canUndo());
    EXPECT_FALSE(doc.equipment->isDirty());

    // Without one the excess becomes the initial amount, and writing it does not shift the counter.
    doc.step([&] { doc.equipment->resetCountersForItems({item}, {}); });
    // The ordinary setter would add the new initial amount to the counter and give 10000. The
    // recount has to leave the counter at 5000.
    EXPECT_EQ(item->initialDistance(), 5000.0);
    EXPECT_EQ(item->distance(), 5000.0);
    doc.undo.undo();
    EXPECT_EQ(item->initialDistance(), std::nullopt);
    EXPECT_EQ(item->distance(), 5000.0);
}

TEST(KesaEquipment, AnUndoStepOutlivingItsCollectionDoesNothing)
{
    platform::UndoManager undo;
    // Without grouping by event, the begin and end calls below alone decide what belongs to the
    // undo step.
    undo.setGroupsByEvent(false);
    auto item = Equipment::equipmentNamed(QStringLiteral("Bike"));
    {
        // The block's shared pointer is the only owner here, so the collection is gone at the
        // closing brace while the manager and the item live on.
        auto equipment = std::make_shared<KesaEquipment>();
        equipment->setUndoManager(&undo);
        equipment->startObservingData();
        undo.beginUndoGrouping();
        equipment->addEquipment(item);
        item->setName(QStringLiteral("Racer"));
        undo.endUndoGrouping();
    }
    // The recorded step is still there after the collection has gone, so undo really runs it and
    // is not just called on an empty history.
    ASSERT_TRUE(undo.canUndo());
    undo.undo(); // no step touches the gone collection or puts values back for it
    EXPECT_EQ(item->name(), QStringLiteral("Racer"));
    // The item outlives its collection, so its link back has to be cleared and not left pointing
    // at a destroyed object.
    EXPECT_EQ(item->kesaEquipment(), nullptr);
}

} // namespace
