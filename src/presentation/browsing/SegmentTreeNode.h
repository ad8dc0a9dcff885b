#pragma once

#include "platform/foundation/values/Observable.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

class KesaSegments;
class SegmentTreeNode;
using SegmentTreeNodePtr = std::shared_ptr<SegmentTreeNode>;

// A row of the segments outline: the root (no segment), a segment row (a segment, its passes as
// children) or a match row (one pass: segment, activity and the pass). The tree is rebuilt in
// place (rebuild): rows whose segment (by unique id) or pass (by identity) stay keep their node
// object, so that expansion and selection survive; the others are pruned.
//
// Children are the to-many key "items" (count, object at index, insert, remove, replace), announced
// to observers like every to-many change; the root keeps an index of its segment rows by the
// segment's unique id, and each segment row one of its match rows by the pass's identity, in step
// with "items".
//
// Display values are read-only keys (nameOrDate, rank, nameOrRank, date, timeOfDayString, timeOfDay,
// ascent, descent, gradientAverage, rating, stravaId, categoryDescription, duration, distance,
// averageSpeed, averagePace, averageHeartrate, averageCadence, averagePower, effectivePower): a
// segment row takes them from its segment, a match row from its pass; null where a row has none.
// Those that read the node's own links are announced with "segment", "activity" and "matchInfo";
// dependentKeyPaths names every key path a value is computed from, for views that follow the
// linked objects. A match row's gradientAverage is null (a pass has no gradient of its own) and
// category stays 0.
//
// Main thread only.
class SegmentTreeNode : public platform::Observable {
public:
    static SegmentTreeNodePtr segmentTreeRootNode();
    SegmentTreeNode(KesaSegmentPtr segment, bool maintainIndex);

    const char* className() const override { return "SegmentTreeNode"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    const KesaSegmentPtr& segment() const { return m_segment; }
    const ActivityPtr& activity() const { return m_activity; }
    void setActivity(ActivityPtr activity);
    const KesaSegmentMatchInfoPtr& matchInfo() const { return m_matchInfo; }
    void setMatchInfo(KesaSegmentMatchInfoPtr matchInfo);
    bool visited() const { return m_visited; }
    void setVisited(bool visited) { m_visited = visited; }
    int64_t category() const { return 0; }
    // The activity's unique id when there is an activity, else the segment's.
    QString uniqueId() const;
    bool isMatchRow() const { return bool(m_matchInfo); }

    const std::vector<SegmentTreeNodePtr>& items() const { return m_items; }
    void insertObjectInItemsAtIndex(SegmentTreeNodePtr node, int index);
    void removeObjectFromItemsAtIndex(int index);
    void replaceObjectInItemsAtIndex(int index, SegmentTreeNodePtr node);

    // The segment's row, found by the segment's unique id or appended. The root only.
    SegmentTreeNode* addSegmentNode(const KesaSegmentPtr& segment);
    // The pass's row, found by the pass's identity or appended. Segment rows only.
    SegmentTreeNode* addMatchInfoNode(const KesaSegmentMatchInfoPtr& matchInfo, const ActivityPtr& activity);
    void resetVisitedFlag();
    // Removes every child not visited (through the "items" accessors), then does so in each child kept.
    void removeUnvisited();

    // Rebuilds root's tree from the passes of the activities (in their order): a segment row for
    // each segment passed, a match row for each pass. A pass whose segment is not in segments is
    // left out (and logged): no row stands without a segment.
    static void rebuild(SegmentTreeNode& root, const platform::ValueArray& activities, const KesaSegments& segments);

    // Display value key -> the key paths (from the node) it is computed from.
    static const QHash<QString, QStringList>& dependentKeyPaths();

private:
    platform::Value segmentValue(const char* key) const;
    platform::Value matchValue(const std::function<platform::Value(const KesaSegmentMatchInfo&)>& read) const;
    void indexChild(const SegmentTreeNodePtr& node, bool add);

    KesaSegmentPtr m_segment;
    ActivityPtr m_activity;
    KesaSegmentMatchInfoPtr m_matchInfo;
    bool m_maintainIndex;
    QHash<QString, SegmentTreeNode*> m_segmentIndex;                          // root: segment id -> row
    std::unordered_map<const KesaSegmentMatchInfo*, SegmentTreeNode*> m_matchIndex; // segment row: pass -> row
    std::vector<SegmentTreeNodePtr> m_items;
    bool m_visited = true;
};
