/*
 * Computes layout numbers and titles for lap views and keeps a paging position. The grid functions
 * chain: the lap count gives a shape, and the shape gives a size and its change. The part-row
 * functions work on plain flags and positions, and LapPager sends every step through one bounds
 * check.
 */
#include "src/presentation/browsing/LapViewRules.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaActivityType.h"

namespace LapViewRules {

std::optional<GridShape> gridShape(size_t lapCount)
{
    if (lapCount == 0) return std::nullopt;
    if (lapCount <= 3) return GridShape{1, int(lapCount)};
    // Adding 1 before halving rounds up, so 5 laps give 3 rows, the last one half filled.
    if (lapCount <= 6) return GridShape{2, int((lapCount + 1) / 2)};
    return GridShape{2, 4};
}

std::optional<GridResize> gridResize(size_t lapCount, platform::Size itemSize, double scrollerWidth,
                                     platform::Size currentCollectionSize)
{
    const std::optional<GridShape> shape = gridShape(lapCount);
    if (!shape) return std::nullopt;
    // Spacing lies only between items, hence columns − 1. Five laps with 100 × 50 items and a
    // scroller of 15 give 200 + 1 + 15 + 16 = 232 wide and 150 + 2 + 8 = 160 high.
    const double width = shape->columns * itemSize.width + (shape->columns - 1) * kItemSpacing + scrollerWidth +
                         2 * kContentSpacingHorizontal;
    const double height = shape->rows * itemSize.height + (shape->rows - 1) * kItemSpacing + 2 * kContentSpacingVertical;
    return GridResize{{width, height}, width - currentCollectionSize.width, height - currentCollectionSize.height};
}

std::vector<double> partRowShifts(const std::vector<PartRow>& rows)
{
    std::vector<double> shifts(rows.size(), 0.0);
    double offset = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].shown) {
            shifts[i] = offset;
        } else if (i + 1 < rows.size()) {
            // With rows at y 100, 80 and 60 and the middle one hidden, the offset becomes 80 − 60
            // = 20, which lifts the last row to 80.
            offset += rows[i].firstControlY - rows[i + 1].firstControlY;
        }
    }
    return shifts;
}

std::vector<bool> partRowsShown(const KesaActivityType* type)
{
    if (!type) return {false, false, false, false};
    // The order must match PartRowKind.
    return {type->hasExercise(), type->hasExerciseCountedUnits(), type->hasExerciseGroup(), type->hasExerciseIsActiveFlag()};
}

QString lapTitle(const QString& partName, int64_t lapNumber)
{
    return platform::format(platform::localized(QStringLiteral("UI-PART-BTN:%@ - %ld")), partName, lapNumber);
}

// m_index starts empty even when there are laps, so a caller has to select one first.
LapPager::LapPager(std::vector<LapMetricsPtr> laps, QString partName) : m_laps(std::move(laps)), m_partName(std::move(partName))
{
}

bool LapPager::selectLapAtIndex(size_t index)
{
    if (index >= m_laps.size()) return false;
    m_index = index;
    return true;
}

// The enabled check runs first, so an empty index is never read and 0 − 1 never computed.
bool LapPager::selectPrevious() { return previousEnabled() && selectLapAtIndex(*m_index - 1); }

bool LapPager::selectNext() { return nextEnabled() && selectLapAtIndex(*m_index + 1); }

QString LapPager::currentTitle() const
{
    const LapMetricsPtr current = lap();
    return current ? lapTitle(m_partName, current->lapNumber()) : QString();
}

QStringList LapPager::menuTitles() const
{
    QStringList titles;
    for (const LapMetricsPtr& lap : m_laps) titles.append(lapTitle(m_partName, lap->lapNumber()));
    return titles;
}

} // namespace LapViewRules
