/*
 * Checks the rules of the activity type picker and the activity types editor: what a pick changes,
 * which scope buttons are offered and selected, how search filters, and when a type may be removed
 * or take a dropped image. PickerDocument sets up a real store with an undo manager and some
 * activities, and the tests call the rule functions on it. Predicates are judged by the types they
 * let through an array controller, not by their text. Changes to types have to run inside an undo
 * group that the test opens and closes itself.
 */
#include "src/presentation/browsing/ActivityTypesEditorRules.h"
#include "src/presentation/browsing/ActivityTypesPickerRules.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace ActivityTypesPickerRules;
using platform::Value;

// A document under undo with activities of the given type ids.
struct PickerDocument {
    // Declared before data because members are destroyed in reverse order: the store holds a plain
    // pointer to the undo manager, which therefore has to outlive it.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;

    explicit PickerDocument(const QStringList& typeIds)
    {
        // With grouping by event off, no group is opened automatically. Tests open one by hand
        // around each change they want to undo.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        for (int i = 0; i < typeIds.size(); ++i) {
            auto activity = Activity::activity();
            activity->setActivityTypeId(typeIds[i]);
            // The dates lie one day apart, so no two activities share one.
            activity->setDate(platform::Date(7.4e8 + 86400.0 * i));
            activities.push_back(activity);
        }
        if (!activities.empty()) data->addActivitiesNotUndoable(activities);
        // Clears whatever the setup recorded, so canUndo later speaks for the test's own change.
        // The usage counters are raised afterwards by hand, once per activity; an id that names no
        // type is skipped.
        undo.removeAllActions();
        // The usage counters as the sidebar's groups keep them.
        for (const ActivityPtr& a : activities)
            if (const KesaActivityTypePtr type = types().activityTypeForId(a->activityTypeId()))
                type->increaseActivityUsageCounterBy(1);
    }
    KesaActivityTypes& types() const { return *data->activityTypes(); }
    // Reads the ids from the activities themselves in the order they were passed in, so lists from
    // before and after a change compare directly.
    QStringList typeIdsOfActivities() const
    {
        QStringList ids;
        for (const ActivityPtr& a : activities) ids << a->activityTypeId();
        return ids;
    }
};

// Writes a separator as "|", which lets one string list check the titles and the position of the
// gap together.
QStringList scopeTitles(const ScopeBarLayout& layout)
{
    QStringList out;
    for (const ScopeBarItem& item : layout.items) out << (item.kind == ScopeBarItem::Kind::Separator ? "|" : item.title);
    return out;
}

// Reads the context stored in the selected button and not its title, so the check does not depend
// on the language.
QString selectedContext(const ScopeBarLayout& layout)
{
    return layout.items.at(layout.selectedIndex).representedObject.value(kContextKey).toString();
}

// The arranged types of an array controller over all types with the predicate.
QStringList filteredIds(const KesaActivityTypes& types, const platform::PredicatePtr& predicate)
{
    // Running the predicate through a controller shows its effect on the store's real types. A
    // null predicate filters nothing out.
    platform::ArrayController controller;
    platform::ValueArray content;
    for (const KesaActivityTypePtr& type : types.items()) content.emplace_back(type);
    controller.setContent(content);
    controller.setFilterPredicate(predicate);
    QStringList ids;
    for (const Value& v : controller.arrangedObjects()) ids << v.toObject<KesaActivityType>()->uniqueId();
    return ids;
}

TEST(ActivityTypePicker, APickChangesTheEditedActivitiesOnlyWhenItDiffersFromTheFirstOnesType)
{
    struct Case {
        const char* name;
        QStringList before;
        QString picked;
        QStringList after;
        bool changed;
    };
    // The first activity's type alone decides whether a pick counts as a change. Picking Biking
    // for Running and Biking therefore reports a change and sets both, although the second one
    // already has it. A null id changes nothing.
    const Case cases[] = {
        {"the first one's type", {"Running", "Biking"}, "Running", {"Running", "Biking"}, false},
        {"a null id", {"Running", "Biking"}, QString(), {"Running", "Biking"}, false},
        {"another type", {"Running", "Biking"}, "Swimming", {"Swimming", "Swimming"}, true},
        {"the second one's type", {"Running", "Biking"}, "Biking", {"Biking", "Biking"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickerDocument doc(c.before);
        doc.undo.beginUndoGrouping();
        EXPECT_EQ(assignActivityTypeId(c.picked, {doc.activities, nullptr}), c.changed);
        doc.undo.endUndoGrouping();
        EXPECT_EQ(doc.typeIdsOfActivities(), c.after);
        // An unchanged case has recorded nothing worth undoing, so the undo checks apply to real
        // changes only.
        if (!c.changed) continue;
        // The loop below undoes until nothing is left, so the test does not depend on how many
        // steps one pick records.
        ASSERT_TRUE(doc.undo.canUndo());
        while (doc.undo.canUndo()) doc.undo.undo();
        EXPECT_EQ(doc.typeIdsOfActivities(), c.before) << "every change undoes";
    }
}

TEST(ActivityTypePicker, APickSetsTheEquipmentItemsType)
{
    PickerDocument doc({});
    auto item = std::make_shared<Equipment>();
    item->setActivityTypeId(QStringLiteral("Running"));
    doc.data->equipment()->addEquipment(item);
    // Setting the item up must not count as an undoable step, or the check after the pick could
    // pass without the pick having recorded anything.
    doc.undo.removeAllActions();
    // No activities, just the equipment item: current type, assignment and selected types then all
    // work on the item.
    const PickerTarget target{{}, item};
    EXPECT_EQ(currentActivityTypeId(target), "Running");
    EXPECT_FALSE(assignActivityTypeId(QStringLiteral("Running"), target));
    doc.undo.beginUndoGrouping();
    EXPECT_TRUE(assignActivityTypeId(QStringLiteral("Biking"), target));
    doc.undo.endUndoGrouping();
    EXPECT_EQ(item->activityTypeId(), "Biking");
    ASSERT_TRUE(doc.undo.canUndo());
    doc.undo.undo();
    EXPECT_EQ(item->activityTypeId(), "Running");
    // Redo puts Biking back after the undo, so the lookup below has to read the item's present
    // type and not a remembered one.
    doc.undo.redo();
    const auto selected = selectedActivityTypes(doc.types(), target);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->uniqueId(), "Biking");
}

TEST(ActivityTypePicker, SelectedTypesSkipActivitiesWhoseIdNamesNoType)
{
    // The unknown id sits in the middle, which shows that the lookup goes on past it and keeps the
    // order of the rest.
    PickerDocument doc({"Running", "no such type", "Biking"});
    QStringList ids;
    for (const auto& type : selectedActivityTypes(doc.types(), {doc.activities, nullptr})) ids << type->uniqueId();
    EXPECT_EQ(ids, (QStringList{"Running", "Biking"}));
    // A target with neither activities nor equipment selects no types.
    EXPECT_TRUE(selectedActivityTypes(doc.types(), {}).empty());
}

TEST(ActivityTypePicker, ScopeBarOffersMyTypesOnlyWhenSomeTypeIsUsed)
{
    PickerDocument unused({});
    // The star context is passed as the remembered button although the layout has no My button to
    // select, as no type is in use.
    const ScopeBarLayout none = scopeBarLayout(unused.types(), kStarButtonContext, {});
    EXPECT_FALSE(scopeTitles(none).contains(platform::localized("AC:My")));
    EXPECT_EQ(selectedContext(none), kAllButtonContext) << "a remembered star context falls back to All";
    EXPECT_EQ(predicateForUsedActivityTypes(unused.types()), nullptr);

    // Running is used twice but must appear once among the used types.
    PickerDocument used({"Running", "Running", "Biking"});
    const ScopeBarLayout some = scopeBarLayout(used.types(), kStarButtonContext, {});
    const QStringList t = scopeTitles(some);
    // All, My, the separator and at least one category make four. Stopping here keeps the checks
    // below from reading a layout that is too short.
    ASSERT_GE(t.size(), 4);
    EXPECT_EQ(t.mid(0, 3), (QStringList{platform::localized("AC:All"), platform::localized("AC:My"), "|"}));
    EXPECT_EQ(t.mid(3), used.types().localizedCategories());
    EXPECT_EQ(selectedContext(some), kStarButtonContext);
    // Item 1 is the My button. Its predicate is taken from the represented object, as a click
    // would deliver it, and the result is compared as a set because order is not part of the rule.
    const QStringList mine = filteredIds(used.types(), predicateOfRepresentedObject(some.items[1].representedObject));
    EXPECT_EQ(QSet<QString>(mine.begin(), mine.end()), (QSet<QString>{"Running", "Biking"}));
}

TEST(ActivityTypePicker, ARememberedCategorySelectsTheFirstSelectedTypesCategory)
{
    // Biking comes first, so its category is the one to be selected even though Running is
    // selected as well.
    PickerDocument doc({"Biking", "Running"});
    const auto selected = selectedActivityTypes(doc.types(), {doc.activities, nullptr});
    struct Case {
        const char* name;
        QString remembered;
        std::vector<KesaActivityTypePtr> selected;
        QString title;
    };
    const QString biking = selected.front()->localizedCategory();
    // The remembered category button stands for a kind of choice, not for one category: the button
    // is found through the first selected type. Without a selected type there is nothing to look
    // up and All is used. A remembered All wins over the selection.
    const Case cases[] = {
        {"category", kCategoryButtonContext, selected, biking},
        {"nothing remembered counts as category", QString(), selected, biking},
        {"category without a selected type", kCategoryButtonContext, {}, platform::localized("AC:All")},
        {"all", kAllButtonContext, selected, platform::localized("AC:All")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopeBarLayout layout = scopeBarLayout(doc.types(), c.remembered, c.selected);
        EXPECT_EQ(layout.items.at(layout.selectedIndex).title, c.title);
    }
    // The category button's predicate shows that category's types, whatever the case of the name.
    const QStringList shown = filteredIds(doc.types(), categoryPredicateWithLocalizedName(biking.toUpper()));
    // Biking and Running lie in different categories, so one must show and the other must not.
    EXPECT_TRUE(shown.contains("Biking"));
    EXPECT_FALSE(shown.contains("Running"));
}

TEST(ActivityTypesEditor, SearchTextFiltersByNameOrCategoryAndClearingShowsAll)
{
    // No activities are needed, since the store brings its own types.
    PickerDocument doc({});
    const KesaActivityTypes& types = doc.types();
    const int all = int(types.items().size());
    using ActivityTypesEditorRules::filterPredicateForSearchText;
    // A value without text, or one that is not text such as the number 3, gives no predicate at
    // all. That matters because a null predicate shows all types.
    for (const Value& none : {Value(), Value(QString()), Value(QStringLiteral("")), Value(int64_t(3))})
        EXPECT_EQ(filterPredicateForSearchText(none), nullptr);
    EXPECT_EQ(filteredIds(types, nullptr).size(), all);

    // A category's name shows every type of that category.
    const KesaActivityTypePtr biking = types.activityTypeForId("Biking");
    const QString category = biking->localizedCategory();
    // Lower case on purpose: the search must ignore case. The loop checks only that the category's
    // types are present, as other types may match by name.
    const QStringList shown = filteredIds(types, filterPredicateForSearchText(Value(category.toLower())));
    for (const KesaActivityTypePtr& type : types.items())
        if (type->localizedCategory() == category) {
            EXPECT_TRUE(shown.contains(type->uniqueId())) << type->uniqueId().toStdString();
        }
    // A part of a name finds the type outside its category's name.
    EXPECT_TRUE(filteredIds(types, filterPredicateForSearchText(Value(QStringLiteral("WIMMI")))).contains("Swimming"));
}

TEST(ActivityTypesEditor, RemoveIsDisabledAsSoonAsOneSelectedTypeIsUsed)
{
    PickerDocument doc({"Running"});
    const KesaActivityTypePtr running = doc.types().activityTypeForId("Running");
    const KesaActivityTypePtr rowing = doc.types().activityTypeForId("Rowing");
    const KesaActivityTypePtr fresh = doc.types().addNewType();
    ASSERT_TRUE(running && rowing && fresh);
    ASSERT_TRUE(running->usageCounterTotal()) << "the store counts the activity's type";
    // Hiking has no activity, just one piece of equipment counted, to show that use by equipment
    // alone also blocks removal.
    auto equipmentOnly = doc.types().activityTypeForId("Hiking");
    equipmentOnly->increaseEquipmentUsageCounterBy(1);

    using ActivityTypesEditorRules::canRemoveTypes;
    // An empty selection contains no used type, yet there is nothing to remove, so it has to be
    // refused as a case of its own.
    EXPECT_FALSE(canRemoveTypes({}));
    EXPECT_TRUE(canRemoveTypes({rowing, fresh}));
    // One used type blocks the whole selection; the unused rowing is not removed separately.
    EXPECT_FALSE(canRemoveTypes({rowing, running}));
    EXPECT_FALSE(canRemoveTypes({equipmentOnly}));

    // Badges only for positive counts.
    using ActivityTypesEditorRules::usageBadges;
    EXPECT_EQ(usageBadges(*rowing), QStringList());
    EXPECT_EQ(usageBadges(*running), QStringList{"1"});
    EXPECT_EQ(usageBadges(*equipmentOnly), QStringList{"1"});
    // With both counters set, the activity count comes first: 12 activities and 1 equipment item
    // give "12", "1". A zero count leaves no gap or placeholder, as the single badges above show.
    equipmentOnly->increaseActivityUsageCounterBy(12);
    EXPECT_EQ(usageBadges(*equipmentOnly), (QStringList{"12", "1"}));
}

TEST(ActivityTypesEditor, OnlyLocalImagesWithinTheCapDropOnARow)
{
    using namespace ActivityTypesEditorRules;
    const QDir dir(testsupport::temporaryFolder());
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString imagePath = dir.filePath("pic.png");
    ASSERT_TRUE(picture.save(imagePath));
    // Named like a picture but filled with text, so the decision has to come from the content and
    // not from the file extension.
    const QString textPath = dir.filePath("notes.png");
    {
        // The file object lives in its own block, so it is closed and its bytes are on disk before
        // the rules read the file.
        QFile f(textPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // A PNG header that claims 20000 x 20000 pixels: refused before decoding.
    QByteArray huge = png;
    // In a PNG the signature, chunk length and chunk type take 16 bytes; width and height follow
    // with 4 bytes each, high byte first. 4e20 in hex is 20000.
    huge.replace(16, 8, QByteArray::fromHex("00004e2000004e20"));
    // The header's checksum covers 4 bytes of chunk type and 13 of data, 17 from offset 12, and is
    // stored at offset 29. Without a matching one the data could be refused as damaged, and the
    // size limit would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);

    struct Case {
        const char* name;
        DraggedContent content;
        bool image;
    };
    // A dragged file settles the matter even when it is no picture: the second row carries good
    // image data as well and is still refused.
    const Case cases[] = {
        {"image file", {{imagePath}, {}}, true},
        {"file comes before data", {{textPath}, png}, false},
        {"non-image file", {{textPath}, {}}, false},
        {"missing file", {{dir.filePath("gone.png")}, {}}, false},
        {"image data", {{}, png}, true},
        {"oversized data", {{}, huge}, false},
        {"nothing", {{}, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null image is the answer for content that cannot be used, and acceptsDrop turns it
        // down even where the row and placement are fine.
        const QImage image = draggedImage(c.content);
        EXPECT_EQ(!image.isNull(), c.image);
        EXPECT_EQ(acceptsDrop(DropPlacement::On, 1, 3, image), c.image);
    }
    // The image is good here, so the two refusals below come from the position alone. With 3 rows
    // the valid ones are 0 to 2, and row 3 is already outside.
    const QImage image = draggedImage({{imagePath}, {}});
    EXPECT_FALSE(acceptsDrop(DropPlacement::Above, 1, 3, image)) << "between rows";
    EXPECT_FALSE(acceptsDrop(DropPlacement::On, 3, 3, image)) << "past the last row";
}

} // namespace
