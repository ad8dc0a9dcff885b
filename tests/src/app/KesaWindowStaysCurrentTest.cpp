// Whatever changes the document or the filter, every display of the window shows the document and
// the browser's selection as they are after the change: chart, map, status strip, sidebar, menus
// and the edited mark, each checked against the document, never against the step before.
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

using namespace apptest;

namespace {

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
bool sameSet(std::vector<T> a, std::vector<T> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool contains(const std::vector<ActivityPtr>& list, const ActivityPtr& activity)
{
    return std::find(list.begin(), list.end(), activity) != list.end();
}

} // namespace

// A shown document of the browse fixture's activities, on the stepped clock.
struct KesaWindowStaysCurrentTest : AppFixture {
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

TEST_F(KesaWindowStaysCurrentTest, EveryDisplayFollowsTheDocumentWhateverChangedIt)
{
    CapturedMessages messages;
    openDocument(KesaWindowController::List);
    const ActivityPtr rowing = data()->activities()[0];
    const ActivityPtr second = data()->activities()[1];
    const ActivityPtr trackless = activityAt(QStringLiteral("Gym"));
    ASSERT_TRUE(trackless);
    AppPreferences& shared = AppPreferences::sharedPreferences();
    const int64_t units = shared.unitOptions();

    struct Row {
        const char* step;
        std::function<void()> action;
        bool edited; // what the document holds unsaved afterwards
    };
    const Row rows[] = {
        {"select the rowing outing", [&] { clickInList(rowing); }, false},
        {"delete the selected activity",
         [&] {
             ASSERT_TRUE(window->performCommand({QStringLiteral("delete"), {}})); // Edit ▸ Delete
             clock.advance(1.0);
         },
         true},
        {"undo the delete",
         [&] {
             document->undoManager().undo(); // Edit ▸ Undo
             clock.advance(1.0);
         },
         false},
        {"select it again", [&] { clickInList(rowing); }, false},
        {"filter it out by a search", [&] { typeSearch(QStringLiteral("Loop 2")); }, false},
        {"clear the search and select it",
         [&] {
             typeSearch(QString());
             clickInList(rowing);
         },
         false},
        {"filter it out by a sidebar group",
         [&] {
             ASSERT_TRUE(clickSidebarRow(typeTitles[2].second)); // cycling: the rowing outing leaves
         },
         false},
        {"back to all and select the second",
         [&] {
             ASSERT_TRUE(clickSidebarRow(platform::localized(QStringLiteral("GRP:All"))));
             clickInList(second);
         },
         false},
        {"trim in the track editor and close it",
         [&] {
             const size_t points = second->track()->size();
             chooseFromMenuBar(QStringLiteral("showActivityTrackData")); // View ▸ Edit Track Data
             trimAfterPoint(int(points / 3));
             ASSERT_EQ(second->track()->size(), points / 3 + 1);
             auto* close =
                 window->trackEditorController()->view()->findChild<QPushButton*>(QStringLiteral("closeButton"));
             ASSERT_TRUE(close);
             QTest::mouseClick(close, Qt::LeftButton);
             clock.advance(1.0);
             ASSERT_FALSE(document->kesaData()->preferences()->editingTrackData());
         },
         true},
        {"import while one is selected",
         [&] {
             data()->addActivitiesUndoable({storetest::makeActivity(30, 7.4e8 + 86400.0 * 40)});
             clock.advance(1.0);
         },
         true},
        {"change units",
         [&] {
             shared.setUnitOptions(units == kUnitOptionsAllMetric ? 0 : kUnitOptionsAllMetric);
             clock.advance(1.0);
         },
         true},
        {"receive an activity by peer exchange",
         [&] {
             // The exchange stores what came and saves at once, in one turn.
             ActivityPtr received = storetest::makeActivity(25, 7.4e8 + 86400.0 * 50);
             bool saved = false;
             data()->addActivitiesFromNetworkSync({received});
             document->saveDocument([&](const platform::Error& error) { saved = !error.isSet(); });
             ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));
             clock.advance(1.0);
         },
         false},
        {"select an activity without a track", [&] { clickInList(trackless); }, false},
    };
    for (const Row& row : rows) {
        row.action();
        expectShowsTheDocument(row.step);
        EXPECT_EQ(document->isDocumentEdited(), row.edited) << row.step;
        if (HasFatalFailure()) break;
    }
    shared.setUnitOptions(units);
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

// A search typed into the toolbar's field filters whichever display shows: tiles, list, calendar
// and the segments outline, whose rows are the passes of the listed activities only.
TEST_F(KesaWindowStaysCurrentTest, ASearchFiltersEveryDisplayModeTheSegmentsIncluded)
{
    openDocument(KesaWindowController::Tiles);
    browsefixture::addSegmentPasses(*data(), 3, 2);
    typeSearch(QStringLiteral("Loop 3"));
    const ActivityPtr loop3 = activityAt(QStringLiteral("Loop 3"));
    for (int mode : {KesaWindowController::Tiles, KesaWindowController::List, KesaWindowController::Calendar,
                     KesaWindowController::Segments}) {
        SCOPED_TRACE(mode);
        data()->preferences()->setDisplayMode(mode);
        clock.advance(1.0);
        ASSERT_EQ(window->browsing().currentActivityDisplayController(), window->displayController(mode));
        EXPECT_EQ(window->browsing().currentActivityCollection(), std::vector<ActivityPtr>{loop3});
    }
    auto* segments =
        static_cast<SegmentOutlineViewController*>(window->displayController(KesaWindowController::Segments));
    ASSERT_FALSE(segments->rootNode()->items().empty());
    for (const auto& segment : segments->rootNode()->items()) {
        ASSERT_FALSE(segment->items().empty());
        for (const auto& pass : segment->items()) EXPECT_EQ(pass->activity(), loop3);
    }
}

// The sidebar's distance badges follow an edit of an activity at once: the outline draws again in
// the turn that closes the edit, not at the next change of the activity list.
TEST_F(KesaWindowStaysCurrentTest, TheSidebarDrawsItsBadgesAgainAfterAnEdit)
{
    openDocument(KesaWindowController::List);
    preferences.setSidebarBadgeOption(1); // distances
    clock.advance(1.0);
    QWidget* sidebar = window->groupsViewController()->outline()->viewport();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    sidebar->installEventFilter(&counter);
    const ActivityPtr activity = data()->activities()[1];
    for (const auto& [step, edit] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"an edit", [&] { activity->setDistance(activity->distance().value_or(0) + 5000.0); }},
             {"its undo", [&] { document->undoManager().undo(); }}}) {
        SCOPED_TRACE(step);
        clock.advance(1.0);
        counter.paints = 0;
        edit();
        clock.advance(1.0);
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << "the badges drawn again";
    }
}

// Each kind of change a user makes, taken back with Ctrl+Z and made again with Ctrl+Shift+Z on the
// window: the document is as it was (then as changed), the window's displays and the editor left
// open show it, and the edited mark follows the undo manager back to the saved state and forth.
TEST_F(KesaWindowStaysCurrentTest, UndoAndRedoOfEachKindOfChangeLeaveEveryDisplayTrue)
{
    CapturedMessages messages;
    const auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    openDocument(KesaWindowController::List, [&](KesaData& fixture) {
        fixture.equipment()->addEquipment(shoes); // an item nobody uses yet
    });
    QMainWindow& main = *document->windowForSheet();
    const auto& all = data()->activities();
    const auto mapped = std::find_if(all.begin() + 1, all.end(),
                                     [](const ActivityPtr& a) { return a->hasTrackFlag(TrackFlagCoordinates); });
    ASSERT_NE(mapped, all.end());
    const ActivityPtr ride = *mapped;
    BRMapView* map = window->trackViewController()->mapView();
    map->preferences()->setAnimateZoomToTrack(false);
    const auto backToWindow = [&] {
        main.activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &main; }));
    };
    // Keys go where the user's focus is in the window, never into a text field (which undoes its own typing).
    const auto keyOnWindow = [&](int key, Qt::KeyboardModifiers modifiers) {
        QWidget* focus = main.focusWidget();
        if (!focus || qobject_cast<QLineEdit*>(focus)) focus = &main;
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
    };
    const auto userBubbles = [&]() -> std::vector<std::shared_ptr<BRMarker>> {
        const auto* info = window->trackViewController()->controller().infoForActivity(ride.get());
        if (!info) return {};
        const auto it = info->markerInfo.find(kTrackViewControllerMarkerInfoTypeUserMarkerKey);
        return it == info->markerInfo.end() ? std::vector<std::shared_ptr<BRMarker>>() : it->second;
    };
    // The middle of where the ride's first user marker takes the pointer.
    const auto onBubble = [&]() -> QPoint {
        const auto bubbles = userBubbles();
        if (bubbles.empty()) return {};
        QRect hits;
        for (int y = 0; y < map->height(); y += 2)
            for (int x = 0; x < map->width(); x += 2)
                if (bubbles.front()->isPointInTransformedFrame({double(x), double(map->height() - y)}))
                    hits |= QRect(x, y, 1, 1);
        return hits.center();
    };
    const auto markerPopoverTitle = []() -> QLineEdit* {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* field = qobject_cast<QLineEdit*>(widget);
                field && field->isVisible() && field->parentWidget() &&
                field->parentWidget()->objectName() == QStringLiteral("TrackPointMarkerDetails"))
                return field;
        return nullptr;
    };
    const QString folder = path(QStringLiteral("synced"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")),
                            folder + QStringLiteral("/run.gpx")));

    struct Row {
        const char* step;
        QString undoName;
        std::function<void()> prepare;       // opens what the change needs; saved before the change
        std::function<void()> change;        // as the user makes it
        std::function<QString()> inDocument; // what the change changed, read from the document
        std::function<QString()> shown;      // the same, read from the window or the editor left open
    };
    const Row rows[] = {
        {"a sync of a folder", QStringLiteral("Sync"),
         [&] {
             for (const KesaSyncItemPtr& item : data()->preferences()->syncPreferences()->items())
                 item->setActive(false);
             const KesaSyncItemPtr item =
                 data()->preferences()->syncPreferences()->itemForType(KesaSyncItemTypeUserFolder);
             item->setActive(true);
             item->setInfo(platform::Value(platform::ValueDictionary{
                 {kKesaSyncItemURLsInfoKey,
                  platform::Value(platform::ValueArray{platform::Value(platform::URL::fileURLWithPath(folder))})}}));
         },
         [&] {
             keyOnWindow(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier); // Sync All
             ASSERT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
             // The result sheet is closed by its button, as a user does.
             if (QWidget* sheet = QApplication::activeWindow(); sheet && sheet != &main) {
                 for (QPushButton* button : sheet->findChildren<QPushButton*>())
                     if (button->isVisible() && button->isDefault()) QTest::mouseClick(button, Qt::LeftButton);
                 ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isVisible(); }));
             }
             backToWindow();
             clock.advance(1.0);
         },
         [&] { return QString::number(data()->countOfActivities()); },
         [&] { return QString::number(sidebarCount(ActivityGroupTypeAll, QStringLiteral("all"))); }},

        {"a marker's title typed in its popover", QStringLiteral("Change Marker"),
         [&] {
             clickInList(ride);
             ride->addTrackMarkerAtTrackIndex(20);
             clock.advance(3.0);
             ASSERT_EQ(userBubbles().size(), 1u);
         },
         [&] {
             const QPoint at = onBubble();
             ASSERT_FALSE(at.isNull());
             QTest::mouseMove(map, at);
             QTest::mouseClick(map, Qt::LeftButton, {}, at);
             QTest::mouseDClick(map, Qt::LeftButton, {}, at);
             QTest::mouseRelease(map, Qt::LeftButton, {}, at);
             clock.advance(1.0);
             QLineEdit* title = markerPopoverTitle();
             ASSERT_TRUE(title);
             title->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(title, QStringLiteral("Bridge"));
             QTest::keyClick(title, Qt::Key_Return);
             QTest::keyClick(title, Qt::Key_Escape); // closes the popover
             clock.advance(1.0);
             ASSERT_FALSE(markerPopoverTitle());
             map->setFocus(Qt::MouseFocusReason);
         },
         [&] { return ride->markers().empty() ? QString() : ride->markers().front()->title(); },
         [&] {
             const auto bubbles = userBubbles();
             const auto* bubble =
                 bubbles.empty() ? nullptr : dynamic_cast<BRMapPagingMultilineMetricMarker*>(bubbles.front().get());
             return bubble ? bubble->heading() : QString();
         }},

        {"a marker dragged off the map", QStringLiteral("Remove Marker"), [] {},
         [&] {
             const QPoint at = onBubble();
             ASSERT_FALSE(at.isNull());
             QTest::mousePress(map, Qt::LeftButton, {}, at);
             for (int step = 1; step <= 10; ++step) QTest::mouseMove(map, at + QPoint(0, 15 * step));
             QTest::mouseRelease(map, Qt::LeftButton, {}, at + QPoint(0, 150));
             clock.advance(1.0);
         },
         [&] { return QString::number(ride->markers().size()); },
         [&] { return QString::number(userBubbles().size()); }},

        {"a trim in the track editor", QStringLiteral("Trim Track"),
         [&] {
             chooseFromMenuBar(KesaCommandNames::showActivityTrackData);
             backToWindow();
             ASSERT_TRUE(window->trackEditorController());
             ASSERT_EQ(window->trackEditorController()->activity(), ride);
         },
         [&] {
             trimAfterPoint(10);
             backToWindow();
         },
         [&] { return QString::number(ride->track() ? ride->track()->size() : 0); },
         [&] { return QString::number(window->trackEditorController()->model()->rowCount()); }},

        {"a log entry", QString(),
         [&] {
             chooseFromMenuBar(KesaCommandNames::showActivityTrackData); // the editor closes
             backToWindow();
             chooseFromMenuBar(QStringLiteral("showKesaAthleteLog"));
             ASSERT_TRUE(document->summaryWindowController());
             backToWindow();
             window->groupsViewController()->outline()->setFocus(Qt::MouseFocusReason);
         },
         [&] {
             auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
             entry->setDate(platform::Date::now()); // inside the log table's period
             entry->setWeight(71.5);
             data()->athlete()->addNewItem(entry); // what the new entry sheet's OK does
             clock.advance(1.0);
         },
         [&] { return QString::number(data()->athlete()->weightHistory().size()); },
         [&] {
             return QString::number(
                 document->summaryWindowController()->historyTableViewController()->historyModel()->rowCount());
         }},

        {"an equipment item given to the ride", QString(),
         [&] {
             backToWindow();
             chooseFromMenuBar(QStringLiteral("toggleKesaEquipment"));
             ASSERT_TRUE(document->equipmentController());
             backToWindow();
             clickInList(ride);
         },
         [&] {
             KesaEquipment::toggleEquipmentId(shoes->uniqueId(), {ride}); // Activity ▸ Equipment ▸ Shoes
             clock.advance(1.0);
         },
         [&] {
             const auto& all = data()->activities();
             return QString::number(std::count_if(all.begin(), all.end(), [&](const ActivityPtr& a) {
                 return a->equipmentIds().value_or(QStringList()).contains(shoes->uniqueId());
             }));
         },
         [&] { return QString::number(sidebarCount(ActivityGroupTypeEquipment, QStringLiteral("Shoes"))); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        row.prepare();
        if (HasFatalFailure()) break;
        bool saved = false;
        document->saveDocument([&](const platform::Error& error) { saved = !error.isSet(); });
        ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));
        clock.advance(1.0);
        ASSERT_FALSE(main.isWindowModified());

        const QString before = row.inDocument();
        row.change();
        if (HasFatalFailure()) break;
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
        const QString after = row.inDocument();
        ASSERT_NE(after, before) << "the change changed nothing";
        EXPECT_EQ(row.shown(), after);
        if (!row.undoName.isEmpty()) { EXPECT_EQ(document->undoManager().undoActionName(), row.undoName); }
        EXPECT_TRUE(main.isWindowModified());

        keyOnWindow(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(row.inDocument(), before) << "undone";
        EXPECT_EQ(row.shown(), before) << "undone";
        expectShowsTheDocument(std::string(row.step) + ", undone");
        EXPECT_FALSE(main.isWindowModified()) << "back at the saved state";

        keyOnWindow(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(row.inDocument(), after) << "redone";
        EXPECT_EQ(row.shown(), after) << "redone";
        expectShowsTheDocument(std::string(row.step) + ", redone");
        EXPECT_TRUE(main.isWindowModified());
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}
