#include "BRFramework/widgets/BRMapView.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/BRMapRulerOverlay.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/map/BRMapZoomControl.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

BRMapPreferencesPtr viewPreferences(bool directionArrows = true)
{
    setenv("XDG_CACHE_HOME", testsupport::temporaryFolder().toLocal8Bit().constData(), 1);
    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setTileLoadingDisabled(true);
    preferences->setShowsDirectionMarkers(directionArrows);
    return preferences;
}

// Tiles of the range a few columns and rows around the view, each with its own pattern.
void fillTiles(BRMap& map)
{
    const BRMapTiles::TileExtents e = map.tiles().tileExtents();
    for (long x = e.left - 2; x <= e.right + 2; ++x)
        for (long y = e.top - 2; y <= e.bottom + 2; ++y) {
            map.loadTileForZoom(map.effectiveZoom(), x, y);
            auto tile = map.cache()->tileForZoom(map.effectiveZoom(), x, y);
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(int(40 + x * 37 % 200), int(60 + y * 53 % 180), 150));
            QPainter painter(&image);
            painter.setPen(QPen(Qt::white, 5));
            painter.drawLine(0, 0, 256, 200);
            painter.end();
            tile->setImageOrData(image);
        }
}

// One frame as the event loop shows it: the damage taken (the pixels moved), then painted on the
// update request that posts.
void showFrame()
{
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents();
}

// What the window shows: the pixels of its backing store.
QImage shownPixels(QWidget& window)
{
    const auto* image = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    return image ? image->convertToFormat(QImage::Format_ARGB32) : QImage();
}

// How many pixels the view shows otherwise than a full drawing of it.
int pixelsDifferingFromAFullDrawing(BRMapView& view, const QImage& shown)
{
    const QImage full = view.imageRepresentation().convertToFormat(QImage::Format_ARGB32);
    if (shown.size() != full.size()) return -1;
    int differing = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) differing += shown.pixel(x, y) != full.pixel(x, y);
    return differing;
}

struct ViewFixture {
    explicit ViewFixture(bool directionArrows = true) : view(nullptr, viewPreferences(directionArrows))
    {
        // The status message slides in after a short pause and an animation. On real time, whether
        // the pause ends within processEvents depends on how busy the machine is; on stepped time
        // it always has, and the overlay stands in place before the first pan.
        testsupport::SteppedClock clock;
        view.resize(400, 300);
        view.show();
        BRMapController& c = view.controller();
        c.map()->setZoom(8);
        c.map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(46.9, 7.9, 0));
        fillTiles(*c.map());
        std::vector<BRMapPlacePtr> places;
        for (int i = 0; i < 12; ++i) {
            auto at = c.map()->coordinateAtPoint({30.0 + i * 29, 40.0 + (i % 4) * 60});
            places.push_back(c.makePlaceAtCoordinate(at, nullptr, QStringLiteral("P"), Color::calibratedRGB(0.9, 0.3, 0.1),
                                                     std::make_shared<int>(i)));
        }
        c.setPlaces(places, false);
        // A winding track across the view, with its direction arrows unless asked otherwise.
        auto track = std::make_shared<BRMapTrack>();
        for (int i = 0; i < 600; ++i)
            track->push_back(c.map()->coordinateAtPoint({15.0 + i * 0.62, 150.0 + 90.0 * std::sin(i / 60.0)}));
        c.addTrack(track, false, nullptr, false);
        c.showStatusMessage(QStringLiteral("Twelve places"), 1e6);
        QApplication::processEvents();
        clock.advance(1.0);
        view.repaint();
    }
    BRMapView view;
};

int directionArrowsIn(const Layer& layer)
{
    int count = dynamic_cast<const BRMapDirectionMarker*>(layer.delegate()) && !layer.isHidden();
    for (const auto& sublayer : layer.sublayers()) count += directionArrowsIn(*sublayer);
    return count;
}

} // namespace

TEST(BRMapViewTest, APanStepDrawsOnlyTheUncoveredStripsAndTheOverlays)
{
    ViewFixture f;
    BRMapController& c = f.view.controller();
    c.map()->offsetByPixel(5, 3);
    showFrame();
    const LayerCompositor& compositor = f.view.compositor();
    // The map moved 5 left and 3 up on screen.
    EXPECT_EQ(compositor.lastFrameScroll(), QPointF(-5, -3));
    const double strips = 5 * 300 + 3 * 400 - 5 * 3;
    double overlays = 0;
    for (const BRMapInfoOverlay* overlay :
         {static_cast<const BRMapInfoOverlay*>(c.zoomControl().get()), static_cast<const BRMapInfoOverlay*>(c.configurationButton().get()),
          static_cast<const BRMapInfoOverlay*>(c.copyrightOverlay().get()),
          static_cast<const BRMapInfoOverlay*>(c.statusMessageOverlay().get())}) {
        const Size s = overlay->layerSize();
        overlays += 2 * (s.width + 4) * (s.height + 4); // at the old place moved along, and the new
    }
    const double drawn = compositor.lastFrameDrawnArea();
    EXPECT_GE(drawn, strips);
    EXPECT_LE(drawn, strips + overlays);
    EXPECT_LT(drawn, 0.2 * 400 * 300);

    // The track's arrows move with the map: scrolled along, not drawn again, a pan step draws as
    // much with them as without them.
    EXPECT_GT(directionArrowsIn(*c.rootLayer()), 3);
    ViewFixture withoutArrows(false);
    EXPECT_EQ(directionArrowsIn(*withoutArrows.view.controller().rootLayer()), 0);
    withoutArrows.view.controller().map()->offsetByPixel(5, 3);
    showFrame();
    EXPECT_EQ(drawn, withoutArrows.view.compositor().lastFrameDrawnArea());
}

TEST(BRMapViewTest, TwentyPanStepsLookLikeAFullRepaint)
{
    ViewFixture f;
    BRMapController& c = f.view.controller();
    for (int step = 0; step < 20; ++step) {
        c.map()->offsetByPixel(step % 3 ? 7 : -4, step % 2 ? 3 : -2);
        showFrame();
    }
    EXPECT_FALSE(f.view.compositor().lastFrameScroll().isNull());
    const QImage shown = shownPixels(f.view);
    const QImage full = f.view.imageRepresentation().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), full.size());
    // Probes on tiles, places, the overlays and the edges the pans uncovered.
    const QPoint probes[] = {{1, 1}, {398, 298}, {200, 150}, {20, 280}, {380, 20}, {390, 150}, {5, 150}, {200, 295}};
    for (const QPoint& p : probes) EXPECT_EQ(shown.pixel(p), full.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(pixelsDifferingFromAFullDrawing(f.view, shown), 0);
}

TEST(BRMapViewTest, APanWhileARedrawWaitsCarriesTheWaitingRedrawAlong)
{
    ViewFixture f;
    // A tile in the middle of the view gets new pixels and asks for a redraw; the map moves before
    // it is painted.
    BRMap& map = *f.view.controller().map();
    const BRMapTiles::TileExtents e = map.tiles().tileExtents();
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 20, 200));
    map.cache()->tileForZoom(map.effectiveZoom(), (e.left + e.right) / 2, (e.top + e.bottom) / 2)->setImageOrData(image);
    QApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    f.view.controller().map()->offsetByPixel(7, 3);
    QApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(f.view.compositor().lastFrameScroll(), QPointF(-7, -3));
    showFrame();
    EXPECT_EQ(pixelsDifferingFromAFullDrawing(f.view, shownPixels(f.view)), 0);
}

TEST(BRMapViewTest, ConfigurationClickOpensThePopoverAndDeclinedKeysGoOn)
{
    struct Recording : QWidget {
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
        std::vector<int> keys;
    } window;
    window.resize(500, 400);
    auto* view = new BRMapView(&window, viewPreferences());
    view->setGeometry(0, 0, 500, 400);
    struct Content : BRMapButtonDelegate {
        std::shared_ptr<BRShapeWindowViewController> mapViewNeedsAccessoryWindowViewController(BRMapView&) override
        {
            auto* content = new QWidget;
            content->resize(120, 80);
            return std::make_shared<BRShapeWindowViewController>(content);
        }
    } content;
    view->setButtonDelegate(&content);
    window.show();
    QApplication::processEvents();

    const Rect button = view->controller().configurationButton()->visibleFrame();
    const QPointF at(button.midX(), 400 - button.midY());
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    const auto popover = view->accessoryWindowController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->button(), view->controller().configurationButton());
    EXPECT_FALSE(view->controller().configurationButton()->isPressed());
    popover->closeImmediatelyAndDoNotNotify();

    view->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &escape);
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_Escape});
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::KeypadModifier);
    QApplication::sendEvent(view, &right);
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_Escape}); // taken: the map pans
}
