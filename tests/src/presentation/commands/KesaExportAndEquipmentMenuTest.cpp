/*
 * Checks two menus as plain data: the export format list, where a stored index, a format, an
 * extension and a typed path have to agree, and the equipment menu built from a store and a
 * selection of activities. The equipment tests fill a store through EquipmentDocument, make
 * activities with activityUsing, hand both to E::build and compare the entries as text through
 * shape. The facts of an entry can go on to KesaWindowCommands::validate, which turns them into a
 * tick and an enabled state.
 */
#include "src/presentation/commands/KesaEquipmentMenu.h"
#include "src/presentation/commands/KesaExportFormatMenu.h"

#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <gtest/gtest.h>

namespace {

namespace E = KesaEquipmentMenu;

// Owns the KesaData for the length of a test, because equipment() hands out a reference into it. A
// test that needs a different store makes a second document instead of emptying the first.
struct EquipmentDocument {
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    KesaEquipment& equipment() { return *data->equipment(); }
    // Sets the item up before it goes into the store and returns it, so that a test can use its
    // uniqueId. An item given parts lands in the first block of the menu, the others in the
    // second.
    EquipmentPtr add(const QString& name, bool retired = false, QStringList parts = {})
    {
        auto item = Equipment::equipmentNamed(name);
        if (retired) item->setRetired(true);
        if (!parts.isEmpty()) item->setPartIds(parts);
        equipment().addEquipment(item);
        return item;
    }
};

// Without ids the setter is skipped, so the activity keeps the list a new Activity starts with
// instead of getting an empty one.
ActivityPtr activityUsing(const QStringList& ids)
{
    auto activity = std::make_shared<Activity>();
    if (!ids.isEmpty()) activity->setEquipmentIds(ids);
    return activity;
}

// The menu as text: titles, "-" for separators, "*" for the manage item.
QStringList shape(const std::vector<E::Entry>& entries)
{
    QStringList out;
    // The kind is looked at before the title, so a separator or the manage item is compared by its
    // role and not by its wording.
    for (const E::Entry& e : entries)
        out << (e.kind == E::Entry::Kind::Separator ? QStringLiteral("-")
                : e.kind == E::Entry::Kind::Manage  ? QStringLiteral("*")
                                                    : e.title);
    return out;
}

} // namespace

TEST(KesaExportFormatMenu, EntriesFormatsAndExtensions)
{
    EXPECT_EQ(KesaExportFormatMenu::titleKeys(), (QStringList{"GPX", "TCX (Track)", "TCX (Course)", "CSV"}));
    // index is the stored choice and menuIndex the row it selects; the two differ just for values
    // outside 0 to 3.
    struct Case {
        int64_t index;
        KesaExportFormat format;
        const char* extension;
        int menuIndex;
    };
    const Case cases[] = {
        {0, KesaExportFormatGPX, "gpx", 0},           {1, KesaExportFormatTCXActivities, "tcx", 1},
        {2, KesaExportFormatTCXCourses, "tcx", 2},    {3, KesaExportFormatCSV, "csv", 3},
        // A stored index outside the menu opens on GPX and exports GPX.
        {7, KesaExportFormatGPX, "gpx", 0},           {-1, KesaExportFormatGPX, "gpx", 0},
        {INT64_MAX, KesaExportFormatGPX, "gpx", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KesaExportFormatMenu::formatForIndex(c.index), c.format) << c.index;
        EXPECT_EQ(KesaExportFormatMenu::extensionForIndex(c.index), QString::fromLatin1(c.extension)) << c.index;
        EXPECT_EQ(KesaExportFormatMenu::menuIndexForStoredIndex(c.index), c.menuIndex) << c.index;
    }
    // The extension is appended unless the path already ends in it, whatever the case, so run.TCX
    // stays as typed. A different extension is kept, not replaced: run.gpx saved as CSV becomes
    // run.gpx.csv.
    EXPECT_EQ(KesaExportFormatMenu::pathWithExtension("/tmp/run", 2), QStringLiteral("/tmp/run.tcx"));
    EXPECT_EQ(KesaExportFormatMenu::pathWithExtension("/tmp/run.TCX", 1), QStringLiteral("/tmp/run.TCX"));
    EXPECT_EQ(KesaExportFormatMenu::pathWithExtension("/tmp/run.gpx", 3), QStringLiteral("/tmp/run.gpx.csv"));
}

TEST(KesaExportFormatMenu, ATypedExtensionChoosesItsFormat)
{
    struct Case {
        const char* typed;
        int64_t chosen;
        int index;
    };
    // A known extension beats the chosen entry: .gpx typed with 1 chosen gives 0. Two entries
    // share .tcx, so a chosen 2 is kept, while a chosen 0 moves to 1. The dot and the last
    // extension decide, which is why dec7gpx and dec7.gpx.txt change nothing.
    const Case cases[] = {
        {"/tmp/dec7.gpx", 1, 0},
        {"/tmp/dec7.GPX", 3, 0},
        {"/tmp/dec7.csv", 0, 3},
        {"/tmp/dec7.tcx", 0, 1},
        {"/tmp/dec7.tcx", 2, 2},
        {"/tmp/dec7.Tcx", 1, 1},
        // No extension of a format: the chosen entry stays (one outside the menu is GPX).
        {"/tmp/dec7", 2, 2},
        {"/tmp/dec7.fit", 3, 3},
        {"/tmp/dec7gpx", 1, 1},
        {"/tmp/dec7.gpx.txt", 2, 2},
        {"/tmp/dec7", 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesaExportFormatMenu::indexForTypedPath(QString::fromLatin1(c.typed), c.chosen), c.index)
            << c.typed << " chosen " << c.chosen;
}

TEST(KesaEquipmentMenu, GroupItemsThenOthersThenManageWithRetiredOnlyWhenUsed)
{
    EquipmentDocument doc;
    // Added out of alphabetical order, so the order of the titles below has to come from the
    // build. Wheel is a part of two items and is still listed in its own right.
    const auto wheel = doc.add("Wheel");
    const auto bike = doc.add("Bike", false, {wheel->uniqueId()});
    const auto old = doc.add("Old Shoes", true);
    const auto shoes = doc.add("Shoes");
    const auto frame = doc.add("Frame set", false, {wheel->uniqueId()});

    const auto plain = activityUsing({});
    EXPECT_EQ(shape(E::build(doc.equipment(), {plain})), (QStringList{"Bike", "Frame set", "-", "Shoes", "Wheel", "-", "*"}));
    // Nothing selected: the same, the retired item still left out.
    EXPECT_EQ(shape(E::build(doc.equipment(), {})), (QStringList{"Bike", "Frame set", "-", "Shoes", "Wheel", "-", "*"}));

    // A selected activity uses the retired item: it is listed, ticked and disabled.
    const auto usingOld = activityUsing({old->uniqueId()});
    const auto entries = E::build(doc.equipment(), {plain, usingOld});
    EXPECT_EQ(shape(entries), (QStringList{"Bike", "Frame set", "-", "Old Shoes", "Shoes", "Wheel", "-", "*"}));
    // Separators take an index too: Bike is 0, Frame set 1, the separator 2, so Old Shoes is 3.
    const E::Entry& oldEntry = entries[3];
    EXPECT_EQ(oldEntry.equipmentId, old->uniqueId());
    KesaWindowCommands::State state;
    // The tick needs a selection count above zero; the usage itself travels in the facts of the
    // entry.
    state.selectionCount = 2;
    const auto look = KesaWindowCommands::validate(KesaWindowCommands::assignEquipment, state, oldEntry.facts);
    // 2 is the mixed tick, since one of the two selected activities uses the item.
    EXPECT_EQ(look.checkState, 2);
    EXPECT_FALSE(look.enabled);
    EXPECT_EQ(entries.back().title, QStringLiteral("Manage Equipment…"));
}

TEST(KesaEquipmentMenu, SeparatorsOnlyBetweenItems)
{
    EquipmentDocument empty;
    EXPECT_EQ(shape(E::build(empty.equipment(), {})), (QStringList{"*"}));
    EquipmentDocument plainOnly;
    plainOnly.add("Shoes");
    EXPECT_EQ(shape(E::build(plainOnly.equipment(), {})), (QStringList{"Shoes", "-", "*"}));
    // The only part is retired and unused, so the second block is empty and its separator goes
    // with it.
    EquipmentDocument groupsOnly;
    const auto wheel = groupsOnly.add("Wheel", true);
    groupsOnly.add("Bike", false, {wheel->uniqueId()});
    EXPECT_EQ(shape(E::build(groupsOnly.equipment(), {})), (QStringList{"Bike", "-", "*"}));
}

TEST(KesaEquipmentMenu, AssigningGivesToAllUnlessAllHaveItThenRemovesFromAll)
{
    EquipmentDocument doc;
    const auto shoes = doc.add("Shoes");
    const QString id = shoes->uniqueId();
    const std::vector<ActivityPtr> selection = {activityUsing({id}), activityUsing({}), activityUsing({})};
    // Builds the menu again on each call, so the usage is counted after the latest toggle. Entry 0
    // is the shoes, the one item in the store.
    auto usage = [&] { return E::build(doc.equipment(), selection)[0].facts.equipmentUsageState; };
    EXPECT_EQ(usage(), 2);
    // From a mix of one in three, the toggle has to add the id to the two without it and leave the
    // first alone; the second toggle finds it in all three and removes it.
    KesaEquipment::toggleEquipmentId(id, selection);
    EXPECT_EQ(usage(), 1);
    for (const auto& a : selection) EXPECT_TRUE(a->equipmentIds()->contains(id));
    KesaEquipment::toggleEquipmentId(id, selection);
    EXPECT_EQ(usage(), 0);
    // A missing list and a list without the id both count as removed, so the list is tested before
    // it is read.
    for (const auto& a : selection) EXPECT_FALSE(a->equipmentIds() && a->equipmentIds()->contains(id));
}

// The usage counted once for a menu answers as the store's own rule for every item.
TEST(KesaEquipmentMenu, SelectionUsageAnswersAsTheStoresRule)
{
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    struct Case {
        const char* what;
        std::vector<QStringList> selection; // {"-"}: an activity with no equipment list at all
    };
    // A repeated id is where counting occurrences and counting activities part: {a, a} and {b}
    // hold a twice, but in one activity of two. Both functions have to give the same answer there.
    const Case cases[] = {
        {"nothing selected", {}},
        {"no lists", {{"-"}, {"-"}}},
        {"all, some, none", {{a, b}, {a}, {}}},
        {"an id twice in one activity", {{a, a}, {b}}},
        {"twice in one, once in the other", {{a, a}, {a}}},
        {"one activity", {{a, c}}},
    };
    for (const Case& test : cases) {
        std::vector<ActivityPtr> selection;
        for (const QStringList& ids : test.selection) {
            auto activity = std::make_shared<Activity>();
            // The marker skips the setter, while {} in the third row sets an empty list, so both
            // forms of having no equipment are covered.
            if (ids != QStringList{"-"}) activity->setEquipmentIds(ids);
            selection.push_back(activity);
        }
        const E::SelectionUsage usage(selection);
        // The null string is in no row and c just in the last, so ids that no selected activity
        // holds are compared as well.
        for (const QString& id : {a, b, c, QString()})
            EXPECT_EQ(usage.stateOf(id), KesaEquipment::usageStateForEquipmentId(id, selection)) << test.what << " " << qPrintable(id);
    }
}
