/*
 * Shows a fixed number of series as equal rows of one column and keeps the others waiting, so that
 * rotating a row out brings a waiting one in. m_carouselAreas holds one leaf per series in
 * carousel order, shown and waiting alike; a leaf without a superarea is waiting, and the next one
 * is found by that test. A drag runs through started, rotate and ended calls that share the
 * clicked area and the m_did... flags. The column is laid out in full once a rotation completes,
 * but for a drag not before the gesture has ended.
 */
#include "BRFramework/chart/BRChartMainArea.h"

#include "platform/foundation/dispatch/Clock.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Clamps the preferred row count to 0...seriesCount: a preference of 3 gives 2 rows for 2 series
// and 3 rows for 5, and a negative preference gives 0.
size_t carouselRows(const BRChartPreferences& preferences, size_t seriesCount)
{
    return std::min(size_t(std::max<int64_t>(preferences.autoLayoutCarouselRows(), 0)), seriesCount);
}

} // namespace

bool BRChartMainArea::isCarouselMode() const
{
    return preferences()->usesCarouselMode() && preferences()->autoLayoutCarouselRows() > 0;
}

// Rebuilds the carousel from nothing, in the order of series. The first leaves are the column's
// own subareas; the rest are created without being added to the column and are owned by
// m_carouselAreas. An empty series list leaves the area cleared.
void BRChartMainArea::arrangeSeriesAsCarousel(const std::vector<BRChartSeriesPtr>& series)
{
    BRChartArea::clear(false);
    m_carouselAreas.clear();
    if (series.empty()) return;
    setSplitSubareasVertically(false);
    setNumberOfSubareas(1);
    BRChartArea& column = *areas()[0];
    column.setSplitSubareasVertically(true);
    column.setSpace(1.0);
    const size_t rows = carouselRows(*preferences(), series.size());
    column.setNumberOfSubareas(rows);
    for (size_t i = 0; i < series.size(); ++i) {
        BRChartAreaPtr leaf = i < rows ? column.areas()[i] : std::make_shared<BRChartArea>(preferences(), this);
        if (i < rows) {
            leaf->removeAreas();
            leaf->clear(false);
        }
        leaf->setSplitSubareasVertically(false);
        // Waiting leaves get the same share as shown ones, so a leaf that rotates in fits the row
        // it takes over: 0.25 each with 4 rows.
        leaf->setSpace(1.0 / double(rows));
        const auto controller = leaf->addControllerForSeries(series[i]);
        // A waiting leaf has no place in the column, so its controller stays hidden until then.
        if (i >= rows) controller->setIsVisible(false);
        m_carouselAreas.push_back(leaf);
    }
}

// Adds a leaf for series behind the one that contains after, or at the end when after is null or
// not found. The row limit comes from m_data, so the result depends on what m_data holds at the
// time of the call.
void BRChartMainArea::addCarouselSeries(const BRChartSeriesPtr& series, const BRChartSeries* after)
{
    if (!series || areas().empty()) return;
    BRChartArea& column = *areas()[0];
    const size_t rows = carouselRows(*preferences(), m_data.size());
    if (rows == 0) return;
    BRChartAreaPtr leaf;
    if (column.areas().size() >= rows) {
        leaf = std::make_shared<BRChartArea>(preferences(), this);
        leaf->setSplitSubareasVertically(false);
        leaf->setSpace(1.0 / double(rows));
        leaf->addControllerForSeries(series)->setIsVisible(false);
    } else {
        // The column still has room: it grows to rows subareas, all shares are evened out (two
        // rows at 1/2 become three at 1/3), and the last subarea becomes the new leaf.
        column.setNumberOfSubareas(rows);
        for (const auto& row : column.areas()) row->setSpace(1.0 / double(rows));
        leaf = column.areas().back();
        leaf->addControllerForSeries(series);
    }
    const int64_t at = after ? indexOfCarouselAreaContainingSeries(after) : -1;
    m_carouselAreas.insert(at >= 0 ? m_carouselAreas.begin() + at + 1 : m_carouselAreas.end(), leaf);
}

void BRChartMainArea::addRemainingSeriesToCarousel(const std::vector<BRChartSeriesPtr>& series)
{
    for (const auto& s : series) addCarouselSeries(s, nullptr);
}

// Removes the leaf that holds series; an unknown series changes nothing. A shown leaf is rotated
// out first and stays in m_carouselAreas until the rotation's completion handler erases and clears
// it.
void BRChartMainArea::removeCarouselSeries(const BRChartSeries* series)
{
    const int64_t index = indexOfCarouselAreaContainingSeries(series);
    if (index < 0) return;
    const BRChartAreaPtr leaf = m_carouselAreas[size_t(index)];
    BRChartArea* parent = leaf->superArea();
    if (!parent) {
        // A waiting leaf leaves the carousel at once, so that it cannot rotate back into view.
        m_carouselAreas.erase(m_carouselAreas.begin() + index);
        leaf->clear(true);
        return;
    }
    BRChartAreaPtr incoming;
    if (areas().size() < m_carouselAreas.size()) {
        // Searching backwards matches the rotation direction of -1 below. The search yields null
        // when no leaf is waiting, and the row then leaves without a replacement.
        if (BRChartArea* next = nextAreaInCarouselStartingAtIndex(index, -1)) incoming = next->sharedArea();
    }
    // Weak references keep the pending completion from prolonging the life of either area; each is
    // checked before use.
    const std::weak_ptr<BRChartArea> weakSelf = sharedArea();
    const std::weak_ptr<BRChartArea> weakLeaf = leaf;
    parent->rotateCarouselFromArea(leaf, incoming, -1, [weakSelf, weakLeaf](bool) {
        const auto self = std::static_pointer_cast<BRChartMainArea>(weakSelf.lock());
        const BRChartAreaPtr gone = weakLeaf.lock();
        if (!self) return;
        self->finalizeLayoutAfterRotationCompletion();
        if (!gone) return;
        auto& list = self->m_carouselAreas;
        list.erase(std::remove(list.begin(), list.end(), gone), list.end());
        gone->clear(true);
    });
}

void BRChartMainArea::restoredLayoutForDisplayControllersContainedInArea(BRChartArea& leaf)
{
    if (isCarouselMode()) m_carouselAreas.push_back(leaf.sharedArea());
}

int64_t BRChartMainArea::indexOfCarouselAreaContainingSeries(const BRChartSeries* series) const
{
    for (size_t i = 0; i < m_carouselAreas.size(); ++i)
        if (m_carouselAreas[i]->containsDisplayControllerForSeries(series)) return int64_t(i);
    return -1;
}

// Walks the ring from index in steps of direction (1 or -1) and returns the first leaf that is not
// in the column, or null after a full turn. With 5 leaves and 0 to 2 shown, starting at 1,
// direction 1 passes 2 and returns 3, while -1 passes 0 and returns 4. Adding count before the
// modulo keeps the step below 0 from going negative.
BRChartArea* BRChartMainArea::nextAreaInCarouselStartingAtIndex(int64_t index, int direction) const
{
    const int64_t count = int64_t(m_carouselAreas.size());
    if (count == 0 || index < 0 || index >= count) return nullptr;
    for (int64_t k = (index + direction + count) % count; k != index; k = (k + direction + count) % count)
        if (!m_carouselAreas[size_t(k)]->superArea()) return m_carouselAreas[size_t(k)].get();
    return nullptr;
}

void BRChartMainArea::rotateToSeries(BRChartArea& row)
{
    BRChartArea* column = row.superArea();
    if (!column) return;
    // With every leaf already in the column there is nothing to rotate in, so a plain layout is
    // enough.
    if (column->areas().size() >= m_carouselAreas.size()) {
        column->layout(false);
        return;
    }
    const int64_t index = indexOfCarouselArea(&row);
    BRChartArea* next = index >= 0 ? nextAreaInCarouselStartingAtIndex(index, 1) : nullptr;
    const std::weak_ptr<BRChartArea> weakSelf = sharedArea();
    column->rotateCarouselFromArea(row.sharedArea(), next ? next->sharedArea() : nullptr, 1, [weakSelf](bool) {
        if (const auto self = weakSelf.lock()) static_cast<BRChartMainArea&>(*self).finalizeLayoutAfterRotationCompletion();
    });
}

void BRChartMainArea::updateLayoutForSeries(const BRChartSeries* series, BRChartArea* relativeToArea)
{
    // In carousel mode only the area decides what rotates; series is not looked at.
    if (isCarouselMode() && relativeToArea) {
        rotateToSeries(*relativeToArea);
        return;
    }
    BRChartArea::updateLayoutForSeries(series, relativeToArea);
}

int64_t BRChartMainArea::indexOfCarouselArea(const BRChartArea* area) const
{
    for (size_t i = 0; i < m_carouselAreas.size(); ++i)
        if (m_carouselAreas[i].get() == area) return int64_t(i);
    return -1;
}

// Resets the state of the previous gesture and makes the area under the point the clicked one, on
// which the following rotate calls act. Clearing the timestamp keeps an earlier gesture's rotation
// from delaying the first one here.
void BRChartMainArea::carouselRotationStartedAtPoint(Point point)
{
    m_didStartCarousel = true;
    m_didRotateCarousel = false;
    m_carouselRotating = false;
    m_didFinalizeLayoutAfterRotationCompletion = false;
    m_lastCarouselRotationTimestamp = 0.0;
    respondToMouseExit();
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    setClickedArea(area);
    if (area && area != this) area->respondToMouseExit();
}

void BRChartMainArea::rotateCarouselAtPoint(Point point, double delta, bool lowThreshold)
{
    (void)point;
    BRChartArea* pressed = clickedArea();
    // The clamped row count equals the series count when all series fit, so 2 series with a
    // preference of 3 never rotate, while 5 series do.
    if (m_carouselRotating || m_data.size() <= carouselRows(*preferences(), m_data.size()) || !pressed) return;
    BRChartArea* parent = pressed->superArea();
    if (!parent) return;
    const double threshold = lowThreshold ? kCarouselThreshold : kCarouselHighThreshold;
    // Below the threshold the row is only offset as a preview; the ended call takes that back if
    // no rotation followed.
    if (std::fabs(delta) < threshold) {
        if (delta != 0.0) parent->prepareCarouselForArea(*pressed, delta, kCarouselMaxOffset, threshold);
        return;
    }
    // One long drag can rotate several times, but not before the interval since the end of the
    // last rotation has passed.
    if (Clock::now() - m_lastCarouselRotationTimestamp < kCarouselRotationInterval) return;
    const int direction = delta > 0.0 ? -1 : 1;
    BRChartArea* next = nextAreaInCarouselStartingAtIndex(indexOfCarouselArea(pressed), direction);
    if (!next) return;
    m_didRotateCarousel = true;
    // Set before the rotation starts, so further deltas are dropped until carouselRotationDidEnd
    // clears it.
    m_carouselRotating = true;
    const BRChartAreaPtr incoming = next->sharedArea();
    const std::weak_ptr<BRChartArea> weakSelf = sharedArea();
    parent->rotateCarouselFromArea(pressed->sharedArea(), incoming, direction, [weakSelf](bool) {
        if (const auto self = weakSelf.lock())
            static_cast<BRChartMainArea&>(*self).finalizeLayoutAfterRotationCompletionChecked();
    });
    // The drag continues on the leaf that came in, since the pressed one is leaving the column.
    setClickedArea(incoming.get());
}

// Ends the gesture in one of three ways: without a rotation the press and the preview offset are
// undone; after a finished rotation the postponed layout runs now; during a running one it is left
// to the completion handler, which finds m_didStartCarousel false by then.
void BRChartMainArea::carouselRotationEndedAtPoint(Point point)
{
    (void)point;
    BRChartArea* pressed = clickedArea();
    if (!m_didRotateCarousel) {
        if (pressed) {
            if (pressed->scopeBar()) pressed->scopeBar()->clearPressed();
            if (BRChartArea* parent = pressed->superArea()) parent->resetCarouselRotationForArea(*pressed);
        }
    } else if (!m_carouselRotating && !m_didFinalizeLayoutAfterRotationCompletion) {
        finalizeLayoutAfterRotationCompletion();
    }
    setClickedArea(nullptr);
    m_didStartCarousel = false;
}

// timestamp is compared with Clock::now() in rotateCarouselAtPoint, so it must come from the same
// clock.
void BRChartMainArea::carouselRotationDidEnd(double timestamp)
{
    m_carouselRotating = false;
    m_lastCarouselRotationTimestamp = timestamp;
}

void BRChartMainArea::finalizeLayoutAfterRotationCompletion()
{
    if (areas().empty()) return;
    areas()[0]->layout(true);
    m_didFinalizeLayoutAfterRotationCompletion = true;
}

// Completion of a drag's rotation: it does nothing while the gesture goes on, as another rotation
// may follow, or when the layout has already been done.
void BRChartMainArea::finalizeLayoutAfterRotationCompletionChecked()
{
    if (m_didStartCarousel || m_didFinalizeLayoutAfterRotationCompletion) return;
    finalizeLayoutAfterRotationCompletion();
}

void BRChartMainArea::updateScopeBars()
{
    BRChartArea::updateScopeBars();
    // Waiting leaves hang in no superarea, so they are reached through the carousel list.
    if (isCarouselMode())
        for (const auto& leaf : m_carouselAreas) leaf->updateScopeBars();
}

void BRChartMainArea::showCarouselVisualization()
{
    // Needs at least three leaves, one or more of them waiting. The last row then hints at
    // direction 1 and the first at -1; with a single row both calls go to the same leaf.
    if (areas().empty() || m_carouselAreas.size() < 3) return;
    const auto& rows = areas()[0]->areas();
    if (rows.empty() || rows.size() >= m_carouselAreas.size()) return;
    rows.back()->visualizeCarouselWithDirection(1);
    rows.front()->visualizeCarouselWithDirection(-1);
}

// Unzoomed content can always rotate. When zoomed, a new gesture may rotate only over an area
// whose selected series does not support zoom; a gesture already started keeps its right to go on.
bool BRChartMainArea::hasCarouselStartedOrCanStartCarouselAtPoint(Point point)
{
    if (m_didStartCarousel || horizontalZoomAnimationSafe() <= 1.0) return true;
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    if (!area) return false;
    const BRChartSeriesPtr front = area->selectedSeries();
    return front && !front->supportsZoom();
}

// Drops a pending carousel drag and moves the pressed row back from its preview offset before the
// accessory appears.
void BRChartMainArea::willDisplayScopeBarAccessoryForSeries(const BRChartSeries* series)
{
    (void)series;
    m_startCarouselDrag = false;
    BRChartArea* pressed = clickedArea();
    if (pressed && pressed->superArea()) pressed->superArea()->resetCarouselRotationForArea(*pressed);
}
