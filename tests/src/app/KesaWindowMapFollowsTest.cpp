// The map follows every change of the window in the turn that made it: after an import, an undo or
// a redo it shows the tracks of what is selected, or the starts of what is listed, and fits them,
// also with the track editor open and after a pane changed size.
#include "ShownDocumentFixture.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapPlace.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "src/app/window/KesaImportPanel.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/window/KesaWindowLayout.h"

#include <QListView>
#include <QSplitter>
#include <QTextStream>

namespace {

// A short run written as a GPX file: points going north-east from the start, a minute apart.
void writeGpxRun(const QString& path, double latitude, double longitude, const QString& startTime)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n"
           " <trk><name>run</name><trkseg>\n";
    const QDateTime start = QDateTime::fromString(startTime, Qt::ISODate);
    for (int i = 0; i < 12; ++i)
        out << QStringLiteral("  <trkpt lat=\"%1\" lon=\"%2\"><ele>400</ele><time>%3</time></trkpt>\n")
                   .arg(latitude + 0.0008 * i, 0, 'f', 6)
                   .arg(longitude + 0.0011 * i, 0, 'f', 6)
                   .arg(start.addSecs(60 * i).toString(Qt::ISODate));
    out << " </trkseg></trk>\n</gpx>\n";
}

} // namespace

struct KesaWindowMapFollowsTest : shownwindow::ShownDocumentFixture {
    // The fixture's loops moved apart, each some kilometres east and north of the one before, so
    // that the starts of all of them span far more than one loop.
    static void spreadOut(KesaData& data)
    {
        int i = 0;
        for (const ActivityPtr& activity : data.activities()) {
            if (!activity->track()) continue;
            activity->setTrack(tilesheet::loopTrack(int(activity->track()->size()), 47.2 + 0.04 * i, 8.3 + 0.06 * i));
            activity->setExtents(GeoMapExtents::geoMapExtentsWithTrack(*activity->track()));
            ++i;
        }
    }

    QMainWindow& main() const { return *document->windowForSheet(); }
    const TrackViewManagementController& manager() const { return window->trackViewController()->controller(); }
    BRMapController& mapController() const { return *manager().mapController(); }

    void backToWindow()
    {
        main().activateWindow();
        ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == &main(); }));
    }
    // A key where the user's focus is in the window.
    void keyOnWindow(int key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = main().focusWidget();
        if (!focus || qobject_cast<QLineEdit*>(focus)) focus = &main();
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    }

    // File ▸ Import: the files typed into the open panel, Return pressed, the import run to its end
    // and its result sheet closed by its button.
    void importThroughPanel(const QString& folder, const QStringList& names)
    {
        chooseFromMenuBar(KesaCommandNames::importDataFromFile);
        auto* panel = main().findChild<KesaImportPanel*>();
        ASSERT_TRUE(panel && panel->isVisible());
        panel->setDirectory(folder);
        // The files clicked in the panel's list (Ctrl adds to the choice), then Return.
        auto* list = panel->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(list);
        const auto rowOf = [&](const QString& file) {
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data().toString() == file) return index;
            }
            return QModelIndex();
        };
        for (const QString& file : names) {
            ASSERT_TRUE(testsupport::runUntil([&] { return rowOf(file).isValid(); })) << qPrintable(file);
            const QModelIndex index = rowOf(file);
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton,
                              file == names.front() ? Qt::NoModifier : Qt::ControlModifier,
                              list->visualRect(index).center());
        }
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(panel->isVisible());
        ASSERT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
        if (QWidget* sheet = QApplication::activeWindow(); sheet && sheet != &main()) {
            for (QPushButton* button : sheet->findChildren<QPushButton*>())
                if (button->isVisible() && button->isDefault()) QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isVisible(); }));
        }
        backToWindow();
    }

    // The activities whose starts the map shows as places.
    std::vector<ActivityPtr> placeActivities() const
    {
        std::vector<ActivityPtr> shown;
        for (const BRMapPlacePtr& place : mapController().placesController().allPlaces())
            for (const ActivityPtr& activity : data()->activities())
                if (activity.get() == place->representedObject().get()) shown.push_back(activity);
        return shown;
    }

    // The listed activities that have a start to show as a place.
    std::vector<ActivityPtr> listedWithStarts() const
    {
        std::vector<ActivityPtr> listed;
        for (const ActivityPtr& activity : window->browsing().currentActivityCollection())
            if (activity->startLocation()) listed.push_back(activity);
        return listed;
    }

    // The map's picture shows each shown track's line at its drawn points inside the free part:
    // what the user sees, not only what the map computed.
    void expectTracksDrawn(const std::string& step)
    {
        SCOPED_TRACE(step);
        BRMapView* view = window->trackViewController()->mapView();
        const QImage picture = view->grab().toImage();
        const double scale = picture.devicePixelRatio();
        const BRMap& map = *mapController().map();
        const platform::Rect free = map.contentLayoutRect();
        const QColor line = view->preferences()->trackColor().toQColor();
        const auto isLine = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint at(int((x + dx) * scale), int((y + dy) * scale));
                    if (!picture.rect().contains(at)) continue;
                    const QColor seen = picture.pixelColor(at);
                    if (std::abs(seen.red() - line.red()) < 40 && std::abs(seen.green() - line.green()) < 40 &&
                        std::abs(seen.blue() - line.blue()) < 40)
                        return true;
                }
            return false;
        };
        int looked = 0, missing = 0;
        for (const auto& track : mapController().trackControllers())
            for (const BRMapCoordinatePtr& coordinate : *track->track()) {
                const platform::Point p = coordinate->mapPoint();
                if (!coordinate->visible() || p.x < free.minX() + 3 || p.x > free.maxX() - 3 || p.y < free.minY() + 3 ||
                    p.y > free.maxY() - 3)
                    continue;
                ++looked;
                missing += !isLine(int(p.x), int(view->height() - p.y));
            }
        EXPECT_GT(looked, 10) << "no drawn point in the free part";
        EXPECT_EQ(missing, 0) << "of " << looked << " drawn points, not drawn on the picture";
    }

    // What the map shows lies wholly in its free part (the content layout rect, the part no pane
    // covers), and the map is zoomed in as far as that allows: the shown tracks, or with none the
    // places' activities.
    void expectMapFitsWhatItShows(const std::string& step, bool zoomedToFit = true)
    {
        SCOPED_TRACE(step);
        const BRMap& map = *mapController().map();
        EXPECT_FALSE(map.isAnimating());
        std::vector<BRMapExtentsPtr> shown;
        for (const auto& track : mapController().trackControllers())
            if (track->trackExtents()) shown.push_back(track->trackExtents());
        if (shown.empty())
            for (const BRMapPlacePtr& place : mapController().placesController().allPlaces())
                shown.push_back(place->extents());
        ASSERT_FALSE(shown.empty()) << "the map shows nothing";
        const platform::Rect free = map.contentLayoutRect();
        ASSERT_GT(free.size.width, 100);
        ASSERT_GT(free.size.height, 100);
        for (const BRMapExtentsPtr& extents : shown)
            for (const BRMapCoordinatePtr& corner : {extents->southWest(), extents->northEast()}) {
                const platform::Point at = map.devicePointForCoordinate(*corner);
                EXPECT_TRUE(at.x >= free.minX() && at.x <= free.maxX() && at.y >= free.minY() && at.y <= free.maxY())
                    << "cut off: (" << at.x << ", " << at.y << ") outside " << free.minX() << ".." << free.maxX()
                    << " × " << free.minY() << ".." << free.maxY() << " at zoom " << map.zoom();
            }
        if (zoomedToFit) {
            const BRMapExtentsPtr all = BRMapExtents::mapExtentsWithExtents(shown);
            EXPECT_EQ(map.zoom(), map.zoomForExtents(*all, false)) << "not fitted";
        }
    }
};

// Two imports in a row through File ▸ Import: the sidebar shows the latest import, nothing is
// selected, and the map's places are the starts of the second import's activities, fitted, never
// those of the first.
TEST_F(KesaWindowMapFollowsTest, TheMapShowsTheLatestImportAfterEachImport)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    const QString folder = path(QStringLiteral("runs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeGpxRun(folder + QStringLiteral("/lake-1.gpx"), 46.20, 6.15, QStringLiteral("2021-06-01T07:00:00Z"));
    writeGpxRun(folder + QStringLiteral("/lake-2.gpx"), 46.22, 6.17, QStringLiteral("2021-06-02T07:00:00Z"));
    writeGpxRun(folder + QStringLiteral("/hill-1.gpx"), 47.05, 9.50, QStringLiteral("2021-07-01T07:00:00Z"));
    writeGpxRun(folder + QStringLiteral("/hill-2.gpx"), 47.07, 9.53, QStringLiteral("2021-07-02T07:00:00Z"));

    const struct {
        const char* step;
        QStringList files;
    } imports[] = {
        {"the first import", {QStringLiteral("lake-1.gpx"), QStringLiteral("lake-2.gpx")}},
        {"the second import", {QStringLiteral("hill-1.gpx"), QStringLiteral("hill-2.gpx")}},
    };
    for (const auto& import : imports) {
        SCOPED_TRACE(import.step);
        std::vector<ActivityPtr> before = data()->activities();
        importThroughPanel(folder, import.files);
        if (HasFatalFailure()) return;
        std::vector<ActivityPtr> imported;
        for (const ActivityPtr& activity : data()->activities())
            if (!shownwindow::contains(before, activity)) imported.push_back(activity);
        ASSERT_EQ(imported.size(), size_t(import.files.size()));
        clock.advance(10.0); // any fit has ended
        EXPECT_TRUE(window->browsing().currentActivitySelection().empty());
        EXPECT_TRUE(shownwindow::sameSet(window->browsing().currentActivityCollection(), imported));
        EXPECT_TRUE(shownwindow::sameSet(placeActivities(), imported)) << "the places are the new starts";
        expectMapFitsWhatItShows(import.step);
        expectShowsTheDocument(import.step);
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

// A selected activity deleted with the Delete key, then Ctrl+Z and Ctrl+Shift+Z on the window: the
// map fits the restored track after the undo, and the starts of the listed activities after the
// redo, whole in its free part.
TEST_F(KesaWindowMapFollowsTest, UndoAndRedoOfADeleteFitWhatIsSelectedOrListed)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List, spreadOut);
    // So wide that a loop's height, not its width, limits its fit: the chart's pane, which comes in
    // with a selection and goes with none, takes height from the map.
    window->window()->resize(2000, 900);
    clock.advance(1.0);
    backToWindow();
    const ActivityPtr second = data()->activities()[1];
    clickInList(second);
    clock.advance(10.0);
    expectMapFitsWhatItShows("selected");

    const struct {
        const char* step;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool selected; // the activity is back and selected
    } rows[] = {
        {"delete", Qt::Key_Delete, Qt::NoModifier, false},
        {"undo", Qt::Key_Z, Qt::ControlModifier, true},
        {"redo", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"undo again", Qt::Key_Z, Qt::ControlModifier, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        keyOnWindow(row.key, row.modifiers);
        clock.advance(10.0);
        ASSERT_EQ(shownwindow::contains(data()->activities(), second), row.selected);
        EXPECT_EQ(window->browsing().currentActivitySelection(),
                  row.selected ? std::vector<ActivityPtr>{second} : std::vector<ActivityPtr>());
        if (!row.selected) { EXPECT_TRUE(shownwindow::sameSet(placeActivities(), listedWithStarts())); }
        expectMapFitsWhatItShows(row.step);
        expectShowsTheDocument(row.step);
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

// View ▸ Edit Track Data: the map beside the editor draws the selected track whole in its free part,
// and again after the divider between map and editor was dragged, giving the editor more room.
TEST_F(KesaWindowMapFollowsTest, TheTrackStaysWholeBesideTheTrackEditor)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    backToWindow();
    clickInList(data()->activities()[1]);
    clock.advance(10.0);
    window->trackViewController()->mapView()->grab(); // the map drawn once, as on the screen
    chooseFromMenuBar(KesaCommandNames::showActivityTrackData);
    backToWindow();
    clock.advance(10.0);
    ASSERT_TRUE(window->trackEditorController() && window->trackEditorController()->view()->isVisible());
    ASSERT_TRUE(mapController().editing());
    expectMapFitsWhatItShows("the editor opened", false);
    expectTracksDrawn("the editor opened");

    // The divider between map and editor dragged 300 points to the left.
    BRMultiSplitView& split = *window->multiSplitView();
    const platform::Rect divider = split.dividerRectForIndex(0, *split.areaWithName(KesaWindowLayout::top));
    const QPoint from(int(divider.midX()), int(split.height() - divider.midY()));
    QWidget* strip = split.childAt(from) ? split.childAt(from) : &split;
    const double freeBefore = mapController().map()->contentLayoutRect().size.width;
    QTest::mousePress(strip, Qt::LeftButton, {}, strip->mapFrom(&split, from));
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(strip, strip->mapFrom(&split, from - QPoint(30 * step, 0)));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->mapFrom(&split, from - QPoint(300, 0)));
    clock.advance(10.0);
    ASSERT_LT(mapController().map()->contentLayoutRect().size.width, freeBefore - 200) << "the map's part narrower";
    expectMapFitsWhatItShows("the editor widened", false);
    expectTracksDrawn("the editor widened");
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}
