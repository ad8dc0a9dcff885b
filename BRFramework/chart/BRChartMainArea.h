#pragma once

#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartHost.h"
#include "platform/input/InputEvent.h"
#include "platform/input/PopupMenu.h"

#include <QByteArray>
#include <memory>
#include <vector>

// What a drop onto the chart would do.
enum class BRChartDragOperation { None, Move };

// A drag over the chart: where the pointer is (main-area points, y up) and the dragged series'
// pasteboard data.
struct BRChartDraggingInfo {
    platform::Point location;
    QByteArray data;
};

// A drop waiting for its drag to end: the series goes into an existing leaf (area) or into a new
// leaf inserted at insertIndex of targetSuperArea. The areas are held weakly and the series is
// looked up again when the relocation runs.
struct BRChartRelocation {
    bool newArea = false;
    std::weak_ptr<BRChartSeries> series;
    std::weak_ptr<BRChartArea> area;
    std::weak_ptr<BRChartArea> targetSuperArea;
    int64_t insertIndex = 0;
};

// The root of a chart's area tree: keeps the chart's series list, arranges the series into columns
// of leaves automatically or from a saved layout, removes series, answers lookups, holds the
// placeholder picture and the tool button shared by every scope bar, renders the chart image, and
// is the one entry point of the chart's pointer events and drops. Its layer is the chart view's
// layer and its frame the view's bounds (the view places both).
//
// Pointer routing (BRChartMainArea+Events.cpp): a press on a divider between sub-areas drags that
// divider until the release; any other press goes to the leaf under the pointer, which keeps the
// gesture (drags and the release reach it in its own coordinates wherever the pointer is);
// movement tracks the leaf under the pointer (the one left hears the exit first) and shows the
// resize cursor over dividers. Wheel and pinch go to the leaf under the pointer.
//
// Carousel (BRChartMainArea+Carousel.cpp): with usesCarouselMode, autoLayoutCarouselRows > 0 and
// no area per series, the series show one per row in one column of at most that many rows; the
// others wait in leaves outside the tree (carouselAreas keeps every leaf in carousel order).
// Dragging a row's front scope button sideways 50 pt rotates the next waiting leaf in (at least
// 0.3 s after the last rotation ended); less shifts the row with resistance, and a release puts it
// back. Adding a series to a full column rotates it into the row it was added to; removing a shown
// series slides its row out (and the next waiting leaf in), removing a waiting one drops its leaf.
//
// Drops (BRChartMainArea+Dropping.cpp): a series button dragged over the chart shows where it
// would go (a placeholder button in a leaf, or a gap opened between areas after the pointer has
// stayed on one division for four updates); the drop records a BRChartRelocation, carried out on
// the main loop's turn after the drag has ended (seriesDragEnded).
//
// The areas the pointer interaction remembers (pressed, hovered, drop target, split, menu) are held
// weakly, and every area that leaves the tree or is cleared is announced (willDeleteArea), so none
// can dangle.
//
// Lifetime: made and owned by the chart view (std::make_shared, then the view's owner pointer);
// the owner and the host are plain pointers the view clears. Main thread only.
class BRChartMainArea : public BRChartArea, public BRChartAreaRoot {
public:
    // owner: the host object that shows the chart (the chart view), not owned; may be null.
    BRChartMainArea(std::shared_ptr<BRChartPreferences> preferences, void* owner,
                    platform::LayerPtr containerLayer = nullptr);
    ~BRChartMainArea() override;

    void* ownerView() const { return m_ownerView; }
    // The widget showing the chart (not owned; cleared by it before it dies); null for none.
    void setChartHost(BRChartHost* host) { m_host = host; }
    BRChartHost& chartHost() const override;
    uint64_t chartIdentity() const override { return m_identity; }
    using BRChartArea::clear;
    using BRChartArea::restoreLayout;

    // ---- Series ----

    const std::vector<BRChartSeriesPtr>& data() const override { return m_data; }
    void addSeries(const BRChartSeriesPtr& series);
    void removeSeries(const BRChartSeriesPtr& series);
    // The first series with that identifier.
    BRChartSeriesPtr seriesWithId(const QString& identifier) const override;
    BRChartArea& rootArea() override { return *this; }
    QStringList allSeriesIdentifiers() const;
    BRChartDisplayControllerPtr controllerForSeries(const BRChartSeries* series) const;
    // Forgets the areas it holds, every series, sub-area and display controller, and redraws.
    void clear();

    // ---- Arrangement ----

    // Restores layout; with none, or one that restores nothing, arranges automatically.
    void arrangeSeriesUsingLayout(const platform::Value& layout);
    // The automatic arrangement: up to three columns of one leaf per series (see the settings
    // autoLayout…), then layout(withoutAnimation).
    void arrangeSeries(bool withoutAnimation);
    // A leaf per series in a sub-area per group.
    void arrangeAreasWithData(BRChartArea& area, const std::vector<std::vector<BRChartSeriesPtr>>& groups,
                              bool verticalLayout, bool recursive);
    void arrangePointsEvenly(BRChartArea& area, const std::vector<BRChartSeriesPtr>& series, bool verticalLayout);
    void arrangeSeriesInFlatArea(BRChartArea& area, const std::vector<BRChartSeriesPtr>& series, bool verticalLayout);
    // True when the layout placed a series; the series it left out follow in the largest leaf.
    bool restoreLayout(const platform::Value& layout);
    BRChartArea* suitableAreaForRemainingSeriesInsertion();
    void arrangeRemainingSeries(const std::vector<BRChartSeriesPtr>& series);
    // Without sub-areas only the layer redraws (background or placeholder).
    void layout(bool withoutAnimation) override;

    // ---- Pictures ----

    // The chart's picture at scale (drawAreaImageInContext), grey when printOptions has the bit 8;
    // null when the frame has no area.
    QImage imageRepresentation(double scale = 1.0) const;
    void setPlaceholderImage(const QImage& image, bool needsDisplay);

    // ---- Tool button ----

    const platform::PopupMenuPtr& toolButtonMenu() const override { return m_toolButtonMenu; }
    void setToolButtonMenu(platform::PopupMenuPtr menu) { m_toolButtonMenu = std::move(menu); }
    const QImage& toolButtonImage() const override { return m_toolButtonImage; }
    void setToolButtonImage(const QImage& image) { m_toolButtonImage = image; }
    const QString& toolButtonTitle() const override { return m_toolButtonTitle; }
    void setToolButtonTitle(const QString& title) { m_toolButtonTitle = title; }
    BRChartArea* menuArea() const { return m_menuArea.lock().get(); }
    void setMenuArea(BRChartArea* area) override { m_menuArea = area ? area->sharedArea() : nullptr; }

    // ---- Zoom commands ----

    void zoomIn() { autoZoomWithDirection(1.0); }
    void zoomOut() { autoZoomWithDirection(-1.0); }
    void zoomAll() { autoZoomWithStartValue(horizontalZoomAnimationSafe(), 1.0); }
    bool canZoomIn() const;
    bool canZoomOut() const;
    bool canZoomAll() const;
    void zoomGestureStarted();
    void zoomGestureEnded();

    // ---- Pointer events (BRChartMainArea+Events.cpp); points in the main area's coordinates ----

    // virtual: a host or test may watch the calls.
    virtual void mouseClickedAtPoint(platform::Point point, const platform::InputEvent& event);
    virtual void mouseClickEndedAtPoint(platform::Point point, double timestamp);
    virtual void mouseDraggedToPoint(platform::Point point, double distance, double timestamp,
                                     const platform::InputEvent& event);
    virtual void mouseMovedAtPoint(platform::Point point);
    // The pointer left the chart.
    void respondToMouseExit() override;
    virtual void scrollWheelWithEvent(const platform::InputEvent& event, platform::Point point);
    virtual void magnifyWithEvent(const platform::InputEvent& event, platform::Point point, double scale);
    // A pan driven by a client: the leaf under the point keeps it until the end.
    void panBeganAtPoint(platform::Point point);
    void panHorizontallyWithValue(double value);
    void panEndedAtPoint(platform::Point point);
    // The leaf under point with the point in its coordinates; null over gaps and outside.
    BRChartArea* areaAndConvertedPointForViewPoint(platform::Point point, platform::Point* converted);
    int64_t splittingAreaIndex() const { return m_splittingAreaIndex; }

    // ---- Carousel (BRChartMainArea+Carousel.cpp) ----

    static constexpr double kCarouselThreshold = 50.0;
    static constexpr double kCarouselHighThreshold = 120.0;
    static constexpr double kCarouselMaxOffset = 20.0;
    static constexpr double kCarouselRotationInterval = 0.3;

    bool isCarouselMode() const;
    const std::vector<BRChartAreaPtr>& carouselAreas() const { return m_carouselAreas; }
    void arrangeSeriesAsCarousel(const std::vector<BRChartSeriesPtr>& series);
    // series (already in the list) gets the column's free row, else a waiting leaf; it enters the
    // carousel after the leaf of after (when given and found), else at the end.
    void addCarouselSeries(const BRChartSeriesPtr& series, const BRChartSeries* after) override;
    void addRemainingSeriesToCarousel(const std::vector<BRChartSeriesPtr>& series);
    void removeCarouselSeries(const BRChartSeries* series);
    void restoredLayoutForDisplayControllersContainedInArea(BRChartArea& leaf) override;
    int64_t indexOfCarouselAreaContainingSeries(const BRChartSeries* series) const;
    int64_t indexOfCarouselArea(const BRChartArea* area) const;
    // The next waiting leaf from index in direction (±1, wrapping), or null when all are shown.
    BRChartArea* nextAreaInCarouselStartingAtIndex(int64_t index, int direction) const;
    // Rotates the next waiting leaf in at row (or only lays the column out when none waits).
    void rotateToSeries(BRChartArea& row);
    // In carousel mode with a row: rotateToSeries; else the area's own update.
    void updateLayoutForSeries(const BRChartSeries* series, BRChartArea* relativeToArea);
    void carouselRotationStartedAtPoint(platform::Point point);
    void rotateCarouselAtPoint(platform::Point point, double delta, bool lowThreshold);
    void rotateCarouselAtPoint(platform::Point point, double delta) { rotateCarouselAtPoint(point, delta, false); }
    void carouselRotationEndedAtPoint(platform::Point point);
    void carouselRotationDidEnd(double timestamp) override;
    void finalizeLayoutAfterRotationCompletion();
    void finalizeLayoutAfterRotationCompletionChecked();
    void updateScopeBars() override;
    void showCarouselVisualization();
    bool hasCarouselStartedOrCanStartCarouselAtPoint(platform::Point point);
    void willDisplayScopeBarAccessoryForSeries(const BRChartSeries* series);
    bool carouselRotating() const { return m_carouselRotating; }
    bool didStartCarousel() const { return m_didStartCarousel; }
    bool startCarouselDrag() const { return m_startCarouselDrag; }

    // ---- Drops (BRChartMainArea+Dropping.cpp) ----

    virtual BRChartDragOperation draggingEntered(const BRChartDraggingInfo& info);
    virtual BRChartDragOperation draggingUpdated(const BRChartDraggingInfo& info);
    virtual void draggingExited(const BRChartDraggingInfo& info);
    virtual bool prepareForDragOperation(const BRChartDraggingInfo& info) { return true; }
    virtual bool performDragOperation(const BRChartDraggingInfo& info);
    virtual void concludeDragOperation(const BRChartDraggingInfo& info);
    virtual void draggingEnded(const BRChartDraggingInfo& info);
    // Move, or None when the drag names no series of this chart or is over its own leaf.
    BRChartDragOperation draggingEnteredOrUpdated(const BRChartDraggingInfo& info);
    // Feedback for a drag at info's location; true when a gap is open for an insertion.
    bool showDragFeedback(const BRChartDraggingInfo& info);
    void hideDragFeedback();
    // The series the payload names, looked up in the list now; null for another chart's or
    // process's payload, another form, or an index past the list's end.
    BRChartSeriesPtr draggedSeriesFromInfo(const BRChartDraggingInfo& info) const;
    // Whether a new leaf for series at index of target would change the arrangement.
    bool allowRelocationOfSeries(const BRChartSeries* series, const BRChartArea* target, int64_t index);
    const std::optional<BRChartRelocation>& draggingCommand() const { return m_draggingCommand; }
    // Carries out the recorded drop, if any, and forgets it.
    void performSeriesRelocationTask();
    void seriesDragEnded() override;

    // ---- Areas the pointer interaction remembers (weak: never dangling) ----

    // Drops every remembered area that is area or lies inside it.
    void willDeleteArea(BRChartArea* area) override;
    BRChartArea* clickedArea() const { return m_clickedArea.lock().get(); }
    void setClickedArea(BRChartArea* area) { m_clickedArea = area ? area->sharedArea() : nullptr; }
    BRChartArea* mouseMovedArea() const { return m_mouseMovedArea.lock().get(); }
    void setMouseMovedArea(BRChartArea* area) { m_mouseMovedArea = area ? area->sharedArea() : nullptr; }
    BRChartArea* lastTargetSuperArea() const { return m_lastTargetSuperArea.lock().get(); }
    void setLastTargetSuperArea(BRChartArea* area) { m_lastTargetSuperArea = area ? area->sharedArea() : nullptr; }
    BRChartArea* splittingArea() const { return m_splittingArea.lock().get(); }
    void setSplittingArea(BRChartArea* area) { m_splittingArea = area ? area->sharedArea() : nullptr; }

private:
    void relocateSeriesToExistingArea(const BRChartSeriesPtr& series, BRChartArea& target);
    void relocateSeriesToNewArea(const BRChartSeriesPtr& series, BRChartArea& targetSuperArea, int64_t index);
    void setCursor(platform::Cursor cursor) { chartHost().hostServices().setCursor(cursor); }
    static uint64_t nextChartIdentity();

    void* m_ownerView = nullptr;
    BRChartHost* m_host = nullptr;
    uint64_t m_identity = 0;
    int64_t m_splittingAreaIndex = -1;
    platform::Point m_splittingPoint;
    int64_t m_lastTargetSuperAreaHitCounter = 0;
    std::optional<BRChartRelocation> m_draggingCommand;
    std::vector<BRChartAreaPtr> m_carouselAreas;
    bool m_startCarouselDrag = false;
    platform::Point m_carouselDragPoint;
    bool m_didStartCarousel = false;
    bool m_didRotateCarousel = false;
    bool m_carouselRotating = false;
    double m_lastCarouselRotationTimestamp = 0.0;
    bool m_didFinalizeLayoutAfterRotationCompletion = false;
    std::vector<BRChartSeriesPtr> m_data;
    std::weak_ptr<BRChartArea> m_clickedArea;
    std::weak_ptr<BRChartArea> m_mouseMovedArea;
    std::weak_ptr<BRChartArea> m_lastTargetSuperArea;
    std::weak_ptr<BRChartArea> m_splittingArea;
    std::weak_ptr<BRChartArea> m_menuArea;
    platform::PopupMenuPtr m_toolButtonMenu;
    QImage m_toolButtonImage;
    QString m_toolButtonTitle;
};
