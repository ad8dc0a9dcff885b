// Draws four map views with a track on fixture tiles and saves the window as a PNG to look at (run
// by hand): the band beside the line with the line dimmed outside a highlighted stretch and a range
// selection; fur; colour laid over the line with a secondary band; and one point marker of each
// kind along the track. With --interaction, four views driven by scripted pointer events instead:
// direction arrows with the hover lens and point bubble; two range selections, one bubble
// collapsed; metric and paging bubbles, one torn off; edit mode in the middle of a drag.
//   build/tools/map_track_scene tracks-1x.png
//   QT_SCALE_FACTOR=2 build/tools/map_track_scene tracks-2x.png
//   build/tools/map_track_scene --interaction interaction-1x.png
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/BRMapCurrentLocationBeacon.h"
#include "BRFramework/map/BRMapMarkerSpring.h"
#include "BRFramework/map/BRMapSelectionMarker.h"
#include "BRFramework/map/BRMapStarMarker.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/graphics/GraphicsContext.h"
#include "tools/map_image/MapFixtureTiles.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// Builds a window of four map views, fills each with the same generated loop, and ends by grabbing
// the window to an image from a timer. Both modes share the setup in main: panels are made,
// fixture tiles go to the disk cache, the window is shown, and then each map is centred and given
// its track. After that one mode sends synthetic pointer events straight to the controllers, while
// the other sets highlights, selections and markers through direct calls. Panels are addressed by
// position and track points by index, so the panel titles, the indices and the length of the loop
// have to stay in agreement.
constexpr double kZoom = 13;
const double kCentreLatitude = 46.8, kCentreLongitude = 8.2;

// A loop of 3,000 points with wiggles, coloured by five zones of a speed-like value, strength
// following it, and a secondary colour on a stretch.
BRMapTrackPtr loopTrack()
{
    // The index fixes the place on the loop: point 0 is at the east, 750 at the north, 1500 at the
    // west and 2250 at the south. Callers pick their points by these numbers, so changing n moves
    // every marker and selection.
    auto track = std::make_shared<BRMapTrack>();
    const int n = 3000;
    // Stops one step short of the full circle, so the first point isn't repeated at the end.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double wiggle = 0.0015 * std::sin(a * 17);
        auto c = BRMapCoordinate::mapCoordinateWithLatitude(kCentreLatitude + (0.011 + wiggle) * std::sin(a),
                                                            kCentreLongitude + (0.019 + wiggle) * std::cos(a) * (1 + 0.3 * std::sin(2 * a)), 0);
        // Runs through three full cycles between 0 and 1 around the loop.
        const double speed = 0.5 + 0.5 * std::sin(a * 3);
        // Zones 0 to 4 spread the hue evenly from red (0) to green (0.33). The min matters when
        // speed is exactly 1, as at point 250: floor gives 5, which would be a sixth zone. A speed
        // of 0.5 falls in zone 2, hue 0.165.
        c->setDecorationColor(Color::calibratedHSB(0.33 * std::min(4.0, std::floor(speed * 5)) / 4, 0.85, 0.9));
        c->setDecorationStrength(speed);
        // Both bounds are exclusive, so points 1801 to 2599 get the secondary colour.
        if (i > 1800 && i < 2600) c->setSecondaryDecorationColor(Color::calibratedRGB(0.55, 0.35, 0.8));
        track->push_back(std::move(c));
    }
    return track;
}

// The pointers don't own anything: the view is a child of the box, and the box belongs to the
// window once the window's grid takes it. Copying a Panel therefore copies handles to the same
// widgets. The track stays null until main adds one.
struct Panel {
    QWidget* widget;
    BRMapView* view;
    std::shared_ptr<BRMapTrackController> track;
};

// Gives each view its own preferences object, so a decoration style set for one panel doesn't
// reach the others. The styles main passes are 1 for the band, 2 for fur, 3 for colour on the line
// and 0 for the remaining scenes.
Panel makePanel(QGridLayout* grid, int row, int column, const QString& title, int decorationStyle)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(title));
    auto preferences = std::make_shared<BRMapPreferences>();
    // The template names the local machine, so the picture relies on tiles already in the cache
    // and not on a public tile server.
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setSynchronousTileLoading(true);
    preferences->setSynchronousTileDeadline(0.5);
    preferences->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
    preferences->setTrackDecorationStyle(decorationStyle);
    preferences->setAnimateZoomToTrack(false);
    auto* view = new BRMapView(box, preferences);
    // Two columns of 460 plus the 4-point margins of each box make 936, which fits the 940-wide
    // window. Two rows of 300 plus margins make 616, leaving 64 of the 680 height for titles and
    // layout gaps.
    view->setMinimumSize(460, 300);
    layout->addWidget(view);
    grid->addWidget(box, row, column);
    return {box, view, nullptr};
}

// Uses the standard Web Mercator tile numbering to find the tile under the centre, then writes a 7
// by 7 block around it, 49 tiles in all.
void writeFixtureTiles(BRMapController& controller)
{
    // kZoom has to be a whole number: the tile count comes from its exact value, while the tiles
    // are stored under the truncated level. Level 13 gives 8192 tiles per axis.
    const double tiles = std::pow(2.0, kZoom);
    // For longitude 8.2 this is 188.2 / 360 * 8192, about 4282.6, so column 4282 and a block from
    // 4279 to 4285.
    const long cx = long((kCentreLongitude + 180.0) / 360.0 * tiles);
    const double lat = kCentreLatitude * M_PI / 180.0;
    // Rows count from the north, hence the 1 minus the projected latitude.
    const long cy = long((1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * tiles);
    for (long x = cx - 3; x <= cx + 3; ++x)
        for (long y = cy - 3; y <= cy + 3; ++y)
            controller.map()->cache()->diskCache().write(long(kZoom), x, y, mapFixtureTile(long(kZoom), x, y));
}

// Keeps the markers of the last panel and the map points they read in step with the map.
struct MarkerPanel {
    // main holds the returned struct until the event loop ends, so these references outlast the
    // grab.
    std::vector<std::shared_ptr<BRMarker>> markers;
    std::shared_ptr<BRMapMarkerSpring> spring;
};

// Supplies the content of the one embedded marker: a bar filling the left 60 percent of the area
// it is given, or 27.6 of the 46 points it asks for.
struct EmbeddedContent : BRMapEmbeddedLayerMarkerDelegate {
    Size embeddedLayerMarkerNeedsContentSize(BRMapEmbeddedLayerMarker&, const std::shared_ptr<void>&) override
    {
        return {46, 14};
    }
    void embeddedLayerMarkerNeedsContentDrawn(BRMapEmbeddedLayerMarker&, GraphicsContext& context, const Rect& rect) override
    {
        context.setFillColor(Color::calibratedRGB(0.9, 0.4, 0.1));
        context.fillRect(Rect(rect.minX(), rect.minY(), rect.width() * 0.6, rect.height()));
    }
};

// Markers that take a second coordinate get the point ten indices earlier, which supplies the
// direction of travel. The highest index used is 2650, so the track needs at least 2651 points.
MarkerPanel addMarkers(BRMapController& controller, const BRMapTrackPtr& track, EmbeddedContent& content)
{
    MarkerPanel panel;
    BRMapPreferencesPtr settings = controller.preferences();
    Layer* root = controller.rootLayer().get();
    const auto point = [&](size_t i) { return (*track)[i]; };
    // Puts the marker in place at once, without animation, and then stores it. Text, coordinates,
    // highlighting and delegates are therefore set before a marker is passed here.
    const auto keep = [&](std::shared_ptr<BRMarker> marker) {
        marker->moveIntoPlaceWithAnimation(false);
        panel.markers.push_back(std::move(marker));
    };
    keep(std::make_shared<BRMapDirectionMarker>(point(150), point(140), settings, root));
    keep(std::make_shared<BRMapDirectionMarker>(point(2350), point(2340), settings, root));
    auto annotation = std::make_shared<BRMapTrackAnnotationMarker>(point(450), point(440), settings, root);
    annotation->setMarkerText(QStringLiteral("Lap 2"));
    keep(annotation);
    auto highlight = std::make_shared<BRMapPointHighlightMarker>(point(800), point(790), settings, root);
    highlight->setMarkerText(QStringLiteral("Summit"));
    keep(highlight);
    auto fixed = std::make_shared<BRMapFixedLocationMarker>(settings, root);
    fixed->setMarkerText(QStringLiteral("Start"));
    // Placed by a map point and not by a track coordinate, unlike the other markers here.
    fixed->setMapPoint({60, 40});
    keep(fixed);
    keep(std::make_shared<BRMapStarMarker>(point(1150), settings, root));
    auto gate = std::make_shared<BRMapSelectionMarker>(settings, root);
    gate->setCoordinate(point(1500));
    gate->setPreviousCoordinate(point(1490));
    keep(gate);
    auto highGate = std::make_shared<BRMapSelectionMarker>(settings, root);
    highGate->setCoordinate(point(1700));
    highGate->setPreviousCoordinate(point(1690));
    highGate->setHighlit(true);
    keep(highGate);
    auto hover = std::make_shared<BRMapHoverMarker>(settings, root);
    hover->setCoordinate(point(2000));
    keep(hover);
    keep(std::make_shared<BRMapCoordinateSelectionPointMarker>(point(2150), settings, root, settings->trackThickness(),
                                                               settings->trackSelectionColor()));
    auto embedded = std::make_shared<BRMapEmbeddedLayerMarker>(point(2650), point(2640), settings, root);
    // Passes a bare address, so the caller's content object has to outlive the marker.
    embedded->setDelegate(&content);
    // The pointer is copied, not moved, so embedded is still valid for the spring below, which is
    // built once the marker is in place.
    keep(embedded);
    // A spring from a point to the embedded marker's corner.
    panel.spring = std::make_shared<BRMapMarkerSpring>(embedded, point(2650), settings, root);
    panel.spring->moveIntoPlaceWithAnimation(false);
    return panel;
}

// The lines of every bubble.
struct SceneLines : BRMapTrackControllerMarkerDelegate {
    // Turns each string into a dictionary of its own under the text key, keeping the order, so one
    // string is one line.
    static ValueArray lines(std::initializer_list<QString> texts)
    {
        ValueArray out;
        for (const QString& text : texts) out.push_back(ValueDictionary{{BRMarkerMetricTextInfoKey, text}});
        return out;
    }
    ValueArray trackControllerNeedsMetricsForMarker(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                                    const BRMapCoordinatePtr&) override
    {
        return lines({QStringLiteral("1:12:40"), QStringLiteral("14.2 km"), QStringLiteral("152 bpm")});
    }
    // The indices come from the actual selection, which tells the bubbles of two selections apart;
    // the other two lines are fixed samples.
    ValueArray trackControllerNeedsMetricsForSelection(BRMapTrackController&, const BRMapTrackSelectionPtr& s) override
    {
        return lines({QStringLiteral("Points %1–%2").arg(s->startIndex()).arg(s->endIndex()), QStringLiteral("3.1 km"),
                      QStringLiteral("0:15:20")});
    }
    QString trackControllerNeedsPlaceholderText(BRMapTrackController&) override { return QStringLiteral("Loop"); }
    void trackControllerDidClickOnMetricsMarker(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                                const BRMapCoordinatePtr&, const InputEvent&) override
    {
    }
    void trackControllerDidTearOffMetrics(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                          const BRMapCoordinatePtr&, const InputEvent&) override
    {
    }
};

// Moves carry no button and the other types the left one. A press and its release count as one
// click, while a drag carries a count of 0.
InputEvent pointer(InputEventType type, Point at, ModifierFlags modifiers = 0)
{
    InputEvent e;
    e.type = type;
    e.location = at;
    e.button = type == InputEventType::MouseMoved ? MouseButton::None : MouseButton::Left;
    e.clickCount = type == InputEventType::MouseDragged ? 0 : 1;
    e.modifiers = modifiers;
    return e;
}

// The four views of --interaction, each with the loop and the scene's lines.
void driveInteraction(std::vector<Panel>& panels, SceneLines& lines)
{
    const auto pointOf = [](const Panel& panel, size_t i) { return (*panel.track->track())[i]->mapPoint(); };
    const auto send = [](Panel& panel, InputEventType type, Point at, ModifierFlags modifiers = 0) {
        panel.view->controller().handleEvent(pointer(type, at, modifiers));
    };
    // Arrows (laid out on their own) and Alt held over a point: lens and point bubble.
    send(panels[0], InputEventType::MouseMoved, pointOf(panels[0], 700), ModifierOption);

    // Two selections made by clicks, the first one's bubble collapsed by a click on it.
    Panel& selections = panels[1];
    send(selections, InputEventType::MouseDown, pointOf(selections, 300));
    send(selections, InputEventType::MouseUp, pointOf(selections, 300));
    send(selections, InputEventType::MouseDown, pointOf(selections, 650), ModifierShift);
    send(selections, InputEventType::MouseUp, pointOf(selections, 650), ModifierShift);
    // The plain click and Shift-click above span points 300 to 650. Command starts a second range
    // at 1500 without dropping the first, and the next Shift-click extends it to 2000.
    send(selections, InputEventType::MouseDown, pointOf(selections, 1500), ModifierCommand);
    send(selections, InputEventType::MouseUp, pointOf(selections, 1500), ModifierCommand);
    send(selections, InputEventType::MouseDown, pointOf(selections, 2000), ModifierShift);
    send(selections, InputEventType::MouseUp, pointOf(selections, 2000), ModifierShift);
    const auto first = selections.track->markerController()->selectionMarkers(selections.track->selections()[0]);
    // Read only after both selections exist, so the click lands on the bubble where it finally
    // sits.
    const Rect bubble = first->metricMarker()->transformedLayerFrame();
    send(selections, InputEventType::MouseDown, {bubble.midX(), bubble.midY()});
    send(selections, InputEventType::MouseUp, {bubble.midX(), bubble.midY()});
    // Takes the pointer away from the bubble, near a corner of the map.
    send(selections, InputEventType::MouseMoved, {20, 20});

    // A metric bubble, a paging bubble on its second of three pages, and a paging bubble torn off.
    Panel& bubbles = panels[2];
    BRMapTrackController& track = *bubbles.track;
    // The three bubbles sit at points 250, 1250 and 2250, a third of the loop apart.
    const auto fixed = track.addMultilineMetricMarkerAtCoordinate((*track.track())[250], 0);
    const auto paging = track.addPagingMultilineMetricMarkerAtCoordinate((*track.track())[1250], 0);
    paging->setHeading(QStringLiteral("Lap 3 of the loop"));
    paging->setHeadingBackgroundColor(Color::calibratedRGB(0.2, 0.45, 0.8));
    paging->setMaxPages(3);
    // The page index counts from zero, so 1 is the second page.
    paging->setCurrentPageIndex(1);
    const auto torn = track.addPagingMultilineMetricMarkerAtCoordinate((*track.track())[2250], 0);
    torn->setHeading(QStringLiteral("Split 7"));
    torn->setHeadingBackgroundColor(Color::calibratedRGB(0.8, 0.3, 0.2));
    for (const auto& marker : std::vector<std::shared_ptr<BRMarker>>{fixed, paging, torn})
        marker->moveIntoPlaceWithAnimation(false);
    // The frame is read after the markers have been moved into place, because the grab point is
    // taken from its middle.
    const Rect tornFrame = torn->transformedLayerFrame();
    const Point grab{tornFrame.midX(), tornFrame.midY()};
    send(bubbles, InputEventType::MouseDown, grab);
    send(bubbles, InputEventType::MouseDragged, {grab.x - 40, grab.y + 20});
    send(bubbles, InputEventType::MouseDragged, {grab.x - 90, grab.y + 30});
    // Releases at the last drag position, so the release adds no further movement.
    send(bubbles, InputEventType::MouseUp, {grab.x - 90, grab.y + 30});

    // Edit mode: a run of points selected, and dragged 40 points up with the rubber band.
    Panel& editing = panels[3];
    // Has to come before the clicks: the same click and Shift-click outside edit mode make a range
    // selection, as in the second panel.
    editing.view->controller().setEditing(true);
    send(editing, InputEventType::MouseDown, pointOf(editing, 1200));
    send(editing, InputEventType::MouseUp, pointOf(editing, 1200));
    send(editing, InputEventType::MouseDown, pointOf(editing, 1260), ModifierShift);
    send(editing, InputEventType::MouseUp, pointOf(editing, 1260), ModifierShift);
    // The press is on the middle of the selected run, 1200 to 1260, which is 61 points counting
    // both ends.
    const Point press = pointOf(editing, 1230);
    send(editing, InputEventType::MouseDown, press);
    send(editing, InputEventType::MouseDragged, {press.x, press.y + 20});
    // No release follows, which keeps the drag in progress, rubber band included, when the window
    // is grabbed.
    send(editing, InputEventType::MouseDragged, {press.x + 10, press.y + 40});
    (void)lines;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[--interaction] OUT.png", {{"--interaction", false}});
    // Qt reads the platform when the application object is built, so this has to precede it. A
    // platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the window, so the directory is removed only after both
    // are gone.
    QTemporaryDir cacheHome;
    // Points the cache at the empty temporary directory, so the run neither reads nor changes the
    // user's own tiles.
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The flag counts only as the first of two arguments; in any other position the usage message
    // is printed and the exit code is 2.
    const bool interaction = argc == 3 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--interaction");
    if (argc != 2 && !interaction) {
        std::fprintf(stderr, "usage: %s [--interaction] out.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[argc - 1]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tracks"));
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    std::vector<Panel> panels;
    if (interaction) {
        // Braced initialisers run left to right, so indices 0 to 3 follow the grid row by row.
        // driveInteraction relies on that order.
        panels = {
            makePanel(grid, 0, 0, QStringLiteral("Direction arrows; hover lens and point bubble (Alt)"), 0),
            makePanel(grid, 0, 1, QStringLiteral("Two selections, the first bubble collapsed"), 0),
            makePanel(grid, 1, 0, QStringLiteral("Metric and paging bubbles, one torn off"), 0),
            makePanel(grid, 1, 1, QStringLiteral("Edit mode: 61 points dragged with the rubber band"), 0),
        };
    } else {
        panels = {
            makePanel(grid, 0, 0, QStringLiteral("Band, highlight 300–2200 (dimmed outside), selection 900–1300"), 1),
            makePanel(grid, 0, 1, QStringLiteral("Fur"), 2),
            makePanel(grid, 1, 0, QStringLiteral("On-track colour, secondary band 1800–2600"), 3),
            makePanel(grid, 1, 1, QStringLiteral("Point markers"), 0),
        };
    }
    // Written before the window is shown, so that the tiles are on disk when the maps first look
    // for them.
    writeFixtureTiles(panels.front().view->controller());
    window.resize(940, 680);
    window.show();
    // Lets the layout give the views their real size, which the centring below depends on.
    QApplication::processEvents();

    const auto centre = BRMapCoordinate::mapCoordinateWithLatitude(kCentreLatitude, kCentreLongitude, 0);
    SceneLines lines;
    for (Panel& panel : panels) {
        BRMapController& controller = panel.view->controller();
        controller.setControlsHidden(true, false);
        controller.map()->resetViewToCenter(*centre, kZoom);
        // Each panel gets a freshly built loop, so dragging points in the edit panel leaves the
        // other tracks as they are. The one lines object serves all four.
        panel.track = controller.addTrack(loopTrack(), false, nullptr, false, &lines);
    }
    if (interaction) {
        driveInteraction(panels, lines);
        // The wait lets the event loop run layout, painting and animations before the grab.
        // Capturing by reference works because main stays inside exec until the callback quits it.
        QTimer::singleShot(800, [&] {
            const QImage picture = window.grab().toImage();
            if (!picture.save(output)) std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
            app.quit();
        });
        return app.exec();
    }
    // These ranges are spelled out in the panel's title, so change both together. The selection
    // lies within the highlighted stretch.
    panels[0].track->highlightTrackFromIndex(300, 2200);
    panels[0].track->addSelectionWithStartIndex(900, 1300);
    // The beacon at two fixes on the track (the first jumps the map there: back to the centre).
    BRMapController& markerMap = panels[3].view->controller();
    markerMap.preferences()->setCurrentLocation((*panels[3].track->track())[2900]);
    markerMap.map()->resetViewToCenter(*centre, kZoom);
    markerMap.preferences()->setCurrentLocation((*panels[3].track->track())[2950]);
    // Declared before markers, so it is destroyed after them and the embedded marker's delegate
    // stays valid for the marker's whole life here.
    EmbeddedContent content;
    const MarkerPanel markers = addMarkers(markerMap, panels[3].track->track(), content);

    QTimer::singleShot(500, [&] {
        const QImage picture = window.grab().toImage();
        if (!picture.save(output)) std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        app.quit();
    });
    return app.exec();
}
