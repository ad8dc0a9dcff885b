#pragma once

#include "BRFramework/BRDateRangeFormatter.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/presentation/panes/DashboardPeriods.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"
#include "src/presentation/panes/KesaDocumentVariableConfigurationMenu.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BRChartView;
class BRScopeBarButton;
class BRScopeBarView;
class BRStatusTextView;
class ChartViewManagementController;
class DashboardActivityTypeStrip;
class DashboardPerformanceViewController;
class DashboardStatusViewController;
class KesaData;
class QComboBox;
class QVBoxLayout;

// The dashboard: the training of a recent period compared with the period just before it. From top
// to bottom a scope bar (previous period, the period choice, next period), the shown and the
// compared period, the status tiles, the activity-level, pace and power bars, the chart setups'
// pop-up and a history chart of the period; to the right a strip of the used activity types that
// filters everything (at least one stays selected).
//
// Choices live in the document's dashboard settings: the period (a stored index outside the table
// gives five weeks), the deselected type ids, the tiles' keys and the chart's setups. Everything is
// recomputed from the document on each change; a change of the document's activities or of the
// type selection returns to the period ending today. "Now" comes from a function (the clock
// tests pin). Holds the document (shared); observes its activity list while it lives. Owns its
// view until the view is given a parent. Main thread only.
class DashboardViewController final : private platform::KeyValueObserver,
                                      private BRScopeBarDelegate,
                                      private KesaDocumentVariableConfigurationMenuDelegate {
public:
    using Now = std::function<platform::Date()>;

    explicit DashboardViewController(std::shared_ptr<KesaData> data, Now now = {});
    ~DashboardViewController() override;

    // The view, built with its content on first request.
    QWidget* view();
    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    const KesaDocumentDashboardPreferencesPtr& preferences() const { return m_preferences; }

    // Recomputes everything for the period ending on requested (nullopt: today, or the last period
    // with activities); edge is informational (0 back, 2 forward or after a change).
    void updateActivityInfoWithToDate(std::optional<platform::Date> requested, int edge, bool updatePerformanceBounds);
    // −1 previous period, 0 current, +1 next.
    void scrollStatusInfo(int direction);
    int currentIntervalDescriptionIndex() const { return m_intervalIndex; }
    void setCurrentIntervalDescriptionIndex(int index);
    // The type filter: the used types' ids without the stored deselected ones (all when that
    // leaves none). Setting a selection (empty means all) recomputes and stores it.
    QStringList selectedActivityTypeIds() const;
    void setSelectedActivityTypeIds(const QStringList& ids);
    QStringList usedActivityTypeIds() const { return m_usedTypeIds; }
    void updateChart();

    // State, for tests and pictures.
    const std::optional<platform::Date>& statusInfoToDate() const { return m_statusInfoToDate; }
    // The first day the shown-period line names.
    platform::Date shownStart() const { return m_shownStart; }
    bool previousEnabled() const { return m_previousEnabled; }
    bool nextEnabled() const { return m_nextEnabled; }
    QString shownPeriodText() const;
    QString comparisonPeriodText() const;
    DashboardStatusViewController* statusController() const { return m_statusController.get(); }
    DashboardPerformanceViewController* performanceViewController() const { return m_performance.get(); }
    const KesaDataStatusPropertiesPtr& shownProperties() const { return m_shown; }
    KesaDocumentVariableConfigurationMenu& configurationMenu() { return m_configurationMenu; }
    QComboBox* configurationsPopup() const { return m_popup; }
    BRChartView* chart() const { return m_chart; }
    DashboardActivityTypeStrip* typeStrip() const { return m_typeStrip.get(); }
    // The nine tiles of a new document.
    static QStringList defaultInfoKeys();

private:
    class View;
    void collectUsedActivityTypes();
    void buildView();
    void arrangeLayout();
    void setupStatusScopeBar();
    void setupTypeStrip();
    void setupConfigurationsPopup();
    DashboardPeriodCalendar periodCalendar() const;
    platform::PredicatePtr selectedActivityTypesPredicate() const;
    std::optional<platform::Date> newestActivityDate() const;
    bool hasActivityBefore(platform::Date date, const platform::PredicatePtr& typeFilter) const;
    void feedChart(platform::Date start, std::optional<platform::Date> end);

    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) override;
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, platform::Point, const QImage&) override {}
    void variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu&,
                                                                const std::optional<QString>& key) override;
    void variableConfigurationRequestsNewConfiguration(KesaDocumentVariableConfigurationMenu&) override {}
    void variableConfigurationRequestsEditConfigurationItem(KesaDocumentVariableConfigurationMenu&, const QString&,
                                                            const QString&, bool) override
    {
    }
    void variableConfigurationRequestsRemovalOfActiveConfiguration(KesaDocumentVariableConfigurationMenu&) override {}

    std::shared_ptr<KesaData> m_data;
    KesaDocumentDashboardPreferencesPtr m_preferences;
    Now m_now;
    KesaDataStatusSummaries m_summaries;
    platform::Calendar m_calendar;
    BRDateRangeFormatter m_dateRangeFormatter;
    int m_intervalIndex = kDefaultDashboardIntervalIndex;
    std::optional<platform::Date> m_statusInfoToDate;
    QStringList m_usedTypeIds;
    std::vector<KesaActivityTypePtr> m_usedTypes; // those with a type object, for the strip
    KesaDocumentVariableConfigurationMenu m_configurationMenu;
    std::shared_ptr<ChartViewManagementController> m_chartController;
    std::unique_ptr<DashboardStatusViewController> m_statusController;
    std::unique_ptr<DashboardPerformanceViewController> m_performance;
    KesaDataStatusPropertiesPtr m_shown;
    platform::Date m_shownStart;
    bool m_previousEnabled = false;
    bool m_nextEnabled = false;
    bool m_observingActivities = false;

    QPointer<QWidget> m_view;
    QPointer<BRScopeBarView> m_scopeBarView;
    std::shared_ptr<BRScopeBarButton> m_previousButton, m_intervalButton, m_nextButton;
    BRStatusTextView* m_currentIntervalText = nullptr;
    BRStatusTextView* m_lastIntervalText = nullptr;
    QComboBox* m_popup = nullptr;
    BRChartView* m_chart = nullptr;
    std::unique_ptr<DashboardActivityTypeStrip> m_typeStrip;
};
