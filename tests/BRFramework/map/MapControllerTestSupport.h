/*
 * Sets up a started map controller for tests, along with the input events to drive it.
 * ControllerFixture wires the controller to recording delegates and a recording host. A test
 * builds events with mouse() and key(), hands them to the controller, then reads the recorded
 * words or anchors. The recorders append in call order, so a test can check the sequence as well
 * as the content.
 */
#pragma once

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "MapTestSupport.h"
#include "platform/input/InputEvent.h"
#include "support/RecordingHostServices.h"

#include <QStringList>
#include <memory>

namespace maptest {

// Records the clicks a controller reports, one word per message.
class RecordingInteraction : public BRMapInteractionDelegate {
public:
    void mapControllerDidClickOnCoordinate(BRMapController&, const BRMapCoordinatePtr&, platform::Point p) override
    {
        // Whole numbers print without decimals: a click at x 400, y 300 adds
        // "coordinate(400,300)".
        events << QStringLiteral("coordinate(%1,%2)").arg(p.x).arg(p.y);
    }
    void mapControllerDidClickOnPlaces(BRMapController&, const std::vector<std::shared_ptr<void>>& objects) override
    {
        events << QStringLiteral("places(%1)").arg(objects.size());
    }
    void mapControllerDidDoubleClickOnPlaces(BRMapController&, const std::vector<std::shared_ptr<void>>& objects) override
    {
        events << QStringLiteral("doubleClick(%1)").arg(objects.size());
    }
    void mapControllerDidClickOnNavigationButton(BRMapController&) override { events << QStringLiteral("navigation"); }
    QStringList events;
};

class RecordingOwnerView : public BRMapOwnerView {
public:
    void displayAccessoryWindowWithAnchor(const platform::Rect& anchor) override { anchors.push_back(anchor); }
    std::vector<platform::Rect> anchors;
};

// A controller on an 800 × 600 view at zoom 10, started, with recording delegates and host.
struct ControllerFixture {
    explicit ControllerFixture(BRMapPreferencesPtr settings = ::maptest::preferences(), platform::Size size = {800, 600})
        : preferences(std::move(settings))
        , controller(std::make_shared<BRMapController>(preferences, &owner, nullptr, size))
    {
        // Delegate, host, zoom and centre are all set before startup(), so it runs with them in
        // place.
        controller->setInteractionDelegate(&interaction);
        controller->setHostServices(&host);
        controller->map()->setZoom(10);
        controller->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(46.95, 7.45, 0));
        controller->startup();
    }
    // Detaches the host while it still exists, since another holder of the shared controller could
    // outlive this fixture.
    ~ControllerFixture() { controller->setHostServices(nullptr); }
    BRMap& map() const { return *controller->map(); }

    BRMapPreferencesPtr preferences;
    RecordingOwnerView owner;
    RecordingInteraction interaction;
    testsupport::RecordingHostServices host;
    // Declared last, so it is built after the owner whose address it takes, and released before
    // the objects it points to.
    std::shared_ptr<BRMapController> controller;
};

inline platform::InputEvent mouse(platform::InputEventType type, platform::Point p, int clickCount = 1,
                                  platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent e;
    e.type = type;
    e.location = p;
    e.button = type == platform::InputEventType::MouseMoved ? platform::MouseButton::None : platform::MouseButton::Left;
    // A drag carries click count 0 whatever the caller passes.
    e.clickCount = type == platform::InputEventType::MouseDragged ? 0 : clickCount;
    e.modifiers = modifiers;
    return e;
}

inline platform::InputEvent key(char16_t character, platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent e;
    e.type = platform::InputEventType::KeyDown;
    e.characters = e.charactersIgnoringModifiers = QString(QChar(character));
    e.modifiers = modifiers;
    return e;
}

} // namespace maptest
