#pragma once

#include "BRFramework/map/BRMapController.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <QImage>
#include <memory>

class BRMapButton;
class BRMapView;

// Asked for the content of the configuration popover. Not retained by the view.
class BRMapButtonDelegate {
public:
    virtual ~BRMapButtonDelegate() = default;
    virtual std::shared_ptr<BRShapeWindowViewController> mapViewNeedsAccessoryWindowViewController(BRMapView& view) = 0;
};

// The configuration popover: opens right of the configuration button and draws the pressed button
// in its anchor, so that the button reads as part of the popover.
class BRMapAccessoryWindowController : public BRShapeWindowController {
public:
    // anchorFrame: the button's visible frame in the parent window's widget coordinates (y down).
    BRMapAccessoryWindowController(std::shared_ptr<BRMapButton> button,
                                   std::shared_ptr<BRShapeWindowViewController> viewController, QWidget* parentWindow,
                                   const QRectF& anchorFrame);

    const std::shared_ptr<BRMapButton>& button() const { return m_button; }
    void drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context, const platform::Rect& dirty,
                                              const platform::BezierPath& shapePath) override;

private:
    std::shared_ptr<BRMapButton> m_button;
};

// The widget that shows a map: a layer host on the controller's root layer. Qt input becomes event
// values for the controller, and keys it declines go on to the parent widgets. Resizing the widget
// resizes the map. The controller asks the view to open the configuration popover (the button
// delegate gives its content).
//
// Lifetimes: the view owns its controller (made in the constructor with the given settings, or the
// shared ones, or new ones) and clears itself from it before it goes. Main thread only.
class BRMapView : public platform::LayerHostWidget, public BRMapOwnerView {
    Q_OBJECT
public:
    explicit BRMapView(QWidget* parent = nullptr, BRMapPreferencesPtr preferences = nullptr);
    ~BRMapView() override;

    const BRMapPreferencesPtr& preferences() const { return m_preferences; }
    BRMapController& controller() const { return *m_controller; }
    // The same controller for those that keep it (a track manager attached to the view).
    const std::shared_ptr<BRMapController>& sharedController() const { return m_controller; }
    BRMapButtonDelegate* buttonDelegate() const { return m_buttonDelegate; }
    void setButtonDelegate(BRMapButtonDelegate* delegate) { m_buttonDelegate = delegate; }

    // The area the map may use for its content and overlays (view coordinates, y up).
    void setContentLayoutRect(const platform::Rect& rect);
    platform::Rect originalContentLayoutRect() const { return m_originalContentLayoutRect; }
    void emptyCurrentTileCacheAndReload();

    // The map as shown, at the widget's pixel ratio. With synchronous tile loading, tiles still
    // missing are waited for until the settings' offscreenTileDeadline; those that do not come by
    // then keep their placeholders.
    QImage imageRepresentation();

    void displayAccessoryWindowWithAnchor(const platform::Rect& anchor) override;
    // The popover open now (null when none).
    std::shared_ptr<BRMapAccessoryWindowController> accessoryWindowController() const { return m_accessory.lock(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BRMapPreferencesPtr m_preferences;
    std::shared_ptr<BRMapController> m_controller;
    BRMapButtonDelegate* m_buttonDelegate = nullptr;
    platform::Rect m_originalContentLayoutRect;
    std::weak_ptr<BRMapAccessoryWindowController> m_accessory;
};
