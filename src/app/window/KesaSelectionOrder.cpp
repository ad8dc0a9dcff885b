/*
 * Remembers the order in which activities were selected and writes each one's place into the
 * activity itself, where the static functions read it back for sorting. Activities are compared by
 * object identity, not by content. An update splits old order and new selection into kept, dropped
 * and added, and the new order is the kept ones followed by the added ones.
 */
#include "src/app/window/KesaSelectionOrder.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::unordered_set<const Activity*> identities(const KesaSelectionOrder::Activities& activities)
{
    std::unordered_set<const Activity*> set;
    for (const ActivityPtr& activity : activities)
        if (activity) set.insert(activity.get());
    return set;
}

// Numbers the activities start, start + 1, ... in their present selection order; the next number
// comes back. With start kNotSelected every one gets kNotSelected.
int64_t reindex(KesaSelectionOrder::Activities& kept, int64_t start)
{
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->selectionOrderIndex() < b->selectionOrderIndex(); });
    // Closes the gaps that dropped activities leave: kept indexes 0, 2, 3 become 0, 1, 2, and 3
    // comes back as the number for the first added one.
    int64_t next = start;
    for (const ActivityPtr& activity : kept) {
        activity->setSelectionOrderIndex(next);
        // kNotSelected is a marker; counting on from it would give the next activity a different
        // value.
        if (next != Activity::kNotSelected) ++next;
    }
    return next;
}

} // namespace

bool KesaSelectionOrder::didChange(const Activities& selection) const
{
    const auto now = identities(m_order);
    const auto next = identities(selection);
    return now != next;
}

void KesaSelectionOrder::update(const Activities& selection)
{
    const auto selected = identities(selection);
    const auto ordered = identities(m_order);
    Activities kept, dropped, added;
    for (const ActivityPtr& activity : m_order) (selected.count(activity.get()) ? kept : dropped).push_back(activity);
    std::unordered_set<const Activity*> seen;
    // Leaving out nulls and repeats here keeps them out of m_order, whose entries are used without
    // a null check.
    for (const ActivityPtr& activity : selection)
        if (activity && !ordered.count(activity.get()) && seen.insert(activity.get()).second) added.push_back(activity);

    // Going from A, B to A alone leaves one activity, so A loses its number as well. Adding C
    // later gives A 0 and C 1.
    const int64_t start = kept.size() + added.size() < 2 ? Activity::kNotSelected : 0;
    int64_t next = reindex(kept, start);
    for (const ActivityPtr& activity : added) {
        activity->setSelectionOrderIndex(next);
        if (next != Activity::kNotSelected) ++next;
    }
    for (const ActivityPtr& activity : dropped) activity->setSelectionOrderIndex(Activity::kNotSelected);
    m_order = std::move(kept);
    m_order.insert(m_order.end(), added.begin(), added.end());
}

KesaSelectionOrder::Activities KesaSelectionOrder::sortedBySelectionOrder(const Activities& selection)
{
    Activities sorted;
    // Nulls must go before the sort, because the comparison dereferences both sides.
    for (const ActivityPtr& activity : selection)
        if (activity) sorted.push_back(activity);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->selectionOrderIndex() < b->selectionOrderIndex(); });
    return sorted;
}

ActivityPtr KesaSelectionOrder::primaryActivity(const Activities& selection)
{
    const Activities sorted = sortedBySelectionOrder(selection);
    return sorted.empty() ? nullptr : sorted.front();
}

KesaSelectionOrder::Activities KesaSelectionOrder::handedOn(const Activities& selection, int64_t limit)
{
    // The lower bound is applied before the cast, since a negative limit would turn into a huge
    // size_t.
    const size_t most = size_t(std::max<int64_t>(limit, 1));
    // A selection that fits goes back untouched, in its own order and not sorted.
    if (selection.size() <= most) return selection;
    Activities sorted = sortedBySelectionOrder(selection);
    // Dropping nulls may leave fewer than the limit; growing the list to it would add null
    // entries.
    sorted.resize(std::min(most, sorted.size()));
    return sorted;
}

QSet<QString> KesaSelectionOrder::activityTypeIds(const Activities& selection)
{
    QSet<QString> ids;
    for (const ActivityPtr& activity : selection)
        if (activity && !activity->activityTypeId().isEmpty()) ids.insert(activity->activityTypeId());
    return ids;
}
