/*
 * Follows a text colour from its source to the screen: a background view asks its delegate for a
 * colour, caches the answer, and the labels and buttons directly inside it turn black or white for
 * contrast. Because of the cache, a new delegate colour takes effect once the view is told of the
 * change, which also reaches an observer and the bubble window around the view. The last test
 * moves keyboard focus between fields and reads the frame and base colour of each.
 */
#include "BRFramework/widgets/BRLabelTextField.h"

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Stands in for the owner of the background. An empty colour means none is known yet, and the
// counter reveals whether an answer came from the cache or from a new request.
struct ColourSource : BRLabelTextFieldBackgroundViewDelegate {
    std::optional<Color> labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView&) override
    {
        ++asked;
        return colour;
    }
    std::optional<Color> colour;
    int asked = 0;
};

struct ChangeObserver : BRLabelBackgroundChangeObserver {
    void labelBackgroundDidChange(BRLabelTextFieldBackgroundView&) override { ++changes; }
    int changes = 0;
};

// Labels and buttons draw their text with different palette roles, hence one overload for each.
QColor textColour(const QLabel& label) { return label.palette().color(QPalette::WindowText); }
QColor textColour(const QPushButton& button) { return button.palette().color(QPalette::ButtonText); }

// Built through the same conversion as the colours under test, because QColor equality compares
// the colour spec as well as the components.
const QColor kWhite = Color::calibratedWhite(1).toQColor();
const QColor kBlack = Color::calibratedWhite(0).toQColor();

} // namespace

TEST(BRLabelTextField, TextTakesTheContrastOfItsBackground)
{
    struct Case {
        const char* name;
        Color background;
        QColor text;
    };
    // The switch lies at half brightness, and 0.5 itself counts as light. Blue has one full
    // channel yet gets white text, while yellow with two gets black, so the brightest channel
    // alone does not decide.
    const Case cases[] = {
        {"white 0.49", Color::calibratedWhite(0.49), kWhite},
        {"white 0.5", Color::calibratedWhite(0.5), kBlack},
        {"blue", Color::calibratedRGB(0, 0, 1), kWhite},
        {"yellow", Color::calibratedRGB(1, 1, 0), kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourSource source;
        source.colour = c.background;
        BRLabelTextFieldBackgroundView background;
        // Set before the children are created, since they take their colour as soon as they are
        // constructed inside the view.
        background.setColorDelegate(&source);
        auto* label = new BRLabelTextField(QStringLiteral("Weight"), &background);
        auto* button = new BRLabelTextFieldBackgroundViewButton(QStringLiteral("Shoes"), &background);
        EXPECT_EQ(textColour(*label), c.text);
        EXPECT_EQ(textColour(*button), c.text);
        EXPECT_EQ(background.backgroundContrastColorForView(label)->toQColor(), c.text);
        // The label, the button and the explicit query above share a single request.
        EXPECT_EQ(source.asked, 1); // cached
    }
}

TEST(BRLabelTextField, BackgroundChangesAndLabelsOutsideOne)
{
    ColourSource source;
    ChangeObserver observer;
    BRLabelTextFieldBackgroundView background;
    background.setColorDelegate(&source);
    background.setBackgroundChangedDelegate(&observer);

    // No colour yet: labels keep theirs, nothing is cached, and the next request asks again.
    auto* label = new BRLabelTextField(QStringLiteral("Age"), &background);
    const QColor before = textColour(*label);
    EXPECT_FALSE(background.backgroundContrastColorForView(label));
    EXPECT_EQ(textColour(*label), before);
    // Counted from here because the earlier steps have already asked; only the one extra request
    // matters.
    const int asked = source.asked;
    EXPECT_FALSE(background.cachedColor());
    EXPECT_EQ(source.asked, asked + 1);

    // A colour arrives: direct children follow, a label nested deeper does not.
    auto* inner = new QWidget(&background);
    auto* nested = new BRLabelTextField(QStringLiteral("Nested"), inner);
    const QColor nestedBefore = textColour(*nested);
    // Dark blue asks for white text and the light yellow further down for black, so the second
    // update also proves that the cached colour was dropped.
    source.colour = Color::calibratedRGB(0, 0, 0.5);
    background.viewDidUpdateBackgroundColor();
    EXPECT_EQ(textColour(*label), kWhite);
    EXPECT_EQ(textColour(*nested), nestedBefore);
    EXPECT_EQ(observer.changes, 1);
    source.colour = Color::calibratedRGB(1, 1, 0.5);
    background.viewDidUpdateBackgroundColor();
    EXPECT_EQ(textColour(*label), kBlack);

    // Outside a background view: grey 0.4, also once moved out of one.
    BRLabelTextField plain(QStringLiteral("Plain"));
    EXPECT_EQ(textColour(plain), Color::calibratedWhite(0.4).toQColor());
    QWidget elsewhere;
    // Reparenting recolours the label at once and also hands its ownership to the new parent,
    // which deletes it.
    label->setParent(&elsewhere);
    EXPECT_EQ(textColour(*label), Color::calibratedWhite(0.4).toQColor());
}

TEST(BRLabelTextField, BackgroundChangeRedrawsTheBubbleAroundIt)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    testsupport::SteppedClock clock;
    auto* background = new BRLabelTextFieldBackgroundView;
    background->resize(200, 100);
    auto controller = std::make_shared<BRShapeWindowController>(&window, QRectF(100, 100, 60, 20));
    controller->setViewController(std::make_shared<BRShapeWindowViewController>(background));
    ASSERT_TRUE(controller->orderFrontWindow());
    clock.advance(0.2);
    // Opening the bubble marks its layer for drawing too. Waiting until that is done means a set
    // flag afterwards comes from the colour change.
    testsupport::runUntil([&] { return !controller->shapeWindow()->backgroundView()->bubbleLayer()->needsDisplay(); });
    background->viewDidUpdateBackgroundColor();
    EXPECT_TRUE(controller->shapeWindow()->backgroundView()->bubbleLayer()->needsDisplay());
    // Ends the bubble while its parent window still exists.
    controller->closeImmediatelyAndDoNotNotify();
}

TEST(BRLabelTextField, AutoSwitchFieldShowsItsFrameOnlyWhileEdited)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new BRAutoSwitchTextField(&window);
    auto* fixed = new BRAutoSwitchTextField(&window);
    field->setAutoSwitchInterface(true);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only within the active window, so the focus steps below would time
    // out without this wait.
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isActiveWindow(); }));

    // Label look to start with.
    for (BRAutoSwitchTextField* f : {field, fixed}) {
        EXPECT_FALSE(f->hasFrame());
        EXPECT_EQ(f->palette().color(QPalette::Base).alpha(), 0);
    }
    field->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return field->hasFocus(); }));
    EXPECT_TRUE(field->hasFrame());
    EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 255);
    // Focus has to go to another widget for the field to receive its focus-out.
    other->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return other->hasFocus(); }));
    EXPECT_FALSE(field->hasFrame());
    // Without the switch, editing leaves the look as it was set.
    fixed->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return fixed->hasFocus(); }));
    EXPECT_FALSE(fixed->hasFrame());
    // Setting the look directly works without the automatic switch.
    fixed->setInterface(true);
    EXPECT_TRUE(fixed->hasFrame());
}
