/*
 * Builds the window's tree of areas from one fixed table, bottom up. makeAreas goes through the
 * rows once, asks startsHidden how each area begins, and finds finished sub-areas by name. A row
 * must therefore follow the rows it names, and the root must be the last.
 */
#include "src/app/window/KesaWindowLayout.h"

#include <map>

namespace KesaWindowLayout {

// The order within subAreas counts as well: {status, container} in a vertical division puts the
// status strip below the container.
const std::vector<AreaRow>& areaRows()
{
    static const std::vector<AreaRow> rows{
        {collection, {}, 0.01, 250, 0, 270, false},
        {track, {}, 0.5, 450, 0, 0, false},
        {top, {track, collection}, 0.55, 250, 0, 0, false},
        {chart, {}, 0.45, 160, 0, 250, false},
        {sidebar, {}, 0.01, 188, 300, 200, true},
        {content, {chart, top}, 0.8, 0, 0, 0, true},
        {status, {}, 0.01, 24, 24, 0, false},
        {container, {sidebar, content}, 1.0, 0, 0, 0, false},
        {outerContainer, {status, container}, 1.0, 0, 0, 0, true},
    };
    return rows;
}

bool startsHidden(const QString& name, const StartState& state)
{
    if (name == sidebar) return !state.showSidebar || state.empty || !state.hasSidebar;
    if (name == chart) return !state.chartVisible || state.empty;
    if (name == track) return !state.showTrack && !state.empty;
    if (name == collection) return !state.showActivities || state.empty;
    return false;
}

BRMultiSplitLayoutAreaPtr makeAreas(const StartState& state)
{
    std::map<QString, BRMultiSplitLayoutAreaPtr> made;
    BRMultiSplitLayoutAreaPtr last;
    for (const AreaRow& row : areaRows()) {
        std::vector<BRMultiSplitLayoutAreaPtr> subAreas;
        // at() throws std::out_of_range for a name not made yet, so a misordered row fails here
        // instead of putting a null area into the tree.
        for (const QString& sub : row.subAreas) subAreas.push_back(made.at(sub));
        last = BRMultiSplitLayoutArea::areaWithName(row.name, row.space, row.minSize, row.maxSize, row.preferredSize,
                                                    row.dividesVertically, std::move(subAreas), startsHidden(row.name, state));
        if (row.name == collection) last->setAllowsPreferredSizingOverride(true);
        made[row.name] = last;
    }
    return last;
}

} // namespace KesaWindowLayout
