// The group trees of a small document under a fixed clock and first weekday: a golden dump of every
// kind, single edits against full rebuilds, the midnight move of the date groups, user-defined
// groups with undo and storage, and the equipment tree.

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/Uuid.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Date;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// No time zone is passed, so the calendar's own zone decides which instant comes back. The result
// is dereferenced unchecked: pass only components that name a real date.
Date berlin(int year, int month, int day, int hour = 0, int minute = 0)
{
    return *currentCalendarWithCustomFirstWeekDay().dateFromComponents(
        platform::DateComponents{.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
}

// One line a node, children in the sidebar's order (compare:), two spaces a level.
void dumpNode(const ActivityGroupNode& node, int depth, QString& out)
{
    // The indent is the only trace of depth in the text, so a node that ends up under another
    // parent changes the dump even when its own line stays the same.
    out += QString(depth * 2, QLatin1Char(' '));
    // The casts match the %lld conversions whatever integer type the getters return. Distance and
    // duration are printed without decimals, so differences below half a metre or half a second
    // can go unseen in a dump.
    out += platform::formatC(QStringLiteral("%@ [%@] n=%lld d=%.0f t=%.0f sort=%lld"), node.title(), node.value(),
                             (long long)node.usageCounter(), node.usageDistance(), node.usageDuration(),
                             (long long)node.sortKey());
    // The markers from here on appear only when they apply, which keeps plain nodes short; a node
    // that gains or loses a predicate or image still shows up as a difference.
    if (node.isGroupRoot()) out += platform::formatC(QStringLiteral(" root(%d)"), node.sortGroupType());
    if (node.isFixedNode()) out += QStringLiteral(" fixed");
    if (!node.imageName().isEmpty()) out += QStringLiteral(" img=") + node.imageName();
    if (node.predicate()) out += QStringLiteral(" | ") + node.predicate()->predicateFormat();
    out += QLatin1Char('\n');
    std::vector<ActivityGroupNodePtr> children = node.nodes();
    // The sort works on a local vector, so dumping does not reorder the tree. Being stable, it
    // leaves nodes that compare() calls equal in the order the tree holds them, and a difference
    // there still shows in the text.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    for (const auto& child : children) dumpNode(*child, depth + 1, out);
}

// The top node gets no line of its own: its children, sorted the same way as deeper levels, start
// at depth 0.
QString dump(const ActivityGroupNodePtr& top)
{
    QString out;
    std::vector<ActivityGroupNodePtr> roots = top->nodes();
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    for (const auto& root : roots) dumpNode(*root, 0, out);
    return out;
}

// Returns void because ASSERT_TRUE needs that. A fixture that cannot be opened ends this helper
// only; the calling test goes on to its next line.
void expectGolden(const QString& text, const QString& name)
{
    const QString path = testsupport::fixturePath(QStringLiteral("groups/") + name);
    // When a rewrite was asked for, the new text becomes the fixture and nothing is compared in
    // that run.
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QStringLiteral("groups/") + name, text.toUtf8())) return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    EXPECT_EQ(text, QString::fromUtf8(file.readAll()));
}

// One line of input for the document below. An empty C string means the setter is not called, so
// the field stays unset. The country is optional instead, because an empty code and no code at all
// are separate cases: the swim has the first, the April run the second.
struct ActivityRow {
    const char* type;
    Date date;
    double distance, duration;
    std::optional<QString> country;
    const char *division, *city, *location, *route;
    std::optional<double> rating;
    QStringList tags;
    // A name found among the items is turned into that item's id; other text is passed on as it
    // is, which is how "gone-id" becomes a reference to an item that does not exist.
    QStringList equipment; // item names (or unknown ids)
    bool latestImport;
};

// A document of seven activities and three equipment items, trees built at `now`
// (Wednesday 18 March 2026, 10:00 in Berlin; weeks start on Monday).
struct GroupsDocument {
    // Declared before the document because the document is given a plain pointer to it. Members
    // are destroyed in reverse order, so the manager outlives this struct's hold on the document.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<ActivityGroups> groups;
    // The clock of the trees reads this field at each call, so a test moves time by assigning to
    // it and then asking for an update.
    Date now = berlin(2026, 3, 18, 10);
    // Same order as the rows in the constructor; tests pick activities by index, so a new row
    // belongs at the end. The pointers are shared with the document, and an edit through them is
    // an edit of the document.
    std::vector<ActivityPtr> activities;
    std::map<QString, EquipmentPtr> items;

    // The order matters: items come first because activities refer to their ids, then activities,
    // then the trees, and the undo manager only after the content is in, so that filling the
    // document cannot be undone by a test.
    GroupsDocument()
    {
        // The first weekday is a process-wide setting and decides where "last week" begins. It has
        // to be in place before any tree is built; the destructor resets it.
        setCustomFirstWeekDay(2);
        // Brand and type are left unset when empty. Distance is given in kilometres and stored in
        // metres, so 150 becomes 150000 and falls into the group KM-100000-200000.
        auto item = [&](const char* name, const char* brand, const char* type, double km, int64_t uses, bool retired) {
            auto e = Equipment::equipmentNamed(QString::fromUtf8(name));
            if (*brand) e->setBrand(QString::fromUtf8(brand));
            if (*type) e->setActivityTypeId(QString::fromUtf8(type));
            e->setDistance(km * 1000);
            e->setUsageCount(uses);
            e->setRetired(retired);
            data->equipment()->addEquipment(e);
            items[QString::fromUtf8(name)] = e;
        };
        // The items cover edges: 1999 and 2000 km lie either side of a round value, the two brands
        // differ only in case, and the third item has neither brand nor type. One item is retired,
        // so both in-use states occur.
        item("Trail Shoe", "Acme", "Running", 1999, 30, true);
        item("Road Bike", "acme", "Biking", 2000, 600, false);
        item("Roller", "", "", 150, 10, false);
        items["Trail Shoe"]->setTags(QStringList{QStringLiteral("trail")});
        items["Trail Shoe"]->setRating(4);

        // Values sit on and just past round limits: 7200 and 7201 seconds, 10800 and 10801, and
        // 86401, one second more than a day. Ratings 7 and -1 lie outside the usual stars, and
        // some texts carry blanks at the ends or consist of blanks. Changing a row shifts the
        // golden dump and the counts written into the tests.
        const ActivityRow rows[] = {
            {"Running", berlin(2026, 3, 18, 7), 10000, 3000, QStringLiteral("DE"), "Bayern", "München", "Englischer Garten",
             "Loop", 5, {"morning"}, {"Trail Shoe"}, true},
            {"Biking", berlin(2026, 3, 17, 18), 42000, 7200, QStringLiteral(" DE"), "Bayern", "München",
             " Englischer Garten ", "", 3, {"commute", "morning"}, {"Road Bike"}, true},
            {"Running", berlin(2026, 3, 10, 6), 19000, 7201, QStringLiteral("CH"), "", "Zürich", "Uetliberg", "Summit", 7,
             {}, {}, false},
            {"Swimming", berlin(2026, 2, 20, 12), 2000, 10800, QStringLiteral(""), "X", "", "  ", "", std::nullopt, {}, {},
             false},
            {"Hiking", berlin(2024, 6, 1, 9), 20000, 10801, QStringLiteral("XX"), "", "", "Alps", "", -1, {}, {"gone-id"},
             false},
            {"Biking", berlin(2026, 1, 5, 9), 150000, 86401, QStringLiteral("DE"), "Berlin", "Berlin", "", "Spree", 4, {},
             {}, false},
            {"Running", berlin(2026, 4, 2, 9), 5000, 1800, std::nullopt, "", "", "", "", std::nullopt, {"morning"}, {},
             false},
        };
        QSet<QString> latest;
        for (const ActivityRow& s : rows) {
            ActivityPtr a = Activity::activity();
            a->setActivityTypeId(QString::fromUtf8(s.type));
            a->setDate(s.date);
            a->setDistance(s.distance);
            a->setDuration(s.duration);
            if (s.country) a->setRegionInfoCountryCode(*s.country);
            if (*s.division) a->setRegionInfoDivision(QString::fromUtf8(s.division));
            if (*s.city) a->setRegionInfoCity(QString::fromUtf8(s.city));
            if (*s.location) a->setLocation(QString::fromUtf8(s.location));
            if (*s.route) a->setRoute(QString::fromUtf8(s.route));
            a->setRating(s.rating);
            if (!s.tags.isEmpty()) a->setTags(s.tags);
            QStringList ids;
            // The count() check comes first because operator[] on the map would insert a null item
            // for an unknown name.
            for (const QString& name : s.equipment) ids << (items.count(name) ? items[name]->uniqueId() : name);
            if (!ids.isEmpty()) a->setEquipmentIds(ids);
            if (s.latestImport) latest.insert(a->uniqueId());
            activities.push_back(a);
        }
        // Set before the trees are made, so the first build already counts the two marked
        // activities under Latest Import.
        data->setLatestImportActivityIds(latest);
        data->addActivitiesNotUndoable(activities);
        groups = makeGroups();
        // Nothing in this constructor calls a build for the activity trees; handing them to the
        // document is enough to get them filled. rebuilt() does the same wiring by hand.
        data->setActivityGroups(groups);
        data->setUndoManager(&undo);
        const auto equipmentTree = data->equipment()->equipmentGroups();
        // Chosen before the reset so that the mileage groups are built with metric keys such as
        // KM-200000-300000, which the equipment test looks up.
        equipmentTree->setMetricUnitsForDistance(true);
        equipmentTree->resetGroupsWithEquipment(data->equipment()->items());
    }
    // Also runs when an ASSERT leaves a test early, so the Monday setting does not leak into the
    // tests that follow.
    ~GroupsDocument() { setCustomFirstWeekDay(0); }

    std::shared_ptr<ActivityGroups> makeGroups() const
    {
        auto g = std::make_shared<ActivityGroups>(true, 0);
        // The clock captures this struct by address: the trees must not ask for the time after the
        // struct is gone, and the struct must stay where it was made.
        g->setClock([this] { return now; });
        return g;
    }
    // The trees a full build makes of the document as it is now.
    QString rebuilt() const
    {
        // Works on a separate set of trees, so the document's own stay as the edit left them and
        // can be compared with this result. Document, name lookup and types are connected before
        // the build, which needs them for titles and groups.
        auto g = makeGroups();
        g->setDocument(&data->documentServices());
        g->setEquipmentNameLookup([equipment = data->equipment()](const QString& id) {
            return equipment->nameOfEquipmentWithId(id);
        });
        g->setActivityTypes(data->activityTypes().get());
        g->makeGroupsForActivities(data->activities(), true);
        return dump(g->groups());
    }
    ActivityGroupNodePtr node(ActivityGroupType type, const QString& ownKey) const
    {
        // The own key is the part of a node's value after the colon: the node printed as [all:all]
        // is found with "all". The result is null when there is no such group, and several tests
        // rely on that to see a group vanish.
        return groups->groups()->findNodeOfType(type, ownKey);
    }
};

} // namespace

TEST(ActivityGroups, GoldenTreesOfADocument)
{
    GroupsDocument doc;
    // Item ids are new UUIDs each run: the dump names them.
    auto named = [&](QString text) {
        // An id that belongs to no item, such as "gone-id", stays as it is; being constant, it
        // does not disturb the golden text.
        for (const auto& [name, item] : doc.items) text.replace(item->uniqueId(), QStringLiteral("<id of ") + name + QLatin1Char('>'));
        return text;
    };
    expectGolden(named(dump(doc.groups->groups())), QStringLiteral("activity-trees.txt"));
    expectGolden(named(dump(doc.data->equipment()->equipmentGroups()->groups())), QStringLiteral("equipment-trees.txt"));
}

TEST(ActivityGroups, EmptyDocumentHasOnlyAll)
{
    ActivityGroups groups(true, 0);
    // With no activities there are no date, distance or other groups, but the fixed All node is
    // made anyway and shows zeros.
    groups.makeGroupsForActivities({}, true);
    EXPECT_EQ(dump(groups.groups()), QStringLiteral("Activities [all:] n=0 d=0 t=0 sort=1 root(1)\n"
                                                    "  All [all:all] n=0 d=0 t=0 sort=0 fixed\n"));
}

TEST(ActivityGroups, DistanceEditMovesTotalsWithoutARebuild)
{
    GroupsDocument doc;
    const ActivityPtr& run = doc.activities[2]; // 19 km, last week, Running
    // These nodes are fetched before the edit and read again after it. Had the edit rebuilt the
    // trees, the old pointers would still hold the old totals and the checks below would fail.
    const auto all = doc.node(ActivityGroupTypeAll, QStringLiteral("all"));
    const auto running = doc.node(ActivityGroupTypeAll, QStringLiteral("Running"));
    const auto lastWeek = doc.node(ActivityGroupTypeDate, QStringLiteral("3"));
    const double allBefore = all->usageDistance(), runningBefore = running->usageDistance();
    // The 19 km run is the only activity in this band, so moving it out must remove the node and
    // not leave it at zero.
    ASSERT_TRUE(doc.node(ActivityGroupTypeDistance, QStringLiteral("KM-15000-20000")));

    run->setDistance(21000.0);

    EXPECT_EQ(doc.node(ActivityGroupTypeDistance, QStringLiteral("KM-15000-20000")), nullptr);
    const auto twenty = doc.node(ActivityGroupTypeDistance, QStringLiteral("KM-20000-30000"));
    ASSERT_TRUE(twenty);
    // The hike of exactly 20000 m is already here, since a band includes its lower limit. With the
    // run at 21000 m that makes two activities and 41000 m.
    EXPECT_EQ(twenty->usageCounter(), 2);
    EXPECT_DOUBLE_EQ(twenty->usageDistance(), 41000);
    EXPECT_DOUBLE_EQ(all->usageDistance(), allBefore + 2000);
    EXPECT_DOUBLE_EQ(running->usageDistance(), runningBefore + 2000);
    // The run of 10 March is alone in last week, 9 to 15 March, so the whole total is its own
    // distance.
    EXPECT_DOUBLE_EQ(lastWeek->usageDistance(), 19000 + 2000);
    // The same nodes as before (nothing rebuilt), holding what a rebuild would hold.
    EXPECT_EQ(doc.node(ActivityGroupTypeAll, QStringLiteral("all")), all);
    EXPECT_EQ(dump(doc.groups->groups()), doc.rebuilt());
}

TEST(ActivityGroups, EverySingleEditLeavesWhatARebuildMakes)
{
    struct Case {
        const char* name;
        std::function<void(GroupsDocument&)> edit;
    };
    // Each entry changes one property, between them covering the fields the groups are made from,
    // including emptying one and moving a date from 2024 into the current week. The last changes a
    // property without a group, where the trees must stay correct too.
    const Case cases[] = {
        {"location", [](GroupsDocument& d) { d.activities[0]->setLocation(QStringLiteral("Isar")); }},
        {"location emptied", [](GroupsDocument& d) { d.activities[2]->setLocation(QString()); }},
        {"route", [](GroupsDocument& d) { d.activities[0]->setRoute(QStringLiteral("Long Loop")); }},
        {"country", [](GroupsDocument& d) { d.activities[0]->setRegionInfoCountryCode(QStringLiteral("AT")); }},
        {"country removed", [](GroupsDocument& d) { d.activities[5]->setRegionInfoCountryCode(QString()); }},
        {"division", [](GroupsDocument& d) { d.activities[1]->setRegionInfoDivision(QStringLiteral("Tirol")); }},
        {"city", [](GroupsDocument& d) { d.activities[0]->setRegionInfoCity(QStringLiteral("Freising")); }},
        {"date", [](GroupsDocument& d) { d.activities[4]->setDate(berlin(2026, 3, 16, 8)); }},
        {"duration", [](GroupsDocument& d) { d.activities[0]->setDuration(90000.0); }},
        {"distance removed", [](GroupsDocument& d) { d.activities[3]->setDistance(std::nullopt); }},
        {"rating", [](GroupsDocument& d) { d.activities[1]->setRating(1.0); }},
        {"tags", [](GroupsDocument& d) { d.activities[1]->setTags(QStringList{QStringLiteral("evening")}); }},
        {"equipment", [](GroupsDocument& d) { d.activities[0]->setEquipmentIds(std::nullopt); }},
        {"activity type", [](GroupsDocument& d) { d.activities[3]->setActivityTypeId(QStringLiteral("Rowing")); }},
        {"mood (no group)", [](GroupsDocument& d) { d.activities[0]->setMood(QStringLiteral("good")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so one edit cannot hide or cause a difference in the
        // next.
        GroupsDocument doc;
        c.edit(doc);
        EXPECT_EQ(dump(doc.groups->groups()), doc.rebuilt());
        // Undoing goes through the same single-edit path in the other direction. Both checks
        // compare with a build of the document as it is at that moment, so the trees must have
        // followed the undo as well.
        doc.undo.undo();
        EXPECT_EQ(dump(doc.groups->groups()), doc.rebuilt());
    }
}

TEST(ActivityGroups, RemovingAndAddingActivities)
{
    GroupsDocument doc;
    // The flag is raised only around the removal. While it is set, the other groups lose the
    // activity but Latest Import does not, hence 2 there and 6 of 7 in All below.
    doc.groups->setIgnoreIsNewImportRemovals(true);
    doc.groups->removeActivity(*doc.activities[0]);
    doc.groups->setIgnoreIsNewImportRemovals(false);
    // Latest Import kept its count; the activity's only tag-less groups went.
    EXPECT_EQ(doc.node(ActivityGroupTypeAll, QStringLiteral("isNewImport"))->usageCounter(), 2);
    EXPECT_EQ(doc.node(ActivityGroupTypeAll, QStringLiteral("all"))->usageCounter(), 6);
    // Today's group held two activities: the removed morning run and the run dated 2 April. Dates
    // after today are counted as today.
    EXPECT_EQ(doc.node(ActivityGroupTypeDate, QStringLiteral("0"))->usageCounter(), 1); // the future run
    // Ratings above 5 share the node of 5, so it held the removed run, rated 5, and the one rated
    // 7.
    EXPECT_EQ(doc.node(ActivityGroupTypeRating, QStringLiteral("5"))->usageCounter(), 1); // rating 7

    // The only activity of the last tag: the tag node and the tags root go.
    ActivityGroups groups(true, 0);
    const ActivityPtr a = Activity::activity();
    a->setTags(QStringList{QStringLiteral("solo")});
    groups.makeGroupsForActivities({a}, true);
    ASSERT_TRUE(groups.groups()->findNodeOfType(ActivityGroupTypeTags));
    // An emptied node is pruned, and so is a root left without children. The All node survives the
    // same removal with nothing in it because it is fixed.
    groups.removeActivity(*a);
    EXPECT_EQ(groups.groups()->findNodeOfType(ActivityGroupTypeTags), nullptr);
    EXPECT_TRUE(groups.groups()->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("all"))); // fixed
}

TEST(ActivityGroups, HiddenKindsAndRegionLevels)
{
    GroupsDocument doc;
    auto groups = doc.makeGroups();
    groups->setDocument(&doc.data->documentServices());
    // Set before the reset, since the build is what decides which kinds and levels are made. Only
    // this second set of trees is affected, not the document's.
    groups->setHiddenRootNodes(ActivityGroupsHiddenDates | ActivityGroupsHiddenPlacesLocation);
    groups->resetGroupsWithActivities(doc.data->activities());
    EXPECT_EQ(groups->groups()->findNodeOfType(ActivityGroupTypeDate), nullptr);
    // Routes of places hang under the city when the location level is hidden, and still test it.
    const auto city = groups->groups()
                          ->findNodeOfType(ActivityGroupTypeRegionCountry, QStringLiteral("DE"))
                          ->findNodeOfValue(QStringLiteral("region-division:Bayern"))
                          ->findNodeOfValue(QStringLiteral("region-city:München"));
    ASSERT_TRUE(city);
    const auto route = city->findNodeOfValue(QStringLiteral("region-route:Loop"));
    ASSERT_TRUE(route);
    // The level is hidden but the condition is not: otherwise routes called Loop at different
    // places in the city would fall into one group without the tree showing why.
    EXPECT_TRUE(route->predicate()->predicateFormat().contains(QStringLiteral("trimmedLocation == \"Englischer Garten\"")));
    EXPECT_TRUE(route->predicate()->evaluateWithObject(Value(doc.activities[0])));
}

TEST(ActivityGroups, DateGroupsMoveAtMidnightAlone)
{
    GroupsDocument doc;
    // Kept to show at the end that the date update leaves this root, and not merely an equal one,
    // in place.
    const auto distanceRoot = doc.groups->groups()->findNodeOfType(ActivityGroupTypeDistance);
    const QString distanceBefore = [&] {
        QString out;
        dumpNode(*distanceRoot, 0, out);
        return out;
    }();
    // Later the same day: nothing moves.
    doc.now = berlin(2026, 3, 18, 23, 59);
    doc.groups->updateDateGroupsForActivities(doc.data->activities());
    // The run of this morning and the one dated 2 April, as before the update: 23:59 is still the
    // same day.
    EXPECT_EQ(doc.node(ActivityGroupTypeDate, QStringLiteral("0"))->usageCounter(), 2);

    doc.now = berlin(2026, 3, 19, 0, 1);
    doc.groups->updateDateGroupsForActivities(doc.data->activities());
    EXPECT_EQ(dump(doc.groups->groups()), doc.rebuilt());
    // Two minutes later on the clock the run of 18 March belongs to yesterday, and the ride of 17
    // March has had to leave that group, so the count is 1 and not 2.
    EXPECT_EQ(doc.node(ActivityGroupTypeDate, QStringLiteral("1"))->usageCounter(), 1); // this morning's run
    EXPECT_EQ(doc.groups->groups()->findNodeOfType(ActivityGroupTypeDistance), distanceRoot);
    QString distanceAfter;
    dumpNode(*distanceRoot, 0, distanceAfter);
    EXPECT_EQ(distanceAfter, distanceBefore);

    // A new month renames the month nodes.
    doc.now = berlin(2026, 4, 1, 8);
    // The clock jumps over almost two weeks here, so the update has to work from the current date
    // and cannot count on being called at each midnight.
    doc.groups->updateDateGroupsForActivities(doc.data->activities());
    // Key 5 is the previous month, whichever that is: the key stays while the title follows the
    // clock. On 1 April the activities of 10, 17 and 18 March lie before last week and land here.
    EXPECT_EQ(doc.node(ActivityGroupTypeDate, QStringLiteral("5"))->title(), QStringLiteral("March"));
    EXPECT_EQ(dump(doc.groups->groups()), doc.rebuilt());
}

TEST(ActivityGroups, CustomGroupsAddDeleteAndMoveWithUndo)
{
    GroupsDocument doc;
    doc.undo.setGroupsByEvent(false); // each step below is its own undo group
    // Everything the action does between begin and end is undone or redone by one call, such as
    // the three additions below.
    auto step = [&](const std::function<void()>& action) {
        doc.undo.beginUndoGrouping();
        action();
        doc.undo.endUndoGrouping();
    };
    ActivityGroups& groups = *doc.groups;
    // Makes a group but does not put it in the tree; that takes addCustomGroup().
    auto first = groups.defaultCustomGroup();
    EXPECT_EQ(first->title(), QStringLiteral("My Group 1"));
    EXPECT_EQ(first->predicate()->predicateFormat(), QStringLiteral("distance > 5000"));
    ActivityGroupNodePtr third;
    step([&] {
        groups.addCustomGroup(first);
        groups.addCustomGroup(groups.defaultCustomGroup());
        // Must be made after the second has been added: the number in the title follows the groups
        // already in the tree, and this one is expected to be 3.
        third = groups.defaultCustomGroup();
        groups.addCustomGroup(third);
    });
    EXPECT_EQ(third->title(), QStringLiteral("My Group 3"));
    doc.undo.undo();
    EXPECT_EQ(groups.customGroupsRoot(), nullptr) << "the root made for the first group goes with it";
    doc.undo.redo();
    // Fetched only after the redo, since the undo before it took the root out of the tree.
    const auto root = groups.customGroupsRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->count(), 3);
    const auto second = root->nodes()[1];
    // Gives the titles in the order the parent stores them, without the compare() sort of the
    // dumps, because the stored order is what a move changes.
    auto values = [&](const ActivityGroupNodePtr& parent) {
        QStringList list;
        for (const auto& n : parent->nodes()) list << n->title();
        return list;
    };

    // Dragging the first of three to index 2 puts it between the others.
    step([&] { groups.moveNodes({first}, root, 2); });
    EXPECT_EQ(values(root), QStringList({"My Group 2", "My Group 1", "My Group 3"}));
    doc.undo.undo();
    EXPECT_EQ(values(root), QStringList({"My Group 1", "My Group 2", "My Group 3"}));

    // Nested: the third under the first; deleting it and undoing puts it back there.
    step([&] { groups.moveNodes({third}, first, 0); });
    ASSERT_EQ(first->count(), 1);
    step([&] { groups.deleteCustomGroup(third); });
    EXPECT_EQ(first->count(), 0);
    doc.undo.undo();
    ASSERT_EQ(first->count(), 1);
    // The same object has to come back under its old parent, not a copy and not at the top level.
    EXPECT_EQ(first->nodes().front(), third);
    doc.undo.redo();
    EXPECT_EQ(first->count(), 0);
    // Puts the third group back under the first, which the next step needs in order to try the
    // forbidden move.
    doc.undo.undo();

    // A group cannot go below itself.
    step([&] { groups.moveNodes({first}, third, 0); });
    // The third is a child of the first here, so the move would close a ring cut off from the
    // root. It is refused and the order stays as it was.
    EXPECT_EQ(third->count(), 0);
    EXPECT_EQ(values(root), QStringList({"My Group 1", "My Group 2"}));

    // Counting: the groups and their children each over all activities.
    groups.updateCustomGroupCountersForActivities(doc.data->activities(), KesaCustomGroupCounterMode::Recount);
    EXPECT_EQ(first->usageCounter(), 5);
    EXPECT_EQ(third->usageCounter(), 5);
    EXPECT_DOUBLE_EQ(second->usageDistance(), 10000 + 42000 + 19000 + 20000 + 150000);
    // Rebuilding keeps them; pruning never touches them.
    groups.resetGroupsWithActivities(doc.data->activities());
    // The rebuild takes over the existing root object, so pointers to user-defined groups held
    // elsewhere stay valid.
    EXPECT_EQ(groups.customGroupsRoot(), root);
    EXPECT_EQ(first->usageCounter(), 5);
}

// The user-defined root between steps that refer to it: whatever prunes the trees meanwhile (an
// activity leaving the document), undo and redo put the groups back into the tree.
TEST(ActivityGroups, UndoAndRedoPutCustomGroupsBackAfterAPruning)
{
    struct Row {
        const char* sequence;
        bool deleteTheGroupFirst; // else: the group is added
    };
    for (const Row& row : {Row{"the first group added, undone, pruned, redone", false},
                           Row{"the last group deleted, pruned, undone", true}}) {
        SCOPED_TRACE(row.sequence);
        GroupsDocument doc;
        doc.undo.setGroupsByEvent(false);
        ActivityGroups& groups = *doc.groups;
        // Made once and kept, so the end of the test can check that this very object is back and
        // not a similar one.
        const ActivityGroupNodePtr group = groups.defaultCustomGroup();
        const auto step = [&](const std::function<void()>& action) {
            doc.undo.beginUndoGrouping();
            action();
            doc.undo.endUndoGrouping();
        };
        step([&] { groups.addCustomGroup(group); });
        if (row.deleteTheGroupFirst) {
            // Deleting the last group leaves the root without children, which is what the pruning
            // further down acts on.
            step([&] { groups.deleteCustomGroup(group); });
        } else {
            doc.undo.undo();
            EXPECT_EQ(groups.customGroupsRoot(), nullptr);
        }
        // Called on the trees directly and outside any step, so it is no undo step of its own and
        // the next undo or redo still refers to the group.
        groups.removeActivity(*doc.activities[0]); // prunes the trees
        row.deleteTheGroupFirst ? doc.undo.undo() : doc.undo.redo();
        const ActivityGroupNodePtr root = groups.customGroupsRoot();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->nodes(), std::vector<ActivityGroupNodePtr>{group});
        // An undo action could add the group to a root that it still holds but that has left the
        // tree. Walking up from the root to the top node tells the two apart.
        EXPECT_EQ(groups.groups()->findRootOfNode(root.get()), groups.groups().get()) << "the root is in the tree";
    }
}

TEST(ActivityGroups, CustomGroupsAreStoredWithTheDocument)
{
    const QString folder = testsupport::temporaryFolder();
    GroupsDocument doc;
    // Nothing stored without groups, nor with an empty root.
    const QByteArray bare = platform::KeyedArchiver::archivedData(Value(platform::ObjectPtr(doc.data)));
    // Adds a root without groups, so the second archive tests emptiness and not just a missing
    // root.
    doc.groups->groups()->addRootNodeOfType(ActivityGroupTypeCustom);
    const QByteArray emptyRoot = platform::KeyedArchiver::archivedData(Value(platform::ObjectPtr(doc.data)));
    EXPECT_FALSE(bare.contains("customActivityGroups"));
    EXPECT_FALSE(emptyRoot.contains("customActivityGroups"));

    auto rain = doc.groups->customGroupWithPredicate(
        ComparisonPredicate::keyPathComparison(QStringLiteral("weather"), Op::Contains, QStringLiteral("rain")));
    doc.groups->addCustomGroup(rain);
    auto longOnes = doc.groups->defaultCustomGroup();
    doc.groups->addCustomGroup(longOnes);
    auto nested = doc.groups->customGroupWithPredicate(
        CompoundPredicate::andPredicate({ComparisonPredicate::keyPathComparison(QStringLiteral("temperature"),
                                                                                Op::LessThan, 5.0)}));
    // Added to the parent node directly, without addCustomGroup(), to get a subgroup in the stored
    // tree.
    longOnes->addNode(nested);
    nested->setValue(QString()); // an older document's group without a value
    // The counts must be filled in before saving, so that the comparison after reopening has
    // something other than zero to find: 5 for the default filter.
    doc.groups->updateCustomGroupCountersForActivities(doc.data->activities(), KesaCustomGroupCounterMode::Recount);

    const QString path = folder + QStringLiteral("/Groups.kesa");
    ASSERT_TRUE(doc.data->package().writeToPackage(path, true));
    auto reopened = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(reopened);
    const auto root = reopened->activityGroups()->customGroupsRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title(), QStringLiteral("My Groups"));
    ASSERT_EQ(root->count(), 2);
    const auto& storedRain = root->nodes()[0];
    EXPECT_EQ(storedRain->value(), rain->value());
    // The filter was built on "weather" and comes back on the full key path weatherData.condition,
    // so the short name is not what a reader of the stored group sees.
    EXPECT_EQ(storedRain->predicate()->predicateFormat(), QStringLiteral("weatherData.condition CONTAINS \"rain\""));
    const auto& storedLong = root->nodes()[1];
    // The second group has sort key 1: keys count from 0 in stored order.
    EXPECT_EQ(storedLong->sortKey(), 1);
    EXPECT_EQ(storedLong->usageCounter(), longOnes->usageCounter()); // shown until the next recount
    ASSERT_EQ(storedLong->count(), 1);
    const auto& storedNested = storedLong->nodes().front();
    EXPECT_EQ(storedNested->groupType(), ActivityGroupTypeCustom);
    // The value was emptied before saving. A group read without one gets a new UUID, so it can
    // still be told from the others.
    EXPECT_TRUE(platform::isUuidString(storedNested->value()));
    // A compound with a single term prints as that term alone, without brackets or AND.
    EXPECT_EQ(storedNested->predicate()->predicateFormat(), QStringLiteral("weatherData.temperature < 5"));
}

// A group whose filter this version cannot read (here a function it does not know) is left out
// with its subgroups; the other groups and every activity are read.
TEST(ActivityGroups, AGroupWithAnUnreadableFilterIsLeftOutAndTheDocumentOpens)
{
    GroupsDocument doc;
    const auto far = ComparisonPredicate::keyPathComparison(QStringLiteral("distance"), Op::GreaterThan, 20000.0);
    doc.groups->addCustomGroup(doc.groups->customGroupWithPredicate(far));
    // The only filter through a key path of more than one key: the one made unreadable below.
    auto rain = doc.groups->customGroupWithPredicate(ComparisonPredicate::keyPathComparison(
        QStringLiteral("weatherData.condition"), Op::Contains, QStringLiteral("rain")));
    // The subgroup's own filter is readable, so its absence later shows that it went with its
    // parent and was not moved up to the root.
    rain->addNode(doc.groups->customGroupWithPredicate(far));
    doc.groups->addCustomGroup(rain);
    const auto slow = ComparisonPredicate::keyPathComparison(QStringLiteral("duration"), Op::GreaterThan, 3600.0);
    doc.groups->addCustomGroup(doc.groups->customGroupWithPredicate(slow));

    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Groups.kesa");
    ASSERT_TRUE(doc.data->package().writeToPackage(path, true));
    // The replacement has the same length as the original, so lengths and offsets in the stored
    // file stay right and only the function name becomes unknown.
    ASSERT_TRUE(storetest::replaceOnceInFile(path + QStringLiteral("/core"), "valueForKeyPath:", "valueForKeyPatX:"));

    platform::Error error;
    auto reopened = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(reopened) << qPrintable(error.text);
    // Losing a group must not cost data: the number of activities is that of the document saved.
    EXPECT_EQ(reopened->countOfActivities(), doc.data->countOfActivities());
    const auto root = reopened->activityGroups()->customGroupsRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->count(), 2);
    // The two readable groups close ranks in their old order: the first and third of the three
    // become 0 and 1.
    EXPECT_EQ(root->nodes()[0]->predicate()->predicateFormat(), far->predicateFormat());
    EXPECT_EQ(root->nodes()[1]->predicate()->predicateFormat(), slow->predicateFormat());
}

TEST(ActivityGroups, EquipmentTreeFollowsItemChanges)
{
    GroupsDocument doc;
    const auto tree = doc.data->equipment()->equipmentGroups();
    ASSERT_TRUE(tree);
    // Looks the node up anew at each call, since the edits below make groups appear and vanish; a
    // stored pointer would not show that.
    auto mileage = [&](const char* key) { return tree->groups()->findNodeOfType(ActivityGroupTypeMileage, QString::fromLatin1(key)); };
    auto usage = [&](const char* key) { return tree->groups()->findNodeOfType(ActivityGroupTypeUsage, QString::fromLatin1(key)); };
    const EquipmentPtr roller = doc.items["Roller"];
    // The equipment sidebar's first heading names what it lists; the activity tree's stays.
    EXPECT_EQ(tree->groups()->findNodeOfType(ActivityGroupTypeAll)->title(), QStringLiteral("Equipment"));
    EXPECT_EQ(doc.data->activityGroups()->groups()->findNodeOfType(ActivityGroupTypeAll)->title(),
              QStringLiteral("Activities"));
    ASSERT_TRUE(mileage("KM-100000-200000"));
    roller->setDistance(250000.0);
    // The Roller was the only item between 100 and 200 km, so its old group goes when it moves to
    // 250 km.
    EXPECT_EQ(mileage("KM-100000-200000"), nullptr);
    ASSERT_TRUE(mileage("KM-200000-300000"));
    EXPECT_EQ(mileage("KM-200000-300000")->usageCounter(), 1);

    ASSERT_TRUE(usage("1-10"));
    // 10 uses is the last value of the group 1-10, so a single use more moves the item to 11-25.
    roller->setUsageCount(11);
    EXPECT_EQ(usage("1-10"), nullptr);
    EXPECT_EQ(usage("11-25")->usageCounter(), 1);

    roller->setRetired(true);
    // The Trail Shoe was retired from the start, so the Roller makes two, and only the Road Bike
    // is left in use. An item counts both here and in its band of uses.
    EXPECT_EQ(usage("notinuse")->usageCounter(), 2);
    EXPECT_EQ(usage("inuse")->usageCounter(), 1);

    doc.data->equipment()->removeEquipment(roller);
    // With 30 and 600 uses the remaining items are in other bands, so this one is pruned with the
    // Roller.
    EXPECT_EQ(usage("11-25"), nullptr);
    EXPECT_EQ(tree->groups()->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("all"))->usageCounter(), 2);
}

TEST(ActivityGroups, StoredGroupNamedTwiceKeepsItsFirstPlace)
{
    // An archive may name one object in several places; a group must not end up with two parents
    // (moving one of them into the other would close a cycle).
    auto root = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QString(), QStringLiteral("custom:"), 18);
    root->setIsGroupRoot(true);
    auto a = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("A"), QStringLiteral("a"), 0);
    auto shared = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("S"), QStringLiteral("s"), 0);
    root->addNode(a);
    root->addNode(shared);
    // The shared group now has three mentions: one under the root and two under the first group.
    a->addNode(shared);
    a->addNode(shared);
    const auto decoded = platform::KeyedUnarchiver::unarchivedObjectOfClasses(
        {"ActivityGroupNode"}, platform::KeyedArchiver::archivedData(Value(root)));
    ASSERT_TRUE(decoded.has_value());
    const auto stored = decoded->toObject<ActivityGroupNode>();
    ASSERT_TRUE(stored);
    // Decoding keeps the double mentions, so it is left to restoreCustomGroups() to sort them out.
    ASSERT_EQ(stored->nodes()[0]->count(), 2); // the archive shares the object

    ActivityGroups groups(true, 0);
    groups.restoreCustomGroups(stored);
    ASSERT_EQ(groups.customGroupsRoot(), stored);
    EXPECT_EQ(stored->count(), 2);
    // The place under the root wins, though a walk that went into the first group's children
    // before its siblings would meet the shared group there first. Both mentions under the first
    // group are dropped.
    EXPECT_EQ(stored->nodes()[0]->count(), 0);
    // Held by pointer because the moves below change the positions under the root.
    const auto storedA = stored->nodes()[0];
    const auto s = stored->nodes()[1];
    groups.moveNodes({storedA}, s, 0);
    groups.moveNodes({s}, storedA, 0); // storedA is now below s: refused
    // Only the first move took effect: the root keeps s, s holds the other group, and that one has
    // no children.
    EXPECT_EQ(stored->count(), 1);
    EXPECT_EQ(s->count(), 1);
    EXPECT_EQ(storedA->count(), 0);
}

TEST(ActivityGroups, RebuildsDoNotCountActivityTypesTwice)
{
    GroupsDocument doc;
    // The counters live on the type object, which outlasts any set of trees. A build that added to
    // them without first taking off the old counts would raise them each time.
    const auto running = doc.data->activityTypes()->activityTypeForId(QStringLiteral("Running"));
    ASSERT_TRUE(running);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps run one after another on the same document, so a count that creeps up in one stays
    // wrong in the next; the trace names the first that failed.
    const Step steps[] = {
        {"built", [] {}},
        {"reset", [&] { doc.groups->resetGroupsWithActivities(doc.data->activities()); }},
        {"replaced", [&] { doc.data->setActivityGroups(doc.makeGroups()); }},
        {"equipment rebuilt", [&] { doc.data->equipment()->updateGroups(); }},
        {"equipment made again", [&] { doc.data->equipment()->makeGroups(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Three of the seven activities are runs, and of the items only the Trail Shoe has this
        // type.
        EXPECT_EQ(running->activityUsageCounter(), 3);
        EXPECT_EQ(running->equipmentUsageCounter(), 1);
    }
    // Goes through the document and its present trees, which since the "replaced" step are no
    // longer doc.groups. Taking out one run must lower the counter by exactly one.
    doc.data->removeActivities({doc.activities[0]});
    EXPECT_EQ(running->activityUsageCounter(), 2);
}
