#pragma once

#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/input/PopupMenu.h"
#include "src/presentation/panes/ChartViewManagementController.h"

#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

class BRChartView;
class QPushButton;
class ChartPaneEvents;
class ChartPaneSeriesPopovers;

// The chart pane: a view controller hosting one chart view and one chart manager. It gives the
// chart view its right-click menu (untargeted commands that travel the responder chain to the
// window controller owning the pane), forwards zoom commands and activity lists to the chart and
// the manager, and shows the centred add-series button when the manager asks for it (its press pops
// the add-series menu up under it). It answers the chart's series popovers: the zones editor or a
// ChartConfigurationItemViewController, as the manager decides, removing a series through the
// manager when a popover asks. The pane never
// changes a setting itself: the manager observes the chart settings the commands change.
//
// Its view is the chart view in a column that scrolls vertically once the pane is shorter than the
// least height at which every series stays readable (BRChartView::minimumReadableHeight), wrapped
// in a visual-effect view (BRVisualEffectViewController);
// effectiveBlendingMode is 1 (within the window) unless the creator sets another.
//
// Lifetime: the manager and the chart view live exactly as long as the pane (the view is deleted
// with the pane unless a parent took it; the manager's host is cleared first). Main thread only.
class ChartViewController : public BRVisualEffectViewController, public ChartViewManagementHost {
public:
    // The add-series button's size, centred over the chart.
    static constexpr int kAddSeriesButtonWidth = 140;
    static constexpr int kAddSeriesButtonHeight = 30;

    ChartViewController(std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
                        std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration,
                        std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
                        std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator,
                        ChartViewManagementMode mode, std::shared_ptr<KesaActivityTypes> activityTypes,
                        std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaSegments> segments);
    ~ChartViewController() override;

    // The chart view (loaded with the pane's view).
    BRChartView* chart();
    const std::shared_ptr<ChartViewManagementController>& chartManager() const { return m_manager; }
    int effectiveBlendingMode() const { return m_effectiveBlendingMode; }
    void setEffectiveBlendingMode(int mode) { m_effectiveBlendingMode = mode; }
    int effectiveVisualEffectsBlendingMode() const override { return m_effectiveBlendingMode; }

    // Rebuilds the chart for the activities (the manager sorts them).
    void showActivities(std::vector<std::shared_ptr<Activity>> activities);
    void zoomIn();
    void zoomOut();
    void zoomAll();
    bool canZoomIn();
    bool canZoomOut();
    bool canZoomAll();
    // Files the chart's present arrangement in the layout index (before a window gives it up).
    void saveLayout();

    // The right-click menu: zoom in, out, all, then (activity charts) the basis, quick statistics
    // and the subdivisions, then grid lines; items carry no target and no key equivalent. The
    // subdivision items show the "mi_radio" image as their on-state mark when the image exists.
    platform::PopupMenuPtr chartContextMenu() const;
    // The same menu with radio as the subdivision items' on-state image (none: the standard mark).
    platform::PopupMenuPtr contextMenuWithRadioImage(const QImage& radio) const;
    // The names of the commands the menu sends, in order (empty for a separator).
    static std::vector<QString> chartContextMenuCommands(ChartViewManagementMode mode);

    // The add-series button (null while none is shown).
    QPushButton* addSeriesButton() const;

    // ChartViewManagementHost.
    void showAddSeriesButton() override;
    void removeAddSeriesButton() override;
    bool isShowingAddSeriesButton() const override;
    void setSeriesButtonDelegateToManager(bool enabled) override;
    // Pops the add-series menu up under the add-series button (nothing while none is shown).
    void popUpAddSeriesMenu(const platform::PopupMenuPtr& menu) override;

protected:
    void loadView() override;

private:
    friend class ChartPaneEvents;
    // The menu with each item's enabled and checked state asked along the responder chain.
    platform::PopupMenuPtr validatedContextMenu() const;
    void showContextMenuAt(QPoint widgetPoint);
    void centreAddSeriesButton();

    std::shared_ptr<ChartViewManagementController> m_manager;
    QPointer<BRChartView> m_chart;
    QPointer<QPushButton> m_addSeriesButton;
    std::unique_ptr<ChartPaneEvents> m_events;
    std::unique_ptr<ChartPaneSeriesPopovers> m_seriesPopovers;
    int m_effectiveBlendingMode = 1;
};
