#pragma once

#include "platform/foundation/values/Geometry.h"
#include "src/core/model/LapMetrics.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

class KesaActivityType;

// The laps popovers' rules without widgets: the size of the laps grid, the places of the part
// rows of the lap details and the paging through an activity's laps.
namespace LapViewRules {

// Columns and rows of the laps grid: 1–3 laps one column of n rows, 4–6 two columns of ceil(n / 2)
// rows, 7 or more two columns of 4 rows (the rest scrolls). None for no laps: the grid keeps the
// size it was made with.
struct GridShape {
    int columns = 0;
    int rows = 0;
    bool operator==(const GridShape&) const = default;
};
std::optional<GridShape> gridShape(size_t lapCount);

// The grid's content spacing (left, right, top, bottom) and item spacing, in points.
constexpr double kItemSpacing = 1;
constexpr double kContentSpacingHorizontal = 8;
constexpr double kContentSpacingVertical = 4;

// The grid's new size for the shape, and by how much it changed from the current size: the popover's
// view grows by the same amounts and the Done button moves right by the width change.
struct GridResize {
    platform::Size collectionSize;
    double widthChange = 0;
    double heightChange = 0;
};
// None for no laps (nothing changes).
std::optional<GridResize> gridResize(size_t lapCount, platform::Size itemSize, double scrollerWidth,
                                     platform::Size currentCollectionSize);

// One row of the part details: whether the activity type shows it and the vertical position of its
// first control (any one direction, the same for all rows).
struct PartRow {
    bool shown = false;
    double firstControlY = 0;
};
// The vertical shift of each row's controls, walking the rows top to bottom: a hidden row that is
// not the last adds (its first control's y − the next row's first control's y) to the shift of the
// rows below it, so shown rows move into the places of hidden rows above them. Hidden rows keep 0.
std::vector<double> partRowShifts(const std::vector<PartRow>& rows);

// The four part rows in their order: exercise, counted units, group, active flag; shown by the
// type's words (all hidden without a type).
enum PartRowKind { ExerciseRow = 0, CountedUnitsRow = 1, GroupRow = 2, ActiveFlagRow = 3 };
std::vector<bool> partRowsShown(const KesaActivityType* type);

// "UI-PART-BTN:%@ - %ld" with the type's part word and the lap's number.
QString lapTitle(const QString& partName, int64_t lapNumber);

// Paging through an activity's laps in the lap details. Without laps nothing is selected, both
// directions are disabled and the menu is empty; an index outside the laps changes nothing.
class LapPager {
public:
    LapPager(std::vector<LapMetricsPtr> laps, QString partName);

    const std::vector<LapMetricsPtr>& laps() const { return m_laps; }
    std::optional<size_t> index() const { return m_index; }
    LapMetricsPtr lap() const { return m_index ? m_laps[*m_index] : nullptr; }

    // False (nothing changes) outside the laps.
    bool selectLapAtIndex(size_t index);
    // One lap back or on; false at the ends (no wrap-around) and without a lap.
    bool selectPrevious();
    bool selectNext();

    bool previousEnabled() const { return m_index && *m_index > 0; }
    bool nextEnabled() const { return m_index && *m_index + 1 < m_laps.size(); }
    // The current button's title; empty without a lap.
    QString currentTitle() const;
    // One title per lap in lap order; item i's tag is i.
    QStringList menuTitles() const;

private:
    std::vector<LapMetricsPtr> m_laps;
    QString m_partName;
    std::optional<size_t> m_index;
};

} // namespace LapViewRules
