/*
 * Keeps a three-level tree of a root, segment nodes and match nodes, and supplies the values shown
 * for each node. rebuild works as mark and sweep: it clears the visited flags, finds or adds a
 * node for each match, then removes what was not reached, so surviving nodes keep their identity.
 * Two lookup indexes, by segment id and by match object, shadow the child list and must change
 * together with it. The property table at the end exposes the children and the computed values by
 * key, and ties those values to the node's links.
 */
#include "src/presentation/browsing/SegmentTreeNode.h"

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/units/Units.h"

#include <cassert>

using platform::Value;

namespace {

// An empty optional becomes an empty Value, so a missing reading stays distinct from zero.
template <class T> Value optionalValue(const std::optional<T>& value) { return value ? Value(*value) : Value(); }

// A date holding only the hour, minute and second of date (current calendar).
Value timeOfDayOf(platform::Date date)
{
    const platform::Calendar calendar = platform::Calendar::current();
    const auto all = calendar.components(platform::Calendar::Hour | platform::Calendar::Minute | platform::Calendar::Second, date);
    // Only the clock fields are filled; year, month and day stay unset, so times from different
    // days can be compared with each other.
    platform::DateComponents c;
    c.hour = all.hour;
    c.minute = all.minute;
    c.second = all.second;
    return optionalValue(calendar.dateFromComponents(c));
}

} // namespace

// The root has no segment, which is what addSegmentNode asserts, and it maintains an index so that
// segments can be found by id.
SegmentTreeNodePtr SegmentTreeNode::segmentTreeRootNode() { return std::make_shared<SegmentTreeNode>(nullptr, true); }

SegmentTreeNode::SegmentTreeNode(KesaSegmentPtr segment, bool maintainIndex)
    : m_segment(std::move(segment)), m_maintainIndex(maintainIndex)
{
}

void SegmentTreeNode::setActivity(ActivityPtr activity) { changeValue(QStringLiteral("activity"), m_activity, std::move(activity)); }

void SegmentTreeNode::setMatchInfo(KesaSegmentMatchInfoPtr matchInfo)
{
    changeValue(QStringLiteral("matchInfo"), m_matchInfo, std::move(matchInfo));
}

// A match node answers with its activity's id, so two passes by the same activity share one id.
// The root gives a null string.
QString SegmentTreeNode::uniqueId() const
{
    if (m_activity) return m_activity->uniqueId();
    return m_segment ? m_segment->uniqueId() : QString();
}

// ---- children ---------------------------------------------------------------------------------

void SegmentTreeNode::indexChild(const SegmentTreeNodePtr& node, bool add)
{
    // Match nodes are created with m_maintainIndex off, as they are the leaves of the tree.
    if (!m_maintainIndex || !node) return;
    // The match is tested first because a match node also carries its segment and would otherwise
    // land in the segment index.
    if (node->m_matchInfo) {
        // The indexes hold raw pointers while m_items holds the owning ones, so an entry must not
        // outlive its child's place in the list.
        if (add) m_matchIndex[node->m_matchInfo.get()] = node.get();
        else m_matchIndex.erase(node->m_matchInfo.get());
    } else if (node->m_segment) {
        if (add) m_segmentIndex.insert(node->m_segment->uniqueId(), node.get());
        else m_segmentIndex.remove(node->m_segment->uniqueId());
    }
}

void SegmentTreeNode::insertObjectInItemsAtIndex(SegmentTreeNodePtr node, int index)
{
    // An index out of range is moved to the nearest end: −1 inserts at the front, anything past
    // the size appends.
    index = std::clamp(index, 0, int(m_items.size()));
    // Must come before the move below, which leaves node null.
    indexChild(node, true);
    m_items.insert(m_items.begin() + index, std::move(node));
}

void SegmentTreeNode::removeObjectFromItemsAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_items.size()) return;
    // Unindexed while the list still owns the node, since erasing may destroy it.
    indexChild(m_items[size_t(index)], false);
    m_items.erase(m_items.begin() + index);
}

void SegmentTreeNode::replaceObjectInItemsAtIndex(int index, SegmentTreeNodePtr node)
{
    if (index < 0 || size_t(index) >= m_items.size()) return;
    // The old node leaves the index before the new one enters. If both have the same segment id,
    // the other order would delete the new entry.
    indexChild(m_items[size_t(index)], false);
    indexChild(node, true);
    m_items[size_t(index)] = std::move(node);
}

// Finds or creates the child for a segment and marks it visited. The raw pointer returned stays
// valid only as long as the node remains in items.
SegmentTreeNode* SegmentTreeNode::addSegmentNode(const KesaSegmentPtr& segment)
{
    assert(!m_segment && "Segment nodes can be added to a root node only!");
    SegmentTreeNode* node = m_segmentIndex.value(segment->uniqueId());
    if (!node) {
        // Passing true lets the new segment node index its own match children.
        auto made = std::make_shared<SegmentTreeNode>(segment, true);
        node = made.get();
        // Appends by key instead of touching m_items, so the change takes the "items" accessors
        // registered in the property table, which also update the index.
        insertValueAtIndexForKey(Value(made), int(m_items.size()), QStringLiteral("items"));
    }
    node->m_visited = true;
    m_visited = true;
    return node;
}

// Called on a segment node, not on the root or on another match node. Without an activity
// argument, the node's own activity is used.
SegmentTreeNode* SegmentTreeNode::addMatchInfoNode(const KesaSegmentMatchInfoPtr& matchInfo, const ActivityPtr& activity)
{
    assert(m_segment && (activity || m_activity) && !m_matchInfo && "MatchInfo nodes can be added to activity nodes only!");
    // The lookup goes by object address, not by content. An equal match held in a new object
    // therefore gets a new node, and the old one is swept by removeUnvisited.
    const auto found = m_matchIndex.find(matchInfo.get());
    SegmentTreeNode* node = found == m_matchIndex.end() ? nullptr : found->second;
    if (!node) {
        auto made = std::make_shared<SegmentTreeNode>(m_segment, false);
        made->m_activity = activity ? activity : m_activity;
        // The match has to be set before the insertion below, because indexChild picks the index
        // and the key from it.
        made->m_matchInfo = matchInfo;
        node = made.get();
        insertValueAtIndexForKey(Value(made), int(m_items.size()), QStringLiteral("items"));
    }
    node->m_visited = true;
    m_visited = true;
    return node;
}

void SegmentTreeNode::resetVisitedFlag()
{
    m_visited = false;
    for (const SegmentTreeNodePtr& item : m_items) item->resetVisitedFlag();
}

// Relies on resetVisitedFlag having run before the adding pass; otherwise flags left from the last
// pass would keep stale nodes.
void SegmentTreeNode::removeUnvisited()
{
    // Walking backwards means a removal shifts only positions already handled.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (!m_items[size_t(i)]->m_visited) removeValueAtIndexForKey(i, QStringLiteral("items"));
    // Descends after the sweep, so only the kept children are searched.
    for (const SegmentTreeNodePtr& item : m_items) item->removeUnvisited();
}

// Suppose segments S1 and S2 are in the tree and the activities now match only S1, twice. S1 keeps
// its node with a child for each match, and S2 goes together with its children. A segment without
// any match never gets a node.
void SegmentTreeNode::rebuild(SegmentTreeNode& root, const platform::ValueArray& activities, const KesaSegments& segments)
{
    root.resetVisitedFlag();
    for (const Value& value : activities) {
        const ActivityPtr activity = value.toObject<Activity>();
        // Values that hold no Activity are passed over.
        if (!activity) continue;
        for (const KesaSegmentMatchInfoPtr& match : segments.matchInfosForActivity(*activity)) {
            const KesaSegmentPtr segment = segments.segmentById(match->segmentId());
            // Skipping the match leaves its node unmarked, so one from an earlier pass is removed
            // at the end.
            if (!segment) {
                platform::logText(QStringLiteral("Segments outline: a pass of %1 names a missing segment %2")
                                      .arg(activity->uniqueId(), match->segmentId()));
                continue;
            }
            root.addSegmentNode(segment)->addMatchInfoNode(match, activity);
        }
    }
    root.removeUnvisited();
}

// ---- display values ---------------------------------------------------------------------------

Value SegmentTreeNode::segmentValue(const char* key) const
{
    // Match nodes get an empty value here although they have a segment, so the segment's own
    // figures appear on the segment row only.
    if (m_matchInfo || !m_segment) return {};
    return m_segment->valueForKey(QString::fromLatin1(key));
}

Value SegmentTreeNode::matchValue(const std::function<Value(const KesaSegmentMatchInfo&)>& read) const
{
    return m_matchInfo ? read(*m_matchInfo) : Value();
}

// Lists, for each display key, the full paths its value is related to. The map is built once, on
// first use, and staticPropertyTable reduces the paths to their first part.
const QHash<QString, QStringList>& SegmentTreeNode::dependentKeyPaths()
{
    static const QHash<QString, QStringList> paths = [] {
        auto list = [](std::initializer_list<const char*> keys) {
            QStringList out;
            for (const char* key : keys) out << QString::fromLatin1(key);
            return out;
        };
        QHash<QString, QStringList> p;
        p.insert(QStringLiteral("nameOrDate"), list({"matchInfo.timestamp", "segment.name"}));
        p.insert(QStringLiteral("rank"), list({"matchInfo.rank"}));
        p.insert(QStringLiteral("nameOrRank"), list({"matchInfo.rank", "segment.name"}));
        for (const char* key : {"date", "timeOfDayString", "timeOfDay"})
            p.insert(QString::fromLatin1(key), list({"matchInfo.timestamp", "activity.date"}));
        p.insert(QStringLiteral("ascent"), list({"activity.ascent", "segment.ascent"}));
        p.insert(QStringLiteral("descent"), list({"activity.descent", "segment.descent"}));
        p.insert(QStringLiteral("gradientAverage"),
                 list({"matchInfo.distance", "activity.distance", "activity.ascent", "segment.gradientAverage"}));
        p.insert(QStringLiteral("rating"), list({"activity.rating", "segment.rating"}));
        p.insert(QStringLiteral("stravaId"), list({"segment.stravaId"}));
        p.insert(QStringLiteral("categoryDescription"), list({"segment.categoryDescription"}));
        p.insert(QStringLiteral("duration"), list({"matchInfo.duration", "activity.duration", "segment.duration"}));
        p.insert(QStringLiteral("distance"), list({"matchInfo.distance", "activity.distance", "segment.distance"}));
        for (const char* key : {"averageSpeed", "averagePace"})
            p.insert(QString::fromLatin1(key), list({"matchInfo.averageSpeed", "activity.averageSpeed"}));
        // These four have the same name on the match and on the activity, so both paths are formed
        // from the key.
        for (const char* key : {"averageHeartrate", "averageCadence", "averagePower", "effectivePower"}) {
            const QString k = QString::fromLatin1(key);
            p.insert(k, QStringList{QStringLiteral("matchInfo.") + k, QStringLiteral("activity.") + k});
        }
        return p;
    }();
    return paths;
}

const platform::PropertyTable& SegmentTreeNode::staticPropertyTable()
{
    using N = SegmentTreeNode;
    using M = KesaSegmentMatchInfo;
    static const platform::PropertyTable table = [] {
        // Starts from a copy of the base class's table, so the properties registered there remain
        // available.
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        t.property("segment", &N::segment)
            .property("activity", &N::activity, &N::setActivity)
            .property("matchInfo", &N::matchInfo, &N::setMatchInfo)
            .property("visited", &N::visited, &N::setVisited)
            .property("category", &N::category)
            .property("uniqueId", &N::uniqueId);
        // Keyed changes to the children end in the same three methods that keep the indexes in
        // step with the list.
        t.toMany<N>(
            "items", [](const N& n) { return int(n.m_items.size()); },
            [](const N& n, int i) { return Value(n.m_items[size_t(i)]); },
            [](N& n, const Value& v, int i) { n.insertObjectInItemsAtIndex(v.toObject<N>(), i); },
            [](N& n, int i) { n.removeObjectFromItemsAtIndex(i); },
            [](N& n, int i, const Value& v) { n.replaceObjectInItemsAtIndex(i, v.toObject<N>()); });
        auto timestamp = [](const N& n) { return n.m_matchInfo ? n.m_matchInfo->timestamp() : std::nullopt; };
        // The helper is captured by value because the stored lambdas outlive this initializer.
        t.computed<N>("nameOrDate", [=](const N& n) {
            return n.m_matchInfo ? optionalValue(timestamp(n)) : n.segmentValue("name");
        });
        t.computed<N>("rank", [](const N& n) { return n.matchValue([](const M& m) { return Value(m.rank()); }); });
        // The kind of value depends on the node: a rank on a match node, the name text on a
        // segment node.
        t.computed<N>("nameOrRank", [](const N& n) {
            return n.m_matchInfo ? Value(n.m_matchInfo->rank()) : n.segmentValue("name");
        });
        t.computed<N>("date", [=](const N& n) { return optionalValue(timestamp(n)); });
        t.computed<N>("timeOfDayString", [=](const N& n) {
            const auto date = timestamp(n);
            return date && n.m_activity ? Value(n.m_activity->timeOfDayStringInTimezoneWithDate(*date)) : Value();
        });
        // Uses the current calendar, whereas timeOfDayString asks the activity for its text.
        t.computed<N>("timeOfDay", [=](const N& n) {
            const auto date = timestamp(n);
            return date ? timeOfDayOf(*date) : Value();
        });
        // Capturing the bare pointer is sound because the keys are string literals, which live as
        // long as the program.
        for (const char* key : {"ascent", "descent", "rating", "gradientAverage", "stravaId", "categoryDescription"})
            t.computed<N>(QString::fromLatin1(key), [key](const N& n) { return n.segmentValue(key); });
        t.computed<N>("duration", [](const N& n) { return n.matchValue([](const M& m) { return Value(m.duration()); }); });
        // Unlike duration, which is empty on a segment node, distance falls back to the segment's
        // own value.
        t.computed<N>("distance", [](const N& n) {
            return n.m_matchInfo ? Value(n.m_matchInfo->distance()) : n.segmentValue("distance");
        });
        t.computed<N>("averageSpeed", [](const N& n) { return n.matchValue([](const M& m) { return optionalValue(m.averageSpeed()); }); });
        t.computed<N>("averagePace", [](const N& n) {
            // All three are needed: the speed comes from the match and the conversion from the
            // activity. The unit options are read on each call.
            if (!n.m_matchInfo || !n.m_activity || !n.m_matchInfo->averageSpeed()) return Value();
            return Value(n.m_activity->paceOrSwimPaceForSpeed(n.m_matchInfo->averageSpeed(), units::currentUnitOptions()));
        });
        t.computed<N>("averageHeartrate", [](const N& n) { return n.matchValue([](const M& m) { return optionalValue(m.averageHeartrate()); }); });
        t.computed<N>("averageCadence", [](const N& n) { return n.matchValue([](const M& m) { return optionalValue(m.averageCadence()); }); });
        t.computed<N>("averagePower", [](const N& n) { return n.matchValue([](const M& m) { return optionalValue(m.averagePower()); }); });
        t.computed<N>("effectivePower", [](const N& n) { return n.matchValue([](const M& m) { return optionalValue(m.effectivePower()); }); });
        // The values read through the node's own links follow them.
        for (auto it = dependentKeyPaths().begin(); it != dependentKeyPaths().end(); ++it) {
            QStringList links;
            for (const QString& path : it.value()) {
                // Only the link name before the first dot is kept, once each. For gradientAverage
                // the four paths shrink to matchInfo, activity and segment, so replacing any of
                // these links affects the value.
                const QString link = path.section(QLatin1Char('.'), 0, 0);
                if (!links.contains(link)) links << link;
            }
            t.dependsOn(it.key(), links);
        }
        return t;
    }();
    return table;
}
