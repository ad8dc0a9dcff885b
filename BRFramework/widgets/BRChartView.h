#pragma once

#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/DropTarget.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <functional>
#include <memory>
#include <vector>

class BRChartView;
class BRScopeBarAccessoryWindowController;

// Supplies the content of a series' accessory popover (the scope bar's accessory button).
class BRChartSeriesButtonDelegate {
public:
    virtual ~BRChartSeriesButtonDelegate() = default;
    // alternate: the alternate form is wanted (Alt held, or the shown content asked for it); null
    // for no popover.
    virtual std::shared_ptr<BRShapeWindowViewController>
    chartViewNeedsAccessoryWindowViewControllerForSeries(BRChartView& view, BRChartSeries& series, bool alternate) = 0;
};

// Popover content that can ask for the alternate form of its series: the chart hands it a
// function that closes the popover and opens the alternate one at the same button.
class BRChartAccessoryContent {
public:
    virtual ~BRChartAccessoryContent() = default;
    virtual void setRequestAlternateViewControllerTarget(std::function<void()> request) = 0;
};

// The view a host embeds to show charts: a layer host whose root layer is the main area's layer.
// It owns the chart's settings (preferences) and its main area (BRChartMainArea), keeps the main
// area's frame equal to its bounds (laying the tree out again, without animation, when they
// differ), takes no keyboard focus, and hands its pointer input to the main area as event values
// in its own points (y up). Everything shown is drawn by the area tree.
//
// A host sets preferences, clears the chart, makes series (makeSeriesWithIdentifier), fills them,
// adds them (addSeries; nothing shows yet) and calls displayWithLayout (a saved layout, or null for
// the automatic arrangement). Zoom commands, saved layouts and the chart image go through here.
//
// Drops: the view is a drop target for kChartSeriesPasteboardType and forwards each step to the
// main area, which decides what a drop does. As the chart's host (BRChartHost) it gives the areas
// its host services, tells whether its window is active, and opens the accessory popovers
// (BRScopeBarAccessoryWindowController) the areas ask for, telling an area when its popover closed.
//
// Lifetime: the main area lives as long as the view; the series button delegate is not owned and
// is cleared by its owner before it dies. Main thread only.
class BRChartView : public platform::LayerHostWidget,
                    public platform::InputReceiver,
                    public BRChartHost,
                    private platform::DropTarget,
                    private BRShapeWindowControllerDelegate {
    Q_OBJECT
public:
    // Makes the main area (tests and hosts that extend it); the default makes a plain one.
    using MainAreaFactory =
        std::function<std::shared_ptr<BRChartMainArea>(std::shared_ptr<BRChartPreferences>, BRChartView*)>;

    explicit BRChartView(QWidget* parent = nullptr, const MainAreaFactory& factory = {});
    ~BRChartView() override;

    const std::shared_ptr<BRChartPreferences>& preferences() const { return m_preferences; }
    BRChartMainArea& mainArea() const { return *m_mainArea; }

    BRChartSeriesButtonDelegate* seriesButtonDelegate() const { return m_seriesButtonDelegate; }
    void setSeriesButtonDelegate(BRChartSeriesButtonDelegate* delegate) { m_seriesButtonDelegate = delegate; }
    // Scope bars made afterwards start with a tool button opening the menu.
    const platform::PopupMenuPtr& toolButtonMenu() const { return m_mainArea->toolButtonMenu(); }
    void setToolButtonMenu(platform::PopupMenuPtr menu) { m_mainArea->setToolButtonMenu(std::move(menu)); }
    const QString& toolButtonTitle() const { return m_mainArea->toolButtonTitle(); }
    void setToolButtonTitle(const QString& title) { m_mainArea->setToolButtonTitle(title); }
    const QImage& toolButtonImage() const { return m_mainArea->toolButtonImage(); }
    void setToolButtonImage(const QImage& image) { m_mainArea->setToolButtonImage(image); }

    // ---- Series ----

    void clear() { m_mainArea->clear(); }
    // A new empty series with the identifier, not yet part of the chart.
    std::shared_ptr<BRChartSeries> makeSeriesWithIdentifier(const QString& identifier) const;
    void addSeries(const std::shared_ptr<BRChartSeries>& series) { m_mainArea->addSeries(series); }
    // Arranges every series added: from layout when it restores, else automatically.
    void displayWithLayout(const platform::Value& layout) { m_mainArea->arrangeSeriesUsingLayout(layout); }
    void setPlaceholderImage(const QImage& image, bool needsDisplay) { m_mainArea->setPlaceholderImage(image, needsDisplay); }
    void removeSeries(const std::shared_ptr<BRChartSeries>& series) { m_mainArea->removeSeries(series); }
    // Copies of the series list.
    std::vector<std::shared_ptr<BRChartSeries>> series() const { return m_mainArea->data(); }
    std::vector<std::shared_ptr<BRChartSeries>> allSeries() const { return m_mainArea->data(); }
    std::shared_ptr<BRChartSeries> seriesWithId(const QString& identifier) const { return m_mainArea->seriesWithId(identifier); }
    QStringList allSeriesIdentifiers() const { return m_mainArea->allSeriesIdentifiers(); }
    BRChartDisplayControllerPtr controllerForSeries(const BRChartSeries* series) const
    {
        return m_mainArea->controllerForSeries(series);
    }
    void updateZonesForSeries(const BRChartSeries* series) { m_mainArea->updateZonesForSeries(series); }
    void updateLayoutForSeries(const BRChartSeries* series, BRChartArea* relativeToArea)
    {
        m_mainArea->updateLayoutForSeries(series, relativeToArea);
    }
    void updateSeriesLayout() { m_mainArea->layout(true); }
    BRChartArea* menuArea() const { return m_mainArea->menuArea(); }

    // ---- Layouts, zoom, image ----

    platform::Value saveLayout() const { return m_mainArea->saveLayout(); }
    bool restoreLayout(const platform::Value& layout) { return m_mainArea->restoreLayout(layout); }
    void zoomIn() { m_mainArea->zoomIn(); }
    void zoomOut() { m_mainArea->zoomOut(); }
    void zoomAll() { m_mainArea->zoomAll(); }
    bool canZoomIn() const { return m_mainArea->canZoomIn(); }
    bool canZoomOut() const { return m_mainArea->canZoomOut(); }
    bool canZoomAll() const { return m_mainArea->canZoomAll(); }
    // The whole chart as drawn, at the screen's pixel ratio.
    QImage imageRepresentation() const;
    bool isOpaque() const { return !m_preferences->transparentBackground(); }

    // ---- Input (also for other input sources) ----

    void respondToClickOrTapAtPoint(platform::Point point, const platform::InputEvent& event);
    void respondToClickOrTapEndAtPoint(platform::Point point, double timestamp);
    void respondToMoveAtPoint(platform::Point point);
    platform::Point lastMouseDownPoint() const { return m_lastMouseDownPoint; }

    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override { return false; }

    // ---- The chart's host ----

    platform::HostServices& hostServices() override { return host(); }
    bool isWindowKey() const override { return isActiveWindow(); }
    bool displayAccessoryWindow(BRChartArea& area, const std::shared_ptr<BRChartSeries>& series,
                                const std::shared_ptr<BRScopeBarButton>& button, const platform::Rect& anchor,
                                bool alternate) override;
    void closeAccessoryWindow(BRChartArea& area) override;
    // The least height at which every series of the tree is readable (a host may let the chart
    // scroll when it has less), announced after each layout pass that changed it.
    void areaTreeDidLayOut() override;
    int minimumReadableHeight() const { return m_minimumReadableHeight; }

signals:
    void minimumReadableHeightChanged(int height);

public:
    // The popover open from area's scope bar, or null.
    std::shared_ptr<BRScopeBarAccessoryWindowController> accessoryWindowController(const BRChartArea& area) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keeps the main area's frame equal to the bounds; lays out when it changed.
    void followBounds();
    BRChartDraggingInfo draggingInfo(const platform::DraggingInfo& info);
    platform::DragOperation draggingEntered(const platform::DraggingInfo& info) override;
    platform::DragOperation draggingUpdated(const platform::DraggingInfo& info) override;
    void draggingExited() override;
    bool prepareForDragOperation(const platform::DraggingInfo& info) override;
    bool performDragOperation(const platform::DraggingInfo& info) override;
    void concludeDragOperation(const platform::DraggingInfo& info) override;
    void draggingEnded() override;
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override;
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override;
    void accessoryWindowClosed(BRShapeWindowController& controller, bool outOfOrder);

    struct OpenAccessory {
        std::weak_ptr<BRChartArea> area;
        std::shared_ptr<BRScopeBarAccessoryWindowController> controller;
    };

    std::shared_ptr<BRChartPreferences> m_preferences;
    std::shared_ptr<BRChartMainArea> m_mainArea;
    BRChartSeriesButtonDelegate* m_seriesButtonDelegate = nullptr;
    platform::Point m_lastMouseDownPoint;
    BRChartDraggingInfo m_lastDraggingInfo; // of the drag over the view, for its end
    std::vector<OpenAccessory> m_accessories;
    int m_minimumReadableHeight = 0; // of the tree as last laid out
};
