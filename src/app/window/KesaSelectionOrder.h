#pragma once

#include "src/core/model/Activity.h"

#include <QSet>
#include <QString>
#include <vector>

// The window's activities in the order in which the user selected them. Each selected activity
// carries its place in that order as its selectionOrderIndex: 0, 1, 2, ... while two or more are
// selected; an activity selected alone, or not selected, carries Activity::kNotSelected.
//
// update() runs only when the set of selected activities changed (didChange): the activities kept
// are numbered again in their old order, the added ones follow in the order the view reports them,
// the dropped ones lose their number. Main thread only (it writes the activities' indexes).
class KesaSelectionOrder {
public:
    using Activities = std::vector<ActivityPtr>;

    const Activities& activities() const { return m_order; }
    // True when the new selection holds other activities than the order (order does not count).
    bool didChange(const Activities& selection) const;
    void update(const Activities& selection);

    // The selection sorted by selectionOrderIndex ascending (the earliest selected first; ties keep
    // the selection's order).
    static Activities sortedBySelectionOrder(const Activities& selection);
    // The activity selected first: the smallest selectionOrderIndex; null for an empty selection.
    static ActivityPtr primaryActivity(const Activities& selection);
    // What chart and map get: the whole selection when it has at most limit activities, else the
    // limit earliest selected. A limit of 0 or less counts as 1.
    static Activities handedOn(const Activities& selection, int64_t limit);
    // The distinct activity type ids of the selection (activities without one are skipped).
    static QSet<QString> activityTypeIds(const Activities& selection);

private:
    Activities m_order;
};
