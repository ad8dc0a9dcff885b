/*
 * Keeps non-negative ints as a sorted vector without duplicates, so lookups and single edits find
 * their place by binary search. Lists, vectors and Values all funnel through fromVector, which
 * establishes that order; the other edits preserve it.
 */
#include "platform/foundation/values/IndexSet.h"

#include <algorithm>

namespace platform {

IndexSet::IndexSet(std::initializer_list<int> indexes) : IndexSet(fromVector(std::vector<int>(indexes))) {}

IndexSet IndexSet::fromVector(std::vector<int> indexes)
{
    std::erase_if(indexes, [](int i) { return i < 0; });
    std::sort(indexes.begin(), indexes.end());
    // std::unique drops only neighbouring repeats, so the sort must come first: {3, -1, 3, 0} ends
    // as {0, 3}.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    IndexSet set;
    set.m_indexes = std::move(indexes);
    return set;
}

bool IndexSet::contains(int index) const { return std::binary_search(m_indexes.begin(), m_indexes.end(), index); }

void IndexSet::insert(int index)
{
    if (index < 0) return;
    const auto at = std::lower_bound(m_indexes.begin(), m_indexes.end(), index);
    if (at == m_indexes.end() || *at != index) m_indexes.insert(at, index);
}

void IndexSet::remove(int index)
{
    const auto at = std::lower_bound(m_indexes.begin(), m_indexes.end(), index);
    if (at != m_indexes.end() && *at == index) m_indexes.erase(at);
}

void IndexSet::insertRange(int first, int last)
{
    if (first > last) std::swap(first, last);
    // The part below zero is clipped: -3 to 2 inserts 0, 1 and 2, and -5 to -2 inserts nothing.
    for (int i = std::max(first, 0); i <= last; ++i) insert(i);
}

bool IndexSet::removeIndexesFrom(int limit)
{
    // In sorted order the indexes to drop form one tail: {1, 4, 7} with limit 4 keeps {1}.
    const auto at = std::lower_bound(m_indexes.begin(), m_indexes.end(), limit);
    if (at == m_indexes.end()) return false;
    m_indexes.erase(at, m_indexes.end());
    return true;
}

Value IndexSet::toValue() const
{
    ValueArray items;
    items.reserve(m_indexes.size());
    for (int i : m_indexes) items.emplace_back(i);
    return Value(std::move(items));
}

IndexSet IndexSet::fromValue(const Value& value)
{
    std::vector<int> indexes;
    for (const Value& item : value.toArray())
        if (item.isNumber()) indexes.push_back(int(item.toInt()));
    return fromVector(std::move(indexes));
}

} // namespace platform
