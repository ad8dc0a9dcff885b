/*
 * Exercises a 100 by 100 dial through direct calls and hand-made input events, mostly without
 * showing it. Angles start at the top and grow clockwise, in view coordinates whose y axis points
 * up. Values set on the dial are brought into the range from 0 up to but not including 360 and
 * passed to a bound model, while values coming from the model are kept as they are. The last test
 * paints the dial and works out the indicator's direction from the pixels.
 */
#include "BRFramework/widgets/BRAngleSliderView.h"
#include "platform/foundation/values/PropertyTable.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A minimal model for the binding: one observable number, stored exactly as given, with no
// normalising of its own.
class Weather : public Observable {
public:
    const PropertyTable& propertyTable() const override
    {
        // Built once on first use and chained to the base class's table, so inherited properties
        // stay reachable.
        static const PropertyTable table =
            PropertyTable(Observable::staticPropertyTable()).property("windDirection", &Weather::windDirection, &Weather::setWindDirection);
        return table;
    }
    double windDirection() const { return m_direction; }
    // The key has to match the name registered in the property table, since observers and the
    // binding both look the value up by it.
    void setWindDirection(double v) { changeValue(QStringLiteral("windDirection"), m_direction, v); }

private:
    double m_direction = 0.0;
};

InputEvent event(InputEventType type, Point at)
{
    InputEvent e;
    e.type = type;
    e.location = at;
    e.button = MouseButton::Left;
    return e;
}

InputEvent key(char16_t character, ModifierFlags modifiers = ModifierNumericPad)
{
    InputEvent e;
    e.type = InputEventType::KeyDown;
    // Both strings carry the character, so the result does not depend on which of them the dial
    // reads.
    e.characters = e.charactersIgnoringModifiers = QString(QChar(character));
    e.modifiers = modifiers;
    return e;
}

} // namespace

TEST(BRAngleSliderView, AnglesAreNormalisedAndWrittenToTheModelOnce)
{
    BRAngleSliderView dial;
    dial.resize(100, 100);
    auto weather = std::make_shared<Weather>();
    int writes = 0;
    auto counter = weather->addObserver([&](const QString&, Object*, const ValueDictionary&, const void*) { ++writes; },
                                        QStringLiteral("windDirection"));
    dial.bindAngle(weather, QStringLiteral("windDirection"));

    struct Case {
        double set, stored;
    };
    // A whole turn is added or taken away as needed: 370 gives 10, -90 gives 270, 360 gives 0 and
    // -1 gives 359. The last case leaves the dial at 359, which the check after the loop relies
    // on.
    for (const Case c : {Case{370, 10}, Case{-90, 270}, Case{359 + 1, 0}, Case{-1, 359}}) {
        dial.setAngle(c.set);
        EXPECT_EQ(dial.angle(), c.stored) << c.set;
        EXPECT_EQ(weather->windDirection(), c.stored) << c.set;
    }
    const int before = writes;
    dial.setAngle(359);
    EXPECT_EQ(writes, before) << "the same angle writes nothing";

    // From the model as it comes; the knob shows 400 as 40.
    weather->setWindDirection(400);
    EXPECT_EQ(dial.angle(), 400);
    const Rect circle = dial.circleRect();
    const Point knob = dial.knobFrameCenter();
    // Sine goes with x and cosine with y because zero is at the top. At 40 degrees the knob lies
    // about 0.64 of the radius to the right and 0.77 of it up.
    EXPECT_NEAR(knob.x, circle.midX() + std::sin(40 * M_PI / 180) * circle.width() / 2, 1e-9);
    EXPECT_NEAR(knob.y, circle.midY() + std::cos(40 * M_PI / 180) * circle.height() / 2, 1e-9);
    dial.unbindAngle();
    // The observer captures a local counter by reference, so it is taken off before the test's
    // locals go.
    weather->removeObserver(counter.get());
}

TEST(BRAngleSliderView, DragsStartNearTheCircleAndFollowThePointer)
{
    BRAngleSliderView dial;
    dial.resize(100, 100);
    const Rect circle = dial.circleRect();
    const Point c{circle.midX(), circle.midY()};
    const double radius = circle.width() / 2;
    struct Case {
        double fromCentre;
        bool drags;
    };
    // Presses lie straight above the centre. Those 9 points inside or 5 points outside the circle
    // take hold of the knob; one 15 points inside does not.
    for (const Case k : {Case{radius - 15, false}, Case{radius + 5, true}, Case{radius - 9, true}}) {
        dial.handleEvent(event(InputEventType::MouseDown, {c.x, c.y + k.fromCentre}));
        EXPECT_EQ(dial.draggingKnob(), k.drags) << k.fromCentre;
        // Releasing after each press lets the next case start with no drag under way.
        dial.handleEvent(event(InputEventType::MouseUp, {c.x, c.y + k.fromCentre}));
    }
    dial.handleEvent(event(InputEventType::MouseDown, {c.x, c.y + radius}));
    EXPECT_TRUE(dial.knob().tintColor().has_value());
    // Only the direction from the centre counts, not the distance: 30 points straight to the right
    // reads as 90 degrees.
    dial.handleEvent(event(InputEventType::MouseDragged, {c.x + 30, c.y}));
    EXPECT_NEAR(dial.angle(), 90, 1e-9);
    // Equal steps left and down point halfway between 180 and 270 degrees, hence 225.
    dial.handleEvent(event(InputEventType::MouseDragged, {c.x - 30, c.y - 30}));
    EXPECT_NEAR(dial.angle(), 225, 1e-9);
    // This point is about 0.36 from the centre. Taken as a direction it would give roughly 34
    // degrees, so the dial keeps its previous angle instead.
    dial.handleEvent(event(InputEventType::MouseDragged, {c.x + 0.2, c.y + 0.3}));
    EXPECT_NEAR(dial.angle(), 225, 1e-9) << "no direction at the centre";
    dial.handleEvent(event(InputEventType::MouseUp, {c.x, c.y}));
    EXPECT_FALSE(dial.knob().tintColor().has_value());
}

TEST(BRAngleSliderView, KeysTurnTheDialAndUnchangedKeysPassOn)
{
    BRAngleSliderView dial;
    dial.resize(100, 100);
    struct Case {
        char16_t key;
        ModifierFlags modifiers;
        double from, to;
        bool taken;
    };
    // Arrows move by 1 and the page keys by 10, wrapping at the ends: 355 plus 10 gives 5, and 5
    // less 10 gives 355. End takes 270 to the opposite side, 90. The right arrow without the
    // numeric pad flag is not taken, and neither is Home at 0, since it would change nothing.
    const std::vector<Case> cases = {
        {FunctionKey::UpArrow, ModifierNumericPad, 359, 0, true},
        {FunctionKey::LeftArrow, ModifierNumericPad, 0, 359, true},
        {FunctionKey::RightArrow, 0, 10, 10, false},
        {FunctionKey::PageUp, 0, 355, 5, true},
        {FunctionKey::PageDown, 0, 5, 355, true},
        {FunctionKey::End, 0, 270, 90, true},
        {FunctionKey::Home, 0, 90, 0, true},
        {FunctionKey::Home, 0, 0, 0, false},
        {u'a', 0, 30, 30, false},
    };
    for (const Case& c : cases) {
        dial.setAngle(c.from);
        // A false result tells the caller that the key was not used and may go on to another
        // receiver.
        EXPECT_EQ(dial.handleEvent(key(c.key, c.modifiers)), c.taken) << int(c.key) << " at " << c.from;
        EXPECT_EQ(dial.angle(), c.to) << int(c.key) << " at " << c.from;
    }
}

TEST(BRAngleSliderView, NotEditableRefusesFocusAndPointer)
{
    BRAngleSliderView dial;
    dial.resize(100, 100);
    EXPECT_TRUE(dial.focusIn(FocusReason::Click));
    EXPECT_TRUE(dial.isFirstResponder());
    // Gives up the focus taken above, so the refusal below is tested from an unfocused dial.
    dial.focusLost();
    dial.setEditable(false);
    EXPECT_TRUE(dial.knob().isHidden());
    EXPECT_FALSE(dial.focusIn(FocusReason::Tab));
    const Rect circle = dial.circleRect();
    // The top of the circle is a spot where an editable dial would start a drag.
    EXPECT_FALSE(dial.handleEvent(event(InputEventType::MouseDown, {circle.midX(), circle.maxY()})));
    EXPECT_FALSE(dial.draggingKnob());
    EXPECT_FALSE(dial.handleEvent(key(FunctionKey::PageUp)));
    EXPECT_EQ(dial.angle(), 0);
}

TEST(BRAngleSliderView, IndicatorTurnsClockwiseWithTheAngle)
{
    // An upward wedge: at 90 degrees it must point right (east), at 180 down.
    QImage wedge(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before the wedge is drawn.
    wedge.fill(Qt::transparent);
    // Rows widen from a single pixel at the top to 19 pixels just above the middle. The lower half
    // stays empty, which puts the dark part's average position off centre.
    for (int y = 0; y < 20; ++y)
        for (int x = 20 - y / 2; x <= 20 + y / 2; ++x) wedge.setPixelColor(x, y, Qt::black);
    BRAngleSliderView dial;
    dial.resize(100, 100);
    dial.show();
    dial.setIndicatorImage(wedge);
    struct Case {
        double angle;
        double dx, dy; // where the dark part lies from the centre, in widget pixels (y down)
    };
    for (const Case c : {Case{0, 0, -1}, Case{90, 1, 0}, Case{180, 0, 1}, Case{270, -1, 0}}) {
        dial.setAngle(c.angle);
        const QImage image = dial.grab().toImage();
        double sx = 0, sy = 0;
        int n = 0;
        // Adds up the offsets of dark pixels from the centre (50, 50), looking only at the middle
        // 60 by 60 so that the outer margin of the dial does not count.
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x)
                if (qGray(image.pixel(x, y)) < 60) sx += x - 50, sy += y - 50, ++n;
        // Has to stop the test here, because the next line divides by the count.
        ASSERT_GT(n, 0) << c.angle;
        // Projects the average offset onto the expected direction. At 90 degrees that is its x
        // part, which must be more than 5 pixels to the right.
        EXPECT_GT((sx / n) * c.dx + (sy / n) * c.dy, 5) << c.angle;
    }
}
