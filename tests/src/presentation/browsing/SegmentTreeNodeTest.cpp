/*
 * Checks how a segment tree follows the store when the list of shown activities changes. Each test
 * builds its own Fixture, whose constructor records the passes, and then calls rebuild, which
 * hands the same root node a new list. Segment rows sit below the root and match rows below those,
 * so results are read through items() at two levels. Reusing the root lets the tests compare nodes
 * across rebuilds and observe its changes.
 */
#include "src/presentation/browsing/SegmentTreeNode.h"

#include "src/core/segments/SegmentsTestSupport.h"
#include "src/core/store/collections/KesaSegments.h"

#include <gtest/gtest.h>

namespace {

// Two segments and three activities: A passes the first segment twice and the second once, B the
// first once, C nothing.
struct Fixture {
    KesaSegmentsPtr segments = std::make_shared<KesaSegments>();
    KesaSegmentPtr first = segtest::straightSegment(0, 1000, 1000), second = segtest::straightSegment(0, 500, 500);
    ActivityPtr a = Activity::activity(), b = Activity::activity(), c = Activity::activity();
    SegmentTreeNodePtr root = SegmentTreeNode::segmentTreeRootNode();

    Fixture()
    {
        second->setName(QStringLiteral("Short"));
        segments->addSegments({first, second});
        pass(first, a, 1, 100);
        pass(first, a, 2, 90);
        pass(second, a, 3, 50);
        pass(first, b, 4, 80);
    }
    // The start value feeds both the timestamp and the matched range, so passes with different
    // values differ in both. The distance is 1000 for every pass, whichever segment it belongs to.
    void pass(const KesaSegmentPtr& segment, const ActivityPtr& activity, int64_t start, double duration)
    {
        auto info = KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), platform::Date(7e8 + start), start,
                                                               start + 10, duration, 1000);
        segments->addMatchInfo(info, *activity);
    }
    void rebuild(std::initializer_list<ActivityPtr> shown)
    {
        platform::ValueArray values;
        for (const ActivityPtr& activity : shown) values.push_back(platform::Value(activity));
        SegmentTreeNode::rebuild(*root, values, *segments);
    }
    // "segment name: child count" per segment row.
    QStringList shape() const
    {
        QStringList rows;
        // Rows are listed in the order the root holds them, so comparing shape() checks the order
        // as well as the counts.
        for (const auto& row : root->items())
            rows << QStringLiteral("%1:%2").arg(row->segment()->name()).arg(row->items().size());
        return rows;
    }
};

} // namespace

TEST(SegmentTreeNode, RebuildShowsEveryPassOfTheShownActivitiesAndKeepsItsNodes)
{
    Fixture f;
    f.rebuild({f.a, f.b, f.c});
    EXPECT_EQ(f.shape(), (QStringList{"Straight:3", "Short:1"})) << "two passes of one activity give two rows";
    // After the next rebuild these raw pointers are only compared with the current nodes'
    // addresses, not followed.
    const SegmentTreeNode* firstRow = f.root->items()[0].get();
    const SegmentTreeNode* passRow = firstRow->items()[0].get();

    // An unrelated rebuild keeps the very same node objects.
    f.rebuild({f.a, f.b, f.c});
    EXPECT_EQ(f.root->items()[0].get(), firstRow);
    EXPECT_EQ(f.root->items()[0]->items()[0].get(), passRow);

    // A filter that leaves out A removes the second segment's row; widening brings it back.
    f.rebuild({f.b});
    EXPECT_EQ(f.shape(), (QStringList{"Straight:1"}));
    EXPECT_EQ(f.root->items()[0].get(), firstRow) << "the first segment's row stays";
    f.rebuild({f.a, f.b});
    EXPECT_EQ(f.shape(), (QStringList{"Straight:3", "Short:1"}));

    // No activities: an empty tree.
    f.rebuild({});
    EXPECT_TRUE(f.root->items().empty());
}

TEST(SegmentTreeNode, ChildrenChangesAreAnnounced)
{
    Fixture f;
    int insertions = 0, removals = 0;
    platform::KeyValueObserverFunction count = [&](const QString&, platform::Object*, const platform::ValueDictionary& change,
                                                   const void*) {
        const int kind = change.value(platform::kKeyValueChangeKindKey).toInt();
        if (kind == int(platform::KeyValueChange::Insertion)) ++insertions;
        if (kind == int(platform::KeyValueChange::Removal)) ++removals;
    };
    // Only the root's own list is observed. The first segment's children also change when A gives
    // way to B, but those changes belong to that segment's row and are not counted.
    auto token = f.root->addObserver(count, QStringLiteral("items"));
    f.rebuild({f.a});
    f.rebuild({f.b});
    // Showing A adds a row for each of the two segments, and each row is expected as a change of
    // its own.
    EXPECT_EQ(insertions, 2);
    EXPECT_EQ(removals, 1) << "the second segment's row";
    // The observer writes to local counters, so it is taken off before they go out of scope.
    f.root->removeObserver(token.get());
}

TEST(SegmentTreeNode, DisplayValuesOfSegmentAndMatchRows)
{
    Fixture f;
    f.first->setAscent(12.0);
    f.rebuild({f.a});
    const SegmentTreeNode& segmentRow = *f.root->items()[0];
    // With only A shown, the children are its passes of 100 s and 90 s; index 1 is expected to be
    // the later one, with 90 s.
    const SegmentTreeNode& matchRow = *segmentRow.items()[1];
    struct Case {
        const char* key;
        // An empty value means that this kind of row has nothing to show for the key.
        platform::Value segment, match;
    };
    const auto info = matchRow.matchInfo();
    for (const Case& c : {Case{"nameOrDate", platform::Value(QStringLiteral("Straight")), platform::Value(*info->timestamp())},
                          Case{"nameOrRank", platform::Value(QStringLiteral("Straight")), platform::Value(info->rank())},
                          Case{"rank", {}, platform::Value(info->rank())},
                          Case{"duration", {}, platform::Value(90.0)},
                          Case{"distance", platform::Value(1000.0), platform::Value(1000.0)},
                          Case{"ascent", platform::Value(12.0), {}},
                          Case{"gradientAverage", f.first->valueForKey(QStringLiteral("gradientAverage")), {}},
                          Case{"date", {}, platform::Value(*info->timestamp())}}) {
        EXPECT_EQ(segmentRow.valueForKey(QString::fromLatin1(c.key)), c.segment) << c.key;
        EXPECT_EQ(matchRow.valueForKey(QString::fromLatin1(c.key)), c.match) << c.key;
    }
    // The rank counts hidden passes too: 80 s, 90 s and 100 s are stored for this segment, so 90 s
    // comes second.
    EXPECT_EQ(info->rank(), 2) << "behind B's pass of 80 s, which this filter hides";
    EXPECT_EQ(matchRow.uniqueId(), f.a->uniqueId());
    EXPECT_EQ(segmentRow.uniqueId(), f.first->uniqueId());
    EXPECT_EQ(matchRow.category(), 0);
    EXPECT_TRUE(SegmentTreeNode::dependentKeyPaths().value(QStringLiteral("distance")).contains(QStringLiteral("matchInfo.distance")));
}
