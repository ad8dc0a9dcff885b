/*
 * Shows an angle as a knob on a circle and lets the user change it. Drags and keys both end in
 * setAngle, which normalises the value, writes it to the bound model and calls updateKnob; changes
 * from the model arrive in observeValueForKeyPath, which stores and shows them without writing
 * back. The circle, the knob's place and the hit test all derive from circleRect, so they agree.
 * Since circleRect reads the root layer's bounds, a resize sets that layer's frame first and only
 * then places the indicator and the knob.
 */
#include "BRFramework/widgets/BRAngleSliderView.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <QResizeEvent>
#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// Only the address matters: it marks this class's own observation when it is added, removed and
// reported.
const int kAngleContext = 0;
constexpr double kKnobSize = 18.0;
constexpr double kInsideInset = 4.0;
constexpr double kGrabDistance = 10.0;
// Closer to the centre than this a drag has no direction and changes nothing.
constexpr double kDeadCentre = 0.5;

double normalisedAngle(double angle)
{
    // fmod keeps the sign of its first argument: 725 gives 5, while -10 stays -10 and needs the
    // added 360 to become 350.
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    return a;
}

} // namespace

BRAngleSliderView::BRAngleSliderView(QWidget* parent)
    : LayerHostWidget(parent), m_rootLayer(Layer::layer()), m_indicatorLayer(Layer::layer())
{
    m_rootLayer->setDelegate(this);
    m_rootLayer->setAnchorPoint({0, 0});
    m_rootLayer->setMasksToBounds(true);
    m_rootLayer->setNeedsDisplayOnBoundsChange(true);
    m_rootLayer->setFrame(Rect(0, 0, width(), height()));
    setRootLayer(m_rootLayer);
    // The cast is needed because the owner base is private: make_shared would otherwise receive
    // the view itself and could not convert it. The marker gets a plain pointer to the root layer,
    // so the destructor lets go of it while that layer still exists.
    m_knob = std::make_shared<BRAngleSliderKnobMarker>(static_cast<const BRAngleSliderKnobOwner&>(*this), m_rootLayer.get(), 1);
    m_indicatorLayer->setAnchorPoint({0.5, 0.5});
    m_indicatorLayer->setContentsGravity(ContentsGravity::ResizeAspect);
    addSublayerAndUpdateContentsScale(*m_rootLayer, m_indicatorLayer);
    layoutIndicator();
    setInputReceiver(this);
    setFocusPolicy(Qt::StrongFocus);
    // Tab is not among the keys keyDown handles, so handleEvent passes it on to the key commands,
    // which these two entries serve.
    addCommand(Commands::insertTab, [this](const Command&) { host().focusNextKeyView(); });
    addCommand(Commands::insertBacktab, [this](const Command&) { host().focusPreviousKeyView(); });
    updateKnob();
}

BRAngleSliderView::~BRAngleSliderView()
{
    // The observation, the input receiver and the layer delegate all refer to this view, so each
    // is undone here before the members go.
    unbindAngle();
    setInputReceiver(nullptr);
    m_knob.reset();
    m_indicatorLayer->removeFromSuperlayer();
    m_rootLayer->setDelegate(nullptr);
}

void BRAngleSliderView::setAngle(double angle)
{
    if (angle == m_angle) return;
    m_angle = normalisedAngle(angle);
    // A notification caused by this write lands in observeValueForKeyPath, which only stores the
    // value, so view and model do not call each other in a loop.
    if (m_observedObject) m_observedObject->setValueForKeyPath(Value(m_angle), m_observedKeyPath);
    updateKnob();
}

void BRAngleSliderView::setEditable(bool editable)
{
    if (editable == m_editable) return;
    m_editable = editable;
    updateKnob();
}

void BRAngleSliderView::setIndicatorImage(const QImage& image)
{
    m_indicatorImage = image;
    m_indicatorLayer->setContents(image);
}

void BRAngleSliderView::bindAngle(std::shared_ptr<Observable> object, const QString& keyPath)
{
    // An earlier binding ends first, so there is at most one; binding a null object therefore just
    // unbinds and leaves the angle as it was.
    unbindAngle();
    if (!object) return;
    m_observedObject = std::move(object);
    m_observedKeyPath = keyPath;
    m_observedObject->addObserver(this, keyPath, ObservingOptionNew, &kAngleContext);
    // The observation asks for new values only, so the model's present value is read here by hand.
    m_angle = m_observedObject->valueForKeyPath(keyPath).toDouble();
    updateKnob();
}

void BRAngleSliderView::unbindAngle()
{
    if (!m_observedObject) return;
    // Removal takes the same key path and context as addObserver, so the path is cleared only
    // afterwards.
    m_observedObject->removeObserver(this, m_observedKeyPath, &kAngleContext);
    m_observedObject.reset();
    m_observedKeyPath.clear();
}

void BRAngleSliderView::observeValueForKeyPath(const QString&, Object*, const ValueDictionary& change,
                                               const void* context)
{
    if (context != &kAngleContext) return;
    const Value value = change.value(kKeyValueChangeNewKey);
    // A change to something that is not a number is ignored and the last angle stays.
    if (!value.isNumber()) return;
    m_angle = value.toDouble();
    updateKnob();
}

Rect BRAngleSliderView::circleRect() const
{
    // Half a knob is left free on each side, because the root layer clips its content. In a view
    // of 100 by 100 the inset is 9, so the circle is 82 wide and a knob centred on its line still
    // fits.
    const double dx = std::ceil(kKnobSize / 2), dy = std::ceil(kKnobSize / 2);
    return m_rootLayer->bounds().insetBy(dx, dy);
}

Rect BRAngleSliderView::insideRect() const { return circleRect().insetBy(kInsideInset, kInsideInset); }

Point BRAngleSliderView::knobFrameCenter() const
{
    const Rect c = circleRect();
    const double a = m_angle * std::numbers::pi / 180.0;
    // Sine goes with x and cosine with y because 0 degrees points up and angles grow clockwise: 90
    // degrees gives the rightmost point of the circle, 180 the lowest.
    return {c.midX() + std::sin(a) * c.width() / 2, c.midY() + std::cos(a) * c.height() / 2};
}

void BRAngleSliderView::layoutIndicator()
{
    const Rect inside = insideRect();
    QuietTransaction quiet;
    // Bounds and position are set instead of the frame because updateKnob gives this layer a
    // rotation.
    m_indicatorLayer->setBounds(Rect(0, 0, inside.width(), inside.height()));
    m_indicatorLayer->setPosition({inside.midX(), inside.midY()});
}

void BRAngleSliderView::updateKnob()
{
    m_rootLayer->setNeedsDisplay();
    if (m_editable) {
        m_knob->setNeedsUpdate();
        m_knob->moveIntoPlaceWithAnimation(false);
    } else {
        m_knob->hide();
    }
    QuietTransaction quiet;
    // With y up a positive rotation turns anticlockwise, while the dial counts clockwise, so the
    // angle is taken from 360: a dial angle of 90 becomes a rotation of 270 degrees.
    m_indicatorLayer->setTransform(Transform3D::makeRotation((360.0 - m_angle) * std::numbers::pi / 180.0));
}

void BRAngleSliderView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    {
        QuietTransaction quiet;
        m_rootLayer->setFrame(Rect(0, 0, width(), height()));
    }
    layoutIndicator();
    updateKnob();
}

void BRAngleSliderView::drawLayer(Layer&, GraphicsContext& context)
{
    const BezierPath circle = BezierPath::oval(circleRect());
    GraphicsStateSaver saver(context);
    context.setStrokeColor(m_editable ? Color::calibratedWhite(0.3, 0.5) : Color::calibratedWhite(0.5, 0.5));
    context.setLineWidth(m_editable ? 2.0 : 1.0);
    context.stroke(circle);
}

std::optional<BasicAnimationPtr> BRAngleSliderView::actionForLayer(Layer&, const QString& key)
{
    // An optional that holds a null animation is a different answer from nullopt, so the two
    // returns must not be merged.
    if (key == LayerKeys::contents) return BasicAnimationPtr();
    return std::nullopt;
}

bool BRAngleSliderView::focusIn(FocusReason)
{
    if (!m_editable) return false;
    m_isFirstResponder = true;
    m_knob->setLayerNeedsDisplay();
    return true;
}

void BRAngleSliderView::focusLost()
{
    m_isFirstResponder = false;
    m_knob->setLayerNeedsDisplay();
}

bool BRAngleSliderView::handleEvent(const InputEvent& event)
{
    const Rect circle = circleRect();
    const Point c{circle.midX(), circle.midY()};
    const Point p = event.location;
    const double r = std::hypot(p.x - c.x, p.y - c.y);
    switch (event.type) {
    case InputEventType::MouseDown:
        if (!m_editable || event.button != MouseButton::Left) return false;
        // Only the distance to the circle line counts. With a circle 82 wide the radius is 41, and
        // a press between 31 and 51 from the centre starts a drag. Other presses are consumed
        // without effect.
        if (std::abs(r - circle.width() / 2) < kGrabDistance) {
            m_draggingKnob = true;
            m_knob->setTintColor(BRColors::redColor());
            m_knob->setNeedsUpdate();
            m_knob->setLayerNeedsDisplay();
        }
        return true;
    case InputEventType::MouseDragged: {
        if (!m_editable || !m_draggingKnob) return m_editable;
        // Also keeps the division below from dividing by zero.
        if (r < kDeadCentre) return true;
        // asin covers only -90 to 90 degrees, so this gives 0 to 180 for the right half, and the
        // next line mirrors it for the left. A point straight left of the centre gives asin 0, so
        // 90, and then 360 - 90 = 270.
        double a = 90.0 - std::asin((p.y - c.y) / r) * 180.0 / std::numbers::pi;
        if (p.x < c.x) a = 360.0 - a;
        setAngle(a);
        return true;
    }
    case InputEventType::MouseUp:
        if (!m_editable) return false;
        if (m_draggingKnob) {
            m_draggingKnob = false;
            m_knob->setTintColor(std::nullopt);
            m_knob->setLayerNeedsDisplay();
        }
        return true;
    case InputEventType::KeyDown:
        if (keyDown(event)) return true;
        return ResponderChain::performKeyCommand(event, this);
    default: return false;
    }
}

bool BRAngleSliderView::keyDown(const InputEvent& event)
{
    if (!m_editable || event.charactersIgnoringModifiers.size() != 1) return false;
    // Arrow keys turn the dial only when the event carries the numeric pad modifier; otherwise the
    // change stays 0 and the key is passed on.
    const bool pad = event.hasModifier(ModifierNumericPad);
    double change = 0.0;
    switch (event.keyCharacter()) {
    case FunctionKey::UpArrow:
    case FunctionKey::RightArrow: change = pad ? 1.0 : 0.0; break;
    case FunctionKey::DownArrow:
    case FunctionKey::LeftArrow: change = pad ? -1.0 : 0.0; break;
    case FunctionKey::PageUp: change = 10.0; break;
    case FunctionKey::PageDown: change = -10.0; break;
    case FunctionKey::Home: change = -m_angle; break;
    case FunctionKey::End: change = 180.0; break;
    default: return false;
    }
    // Home at angle 0 also ends here, since its change is zero, and goes on to the key commands.
    if (change == 0.0) return false;
    // setAngle wraps the sum: Page Up at 355 gives 365 and so 5, and a step down from 0 gives 359.
    setAngle(m_angle + change);
    return true;
}
