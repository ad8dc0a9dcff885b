/*
 * Hosts a map's layer tree in a widget: the controller supplies the root layer and receives input,
 * and the view passes it size and layout changes. The view can also render itself into an image
 * and open an accessory window at an anchor. Because the controller is given a pointer back to the
 * view, construction wires root layer, scroll group and input before startup, and destruction cuts
 * those links before shutdown.
 */
#include "BRFramework/widgets/BRMapView.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/BRMapPlaceMarker.h"
#include "BRFramework/map/tiles/BRMapTileLayer.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "platform/layers/Transaction.h"
#include "BRFramework/widgets/BRShapeWindow.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>

using namespace platform;

BRMapAccessoryWindowController::BRMapAccessoryWindowController(std::shared_ptr<BRMapButton> button,
                                                               std::shared_ptr<BRShapeWindowViewController> viewController,
                                                               QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame), m_button(std::move(button))
{
    setViewController(std::move(viewController));
    setPreferredAnchorEdge(BRRectEdge::MaxX);
}

// Draws the map's button again into the window's background, at the anchor frame shifted by 1 in
// y; the rectangle and path passed in are not used. Nothing is drawn without a button or a shape
// window.
void BRMapAccessoryWindowController::drawExtraContentViewBackgroundAtRect(GraphicsContext& context, const Rect&,
                                                                          const BezierPath&)
{
    if (!m_button || !shapeWindow()) return;
    const Rect anchor = shapeWindow()->backgroundView()->anchorFrame().offsetBy(0, 1);
    m_button->drawButtonInBounds(context, anchor, false, true);
}

BRMapView::BRMapView(QWidget* parent, BRMapPreferencesPtr preferences)
    : LayerHostWidget(parent)
    , m_preferences(preferences ? std::move(preferences) : BRMapPreferences::sharedPreferences(false))
{
    // Covers the case where neither the caller nor sharedPreferences supplied an object; the
    // controller is then built on a fresh one.
    if (!m_preferences) m_preferences = std::make_shared<BRMapPreferences>();
    // The size is whatever the widget has at this moment; resizeEvent passes on later ones.
    m_controller = std::make_shared<BRMapController>(m_preferences, this, nullptr, Size{double(width()), double(height())});
    setRootLayer(m_controller->rootLayer());
    // Tiles, places, tracks and the markers standing at a track coordinate (direction arrows, the
    // location beacon) move with the map: a pan scrolls the last frame. Outside the group, every
    // arrow along the tracks would be drawn again at its old and new place in every pan frame.
    setScrollGroup([](const Layer& layer) {
        // Tile layers are recognised by their own class, the other moving parts by the class of
        // their delegate. A layer with no delegate fails the three casts below and stays outside
        // the group.
        if (dynamic_cast<const BRMapTileLayer*>(&layer)) return true;
        LayerDelegate* owner = layer.delegate();
        return dynamic_cast<BRMapPlaceMarker*>(owner) != nullptr || dynamic_cast<BRMapCoordinateMarker*>(owner) != nullptr
            || dynamic_cast<BRMapTrackController*>(owner) != nullptr;
    });
    setInputReceiver(m_controller.get());
    // The root layer's background covers the view: nothing of the window needs clearing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_controller->startup();
}

BRMapView::~BRMapView()
{
    // The accessory may already be gone, in which case lock() gives null and there is nothing to
    // close.
    if (auto accessory = m_accessory.lock()) accessory->closeImmediatelyAndDoNotNotify();
    setInputReceiver(nullptr);
    m_controller->setOwnerView(nullptr);
    m_controller->shutdown();
}

void BRMapView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    m_controller->setFrame(Rect(0, 0, width(), height()));
}

void BRMapView::setContentLayoutRect(const Rect& rect)
{
    // Windows here have no content under their title bar, so the rectangle applies as given.
    m_originalContentLayoutRect = rect;
    m_controller->map()->setContentLayoutRect(rect);
}

void BRMapView::emptyCurrentTileCacheAndReload() { m_controller->map()->emptyCurrentTileCacheAndReload(); }

QImage BRMapView::imageRepresentation()
{
    // Pending layer changes are committed before the tile pass, and the second flush commits what
    // that pass changed, so the painting below includes it.
    Transaction::flush();
    // Tiles loaded synchronously arrive during this pass (within the settings' deadline).
    m_controller->map()->tiles().update();
    m_controller->tileLayerController().updateTiles();
    Transaction::flush();
    const double scale = devicePixelRatioF();
    // Rounding up keeps a fractional last pixel: 333 points at scale 1.5 are 499.5 pixels and give
    // 500. With the ratio set on the image, the painter works in the widget's own coordinates, the
    // same ones rect() uses below.
    QImage image(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    compositor().paint(painter, QRegion(rect()));
    return image;
}

void BRMapView::displayAccessoryWindowWithAnchor(const Rect& anchor)
{
    if (!m_buttonDelegate || !m_controller->configurationButton()) return;
    auto content = m_buttonDelegate->mapViewNeedsAccessoryWindowViewController(*this);
    QWidget* parentWindow = window();
    if (!content || !parentWindow) return;
    // The anchor has its origin at the bottom left, Qt at the top left, so y is flipped: in a view
    // 400 high, an anchor from y 10 to 34 has its top at 400 - 34 = 366. Fractions of the position
    // are cut off, while the size keeps them.
    const QPoint topLeft = mapTo(parentWindow, QPoint(int(anchor.minX()), int(height() - anchor.maxY())));
    const QRectF frame(topLeft, QSizeF(anchor.width(), anchor.height()));
    auto accessory = std::make_shared<BRMapAccessoryWindowController>(m_controller->configurationButton(),
                                                                      std::move(content), parentWindow, frame);
    accessory->setAutoreleasesWhenClosed(true);
    accessory->setClosesWhenLoosingKey(true);
    // Remembered only when the window did come to the front, and only weakly, so this view does
    // not keep it alive.
    if (accessory->orderFrontWindow()) m_accessory = accessory;
}
