/*
 * Keeps a content array and an arranged array derived from it by filtering and sorting, plus a
 * selection stored as indexes into the arranged array. New content, a new filter or new sort keys
 * rebuild the arranged array and find the selected objects again at their new places. Inserting,
 * removing or replacing one object instead patches both arrays directly, without filtering or
 * sorting. Changes are wrapped in willChange and didChange under the property's key. Objects are
 * matched by address, other values by equality.
 */
#include "platform/foundation/text/ArrayController.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace platform {

namespace {

// The property table and the change notifications share these names, so a change is announced
// under the same key by which the property is read.
const QString kArrangedObjectsKey = QStringLiteral("arrangedObjects");
const QString kContentKey = QStringLiteral("content");
const QString kSelectionIndexesKey = QStringLiteral("selectionIndexes");
const QString kSelectedObjectsKey = QStringLiteral("selectedObjects");

// Sort rank of a value's kind: null first, then numbers, dates, texts; anything else last.
int sortKindRank(const Value& v)
{
    if (v.isNull()) return 0;
    if (v.isNumber()) return 1;
    if (v.isDate()) return 2;
    if (v.isString()) return 3;
    return 4;
}

// Different kinds are ordered by rank alone, so a null sorts before the number -5 and any number
// before any text. Two values of the last rank count as equal and keep their order, because the
// sort is stable.
int compareForSorting(const Value& a, const Value& b)
{
    const int ra = sortKindRank(a), rb = sortKindRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const double x = a.toDate().timeIntervalSinceReferenceDate, y = b.toDate().timeIntervalSinceReferenceDate;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Compares by character code and case, so "Zebra" comes before "apple".
    case 3: return a.toString().compare(b.toString());
    default: return 0;
    }
}

// For a dictionary the whole path is one key: "a.b" looks up the entry "a.b" and does not descend.
// A value that is neither object nor dictionary yields null and so sorts first in ascending order.
Value valueAtKeyPath(const Value& object, const QString& keyPath)
{
    if (const ObjectPtr o = object.toObject()) return o->valueForKeyPath(keyPath);
    if (object.isDictionary()) return object.toDictionary().value(keyPath);
    return {};
}

// What identifies an arranged object for the selection: its address for objects.
const void* objectIdentity(const Value& v) { return v.isObject() ? static_cast<const void*>(v.toObject().get()) : nullptr; }

} // namespace

// arrangedObjects has no setter, since it is derived from the content. selectedObjects is declared
// as depending on selectionIndexes, which is why changeSelection announces only the indexes.
const PropertyTable& ArrayController::staticPropertyTable()
{
    static const PropertyTable table =
        PropertyTable(Observable::staticPropertyTable())
            .computed<ArrayController>(
                kContentKey, [](const ArrayController& c) { return c.m_content; },
                [](ArrayController& c, const Value& v) { c.setContent(v.toArray()); })
            .computed<ArrayController>(kArrangedObjectsKey, [](const ArrayController& c) { return c.m_arranged; })
            .property(kSelectionIndexesKey, &ArrayController::selectionIndexes, &ArrayController::setSelectionIndexes)
            .computed<ArrayController>(
                kSelectedObjectsKey, [](const ArrayController& c) { return Value(c.selectedObjects()); },
                [](ArrayController& c, const Value& v) { c.setSelectedObjects(v.toArray()); })
            .dependsOn(kSelectedObjectsKey, {kSelectionIndexesKey});
    return table;
}

// Only computes and returns a list; the caller stores it and announces the change. Without a
// predicate everything is kept.
ValueArray ArrayController::arrange(const ValueArray& content) const
{
    ValueArray arranged;
    arranged.reserve(content.size());
    for (const Value& object : content)
        if (!m_filterPredicate || m_filterPredicate->evaluateWithObject(object)) arranged.push_back(object);
    return sortedBySortKeys(std::move(arranged));
}

ValueArray ArrayController::sortedBySortKeys(ValueArray list) const
{
    if (m_sortKeys.empty()) return list;
    // The sort values are read once per object, not once per comparison.
    std::vector<std::vector<Value>> keys(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        keys[i].reserve(m_sortKeys.size());
        for (const SortKey& key : m_sortKeys) keys[i].push_back(valueAtKeyPath(list[i], key.keyPath));
    }
    // Positions are sorted instead of values so that the keys read above stay matched to their
    // objects. For keys 3, 1, 2 the order becomes 1, 2, 0, which gives 1, 2, 3.
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < m_sortKeys.size(); ++k) {
            const int c = compareForSorting(keys[a][k], keys[b][k]);
            // A descending key reverses the result but not ties: equal values go on to the next
            // key, and objects equal in all keys keep their content order.
            if (c != 0) return m_sortKeys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    ValueArray sorted;
    sorted.reserve(list.size());
    for (size_t i : order) sorted.push_back(std::move(list[i]));
    return sorted;
}

// The selected objects are collected first, because m_selection refers to the old arranged list.
// With the third of A, B, C selected and a new order C, B, A, the selection moves from index 2 to
// 0. Objects the filter now hides drop out of the selection.
void ArrayController::rearrangeKeepingSelection()
{
    ValueArray selected = selectedObjects();
    ValueArray arranged = arrange(content());

    IndexSet selection;
    if (!selected.empty()) {
        // Saves a scan of the list for each selected object. If an object is listed twice, its
        // last position wins; plain values are searched by equality and match the first.
        QHash<const void*, int> byIdentity;
        for (int i = 0; i < int(arranged.size()); ++i)
            if (const void* id = objectIdentity(arranged[size_t(i)])) byIdentity.insert(id, i);
        for (const Value& object : selected) {
            if (const void* id = objectIdentity(object)) {
                const auto found = byIdentity.constFind(id);
                if (found != byIdentity.constEnd()) selection.insert(*found);
                continue;
            }
            const auto at = std::find(arranged.begin(), arranged.end(), object);
            if (at != arranged.end()) selection.insert(int(at - arranged.begin()));
        }
    }

    willChange(kArrangedObjectsKey);
    m_arranged = Value(std::move(arranged));
    didChange(kArrangedObjectsKey);
    // Comes after the new list is in place, so whoever hears of the new indexes can already look
    // them up in it.
    changeSelection(std::move(selection));
}

// Observers of the content are told before the arranged list is rebuilt, so at that moment it
// still shows the old content.
void ArrayController::setContent(ValueArray content)
{
    willChange(kContentKey);
    m_content = Value(std::move(content));
    didChange(kContentKey);
    rearrangeKeepingSelection();
}

void ArrayController::setFilterPredicate(PredicatePtr predicate)
{
    m_filterPredicate = std::move(predicate);
    rearrangeKeepingSelection();
}

void ArrayController::setSortKeys(std::vector<SortKey> keys)
{
    m_sortKeys = std::move(keys);
    rearrangeKeepingSelection();
}

// To be called when objects changed in ways that affect the filter or the order, as nothing in
// these methods watches their properties.
void ArrayController::rearrangeObjects() { rearrangeKeepingSelection(); }

void ArrayController::changeSelection(IndexSet indexes)
{
    // An unchanged selection sends no notification.
    if (indexes == m_selection) return;
    willChange(kSelectionIndexesKey);
    m_selection = std::move(indexes);
    didChange(kSelectionIndexesKey);
}

void ArrayController::setSelectionIndexes(IndexSet indexes)
{
    // Indexes beyond the list are cut off before the comparison: with 3 objects, {1, 3, 5} becomes
    // {1}.
    indexes.removeIndexesFrom(int(arrangedObjects().size()));
    changeSelection(std::move(indexes));
}

// The range check matters while the arranged list has already shrunk and the selection has not yet
// been adjusted; observers may ask in between.
ValueArray ArrayController::selectedObjects() const
{
    ValueArray objects;
    const ValueArray& arranged = arrangedObjects();
    for (int i : m_selection)
        if (size_t(i) < arranged.size()) objects.push_back(arranged[size_t(i)]);
    return objects;
}

// Goes through the arranged list, so an object listed twice is selected at both places, and
// requested objects that are not arranged are ignored.
void ArrayController::setSelectedObjects(const ValueArray& objects)
{
    QSet<const void*> wanted;
    for (const Value& object : objects)
        if (const void* id = objectIdentity(object)) wanted.insert(id);
    IndexSet indexes;
    const ValueArray& arranged = arrangedObjects();
    for (size_t i = 0; i < arranged.size(); ++i) {
        const void* id = objectIdentity(arranged[i]);
        if (id ? wanted.contains(id) : std::find(objects.begin(), objects.end(), arranged[i]) != objects.end())
            indexes.insert(int(i));
    }
    changeSelection(std::move(indexes));
}

// Gives the first match, or -1 when the object is not in the content.
int ArrayController::contentIndexOf(const Value& object) const
{
    const ValueArray& list = content();
    const void* id = objectIdentity(object);
    for (size_t i = 0; i < list.size(); ++i) {
        if (id ? objectIdentity(list[i]) == id : list[i] == object) return int(i);
    }
    return -1;
}

// The object goes into the content before the one now at arrangedIndex, or at the end if there is
// none. With content A, B, C arranged as C, A, B, inserting X at 1 gives content X, A, B, C and
// arranged C, X, A, B. The position is clamped, so -5 means 0, and holds until the next
// rearrangement.
void ArrayController::insertObject(const Value& object, int arrangedIndex)
{
    const int count = int(arrangedObjects().size());
    arrangedIndex = std::clamp(arrangedIndex, 0, count);
    int contentIndex = arrangedIndex < count ? contentIndexOf(arrangedObjects()[size_t(arrangedIndex)]) : -1;
    if (contentIndex < 0) contentIndex = int(content().size());

    willChange(KeyValueChange::Insertion, {contentIndex}, kContentKey);
    m_content.arrayRef().insert(m_content.arrayRef().begin() + contentIndex, object);
    didChange(KeyValueChange::Insertion, {contentIndex}, kContentKey);
    willChange(KeyValueChange::Insertion, {arrangedIndex}, kArrangedObjectsKey);
    m_arranged.arrayRef().insert(m_arranged.arrayRef().begin() + arrangedIndex, object);
    didChange(KeyValueChange::Insertion, {arrangedIndex}, kArrangedObjectsKey);

    std::vector<int> shifted;
    // Keeps the same objects selected: inserting at 1 turns {0, 2} into {0, 3}. The new object is
    // not selected.
    for (int i : m_selection) shifted.push_back(i >= arrangedIndex ? i + 1 : i);
    changeSelection(IndexSet::fromVector(std::move(shifted)));
}

void ArrayController::removeObjectAtArrangedObjectIndex(int arrangedIndex)
{
    if (arrangedIndex < 0 || size_t(arrangedIndex) >= arrangedObjects().size()) return;
    const Value object = arrangedObjects()[size_t(arrangedIndex)];
    // Looked up separately because filtering and sorting give the object different positions in
    // the two arrays.
    const int contentIndex = contentIndexOf(object);

    if (contentIndex >= 0) {
        willChange(KeyValueChange::Removal, {contentIndex}, kContentKey);
        m_content.arrayRef().erase(m_content.arrayRef().begin() + contentIndex);
        didChange(KeyValueChange::Removal, {contentIndex}, kContentKey);
    }
    willChange(KeyValueChange::Removal, {arrangedIndex}, kArrangedObjectsKey);
    m_arranged.arrayRef().erase(m_arranged.arrayRef().begin() + arrangedIndex);
    didChange(KeyValueChange::Removal, {arrangedIndex}, kArrangedObjectsKey);

    std::vector<int> shifted;
    for (int i : m_selection)
        if (i != arrangedIndex) shifted.push_back(i > arrangedIndex ? i - 1 : i);
    changeSelection(IndexSet::fromVector(std::move(shifted)));
}

// The content position is found through the old object, so this must happen before either array is
// overwritten. Positions do not move, so the selected indexes stay as they are, and the new object
// is not sorted into place.
void ArrayController::replaceObjectAtArrangedObjectIndex(int arrangedIndex, const Value& object)
{
    if (arrangedIndex < 0 || size_t(arrangedIndex) >= arrangedObjects().size()) return;
    const int contentIndex = contentIndexOf(arrangedObjects()[size_t(arrangedIndex)]);
    if (contentIndex >= 0) {
        willChange(KeyValueChange::Replacement, {contentIndex}, kContentKey);
        m_content.arrayRef()[size_t(contentIndex)] = object;
        didChange(KeyValueChange::Replacement, {contentIndex}, kContentKey);
    }
    willChange(KeyValueChange::Replacement, {arrangedIndex}, kArrangedObjectsKey);
    m_arranged.arrayRef()[size_t(arrangedIndex)] = object;
    didChange(KeyValueChange::Replacement, {arrangedIndex}, kArrangedObjectsKey);
}

} // namespace platform
