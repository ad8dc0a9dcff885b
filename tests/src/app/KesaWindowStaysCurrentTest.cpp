// Whatever changes the document or the filter, every display of the window shows the document and
// the browser's selection as they are after the change: chart, map, status strip, sidebar, menus
// and the edited mark, each checked against the document, never against the step before.
#include "ShownDocumentFixture.h"

#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"

using namespace apptest;
using KesaWindowStaysCurrentTest = shownwindow::ShownDocumentFixture;

// The steps run in order on one open document, and each starts from what the step before left
// behind: the undo needs the delete, and clearing the search needs the search. A new step
// therefore has to fit the selection, the filter and the unsaved state at its place in the table.
TEST_F(KesaWindowStaysCurrentTest, EveryDisplayFollowsTheDocumentWhateverChangedIt)
{
    // Starts capturing before the document opens, so that key errors reported while the window is
    // being built count in the check at the end.
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    // Activities are held by pointer, not looked up by index at each step, because the delete and
    // the imports change the list while the table runs.
    const ActivityPtr rowing = data()->activities()[0];
    const ActivityPtr second = data()->activities()[1];
    const ActivityPtr trackless = activityAt(QStringLiteral("Gym"));
    ASSERT_TRUE(trackless);
    AppPreferences& shared = AppPreferences::sharedPreferences();
    // The shared preferences outlive this test, so the value found here is put back after the
    // loop.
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
             // Nothing was saved since the delete, so taking it back returns the document to its
             // saved state and the row expects no edited mark.
             document->undoManager().undo(); // Edit ▸ Undo
             clock.advance(1.0);
         },
         false},
        {"select it again", [&] { clickInList(rowing); }, false},
        {"filter it out by a search", [&] { typeSearch(QStringLiteral("Loop 2")); }, false},
        {"clear the search and select it",
         [&] {
             // The search has to go first: the rowing outing must be listed again before its row
             // can be clicked.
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
             // Read before the trim, because the expected size derives from it. Points count from
             // 0 and the chosen point stays, so with 300 points the trim after point 100 leaves
             // points 0 to 100, which is 101, or points / 3 + 1.
             const size_t points = second->track()->size();
             chooseFromMenuBar(QStringLiteral("showActivityTrackData")); // View ▸ Edit Track Data
             trimAfterPoint(int(points / 3));
             ASSERT_EQ(second->track()->size(), points / 3 + 1);
             // The editor is closed by its own button, found by object name, and not by the menu
             // command that opened it. The preference read below must then say that no track data
             // is being edited.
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
             // The start lies 40 days of 86400 seconds after 7.4e8, at 743456000. The activity
             // received later in the table uses 50 days, so the two start ten days apart.
             data()->addActivitiesUndoable({storetest::makeActivity(30, 7.4e8 + 86400.0 * 40)});
             clock.advance(1.0);
         },
         true},
        {"change units",
         [&] {
             // Picks a value by what the test found at its start, so the setting changes whether
             // or not it was all metric already. The edited mark expected here is on since the
             // trim, as no step in between saves.
             shared.setUnitOptions(units == kUnitOptionsAllMetric ? 0 : kUnitOptionsAllMetric);
             clock.advance(1.0);
         },
         true},
        {"receive an activity by peer exchange",
         [&] {
             // The exchange stores what came and saves at once, in one turn.
             ActivityPtr received = storetest::makeActivity(25, 7.4e8 + 86400.0 * 50);
             // The save reports through a callback that writes into this local, so the step waits
             // for it before going on. A save that ends in an error leaves the flag false, and the
             // wait then fails the step.
             bool saved = false;
             data()->addActivitiesFromNetworkSync({received});
             document->saveDocument([&](const platform::Error& error) { saved = !error.isSet(); });
             ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));
             clock.advance(1.0);
         },
         false},
        {"select an activity without a track", [&] { clickInList(trackless); }, false},
    };
    // An ASSERT inside an action leaves only that lambda, not the test. The loop asks for a fatal
    // failure itself and stops, since later steps would build on a state that was never reached.
    // Leaving by break, not return, still reaches the restoring of the units below.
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
    // The passes are added before the search is typed, so the segments outline has rows that the
    // filter must hold back.
    browsefixture::addSegmentPasses(*data(), 3, 2);
    // Typed once, while the tiles show. The other displays become current with the filter already
    // set, so each must take it over when it is switched to and not only when the text changes.
    typeSearch(QStringLiteral("Loop 3"));
    const ActivityPtr loop3 = activityAt(QStringLiteral("Loop 3"));
    for (int mode : {KesaWindowController::Tiles, KesaWindowController::List, KesaWindowController::Calendar,
                     KesaWindowController::Segments}) {
        SCOPED_TRACE(mode);
        data()->preferences()->setDisplayMode(mode);
        clock.advance(1.0);
        // Fatal on purpose: if the switch did not happen, the next line would check the collection
        // of some other display under this mode's name.
        ASSERT_EQ(window->browsing().currentActivityDisplayController(), window->displayController(mode));
        EXPECT_EQ(window->browsing().currentActivityCollection(), std::vector<ActivityPtr>{loop3});
    }
    // The cast is unchecked and relies on the controller for the Segments mode being of this type.
    // That mode is last in the list above, so the outline is the current display when its rows are
    // read.
    auto* segments =
        static_cast<SegmentOutlineViewController*>(window->displayController(KesaWindowController::Segments));
    // Both levels must hold something, because loops over an empty outline would pass without
    // having compared a single activity.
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
    // Item views paint their contents on the viewport, so the filter has to watch that widget and
    // not the outline itself.
    QWidget* sidebar = window->groupsViewController()->outline()->viewport();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for other events. Returning false lets
            // every event go on to the viewport, which still draws as usual.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    sidebar->installEventFilter(&counter);
    // One activity serves both steps, and their order matters: the undo takes back the distance
    // set by the first. Adding 5000 changes the value in either case: 10000 becomes 15000, and a
    // missing distance becomes 5000.
    const ActivityPtr activity = data()->activities()[1];
    for (const auto& [step, edit] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"an edit", [&] { activity->setDistance(activity->distance().value_or(0) + 5000.0); }},
             {"its undo", [&] { document->undoManager().undo(); }}}) {
        SCOPED_TRACE(step);
        // Lets drawing that is still due from opening or from the previous step happen before the
        // counter is reset, so that only paints after the edit are counted.
        clock.advance(1.0);
        counter.paints = 0;
        edit();
        clock.advance(1.0);
        // Qt posts widget updates as events and may merge several into one paint. They are
        // delivered here, and the check asks for at least one paint, not for an exact number.
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << "the badges drawn again";
    }
}

// Each kind of change a user makes, taken back with Ctrl+Z and made again with Ctrl+Shift+Z on the
// window: the document is as it was (then as changed), the window's displays and the editor left
// open show it, and the edited mark follows the undo manager back to the saved state and forth.
TEST_F(KesaWindowStaysCurrentTest, UndoAndRedoOfEachKindOfChangeLeaveEveryDisplayTrue)
{
    shownwindow::CapturedMessages messages;
    const auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    openDocument(KesaWindowController::List, [&](KesaData& fixture) {
        fixture.equipment()->addEquipment(shoes); // an item nobody uses yet
    });
    QMainWindow& main = *document->windowForSheet();
    const auto& all = data()->activities();
    // The marker steps need a place on the map, so the activity must have coordinates. The search
    // skips the first activity and needs a list that is not empty.
    const auto mapped = std::find_if(all.begin() + 1, all.end(),
                                     [](const ActivityPtr& a) { return a->hasTrackFlag(TrackFlagCoordinates); });
    ASSERT_NE(mapped, all.end());
    // Copied out of the iterator, because the sync below changes the list of activities and an
    // iterator into it may not survive that.
    const ActivityPtr ride = *mapped;
    BRMapView* map = window->trackViewController()->mapView();
    // With an animated zoom the map could still be moving after a bubble's place was measured, and
    // the click would miss it.
    map->preferences()->setAnimateZoomToTrack(false);
    // Window activation goes through the windowing system and need not be done when the call
    // returns, so this waits until the window is the active one.
    const auto backToWindow = [&] {
        main.activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &main; }));
    };
    // Keys go where the user's focus is in the window, never into a text field (which undoes its own typing).
    const auto keyOnWindow = [&](int key, Qt::KeyboardModifiers modifiers) {
        // This is the widget that holds the focus within this window, which may be null. Both that
        // case and a text field fall back to the window itself, so the shortcut reaches the
        // document's undo.
        QWidget* focus = main.focusWidget();
        if (!focus || qobject_cast<QLineEdit*>(focus)) focus = &main;
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        // Undo groups can stay open until the event loop comes round. The next read of the
        // document, or the next key, must not fall inside an open group.
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
    };
    // The markers are returned as shared pointers in a vector of their own, so they stay valid if
    // the map replaces its markers. No info for the ride and no user markers both give an empty
    // vector, which the rows read as zero bubbles.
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
        // The hit area is found by asking the marker about every second pixel in both directions
        // and uniting the hits. Widget rows count down from the top while the marker's frame
        // counts up from the bottom, hence the flip: in a map 600 high, row 100 is asked as 500.
        // Hits from column 100 to 120 give 110 as the middle. Without a hit the result is the null
        // point, which callers test for.
        QRect hits;
        for (int y = 0; y < map->height(); y += 2)
            for (int x = 0; x < map->width(); x += 2)
                if (bubbles.front()->isPointInTransformedFrame({double(x), double(map->height() - y)}))
                    hits |= QRect(x, y, 1, 1);
        return hits.center();
    };
    // Looks through all widgets of the application, since the popover need not be a child of the
    // main window. Hidden fields are passed over, so null also means that the popover has closed.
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
    // The sync reads a copy, so the shared fixture stays untouched. The copy fails if the target
    // already exists, which is why the folder must not hold a run.gpx yet.
    ASSERT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")),
                            folder + QStringLiteral("/run.gpx")));

    // For each row the loop calls prepare, saves, reads inDocument, calls change, and then
    // compares both readers after the change, after its undo and after its redo. Both return
    // strings so that counts and titles compare alike. An empty undoName skips the check of the
    // action's name.
    struct Row {
        const char* step;
        QString undoName;
        std::function<void()> prepare;       // opens what the change needs; saved before the change
        std::function<void()> change;        // as the user makes it
        std::function<QString()> inDocument; // what the change changed, read from the document
        std::function<QString()> shown;      // the same, read from the window or the editor left open
    };
    // The rows share one document and leave their change redone, so later rows build on earlier
    // ones: the marker that is dragged away is the one titled before, and the log entry row closes
    // the editor that the trim row opened.
    const Row rows[] = {
        {"a sync of a folder", QStringLiteral("Sync"),
         [&] {
             // Sync All would also run any other active item, so all are switched off and only the
             // user folder is switched on again.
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
             // Added during preparation, so it is saved before the title is typed. One undo then
             // takes back the title and leaves the marker in place.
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
             // Selects the whole old title, so that the typed text replaces it and is not added to
             // it.
             QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(title, QStringLiteral("Bridge"));
             QTest::keyClick(title, Qt::Key_Return);
             QTest::keyClick(title, Qt::Key_Escape); // closes the popover
             clock.advance(1.0);
             ASSERT_FALSE(markerPopoverTitle());
             // The focus leaves the closed popover for the map, so the undo key that follows goes
             // to a widget of the main window that is not a text field.
             map->setFocus(Qt::MouseFocusReason);
         },
         [&] { return ride->markers().empty() ? QString() : ride->markers().front()->title(); },
         [&] {
             // The vector is kept in a local because the plain pointer taken from it is valid only
             // while the marker is held.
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
             // The pointer travels in ten moves of 15 pixels, from 15 to 150 below the bubble, and
             // is released at the last of these places, so the map receives a drag and not a
             // single jump.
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
             // The ride is not selected again here: the editor must follow the selection made in
             // the marker row.
             ASSERT_EQ(window->trackEditorController()->activity(), ride);
         },
         [&] {
             // Keeps points 0 to 10, so the track's size and the editor's row count should both
             // read 11.
             trimAfterPoint(10);
             backToWindow();
         },
         [&] { return QString::number(ride->track() ? ride->track()->size() : 0); },
         [&] { return QString::number(window->trackEditorController()->model()->rowCount()); }},

        {"a log entry", QString(),
         [&] {
             // The same command that opened the editor in the row before closes it here, so this
             // row depends on the editor being open.
             chooseFromMenuBar(KesaCommandNames::showActivityTrackData); // the editor closes
             backToWindow();
             chooseFromMenuBar(QStringLiteral("showKesaAthleteLog"));
             ASSERT_TRUE(document->summaryWindowController());
             backToWindow();
             window->groupsViewController()->outline()->setFocus(Qt::MouseFocusReason);
         },
         [&] {
             auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
             entry->setDate(testsupport::WallClock::now()); // inside the log table's period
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
             // A toggle adds the item only where it is absent. Nobody uses the shoes at this
             // point, so both counts go from 0 to 1, back to 0 on undo and to 1 again on redo.
             KesaEquipment::toggleEquipmentId(shoes->uniqueId(), {ride}); // Activity ▸ Equipment ▸ Shoes
             clock.advance(1.0);
         },
         [&] {
             // The list is fetched anew at each call, and an activity without equipment ids counts
             // as having an empty list.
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
        // Saving after the preparation makes this the state that undo must come back to. Without
        // it the preparation's own changes would keep the edited mark on after the undo.
        document->saveDocument([&](const platform::Error& error) { saved = !error.isSet(); });
        ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));
        clock.advance(1.0);
        ASSERT_FALSE(main.isWindowModified());

        const QString before = row.inDocument();
        row.change();
        if (HasFatalFailure()) break;
        // The change may still sit in an open undo group, and its action name and the undo key are
        // meaningful only once that group is closed.
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
        clock.advance(1.0);
        const QString after = row.inDocument();
        // If both readings were equal, the undo and redo checks below would pass without proving
        // anything.
        ASSERT_NE(after, before) << "the change changed nothing";
        EXPECT_EQ(row.shown(), after);
        if (!row.undoName.isEmpty()) { EXPECT_EQ(document->undoManager().undoActionName(), row.undoName); }
        EXPECT_TRUE(main.isWindowModified());

        // A single key press must take back the whole change, however many objects it touched,
        // because the next line compares with the state before it.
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
