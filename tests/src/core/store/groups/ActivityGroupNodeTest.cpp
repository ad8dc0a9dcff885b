/*
 * Checks the nodes of a group tree: how they are found, counted, ordered, archived and announced
 * to observers, and how their predicates are rewritten before use. A node's predicate decides
 * which activities it counts, so tests set the predicate first, pass a list of activities to one
 * of the counting calls, and then read the counter and sums. Several expectations compare pointers
 * rather than contents, because a lookup must return the existing node and a rewrite with nothing
 * to change must return the predicate it was given. Two tests replace process-wide state, the
 * message handler and the default time zone, and put it back before they end.
 */
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "support/GoldenArchive.h"

#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// The constant is taken by value and moved on, so callers can pass a number, a string or a date
// and let it convert to Value.
platform::PredicatePtr compare(const char* key, Op op, Value constant)
{
    return ComparisonPredicate::keyPathComparison(QString::fromLatin1(key), op, std::move(constant));
}

// Leaves the date alone; the test that depends on dates builds its activities itself.
ActivityPtr activityOf(double distance, double duration)
{
    ActivityPtr a = Activity::activity();
    a->setDistance(distance);
    a->setDuration(duration);
    return a;
}

// Qt takes the message handler as a plain function pointer, which cannot carry captured variables,
// so the messages have to be collected outside the test. A test must clear the list before using
// it.
QStringList captured;
// Keeps each message and does not pass it on to the previous handler, so nothing is printed while
// it is installed.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    captured << message;
}

} // namespace

TEST(ActivityGroupNode, ValuePrefixesAndRootTitles)
{
    struct Case {
        ActivityGroupType type;
        QString text;
        QString value;
    };
    const Case cases[] = {
        {ActivityGroupTypeLocation, QStringLiteral("Park"), QStringLiteral("location:Park")},
        {ActivityGroupTypeRoute, QStringLiteral("Park"), QStringLiteral("location:Park")}, // shares the prefix
        {ActivityGroupTypeDate, QString(), QStringLiteral("date:")},
        {ActivityGroupTypeRegionRoute, QStringLiteral("Loop"), QStringLiteral("region-route:Loop")},
        {ActivityGroupTypeCustom, QString(), QStringLiteral("custom:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(KesaMakeValue(c.type, c.text), c.value);
    }
    // This type has a title that is empty but not null. QString tells the two apart, and isEmpty()
    // alone would accept both.
    EXPECT_TRUE(KesaMakeActivityGroupTypeTitle(ActivityGroupTypeSpecial).isEmpty());
    EXPECT_FALSE(KesaMakeActivityGroupTypeTitle(ActivityGroupTypeSpecial).isNull());
    EXPECT_EQ(KesaMakeActivityGroupTypeTitle(ActivityGroupTypeCustom), QStringLiteral("My Groups"));
    EXPECT_EQ(KesaMakeActivityGroupTypeTitle(ActivityGroupTypeRegionCity), QStringLiteral("Places"));
}

TEST(ActivityGroupNode, CountingOutMoreThanInGoesNegativeAndIsPruned)
{
    auto top = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeSpecial, QString(), QString(), 0);
    // Asking for a root of the same type again returns this one, so callers can request a root
    // without checking whether it exists. Its value is the type's prefix with no text after it,
    // and its sort key is the type's own number.
    auto root = top->addRootNodeOfType(ActivityGroupTypeTags);
    EXPECT_EQ(top->addRootNodeOfType(ActivityGroupTypeTags), root);
    EXPECT_TRUE(root->isGroupRoot());
    EXPECT_EQ(root->value(), QStringLiteral("tags:"));
    EXPECT_EQ(root->sortKey(), ActivityGroupTypeTags);

    const ActivityPtr activity = activityOf(1000, 600);
    // Passing the activity counts it into the node at once, which gives a counter of 1 and a
    // distance of 1000.
    auto node = root->addNodeOfType(ActivityGroupTypeTags, QStringLiteral("red"), QStringLiteral("Red"), 0, activity.get());
    // A second member finds the node; its title and sort key stay those of the first.
    EXPECT_EQ(root->addNodeOfType(ActivityGroupTypeTags, QStringLiteral("red"), QStringLiteral("Other"), 9, nullptr), node);
    EXPECT_EQ(node->title(), QStringLiteral("Red"));
    EXPECT_EQ(node->usageCounter(), 1); // nil counted nothing
    EXPECT_DOUBLE_EQ(node->usageDistance(), 1000);

    // The activity was counted in once and is now taken out twice. The counter goes 1, 0, -1,
    // while distance and duration stop at 0.
    node->decreaseUsageCounterForObject(activity.get(), std::nullopt, std::nullopt);
    node->decreaseUsageCounterForObject(activity.get(), std::nullopt, std::nullopt);
    EXPECT_EQ(node->usageCounter(), -1);
    EXPECT_EQ(node->usageDistance(), 0);
    EXPECT_EQ(node->usageDuration(), 0);

    // Deltas move the sums of an activity's node only, never below 0.
    node->applyCounterChangesForObject(activity.get(), 500.0, std::nullopt);
    EXPECT_DOUBLE_EQ(node->usageDistance(), 500);
    // 500 - 800 would be -300 and is held at 0, as is the duration. Deltas change sums only, so
    // the counter stays at -1.
    node->applyCounterChangesForObject(activity.get(), -800.0, -10.0);
    EXPECT_EQ(node->usageDistance(), 0);
    EXPECT_EQ(node->usageCounter(), -1);

    // Pruning has to treat -1 like 0, or a node counted out too often would stay for ever. The
    // root loses its only child and goes in the same pass.
    top->removeUnusedNodes();
    EXPECT_TRUE(top->isLeaf()); // the empty root went with its node
}

TEST(ActivityGroupNode, FindingStaysAtItsLevel)
{
    // Builds the chain top, places, country, division. The group root and the country node share a
    // type and are told apart by whether a value is asked for.
    auto top = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeSpecial, QString(), QString(), 0);
    auto places = top->addRootNodeOfType(ActivityGroupTypeRegionCountry);
    auto country = places->addNodeWithGroupType(ActivityGroupTypeRegionCountry, QStringLiteral("Germany"),
                                                KesaMakeValue(ActivityGroupTypeRegionCountry, QStringLiteral("DE")), 0);
    auto division = country->addNodeWithGroupType(ActivityGroupTypeRegionDivision, QStringLiteral("Bayern"),
                                                  KesaMakeValue(ActivityGroupTypeRegionDivision, QStringLiteral("Bayern")), 0);
    // The division sits below the country, deeper than the search from the top goes, so it is not
    // found although it exists.
    EXPECT_EQ(top->findNodeOfType(ActivityGroupTypeRegionDivision), nullptr);
    EXPECT_EQ(top->findNodeOfType(ActivityGroupTypeRegionCountry), places);
    EXPECT_EQ(top->findNodeOfType(ActivityGroupTypeRegionCountry, QStringLiteral("DE")), country);
    EXPECT_EQ(top->findNodeOfType(ActivityGroupTypeRegionCountry, QStringLiteral("de")), nullptr); // literal
    // The answer is the node directly under the group root, not the group root itself: from Bayern
    // upwards that is Germany and not places. The top has nothing above it and gives null.
    EXPECT_EQ(top->findRootOfNode(division.get()), country.get());
    EXPECT_EQ(top->findRootOfNode(top.get()), nullptr);
    // This relation holds over any depth, here two levels, but only downwards.
    EXPECT_TRUE(places->isRootOfNode(division.get()));
    EXPECT_FALSE(division->isRootOfNode(places.get()));
}

TEST(ActivityGroupNode, CopyHasNoChildrenAndArchiveKeepsThem)
{
    auto root = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("My Groups"),
                                                     QStringLiteral("custom:"), 18);
    root->setIsGroupRoot(true);
    // A sort type different from the node's own, so the checks below can tell a carried-over value
    // from one that fell back to the type.
    root->setSortGroupType(3);
    auto child = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("Long"), QStringLiteral("A"), 0);
    child->setPredicate(CompoundPredicate::andPredicate({compare("distance", Op::GreaterThan, 5000.0)}));
    child->setImageName(QStringLiteral("img"));
    // The predicate has to be set before counting. Only 6000 is greater than 5000, so the child
    // holds one activity and a distance of 6000.
    child->updateUsageCounterByCountingMatchingActivities({activityOf(6000, 10), activityOf(4000, 10)}, 0, false);
    root->addNode(child);

    // A copy keeps being a group root but loses the children and the separate sort type, which
    // falls back to the node's own type.
    const auto copy = root->copy();
    EXPECT_TRUE(copy->isLeaf());
    EXPECT_EQ(copy->sortGroupType(), ActivityGroupTypeCustom);
    EXPECT_TRUE(copy->isGroupRoot());

    const auto decoded = platform::KeyedUnarchiver::unarchivedObjectOfClasses(
        {"ActivityGroupNode"}, platform::KeyedArchiver::archivedData(Value(root)));
    ASSERT_TRUE(decoded.has_value());
    const auto back = decoded->toObject<ActivityGroupNode>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sortGroupType(), ActivityGroupTypeCustom); // not stored: the type again
    ASSERT_EQ(back->count(), 1);
    const auto& c = back->nodes().front();
    EXPECT_EQ(c->title(), QStringLiteral("Long"));
    EXPECT_EQ(c->value(), QStringLiteral("A"));
    EXPECT_EQ(c->usageCounter(), 1);
    EXPECT_DOUBLE_EQ(c->usageDistance(), 6000);
    EXPECT_EQ(c->imageName(), QStringLiteral("img"));
    ASSERT_TRUE(c->predicate());
    // Reading makes a new predicate object, so it is compared by content and not by pointer.
    EXPECT_TRUE(c->predicate()->isEqual(*child->predicate()));
}

TEST(ActivityGroupNode, NodesArchiveAsTheGoldenFile)
{
    // A group root holding a node with every stored value away from its default.
    auto root = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("My Groups"),
                                                     QStringLiteral("custom:"), 18);
    root->setIsGroupRoot(true);
    auto full = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("Long"), QStringLiteral("A"), 7);
    full->setPredicate(CompoundPredicate::andPredicate({compare("distance", Op::GreaterThan, 5000.0)}));
    // Only the first activity passes the predicate. Its duration has a fraction, so storing the
    // sum as a whole number would change the archive.
    full->updateUsageCounterByCountingMatchingActivities({activityOf(6000, 1800.5), activityOf(4000, 10)}, 0, false);
    full->setIsFixedNode(true);
    full->setImageName(QStringLiteral("img"));
    full->setShowsProgress(true);
    full->setActivityTypeId(QStringLiteral("Running"));
    root->addNode(full);
    // The second entry is a node with nothing set. Together the two fix how both filled and
    // default values are written.
    testsupport::expectArchivesAsGolden<ActivityGroupNode>(
        nullptr, "ActivityGroupNode",
        {{QStringLiteral("root"), root}, {QStringLiteral("new"), std::make_shared<ActivityGroupNode>()}},
        "store/group-nodes.golden.archive");
    // Covers the other direction: data already stored in this form has to survive being read and
    // written again.
    testsupport::expectGoldenReadsBackUnchanged("store/group-nodes.golden.archive", "ActivityGroupNode");
}

TEST(ActivityGroupNode, SidebarOrder)
{
    using N = ActivityGroupNode;
    // Builds a node from the values the order can depend on, so each case below can set them
    // against each other.
    auto node = [](ActivityGroupType type, const char* title, const char* value, int64_t sortKey, bool root = false) {
        auto n = N::nodeWithGroupType(type, QString::fromUtf8(title), QString::fromUtf8(value), sortKey);
        n->setIsGroupRoot(root);
        return n;
    };
    // Its sort key of 99 would put it after the duration root with 0. Its sort type of 10 puts it
    // first, which shows that the key is ignored between two roots.
    auto distanceRoot = node(ActivityGroupTypeDistance, "Distance", "distance:", 99, true);
    auto durationRoot = node(ActivityGroupTypeDuration, "Duration", "duration:", 0, true);
    distanceRoot->setSortGroupType(10);
    struct Case {
        ActivityGroupNodePtr a, b;
        int expected;
    };
    const Case cases[] = {
        // Roots by their sort type, whatever their sort keys.
        {distanceRoot, durationRoot, -1},
        // A root against a group: sort keys.
        {durationRoot, node(ActivityGroupTypeDate, "Today", "date:0", 1), -1},
        // Dates with equal keys are equal; countries with equal keys go by title.
        {node(ActivityGroupTypeDate, "B", "date:0", 0), node(ActivityGroupTypeDate, "A", "date:1", 0), 0},
        {node(ActivityGroupTypeRegionCountry, "Germany", "x", 0), node(ActivityGroupTypeRegionCountry, "Austria", "y", 0), 1},
        // Tags go by value key, not by sort key.
        {node(ActivityGroupTypeTags, "z", "tags:apple", 5), node(ActivityGroupTypeTags, "a", "tags:pear", 1), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before it is
        // compared.
        const int result = cases[i].a->compare(*cases[i].b);
        EXPECT_EQ(result < 0 ? -1 : (result > 0 ? 1 : 0), cases[i].expected);
    }
}

TEST(ActivityGroupNode, InsertRenumbersAndAnnounces)
{
    auto parent = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QString(), QString(), 0);
    QStringList notices;
    // All three observers write to one list, so the test sees the order of notices across
    // different keys and not just that each one came.
    auto observer = parent->addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { notices << key; },
        QStringLiteral("isLeaf"));
    // Adds the first changed index to the notice, as in "nodes@1", to show where a child went in.
    auto nodesObserver = parent->addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary& change, const void*) {
            notices << key + QLatin1Char('@') + change.value(platform::kKeyValueChangeIndexesKey).toArray().front().toString();
        },
        QStringLiteral("nodes"));
    auto titleObserver = parent->addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { notices << key; },
        QStringLiteral("title"));
    // Every child starts with the sort key 7, so the final keys 0 to 3 can only come from
    // renumbering.
    std::vector<ActivityGroupNodePtr> children;
    for (const char* v : {"a", "b", "c"}) {
        children.push_back(ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QString(), QString::fromLatin1(v), 7));
        parent->addNode(children.back());
    }
    auto inserted = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QString(), QStringLiteral("x"), 7);
    // Goes between "a" and "b". The later children move up by one, and all keys are rewritten to
    // match their positions.
    parent->insertNode(inserted, 1);
    QStringList order;
    std::vector<int64_t> keys;
    for (const auto& n : parent->nodes()) {
        order << n->value();
        keys.push_back(n->sortKey());
    }
    EXPECT_EQ(order, QStringList({"a", "x", "b", "c"}));
    EXPECT_EQ(keys, std::vector<int64_t>({0, 1, 2, 3}));
    parent->updateUsageCounterByCountingMatchingActivities({}, 0, false);
    // The first child gives nodes@0 and ends the parent's being a leaf, so isLeaf is announced
    // just once. Two more additions give nodes@1 and nodes@2, the insertion gives nodes@1 again,
    // and the count announces the title even though the list was empty.
    EXPECT_EQ(notices, QStringList({"nodes@0", "isLeaf", "nodes@1", "nodes@2", "nodes@1", "title"}));
}

TEST(ActivityGroupNode, PredicateUpgradesAndActivityTypeTest)
{
    // Old predicates name the weather directly; the upgrade moves the key to the weather record
    // and keeps the operator and the constant.
    const auto weather = compare("weather", Op::Contains, QStringLiteral("rain"));
    const auto upgraded = ActivityGroupNode::upgradePredicate(weather);
    EXPECT_EQ(upgraded->predicateFormat(), QStringLiteral("weatherData.condition CONTAINS \"rain\""));
    const auto distance = compare("distance", Op::GreaterThan, 1.0);
    EXPECT_EQ(ActivityGroupNode::upgradePredicate(distance), distance); // the same object
    // Only the temperature part needs a new key, but the compound around it has to be rebuilt as
    // well. The distance part keeps its text.
    const auto both = CompoundPredicate::andPredicate({distance, compare("temperature", Op::LessThan, 5.0)});
    const auto upgradedBoth = ActivityGroupNode::upgradePredicate(both);
    EXPECT_NE(upgradedBoth, both);
    EXPECT_EQ(upgradedBoth->predicateFormat(), QStringLiteral("distance > 1 AND weatherData.temperature < 5"));
    // A compound in which nothing changes comes back as the same object, so callers can detect by
    // pointer whether an upgrade took place.
    const auto plain = CompoundPredicate::andPredicate({distance});
    EXPECT_EQ(ActivityGroupNode::upgradePredicate(plain), plain);

    const auto type = compare("activityTypeId", Op::EqualTo, QStringLiteral("Running"));
    const auto localized = compare("localizedActivityType", Op::EqualTo, QStringLiteral("Running"));
    struct Case {
        platform::PredicatePtr predicate;
        bool expected;
    };
    // An activity type comparison counts alone or in an OR with its localized twin. An AND with
    // another condition does not, since it selects fewer activities than the type does. An empty
    // compound and a null predicate are also refused.
    const Case cases[] = {
        {type, true},
        {CompoundPredicate::orPredicate({type, localized}), true},
        {CompoundPredicate::andPredicate({type, distance}), false},
        {CompoundPredicate::andPredicate({}), false},
        {nullptr, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ActivityGroupNode::isActivityTypePredicate(cases[i].predicate), cases[i].expected);
    }
}

TEST(ActivityGroupNode, PredicateOnAnUnknownKeyMatchesNothingAndIsLoggedOnce)
{
    auto node = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("Odd"), QStringLiteral("v"), 0);
    // The distance part is true for every activity below, so without the unknown key all 50 would
    // match. One unknown key makes the whole predicate match nothing, even inside an OR.
    node->setPredicate(CompoundPredicate::orPredicate(
        {compare("noSuchKey", Op::NotEqualTo, 1.0), compare("distance", Op::GreaterThan, 0.0)}));
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < 50; ++i) activities.push_back(activityOf(1000, 10));
    captured.clear();
    // Installed only around the two counts and put back before the checks, so messages from
    // elsewhere are neither collected nor lost.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    node->updateUsageCounterByCountingMatchingActivities(activities, 0, false);
    node->updateUsageCounterByCountingMatchingActivities(activities, 1, false);
    qInstallMessageHandler(previous);
    EXPECT_EQ(node->usageCounter(), 0);
    // 50 activities counted twice give 100 chances to complain, but one message is expected. The
    // finding has to be remembered for the predicate and not made again for each activity or each
    // count.
    ASSERT_EQ(captured.size(), 1);
    EXPECT_TRUE(captured.front().contains(QStringLiteral("noSuchKey")));

    // A key path through the weather record is known; a new predicate is checked afresh.
    node->setPredicate(compare("weatherData.temperature", Op::EqualTo, Value()));
    // None of these activities was given weather data, so the temperature compares equal to the
    // empty value and all 50 match. The earlier finding of an unknown key must not carry over to
    // the new predicate.
    node->updateUsageCounterByCountingMatchingActivities(activities, 0, false);
    EXPECT_EQ(node->usageCounter(), 50);
}

// A user-defined group stores a date as the start of its day; filtering and counting read it as the
// whole day, in the calendar's zone (Berlin: the day starts at 23:00 UTC the evening before, and
// 2026-03-29 is 23 hours long).
TEST(ActivityGroupNode, UserDefinedGroupsCompareDatesAsWholeDays)
{
    const platform::TimeZone berlin = *platform::TimeZone::fromName(QStringLiteral("Europe/Berlin"));
    // The nodes are not handed a calendar, so they can only take the zone from this default. It
    // applies to the whole process and is reset at the end.
    platform::TimeZone::setDefaultZone(berlin);
    const platform::Calendar calendar(berlin);
    const auto utc = [](const char* iso) { return *platform::Date::fromISO8601(QString::fromLatin1(iso)); };
    const platform::Date day = utc("2026-03-28T23:00:00Z"); // 2026-03-29 00:00 in Berlin, a stored day
    struct Case {
        Op op;
        // before the day, its first second, its last second (22 h 59 min 59 s later), the next day
        bool expected[4];
    };
    const Case cases[] = {
        {Op::EqualTo, {false, true, true, false}},
        {Op::NotEqualTo, {true, false, false, true}},
        {Op::LessThan, {true, false, false, false}},
        {Op::LessThanOrEqualTo, {true, true, true, false}},
        {Op::GreaterThan, {false, false, false, true}},
        {Op::GreaterThanOrEqualTo, {false, true, true, true}},
    };
    // The clocks go forward that morning, so the next day starts at 22:00 UTC, 23 hours after this
    // one. Adding a fixed 24 hours would give 23:00 UTC and wrongly put the fourth moment inside
    // the day.
    const platform::Date moments[4] = {utc("2026-03-28T22:59:59Z"), utc("2026-03-28T23:00:00Z"),
                                       utc("2026-03-29T21:59:59Z"), utc("2026-03-29T22:00:00Z")};
    std::vector<ActivityPtr> activities;
    for (platform::Date moment : moments) {
        activities.push_back(Activity::activity());
        activities.back()->setDate(moment);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        // The comparison is wrapped in an AND, so the rewriting has to reach into compounds and
        // not only handle a bare comparison.
        const platform::PredicatePtr stored = CompoundPredicate::andPredicate({compare("date", c.op, Value(day))});
        ActivityGroupNodePtr node = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, "G", "custom:g", 0);
        node->setPredicate(stored);
        EXPECT_EQ(node->predicate(), stored); // the stored form stays for the editor
        int64_t expectedCount = 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Filtering has to use the rewritten form. With the stored one, EqualTo would match
            // only the first second and miss the last second of the same day.
            EXPECT_EQ(node->filterPredicate()->evaluateWithObject(Value(activities[size_t(i)])), c.expected[i]);
            expectedCount += c.expected[i];
        }
        node->setUsageCounterByCountingMatchingActivities(activities);
        // Counting has to agree with filtering. For EqualTo two of the four moments match, for
        // LessThanOrEqualTo three.
        EXPECT_EQ(node->usageCounter(), expectedCount);
        // Inside NOT the day is the same day.
        const platform::PredicatePtr negated =
            ActivityGroupNode::wholeDayComparisons(CompoundPredicate::notPredicate(stored), calendar);
        // NOT must give exactly the opposite for the day's first second: EqualTo holds there, so
        // its negation does not.
        EXPECT_EQ(negated->evaluateWithObject(Value(activities[1])), !c.expected[1]);
    }

    // Groups that are not user-defined, and comparisons of other values, are used as they are.
    const platform::PredicatePtr dateGroup = compare("date", Op::GreaterThanOrEqualTo, Value(day));
    ActivityGroupNodePtr dateNode = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeDate, "D", "date:d", 0);
    dateNode->setPredicate(dateGroup);
    // For a group of this type the filter is the stored object itself, so its date stays an exact
    // moment.
    EXPECT_EQ(dateNode->filterPredicate(), dateGroup);
    const platform::PredicatePtr distance = CompoundPredicate::andPredicate({compare("distance", Op::EqualTo, Value(5.0))});
    // There is no date to widen, so the same object comes back and no new compound is built.
    EXPECT_EQ(ActivityGroupNode::wholeDayComparisons(distance, calendar), distance);
    // A new stored predicate is read afresh.
    ActivityGroupNodePtr node = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, "G", "custom:g", 0);
    node->setPredicate(compare("date", Op::EqualTo, Value(day)));
    EXPECT_TRUE(node->filterPredicate()->evaluateWithObject(Value(activities[2])));
    // This moment is midnight in Berlin on the following day. The filter was already asked for
    // above, so a result kept from the old predicate would still accept the last second of the
    // 29th.
    node->setPredicate(compare("date", Op::EqualTo, Value(utc("2026-03-29T22:00:00Z"))));
    EXPECT_FALSE(node->filterPredicate()->evaluateWithObject(Value(activities[2])));
    EXPECT_TRUE(node->filterPredicate()->evaluateWithObject(Value(activities[3])));
    // Without this, tests that run later in the same process would still work in Berlin time.
    platform::TimeZone::resetDefaultZone();
}
