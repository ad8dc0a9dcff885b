#pragma once

#include "platform/foundation/values/IndexSet.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/text/Predicate.h"

#include <QString>
#include <vector>

namespace platform {

// One key of an ordering: the values at keyPath, ascending or descending. Null values sort first
// (ascending); numbers and dates by value, texts by code points, other values keep their order.
struct SortKey {
    QString keyPath;
    bool ascending = true;
    bool operator==(const SortKey&) const = default;
};

// The list behind a list view: the content, the arranged objects (the content that passes the
// filter predicate, ordered by the sort keys, ties in content order) and the selection as indexes
// into the arranged objects. No widgets: grids and tables bind to it through key-value access and
// observation ("content", "arrangedObjects", "selectionIndexes", "selectedObjects").
//
// The selection follows its objects by identity (objects by address, other values by equality)
// whenever the objects are arranged again; objects that leave the arranged objects leave the
// selection. setSelectionIndexes keeps only indexes inside the arranged objects.
//
// Announcements: rearranging (setContent, setFilterPredicate, setSortKeys, rearrangeObjects)
// announces "arrangedObjects" as a setting; the indexed mutators announce an insertion, removal or
// replacement at the arranged index (and "content" likewise at the content index), without
// arranging again, so an inserted object stays where it was put until the next rearrange.
// "selectionIndexes" and "selectedObjects" are announced whenever the selection's indexes change.
//
// Main thread only, like the model objects it holds.
class ArrayController : public Observable {
public:
    ArrayController() = default;
    const char* className() const override { return "NSArrayController"; }
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable();

    const ValueArray& content() const { return m_content.toArray(); }
    void setContent(ValueArray content);

    const ValueArray& arrangedObjects() const { return m_arranged.toArray(); }
    // The arranged objects as one shared value (no copy of the list).
    const Value& arrangedObjectsValue() const { return m_arranged; }

    const PredicatePtr& filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(PredicatePtr predicate);
    const std::vector<SortKey>& sortKeys() const { return m_sortKeys; }
    void setSortKeys(std::vector<SortKey> keys);
    // Filters and sorts the content again. Subclasses that override it call this one.
    virtual void rearrangeObjects();
    // A list ordered by the sort keys as the arranged objects are (ties keep their order), not
    // filtered: outlines order the rows under a row the way the rows themselves are ordered.
    ValueArray sortedBySortKeys(ValueArray list) const;

    const IndexSet& selectionIndexes() const { return m_selection; }
    void setSelectionIndexes(IndexSet indexes);
    ValueArray selectedObjects() const;
    // Selects those of the objects that are arranged (found by identity, as the selection follows
    // its objects); the others are ignored. Bound views write their selection back through it.
    void setSelectedObjects(const ValueArray& objects);

    // Indexed changes at an index of the arranged objects. Inserting puts the object into the
    // content before the arranged object now at index (at the end for index == count) and shifts
    // the selection behind it; removing drops the object from both lists and from the selection.
    // Indexes out of range are ignored (removal, replacement) or clamped (insertion).
    void insertObject(const Value& object, int arrangedIndex);
    void addObject(const Value& object) { insertObject(object, int(arrangedObjects().size())); }
    void removeObjectAtArrangedObjectIndex(int arrangedIndex);
    void replaceObjectAtArrangedObjectIndex(int arrangedIndex, const Value& object);

private:
    ValueArray arrange(const ValueArray& content) const;
    // Rearranges with the selection following its objects.
    void rearrangeKeepingSelection();
    void changeSelection(IndexSet indexes);
    int contentIndexOf(const Value& object) const;

    Value m_content = Value(ValueArray());
    Value m_arranged = Value(ValueArray());
    PredicatePtr m_filterPredicate;
    std::vector<SortKey> m_sortKeys;
    IndexSet m_selection;
};

} // namespace platform
