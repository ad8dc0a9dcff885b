// Saving the area tree as a layout document and rebuilding it from one. A layout comes from a
// document: entries of the wrong kind are skipped, weights must be finite and positive, and
// nesting is followed only kMaximumLayoutDepth deep.
#include "BRFramework/chart/BRChartArea.h"
#include "platform/foundation/values/Date.h"

#include <cmath>

using namespace platform;

// The strings are the lookup keys of saved layouts: after a change to one, the matching entry of
// an earlier document is no longer found and is treated as absent.
const QString BRChartLayoutKey::SeriesIDs = QStringLiteral("BRChartLayoutSeriesIDKey");
const QString BRChartLayoutKey::SelectedSeriesID = QStringLiteral("BRChartLayoutSelectedSeriesIDKey");
const QString BRChartLayoutKey::SubAreas = QStringLiteral("BRChartLayoutSubAreasKey");
const QString BRChartLayoutKey::AreaSplit = QStringLiteral("BRChartLayoutAreaSplitKey");
const QString BRChartLayoutKey::AreaSpace = QStringLiteral("BRChartLayoutAreaSpaceKey");
const QString BRChartLayoutKey::AllSeriesIDs = QStringLiteral("BRChartLayoutAllSeriesIdsKey");
const QString BRChartLayoutKey::Timestamp = QStringLiteral("BRChartLayoutTimestampKey");

namespace {

// A missing entry and one of the wrong kind both come out as an empty array, so callers can loop
// without a check. The fallback is static because a reference to it leaves the function.
const ValueArray& arrayAt(const ValueDictionary& dictionary, const QString& key)
{
    static const ValueArray empty;
    const Value& v = dictionary.value(key);
    return v.isArray() ? v.toArray() : empty;
}

} // namespace

// Walks the tree depth first and shares `recorded` between all areas, so a series shown in two
// places is written only where it is met first. An area with nothing left to write returns a null
// Value, and its parent drops it.
Value BRChartArea::saveLayout(std::set<QString>& recorded) const
{
    ValueDictionary d;
    ValueArray ids;
    QString front;
    for (const auto& controller : m_displayControllers) {
        const QString id = controller->series()->identifier();
        if (id.isNull() || recorded.count(id)) continue;
        ids.push_back(id);
        recorded.insert(id);
        if (controller->series()->selected()) front = id;
    }
    // The key is written only when there are ids, because reading takes its mere presence as the
    // mark of an area that shows series and then ignores any sub areas.
    if (!ids.empty()) {
        d.insert(BRChartLayoutKey::SeriesIDs, std::move(ids));
        if (!front.isNull()) d.insert(BRChartLayoutKey::SelectedSeriesID, front);
    }
    ValueArray subAreas;
    for (const auto& area : m_areas) {
        Value saved = area->saveLayout(recorded);
        if (!saved.isNull()) subAreas.push_back(std::move(saved));
    }
    if (!subAreas.empty()) d.insert(BRChartLayoutKey::SubAreas, std::move(subAreas));
    // Split direction and weight alone do not make a layout; without series or sub areas the area
    // counts as empty.
    if (d.isEmpty()) return Value();
    d.insert(BRChartLayoutKey::AreaSplit, m_splitSubareasVertically);
    d.insert(BRChartLayoutKey::AreaSpace, float(m_space));
    return Value(std::move(d));
}

Value BRChartArea::saveLayout() const
{
    // After the walk the set holds each saved id once, in sorted order, and doubles as the list of
    // all series for the top dictionary.
    std::set<QString> recorded;
    Value layout = saveLayout(recorded);
    if (layout.isNull()) return layout;
    ValueArray all(recorded.begin(), recorded.end());
    layout.dictionaryRef().insert(BRChartLayoutKey::AllSeriesIDs, std::move(all));
    layout.dictionaryRef().insert(BRChartLayoutKey::Timestamp, Date::now());
    return layout;
}

// Tells whether restoring this layout would place at least one series that the chart has and that
// is not yet in `placed`. Nested layouts are checked through
// numberOfLayoutsContainingAvailableSeries, one depth further for each level.
bool BRChartArea::layoutContainsAvailableSeries(const Value& layout, const std::set<const BRChartSeries*>& placed,
                                                int depth) const
{
    if (!layout.isDictionary() || depth > kMaximumLayoutDepth || !m_mainArea) return false;
    const ValueDictionary& d = layout.toDictionary();
    if (d.contains(BRChartLayoutKey::SeriesIDs)) {
        for (const Value& id : arrayAt(d, BRChartLayoutKey::SeriesIDs)) {
            if (!id.isString()) continue;
            const auto series = m_mainArea->seriesWithId(id.toString());
            if (series && !placed.count(series.get())) return true;
        }
        // With a series list present the sub areas are not consulted, the same choice
        // restoreLayout makes.
        return false;
    }
    if (d.contains(BRChartLayoutKey::SubAreas))
        return numberOfLayoutsContainingAvailableSeries(arrayAt(d, BRChartLayoutKey::SubAreas), placed, depth + 1) > 0;
    return false;
}

size_t BRChartArea::numberOfLayoutsContainingAvailableSeries(const ValueArray& layouts,
                                                             const std::set<const BRChartSeries*>& placed,
                                                             int depth) const
{
    size_t count = 0;
    for (const Value& layout : layouts)
        if (layoutContainsAvailableSeries(layout, placed, depth)) ++count;
    return count;
}

// Rebuilds this area from a layout and adds each series it shows to `placed`, so that areas
// restored later cannot show it again. Returns true if at least one series was added here or
// below.
bool BRChartArea::restoreLayout(const Value& layout, std::set<const BRChartSeries*>& placed, int depth)
{
    // Checked before anything is changed, so an unusable layout leaves the area as it was. Passing
    // also proves that m_mainArea is set and that the layout is a dictionary.
    if (!layoutContainsAvailableSeries(layout, placed, depth)) return false;
    const ValueDictionary& d = layout.toDictionary();
    if (const Value& split = d.value(BRChartLayoutKey::AreaSplit); split.isNumber())
        m_splitSubareasVertically = split.toBool();
    if (const Value& space = d.value(BRChartLayoutKey::AreaSpace); space.isNumber()) {
        const double weight = space.toDouble();
        // A weight such as 0, -1 or NaN is dropped and the area keeps the one it has.
        if (std::isfinite(weight) && weight > 0.0) m_space = weight;
    }

    if (d.contains(BRChartLayoutKey::SeriesIDs)) {
        removeAreas();
        clear(true);
        // A copy, since carousel mode cuts the list down to its first entry.
        ValueArray ids = arrayAt(d, BRChartLayoutKey::SeriesIDs);
        if (preferences()->usesCarouselMode() && ids.size() > 1) ids.resize(1);
        BRChartSeriesPtr front;
        if (const Value& selected = d.value(BRChartLayoutKey::SelectedSeriesID); selected.isString()) {
            front = m_mainArea->seriesWithId(selected.toString());
            // A front series that another area has already taken cannot be selected here; the
            // first series added is selected instead.
            if (front && placed.count(front.get())) front.reset();
        }
        bool added = false;
        for (const Value& id : ids) {
            if (!id.isString()) continue;
            const auto series = m_mainArea->seriesWithId(id.toString());
            if (!series || placed.count(series.get())) continue;
            // With ids A, B, C and B as front, the flags are false, true, false. Without a front
            // only A gets true, because the controller list is empty just for the first.
            addControllerForSeries(series, front ? series == front : m_displayControllers.empty());
            placed.insert(series.get());
            added = true;
        }
        if (added && m_mainArea) m_mainArea->restoredLayoutForDisplayControllersContainedInArea(*this);
        return added;
    }

    const ValueArray& subLayouts = arrayAt(d, BRChartLayoutKey::SubAreas);
    // Counted before any sub area is filled, so this is the largest number of slots the loop below
    // can need.
    const size_t available = numberOfLayoutsContainingAvailableSeries(subLayouts, placed, depth + 1);
    if (available == 0) return false;
    setNumberOfSubareas(available);
    bool restored = false;
    size_t slot = 0;
    for (const Value& subLayout : subLayouts) {
        if (slot >= m_areas.size()) break;
        // Asked again because an earlier sibling may have taken the series meanwhile. If two sub
        // layouts list only A, the first uses it, the second is skipped and its slot is not
        // advanced.
        if (!layoutContainsAvailableSeries(subLayout, placed, depth + 1)) continue;
        if (m_areas[slot]->restoreLayout(subLayout, placed, depth + 1)) restored = true;
        ++slot;
    }
    // Slots that stayed empty go. Counting down keeps the indexes still to be visited valid after
    // a removal.
    for (size_t i = m_areas.size(); i-- > 0;)
        if (m_areas[i]->isEmpty()) removeAreaAtIndex(i);
    return restored;
}

BRChartArea* BRChartArea::largestAreaContainingDisplayController()
{
    BRChartArea* best = nullptr;
    double bestSpace = 0.0;
    areaContainingDisplayControllersLargerThanArea(best, bestSpace, 0.0);
    return best;
}

// The weight is the area's own space times that of its direct parent: 0.5 inside 0.6 gives 0.3,
// and spaces further up do not enter. The starting area has factor 0 but still wins if it holds
// controllers, as `best` is null then. On a tie the first area found stays.
void BRChartArea::areaContainingDisplayControllersLargerThanArea(BRChartArea*& best, double& bestSpace, double factor)
{
    if (!m_displayControllers.empty()) {
        const double weight = factor * m_space;
        if (!best || weight > bestSpace) {
            best = this;
            bestSpace = weight;
        }
        return;
    }
    for (const auto& area : m_areas) area->areaContainingDisplayControllersLargerThanArea(best, bestSpace, m_space);
}
