/*
 * Keeps the chart's list of series and builds the tree of areas that shows them. The main area
 * splits into columns, columns into leaves, and leaves hold the display controllers. Adding a
 * series changes only the list; an arrange call then builds the tree from a saved layout or,
 * failing that, from the preferences. Removing a series updates both list and tree. Pictures of
 * the chart, the zoom limits and the forgetting of deleted areas are handled here too.
 */
#include "BRFramework/chart/BRChartMainArea.h"

#include "BRFramework/BRImages.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>

using namespace platform;

BRChartMainArea::BRChartMainArea(std::shared_ptr<BRChartPreferences> preferences, void* owner,
                                 LayerPtr containerLayer)
    : BRChartArea(std::move(preferences), nullptr, std::move(containerLayer)), m_ownerView(owner),
      m_identity(nextChartIdentity())
{
    // The chart is its own main area, which can be set only once the base part has been built.
    setMainArea(this);
}

BRChartMainArea::~BRChartMainArea() = default;

// ---- Series ----

void BRChartMainArea::addSeries(const BRChartSeriesPtr& series)
{
    // Changes the list alone, so the series shows only after an arrange call. A null is ignored.
    if (series) m_data.push_back(series);
}

void BRChartMainArea::removeSeries(const BRChartSeriesPtr& series)
{
    if (!series) return;
    // Holds the series through the whole removal, while the list and then the leaf let go of it.
    const BRChartSeriesPtr keep = series;
    BRChartArea* leaf = areaForSeries(series.get());
    m_data.erase(std::remove(m_data.begin(), m_data.end(), series), m_data.end());
    // The carousel keeps its own areas and removes the series its own way, so the leaf handling
    // below is skipped.
    if (isCarouselMode() && !m_carouselAreas.empty()) {
        removeCarouselSeries(series.get());
        return;
    }
    if (!leaf) return;
    if (leaf->selectedSeries() == series) {
        BRChartSeriesPtr left, right;
        // The selection moves before the series goes, to the left neighbour or, if there is none,
        // to the right one.
        if (leaf->neighborSeriesForSeries(series.get(), &left, &right)) leaf->selectSeriesAndButton((left ? left : right).get());
    }
    leaf->removeSeries(series.get());
    if (leaf->displayControllers().empty()) leaf->removeFromDisplay();
    layout(true);
}

BRChartSeriesPtr BRChartMainArea::seriesWithId(const QString& identifier) const
{
    for (const auto& series : m_data)
        if (series->identifier() == identifier) return series;
    return nullptr;
}

QStringList BRChartMainArea::allSeriesIdentifiers() const
{
    QStringList ids;
    for (const auto& series : m_data) ids.push_back(series->identifier());
    return ids;
}

BRChartDisplayControllerPtr BRChartMainArea::controllerForSeries(const BRChartSeries* series) const
{
    BRChartArea* leaf = areaForSeries(series);
    return leaf ? leaf->displayControllerForSeries(series) : nullptr;
}

void BRChartMainArea::clear()
{
    // The remembered areas are forgotten before the tree goes, so no gesture, drop or carousel
    // state outlives the areas it refers to.
    m_clickedArea.reset();
    m_mouseMovedArea.reset();
    m_lastTargetSuperArea.reset();
    m_splittingArea.reset();
    m_splittingAreaIndex = -1;
    m_draggingCommand.reset();
    m_carouselAreas.clear();
    // The overload with a flag clears what is shown and leaves m_data alone; arrangeSeries relies
    // on that when it rebuilds from the list. Here the list is emptied separately, below.
    clear(true);
    removeAreas();
    m_data.clear();
    updateLayerContentMode();
    layer()->setNeedsDisplay();
}

// ---- Arrangement ----

void BRChartMainArea::arrangeSeriesUsingLayout(const Value& saved)
{
    // A null value and a layout that fails to restore both end in the automatic arrangement.
    if (!saved.isNull() && restoreLayout(saved)) return;
    arrangeSeries(true);
}

void BRChartMainArea::arrangeSeries(bool withoutAnimation)
{
    clear(false);
    const auto& prefs = *preferences();
    const size_t n = m_data.size();
    if (prefs.autoLayoutCreatesAreasForSeries()) {
        std::vector<std::vector<BRChartSeriesPtr>> groups;
        auto group = [&](size_t from, size_t count) {
            groups.emplace_back(m_data.begin() + int64_t(from), m_data.begin() + int64_t(from + count));
        };
        if (prefs.autoLayoutSeriesSideBySide()) {
            for (size_t i = 0; i < n; ++i) group(i, 1);
        } else if (prefs.autoLayoutSeriesVerticalLayout() || n < 2) {
            // With no series this still makes one empty group and so asks for one column, while
            // the side by side case makes none.
            group(0, n);
        } else if (n == 2) {
            group(0, 1);
            group(1, 1);
        } else {
            // Rounds a third of n to the nearest whole number, so the last column differs from the
            // other two by at most one. Five series give 2, 2 and 1; seven give 2, 2 and 3; eight
            // give 3, 3 and 2. From three series up, no column is empty.
            const size_t f = n / 3 + (n % 3 == 2 ? 1 : 0);
            group(0, f);
            group(f, f);
            group(2 * f, n - 2 * f);
        }
        arrangeAreasWithData(*this, groups, false, true);
    } else if (isCarouselMode()) {
        arrangeSeriesAsCarousel(m_data);
    } else {
        arrangeSeriesInFlatArea(*this, m_data, false);
    }
    layout(withoutAnimation);
}

// Makes one sub-area for each group, with equal weights: four groups get 0.25 each. If recursive,
// each series gets a leaf of its own; otherwise a group shares one leaf. Each level splits in the
// other direction from the one above it.
void BRChartMainArea::arrangeAreasWithData(BRChartArea& area, const std::vector<std::vector<BRChartSeriesPtr>>& groups,
                                           bool verticalLayout, bool recursive)
{
    area.clear(false);
    area.setSplitSubareasVertically(verticalLayout);
    area.setNumberOfSubareas(groups.size());
    if (groups.empty()) return;
    // The loop trusts neither count alone, so it stays in range if the area ends up with fewer
    // sub-areas than asked for.
    const size_t count = std::min(groups.size(), area.areas().size());
    for (size_t i = 0; i < count; ++i) {
        BRChartArea& sub = *area.areas()[i];
        sub.setSpace(1.0 / double(groups.size()));
        if (recursive) {
            arrangePointsEvenly(sub, groups[i], !verticalLayout);
        } else {
            // One leaf of weight 1, so that the layout can divide the column.
            sub.clear(false);
            sub.setNumberOfSubareas(1);
            sub.setSplitSubareasVertically(!verticalLayout);
            BRChartArea& leaf = *sub.areas()[0];
            leaf.clear(true);
            leaf.removeAreas();
            leaf.setSpace(1.0);
            for (const auto& series : groups[i]) leaf.addControllerForSeries(series);
        }
    }
}

void BRChartMainArea::arrangePointsEvenly(BRChartArea& area, const std::vector<BRChartSeriesPtr>& series,
                                          bool verticalLayout)
{
    area.clear(false);
    area.setSplitSubareasVertically(verticalLayout);
    area.setNumberOfSubareas(series.size());
    const size_t count = std::min(series.size(), area.areas().size());
    for (size_t i = 0; i < count; ++i) {
        BRChartArea& leaf = *area.areas()[i];
        // Three series get a third each. An empty list never reaches this division, as the loop
        // does not run.
        leaf.setSpace(1.0 / double(series.size()));
        leaf.removeAreas();
        // A reused leaf lets go of what it showed, so that no series shows twice.
        leaf.clear(false);
        leaf.addControllerForSeries(series[i]);
    }
}

// Puts all the series into a single leaf. The column between it and the main area is kept although
// it divides nothing, so the tree has the same depth as in the other arrangements and code that
// looks for the first leaf of the first column finds it.
void BRChartMainArea::arrangeSeriesInFlatArea(BRChartArea& area, const std::vector<BRChartSeriesPtr>& series,
                                              bool verticalLayout)
{
    area.clear(false);
    area.setSplitSubareasVertically(verticalLayout);
    area.setNumberOfSubareas(1);
    BRChartArea& column = *area.areas()[0];
    column.clear(false);
    column.setSplitSubareasVertically(!verticalLayout);
    column.setNumberOfSubareas(1);
    column.setSpace(1.0);
    BRChartArea& leaf = *column.areas()[0];
    leaf.removeAreas();
    leaf.clear(false);
    leaf.setSplitSubareasVertically(verticalLayout);
    leaf.setSpace(1.0);
    for (const auto& s : series) leaf.addControllerForSeries(s);
}

bool BRChartMainArea::restoreLayout(const Value& saved)
{
    m_carouselAreas.clear();
    std::set<const BRChartSeries*> placed;
    // The other overload notes in placed which series the saved layout showed. If the list holds
    // A, B and C and the layout placed A and C, B is left over and is added below.
    if (!restoreLayout(saved, placed)) return false;
    std::vector<BRChartSeriesPtr> remaining;
    for (const auto& series : m_data)
        if (!placed.count(series.get())) remaining.push_back(series);
    if (isCarouselMode())
        addRemainingSeriesToCarousel(remaining);
    else if (!remaining.empty())
        arrangeRemainingSeries(remaining);
    layout(true);
    return true;
}

BRChartArea* BRChartMainArea::suitableAreaForRemainingSeriesInsertion()
{
    // The largest area that shows something comes first. The first leaf of the first column is the
    // choice when no area shows anything, and null means there is no such leaf.
    if (BRChartArea* largest = largestAreaContainingDisplayController()) return largest;
    if (!areas().empty() && !areas()[0]->areas().empty()) return areas()[0]->areas()[0].get();
    return nullptr;
}

void BRChartMainArea::arrangeRemainingSeries(const std::vector<BRChartSeriesPtr>& series)
{
    // The restored layout left no areas, so a tree is built from scratch. With areas for each
    // series, the whole list forms one group: a single column with a leaf per series.
    if (areas().empty()) {
        if (!preferences()->autoLayoutCreatesAreasForSeries())
            arrangeSeriesInFlatArea(*this, series, false);
        else
            arrangeAreasWithData(*this, {m_data}, false, true);
        return;
    }
    BRChartArea* leaf = suitableAreaForRemainingSeriesInsertion();
    if (!leaf) return;
    // In an existing tree the leftover series share one leaf, so the restored areas keep their
    // sizes.
    for (const auto& s : series) leaf->addControllerForSeries(s);
}

void BRChartMainArea::layout(bool withoutAnimation)
{
    // Without sub-areas there is no space to divide, so the chart is only redrawn.
    if (areas().empty()) {
        updateLayerContentMode();
        layer()->setNeedsDisplay();
        return;
    }
    BRChartArea::layout(withoutAnimation);
}

// ---- Pictures ----

QImage BRChartMainArea::imageRepresentation(double scale) const
{
    // An empty frame gives a null image, before a bitmap without size is made.
    if (frame().isEmpty()) return QImage();
    BitmapContext bitmap(frame().size, scale);
    drawAreaImageInContext(bitmap.context());
    QImage image = bitmap.takeImage();
    // The picture is drawn in colour and turned gray as a whole when this bit of the print options
    // is set.
    if (preferences()->printOptions() & 8) image = grayscaleImage(image);
    return image;
}

void BRChartMainArea::setPlaceholderImage(const QImage& image, bool needsDisplay)
{
    setBackgroundImage(image);
    if (needsDisplay) layer()->setNeedsDisplay();
}

// ---- Zoom ----

bool BRChartMainArea::canZoomIn() const { return horizontalZoomAnimationSafe() < preferences()->horizontalZoomMaximum(); }
bool BRChartMainArea::canZoomOut() const { return horizontalZoomAnimationSafe() > preferences()->horizontalZoomMinimum(); }
// Measured against 1.0, not against the minimum. With a minimum of 0.5 and a zoom of 1.0, zooming
// out is still possible but this is false.
bool BRChartMainArea::canZoomAll() const { return horizontalZoomAnimationSafe() > 1.0; }

void BRChartMainArea::zoomGestureStarted()
{
    respondToMouseExit();
    // The pressed area is forgotten, so later drag events of the same touch do not go to it as a
    // captured area.
    m_clickedArea.reset();
    preferences()->setIncrementalZoomInProgress(true);
}

void BRChartMainArea::zoomGestureEnded()
{
    preferences()->setIncrementalZoomInProgress(false);
    // Sets the zoom to the value it already has. The flag must be off first, so that the setter
    // runs once with no gesture in progress.
    preferences()->setHorizontalZoom(preferences()->horizontalZoom());
}

// ---- Remembered areas ----

void BRChartMainArea::willDeleteArea(BRChartArea* area)
{
    // Climbs from the held area to the root, so an area inside the deleted one counts as well:
    // deleting a column also forgets a pressed leaf in it. The links to the super areas must
    // therefore still be intact when this is called. An empty or expired reference gives false.
    auto within = [area](const std::weak_ptr<BRChartArea>& held) {
        for (BRChartArea* a = held.lock().get(); a; a = a->superArea())
            if (a == area) return true;
        return false;
    };
    for (auto* held : {&m_clickedArea, &m_mouseMovedArea, &m_lastTargetSuperArea, &m_splittingArea, &m_menuArea})
        if (within(*held)) held->reset();
}
