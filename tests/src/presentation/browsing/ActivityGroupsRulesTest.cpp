/*
 * Checks the rules behind the activity groups sidebar: joining the predicates of chosen groups
 * into one filter, deciding what is selected or restored, and working out badges, collapsing and
 * drags. The tests build group nodes by hand, pass them to free functions and compare the results
 * as node values, index paths or predicate text. Trees supplies a fresh document tree to the tests
 * that need structure, so no node state carries over between them. The last test goes further and
 * evaluates the joined predicate against an activity, because there the meaning matters and not
 * the wording.
 */
#include "src/presentation/browsing/ActivityGroupsRules.h"

#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"
#include "platform/foundation/text/TimeZone.h"

#include <cmath>

#include <gtest/gtest.h>

namespace R = ActivityGroupsRules;
using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// The predicate is built from the type's enum number, so an expected string shows which type each
// term came from: k1 is All, k7 location, k8 route and k9 date. Passing false for withPredicate
// leaves the node without one, as for a group that cannot filter.
ActivityGroupNodePtr group(ActivityGroupType type, const QString& key, bool withPredicate = true)
{
    auto node = ActivityGroupNode::nodeWithGroupType(type, key, KesaMakeValue(type, key), 0);
    if (withPredicate) {
        node->setPredicate(ComparisonPredicate::keyPathComparison(QStringLiteral("k%1").arg(int(type)), Op::EqualTo,
                                                                  platform::Value(key)));
    }
    return node;
}

// The predicate as its text form, "nil" for none.
std::string text(const PredicatePtr& p) { return p ? p->predicateFormat().toStdString() : "nil"; }
// Joins the nodes in the order given, so a test can pass them unsorted and still expect terms in a
// fixed order.
std::string textOf(std::initializer_list<ActivityGroupNodePtr> nodes)
{
    return text(R::compoundPredicateFromUnsortedGroups(std::vector<ActivityGroupNodePtr>(nodes)));
}

// A small document tree: All (all, run), countries DE (Bavaria (Munich, Nuremberg), Berlin) and
// AT, dates, custom (A (A1), B).
struct Trees {
    // The order of the addRootNodeOfType calls below fixes the first number of the index paths the
    // tests expect: All is 0, countries 1, dates 2 and custom 3. Adding a root between them shifts
    // those expectations.
    ActivityGroupNodePtr top = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeSpecial, "", "", 0);
    ActivityGroupNodePtr allRoot, all, run, countries, de, bavaria, munich, nuremberg, berlin, at, dates, may, june,
        custom, a, a1, b;
    Trees()
    {
        // Parents must exist before their children, since add attaches to the parent straight
        // away. The second number of an index path is the order of the add calls under a root, so
        // june is 1 below dates.
        allRoot = top->addRootNodeOfType(ActivityGroupTypeAll);
        all = add(allRoot, group(ActivityGroupTypeAll, "all"));
        run = add(allRoot, group(ActivityGroupTypeAll, "run"));
        countries = top->addRootNodeOfType(ActivityGroupTypeRegionCountry);
        de = add(countries, group(ActivityGroupTypeRegionCountry, "DE"));
        bavaria = add(de, group(ActivityGroupTypeRegionDivision, "Bavaria"));
        munich = add(bavaria, group(ActivityGroupTypeRegionCity, "Munich"));
        nuremberg = add(bavaria, group(ActivityGroupTypeRegionCity, "Nuremberg"));
        berlin = add(de, group(ActivityGroupTypeRegionDivision, "Berlin"));
        at = add(countries, group(ActivityGroupTypeRegionCountry, "AT"));
        dates = top->addRootNodeOfType(ActivityGroupTypeDate);
        may = add(dates, group(ActivityGroupTypeDate, "2026-05"));
        june = add(dates, group(ActivityGroupTypeDate, "2026-06"));
        custom = top->addRootNodeOfType(ActivityGroupTypeCustom);
        a = add(custom, group(ActivityGroupTypeCustom, "A"));
        a1 = add(a, group(ActivityGroupTypeCustom, "A1"));
        b = add(custom, group(ActivityGroupTypeCustom, "B"));
    }
    // Hands the node back so that it can be attached and stored in a member in one statement.
    static ActivityGroupNodePtr add(const ActivityGroupNodePtr& parent, ActivityGroupNodePtr node)
    {
        parent->addNode(node);
        return node;
    }
};

} // namespace

TEST(ActivityGroupsRules, SameTypesWidenOtherTypesNarrow)
{
    const auto run = group(ActivityGroupTypeAll, "run"), may = group(ActivityGroupTypeDate, "may"),
               june = group(ActivityGroupTypeDate, "june"), loc = group(ActivityGroupTypeLocation, "park"),
               route = group(ActivityGroupTypeRoute, "lap"), bare = group(ActivityGroupTypeTags, "x", false);
    // Two dates widen the choice and are joined by OR, while run is of another type and narrows it
    // by AND. The input order may, run, june does not survive between types: the k1 term comes out
    // first.
    EXPECT_EQ(textOf({may, run, june}), "(k1 == \"run\") AND (k9 == \"may\" OR k9 == \"june\")");
    // Location and route are the exception to the AND between types: they share one bracket and
    // are joined by OR.
    EXPECT_EQ(textOf({route, loc}), "(k7 == \"park\" OR k8 == \"lap\")");
    EXPECT_EQ(textOf({run}), "k1 == \"run\"");
    // A node without a predicate adds no term. With no terms left the result is a null predicate,
    // not an empty compound.
    EXPECT_EQ(textOf({bare}), "nil");
    // Two nodes go through the joining path even though one has no predicate, hence the brackets
    // that the single run above lacks.
    EXPECT_EQ(textOf({run, bare}), "(k1 == \"run\")");
    EXPECT_EQ(textOf({bare, group(ActivityGroupTypeDate, "y", false)}), "nil");
    EXPECT_EQ(textOf({}), "nil");
}

TEST(ActivityGroupsRules, SelectedGroupsLeaveOutRootsRegionsAndTheAllNode)
{
    Trees t;
    // One node of each kind that the flags treat differently: a root, the all node, a country, a
    // city and a date. The results keep this order.
    const std::vector<ActivityGroupNodePtr> chosen{t.allRoot, t.all, t.de, t.munich, t.may};
    // The first flag lets region groups through and the second the all node. The root allRoot is
    // dropped even with both set.
    EXPECT_EQ(R::nodeValues(R::selectedGroups(chosen, true, true)),
              (QStringList{t.all->value(), t.de->value(), t.munich->value(), t.may->value()}));
    EXPECT_EQ(R::nodeValues(R::selectedGroups(chosen, false, true)), (QStringList{t.all->value(), t.may->value()}));
    EXPECT_EQ(R::nodeValues(R::selectedGroups(chosen, false, false)), QStringList{t.may->value()});
    // The all node alone is its own predicate; with others it is a term like any group.
    EXPECT_EQ(text(R::compoundPredicateFromUnsortedGroups({t.all})), "k1 == \"all\"");
    EXPECT_EQ(text(R::compoundPredicateFromUnsortedGroups({t.all, t.run})), "(k1 == \"all\" OR k1 == \"run\")");
}

TEST(ActivityGroupsRules, SameValuesAreNotReportedAgainAndALostSelectionIsRestored)
{
    Trees t;
    // The comparison ignores order. The next two checks fail it by a missing value and by a list
    // of equal length with one wrong value.
    EXPECT_TRUE(R::selectionValuesEqualNodes({t.june->value(), t.may->value()}, {t.may, t.june}));
    EXPECT_FALSE(R::selectionValuesEqualNodes({t.may->value()}, {t.may, t.june}));
    EXPECT_FALSE(R::selectionValuesEqualNodes({t.may->value(), t.run->value()}, {t.may, t.june}));

    // The order of the remembered values decides, not the order in the tree: june at 2.1 wins
    // although run at 0.1 comes earlier.
    EXPECT_EQ(R::restoreIndexPath(*t.top, {t.june->value(), t.run->value()}), (R::IndexPath{2, 1}));
    EXPECT_EQ(R::restoreIndexPath(*t.top, {t.b->value()}), (R::IndexPath{3, 1}));
    // Only the groups directly under a root are searched; a vanished value goes to 0.0.
    EXPECT_EQ(R::restoreIndexPath(*t.top, {t.munich->value()}), (R::IndexPath{0, 0}));
    EXPECT_EQ(R::restoreIndexPath(*t.top, {QStringLiteral("date:gone")}), (R::IndexPath{0, 0}));
    EXPECT_EQ(R::restoreIndexPath(*t.top, {}), (R::IndexPath{0, 0}));
}

TEST(ActivityGroupsRules, MapRequestsSelectRegionGroups)
{
    Trees t;
    // Each call starts from the same current selection of a date, a country and the all node, so
    // differences come from the request and the keep flag alone.
    auto values = [&](const QStringList& countries, const QStringList& divisions, const QStringList& cities, bool keep) {
        return R::nodeValues(R::regionGroupsToSelect(*t.top, {t.may, t.de, t.all}, countries, divisions, cities, keep));
    };
    EXPECT_EQ(values({t.de->value(), t.at->value()}, {}, {}, false), (QStringList{t.de->value(), t.at->value()}));
    // The finest level given wins: with divisions in the request the country DE is not selected
    // itself, and with cities below, Bavaria is not either. The unknown "city:x" is skipped
    // without spoiling the cities that were found.
    EXPECT_EQ(values({t.de->value()}, {t.bavaria->value(), t.berlin->value()}, {}, false),
              (QStringList{t.bavaria->value(), t.berlin->value()}));
    EXPECT_EQ(values({t.de->value()}, {t.bavaria->value()}, {t.munich->value(), t.nuremberg->value(), "city:x"}, false),
              (QStringList{t.munich->value(), t.nuremberg->value()}));
    // Keeping others keeps the non-region, non-all selection in front.
    EXPECT_EQ(values({t.at->value()}, {}, {}, true), (QStringList{t.may->value(), t.at->value()}));
    // An unknown country leaves the result empty; there is no fallback to another group.
    EXPECT_EQ(values({"country:XX"}, {}, {}, false), QStringList{});
}

TEST(ActivityGroupsRules, BadgesByOption)
{
    auto counted = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeAll, "x", "all:x", 0);
    EXPECT_EQ(R::badgeText(*counted, 0, kUnitOptionsAllMetric, false), std::nullopt) << "unused";
    // A plain object that is not an activity raises the usage count but brings no distance or
    // duration, which is why options 1 and 2 still give no badge. Counting it twice gives 2, so
    // the counter does not merge repeats.
    const auto item = std::make_shared<platform::Object>();
    counted->increaseUsageCounterForObject(item.get());
    counted->increaseUsageCounterForObject(item.get());
    EXPECT_EQ(R::badgeText(*counted, 0, kUnitOptionsAllMetric, false), QStringLiteral("2"));
    // The last argument switches the badge off although the count is 2.
    EXPECT_EQ(R::badgeText(*counted, 0, kUnitOptionsAllMetric, false, false), std::nullopt);
    EXPECT_EQ(R::badgeText(*counted, 1, kUnitOptionsAllMetric, false), std::nullopt) << "no distance";
    EXPECT_EQ(R::badgeText(*counted, 2, kUnitOptionsAllMetric, false), std::nullopt) << "no duration";
    EXPECT_EQ(R::badgeText(*counted, 3, kUnitOptionsAllMetric, false), std::nullopt);

    // 18520 m are 18.52 km, shown rounded as 19, and exactly 10 nautical miles of 1852 m. 7300 s
    // are 2 h 1 min 40 s. The checks look at the leading digits, and for distances the unit name,
    // and leave the rest of the formatting open.
    ActivityPtr sail = Activity::activity();
    sail->setDistance(18520.0);
    sail->setDuration(7300.0);
    counted->increaseUsageCounterForObject(sail.get());
    ASSERT_GT(counted->usageDistance(), 0.0);
    const QString km = R::badgeText(*counted, 1, kUnitOptionsAllMetric, false).value_or("");
    const QString nm = R::badgeText(*counted, 1, kUnitOptionsAllMetric, true).value_or("");
    const QString duration = R::badgeText(*counted, 2, kUnitOptionsAllMetric, false).value_or("");
    EXPECT_TRUE(km.startsWith("19") && km.contains(units::unitName(UnitName::Distance, kUnitOptionsAllMetric)))
        << km.toStdString();
    EXPECT_TRUE(nm.startsWith("10") && nm.contains(units::unitName(UnitName::NauticalDistance, kUnitOptionsAllMetric)))
        << nm.toStdString();
    EXPECT_TRUE(duration.startsWith("2")) << duration.toStdString();
    // Nautical units only for a node of the all-activities tree.
    auto date = group(ActivityGroupTypeDate, "2026");
    date->increaseUsageCounterForObject(sail.get());
    EXPECT_EQ(R::badgeText(*date, 1, kUnitOptionsAllMetric, true), km);

    // A group root shows no count even after it has been used.
    auto root = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeDate, "Date", "date:", 9);
    root->setIsGroupRoot(true);
    root->increaseUsageCounterForObject(sail.get());
    EXPECT_EQ(R::badgeText(*root, 0, kUnitOptionsAllMetric, false), std::nullopt);
}

TEST(ActivityGroupsRules, CollapsingRules)
{
    Trees t;
    EXPECT_FALSE(R::shouldCollapse(*t.allRoot));
    EXPECT_TRUE(R::shouldCollapse(*t.dates));
    EXPECT_FALSE(R::shouldShowOutlineCell(*t.allRoot, false));
    EXPECT_TRUE(R::shouldShowOutlineCell(*t.dates, false));
    // With the second argument true, even the All root gets its cell, which it is denied above.
    EXPECT_TRUE(R::shouldShowOutlineCell(*t.allRoot, true));

    // Holds the values of collapsed roots. Noting the same root twice leaves one entry, and noting
    // it as expanded takes that entry out again.
    QStringList store;
    R::noteCollapsed(store, *t.dates);
    R::noteCollapsed(store, *t.dates);
    R::noteCollapsed(store, *t.b); // a leaf is not stored
    EXPECT_EQ(store, QStringList{t.dates->value()});
    // A root opens unless its value is stored: dates is listed and stays closed, custom is not
    // listed and opens.
    EXPECT_FALSE(R::shouldExpandRoot(*t.dates, store));
    EXPECT_TRUE(R::shouldExpandRoot(*t.custom, store));
    EXPECT_FALSE(R::shouldExpandRoot(*t.a, store)) << "only roots are opened";
    R::noteExpanded(store, *t.dates);
    EXPECT_TRUE(store.isEmpty());
}

TEST(ActivityGroupsRules, DragsOfCustomGroups)
{
    Trees t;
    // Deliberately not in tree order and from different depths, so that the round trip and the
    // lookup both have to keep the order of the drag.
    const std::vector<int64_t> ids{R::nodeIdentity(*t.b), R::nodeIdentity(*t.a1)};
    const QByteArray payload = R::dragPayload(42, "doc-1", ids);
    EXPECT_EQ(R::nodeIdsFromDragPayload(payload, 42, "doc-1"), ids);
    EXPECT_EQ(R::resolveNodeIds(*t.top, ids), (std::vector<ActivityGroupNodePtr>{t.b, t.a1}));

    // Another process, another document or a malformed payload is refused.
    EXPECT_EQ(R::nodeIdsFromDragPayload(payload, 43, "doc-1"), std::nullopt);
    EXPECT_EQ(R::nodeIdsFromDragPayload(payload, 42, "doc-2"), std::nullopt);
    // The rows break the format in turn: no content, no ids after the document name, a plus sign
    // before the number, a last line without its newline, a different header, and a space before
    // the number.
    for (const char* bad : {"", "kesa-activity-groups-drag 1\n42\ndoc-1\n", "kesa-activity-groups-drag 1\n42\ndoc-1\n+5\n",
                            "kesa-activity-groups-drag 1\n42\ndoc-1\n5", "bplist00", "kesa-activity-groups-drag 1\n42\ndoc-1\n 5\n"}) {
        EXPECT_EQ(R::nodeIdsFromDragPayload(QByteArray(bad), 42, "doc-1"), std::nullopt) << bad;
    }
    // Identities not in this document's trees never become nodes.
    const auto stranger = group(ActivityGroupTypeCustom, "S");
    // One unknown identity refuses the whole drag; b is not returned on its own.
    EXPECT_EQ(R::resolveNodeIds(*t.top, {R::nodeIdentity(*t.b), R::nodeIdentity(*stranger)}), std::nullopt);

    // Dragging needs custom groups throughout: one date among them is enough to refuse, and so is
    // the custom root itself.
    EXPECT_TRUE(R::treeItemsAreValidForDragging({t.a, t.b}));
    EXPECT_FALSE(R::treeItemsAreValidForDragging({t.a, t.may}));
    EXPECT_FALSE(R::treeItemsAreValidForDragging({t.custom}));
    // A node counts as its own child here, so a group cannot be dropped onto itself. Deeper
    // targets count too: a1 lies below a.
    EXPECT_TRUE(R::dragTargetNodeIsChildOfNodes(t.a.get(), {t.a}));
    EXPECT_TRUE(R::dragTargetNodeIsChildOfNodes(t.a1.get(), {t.b, t.a}));
    EXPECT_FALSE(R::dragTargetNodeIsChildOfNodes(t.b.get(), {t.a}));

    // An index of -1 means a drop on the item itself: the place is inside a at 0, ahead of the
    // existing a1.
    const auto onto = R::dropPlace(*t.custom, t.a.get(), -1);
    ASSERT_TRUE(onto);
    EXPECT_EQ(onto->parent, t.a.get());
    EXPECT_EQ(onto->index, 0);
    // With a1 as target and index 0, the place is next to it and not inside it: the parent is a,
    // and index 1 comes right after a1.
    const auto after = R::dropPlace(*t.custom, t.a1.get(), 0);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->parent, t.a.get());
    EXPECT_EQ(after->index, 1);
    EXPECT_EQ(R::dropPlace(*t.custom, nullptr, 0).has_value(), false);
}

// A custom group's stored day reaches the filter as the whole day, alone and with other groups.
TEST(ActivityGroupsRules, CustomDateGroupsFilterWholeDays)
{
    // Day limits depend on the default time zone, so it is pinned to UTC for the test. The setting
    // outlives this test's objects and has to be reset at the end.
    platform::TimeZone::setDefaultZone(platform::TimeZone::utc());
    // The remainder of 7.4e8 by 86400 is 70400, so the day starts at 739929600.
    const platform::Date day(7.4e8 - std::fmod(7.4e8, 86400.0)); // a midnight in UTC
    ActivityGroupNodePtr custom = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, "Day", "custom:day", 0);
    // Taken literally this matches one instant, midnight. The activity below lies 43200 s later,
    // so it passes only if the joined predicate treats the stored date as the whole day.
    custom->setPredicate(ComparisonPredicate::keyPathComparison(QStringLiteral("date"), Op::EqualTo, platform::Value(day)));
    ActivityGroupNodePtr other = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, "Any", "custom:any", 1);
    other->setPredicate(platform::Predicate::truePredicate());
    ActivityPtr noon = Activity::activity();
    noon->setDate(day.dateByAddingTimeInterval(12 * 3600.0));
    EXPECT_TRUE(ActivityGroupsRules::compoundPredicateFromUnsortedGroups({custom})->evaluateWithObject(platform::Value(noon)));
    // This predicate is true for all activities, so the result still hangs on the custom group's
    // day, now joined with a group of another type.
    ActivityGroupNodePtr dateGroup = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeDate, "D", "date:d", 0);
    dateGroup->setPredicate(platform::Predicate::truePredicate());
    EXPECT_TRUE(ActivityGroupsRules::compoundPredicateFromUnsortedGroups({custom, dateGroup})->evaluateWithObject(platform::Value(noon)));
    platform::TimeZone::resetDefaultZone();
}
