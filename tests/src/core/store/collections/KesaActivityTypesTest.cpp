/*
 * Checks the activity type collection and its types by building them, changing them and comparing
 * what they then report. The helpers at the top carry the work. One pair sends a collection
 * through the keyed archiver and back, or builds an archive by hand with chosen keys left out, and
 * a fixture connects a collection to an undo manager. The tests start from the built-in types, so
 * counts such as 104 types and 17 pace ids recur and must change together when a built-in type is
 * added. A type reaches its collection through its owner pointer, which is why several tests check
 * that pointer after reading, copying, undoing or moving a type.
 */
#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "BRFramework/BRArchivedFileWrappers.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/model/Activity.h"
#include "support/GoldenArchive.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Reduces types to their ids in order, so that two collections with different type objects can be
// compared by content and sequence in one expectation.
QStringList typeIdsOf(const std::vector<KesaActivityTypePtr>& types)
{
    QStringList ids;
    for (const KesaActivityTypePtr& type : types) ids << type->uniqueId();
    return ids;
}

// The collection archived as the root object and read back.
KesaActivityTypesPtr roundTrip(const KesaActivityTypes& types)
{
    // The collection must already be held by a shared pointer, because shared_from_this throws
    // std::bad_weak_ptr otherwise. Callers therefore use make_shared rather than a collection on
    // the stack. The const cast is needed because the archiver's value takes a pointer to a
    // non-const object.
    const QByteArray data =
        platform::KeyedArchiver::archivedData(platform::Value(std::const_pointer_cast<platform::Object>(types.shared_from_this())),
                                              u"activityTypes");
    // The key has to match the one given when archiving, and the class list names the class
    // expected at the root. A failed read gives a null pointer, so callers assert on the result
    // before using it.
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaActivityTypes"}, data, u"activityTypes");
    return value ? value->toObject<KesaActivityTypes>() : nullptr;
}

// A collection read from an archive whose top-level keys are written by `write` (to make archives
// of older versions, which lack some keys).
KesaActivityTypesPtr readArchive(const std::function<void(platform::KeyedArchiver&)>& write)
{
    platform::KeyedArchiver archiver;
    write(archiver);
    // Encoding has to be finished before the data is taken, and the unarchiver then reads that
    // completed data.
    archiver.finishEncoding();
    platform::KeyedUnarchiver coder(archiver.encodedData());
    auto types = std::make_shared<KesaActivityTypes>();
    // A non-void function cannot use ASSERT_TRUE, so a failed read is recorded here and the
    // collection is still returned for the caller's own checks.
    EXPECT_TRUE(types->initWithCoder(coder));
    return types;
}

// Packs the types as the array that the tests store under the "items" key, keeping their order,
// which the reading tests rely on when they index into the result.
platform::Value itemsValue(const std::vector<KesaActivityTypePtr>& types)
{
    platform::ValueArray items;
    for (const KesaActivityTypePtr& type : types) items.emplace_back(platform::ObjectPtr(type));
    return platform::Value(std::move(items));
}

// A document collection: observing, with an undo manager that groups only explicitly.
struct ObservedTypes {
    // Declared before the collection so that it is destroyed after it: the collection is given a
    // plain pointer to this manager.
    platform::UndoManager undo;
    KesaActivityTypesPtr types = std::make_shared<KesaActivityTypes>();
    ObservedTypes()
    {
        // With automatic grouping off, a recorded change needs a group that is already open. Tests
        // therefore make undoable changes inside step().
        undo.setGroupsByEvent(false);
        types->setUndoManager(&undo);
        types->startObservingData();
    }
    ~ObservedTypes() { types->stopObservingData(); }
    // Runs the callable inside one undo group, so everything it changes is taken back by a single
    // undo() call. Two step() calls need two undo() calls.
    template <class F> void step(F&& f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
};

} // namespace

// Pins the order and the stored keys of the built-in types. Position matters to other tests:
// indexes 0 to 71 are the base set, 72 to 102 the later additions and 103 is "Other".
TEST(KesaActivityTypes, ANewCollectionHoldsTheBuiltInTypesWithOtherLastAndThePaceIds)
{
    KesaActivityTypes types;
    // Asserted rather than expected, since the fixed indexes below would run past the end of a
    // shorter list.
    ASSERT_EQ(types.items().size(), 104u);
    EXPECT_EQ(types.items().front()->uniqueId(), s("Biking"));
    EXPECT_EQ(types.items().back()->uniqueId(), s("Other"));
    EXPECT_EQ(types.items()[72]->uniqueId(), s("Aerobics"));
    EXPECT_EQ(types.items()[102]->uniqueId(), s("Crossfit"));
    EXPECT_EQ(types.idsOfTypesUsingPace().size(), 17);
    for (const char* id : {"Running", "Swimming", "Orienteering", "Track and Field", "Soccer"})
        EXPECT_TRUE(types.usesPaceForActivityType(s(id))) << id;
    EXPECT_FALSE(types.usesPaceForActivityType(s("Biking")));
    EXPECT_FALSE(types.usesPaceForActivityType(QString()));
    // With no default chosen, the collection answers with its placeholder object instead of null,
    // so callers always have a type to ask. The placeholder is inactive and is named "None".
    EXPECT_EQ(types.defaultActivityType(), types.nullPlaceholder());
    EXPECT_EQ(types.nullPlaceholder()->name(), s("None"));
    EXPECT_FALSE(types.nullPlaceholder()->active());
    EXPECT_EQ(types.swimmingActivityTypeId(), s("Swimming"));

    const KesaActivityTypePtr mtb = types.activityTypeForId(s("Mountain Biking"));
    ASSERT_TRUE(mtb);
    EXPECT_EQ(mtb->name(), s("Mountain Biking"));
    EXPECT_EQ(mtb->imageName(), s("atb_mountainbiking"));
    EXPECT_EQ(mtb->category(), s("AC:Biking"));
    EXPECT_EQ(mtb->intensityAssignment(), KesaIntensityAssignmentPower);
    EXPECT_EQ(mtb->activityPartName(), s("AT:PN:BIKING:Lap"));
    EXPECT_EQ(mtb->exerciseName(), s("AT:EN:BIKING:Description"));
    // A word the type does not have is null, and the matching has... question is then false.
    // Biking types have a lap and a description but no group, counted units or active flag.
    EXPECT_TRUE(mtb->exerciseIsActiveName().isNull());
    EXPECT_TRUE(mtb->exerciseCountedUnitsName().isNull());
    EXPECT_FALSE(mtb->hasExerciseGroup());
    EXPECT_EQ(types.activityTypeForId(s("Hang-Gliding"))->imageName(), s("atb_hanggliding"));

    const KesaActivityTypePtr swim = types.activityTypeForId(s("Swimming"));
    EXPECT_EQ(swim->intensityAssignment(), KesaIntensityAssignmentSwimPace);
    EXPECT_TRUE(swim->isSwimmingActivity());
    // Swimming counts as a running activity here as well as a swimming one, so the two questions
    // do not exclude each other.
    EXPECT_TRUE(swim->isRunningActivity());
    EXPECT_TRUE(swim->hasParts() && swim->hasExercise() && swim->hasExerciseGroup() && swim->hasExerciseCountedUnits() &&
                swim->hasExerciseIsActiveFlag());
    EXPECT_EQ(types.intensityAssignmentForId(s("Running")), KesaIntensityAssignmentTrimp);
    // An unknown id gives 0 instead of failing.
    EXPECT_EQ(types.intensityAssignmentForId(s("no such type")), 0);

    for (const char* id : {"Sailing", "Power Boating", "Fishing"}) EXPECT_TRUE(types.activityTypeForId(s(id))->usesNauticalUnits()) << id;
    EXPECT_FALSE(types.activityTypeForId(s("Flying"))->usesNauticalUnits());
    EXPECT_EQ(types.activityTypeForId(s("Golfing"))->exerciseGroupName(), s("AT:IN:GOLF:Round"));
    EXPECT_TRUE(types.activityTypeForId(s("Basketball"))->exerciseGroupName().isNull());
}

// Guards against a built-in type whose key has no entry in the text table. Names, categories and
// exercise words are stored as keys, and a missing entry would put the raw key on screen.
TEST(KesaActivityTypes, EveryBuiltInTypeHasATextAColourAndItsWordsHaveTexts)
{
    const auto table = platform::TextTable::named(s("Localizable"));
    KesaActivityTypes types;
    for (const KesaActivityTypePtr& type : types.items()) {
        EXPECT_TRUE(table->contains(type->name())) << qPrintable(type->name());
        EXPECT_TRUE(table->contains(type->category())) << qPrintable(type->category());
        EXPECT_TRUE(type->storedColor().has_value()) << qPrintable(type->name());
        // Null words are skipped because they mean that the type lacks that part. A word that is
        // present must be a key of the table.
        for (const QString& word : {type->activityPartName(), type->exerciseName(), type->exerciseGroupName(),
                                    type->exerciseCountedUnitsName(), type->exerciseIsActiveName()})
            if (!word.isNull()) { EXPECT_TRUE(table->contains(word)) << qPrintable(word); }
        EXPECT_FALSE(type->localizedName().isEmpty());
        const auto image = type->imageWithColor(platform::Color::calibratedWhite(0), QSize(16, 16));
        EXPECT_TRUE(image && !image->isNull()) << qPrintable(type->imageName());
    }
    for (const auto& [value, title] : types.availableIntensityAssignments()) EXPECT_FALSE(title.isEmpty()) << value;
    // A name that is no key (the user's own) shows unchanged, never as an empty label.
    KesaActivityType own(nullptr, QString(), s("Kettlebell Swings"), QString(), std::nullopt, s("My Category"),
                         KesaIntensityAssignmentNone, false);
    EXPECT_EQ(own.localizedName(), s("Kettlebell Swings"));
    EXPECT_EQ(own.localizedCategory(), s("My Category"));
    // The type was made with a null id and got one of its own: 36 characters is the length of a
    // UUID text, 32 digits and 4 hyphens.
    EXPECT_EQ(own.uniqueId().size(), 36);
}

// A stored colour wins, then the default of the category, then no colour at all. The type starts
// with no stored colour and takes yellow from "AC:Ball Game". Moving it to the unknown category
// "Mine" leaves it without a colour until red is stored.
TEST(KesaActivityTypes, ColourFallsBackToTheCategoryDefault)
{
    KesaActivityType ball(nullptr, s("x"), s("x"), QString(), std::nullopt, s("AC:Ball Game"), KesaIntensityAssignmentNone,
                          false);
    EXPECT_EQ(ball.color(), BRColors::yellowColor());
    ball.setCategory(s("Mine"));
    EXPECT_FALSE(ball.color());
    ball.setColor(BRColors::redColor());
    EXPECT_EQ(ball.color(), BRColors::redColor());
    EXPECT_EQ(KesaActivityType::defaultColorForCategory(s("AC:Misc")), BRColors::brownColor());
}

// A word has two sources, the built-in key and the user's own text, and a flag bit tells whether
// the user's text applies. The flag is what lets a null text mean "no such word" instead of "not
// edited".
TEST(KesaActivityTypes, WordsAndCountersFollowTheirFlags)
{
    KesaActivityTypes types;
    const KesaActivityTypePtr run = types.activityTypeForId(s("Running"));
    EXPECT_TRUE(run->hasExercise());
    // Setting the text also sets its flag, even when the text is null, so the built-in word no
    // longer shows through.
    run->setLocalizedExerciseName(QString());
    EXPECT_FALSE(run->hasExercise()) << "flag 2 set with a null text hides the key's word";
    EXPECT_TRUE(run->hasLocalizedNameFlagSet(KesaActivityType::ExerciseNameFlag));
    run->setLocalizedActivityPartName(s("Loop"));
    EXPECT_EQ(run->localizedActivityPartName(), s("Loop"));

    EXPECT_FALSE(run->usageCounterTotal());
    run->increaseActivityUsageCounterBy(2);
    run->increaseEquipmentUsageCounterBy(1);
    EXPECT_EQ(run->usageCounterTotal(), 3);
    // The sum is now 2 + 1 - 5 = -2, and the total reads as none instead of as a negative number.
    run->increaseActivityUsageCounterBy(-5);
    EXPECT_FALSE(run->usageCounterTotal());
    // Running is still found through its equipment count of 1, although its total reads as none.
    // The arguments choose which uses are considered, and with them swapped the list is empty.
    EXPECT_EQ(typeIdsOf(types.usedTypesInActivities(false, true)), QStringList{s("Running")});
    EXPECT_TRUE(types.usedTypesInActivities(true, false).empty());
}

TEST(KesaActivityTypes, ArchiveRoundTripKeepsTypesDefaultAndPaceSet)
{
    // Held by a shared pointer because roundTrip() needs shared_from_this. The reference below
    // only shortens the calls.
    auto shared = std::make_shared<KesaActivityTypes>();
    KesaActivityTypes& types = *shared;
    const KesaActivityTypePtr own = types.addNewType();
    own->setLocalizedExerciseGroupName(s("Block"));
    own->setImage(QImage(8, 8, QImage::Format_ARGB32));
    // Toggling adds an id that is not yet in the pace set, so the 17 built-in ids become the 18
    // expected after reading.
    types.toggleUsesPaceForActivityType(own->uniqueId());

    // The placeholder default is stored as no id and read back as the placeholder.
    auto read = roundTrip(types);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->defaultActivityType(), read->nullPlaceholder());
    EXPECT_EQ(typeIdsOf(read->items()), typeIdsOf(types.items()));
    const KesaActivityTypePtr readOwn = read->activityTypeForId(own->uniqueId());
    ASSERT_TRUE(readOwn);
    // The owner is not the old collection but the one just read. Without this link a read type
    // could not answer questions that go through its collection, such as isDefault().
    EXPECT_EQ(readOwn->owner(), read.get());
    EXPECT_EQ(readOwn->localizedExerciseGroupName(), s("Block"));
    EXPECT_EQ(readOwn->image().size(), QSize(8, 8));
    EXPECT_EQ(readOwn->color(), own->color());
    EXPECT_TRUE(read->usesPaceForActivityType(own->uniqueId()));
    EXPECT_EQ(read->idsOfTypesUsingPace().size(), 18);

    own->setIsDefault(true);
    EXPECT_TRUE(own->isDefault());
    read = roundTrip(types);
    // The default is compared with the type found by id inside the read collection, because
    // reading makes new objects and the original pointer would never match.
    EXPECT_EQ(read->defaultActivityType(), read->activityTypeForId(own->uniqueId()));
}

// Compares the archived form of single types with a stored file, so an accidental change of a key,
// a value type or a default shows up as a difference. The two user types are given fixed ids,
// since a null id would be replaced by a new one on each run and the archive would never be the
// same twice.
TEST(KesaActivityTypes, TypesArchiveAsTheGoldenFile)
{
    using Named = std::pair<QString, KesaActivityTypePtr>;
    std::vector<Named> objects;
    KesaActivityTypes builtIn;
    // The prefix keeps the names of the built-in entries apart from the "own" and "bare" entries
    // added below.
    for (const KesaActivityTypePtr& type : builtIn.items()) objects.emplace_back(QStringLiteral("builtIn/") + type->uniqueId(), type);

    // A user's type with every stored value away from its default.
    auto own = std::make_shared<KesaActivityType>(nullptr, s("2F1C0D3E-0000-4000-8000-000000000001"), s("Canicross"),
                                                  s("atb_running"), platform::Color::calibratedRGB(0.25, 0.5, 0.75),
                                                  s("AC:Running"), KesaIntensityAssignmentTrimp, true);
    // The length is given explicitly because a constructor that looks for the terminator would
    // stop at the NUL. The 30 bytes are the first byte, 27 characters of text, the NUL and the
    // final A. The bytes are no real picture, so the test also needs them to be stored without
    // decoding.
    own->setImagePng(QByteArray("\x89PNG not decoded when stored\0A", 30)); // a NUL inside, as pictures have
    own->setActive(false);
    own->setActivityPartName(s("AT:PN:RUNNING:Lap"));
    own->setExerciseName(s("AT:EN:RUNNING:Description"));
    own->setExerciseGroupName(s("AT:EGN:Group"));
    own->setExerciseCountedUnitsName(s("AT:ECUN:Reps"));
    own->setExerciseIsActiveName(s("AT:EIAN:Active"));
    own->setLocalizedActivityPartName(s("Leg"));
    own->setLocalizedExerciseName(s("Drill"));
    own->setLocalizedExerciseGroupName(s("Block"));
    own->setLocalizedExerciseCountedUnitsName(s("Pulls"));
    own->setLocalizedExerciseIsActiveName(s("Working"));
    own->setLocalizedNameFlag(1u << 6); // a bit of a later version, kept as it is
    own->increaseActivityUsageCounterBy(3);
    objects.emplace_back(s("own"), own);
    // A user's word set to nothing, no colour and no category.
    auto bare = std::make_shared<KesaActivityType>(nullptr, s("2F1C0D3E-0000-4000-8000-000000000002"), s("Bare"),
                                                   QString(), std::nullopt, QString(), KesaIntensityAssignmentNone,
                                                   false);
    // Null text with its flag set differs from a word never edited, and the archive has to keep
    // the two apart.
    bare->setLocalizedExerciseName(QString());
    objects.emplace_back(s("bare"), bare);
    testsupport::expectArchivesAsGolden<KesaActivityType>(nullptr, "KesaActivityType", objects,
                                                          "store/activity-types.golden.archive");
    // Covers the reading side: the stored entries are read and must come out unchanged, including
    // the unknown flag bit and the picture bytes.
    testsupport::expectGoldenReadsBackUnchanged("store/activity-types.golden.archive", "KesaActivityType");

    // The placeholder has no id (one read back gets a new one).
    testsupport::expectArchivesAsGolden<KesaActivityType>(
        nullptr, "KesaActivityType", {{s("placeholder"), std::make_shared<KesaActivityType>()}},
        "store/activity-type-placeholder.golden.archive");
}

// Checks the form in which the collection goes into a document: a regular file named
// "activityTypes" whose bytes are a keyed archive with the same key. Reading it back must keep the
// items, the default and the pace set.
TEST(KesaActivityTypes, TheFileWrapperHoldsTheCollectionAsABinaryArchive)
{
    auto types = std::make_shared<KesaActivityTypes>();
    const KesaActivityTypePtr own = types->addNewType();
    own->setIsDefault(true);
    types->toggleUsesPaceForActivityType(own->uniqueId());

    const platform::FileWrapperPtr wrapper = types->fileWrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isRegularFile());
    EXPECT_EQ(wrapper->preferredFilename(), s("activityTypes"));
    const auto contents = wrapper->regularFileContents();
    ASSERT_TRUE(contents);
    // This is the header of a binary property list, which tells it apart from the XML form.
    EXPECT_TRUE(contents->startsWith("bplist00"));

    platform::Error error;
    const auto read = objectByDecodingArchiveInFileWrapper(wrapper, s("activityTypes"), {"KesaActivityTypes"}, &error)
                          .toObject<KesaActivityTypes>();
    ASSERT_TRUE(read);
    EXPECT_EQ(typeIdsOf(read->items()), typeIdsOf(types->items()));
    EXPECT_EQ(read->defaultActivityType(), read->activityTypeForId(own->uniqueId()));
    EXPECT_TRUE(read->usesPaceForActivityType(own->uniqueId()));

    // A collection that no shared pointer holds cannot hand itself to the archive.
    KesaActivityTypes unshared;
    EXPECT_EQ(unshared.fileWrapper(), nullptr);
}

// An archive without a version flag is treated as older than that version, and reading it adds
// what the version brought. The test builds the older state from a new collection by dropping the
// later types, the nautical units and two pace ids, then looks at what reading restores.
TEST(KesaActivityTypes, ArchivesLackingTheVersionFlagsGainTheLaterTypesAndFixes)
{
    KesaActivityTypes fresh;
    // Takes the 72 base types, and "Other" is added below, giving 73. The pointers are shared with
    // the new collection, so clearing the nautical units changes its types too.
    std::vector<KesaActivityTypePtr> base(fresh.items().begin(), fresh.items().begin() + 72);
    base.push_back(fresh.items().back()); // "Other"
    for (const KesaActivityTypePtr& type : base) type->setUsesNauticalUnits(false);
    platform::ValueArray pace;
    for (const QString& id : KesaActivityTypes::defaultIdsOfTypesUsingPace())
        if (id != s("Orienteering") && id != s("Track and Field")) pace.emplace_back(id);

    auto old = readArchive([&](platform::KeyedArchiver& a) {
        a.encodeObject(itemsValue(base), u"items");
        a.encodeObject(platform::Value::setOfDistinct(pace), u"idsOfTypesUsingPace");
    });
    // The 73 stored types gain the 31 later ones, which makes 104 again. They are appended after
    // the stored items, so "Other" stays at index 72 and is not moved to the end as in a new
    // collection.
    ASSERT_EQ(old->items().size(), 104u);
    EXPECT_EQ(old->items()[72]->uniqueId(), s("Other"));
    EXPECT_EQ(old->items()[73]->uniqueId(), s("Aerobics"));
    EXPECT_EQ(old->items().back()->uniqueId(), s("Crossfit"));
    EXPECT_TRUE(old->usesPaceForActivityType(s("Orienteering")));
    EXPECT_TRUE(old->usesPaceForActivityType(s("Track and Field")));
    // The fix for older archives also covers Flying, which has no nautical units in a new
    // collection. The two lists of types differ, and this test and the first one pin both.
    for (const char* id : {"Sailing", "Power Boating", "Fishing", "Flying"})
        EXPECT_TRUE(old->activityTypeForId(s(id))->usesNauticalUnits()) << id;

    // With the 3.2.2 flag only the later additions come, and nothing is added to the pace set.
    auto v322 = readArchive([&](platform::KeyedArchiver& a) {
        // Nautical units were cleared on these types, and the flag for that fix is set below.
        // Flying must therefore stay without them, which shows that a flagged fix is not applied a
        // second time.
        a.encodeObject(itemsValue(base), u"items");
        a.encodeBool(true, u"updated_v322");
        a.encodeBool(true, u"updated_v400_nauticalUnits");
    });
    // The 73 stored types plus the 7 added after 3.2.2 make 80. The other 24 of the 31 belong to
    // the flagged step and are not added again.
    EXPECT_EQ(v322->items().size(), 73u + 6 + 1);
    EXPECT_FALSE(v322->usesPaceForActivityType(s("Orienteering")));
    EXPECT_FALSE(v322->activityTypeForId(s("Flying"))->usesNauticalUnits());

    // No items at all: the built-in types.
    auto empty = readArchive([](platform::KeyedArchiver& a) { a.encodeBool(true, u"updated_v322"); });
    EXPECT_EQ(empty->items().size(), 104u);
}

// Follows the repairs made while reading: null names get numbered ones, a trailing ".png" is cut
// from picture names, and a default id that matches no type falls back to the placeholder.
TEST(KesaActivityTypes, ReadingNamesNamelessTypesAndMendsOlderStoredForms)
{
    auto nameless = [](const QString& id) {
        return std::make_shared<KesaActivityType>(nullptr, id, QString(), s("atb_golfing.png"), std::nullopt,
                                                  s("AC:Misc"), KesaIntensityAssignmentNone, false);
    };
    auto unnamedTwo = nameless(s("b"));
    unnamedTwo->setImageName(s("atb_a.png.png"));
    auto read = readArchive([&](platform::KeyedArchiver& a) {
        a.encodeObject(itemsValue({nameless(s("a")), unnamedTwo}), u"items");
        // These three flags stop reading from adding later built-in types. Without them the count
        // of 2 below would not hold.
        a.encodeBool(true, u"updated_v322");
        a.encodeBool(true, u"updated_v340");
        a.encodeBool(true, u"updated_v400");
        a.encodeObject(platform::Value(s("gone")), u"defaultTypeId");
    });
    ASSERT_EQ(read->items().size(), 2u);
    EXPECT_EQ(read->items()[0]->name(), s("Unnamed 1"));
    EXPECT_EQ(read->items()[1]->name(), s("Unnamed 2"));
    EXPECT_EQ(read->items()[0]->imageName(), s("atb_golfing"));
    EXPECT_EQ(read->items()[1]->imageName(), s("atb_a.png.png")) << "the first .png is not at the end";
    EXPECT_EQ(read->defaultActivityType(), read->nullPlaceholder()) << "a stored default naming no type";
}

// Lookup tries ids and names, both stored and localized, without regard to case. The second
// argument decides whether an unknown name makes a new type, and a null name makes none even when
// it is true.
TEST(KesaActivityTypes, FindOrCreateByIdAndNames)
{
    ObservedTypes doc;
    KesaActivityTypes& types = *doc.types;
    const KesaActivityTypePtr mtb = types.activityTypeForId(s("Mountain Biking"));
    EXPECT_EQ(types.activityTypeForIdOrName(s("mountain biking"), false), mtb);
    EXPECT_EQ(types.activityTypeForIdOrName(mtb->localizedName().toUpper(), false), mtb);
    EXPECT_FALSE(types.activityTypeForIdOrName(QString(), true));
    EXPECT_FALSE(types.activityTypeForIdOrName(s("Underwater Hockey"), false));

    KesaActivityTypePtr created;
    doc.step([&] { created = types.activityTypeForIdOrName(s("Underwater Hockey"), true); });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->category(), s("AC:Misc"));
    EXPECT_EQ(created->imageName(), s("atb_other"));
    EXPECT_EQ(types.items().size(), 105u);
    // Creation is allowed here, but the name in other letters finds the type just made, so the
    // count stays at 105.
    EXPECT_EQ(types.activityTypeForIdOrName(s("underwater hockey"), true), created);
    EXPECT_EQ(types.items().size(), 105u);
    EXPECT_TRUE(types.isDirty());
    doc.undo.undo();
    EXPECT_EQ(types.items().size(), 104u);
}

// New types get the base name first and then a number in brackets. Asking for the next name adds
// nothing, so it returns "(2)" while the types hold the plain name and "(1)".
TEST(KesaActivityTypes, NextAvailableNameAndNameClashes)
{
    KesaActivityTypes types;
    const KesaActivityTypePtr first = types.addNewType();
    EXPECT_EQ(first->name(), s("New Activity Type"));
    EXPECT_EQ(types.addNewType()->name(), s("New Activity Type (1)"));
    EXPECT_EQ(types.nextAvailableTypeName(), s("New Activity Type (2)"));

    // A clash with another type's name reverts the edit with a beep; the type's own name in other
    // letters is kept without one.
    int beeps = 0;
    // The handler captures the local counter by reference, so the previous one has to be put back
    // before the test ends. Otherwise a later beep would write to a counter that is gone.
    const platform::SystemBeepHandler previous = platform::setSystemBeepHandler([&beeps] { ++beeps; });
    QString proposed = s("running");
    // Validation returns true even on a clash. It answers by overwriting the proposed text, so a
    // caller has to read the text back and cannot go by the result alone.
    EXPECT_TRUE(first->validateLocalizedName(&proposed));
    EXPECT_EQ(proposed, s("New Activity Type"));
    EXPECT_EQ(beeps, 1);
    proposed = s("NEW activity type");
    first->validateLocalizedName(&proposed);
    EXPECT_EQ(proposed, s("NEW activity type"));
    EXPECT_EQ(beeps, 1);
    // A null name is treated like a clash: the old name comes back and the beep sounds.
    QString none;
    first->validateLocalizedName(&none);
    EXPECT_EQ(none, s("New Activity Type"));
    EXPECT_EQ(beeps, 2);
    platform::setSystemBeepHandler(previous);

    first->setLocalizedName(s("Kettlebell"));
    EXPECT_EQ(types.activityTypeForIdOrName(s("kettlebell"), false), first);
    // Earlier names stay in the name indexes.
    EXPECT_EQ(types.activityTypeForIdOrName(s("new activity type"), false), first);
}

// Follows one type through removal, undo and redo, then separates changes that are recorded from
// those that are not.
TEST(KesaActivityTypes, AddRemoveAndEditAreUndoableAndRemovingTheDefaultLeavesThePlaceholder)
{
    ObservedTypes doc;
    KesaActivityTypes& types = *doc.types;
    const KesaActivityTypePtr tennis = types.activityTypeForId(s("Tennis"));
    doc.step([&] { tennis->setIsDefault(true); });
    EXPECT_EQ(types.defaultActivityType(), tennis);

    // Removing the default type also resets the default. Both changes fall in the same undo group,
    // so the one undo() below restores the type and its role as default together.
    doc.step([&] { types.removeActivityType(tennis); });
    EXPECT_FALSE(types.activityTypeForId(s("Tennis")));
    EXPECT_EQ(types.items().size(), 103u);
    EXPECT_EQ(types.defaultActivityType(), types.nullPlaceholder());
    doc.undo.undo();
    EXPECT_EQ(types.activityTypeForId(s("Tennis")), tennis) << "the same object comes back";
    EXPECT_EQ(types.defaultActivityType(), tennis);
    EXPECT_EQ(tennis->owner(), &types);
    doc.undo.redo();
    EXPECT_FALSE(types.activityTypeForId(s("Tennis")));
    // Brings Tennis back into the collection, since the edits below are to be recorded and a
    // removed type would not serve for that.
    doc.undo.undo();

    // Colour and name changes are undoable and mark the collection; intensity and units are not.
    types.setIsDirty(false);
    doc.step([&] {
        tennis->setIntensityAssignment(KesaIntensityAssignmentTrimp);
        tennis->setUsesNauticalUnits(true);
    });
    EXPECT_FALSE(types.isDirty());
    const auto oldColor = tennis->color();
    doc.step([&] {
        tennis->setColor(BRColors::purpleColor());
        tennis->setLocalizedName(s("Lawn Tennis"));
    });
    EXPECT_TRUE(types.isDirty());
    // Takes back the colour and the name, which were set in one group. The intensity set earlier
    // keeps its new value because it was never recorded.
    doc.undo.undo();
    EXPECT_EQ(tennis->color(), oldColor);
    EXPECT_EQ(tennis->name(), s("Tennis"));
    EXPECT_EQ(tennis->intensityAssignment(), KesaIntensityAssignmentTrimp);
}

// Collections from builtInTypes() must match a newly built one in content and share no type
// objects or placeholders. Several threads ask at once, then one result is changed and the others
// are compared again.
TEST(KesaActivityTypes, BuiltInTypesForAThreadEqualANewCollectionAndStayApart)
{
    const auto fresh = std::make_shared<KesaActivityTypes>();
    // Comparing archived bytes covers the stored values of the whole collection at once. The
    // indexes, owners and sorted lists are not visible that way and are checked separately below.
    const auto archived = [](const KesaActivityTypes& types) {
        return platform::KeyedArchiver::archivedData(
            platform::Value(std::const_pointer_cast<platform::Object>(types.shared_from_this())), u"activityTypes");
    };
    // Made on threads at once, as the runs of an import make theirs.
    KesaActivityTypesPtr made[4];
    {
        std::vector<std::thread> threads;
        // The loop variable is a reference to an array element, so each thread writes to its own
        // slot and no two threads touch the same pointer.
        for (KesaActivityTypesPtr& types : made) threads.emplace_back([&types] { types = KesaActivityTypes::builtInTypes(); });
        // Joining makes the written pointers visible to this thread. It is also required before
        // the vector goes away, because destroying a joinable std::thread ends the program.
        for (std::thread& thread : threads) thread.join();
    }
    const KesaActivityTypesPtr& types = made[0];
    for (const KesaActivityTypesPtr& other : made) EXPECT_EQ(archived(*other), archived(*fresh));
    EXPECT_EQ(types->idsOfTypesUsingPace(), fresh->idsOfTypesUsingPace());
    EXPECT_EQ(types->defaultActivityType(), types->nullPlaceholder());
    EXPECT_NE(types->nullPlaceholder(), made[1]->nullPlaceholder());
    EXPECT_EQ(typeIdsOf(types->sortedItems()), typeIdsOf(fresh->sortedItems()));
    EXPECT_EQ(types->localizedCategories(), fresh->localizedCategories());
    for (size_t i = 0; i < fresh->items().size(); ++i) {
        const KesaActivityTypePtr& type = types->items()[i];
        SCOPED_TRACE(type->uniqueId().toStdString());
        EXPECT_EQ(type->owner(), types.get());
        EXPECT_NE(type, made[1]->items()[i]);
        EXPECT_EQ(types->activityTypeForId(type->uniqueId()), type);
        // Upper case is used to go through the name index, which ignores case, rather than through
        // an exact match of the stored name.
        EXPECT_EQ(types->activityTypeForIdOrName(type->name().toUpper(), false), type);
        EXPECT_EQ(types->activityTypeForIdOrName(type->localizedName(), false), type);
        EXPECT_EQ(types->nameForLocalizedName(type->localizedName()), fresh->nameForLocalizedName(type->localizedName()));
        EXPECT_EQ(types->categoryForLocalizedCategory(type->localizedCategory()),
                  fresh->categoryForLocalizedCategory(type->localizedCategory()));
        EXPECT_EQ(types->usesPaceForActivityType(type->uniqueId()), fresh->usesPaceForActivityType(type->uniqueId()));
    }

    // What one collection changes, the others never see.
    const KesaActivityTypePtr made0 = types->activityTypeForIdOrName(s("Sepak Takraw"), true);
    ASSERT_TRUE(made0);
    types->activityTypeForId(s("Running"))->setLocalizedName(s("Jogging"));
    types->toggleUsesPaceForActivityType(s("Biking"));
    EXPECT_EQ(types->activityTypeForIdOrName(s("jogging"), false)->uniqueId(), s("Running"));
    // Made after the changes, so it shows that edits to one collection do not leak into those
    // handed out later, while made[1] covers one handed out before.
    const KesaActivityTypesPtr later = KesaActivityTypes::builtInTypes();
    for (const KesaActivityTypesPtr& other : {made[1], later}) {
        EXPECT_FALSE(other->activityTypeForIdOrName(s("Sepak Takraw"), false));
        EXPECT_FALSE(other->activityTypeForIdOrName(s("jogging"), false));
        EXPECT_EQ(other->activityTypeForIdOrName(s("running"), false), other->activityTypeForId(s("Running")));
        EXPECT_FALSE(other->usesPaceForActivityType(s("Biking")));
        EXPECT_EQ(archived(*other), archived(*fresh));
    }
}

// Covers copying a collection, copying a single type and moving types between collections. A copy
// gets new type objects owned by itself, and its default is the copied type with the same id.
TEST(KesaActivityTypes, CopyAndTakingOverTypesFromAnotherCollection)
{
    KesaActivityTypes types;
    types.activityTypeForId(s("Golfing"))->setIsDefault(true);
    const auto copy = types.copy();
    ASSERT_EQ(copy->items().size(), 104u);
    EXPECT_NE(copy->items().front(), types.items().front());
    EXPECT_EQ(copy->items().front()->owner(), copy.get());
    EXPECT_EQ(copy->defaultActivityType()->uniqueId(), s("Golfing"));
    // The pace set is not carried over by copy(): Running uses pace in the source but not here.
    EXPECT_FALSE(copy->usesPaceForActivityType(s("Running")));
    // A copied type on its own has no owner.
    const KesaActivityTypePtr loose = types.activityTypeForId(s("Golfing"))->copy();
    // Being the default is a matter between a type and its collection. Golfing is the default in
    // its collection, but its copy has no owner and so is the default nowhere.
    EXPECT_FALSE(loose->isDefault());
    EXPECT_FALSE(loose->isRunningActivity());

    // An import container's new types join the document; a picture beyond the limits is dropped.
    ObservedTypes doc;
    const KesaActivityTypePtr small = copy->activityTypeForIdOrName(s("Sepak Takraw"), true);
    small->setImage(QImage(16, 16, QImage::Format_ARGB32));
    const KesaActivityTypePtr huge = copy->activityTypeForIdOrName(s("Bossaball"), true);
    // One row of one pixel more than the limit, so the picture is just too large whether a side or
    // the whole area is measured.
    QImage big(kKesaMaxPicturePixels + 1, 1, QImage::Format_ARGB32);
    big.fill(Qt::red);
    huge->setImage(big);
    // The copy holds 104 built-in types and 2 new ones. Those whose ids the document already has
    // are skipped, so the document grows from 104 to 106.
    doc.step([&] { doc.types->addUniqueTypesFrom(*copy); });
    EXPECT_EQ(doc.types->items().size(), 106u);
    // The type object itself moves over and is not copied, which is why its owner changes to the
    // document's collection.
    EXPECT_EQ(doc.types->activityTypeForId(small->uniqueId()), small);
    EXPECT_EQ(small->owner(), doc.types.get());
    EXPECT_FALSE(small->image().isNull());
    // Only the picture is dropped. The type still joined, as the count of 106 shows.
    EXPECT_TRUE(huge->image().isNull());
    doc.undo.undo();
    EXPECT_EQ(doc.types->items().size(), 104u);
}

// Reads three hand-made archives into the same type object, one after the other. Each read has to
// replace the picture state left by the one before it.
TEST(KesaActivityTypes, OlderTypeArchivesKeepTheirPictureWhenItCanBeRead)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    KesaActivityType type(nullptr, s("t"), s("T"), s("atb_other"), std::nullopt, s("AC:Misc"), KesaIntensityAssignmentNone,
                          false);
    // An older type: the picture as raw image bytes under "image", no "image_png".
    platform::KeyedArchiver a;
    a.encodeObject(platform::Value(s("t")), u"uniqueId");
    a.encodeObject(platform::Value(PNGDataRepresentation(image)), u"image");
    a.finishEncoding();
    platform::KeyedUnarchiver coder(a.encodedData());
    ASSERT_TRUE(type.initWithCoder(coder));
    EXPECT_EQ(type.image().size(), QSize(4, 3));

    // "image_png" present but nil wins over an older "image".
    platform::KeyedArchiver b;
    // A key stored with a nil value differs from a missing key. Its presence marks the newer form,
    // so the older "image" is ignored and the picture from the first read is cleared.
    b.encodeObject(platform::Value(), u"image_png");
    b.encodeObject(platform::Value(PNGDataRepresentation(image)), u"image");
    b.finishEncoding();
    platform::KeyedUnarchiver coder2(b.encodedData());
    ASSERT_TRUE(type.initWithCoder(coder2));
    EXPECT_TRUE(type.image().isNull());

    // A picture of an unknown form is dropped; the rest of the type is read.
    platform::KeyedArchiver c;
    c.encodeObject(platform::Value(s("Kept")), u"name");
    c.encodeObject(platform::Value(QByteArray("not an image")), u"image");
    c.finishEncoding();
    platform::KeyedUnarchiver coder3(c.encodedData());
    // An unreadable picture does not make the read fail; otherwise one bad picture would cost the
    // user the whole type.
    ASSERT_TRUE(type.initWithCoder(coder3));
    EXPECT_EQ(type.name(), s("Kept"));
    EXPECT_TRUE(type.image().isNull());
}

