// The places where later pieces of the window join: the groups sidebar and the search field, the
// panes' switches, focus mode and the dashboard, the empty-document panel, the status texts, the
// toolbar and the popovers. Until each comes its hook does nothing, or the least that keeps the
// window usable (noted at each).
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/KesaWindowController.h"
#include "src/app/KesaWindowLayout.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

// Automatic chart hiding comes with the pane switches: the completion runs at once.
void KesaWindowController::autoToggleChart(bool, std::function<void(bool)> completion)
{
    if (completion) completion(false);
}

// The toolbar's switches come with the toolbar.
void KesaWindowController::reflectWindowFeaturesAvailability() {}
void KesaWindowController::applyWindowFeaturesSettings() {}

// The dashboard comes with its own work.
void KesaWindowController::makeDashboardVisible(bool, bool) {}

// The empty-document panel and its progress come with the import work. Until then, a window built
// for an empty document shows its panes as the settings say once activities arrive.
void KesaWindowController::showContent(bool hasContent, bool mayCreate)
{
    updateEmptyDocumentOverlay(hasContent, mayCreate);
    if (mayCreate) m_builtEmpty = !hasContent;
    if (!hasContent || !m_builtEmpty || !m_multiSplitView) return;
    m_builtEmpty = false;
    QStringList reveal;
    if (m_documentPreferences->showSidebar() && m_multiSplitView->isAreaHidden(KesaWindowLayout::sidebar))
        reveal << KesaWindowLayout::sidebar;
    if (m_documentPreferences->showActivities() && m_multiSplitView->isAreaHidden(KesaWindowLayout::collection))
        reveal << KesaWindowLayout::collection;
    if (m_documentPreferences->showChart() && m_multiSplitView->isAreaHidden(KesaWindowLayout::chart)) reveal << KesaWindowLayout::chart;
    if (!reveal.isEmpty() && !m_multiSplitView->isAnimatingAreas()) m_multiSplitView->revealAreasWithNames(reveal, kContentRevealDuration, {});
}
void KesaWindowController::setProgressHidden(bool hidden)
{
    if (m_groupsViewController) m_groupsViewController->setProgressHidden(hidden);
}

void KesaWindowController::showLastImported()
{
    if (m_groupsViewController) m_groupsViewController->selectLastImported();
}

// The map's filter requests select the region groups of its activities, keeping the sidebar's
// other groups (a missing list of divisions or cities is none).
void KesaWindowController::selectRegionGroups(const RegionGroupValues& values)
{
    if (!m_groupsViewController) return;
    const auto list = [](const QSet<QString>& set) { return QStringList(set.begin(), set.end()); };
    m_groupsViewController->selectRegionGroups(list(values.countries), values.divisions ? list(*values.divisions) : QStringList(),
                                               values.cities ? list(*values.cities) : QStringList(), true);
}

// Popovers and the segment editor come with their own work.
void KesaWindowController::notifyActivityControllersToClose() {}
void KesaWindowController::editSegmentWithId(const QString&, const BRMapCoordinatePtr&) {}
void KesaWindowController::closeStickyDetailWindow() {}

// The status summaries come with their own work: until then the strip counts the listed activities.
void KesaWindowController::updateStatusAnimated(bool animated, const platform::PredicatePtr&)
{
    const int64_t count = m_currentDisplayController ? int64_t(m_currentDisplayController->currentObjectCollection().size())
                                                     : m_data->countOfActivities();
    m_statusText = count == 1 ? platform::localized(QStringLiteral("WINDOW:STATUS:One Activity"))
                              : platform::format(platform::localized(QStringLiteral("WINDOW:STATUS:N Activities")), (long)count);
    ++m_paneUpdates.status;
    if (m_statusViewController) m_statusViewController->setStatus(m_statusText, animated);
}

void KesaWindowController::updateStatusAnimated(bool animated)
{
    updateStatusAnimated(animated, filterPredicate());
}

// The panes' switches (with the crossed enabling, the map and chart brought up to date first and
// revealed 0.1 s later) come with the toolbar work; until then a setting shows or hides its area.
void KesaWindowController::updateVisibiltyForWindowFeature(int feature)
{
    if (!m_multiSplitView) return;
    if (feature == 0) {
        const bool hidden = m_multiSplitView->isAreaHidden(KesaWindowLayout::sidebar);
        if (m_documentPreferences->showSidebar() && hidden) m_multiSplitView->revealAreaNamed(KesaWindowLayout::sidebar);
        else if (!m_documentPreferences->showSidebar() && !hidden) m_multiSplitView->hideAreaNamed(KesaWindowLayout::sidebar);
        reflectWindowFeaturesAvailability();
        return;
    }
    const KesaDocumentPreferences& settings = *m_documentPreferences;
    const QString area = feature == 1 ? KesaWindowLayout::collection : feature == 2 ? KesaWindowLayout::track : KesaWindowLayout::chart;
    const bool on = feature == 1 ? settings.showActivities() : feature == 2 ? settings.showTrack() : settings.showChart();
    if (on) {
        const auto shown = KesaSelectionOrder::handedOn(currentActivitySelection(), m_appPreferences->maximumNumberOfActivitiesInChartAndTrack());
        if (feature == 2) updateChartAndTrackForActivities(shown, false, true);
        if (feature == 3) updateChartAndTrackForActivities(shown, true, false);
        m_multiSplitView->revealAreaNamed(area);
    } else if (!m_multiSplitView->isAreaHidden(area)) {
        m_multiSplitView->hideAreaNamed(area);
    }
    reflectWindowFeaturesAvailability();
}
