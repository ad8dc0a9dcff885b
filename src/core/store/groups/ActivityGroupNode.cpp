#include "src/core/store/groups/ActivityGroupNode.h"

#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Uuid.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaWeatherData.h"

#include <cstring>
#include <QStringList>
#include <algorithm>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Expression;
using platform::Predicate;
using platform::PredicatePtr;
using platform::Value;

namespace {

struct GroupTypeTexts {
    const char* prefix;
    const char* titleKey; // nullptr: no root title (types 5 and 6)
};

// Indexed by ActivityGroupType.
constexpr GroupTypeTexts kGroupTypeTexts[] = {
    {"special:", ""},
    {"all:", "GRP:ACTIVITIES"},
    {"region-country:", "GRP:PLACES"},
    {"region-division:", "GRP:PLACES"},
    {"region-city:", "GRP:PLACES"},
    {"region-location:", nullptr},
    {"region-route:", nullptr},
    {"location:", "GRP:LOCATION"},
    {"location:", "GRP:LOCATION"},
    {"date:", "GRP:DATE"},
    {"distance:", "GRP:DISTANCE"},
    {"duration:", "GRP:DURATION"},
    {"rating:", "GRP:RATING"},
    {"tags:", "GRP:TAG"},
    {"equipment:", "GRP:EQUIPMENT"},
    {"mileage:", "GRP:MILEAGE"},
    {"brand:", "GRP:BRAND"},
    {"usage:", "GRP:USAGE"},
    {"custom:", "GRP:MY GROUPS"},
};
static_assert(std::size(kGroupTypeTexts) == kActivityGroupTypeLast + 1);

bool isKnownGroupType(int32_t type)
{
    return type >= 0 && type <= kActivityGroupTypeLast;
}

const Activity* asActivity(const platform::Object* object)
{
    return dynamic_cast<const Activity*>(object);
}

// The properties of the objects an activity's key paths pass through, for the key check of
// user-defined predicates: the activity's own, and the weather record's under "weatherData".
bool isKnownActivityKeyPath(const QString& keyPath)
{
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    if (!Activity::staticPropertyTable().contains(keys.first())) return false;
    if (keys.size() == 1) return true;
    if (keys.first() == QLatin1String("weatherData"))
        return keys.size() == 2 && KesaWeatherData::staticPropertyTable().contains(keys[1]);
    return true; // other related objects are not checked further
}

void collectKeyPaths(const Predicate& predicate, QStringList& out)
{
    if (predicate.kind() == Predicate::Kind::Compound) {
        for (const PredicatePtr& sub : static_cast<const CompoundPredicate&>(predicate).subpredicates())
            collectKeyPaths(*sub, out);
    } else if (predicate.kind() == Predicate::Kind::Comparison) {
        const auto& comparison = static_cast<const ComparisonPredicate&>(predicate);
        for (const auto& e : {comparison.leftExpression(), comparison.rightExpression()})
            if (e && e->expressionType() == Expression::Type::KeyPath) out.append(e->keyPath());
    }
}

const QString kNodesKey = QStringLiteral("nodes");
const QString kIsLeafKey = QStringLiteral("isLeaf");
const QString kGroupTypeKey = QStringLiteral("groupType");
const QString kPredicateKey = QStringLiteral("predicate");

} // namespace

// One row per stored value, in archive order within each part; the children, the type and the
// predicate are written by hand around them (the type and predicate are checked when read). The
// counters change together and are announced as "usageCounter" (announceCounters); the other
// values without a change announcement of their own are set only while a tree is built.
struct ActivityGroupNode::Declared {
    using C = ActivityGroupNode;
    using Archived = platform::Archived;
    using Announced = platform::Announced;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    static constexpr Row<QString> title{"title", &C::m_title};
    static constexpr Row<QString> value{"value", &C::m_value};
    static constexpr Row<int64_t> sortKey{"sortKey", &C::m_sortKey, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<bool> isFixedNode{"isFixedNode", &C::m_isFixedNode, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<int64_t> usageCounter{"usageCounter", &C::m_usageCounter, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<double> usageDistance{"usageDistance", &C::m_usageDistance, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<double> usageDuration{"usageDuration", &C::m_usageDuration, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<QString> imageName{"imageName", &C::m_imageName, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<bool> showsProgress{"showsProgress", &C::m_showsProgress};
    static constexpr Row<bool> isGroupRoot{"isGroupRoot", &C::m_isGroupRoot, Archived::Yes, nullptr, Announced::No};
    static constexpr Row<QString> activityTypeId{"activityTypeId", &C::m_activityTypeId, Archived::Yes, nullptr,
                                                 Announced::No};

    static constexpr platform::DeclaredProperties named{title, value, sortKey};
    static constexpr platform::DeclaredProperties flagsAndCounters{
        isFixedNode, usageCounter, usageDistance, usageDuration, imageName, showsProgress, isGroupRoot, activityTypeId};
};


QString KesaMakeValue(ActivityGroupType type, const QString& text)
{
    if (!BR_ASSERT(isKnownGroupType(type) && "no activity group type mapping for this type")) return QString();
    const QString prefix = QString::fromLatin1(kGroupTypeTexts[type].prefix);
    return text.isNull() ? prefix : prefix + text;
}

QString KesaMakeActivityGroupTypeTitle(ActivityGroupType type)
{
    if (!BR_ASSERT(isKnownGroupType(type) && kGroupTypeTexts[type].titleKey &&
                   "no activity group type mapping for this type"))
        return QString();
    if (type == ActivityGroupTypeSpecial) return QString(QLatin1String(""));
    return platform::localized(QString::fromLatin1(kGroupTypeTexts[type].titleKey));
}

// ---------------------------------------------------------------------------------------------
// Creation, table, archive

ActivityGroupNode::ActivityGroupNode(ActivityGroupType type, const QString& title, const QString& value, int64_t sortKey)
    : m_groupType(type), m_sortGroupType(type), m_title(title), m_value(value), m_sortKey(sortKey)
{
}

ActivityGroupNodePtr ActivityGroupNode::nodeWithGroupType(ActivityGroupType type, const QString& title,
                                                          const QString& value, int64_t sortKey)
{
    return std::make_shared<ActivityGroupNode>(type, title, value, sortKey);
}

const QString& ActivityGroupNode::usageCounterKey()
{
    static const QString key = QString::fromLatin1(Declared::usageCounter.key);
    return key;
}

const platform::PropertyTable& ActivityGroupNode::staticPropertyTable()
{
    using N = ActivityGroupNode;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(Observable::staticPropertyTable());
        platform::DeclaredProperties{Declared::title, Declared::value, Declared::sortKey, Declared::imageName,
                                     Declared::showsProgress}
            .addTo(t);
        // Read-only: the tree's building and counting set them.
        t.property(kGroupTypeKey, &N::groupType)
            .property(platform::declaredKey(Declared::usageCounter), &N::usageCounter)
            .property(platform::declaredKey(Declared::usageDistance), &N::usageDistance)
            .property(platform::declaredKey(Declared::usageDuration), &N::usageDuration)
            .property(platform::declaredKey(Declared::isGroupRoot), &N::isGroupRoot)
            .property(platform::declaredKey(Declared::isFixedNode), &N::isFixedNode)
            .property(platform::declaredKey(Declared::activityTypeId), &N::activityTypeId)
            .property(kIsLeafKey, &N::isLeaf)
            .property("count", &N::count)
            .computed<N>(kPredicateKey, [](const N& n) { return n.m_predicate ? Value(n.m_predicate) : Value(); },
                         [](N& n, const Value& v) { n.setPredicate(v.toObject<Predicate>()); })
            .toMany<N>(
                kNodesKey, [](const N& n) { return int(n.m_nodes.size()); },
                [](const N& n, int i) { return Value(n.m_nodes[size_t(i)]); },
                [](N& n, const Value& v, int i) {
                    if (auto node = v.toObject<N>()) n.insertObjectInNodesAtIndex(node, i);
                },
                [](N& n, int i) { n.removeObjectFromNodesAtIndex(i); },
                [](N& n, int i, const Value& v) {
                    if (auto node = v.toObject<N>()) n.replaceObjectInNodesAtIndex(i, node);
                })
            .dependsOn(platform::declaredKey(Declared::title), {usageCounterKey()});
        return t;
    }();
    return table;
}

void ActivityGroupNode::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueArray children;
    children.reserve(m_nodes.size());
    for (const auto& node : m_nodes) children.emplace_back(node);
    coder.encodeObject(Value(std::move(children)), kNodesKey, platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeInt64(m_groupType, kGroupTypeKey);
    Declared::named.encode(*this, coder);
    coder.encodeObject(m_predicate ? Value(m_predicate) : Value(), kPredicateKey);
    Declared::flagsAndCounters.encode(*this, coder);
}

bool ActivityGroupNode::initWithCoder(platform::KeyedUnarchiver& coder)
{
    for (auto& node : platform::decodeArrayOfObjects<ActivityGroupNode>(coder, "ActivityGroupNode", kNodesKey)) {
        // One group whose filter this version cannot read costs that group, not the document.
        if (node->m_unreadablePredicate) {
            BR_LOG("Left out the group \"%s\" (and its %ld subgroups): its filter cannot be read: %s", qPrintable(node->m_title),
                   long(node->m_nodes.size()), qPrintable(*node->m_unreadablePredicate));
            continue;
        }
        m_nodes.push_back(std::move(node));
    }
    const int64_t type = coder.decodeInt64ForKey(kGroupTypeKey);
    // Stored trees are user-defined ones; a number this program does not know is taken as such.
    m_groupType = type >= 0 && type <= kActivityGroupTypeLast ? ActivityGroupType(type) : ActivityGroupTypeCustom;
    m_sortGroupType = m_groupType;
    Declared::named.decode(*this, coder);
    platform::Error predicateFault;
    m_predicate = coder.decodeObjectOfClassesSkippingFault({"NSPredicate", "NSComparisonPredicate", "NSCompoundPredicate"},
                                                           kPredicateKey, &predicateFault)
                      .toObject<Predicate>();
    if (predicateFault.isSet()) m_unreadablePredicate = predicateFault.text;
    Declared::flagsAndCounters.decode(*this, coder);
    return !coder.hasFailed();
}

ActivityGroupNodePtr ActivityGroupNode::copy() const
{
    auto node = nodeWithGroupType(m_groupType, m_title, m_value, m_sortKey);
    node->m_predicate = m_predicate;
    Declared::flagsAndCounters.copy(*this, *node);
    return node;
}

void ActivityGroupNode::setTitle(const QString& title) { Declared::title.set(*this, title); }

void ActivityGroupNode::setValue(const QString& value) { Declared::value.set(*this, value); }

void ActivityGroupNode::setPredicate(platform::PredicatePtr predicate)
{
    willChange(kPredicateKey);
    m_predicate = std::move(predicate);
    m_checkedPredicate = nullptr;
    didChange(kPredicateKey);
}

void ActivityGroupNode::setShowsProgress(bool shows) { Declared::showsProgress.set(*this, shows); }

// ---------------------------------------------------------------------------------------------
// Children

void ActivityGroupNode::insertObjectInNodesAtIndex(const ActivityGroupNodePtr& node, int64_t index)
{
    if (!node) return;
    index = std::clamp<int64_t>(index, 0, count());
    const bool firstChild = m_nodes.empty();
    if (firstChild) willChange(kIsLeafKey);
    willChange(platform::KeyValueChange::Insertion, {int(index)}, kNodesKey);
    m_nodes.insert(m_nodes.begin() + index, node);
    didChange(platform::KeyValueChange::Insertion, {int(index)}, kNodesKey);
    if (firstChild) didChange(kIsLeafKey);
}

void ActivityGroupNode::removeObjectFromNodesAtIndex(int64_t index)
{
    if (index < 0 || index >= count()) return;
    willChange(platform::KeyValueChange::Removal, {int(index)}, kNodesKey);
    m_nodes.erase(m_nodes.begin() + index);
    didChange(platform::KeyValueChange::Removal, {int(index)}, kNodesKey);
}

void ActivityGroupNode::replaceObjectInNodesAtIndex(int64_t index, const ActivityGroupNodePtr& node)
{
    if (!node || index < 0 || index >= count()) return;
    willChange(platform::KeyValueChange::Replacement, {int(index)}, kNodesKey);
    m_nodes[size_t(index)] = node;
    didChange(platform::KeyValueChange::Replacement, {int(index)}, kNodesKey);
}

int64_t ActivityGroupNode::indexOfNode(const ActivityGroupNode* node) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].get() == node) return int64_t(i);
    return -1;
}

void ActivityGroupNode::addNode(const ActivityGroupNodePtr& node)
{
    insertObjectInNodesAtIndex(node, count());
}

ActivityGroupNodePtr ActivityGroupNode::internalAddNodeWithGroupType(ActivityGroupType type, bool isRoot,
                                                                     const QString& title, const QString& value,
                                                                     int64_t sortKey)
{
    auto node = nodeWithGroupType(type, title, value, sortKey);
    node->m_isGroupRoot = isRoot;
    addNode(node);
    return node;
}

ActivityGroupNodePtr ActivityGroupNode::addRootNodeOfType(ActivityGroupType type)
{
    if (auto root = findNodeOfType(type)) return root;
    return internalAddNodeWithGroupType(type, true, KesaMakeActivityGroupTypeTitle(type), KesaMakeValue(type), type);
}

ActivityGroupNodePtr ActivityGroupNode::addNodeOfType(ActivityGroupType type, const QString& value,
                                                      const ActivityGroupTitle& title, int64_t sortKey,
                                                      const platform::Object* object)
{
    ActivityGroupNodePtr node = findNodeOfValue(type, value);
    if (!node) node = addNodeWithGroupType(type, title.text(), KesaMakeValue(type, value), sortKey);
    node->increaseUsageCounterForObject(object);
    return node;
}

void ActivityGroupNode::insertNode(const ActivityGroupNodePtr& node, int64_t index)
{
    if (!node) return;
    index = std::clamp<int64_t>(index, 0, count());
    updateSortKeysForInsertAtIndex(index);
    node->m_sortKey = index;
    insertObjectInNodesAtIndex(node, index);
}

void ActivityGroupNode::removeNode(const ActivityGroupNode* node)
{
    const int64_t index = indexOfNode(node);
    if (index >= 0) removeObjectFromNodesAtIndex(index);
}

// ---------------------------------------------------------------------------------------------
// Finding

ActivityGroupNodePtr ActivityGroupNode::findNodeOfType(ActivityGroupType type) const
{
    for (const auto& node : m_nodes)
        if (node->m_groupType == type) return node;
    return nullptr;
}

ActivityGroupNodePtr ActivityGroupNode::findNodeOfValue(const QString& value) const
{
    for (const auto& node : m_nodes)
        if (node->m_value == value) return node;
    return nullptr;
}

ActivityGroupNodePtr ActivityGroupNode::findNodeOfValue(ActivityGroupType type, QStringView ownKey) const
{
    if (!BR_ASSERT(isKnownGroupType(type) && "no activity group type mapping for this type")) return nullptr;
    const QLatin1StringView prefix(kGroupTypeTexts[type].prefix);
    const qsizetype n = prefix.size();
    // Siblings mostly share the prefix: the own keys tell them apart, so they are compared first.
    const auto hasPrefix = [&](QStringView value) {
        for (qsizetype i = 0; i < n; ++i)
            if (value[i] != QLatin1Char(prefix[i])) return false;
        return true;
    };
    const size_t keyBytes = size_t(ownKey.size()) * sizeof(QChar);
    for (const auto& node : m_nodes) {
        const QStringView value(node->m_value);
        if (value.size() == n + ownKey.size() &&
            (keyBytes == 0 || std::memcmp(value.data() + n, ownKey.data(), keyBytes) == 0) && hasPrefix(value))
            return node;
    }
    return nullptr;
}

ActivityGroupNodePtr ActivityGroupNode::findNodeOfType(ActivityGroupType type, const QString& value) const
{
    const ActivityGroupNodePtr root = findNodeOfType(type);
    return root ? root->findNodeOfValue(type, value) : nullptr;
}

ActivityGroupNode* ActivityGroupNode::findRootOfNode(const ActivityGroupNode* node)
{
    for (const auto& child : m_nodes) {
        if (child.get() == node) return this;
        if (ActivityGroupNode* found = child->findRootOfNode(node)) return found;
    }
    return nullptr;
}

bool ActivityGroupNode::isRootOfNode(const ActivityGroupNode* node) const
{
    for (const auto& child : m_nodes)
        if (child.get() == node || child->isRootOfNode(node)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Counters

void ActivityGroupNode::announceCounters(int64_t count, double distance, double duration)
{
    willChange(usageCounterKey());
    m_usageCounter = count;
    m_usageDistance = std::max(0.0, distance);
    m_usageDuration = std::max(0.0, duration);
    didChange(usageCounterKey());
}

void ActivityGroupNode::increaseUsageCounterForObject(const platform::Object* object)
{
    if (!object) return;
    const Activity* activity = asActivity(object);
    announceCounters(m_usageCounter + 1, m_usageDistance + (activity ? activity->distance().value_or(0) : 0),
                     m_usageDuration + (activity ? activity->duration().value_or(0) : 0));
}

void ActivityGroupNode::decreaseUsageCounterForObject(const platform::Object* object,
                                                      std::optional<double> overrideDistance,
                                                      std::optional<double> overrideDuration)
{
    if (!object) return;
    const Activity* activity = asActivity(object);
    double distance = 0, duration = 0;
    if (activity) {
        distance = overrideDistance ? *overrideDistance : activity->distance().value_or(0);
        duration = overrideDuration ? *overrideDuration : activity->duration().value_or(0);
    }
    announceCounters(m_usageCounter - 1, m_usageDistance - distance, m_usageDuration - duration);
}

void ActivityGroupNode::applyCounterChangesForObject(const platform::Object* object,
                                                     std::optional<double> distanceDelta,
                                                     std::optional<double> durationDelta)
{
    if (!asActivity(object) || (!distanceDelta && !durationDelta)) return;
    announceCounters(m_usageCounter, m_usageDistance + distanceDelta.value_or(0),
                     m_usageDuration + durationDelta.value_or(0));
}

void ActivityGroupNode::resetUsageCounters()
{
    m_usageCounter = 0;
    m_usageDistance = 0;
    m_usageDuration = 0;
}

void ActivityGroupNode::resetUsageCountersRecursively()
{
    if (m_groupType == ActivityGroupTypeCustom) return;
    for (const auto& node : m_nodes) node->resetUsageCountersRecursively();
    resetUsageCounters();
}

const PredicatePtr& ActivityGroupNode::filterPredicate() const
{
    if (m_groupType != ActivityGroupTypeCustom || !m_predicate) return m_predicate;
    if (m_filterPredicateSource != m_predicate) {
        m_filterPredicate = wholeDayComparisons(m_predicate, platform::Calendar::current());
        m_filterPredicateSource = m_predicate;
    }
    return m_filterPredicate;
}

namespace {

using Op = ComparisonPredicate::Operator;

PredicatePtr comparisonWithDate(const ComparisonPredicate& original, Op op, platform::Date date)
{
    return ComparisonPredicate::create(original.leftExpression(), Expression::constantValue(Value(date)),
                                       original.comparisonPredicateModifier(), op, original.options());
}

// The comparison of the left side with date's whole day, or nullptr when op has no day meaning.
PredicatePtr dayComparison(const ComparisonPredicate& comparison, platform::Date date, const platform::Calendar& calendar)
{
    const platform::Date start = calendar.startOfDay(date);
    const platform::Date next = calendar.dateByAddingUnit(platform::Calendar::Day, 1, start);
    switch (comparison.predicateOperatorType()) {
    case Op::EqualTo:
        return CompoundPredicate::andPredicate(
            {comparisonWithDate(comparison, Op::GreaterThanOrEqualTo, start), comparisonWithDate(comparison, Op::LessThan, next)});
    case Op::NotEqualTo:
        return CompoundPredicate::orPredicate(
            {comparisonWithDate(comparison, Op::LessThan, start), comparisonWithDate(comparison, Op::GreaterThanOrEqualTo, next)});
    case Op::LessThan: return comparisonWithDate(comparison, Op::LessThan, start);
    case Op::LessThanOrEqualTo: return comparisonWithDate(comparison, Op::LessThan, next);
    case Op::GreaterThan: return comparisonWithDate(comparison, Op::GreaterThanOrEqualTo, next);
    case Op::GreaterThanOrEqualTo: return comparisonWithDate(comparison, Op::GreaterThanOrEqualTo, start);
    default: return nullptr;
    }
}

} // namespace

PredicatePtr ActivityGroupNode::wholeDayComparisons(const PredicatePtr& predicate, const platform::Calendar& calendar)
{
    if (!predicate) return predicate;
    if (predicate->kind() == Predicate::Kind::Compound) {
        const auto& compound = static_cast<const CompoundPredicate&>(*predicate);
        std::vector<PredicatePtr> parts;
        bool changed = false;
        for (const PredicatePtr& sub : compound.subpredicates()) {
            parts.push_back(wholeDayComparisons(sub, calendar));
            changed = changed || parts.back() != sub;
        }
        if (!changed) return predicate;
        return CompoundPredicate::create(compound.compoundPredicateType(), std::move(parts));
    }
    if (predicate->kind() != Predicate::Kind::Comparison) return predicate;
    const auto& comparison = static_cast<const ComparisonPredicate&>(*predicate);
    const auto& left = comparison.leftExpression();
    const auto& right = comparison.rightExpression();
    if (!left || left->expressionType() != Expression::Type::KeyPath || !right ||
        right->expressionType() != Expression::Type::ConstantValue || !right->constantValue().isDate() ||
        comparison.comparisonPredicateModifier() != ComparisonPredicate::Modifier::Direct)
        return predicate;
    PredicatePtr day = dayComparison(comparison, right->constantValue().toDate(), calendar);
    return day ? day : predicate;
}

bool ActivityGroupNode::predicateReadsKnownActivityKeys()
{
    if (!m_predicate) return true;
    if (m_checkedPredicate == m_predicate.get()) return m_predicateKeysKnown;
    m_checkedPredicate = m_predicate.get();
    QStringList keyPaths;
    collectKeyPaths(*m_predicate, keyPaths);
    m_predicateKeysKnown = true;
    for (const QString& keyPath : keyPaths) {
        if (isKnownActivityKeyPath(keyPath)) continue;
        platform::logText(QStringLiteral("Activity groups: group \"%1\" asks for the unknown key \"%2\"; it matches nothing")
                              .arg(m_title, keyPath));
        m_predicateKeysKnown = false;
        break;
    }
    return m_predicateKeysKnown;
}

void ActivityGroupNode::updateUsageCounterByCountingMatchingActivities(
    const std::vector<std::shared_ptr<Activity>>& activities, int mode, bool recursive)
{
    int64_t members = 0;
    double distance = 0, duration = 0;
    if (predicateReadsKnownActivityKeys()) {
        const PredicatePtr& filter = filterPredicate();
        for (const auto& activity : activities) {
            if (!activity || (filter && !filter->evaluateWithObject(Value(activity)))) continue;
            ++members;
            distance += activity->distance().value_or(0);
            duration += activity->duration().value_or(0);
        }
    }
    // Modes 1 and 2 change the counters by what matched; they are not held at 0 here.
    switch (mode) {
    case 0:
        willChange(usageCounterKey());
        m_usageCounter = members;
        m_usageDistance = distance;
        m_usageDuration = duration;
        didChange(usageCounterKey());
        break;
    case 1:
    case 2: {
        const int sign = mode == 1 ? 1 : -1;
        willChange(usageCounterKey());
        m_usageCounter += sign * members;
        m_usageDistance += sign * distance;
        m_usageDuration += sign * duration;
        didChange(usageCounterKey());
        break;
    }
    default: break;
    }
    if (recursive)
        for (const auto& node : m_nodes) node->updateUsageCounterByCountingMatchingActivities(activities, mode, true);
}

void ActivityGroupNode::updateCustomGroupUsageCounterByCountingMatchingActivities(
    const std::vector<std::shared_ptr<Activity>>& activities, int mode, bool recursive)
{
    if (m_groupType == ActivityGroupTypeCustom) updateUsageCounterByCountingMatchingActivities(activities, mode, recursive);
}

// ---------------------------------------------------------------------------------------------
// Ordering

int ActivityGroupNode::compare(const ActivityGroupNode& other) const
{
    if (m_isGroupRoot && other.m_isGroupRoot)
        return m_sortGroupType < other.m_sortGroupType ? -1 : (m_sortGroupType > other.m_sortGroupType ? 1 : 0);
    switch (m_groupType) {
    case ActivityGroupTypeLocation:
    case ActivityGroupTypeRoute:
    case ActivityGroupTypeTags:
    case ActivityGroupTypeEquipment:
    case ActivityGroupTypeBrand: return platform::localizedCompare(m_value, other.m_value);
    default: break;
    }
    if (m_sortKey != other.m_sortKey) return m_sortKey < other.m_sortKey ? -1 : 1;
    if (m_groupType >= ActivityGroupTypeAll && m_groupType <= ActivityGroupTypeRegionRoute)
        return platform::localizedCompare(m_title, other.m_title);
    return 0;
}

int ActivityGroupNode::groupTypeCompare(const ActivityGroupNode& other) const
{
    return m_groupType < other.m_groupType ? -1 : (m_groupType > other.m_groupType ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// User-defined trees and upkeep

void ActivityGroupNode::setCustomGroupTypeRecursively(ActivityGroupType type)
{
    m_groupType = type;
    m_sortGroupType = type;
    for (const auto& node : m_nodes) node->setCustomGroupTypeRecursively(type);
}

void ActivityGroupNode::removeUnusedNodes()
{
    if (m_groupType == ActivityGroupTypeCustom) return;
    for (const auto& node : m_nodes) node->removeUnusedNodes();
    for (int64_t i = count() - 1; i >= 0; --i) {
        const ActivityGroupNode& node = *m_nodes[size_t(i)];
        // The user-defined root stays when empty: undo steps refer to it to put groups back.
        if (node.isLeaf() && node.m_usageCounter < 1 && !node.m_isFixedNode &&
            node.m_groupType != ActivityGroupTypeCustom)
            removeObjectFromNodesAtIndex(i);
    }
}

QString ActivityGroupNode::uniqueValueIDForCustomNode()
{
    return platform::uuidString();
}

void ActivityGroupNode::updateUniqueValueIDsRecursively()
{
    if (!m_isGroupRoot && m_value.isEmpty()) m_value = uniqueValueIDForCustomNode();
    for (const auto& node : m_nodes) node->updateUniqueValueIDsRecursively();
}

void ActivityGroupNode::updateSortKeysRecursively()
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i]->m_sortKey = int64_t(i);
        m_nodes[i]->updateSortKeysRecursively();
    }
}

void ActivityGroupNode::updateSortKeysForInsertAtIndex(int64_t index)
{
    for (size_t i = 0; i < m_nodes.size(); ++i) m_nodes[i]->m_sortKey = int64_t(i) < index ? int64_t(i) : int64_t(i) + 1;
}

PredicatePtr ActivityGroupNode::upgradePredicate(const PredicatePtr& predicate)
{
    if (!predicate) return predicate;
    if (predicate->kind() == Predicate::Kind::Compound) {
        const auto& compound = static_cast<const CompoundPredicate&>(*predicate);
        std::vector<PredicatePtr> upgraded;
        bool changed = false;
        for (const PredicatePtr& sub : compound.subpredicates()) {
            upgraded.push_back(upgradePredicate(sub));
            changed = changed || upgraded.back() != sub;
        }
        if (!changed) return predicate;
        return CompoundPredicate::create(compound.compoundPredicateType(), std::move(upgraded));
    }
    if (predicate->kind() != Predicate::Kind::Comparison) return predicate;
    const auto& comparison = static_cast<const ComparisonPredicate&>(*predicate);
    const auto& left = comparison.leftExpression();
    if (!left || left->expressionType() != Expression::Type::KeyPath) return predicate;
    QString keyPath;
    if (left->keyPath() == QLatin1String("weather")) keyPath = QStringLiteral("weatherData.condition");
    else if (left->keyPath() == QLatin1String("temperature")) keyPath = QStringLiteral("weatherData.temperature");
    else return predicate;
    return ComparisonPredicate::create(Expression::keyPath(keyPath), comparison.rightExpression(),
                                       comparison.comparisonPredicateModifier(), comparison.predicateOperatorType(),
                                       comparison.options());
}

void ActivityGroupNode::updatePredicatesRecursively()
{
    if (PredicatePtr upgraded = upgradePredicate(m_predicate); upgraded != m_predicate) setPredicate(upgraded);
    for (const auto& node : m_nodes) node->updatePredicatesRecursively();
}

bool ActivityGroupNode::isActivityTypePredicate(const PredicatePtr& predicate)
{
    if (!predicate) return false;
    if (predicate->kind() == Predicate::Kind::Compound) {
        const auto& subs = static_cast<const CompoundPredicate&>(*predicate).subpredicates();
        return !subs.empty() && std::all_of(subs.begin(), subs.end(), [](const PredicatePtr& p) {
            return isActivityTypePredicate(p);
        });
    }
    if (predicate->kind() != Predicate::Kind::Comparison) return false;
    const auto& left = static_cast<const ComparisonPredicate&>(*predicate).leftExpression();
    return left && left->expressionType() == Expression::Type::KeyPath &&
           (left->keyPath() == QLatin1String("activityTypeId") ||
            left->keyPath() == QLatin1String("localizedActivityType"));
}
