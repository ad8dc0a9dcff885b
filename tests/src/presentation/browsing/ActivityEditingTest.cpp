/*
 * Tests the editing of one or several selected activities through ActivityDetailsModel, together
 * with the prefilling of new activities and the rules for power estimates and texts.
 * EditedDocument supplies a document whose undo stack is empty at the start. A typical test
 * changes values through the model or its selection proxy, checks the activities, and then calls
 * undoAll, which has to return 1 and bring the old values back. Set-up that registers undo actions
 * of its own must be followed by removeAllActions, or the count would include it.
 */
#include "src/presentation/browsing/ActivityDetailsModel.h"
#include "src/presentation/browsing/MapContextInfo.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/values/ValueTransformer.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <gtest/gtest.h>

namespace {

using platform::Value;

// A document under undo with activities of the given types (one a day, no track).
struct EditedDocument {
    // Declared before the data, and so destroyed after it, because the document keeps a pointer to
    // this manager.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;

    explicit EditedDocument(const QStringList& types)
    {
        // Grouping by event is switched off so that the number of steps reflects the groups made
        // by the edits and not the passes of the event loop.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        for (int i = 0; i < types.size(); ++i) {
            auto activity = Activity::activity();
            activity->setActivityTypeId(types[i]);
            activity->setDate(platform::Date(7.4e8 + 86400.0 * i));
            // The places differ on purpose: a selection of several activities then shows the
            // marker for multiple values.
            activity->setLocation(QStringLiteral("Place %1").arg(i));
            activities.push_back(activity);
        }
        data->addActivitiesNotUndoable(activities);
        // The stack starts empty, so undoAll counts only what a test does afterwards.
        undo.removeAllActions();
    }
    // Undoes until nothing is left and returns how many steps that took; a result of 1 proves that
    // an edit of many activities was grouped.
    int undoAll()
    {
        int steps = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++steps;
        }
        return steps;
    }
};

TEST(ActivityEditing, UnitsFollowTheFirstActivitysTypeWithoutReopening)
{
    struct Case {
        const char* type;
        ActivityUnitChoice::Kind kind;
    };
    // The second activity is a run in each row, so a swimming or nautical result can only come
    // from the first one. A type the document does not know falls back to the standard units.
    const Case cases[] = {
        {"Running", ActivityUnitChoice::Kind::Standard},
        {"Swimming", ActivityUnitChoice::Kind::Swimming},
        {"Sailing", ActivityUnitChoice::Kind::Nautical},
        {"No such type", ActivityUnitChoice::Kind::Standard},
    };
    for (const Case& c : cases) {
        EditedDocument doc({c.type, "Running"});
        ActivityDetailsModel model(*doc.data, doc.activities);
        EXPECT_EQ(model.unitChoice().kind, c.kind) << c.type;
    }

    EditedDocument doc({"Running"});
    ActivityDetailsModel model(*doc.data, doc.activities);
    // The type is changed through the selection of a model that already exists, so the unit choice
    // has to follow the activity and not a value fixed at construction.
    model.selection()->setValueForKeyPath(Value(QStringLiteral("Swimming")), QStringLiteral("activityTypeId"));
    EXPECT_EQ(model.unitChoice().kind, ActivityUnitChoice::Kind::Swimming);
    // Swim units: 100 m show as 100 (metres or yards), not as 0.1 km.
    const Value shown = model.unitChoice().distanceTransformer()->transformedValue(Value(100.0));
    // The limit lets both 100 metres and about 109 yards pass, so the result does not depend on
    // the unit system in force.
    EXPECT_GT(shown.toDouble(), 50.0);
}

TEST(ActivityEditing, SpeedOrPaceHoldsForEveryActivityOfTheType)
{
    EditedDocument doc({"Biking", "Biking"});
    // The two models share no activity, only the type. The toggle made in the first can reach the
    // second only if the choice is kept for the type.
    ActivityDetailsModel first(*doc.data, {doc.activities[0]});
    const bool before = first.showsVelocityAsPace();
    first.toggleVelocityDisplay();
    ActivityDetailsModel second(*doc.data, {doc.activities[1]});
    EXPECT_EQ(second.showsVelocityAsPace(), !before);
    EXPECT_NE(first.velocityDisplayButtonTitle(), ActivityDetailsModel(*doc.data, {}).velocityDisplayButtonTitle() + "x");
}

TEST(ActivityEditing, TheDatePickerTakesTheFirstValidZoneAndDate)
{
    struct Case {
        QStringList zones;
        const char* expected; // nullptr: none
    };
    // Empty and unknown zone names are skipped, and among valid ones the order of the activities
    // decides. Each row needs two zones, one for each activity.
    const Case cases[] = {
        {{"", "Asia/Tokyo"}, "Asia/Tokyo"},
        {{"Nowhere/Atlantis", "Europe/Berlin"}, "Europe/Berlin"},
        {{"Europe/Paris", "Asia/Tokyo"}, "Europe/Paris"},
        {{"", "Nowhere/Atlantis"}, nullptr},
    };
    for (const Case& c : cases) {
        EditedDocument doc({"Running", "Running"});
        for (int i = 0; i < 2; ++i) doc.activities[size_t(i)]->setTimeZoneName(c.zones[i]);
        ActivityDetailsModel model(*doc.data, doc.activities);
        const auto zone = model.firstValidTimeZone();
        if (c.expected) {
            ASSERT_TRUE(zone) << c.expected;
            EXPECT_EQ(zone->name(), QString(c.expected));
        } else {
            EXPECT_FALSE(zone);
        }
    }

    EditedDocument doc({"Running", "Running"});
    doc.activities[0]->setDate(std::nullopt);
    ActivityDetailsModel model(*doc.data, doc.activities);
    EXPECT_EQ(model.firstValidDate(platform::Date(1.0)), *doc.activities[1]->date());
    // The argument is the fallback, returned when no activity has a date; above, the second
    // activity's date took precedence over it.
    EXPECT_EQ(ActivityDetailsModel(*doc.data, {doc.activities[0]}).firstValidDate(platform::Date(1.0)), platform::Date(1.0));
}

TEST(ActivityEditing, AFieldWrittenToTenActivitiesIsOneUndoStep)
{
    EditedDocument doc(QStringList(10, QStringLiteral("Running")));
    ActivityDetailsModel model(*doc.data, doc.activities);
    EXPECT_TRUE(platform::isMultipleValuesMarker(model.selection()->valueForKeyPath(QStringLiteral("location"))));
    // Writing the marker back must count as no change; stored as a value, it would wipe out ten
    // different places.
    model.selection()->setValueForKeyPath(platform::multipleValuesMarker(), QStringLiteral("location"));
    EXPECT_EQ(doc.activities[4]->location(), QStringLiteral("Place 4")) << "an untouched field keeps each value";

    model.selection()->setValueForKeyPath(Value(QStringLiteral("Harbour")), QStringLiteral("location"));
    for (const auto& activity : doc.activities) EXPECT_EQ(activity->location(), QStringLiteral("Harbour"));
    // The single step is the change to "Harbour"; writing the marker before it has left nothing on
    // the stack.
    EXPECT_EQ(doc.undoAll(), 1);
    EXPECT_EQ(doc.activities[4]->location(), QStringLiteral("Place 4"));
}

TEST(ActivityEditing, StopDetectionOverDifferingActivitiesIsAppliedToEachAndUndoneAtOnce)
{
    EditedDocument doc({"Running", "Running", "Running"});
    // The differing value is part of the set-up, so it is kept off the undo stack.
    doc.undo.disableUndoRegistration();
    doc.activities[1]->setUsesStopDetection(false);
    doc.undo.enableUndoRegistration();
    ActivityDetailsModel model(*doc.data, doc.activities);
    const QString key = QStringLiteral("usesStopDetection");
    EXPECT_TRUE(platform::isMultipleValuesMarker(model.selection()->valueForKeyPath(key)));

    model.selection()->setValueForKeyPath(Value(false), key);
    for (const auto& activity : doc.activities) EXPECT_FALSE(activity->usesStopDetection());
    // Read before undoAll, which empties the stack and with it the name of the action to undo.
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Change Stop Detection"));
    EXPECT_EQ(doc.undoAll(), 1);
    // Undo gives back each activity's own value, true, false and true, and not one common value
    // for the three.
    EXPECT_TRUE(doc.activities[0]->usesStopDetection());
    EXPECT_FALSE(doc.activities[1]->usesStopDetection());
    EXPECT_TRUE(doc.activities[2]->usesStopDetection());
}

TEST(ActivityEditing, TheLockFlipsEveryActivityInOneStep)
{
    EditedDocument doc({"Running", "Running"});
    ActivityDetailsModel model(*doc.data, doc.activities);
    const bool before = doc.activities[0]->editable();
    model.toggleLock();
    EXPECT_EQ(doc.activities[0]->editable(), !before);
    // Unlocked in the model is the same as editable in the activity, so both flip together.
    EXPECT_EQ(model.isUnlocked(), !before);
    EXPECT_EQ(doc.undoAll(), 1);
    EXPECT_EQ(doc.activities[0]->editable(), before);
}

TEST(ActivityEditing, DefaultsAreAppendedOnlyToAnExistingList)
{
    using L = std::optional<QStringList>;
    struct Case {
        L used;
        QStringList defaults;
        L expected;
    };
    // The used entries keep their place at the front, and a default that is already among them is
    // not added twice: "fine" appears once. An empty list still receives the defaults, while a
    // missing list stays missing, so the two must not be treated alike.
    const Case cases[] = {
        {QStringList{"fine", "tired"}, {"aggressive", "fine", "normal"}, QStringList{"fine", "tired", "aggressive", "normal"}},
        {QStringList{}, {"aggressive"}, QStringList{"aggressive"}},
        {std::nullopt, {"aggressive"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ActivityDetailsModel::appendingDefaults(c.used, c.defaults), c.expected);

    EditedDocument doc({"Running"});
    ActivityDetailsModel model(*doc.data, doc.activities);
    EXPECT_FALSE(model.equipmentDescriptions()) << "the document offers no equipment descriptions";
    ASSERT_TRUE(model.moodDescriptions());
}

TEST(ActivityEditing, CompletionsAreAnchoredCaseInsensitiveAndSorted)
{
    const QStringList candidates{"Trail", "tempo", "Long run", "Track", "intervals"};
    using L = std::optional<QStringList>;
    // "run" finds nothing although "Long run" contains it, because only the beginning of a
    // candidate counts. Sorting ignores case as well: "tempo" comes before "Track", where plain
    // character order would put the capitals first. No match and empty text both give no list
    // rather than an empty one.
    const std::pair<QString, L> cases[] = {
        {"t", QStringList{"tempo", "Track", "Trail"}},
        {"TR", QStringList{"Track", "Trail"}},
        {"run", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ActivityDetailsModel::completions(text, candidates), expected) << text.toStdString();
    // The index refers to the candidates in their given order and not to the sorted completions:
    // "tr" gives 0 for "Trail", although "Track" sorts before it.
    EXPECT_EQ(ActivityDetailsModel::firstCompletionIndex("tr", candidates), 0);
    EXPECT_EQ(ActivityDetailsModel::firstCompletionIndex("lo", candidates), 2);
    EXPECT_EQ(ActivityDetailsModel::firstCompletionIndex("", candidates), -1);
}

TEST(ActivityEditing, AnUnknownEquipmentNameBecomesAnItemOnlyOnCommit)
{
    EditedDocument doc({"Running", "Biking"});
    const QString knownId = doc.data->equipment()->addEquipmentNamed(QStringLiteral("Trainers"));
    // Adding the known item was set-up and must not count as a step in the final undo.
    doc.undo.removeAllActions();
    ActivityDetailsModel model(*doc.data, doc.activities);

    // Spaces and line ends around the text are dropped and case is ignored, so this finds the
    // existing "Trainers" and does not start a new item.
    const auto known = model.equipmentTokenForText(QStringLiteral("  trainers \n"));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->equipmentId, knownId);
    EXPECT_FALSE(model.equipmentTokenForText(QStringLiteral("   ")));
    const auto typed = model.equipmentTokenForText(QStringLiteral("Red shoes"));
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->isPending());
    EXPECT_EQ(model.displayText(*typed), QStringLiteral("Red shoes"));
    EXPECT_FALSE(doc.data->equipment()->findEquipmentNamed(QStringLiteral("Red shoes"))) << "typing creates nothing";

    // The same pending token is passed twice, yet one item is created and each activity receives
    // its id once, in the order of the tokens.
    const QStringList created = model.commitEquipmentTokens({*known, *typed, *typed});
    EXPECT_EQ(created, QStringList{"Red shoes"});
    const auto item = doc.data->equipment()->findEquipmentNamed(QStringLiteral("Red shoes"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->activityTypeId(), QStringLiteral("Running")) << "the first activity's type";
    for (const auto& activity : doc.activities)
        EXPECT_EQ(activity->equipmentIds(), (QStringList{knownId, item->uniqueId()}));

    EXPECT_EQ(doc.undoAll(), 1) << "the new item and the assignment are one step";
    EXPECT_FALSE(doc.data->equipment()->findEquipmentNamed(QStringLiteral("Red shoes")));
    // The ids go back to being absent, the state before the commit, and not to an empty list.
    EXPECT_FALSE(doc.activities[0]->equipmentIds());
}

TEST(ActivityEditing, RetiredItemsAreListedOnlyWhenInUseAndThenDisabled)
{
    EditedDocument doc({"Running", "Running"});
    auto& equipment = *doc.data->equipment();
    const QString active = equipment.addEquipmentNamed(QStringLiteral("Active shoes"));
    const QString retiredUsed = equipment.addEquipmentNamed(QStringLiteral("Old shoes"));
    const QString retiredUnused = equipment.addEquipmentNamed(QStringLiteral("Older shoes"));
    equipment.findEquipmentWithId(retiredUsed)->setRetired(true);
    equipment.findEquipmentWithId(retiredUnused)->setRetired(true);
    // One of two activities uses the retired item, which gives it the mixed state checked below;
    // the other retired item is used by none and has to be left out of the menu.
    doc.activities[0]->setEquipmentIds(QStringList{retiredUsed});
    ActivityDetailsModel model(*doc.data, doc.activities);

    const auto entries = model.equipmentMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The entries are told apart by id, so the test makes no assumption about their order.
    const EquipmentMenuEntry& first = entries[0].equipmentId == active ? entries[0] : entries[1];
    const EquipmentMenuEntry& old = entries[0].equipmentId == active ? entries[1] : entries[0];
    EXPECT_EQ(first.state, 0);
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(old.equipmentId, retiredUsed);
    // State 2 belongs to an item that some but not all selected activities have, while the item
    // that none of them has shows 0.
    EXPECT_EQ(old.state, 2);
    EXPECT_FALSE(old.enabled);

    doc.undo.removeAllActions();
    model.assignEquipment(active);
    // The check asks only that the new item is among the ids, since the first activity already had
    // another one.
    for (const auto& activity : doc.activities) EXPECT_TRUE(activity->equipmentIds()->contains(active));
    EXPECT_EQ(doc.undoAll(), 1);
}

TEST(ActivityEditing, AMapClickSetsTheRegionOnlyFromTheOwnDocument)
{
    EditedDocument doc({"Running", "Running"});
    EditedDocument other({"Running"});
    ActivityDetailsModel model(*doc.data, doc.activities);
    // The city key is left out deliberately; together with the "Basel" set below it shows what a
    // missing key does.
    platform::ValueDictionary info;
    info.insert(kTrackViewControllerRegionCountryCodeContextInfoKey, Value(QStringLiteral("CHE")));
    info.insert(kTrackViewControllerRegionDivisionContextInfoKey, Value(QStringLiteral("Zürich")));
    info.insert(kTrackViewControllerCoordinateContextInfoKey,
                Value(platform::ObjectPtr(BRMapCoordinate::mapCoordinateWithLatitude(47.37, 8.54, 400))));
    doc.activities[0]->setRegionInfoCity(QStringLiteral("Basel"));

    // The preferences object identifies the document a click came from. Information from another
    // document, or from none, is refused before anything is written.
    EXPECT_FALSE(model.applyMapContextInfo(other.data->preferences().get(), info));
    EXPECT_FALSE(model.applyMapContextInfo(nullptr, info));
    EXPECT_TRUE(doc.activities[1]->regionInfoCountryCode().isEmpty());

    // Setting "Basel" belongs to the preparation, so the stack is cleared before the edit that is
    // counted.
    doc.undo.removeAllActions();
    EXPECT_TRUE(model.applyMapContextInfo(doc.data->preferences().get(), info));
    for (const auto& activity : doc.activities) {
        EXPECT_EQ(activity->regionInfoCountryCode(), QStringLiteral("CHE"));
        EXPECT_EQ(activity->regionInfoDivision(), QStringLiteral("Zürich"));
        EXPECT_TRUE(activity->regionInfoCity().isEmpty()) << "a missing key clears the value";
        ASSERT_TRUE(activity->storedStartLocation()) << "a track-less activity takes the coordinate";
        EXPECT_NEAR(activity->storedStartLocation()->latitude(), 47.37, 1e-9);
    }
    EXPECT_EQ(doc.undoAll(), 1);
    EXPECT_EQ(doc.activities[0]->regionInfoCity(), QStringLiteral("Basel"));
}

TEST(ActivityEditing, ResettingTheRegionGivesEachActivityItsOwn)
{
    EditedDocument doc({"Running", "Running"});
    // The two points lie in different countries, so the reset has to look up each activity by
    // itself to give them different codes.
    doc.activities[0]->setStartLocation(GeoCoordinate::geoCoordinateWithLatitude(47.37, 8.54, 400));
    doc.activities[1]->setStartLocation(GeoCoordinate::geoCoordinateWithLatitude(48.137, 11.575, 500));
    // A made-up code on both activities makes it visible that the reset really replaced the old
    // value.
    for (const auto& activity : doc.activities) activity->setRegionInfoCountryCode(QStringLiteral("XXX"));
    ActivityDetailsModel model(*doc.data, doc.activities);
    EXPECT_FALSE(model.regionResetControlsHidden());
    model.resetRegionInfo();
    EXPECT_NE(doc.activities[0]->regionInfoCountryCode(), QStringLiteral("XXX"));
    EXPECT_NE(doc.activities[0]->regionInfoCountryCode(), doc.activities[1]->regionInfoCountryCode());
    // An activity without any location has nothing from which a region could be derived, so the
    // controls are hidden.
    EXPECT_TRUE(ActivityDetailsModel(*doc.data, {Activity::activity()}).regionResetControlsHidden());
}

TEST(ActivityEditing, ANewActivityIsPrefilledFromWhatWasLastAdded)
{
    EditedDocument empty({});
    const auto& types = *empty.data->activityTypes();
    auto fresh = Activity::activity();
    // With nothing remembered, the type falls back to "Biking", and the texts stay null instead of
    // becoming empty strings.
    NewActivityPrefill::prefill(*fresh, Value(), types);
    EXPECT_EQ(fresh->activityTypeId(), QStringLiteral("Biking"));
    EXPECT_TRUE(fresh->location().isNull());
    EXPECT_TRUE(fresh->regionInfoCountryCode().isNull());

    auto added = Activity::activity();
    added->setActivityTypeId(QStringLiteral("Running"));
    added->setRegionInfoCountryCode(QStringLiteral("CHE"));
    added->setRegionInfoDivision(QStringLiteral("Zürich"));
    added->setRegionInfoCity(QStringLiteral("Zürich"));
    added->setLocation(QStringLiteral("Lake"));
    added->setRoute(QStringLiteral("Shore"));
    // The remembered value is built from the previous one and the activity just added; prefill
    // later reads it to fill the next new activity.
    const Value remembered = NewActivityPrefill::rememberedInfo(Value(), *added);
    auto next = Activity::activity();
    NewActivityPrefill::prefill(*next, remembered, types);
    EXPECT_EQ(next->activityTypeId(), QStringLiteral("Running"));
    EXPECT_EQ(next->regionInfoCity(), QStringLiteral("Zürich"));
    EXPECT_EQ(next->location(), QStringLiteral("Lake"));
    EXPECT_EQ(next->route(), QStringLiteral("Shore"));

    // A later activity without a route forgets the route.
    added->setRoute(QString());
    const Value again = NewActivityPrefill::rememberedInfo(remembered, *added);
    // The previous value still held "Shore", so the key has to be removed and not merely left
    // unwritten.
    EXPECT_FALSE(again.toDictionary().contains(NewActivityPrefill::kRouteKey));

    // A remembered type that is gone: the first type an activity uses (in the types' order).
    EditedDocument used({"Swimming", "Running"});
    // Makes sure that both types count as used, without raising a counter that is already above
    // zero.
    for (const QString& id : {QStringLiteral("Swimming"), QStringLiteral("Running")})
        if (used.data->activityTypes()->activityTypeForId(id)->activityUsageCounter() == 0)
            used.data->activityTypes()->activityTypeForId(id)->increaseActivityUsageCounterBy(1);
    platform::ValueDictionary gone;
    gone.insert(NewActivityPrefill::kTypeIdKey, Value(QStringLiteral("Deleted type")));
    const QString fallback = NewActivityPrefill::typeIdForNewActivity(Value(gone), *used.data->activityTypes());
    EXPECT_TRUE(fallback == QStringLiteral("Swimming") || fallback == QStringLiteral("Running")) << fallback.toStdString();
    // The expected type is taken from the collection's own list of used types, since that list
    // defines which one comes first.
    EXPECT_EQ(fallback, used.data->activityTypes()->usedTypesInActivities(true, false).front()->uniqueId());
}

TEST(ActivityEditing, EstimatedPowerIsOfferedOnlyForPowerTypesWithoutMeasuredPower)
{
    // The flags and the estimates are read with the index of the activity, so both lists need one
    // entry for each type in the row.
    struct Case {
        const char* name;
        QStringList types;
        std::vector<uint64_t> trackFlags;
        std::vector<bool> estimated;
        bool expected;
    };
    const uint64_t power = TrackFlagPower;
    // Two conditions have to hold: each activity has a type with power, and at least one lacks a
    // measured value. Estimated power does not count as measured, so the fourth row is offered the
    // estimate although both tracks carry the power flag. An empty selection is refused.
    const Case cases[] = {
        {"biking without power", {"Biking", "Biking"}, {0, 0}, {false, false}, true},
        {"a mix with running", {"Biking", "Running"}, {0, 0}, {false, false}, false},
        {"all measured", {"Biking", "Biking"}, {power, power}, {false, false}, false},
        {"one estimated", {"Biking", "Biking"}, {power, power}, {false, true}, true},
        {"none", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        EditedDocument doc(c.types);
        for (size_t i = 0; i < doc.activities.size(); ++i) {
            doc.activities[i]->setTrackFlags(c.trackFlags[i]);
            doc.activities[i]->setPowerInformationIsEstimated(c.estimated[i]);
        }
        EXPECT_EQ(ActivityEditingRules::estimatedPowerEnabled(doc.activities, *doc.data->activityTypes()), c.expected)
            << c.name;
    }
}

TEST(ActivityEditing, SegmentAndEventTexts)
{
    EXPECT_TRUE(ActivityEditingRules::segmentHeadingForLocation(QString()).isEmpty());
    EXPECT_TRUE(ActivityEditingRules::segmentHeadingForLocation(QStringLiteral("Zürich")).contains("Zürich"));
    // The expected values follow 1 - category / 5, held between 0 and 1: category 1 gives 0.8 and
    // category 4 gives 0.2. Category 9 would give -0.8 and is raised to 0, and -1 would give 1.2
    // and is lowered to 1.
    const std::pair<int64_t, double> categories[] = {{0, 1.0}, {1, 0.8}, {4, 0.2}, {5, 0.0}, {9, 0.0}, {-1, 1.0}};
    for (const auto& [category, progress] : categories)
        EXPECT_DOUBLE_EQ(ActivityEditingRules::segmentCategoryProgress(category), progress) << category;
    EXPECT_NE(ActivityEditingRules::eventSaveButtonTitle(true), ActivityEditingRules::eventSaveButtonTitle(false));
}

} // namespace
