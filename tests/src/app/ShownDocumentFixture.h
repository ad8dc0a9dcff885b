#pragma once

// A shown document of the browse fixture's activities in a real window on the stepped clock, with the
// user's own ways into it (clicks in the list and the sidebar, a typed search, a menu bar item, a trim
// in the track editor) and one check that every display shows the document and the browser's
// selection as they are now. The window tests of several files build their tables of steps on it.
#include "AppTestSupport.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/BRMapMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/CommandActions.h"
#include "src/app/panes/AthleteHistoryTableViewController.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/commands/KesaCommandNames.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/units/Units.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"
#include "src/presentation/panes/TrackViewManagementController.h"
#include "support/SteppedClock.h"
#include "tests/scenes/BrowseFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace shownwindow {

using namespace apptest;

// Qt's messages while a test runs: the key-value layer reports unknown, read-only and null scalar
// keys there (other messages that name a key, such as a service's missing API key, are no fault here).
struct CapturedMessages {
    static inline QStringList lines;
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    CapturedMessages() { lines.clear(); }
    ~CapturedMessages() { qInstallMessageHandler(previous); }
    QStringList keyErrors() const
    {
        QStringList found;
        for (const QString& line : lines)
            if (line.contains(QStringLiteral("undefined key")) || line.contains(QStringLiteral("read-only key")) ||
                line.contains(QStringLiteral("scalar key")) || line.contains(QStringLiteral("selectedObjects")))
                found << line;
        return found;
    }
};

template <class T>
inline bool sameSet(std::vector<T> a, std::vector<T> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

inline bool contains(const std::vector<ActivityPtr>& list, const ActivityPtr& activity)
{
    return std::find(list.begin(), list.end(), activity) != list.end();
}

// A shown document of the browse fixture's activities, on the stepped clock.
struct ShownDocumentFixture : AppFixture {
    testsupport::SteppedClock clock;
    std::shared_ptr<KesaDocument> document;
    KesaWindowController* window = nullptr;

    // The browse fixture's activities (running, cycling, swimming in turn, with tracks and laps),
    // the first of them a rowing outing, the only one of its kind; and one without a track.
    // adjust: what a test changes in the document before it is written.
    void openDocument(int displayMode, const std::function<void(KesaData&)>& adjust = {})
    {
        const auto data = browsefixture::document(9, 60);
        data->activities()[0]->setActivityTypeId(QStringLiteral("Rowing"));
        ActivityPtr trackless = storetest::makeActivity(0, 7.4e8 + 86400.0 * 20);
        trackless->setLocation(QStringLiteral("Gym"));
        data->addActivitiesNotUndoable({trackless});
        for (const ActivityPtr& activity : data->activities()) activity->updateTrackFlags(); // as an import leaves them
        data->preferences()->setDisplayMode(displayMode);
        if (adjust) adjust(*data);
        data->resetActivityGroups();
        document = open(writePackage(path(QStringLiteral("current.kesalog4")), data), true);
        ASSERT_TRUE(document && document->controller());
        window = document->controller();
        window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        window->window()->resize(1400, 900);
        clock.advance(1.0);
        for (const QString& type : {QStringLiteral("Rowing"), QStringLiteral("Running"), QStringLiteral("Cycling")}) {
            const auto node = data->activityGroups()->groups()->findNodeOfType(ActivityGroupTypeAll, type);
            ASSERT_TRUE(node) << qPrintable(type);
            typeTitles.emplace_back(type, node->title());
        }
    }
    std::vector<std::pair<QString, QString>> typeTitles; // activity type id, its sidebar row's title
    std::shared_ptr<KesaData> data() const { return document->kesaData(); }
    ActivityPtr activityAt(const QString& location) const
    {
        for (const ActivityPtr& activity : data()->activities())
            if (activity->location() == location) return activity;
        return nullptr;
    }

    // A click on the activity's row of the list.
    void clickInList(const ActivityPtr& activity)
    {
        auto* list = static_cast<ActivityOutlineViewController*>(window->displayController(KesaWindowController::List));
        const platform::ValueArray& rows = list->contentController().arrangedObjects();
        const auto at =
            std::find_if(rows.begin(), rows.end(), [&](const platform::Value& v) { return v.toObject() == activity; });
        ASSERT_NE(at, rows.end());
        BROutlineView* outline = list->outlineView();
        const QModelIndex index = list->model()->index(int(at - rows.begin()), 0);
        outline->scrollTo(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(index).center());
        clock.advance(1.0);
    }
    // A click on the sidebar's row titled so; false when no row shows that title.
    bool clickSidebarRow(const QString& title)
    {
        ActivityGroupsViewController* sidebar = window->groupsViewController();
        BROutlineView* outline = sidebar->outline();
        const QModelIndex found = sidebarRow(title);
        if (!found.isValid()) return false;
        outline->scrollTo(found);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(found).center());
        clock.advance(1.0);
        return true;
    }
    QModelIndex sidebarRow(const QString& title) const
    {
        const QAbstractItemModel* model = window->groupsViewController()->model();
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (index.data().toString() == title) return index;
                pending.push_back(index);
            }
        }
        return {};
    }
    // The count the sidebar's row of the group shows; 0 when it shows no such row.
    int64_t sidebarCount(ActivityGroupType type, const QString& value) const
    {
        const auto node = data()->activityGroups()->groups()->findNodeOfType(type, value);
        return node ? node->usageCounter() : 0;
    }
    void typeSearch(const QString& text)
    {
        KesaSearchField* field = window->search().searchController()->searchField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
        clock.advance(1.0);
    }

    // The menu bar's item that sends the command, clicked in its open menu.
    void chooseFromMenuBar(const QString& command)
    {
        QMainWindow& main = *document->windowForSheet();
        for (QAction* title : main.menuBar()->actions()) {
            QMenu* menu = title->menu();
            if (!menu) continue;
            for (QAction* item : menu->actions()) {
                if (platform::CommandActions::commandOf(item) != command) continue;
                menu->popup(main.mapToGlobal(QPoint(0, 0)));
                ASSERT_TRUE(item->isEnabled()) << qPrintable(command);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                main.activateWindow(); // the offscreen platform leaves no window active after a popup
                clock.advance(1.0);
                return;
            }
        }
        FAIL() << "no menu item sends " << qPrintable(command);
    }
    // In the open track editor: a click on the row of the point, then Trim ▸ Trim After.
    void trimAfterPoint(int point)
    {
        TrackEditorViewController* editor = window->trackEditorController();
        ASSERT_TRUE(editor && editor->view()->isVisible());
        BROutlineView* outline = editor->outlineView();
        const QModelIndex row = editor->model()->index(point, 0);
        outline->scrollTo(row);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(row).center());
        // The trim button's menu runs until an item is chosen: chosen from within it.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QAction* trimAfter = menu->actions().value(1);
            ASSERT_TRUE(trimAfter && trimAfter->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(trimAfter).center());
        });
        QTest::mouseClick(editor->trimButton(), Qt::LeftButton);
        clock.advance(1.0);
    }

    // Every display against the document and the browser's selection as they are now.
    void expectShowsTheDocument(const std::string& step)
    {
        SCOPED_TRACE(step);
        const std::vector<ActivityPtr>& activities = data()->activities();
        const std::vector<ActivityPtr> selection = window->browsing().currentActivitySelection();
        const std::vector<ActivityPtr> listed = window->browsing().currentActivityCollection();
        for (const ActivityPtr& selected : selection) {
            EXPECT_TRUE(contains(activities, selected)) << "a selected activity the document no longer holds";
            EXPECT_TRUE(contains(listed, selected)) << "a selected activity the browser does not list";
        }
        // Menus: the window's selection order and current activity are the browser's.
        EXPECT_FALSE(window->context().selectionOrder.didChange(selection));
        const KesaWindowCommands::State state = window->commands().state();
        EXPECT_EQ(state.hasCurrentActivity, !selection.empty());
        EXPECT_EQ(state.selectionCount, int(selection.size()));

        // Chart: the handed-on activities; series exactly when one of them has a track to chart.
        const std::vector<ActivityPtr> handed =
            KesaSelectionOrder::handedOn(selection, preferences.maximumNumberOfActivitiesInChartAndTrack());
        const auto& chart = *window->chartViewController()->chartManager();
        EXPECT_TRUE(sameSet(chart.currentActivities(), handed));
        const bool chartable = std::any_of(handed.begin(), handed.end(),
                                           [](const ActivityPtr& a) { return a->hasTrackFlag(TrackFlagCoordinates); });
        EXPECT_EQ(!chart.chart()->data().empty(), chartable);

        // Map: one line per handed-on activity with coordinates, drawn from its track as it is now,
        // and markers only on those lines.
        std::vector<ActivityPtr> mapped;
        for (const ActivityPtr& activity : handed)
            if (activity->hasTrackFlag(TrackFlagCoordinates)) mapped.push_back(activity);
        const TrackViewManagementController& map = window->trackViewController()->controller();
        EXPECT_TRUE(sameSet(map.allDisplayedActivities(), mapped));
        EXPECT_EQ(map.mapController()->trackControllers().size(), mapped.size());
        for (const ActivityPtr& activity : mapped) {
            const auto* info = map.infoForActivity(activity.get());
            ASSERT_TRUE(info);
            EXPECT_EQ(info->track->size(),
                      TrackViewManagementController::convertedTrackFromActivityTrack(*activity)->size())
                << "the line is the track as it is now";
            EXPECT_EQ(info->track, info->trackController->track());
            // Markers (laps, start and finish, arrows) stand on that line, none left from before.
            const BRMapTrack& line = *info->track;
            for (const auto& marker : info->trackController->markerController()->markers()) {
                BRMapCoordinatePtr at;
                if (auto* point = dynamic_cast<BRMapCoordinateMarker*>(marker.get()))
                    at = point->coordinate();
                else if (auto* bubble = dynamic_cast<BRMapMultilineMetricMarker*>(marker.get()))
                    at = bubble->coordinate();
                if (at) { EXPECT_NE(std::find(line.begin(), line.end(), at), line.end()) << "a marker off the line"; }
            }
        }

        // Status strip: the summary of what the window lists and selects now.
        const KesaDataStatusSummaries summaries(*data());
        const auto verbosity = data()->preferences()->statusMessageVerbosity();
        EXPECT_EQ(window->panes().statusText(),
                  selection.size() < 2
                      ? summaries.activityStatusMessageWithFilter(window->browsing().filterPredicate(), verbosity)
                      : summaries.activityStatusMessageWithActivities(selection, verbosity));

        // Sidebar: a row for each kind of activity the document holds, counting them, and none for
        // another; All counts every activity.
        for (const auto& [type, title] : typeTitles) {
            const auto held = std::count_if(activities.begin(), activities.end(),
                                            [&](const ActivityPtr& a) { return a->activityTypeId() == type; });
            EXPECT_EQ(sidebarRow(title).isValid(), held > 0) << qPrintable(title);
            EXPECT_EQ(sidebarCount(ActivityGroupTypeAll, type), held) << qPrintable(title);
        }
        EXPECT_EQ(sidebarCount(ActivityGroupTypeAll, QStringLiteral("all")), int64_t(activities.size()));

        // The sidebar's badges: the all-activities group totals the document's distances and durations.
        const auto all =
            data()->activityGroups()->groups()->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("all"));
        ASSERT_TRUE(all);
        double distance = 0, duration = 0;
        for (const ActivityPtr& activity : activities) {
            distance += activity->distance().value_or(0);
            duration += activity->duration().value_or(0);
        }
        EXPECT_NEAR(all->usageDistance(), distance, 1e-6 * distance);
        EXPECT_NEAR(all->usageDuration(), duration, 1e-6 * duration);

        // The edited mark: the window shows what the document holds unsaved.
        EXPECT_EQ(document->windowForSheet()->isWindowModified(), document->isDocumentEdited());
    }
};

} // namespace shownwindow
