#pragma once

#include "BRFramework/chart/BRChartArea.h"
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

// The root of a chart's area tree: keeps the chart's series list, arranges the series into columns
// of leaves automatically or from a saved layout, removes series, answers lookups, holds the
// placeholder picture and the tool button shared by every scope bar, renders the chart image, and
// is the one entry point of the chart's pointer events and drops. Its layer is the chart view's
// layer and its frame the view's bounds (the view places both).
//
// Pointer events and drops: the entry points take the host's event values; until the chart's
// pointer interaction is built they do nothing and a drop answers None. The areas the pointer
// interaction will remember (pressed, hovered, drop target, split) are held weakly, and every area
// that leaves the tree or is cleared is announced (willDeleteArea), so none can dangle.
//
// Lifetime: made and owned by the chart view (std::make_shared, then the view's owner pointer);
// the owner is a plain pointer. Main thread only.
class BRChartMainArea : public BRChartArea, public BRChartAreaRoot {
public:
    // owner: the host object that shows the chart (the chart view), not owned; may be null.
    BRChartMainArea(std::shared_ptr<BRChartPreferences> preferences, void* owner,
                    platform::LayerPtr containerLayer = nullptr);
    ~BRChartMainArea() override;

    void* ownerView() const { return m_ownerView; }
    using BRChartArea::clear;
    using BRChartArea::restoreLayout;

    // ---- Series ----

    const std::vector<BRChartSeriesPtr>& data() const { return m_data; }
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

    // The whole tree as drawn at scale, grey when printOptions has the bit 8; null when the frame
    // has no area.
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
    void setMenuArea(BRChartArea* area) { m_menuArea = area ? area->sharedArea() : nullptr; }

    // ---- Zoom commands ----

    void zoomIn() { autoZoomWithDirection(1.0); }
    void zoomOut() { autoZoomWithDirection(-1.0); }
    void zoomAll() { autoZoomWithStartValue(horizontalZoomAnimationSafe(), 1.0); }
    bool canZoomIn() const;
    bool canZoomOut() const;
    bool canZoomAll() const;
    void zoomGestureStarted();
    void zoomGestureEnded();

    // ---- Pointer events and drops (the chart's pointer interaction overrides them) ----

    virtual void mouseClickedAtPoint(platform::Point point, const platform::InputEvent& event) {}
    virtual void mouseClickEndedAtPoint(platform::Point point, double timestamp) {}
    virtual void mouseDraggedToPoint(platform::Point point, double distance, double timestamp,
                                     const platform::InputEvent& event) {}
    virtual void mouseMovedAtPoint(platform::Point point) {}
    virtual void respondToMouseExit() {}
    virtual void scrollWheelWithEvent(const platform::InputEvent& event, platform::Point point) {}
    virtual void magnifyWithEvent(const platform::InputEvent& event, platform::Point point, double scale) {}
    virtual BRChartDragOperation draggingEntered(const BRChartDraggingInfo& info) { return BRChartDragOperation::None; }
    virtual BRChartDragOperation draggingUpdated(const BRChartDraggingInfo& info) { return BRChartDragOperation::None; }
    virtual void draggingExited(const BRChartDraggingInfo& info) {}
    virtual bool prepareForDragOperation(const BRChartDraggingInfo& info) { return false; }
    virtual bool performDragOperation(const BRChartDraggingInfo& info) { return false; }
    virtual void concludeDragOperation(const BRChartDraggingInfo& info) {}
    virtual void draggingEnded(const BRChartDraggingInfo& info) {}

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
    void* m_ownerView = nullptr;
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
