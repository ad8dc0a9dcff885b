/*
 * Builds the dashboard pane and keeps its chart, performance view, status tiles and period texts
 * on one chosen period and set of activity types. The view is created on first request, and its
 * resizes drive the layout. Paging, a new interval, a new type selection and changed activities
 * all go through updateActivityInfoWithToDate, which works out the shown and comparison periods,
 * summarises both and passes the results to the parts. The end day it settles on is kept as the
 * starting point for the next paging step and for redrawing the chart alone.
 */
#include "src/app/panes/DashboardViewController.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRChartView.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "BRFramework/widgets/BRStatusTextView.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/DashboardActivityTypeStrip.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/panes/DashboardPerformanceViewController.h"
#include "src/app/panes/DashboardStatusViewController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/presentation/panes/DashboardGeometry.h"

#include <QComboBox>
#include <QStyle>
#include <algorithm>

namespace dashboardview {

// Recognised by its address, not its text: the same array must be passed to addObserver and
// compared in observeValueForKeyPath.
inline constexpr char kActivitiesChangeContext[] = "kDashboardViewControllerActivitiesChangeContext";

QFont systemFont(double size, bool bold)
{
    QFont font;
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

// Left- and right-facing triangles, the scope bar's previous and next images.
QImage triangleImage(bool left)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The two shapes mirror each other about x = 8: the upright edge at 11 becomes 5, and the tip
    // at 4 becomes 12.
    const QPolygonF shape = left ? QPolygonF({QPointF(11, 3), QPointF(11, 13), QPointF(4, 8)})
                                 : QPolygonF({QPointF(5, 3), QPointF(5, 13), QPointF(12, 8)});
    painter.drawPolygon(shape);
    return image;
}

} // namespace dashboardview

// The root view: runs the layout on every size change.
class DashboardViewController::View final : public QWidget {
public:
    // Keeps a plain reference to the controller, whose destructor deletes this view, so the
    // reference does not outlive its target.
    explicit View(DashboardViewController& owner) : m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_owner.arrangeLayout();
    }

private:
    DashboardViewController& m_owner;
};

QStringList DashboardViewController::defaultInfoKeys()
{
    using K = KesaDataStatusKey;
    QStringList keys;
    // The tile grid fills column by column, so with three rows each run of three keys makes a
    // column: totals first, then durations, then distances. Changing the order moves the default
    // tiles.
    for (K key : {K::NumberOfActivities, K::TotalAscent, K::TotalCalories, K::TotalDuration, K::AverageDuration, K::MaxDuration,
                  K::TotalDistance, K::AverageDistance, K::MaxDistance})
        keys.append(statusKeyText(key));
    return keys;
}

// The other initialisers read m_data because data has been moved from. Without a clock function
// the system time is used; passing one lets the caller fix what counts as today. The stored
// interval index goes through dashboardIntervalIndex before it is used to pick an interval.
DashboardViewController::DashboardViewController(std::shared_ptr<KesaData> data, Now now)
    : m_data(std::move(data)), m_preferences(m_data->preferences()->dashboardPreferences()),
      m_now(now ? std::move(now) : Now([] { return platform::Date::now(); })), m_summaries(*m_data),
      m_calendar(currentCalendarWithCustomFirstWeekDay()), m_intervalIndex(dashboardIntervalIndex(m_preferences->intervalIndex())),
      m_configurationMenu(m_preferences->variableConfiguration(), this)
{
    m_chartController = ChartViewManagementController::create(m_preferences, m_preferences->variableConfiguration(), nullptr,
                                                              nullptr, nullptr, ChartViewManagementModeHistory);
    m_chartController->setActivityTypes(m_data->activityTypes());
    m_chartController->setSeriesConfigurable(false);
    m_chartController->setSeriesSupportZoom(false);
    m_chartController->setShowAxisUnitLabels(true);
    m_chartController->setAthlete(m_data->athlete());
    // The type strip and the selection are both built from these lists, so they are filled before
    // a view can be asked for.
    collectUsedActivityTypes();
    m_configurationMenu.setCanEditConfigurations(false);
}

DashboardViewController::~DashboardViewController()
{
    // The observer is added in buildView, so there is nothing to remove if the view was never
    // requested.
    if (m_observingActivities) m_data->removeObserver(this, QStringLiteral("activities"));
    if (m_scopeBarView) m_scopeBarView->bar().setDelegate(nullptr);
    // Lets go of the chart before the view that owns it is deleted.
    m_chartController->setChart(nullptr);
    m_typeStrip.reset();
    // The parts go before the root view. The tile controller sees that its widget has a parent and
    // leaves it for the root to delete.
    m_statusController.reset();
    m_performance.reset();
    // The pointer is null if the view was never built or is already gone, and deleting null does
    // nothing.
    delete m_view.data();
}

// The types of the document's activities: in the collection's order where the collection counts
// them, then any others the activities name (a document whose counts are not kept up), by id.
void DashboardViewController::collectUsedActivityTypes()
{
    const KesaActivityTypes& types = *m_data->activityTypes();
    for (const KesaActivityTypePtr& type : types.usedTypesInActivities(true, false)) {
        m_usedTypeIds.append(type->uniqueId());
        m_usedTypes.push_back(type);
    }
    QStringList others;
    for (const ActivityPtr& activity : m_data->activities())
        if (const QString& id = activity->activityTypeId(); !id.isEmpty() && !m_usedTypeIds.contains(id) && !others.contains(id))
            others.append(id);
    // Sorting makes the order independent of the order of the activities.
    others.sort();
    for (const QString& id : others) {
        // The id is kept even when no type is found for it, so its activities can still be
        // selected. The id list can therefore be longer than the type list, and the two must not
        // be indexed in parallel.
        m_usedTypeIds.append(id);
        if (const KesaActivityTypePtr type = types.activityTypeForId(id)) m_usedTypes.push_back(type);
    }
}

QWidget* DashboardViewController::view()
{
    // Built once; later calls return the same widget, which the controller still deletes.
    if (!m_view) buildView();
    return m_view;
}

void DashboardViewController::buildView()
{
    using namespace dashboardview;
    auto* root = new View(*this);
    // Set before the setup methods run, since they use m_view as the parent of their widgets.
    m_view = root;
    root->setMinimumSize(1, 1);

    m_performance = std::make_unique<DashboardPerformanceViewController>();
    m_performance->view()->setParent(root);
    m_data->addObserver(this, QStringLiteral("activities"), 0, kActivitiesChangeContext);
    // Remembers for the destructor that there is an observer to remove.
    m_observingActivities = true;

    setupTypeStrip();

    m_chart = new BRChartView(root);
    auto chartPreferences = m_chart->preferences();
    chartPreferences->setTransparentBackground(true);
    chartPreferences->setAllowsLayoutChanges(false);
    chartPreferences->setAreaDividerWidth(0);
    chartPreferences->setAllowsSelection(false);
    chartPreferences->setChartContentTopSpacing(18);
    chartPreferences->setGlassScopebar(false);
    // The chart controller draws into the main area of this chart view; the destructor undoes the
    // link.
    m_chartController->setChart(std::static_pointer_cast<BRChartMainArea>(m_chart->mainArea().sharedArea()));

    m_statusController = std::make_unique<DashboardStatusViewController>(m_preferences, dashboardgrid::kColumns, defaultInfoKeys());
    // With a parent set, the root owns the tile view and the tile controller no longer deletes it.
    m_statusController->view()->setParent(root);

    m_currentIntervalText = new BRStatusTextView(root);
    m_currentIntervalText->setTextFont(systemFont(16, true));
    m_currentIntervalText->setTextColor(platform::Color::calibratedWhite(0.1));
    m_currentIntervalText->setTextKern(0.8);
    m_lastIntervalText = new BRStatusTextView(root);
    m_lastIntervalText->setTextFont(systemFont(13, false));
    m_lastIntervalText->setTextColor(platform::Color::calibratedWhite(0.3));
    m_lastIntervalText->setTextKern(0.8);

    setupConfigurationsPopup();
    // No end day has been chosen yet, so this feeds the chart with an open-ended period; the
    // update below settles the day and feeds it again.
    updateChart();
    setupStatusScopeBar();
    // Has to follow the creation of the texts, tiles, performance view and scope bar, because it
    // fills them all. With no date requested it shows the newest period.
    updateActivityInfoWithToDate(std::nullopt, INT_MAX, true);
    // Resizes that arrive before the scope bar and popup exist are skipped by arrangeLayout, so
    // the layout is run once more when everything is in place.
    arrangeLayout();
}

void DashboardViewController::setupStatusScopeBar()
{
    m_scopeBarView = new BRScopeBarView(m_view);
    BRScopeBar& bar = m_scopeBarView->bar();
    bar.setTransparentBackground(true);
    bar.setCenterItems(true);
    bar.setDelegate(this);
    m_previousButton = bar.addButtonWithTitle(platform::localized(QStringLiteral("DB:Previous")), std::nullopt,
                                              dashboardview::triangleImage(true));
    m_intervalButton = bar.addButtonWithTitle(dashboardStatusIntervals()[size_t(m_intervalIndex)].name(), std::nullopt, QImage());
    m_nextButton = bar.addButtonWithTitle(platform::localized(QStringLiteral("DB:Next")), std::nullopt,
                                          dashboardview::triangleImage(false));
    m_nextButton->setImageAlignment(BRScopeBarItemAlignmentRight);
    auto menu = std::make_shared<platform::PopupMenu>();
    const auto intervals = dashboardStatusIntervals();
    // Menu items are in the order of the intervals, so an item's position is also its interval
    // index. BRScopeBarDidSelectPopupForButton relies on this to mark the current one.
    for (int i = 0; i < int(intervals.size()); ++i) {
        platform::PopupMenuItem item;
        item.title = intervals[size_t(i)].name();
        item.representedValue = i;
        item.action = [this, i] { setCurrentIntervalDescriptionIndex(i); };
        menu->items.push_back(std::move(item));
    }
    m_intervalButton->setMenu(menu);
    m_intervalButton->setSplitPopupButton(false);
    m_intervalButton->setPulldownButton(false);
    for (const auto& button : {m_previousButton, m_intervalButton, m_nextButton}) button->setSelectable(false);
    // These states are provisional while the view is being built; updateActivityInfoWithToDate
    // sets both buttons again afterwards.
    m_previousButton->setEnabled(m_previousEnabled);
    m_nextButton->setEnabled(m_nextEnabled);
    m_scopeBarView->show();
}

void DashboardViewController::setupTypeStrip()
{
    // The strip starts from the stored selection and reports each new one through the callback.
    // The callback uses this controller, which owns the strip and drops it in its destructor.
    m_typeStrip = std::make_unique<DashboardActivityTypeStrip>(m_usedTypes, selectedActivityTypeIds(),
                                                               [this](const QStringList& ids) { setSelectedActivityTypeIds(ids); });
    m_typeStrip->view()->setParent(m_view);
    m_typeStrip->view()->show();
}

void DashboardViewController::setupConfigurationsPopup()
{
    m_popup = new QComboBox(m_view);
    m_configurationMenu.setupConfigurationsMenu();
    // Added in the order of the configuration menu's items, so the row chosen in the popup can be
    // used as an index into them.
    for (const auto& item : m_configurationMenu.items()) m_popup->addItem(item.title, item.tag);
    if (m_configurationMenu.selectedIndex()) m_popup->setCurrentIndex(*m_configurationMenu.selectedIndex());
    // arrangeLayout reads the popup's width and height, so it must have its final size by then.
    m_popup->adjustSize();
    // Qt emits activated only for a choice made by the user, so setting the current row in code
    // does not trigger an action. Using the popup as context ends the connection with it.
    QObject::connect(m_popup, &QComboBox::activated, m_popup, [this](int index) {
        // The row is checked against the menu's present items, since it comes from the popup's own
        // copy of the list.
        if (index >= 0 && index < int(m_configurationMenu.items().size()))
            m_configurationMenu.performItem(m_configurationMenu.items()[size_t(index)]);
    });
}

void DashboardViewController::arrangeLayout()
{
    // The root view calls this on every resize, even in the middle of buildView; the scope bar and
    // the popup stand for a finished setup.
    if (!m_view || !m_scopeBarView || !m_popup) return;
    const double height = m_view->height(), width = m_view->width();
    DashboardLayoutInput input;
    input.bounds = platform::Rect(0, 0, width, height);
    input.popupSize = platform::Size{double(m_popup->width()), double(m_popup->height())};
    const dashboardlayout::Margins margins = dashboardlayout::marginsForHeight(height);
    // The bar's height depends on the room it gets, so it is measured first, with the width less
    // the type strip's room and the height less the padding at top and bottom.
    input.scopeBarHeight = m_scopeBarView->bar()
                               .sizeInFrame(platform::Rect(0, 0, width - dashboardlayout::kTypeStripRoom, height - 2 * margins.pad))
                               .height;
    input.typeStripScrollerWidth = DashboardActivityTypeStrip::scrollerWidth();
    const DashboardLayout l = dashboardlayout::arrange(input);
    // The layout is computed with y up; each frame is flipped against the full height of the root
    // view.
    m_chart->setGeometry(dashboardWidgetRect(l.chart, height));
    m_popup->setGeometry(dashboardWidgetRect(l.popup, height));
    m_performance->setFrame(dashboardWidgetRect(l.performance, height));
    m_scopeBarView->setGeometry(dashboardWidgetRect(l.scopeBar, height));
    m_currentIntervalText->setGeometry(dashboardWidgetRect(l.shownLine, height));
    m_lastIntervalText->setGeometry(dashboardWidgetRect(l.comparisonLine, height));
    // Also lays out the tiles inside the new frame, without animation.
    m_statusController->setFrame(dashboardWidgetRect(l.tiles, height));
    m_typeStrip->view()->setGeometry(dashboardWidgetRect(l.typeStrip, height));
}

DashboardPeriodCalendar DashboardViewController::periodCalendar() const
{
    // Made anew for each use, so that it takes in the current interval and the current time, even
    // when the day changes while the dashboard is open.
    return DashboardPeriodCalendar(m_calendar, dashboardStatusIntervals()[size_t(m_intervalIndex)], m_now());
}

// The preferences hold the types that are switched off, so a type the user has never touched
// counts as selected. The result follows the order of the used types.
QStringList DashboardViewController::selectedActivityTypeIds() const
{
    const platform::Value& stored = m_preferences->deselectedActivityTypeIds();
    // Stays empty when the stored value is neither a set nor an array; members that are not text
    // are skipped.
    QStringList deselected;
    if (stored.isSet() || stored.isArray())
        for (const platform::Value& id : stored.toArray())
            if (id.isString()) deselected.append(id.toString());
    QStringList selected;
    for (const QString& id : m_usedTypeIds)
        if (!deselected.contains(id)) selected.append(id);
    // With every type switched off, all of them are returned, so the dashboard never filters down
    // to no type at all.
    return selected.isEmpty() ? m_usedTypeIds : selected;
}

// Stores the complement of the selection: with A, B and C in use, choosing A and C stores B. An
// empty selection stores nothing as switched off, which means all types.
void DashboardViewController::setSelectedActivityTypeIds(const QStringList& ids)
{
    platform::ValueArray deselected;
    for (const QString& id : m_usedTypeIds)
        if (!ids.isEmpty() && !ids.contains(id)) deselected.emplace_back(id);
    // An unset value is written when nothing is switched off, rather than an empty set.
    m_preferences->setDeselectedActivityTypeIds(deselected.empty() ? platform::Value()
                                                                   : platform::Value::set(std::move(deselected)));
    // Goes back to the newest period and recomputes the performance bounds, because they depend on
    // the selected types.
    updateActivityInfoWithToDate(std::nullopt, 2, true);
}

platform::PredicatePtr DashboardViewController::selectedActivityTypesPredicate() const
{
    return dashboardfilters::selectedActivityTypesPredicate(selectedActivityTypeIds());
}

std::optional<platform::Date> DashboardViewController::newestActivityDate() const
{
    // Looks at activities of all types, selected or not, and skips those without a date. It stays
    // empty if none has one.
    std::optional<platform::Date> newest;
    for (const ActivityPtr& activity : m_data->activities())
        if (const auto date = activity->date(); date && (!newest || *date > *newest)) newest = date;
    return newest;
}

bool DashboardViewController::hasActivityBefore(platform::Date date, const platform::PredicatePtr& typeFilter) const
{
    const platform::PredicatePtr before = dashboardfilters::beforeDatePredicate(date, typeFilter);
    // Stops at the first match; only whether there is one matters, for the Previous button.
    return std::any_of(m_data->activities().begin(), m_data->activities().end(), [&](const ActivityPtr& a) {
        return before->evaluateWithObject(platform::Value(platform::ObjectPtr(a)));
    });
}

// Without a requested day the period ends where the calendar puts it, given the newest activity's
// date. The state is updated even if the view does not exist yet; the widgets are filled only once
// it does.
void DashboardViewController::updateActivityInfoWithToDate(std::optional<platform::Date> requested, int,
                                                           bool updatePerformanceBounds)
{
    const DashboardPeriodCalendar calendar = periodCalendar();
    const std::optional<platform::Date> end = calendar.adjustedEndDay(requested, newestActivityDate());
    // Kept because paging steps on from this day and updateChart redraws the period that ends on
    // it.
    m_statusInfoToDate = end;
    const platform::Date start = calendar.periodStart(end);
    // The comparison period is found from its end day, and its start by the same rule as that of
    // the shown period.
    const platform::Date comparisonEnd = calendar.comparisonEndDay(end);
    const platform::Date comparisonStart = calendar.periodStart(comparisonEnd);
    const platform::PredicatePtr types = selectedActivityTypesPredicate();

    // Summarised first, because the summary of the shown period takes it as the basis for
    // comparison.
    const KesaDataStatusPropertiesPtr comparison = m_summaries.activityStatusPropertiesWithFilter(
        dashboardfilters::periodPredicate(comparisonStart, calendar.dayAfter(comparisonEnd), types), false, nullptr);
    // feedChart keeps dates before this bound, so the day after is passed to include the whole
    // last day: an end of 31 May gives 1 June. Without an end day the period stays open.
    const std::optional<platform::Date> endBound = end ? std::optional(calendar.dayAfter(end)) : std::nullopt;
    m_shown = m_summaries.statusPropertiesWithFilter(dashboardfilters::periodPredicate(start, endBound, types), false, end,
                                                     comparison.get());

    // Without earlier activities the line starts at the period's oldest activity; with none at all
    // at the period's start.
    m_previousEnabled = hasActivityBefore(start, types);
    // Affects only the text and m_shownStart; the filters and the chart keep the true start of the
    // period.
    platform::Date shownStart = start;
    if (!m_previousEnabled)
        if (const KesaDataStatusEntry* oldest = m_shown->entry(KesaDataStatusKey::OldestActivityDate))
            shownStart = oldest->value.toDate();
    m_shownStart = shownStart;
    // Without a requested day the newest period is on show and there is nothing to page forward
    // to.
    m_nextEnabled = requested.has_value();

    if (m_view && m_currentIntervalText) {
        // An open period is shown as ending now.
        m_currentIntervalText->setText(platform::format(
            platform::localized(QStringLiteral("DB:Showing %@")),
            m_dateRangeFormatter.rangeStringFromDate(shownStart, end.value_or(m_now()), m_calendar)));
        m_lastIntervalText->setText(platform::format(
            platform::localized(QStringLiteral("DB:Comparing to %@")),
            m_dateRangeFormatter.rangeStringFromDate(comparisonStart, comparisonEnd, m_calendar)));
        m_statusController->setProperties(m_shown);
        // The bounds depend on the selected types but not on the period, so paging and interval
        // changes leave them as they are. They are set before the values measured against them.
        if (updatePerformanceBounds)
            m_performance->setBoundsProperties(m_summaries.performanceStatusPropertiesWithFilter(types, std::nullopt, nullptr));
        m_performance->setProperties(m_shown);
        feedChart(start, endBound);
        if (m_previousButton && m_scopeBarView) {
            m_previousButton->setEnabled(m_previousEnabled);
            m_nextButton->setEnabled(m_nextEnabled);
            m_scopeBarView->bar().updateButtons();
        }
    }
}

// Empty until buildView has created the line.
QString DashboardViewController::shownPeriodText() const { return m_currentIntervalText ? m_currentIntervalText->text() : QString(); }

QString DashboardViewController::comparisonPeriodText() const { return m_lastIntervalText ? m_lastIntervalText->text() : QString(); }

void DashboardViewController::feedChart(platform::Date start, std::optional<platform::Date> end)
{
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> history;
    // Keeps weights from the start day up to but not including the end; entries without a date are
    // dropped, and without an end there is no upper limit.
    for (const auto& item : m_data->athlete()->sortedWeightHistory())
        if (const auto& date = item->date(); date && *date >= start && (!end || *date < *end)) history.push_back(item);
    m_chartController->setAthleteHistory(std::move(history));
    const platform::PredicatePtr types = selectedActivityTypesPredicate();
    // Passes two lists: the activities of the selected types within the period, and those of the
    // selected types from all time.
    m_chartController->setupChartForActivities(
        m_summaries.activitiesMatching(dashboardfilters::periodPredicate(start, end, types)), m_summaries.activitiesMatching(types));
}

// Feeds the chart again for the period already on show, without new summaries; enough when only
// the chart's configuration has changed.
void DashboardViewController::updateChart()
{
    const DashboardPeriodCalendar calendar = periodCalendar();
    const platform::Date start = calendar.periodStart(m_statusInfoToDate);
    feedChart(start, m_statusInfoToDate ? std::optional(calendar.dayAfter(m_statusInfoToDate)) : std::nullopt);
}

// A negative direction goes to the earlier period, a positive one to the later, and zero back to
// the newest. Steps are counted from the end day of the last update.
void DashboardViewController::scrollStatusInfo(int direction)
{
    const DashboardPeriodCalendar calendar = periodCalendar();
    if (direction < 0) updateActivityInfoWithToDate(calendar.previousEndDay(m_statusInfoToDate), 0, false);
    else if (direction > 0) updateActivityInfoWithToDate(calendar.nextEndDay(m_statusInfoToDate), 2, false);
    else updateActivityInfoWithToDate(std::nullopt, INT_MAX, false);
}

void DashboardViewController::setCurrentIntervalDescriptionIndex(int index)
{
    index = dashboardIntervalIndex(index);
    m_preferences->setIntervalIndex(index);
    // Has to be set before the update below, because periodCalendar reads it to choose the
    // interval.
    m_intervalIndex = index;
    // The old end day belonged to the previous interval; the update starts again from the newest
    // period.
    m_statusInfoToDate.reset();
    updateActivityInfoWithToDate(std::nullopt, 2, false);
    if (m_intervalButton && m_scopeBarView) {
        m_intervalButton->setTitle(dashboardStatusIntervals()[size_t(index)].name());
        // The new title may be wider or narrower, so the bar is laid out again.
        m_scopeBarView->updateLayout();
    }
}

void DashboardViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                     const void* context)
{
    // Compares addresses, so changes observed under any other context are ignored.
    if (context != dashboardview::kActivitiesChangeContext) return;
    // Changed activities can alter the newest date and the bounds, so both are worked out again
    // and the view returns to the newest period.
    updateActivityInfoWithToDate(std::nullopt, 2, true);
}

void DashboardViewController::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button)
{
    // The null check keeps a missing button from matching a member that is still null. The
    // interval button is not handled here; its menu opens through the popup callback.
    if (button && button == m_previousButton.get()) scrollStatusInfo(-1);
    else if (button && button == m_nextButton.get()) scrollStatusInfo(1);
}

void DashboardViewController::BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton& button)
{
    if (m_scopeBarView) m_scopeBarView->popupMenuForButton(button, size_t(m_intervalIndex));
}

void DashboardViewController::variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu&,
                                                                                     const std::optional<QString>& key)
{
    // No key is stored as an empty string.
    m_preferences->variableConfiguration()->setActiveConfigurationKey(key.value_or(QString()));
    // The configuration affects what the chart draws, so the tiles and texts are not updated.
    updateChart();
}
