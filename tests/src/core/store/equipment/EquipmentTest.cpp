/*
 * Checks a piece of equipment on its own: the counters it gathers from activities, recounting
 * them, maintenance checks, texts, pictures and the archive. The counter tests feed it activities
 * from activityWith(), which last 600 seconds each, so the expected totals can be worked out by
 * hand. A recount either changes the item or hands the new values to a delegate, and one test
 * compares the two ways. The archive tests write an item and read it back, or build an older
 * archive key by key.
 */
#include "src/core/store/equipment/Equipment.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaResources.h"
#include "src/core/units/Units.h"
#include "src/core/store/equipment/EquipmentTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace equipmenttest;

namespace {

// Date and duration are fixed; an amount left out stays absent, which is not the same as 0. One
// activity therefore adds 600 seconds and one use, whatever its distance.
ActivityPtr activityWith(std::optional<double> distance, std::optional<double> ascent = std::nullopt,
                         std::optional<double> descent = std::nullopt)
{
    ActivityPtr activity = Activity::activity();
    activity->setDate(platform::Date(700000000.0));
    activity->setDistance(distance);
    activity->setDuration(600.0);
    activity->setAscent(ascent);
    activity->setDescent(descent);
    return activity;
}

TEST(Equipment, CountingOutNeverDrivesACounterBelowZero)
{
    Equipment item;
    item.setDistance(3000.0);
    // The factor -1 takes an activity out again. 3000 - 5000 would be -2000 and is held at 0;
    // duration and uses, which had nothing to give, also end at 0.
    item.takeNoteOfActivity(*activityWith(5000.0), -1);
    EXPECT_EQ(item.distance(), 0.0);
    EXPECT_EQ(item.duration(), 0.0);
    EXPECT_EQ(item.usageCount(), 0);
}

TEST(Equipment, DescentIsCountedAsAPositiveAmountWhateverItsSign)
{
    Equipment item;
    // Amounts are added without their sign: 120 + 30 gives 150. Counting out must drop the sign in
    // the same way, so taking out -30 leaves 120 and not 180.
    item.takeNoteOfActivity(*activityWith(1000.0, 80.0, -120.0));
    item.takeNoteOfActivity(*activityWith(1000.0, 0.0, 30.0));
    EXPECT_EQ(item.descent(), 150.0);
    EXPECT_EQ(item.ascent(), 80.0);
    item.takeNoteOfActivity(*activityWith(1000.0, 0.0, -30.0), -1);
    EXPECT_EQ(item.descent(), 120.0);
}

TEST(Equipment, AZeroDistanceLeavesTheCounterAloneButStillCountsAUse)
{
    Equipment item;
    // A notice would arrive even if the distance were set to the value it already has, so a count
    // of 0 shows that it was not set at all. The counter is destroyed before the item, hence the
    // observer is removed at the end.
    int distanceNotices = 0;
    const auto token = item.addObserver([&](auto&&...) { ++distanceNotices; }, QStringLiteral("distance"));
    item.takeNoteOfActivity(*activityWith(0.0));
    item.takeNoteOfActivity(*activityWith(std::nullopt));
    EXPECT_EQ(distanceNotices, 0);
    EXPECT_EQ(item.usageCount(), 2);
    item.removeObserver(token.get());
}

TEST(Equipment, AnUmbrellaItemIsNeverCounted)
{
    Equipment item;
    item.setIsUmbrellaItem(true);
    // Cleared first, so that a date taken over from the activity would show.
    item.setDate(std::nullopt);
    item.takeNoteOfActivity(*activityWith(1000.0));
    EXPECT_EQ(item.distance(), std::nullopt);
    EXPECT_EQ(item.date(), std::nullopt);
}

TEST(Equipment, ARecountTurnsExcessIntoAnInitialAmount)
{
    auto activity = activityWith(1000.0);
    auto item = std::make_shared<Equipment>();
    // An activity names its equipment by id, and the recount goes by these ids; without this line
    // the activity would not count for the item.
    activity->setEquipmentIds(QStringList{item->uniqueId()});
    item->setDistance(13700.0); // 12.7 km more than its one activity
    item->setUsageCount(1);
    item->setDuration(600.004); // within the tolerance
    // The activity explains 1000 of the 13700, so the remaining 12700 becomes the initial distance
    // and the counter stays. The duration is off by 0.004 from 600, which is treated as equal: no
    // initial amount arises and the counter is not even corrected.
    item->resetCountersUsingAssignedActivitiesFrom({activity});
    EXPECT_EQ(item->initialDistance(), 12700.0);
    EXPECT_EQ(item->distance(), 13700.0);
    EXPECT_EQ(item->initialDuration(), std::nullopt);
    EXPECT_EQ(item->duration(), 600.004);

    // With an initial amount present the counter becomes initial amount + activities.
    item->setDistance(99999.0);
    // 12700 + 1000 gives 13700 again. The 99999 is overwritten instead of being taken as further
    // excess, because an initial amount now exists.
    item->resetCountersUsingAssignedActivitiesFrom({activity});
    EXPECT_EQ(item->distance(), 13700.0);
}

// Keeps what a recount hands over.
struct RecordingApplyDelegate : EquipmentCounterApplyDelegate {
    std::vector<std::pair<QString, platform::Value>> values;
    // Stores the values in the order of the calls, and the test compares that order too. Nothing
    // is written to the item.
    void equipmentNeedsToApplyValue(Equipment&, const platform::Value& value, const QString& key) override
    {
        values.emplace_back(key, value);
    }
};

TEST(Equipment, ARecountWithADelegateHandsItTheValuesAndLeavesTheItem)
{
    auto activity = activityWith(1000.0);
    // Two identical items: one recounted as usual, one through a delegate.
    const auto makeItem = [&] {
        // Each counter takes a different path through the recount, so one item covers all of them.
        // The activity brings 1000 of distance, 600 seconds and one use, but neither ascent nor
        // descent.
        auto item = std::make_shared<Equipment>();
        item->setDistance(13700.0);       // excess, no initial amount: becomes the initial amount
        item->setInitialDuration(60.0);   // initial amount present: the counter is recounted
        item->setDuration(5.0);
        item->setUsageCount(3);           // two uses before the item was recorded
        item->setAscent(0.004);           // within the tolerance: untouched
        item->setInitialDescent(0.0);     // an initial amount of 0 and no activity descent:
        item->setDescent(50.0);           // nothing counts it, so it is cleared
        return item;
    };
    const auto plain = makeItem();
    const auto delegated = makeItem();
    // Both items are assigned to the same activity, so any difference between them can come only
    // from the delegate.
    activity->setEquipmentIds(QStringList{plain->uniqueId(), delegated->uniqueId()});

    plain->resetCountersUsingAssignedActivitiesFrom({activity});
    RecordingApplyDelegate delegate;
    delegated->resetCountersUsingAssignedActivitiesFrom({activity}, &delegate);

    // The item recounted through the delegate still has its old values; applying them is left to
    // the delegate.
    EXPECT_EQ(delegated->initialDistance(), std::nullopt);
    EXPECT_EQ(delegated->duration(), 5.0);
    EXPECT_EQ(delegated->descent(), 50.0);
    using Entry = std::pair<QString, platform::Value>;
    // Distance 13700 - 1000 leaves 12700 as initial amount, the duration becomes 60 + 600 = 660,
    // and uses 3 - 1 leave 2. The null value for the descent means that the counter is to be
    // cleared. The ascent is missing because 0.004 lies within the tolerance.
    const std::vector<Entry> expected{{"initialDistance", platform::Value(int64_t(12700))},
                                      {"duration", platform::Value(660.0)},
                                      {"initialUsageCount", platform::Value(int64_t(2))},
                                      {"descent", platform::Value()}};
    EXPECT_EQ(delegate.values, expected);
    // What the delegate received is exactly what the recount without one set.
    for (const auto& [key, value] : delegate.values) delegated->setValueForKey(value, key);
    // After the values are applied by key, every counter and initial amount must match the plain
    // recount, including those the delegate was not told about.
    for (const QString& key : Equipment::counterKeys() + Equipment::initialCounterKeys())
        EXPECT_EQ(delegated->valueForKey(key), plain->valueForKey(key)) << qPrintable(key);
}

TEST(Equipment, UsageAndExpirationThresholds)
{
    Equipment item;
    // A new check of this type starts with a limit of 10. The limit itself counts as reached: 9
    // uses do not fire it, 10 do.
    auto usages = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages);
    EXPECT_EQ(usages->value().toInt(), 10);
    item.setUsageCount(9);
    EXPECT_FALSE(item.maintenanceCheckSatisfiesFiringCriteria(*usages));
    item.setUsageCount(10);
    EXPECT_TRUE(item.maintenanceCheckSatisfiesFiringCriteria(*usages));

    auto expiration = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckExpiration);
    // The limit of this type is a moment and not an amount, so it is set relative to the test
    // clock: an hour ahead does not fire, a second ago does.
    expiration->setValue(platform::Value(testsupport::WallClock::now().dateByAddingTimeInterval(3600)));
    EXPECT_FALSE(item.maintenanceCheckSatisfiesFiringCriteria(*expiration));
    expiration->setValue(platform::Value(testsupport::WallClock::now().dateByAddingTimeInterval(-1)));
    EXPECT_TRUE(item.maintenanceCheckSatisfiesFiringCriteria(*expiration));

    auto duration = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckDuration);
    EXPECT_EQ(duration->value().toDouble(), 18000.0);
    // Marked as fired first, so that the change of type has something to clear. The limit of 18000
    // seconds, five hours, would make no sense as a distance, so it goes back to 0 as well.
    duration->setFired(true);
    duration->setType(MaintenanceCheckMileage);
    EXPECT_EQ(duration->value().toDouble(), 0.0);
    EXPECT_FALSE(duration->fired());
}

// Notes are kept as read: a styled text, a plain text from older files, nothing, or (in a damaged
// file) something else; the plain form is the text alone and empty for anything but a text.
TEST(Equipment, PlainNotesOfEveryStoredForm)
{
    // The number stands for the damaged case: it must give an empty text and not "12.5".
    const struct {
        const char* name;
        platform::Value notes;
        QString expected;
    } cases[] = {
        {"none", platform::Value(), QString()},
        {"styled", platform::Value(std::make_shared<platform::AttributedString>(QStringLiteral("Chain waxed"))),
         QStringLiteral("Chain waxed")},
        {"plain", platform::Value(QStringLiteral("New cleats")), QStringLiteral("New cleats")},
        {"number", platform::Value(12.5), QString()},
    };
    for (const auto& c : cases) {
        // Names the failing row in the test output, as all rows share the same check.
        SCOPED_TRACE(c.name);
        Equipment item;
        item.setNotes(c.notes);
        EXPECT_EQ(item.plainNotes(), c.expected);
    }
}

TEST(Equipment, TextsOfNameBrandAndTags)
{
    Equipment item;
    item.setBrand(QStringLiteral("Acme"));
    // With no name set, the brand stands alone, without a separator in front.
    EXPECT_EQ(item.nameAndBrand(), QStringLiteral("Acme"));
    Equipment a, b;
    // Two items without name and brand compare as equal, and such an item sorts before one that
    // has a brand.
    EXPECT_EQ(a.nameAndBrandSortComparator(b), 0);
    EXPECT_LT(a.nameAndBrandSortComparator(item), 0);

    // The list is split at commas, the parts are trimmed, and blank parts are dropped, including
    // the trailing line break.
    item.setTagList(QStringLiteral(" road ,, race ,\n"));
    EXPECT_EQ(item.tags(), (QStringList{QStringLiteral("road"), QStringLiteral("race")}));
    item.setTagList(QStringLiteral(" , ,"));
    // A list of nothing but blanks gives no tags at all, not an empty list, so callers have a
    // single form of "none" to test for.
    EXPECT_EQ(item.tags(), std::nullopt);

    const QString only = QStringLiteral("P");
    // The first call adds the part and the second removes it; with the last part gone the list is
    // absent again and not empty.
    item.togglePartId(only);
    item.togglePartId(only);
    EXPECT_EQ(item.partIds(), std::nullopt);
}

TEST(Equipment, TheArchiveKeepsFieldsAndChecks)
{
    auto item = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    item->setWeight(0.3);
    item->setUsageCount(4);
    item->setInitialDistance(1000.0);
    item->setRetired(true);
    item->setTags(QStringList{QStringLiteral("road")});
    item->setIsUmbrellaItem(true);
    auto check = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages);
    check->setMessage(QStringLiteral("New shoes"));
    // Added before archiving, so the check travels inside the item's archive.
    item->undoableAddMaintenanceCheck(check);

    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(item));
    const auto read = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"Equipment"}, data);
    ASSERT_TRUE(read);
    const auto copy = read->toObject<Equipment>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->uniqueId(), item->uniqueId());
    EXPECT_EQ(copy->name(), QStringLiteral("Shoe"));
    EXPECT_EQ(copy->weight(), 0.3);
    EXPECT_EQ(copy->usageCount(), 4);
    EXPECT_EQ(copy->initialDistance(), 1000.0);
    EXPECT_TRUE(copy->isRetired());
    EXPECT_TRUE(copy->isUmbrellaItem());
    EXPECT_EQ(copy->tags(), item->tags());
    EXPECT_EQ(copy->date(), item->date());
    ASSERT_EQ(copy->maintenanceChecks().size(), 1u);
    // The owner is a plain pointer to the item that holds the check. It must lead to the item just
    // read, so reading has to set it again.
    EXPECT_EQ(copy->maintenanceChecks()[0]->owner(), copy.get());
    EXPECT_EQ(copy->maintenanceChecks()[0]->message(), QStringLiteral("New shoes"));
    EXPECT_EQ(copy->maintenanceChecks()[0]->value().toInt(), 10);
}

TEST(Equipment, OlderArchivesGiveTheirPictureAndTypeNameAndAreWrittenInTodaysForm)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // Gives null both when nothing can be read and when the object is not an Equipment, so a
    // caller needs one test.
    const auto decode = [](const QByteArray& data) {
        const auto read = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"Equipment"}, data);
        return read ? read->toObject<Equipment>() : nullptr;
    };

    // An item of an older version: the picture as image bytes under "picture", the activity type
    // by name under "activityType", no checks.
    platform::KeyedArchiver old;
    old.encodeObject(platform::Value(QStringLiteral("Old Bike")), u"name");
    old.encodeObject(platform::Value(PNGDataRepresentation(image)), u"picture");
    old.encodeObject(platform::Value(QStringLiteral("Mountain Biking")), u"activityType");
    // The archive is closed before its bytes are taken; the keys above are all it holds, without a
    // root object, which is why initWithCoder is called directly.
    old.finishEncoding();
    auto item = std::make_shared<Equipment>();
    {
        // The coder is gone at the end of this block, so the checks below see an item that has
        // taken over all it needs.
        platform::KeyedUnarchiver coder(old.encodedData());
        ASSERT_TRUE(item->initWithCoder(coder));
    }
    EXPECT_EQ(item->name(), QStringLiteral("Old Bike"));
    EXPECT_EQ(item->picture().size(), QSize(6, 4));
    // The old type name is carried over unchanged as the id.
    EXPECT_EQ(item->activityTypeId(), QStringLiteral("Mountain Biking"));
    // The old archive has no id, so the item must have one of its own after reading; activities
    // refer to equipment by it.
    EXPECT_FALSE(item->uniqueId().isEmpty());
    item->undoableAddMaintenanceCheck(MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages));
    EXPECT_EQ(item->maintenanceChecks().size(), 1u);

    // Written back, the picture is PNG bytes under "picture_png" and reads the same.
    const QByteArray written = platform::KeyedArchiver::archivedData(platform::Value(item));
    const auto again = decode(written);
    ASSERT_TRUE(again);
    // The bytes are compared, not just the pixels: writing and reading again must not alter the
    // stored picture.
    EXPECT_EQ(again->picturePng(), item->picturePng());
    EXPECT_EQ(again->picture().pixelColor(0, 0), QColor(Qt::green));

    // A picture of a form that cannot be read is dropped and the rest of the item kept.
    platform::KeyedArchiver unreadable;
    unreadable.encodeObject(platform::Value(QStringLiteral("Kept")), u"name");
    unreadable.encodeObject(platform::Value(QByteArray("not an image")), u"picture");
    unreadable.finishEncoding();
    Equipment other;
    platform::KeyedUnarchiver coder(unreadable.encodedData());
    // Reading still reports success, since a picture that cannot be decoded is no reason to lose
    // the item.
    ASSERT_TRUE(other.initWithCoder(coder));
    EXPECT_EQ(other.name(), QStringLiteral("Kept"));
    EXPECT_TRUE(other.picturePng().isEmpty());
}

TEST(Equipment, APictureIsStoredReducedAndANullImageRemovesIt)
{
    Equipment item;
    QImage wide(3000, 1500, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    item.setPicture(wide);
    // The longer side is brought down to the limit and the shape is kept: 3000 by 1500 is two to
    // one, so the height is half the limit.
    EXPECT_EQ(item.picture().size(), QSize(Equipment::kMaxPictureSide, Equipment::kMaxPictureSide / 2));
    item.setPicture(QImage());
    // Both forms are checked, the stored bytes and the image read from them, so no earlier picture
    // can linger in either.
    EXPECT_TRUE(item.picturePng().isEmpty());
    EXPECT_TRUE(item.picture().isNull());
}

TEST(Equipment, WithoutAPictureTheApplicationsPlaceholderStandsIn)
{
    Equipment item;
    const QImage placeholder = item.pictureOrPlaceHolder();
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(placeholder, KesaResources::imageNamed(QStringLiteral("pl_equipment")));
    EXPECT_TRUE(item.picturePng().isEmpty()); // shown, not stored

    QImage own(4, 4, QImage::Format_ARGB32);
    own.fill(Qt::green);
    item.setPicture(own);
    // The item's own picture now takes precedence over the placeholder, and at 4 by 4 it is below
    // the limit and keeps its size.
    EXPECT_EQ(item.pictureOrPlaceHolder().size(), QSize(4, 4));
    EXPECT_TRUE(item.subitems().empty());
}

TEST(Equipment, TheDisplayMetricsShowTheItemsCountersWithAPositiveDescent)
{
    Equipment item;
    item.setName(QStringLiteral("Bike"));
    // 12345 metres are shown as 12.35 km, rounded to two decimals, and the descent of -250 appears
    // as 250 m.
    item.takeNoteOfActivity(*activityWith(12345.0, 300.0, -250.0));
    KesaDataMetrics metrics{kUnitOptionsAllMetric};
    metrics.updateForEquipment(item);
    // A hair space stands between number and unit; an ordinary space in the expected text would
    // make the comparison fail.
    const QString hs = QStringLiteral("\u200A");
    EXPECT_EQ(metrics.metric("name"), QStringLiteral("Bike"));
    EXPECT_EQ(metrics.metric("distance"), "12.35" + hs + "km");
    EXPECT_EQ(metrics.metric("usageCount"), QStringLiteral("1x"));
    EXPECT_EQ(metrics.metric("descent"), "250" + hs + "m");
}

} // namespace
