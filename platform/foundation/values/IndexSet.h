#pragma once

#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/values/Value.h"

#include <initializer_list>
#include <vector>

namespace platform {

// A set of non-negative indexes, kept sorted ascending. In key-value access it travels as an
// array of integers (reading accepts any array or set of numbers; negative entries are dropped).
class IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<int> indexes);
    static IndexSet fromVector(std::vector<int> indexes);

    bool isEmpty() const { return m_indexes.empty(); }
    int count() const { return int(m_indexes.size()); }
    bool contains(int index) const;
    // Precondition: not empty.
    int first() const { return m_indexes.front(); }
    int last() const { return m_indexes.back(); }
    void insert(int index);
    void remove(int index);
    // Inserts every index of first ... last (both included; either order).
    void insertRange(int first, int last);
    // Drops every index at or beyond limit; true when some were dropped.
    bool removeIndexesFrom(int limit);
    const std::vector<int>& indexes() const { return m_indexes; }
    std::vector<int>::const_iterator begin() const { return m_indexes.begin(); }
    std::vector<int>::const_iterator end() const { return m_indexes.end(); }

    Value toValue() const;
    static IndexSet fromValue(const Value& value);

    bool operator==(const IndexSet& other) const = default;

private:
    std::vector<int> m_indexes;
};

template <>
struct ValueConvert<IndexSet> {
    static constexpr bool scalar = false;
    static Value to(const IndexSet& set) { return set.toValue(); }
    static IndexSet from(const Value& v) { return IndexSet::fromValue(v); }
};

} // namespace platform
