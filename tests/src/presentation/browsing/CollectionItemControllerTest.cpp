/*
 * Tests the behaviour that tiles inherit, through a fake tile whose content comes from plain
 * fields: its geometry, what is drawn at which size, the badge, the header and the mouse handling.
 * A drawing stores the rectangles of the buttons and stars in the state of the active item, and
 * mouse events are then tested against them. A test therefore draws, or places a rectangle by
 * hand, before it sends events. Results are read from the tile's last drawing, from a recording
 * delegate and from the area a layer was asked to redraw.
 */
#include "src/presentation/browsing/CollectionItemController.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "tools/tile_sheet/TileSheet.h"

#include <gtest/gtest.h>
#include <vector>

using platform::Point;
using platform::Rect;

namespace {

// A tile whose answers the test sets.
class FakeTile : public CollectionItemController {
public:
    explicit FakeTile(CollectionItemHost* host, bool condensed = false) : CollectionItemController(host, condensed, 0) {}
    bool hasContent() const override { return content; }
    bool supportsExtendedFeatures() const override { return extended; }
    bool supportsTopItemLabelText() const override { return topLabel; }
    QString topItemLabelText() const override { return QStringLiteral("CH > Zurich"); }
    QString badgeText() const override { return badge; }
    std::optional<platform::Color> badgeColor() const override { return badgeColour; }
    std::optional<int> rating() const override { return stars; }
    // Records each call as well as storing the value, so that a test can see how often the rating
    // was set and not only where it ended.
    void setRating(int value) override
    {
        stars = value;
        ratingChanges.push_back(value);
    }
    // Button 3 is the only one with a text. Button 4 therefore has nothing to show and is the
    // test's example of a button that was not drawn.
    QString textForButton(int button) const override { return button == 3 ? QStringLiteral("3 laps") : QString(); }
    QString headerText() const override { return header; }
    void routeDoubleClickEvent() override { ++doubleClicks; }
    // A black square of the requested size, or null while icons are off. Off is the default, so
    // the header strip is uncut unless a test asks for icons.
    std::shared_ptr<const QImage> primaryIconWithColor(const platform::Color&, double size) const override
    {
        return icons ? std::make_shared<const QImage>(iconImage(int(size))) : nullptr;
    }
    std::shared_ptr<const QImage> secondaryIconWithColor(const platform::Color&) const override
    {
        return weatherIcon ? std::make_shared<const QImage>(iconImage(16)) : nullptr;
    }
    QString secondaryIconText() const override { return weather; }
    std::optional<platform::Color> primaryIconFlapColor() const override { return flap; }
    static QImage iconImage(int size)
    {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        return image;
    }

    bool content = true, extended = true, topLabel = false, icons = false, weatherIcon = false;
    QString badge, header = QStringLiteral("Header"), weather;
    std::optional<platform::Color> flap;
    std::optional<platform::Color> badgeColour;
    int stars = 0, doubleClicks = 0;
    std::vector<int> ratingChanges;
};

// Collects the reported presses in order; an empty list means that nothing was reported.
struct Presses : CollectionItemControllerDelegate {
    void collectionItemControllerDidPressButton(CollectionItemController&, int button) override { buttons.push_back(button); }
    std::vector<int> buttons;
};

class CollectionItemControllerTest : public ::testing::Test {
protected:
    // One transaction with actions disabled spans the whole test and is committed in TearDown. The
    // state is prepared and activated before the first drawing, because that drawing stores its
    // rectangles in it.
    void SetUp() override
    {
        platform::Transaction::begin();
        platform::Transaction::setDisableActions(true);
        layer = platform::Layer::layer();
        layer->setBounds(Rect(0, 0, 228, 164));
        tile.setDelegate(&presses);
        tile.setLayer(layer.get());
        tile.prepareStateStorageForObject(&item);
        tile.activateStateStorageForObject(&item);
        draw(Rect(0, 0, 228, 164));
    }
    void TearDown() override
    {
        platform::Transaction::commit();
        platform::Transaction::flush();
    }
    void draw(const Rect& bounds)
    {
        platform::BitmapContext bitmap(bounds.size, 1.0);
        tile.drawRect(bitmap.context(), bounds);
    }
    // The part of the tile's layer that events asked to redraw since the last call (none when
    // nothing, or all of it, was asked for).
    std::optional<Rect> dirty()
    {
        const std::optional<Rect> rect = layer->needsDisplay() ? layer->needsDisplayRect() : std::nullopt;
        layer->clearNeedsDisplay();
        return rect;
    }
    // Drops redraw requests left by the setup, so that the next call of dirty() reports only what
    // the tested event caused.
    void clean() { layer->clearNeedsDisplay(); }

    tilesheet::SheetHost host;
    FakeTile tile{&host};
    Presses presses;
    std::shared_ptr<platform::Layer> layer;
    // Only the address counts: it is the key under which the tile's state is kept.
    int item = 0;
};

} // namespace

TEST_F(CollectionItemControllerTest, VisibleTileRules)
{
    const Rect r(0, 0, 200, 150);
    struct Case {
        const char* name;
        CollectionItemInsets inset;
        bool condensed, small, extended, topLabel;
        Rect expected;
    };
    // The rows go from the strongest rule to the weakest, and the first one sets all the flags to
    // show that the inset beats them. Its numbers are left, right, top and bottom: the width is
    // 200 - 1 - 2 = 197, the height 150 - 3 - 4 = 143, and y starts at 4 because y points up. A
    // top label moves the tile 7 points down, but only with extended features, as the last row
    // shows.
    const Case cases[] = {
        {"explicit inset wins", {1, 2, 3, 4}, true, true, true, true, Rect(1, 4, 197, 143)},
        {"condensed", {}, true, true, true, false, r.insetBy(2, 2)},
        {"small border", {}, false, true, true, false, r.insetBy(4, 4)},
        {"extended", {}, false, false, true, false, r.insetBy(10, 10)},
        {"extended with top label", {}, false, false, true, true, r.insetBy(10, 10).offsetBy(0, -7)},
        {"plain", {}, false, false, false, true, r.insetBy(4, 4)},
    };
    for (const Case& c : cases) {
        tile.setVisibleItemInset(c.inset);
        tile.setCondensedMode(c.condensed);
        tile.setSmallBorder(c.small);
        tile.extended = c.extended;
        tile.topLabel = c.topLabel;
        EXPECT_EQ(tile.visibleItemBoundsFromRect(r), c.expected) << c.name;
    }
}

TEST_F(CollectionItemControllerTest, WhatADrawingDrawsBySize)
{
    tile.badge = QStringLiteral("1");
    // No visible area: nothing, not even the badge.
    draw(Rect(0, 0, 20, 20));
    // An extended tile loses 10 points on each side, so an item of 20 × 20 has nothing left. The
    // next size, 45 × 30, leaves 25 × 10, enough for a frame but below the minimum for content.
    EXPECT_FALSE(tile.lastDrawnContent());
    EXPECT_TRUE(tile.lastBadgeRect().isEmpty());
    // Under the minimum content size (30 × 15): frame and badge only.
    draw(Rect(0, 0, 45, 30));
    EXPECT_FALSE(tile.lastDrawnContent());
    EXPECT_FALSE(tile.lastBadgeRect().isEmpty());
    // Standard tile: content, feature line, stars and the laps button stored.
    draw(Rect(0, 0, 228, 164));
    EXPECT_TRUE(tile.lastDrawnContent());
    EXPECT_TRUE(tile.lastDrawnFeatureLine());
    EXPECT_FALSE(tile.ratingsRect().isEmpty());
    EXPECT_FALSE(tile.rectOfButton(3).isEmpty());
    EXPECT_EQ(tile.itemBounds(), Rect(0, 0, 228, 164));
    // Content of 80 points or less: no feature line, so no stars and no buttons.
    draw(Rect(0, 0, 228, 100));
    EXPECT_FALSE(tile.lastDrawnFeatureLine());
    // The standard drawing before this one had stored both rectangles. A smaller drawing must
    // clear them, or clicks would still reach stars and buttons that are no longer shown.
    EXPECT_TRUE(tile.ratingsRect().isEmpty());
    EXPECT_TRUE(tile.rectOfButton(3).isEmpty());
    // Without extended features neither.
    tile.extended = false;
    draw(Rect(0, 0, 228, 164));
    EXPECT_FALSE(tile.lastDrawnFeatureLine());
}

TEST_F(CollectionItemControllerTest, BadgePlacementAndBar)
{
    tile.badge = QStringLiteral("12");
    draw(Rect(0, 0, 228, 164));
    // The visible tile starts at x = 10. A badge 12 points wide would start at 10 - 6 = 4 and is
    // moved to 5, so the limit decides for badges of that width or more.
    const Rect badge = tile.lastBadgeRect();
    const Rect visible = tile.visibleItemBoundsFromRect(Rect(0, 0, 228, 164));
    EXPECT_TRUE(tile.lastBadgeHadText());
    // Centred on the visible tile's left edge, but kept 5 (the blur) from the item's left and top.
    EXPECT_EQ(badge.minX(), std::max(visible.minX() - std::trunc(badge.width() / 2), 5.0));
    EXPECT_LE(badge.maxY(), 164 - 5);
    // An item lower than 2 × blur + the badge's height: a text-less bar of the item's height.
    tile.setVisibleItemInset({1, 1, 1, 1});
    // The inset of 1 is needed for this height: with the usual 10 on each side, an item 20 points
    // high would have no visible area and so no badge.
    draw(Rect(0, 0, 228, 20));
    EXPECT_FALSE(tile.lastBadgeHadText());
    // The bar takes the height of the item, 20, and not the 18 points that remain visible.
    EXPECT_EQ(tile.lastBadgeRect().height(), 20);
    tile.badge.clear();
    draw(Rect(0, 0, 228, 164));
    EXPECT_TRUE(tile.lastBadgeRect().isEmpty()) << "no text, no badge";
}

TEST_F(CollectionItemControllerTest, BadgeIsRedWithoutAColourOfItsOwn)
{
    tile.badge = QStringLiteral("1");
    const Rect bounds(0, 0, 228, 164);
    // The badge's left part, clear of its text, in image coordinates (y down).
    auto probe = [&]() {
        platform::BitmapContext bitmap(bounds.size, 1.0);
        tile.drawRect(bitmap.context(), bounds);
        // Read after drawRect, since the rectangle belongs to the drawing just made. The colours
        // are compared with a margin of 80 and not exactly, which leaves room for shading.
        const Rect badge = tile.lastBadgeRect();
        return bitmap.image().pixelColor(int(badge.minX() + 3), int(bounds.height() - badge.midY()));
    };
    const QColor red = probe();
    EXPECT_GT(red.red(), red.green() + 80);
    EXPECT_GT(red.red(), red.blue() + 80);
    tile.badgeColour = platform::Color::calibratedRGB(0.1, 0.2, 0.9);
    const QColor own = probe();
    EXPECT_GT(own.blue(), own.red() + 80);
}

TEST_F(CollectionItemControllerTest, HeaderTextKeepsClearOfTheIcons)
{
    tile.icons = true;
    // The width is measured with the tile's own text attributes and rounded up to whole points, so
    // the expected cut does not depend on the font in use.
    const double weatherWidth = std::ceil(
        platform::sizeWithAttributes(QStringLiteral("14.0 C"), tile.textAttributes(QStringLiteral("kCollectionItemTextAttributeWeatherNormal")))
            .width);
    struct Case {
        const char* name;
        bool flap, secondary;
        QString weather;
        double cut; // what the icons take from the header strip's width
    };
    // Each row adds one element to the row before: the flap costs 16 points more, the weather icon
    // 20, and its text its own width plus a gap of 2.
    const Case cases[] = {
        {"type icon only", false, false, QString(), 20},
        {"type icon on a flap", true, false, QString(), 36},
        {"and the weather icon", true, true, QString(), 56},
        {"and its text", true, true, QStringLiteral("14.0 C"), 56 + weatherWidth + 2},
    };
    for (const Case& c : cases) {
        tile.flap = c.flap ? std::optional(platform::Color::calibratedRGB(0.9, 0.8, 0.1)) : std::nullopt;
        tile.weatherIcon = c.secondary;
        tile.weather = c.weather;
        draw(Rect(0, 0, 228, 164));
        const double strip = tile.lastHeaderRect().width();
        ASSERT_GT(strip, 0) << c.name;
        // The text width is compared with the strip of the same drawing, so the numbers in the
        // table hold whatever the strip's own width is.
        EXPECT_DOUBLE_EQ(tile.lastHeaderTextRect().width(), strip - c.cut) << c.name;
    }
}

TEST_F(CollectionItemControllerTest, CondensedIconsDropTheirTextWhenItDoesNotFit)
{
    FakeTile condensed{&host, true};
    condensed.icons = condensed.weatherIcon = true;
    condensed.weather = QStringLiteral("14.0 C");
    // This second tile keeps its own states and needs an entry of its own, even for the same item.
    // Without one, the button rectangles would read as empty.
    condensed.prepareStateStorageForObject(&item);
    condensed.activateStateStorageForObject(&item);
    const double weatherWidth = std::ceil(platform::sizeWithAttributes(
        condensed.weather, condensed.textAttributes(QStringLiteral("kCollectionItemTextAttributeWeatherNormal"))).width);
    // Draws at the given width and returns the width of button 1, the weather button. It shows
    // what was kept: 16 for the icon alone, 16 + 2 + text with the temperature, and 0 for nothing.
    auto weatherButtonWidth = [&](double tileWidth) {
        platform::BitmapContext bitmap({tileWidth, 60}, 1.0);
        condensed.drawRect(bitmap.context(), Rect(0, 0, tileWidth, 60));
        return condensed.rectOfButton(1).width();
    };
    // Wide enough for the strip with its text: the weather button holds the text.
    EXPECT_DOUBLE_EQ(weatherButtonWidth(120), 16 + 2 + weatherWidth);
    // The content (the tile less 15) holds the two icons (36) but not the text: icons only.
    EXPECT_DOUBLE_EQ(weatherButtonWidth(15 + 40), 16);
    // Not even the two icons: neither is drawn.
    EXPECT_EQ(weatherButtonWidth(15 + 30), 0);
    // Button 2 is the type icon. A content width of 30 would hold one icon of 16, but the two are
    // dropped together.
    EXPECT_TRUE(condensed.rectOfButton(2).isEmpty());
    condensed.deactivateStateStorage();
}

TEST_F(CollectionItemControllerTest, ButtonPressSequences)
{
    const Rect button(20, 20, 40, 14);
    struct Step {
        enum Kind { Down, Drag, Up } kind;
        Point at;
        int clicks = 1;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> reported;
    };
    const Point in{30, 25}, out{150, 100};
    // A press is reported on release, and only if the button is still held. Dragging out lets go
    // of it for good, so coming back does not press it again, and a second click of a double click
    // does not start a press.
    const Case cases[] = {
        {"press and release on the button", {{Step::Down, in}, {Step::Up, in}}, {2}},
        {"release outside", {{Step::Down, in}, {Step::Up, out}}, {}},
        {"dragged out and back: released for good", {{Step::Down, in}, {Step::Drag, out}, {Step::Drag, in}, {Step::Up, in}}, {}},
        {"double click never presses", {{Step::Down, in, 2}, {Step::Up, in, 2}}, {}},
    };
    for (const Case& c : cases) {
        presses.buttons.clear();
        // The button is placed by hand, so the sequences do not depend on the layout of a drawing.
        tile.setRectOfButton(2, button);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Down) tile.mouseDown(step.clicks, step.at);
            else if (step.kind == Step::Drag) tile.mouseDragged(step.at);
            else tile.mouseUp(step.clicks, step.at);
        }
        EXPECT_EQ(presses.buttons, c.reported) << c.name;
        // No sequence may leave a button held, whether or not it was reported.
        EXPECT_FALSE(tile.isButtonPressedOnAnyItem()) << c.name;
    }
    // A press redraws the button's rectangle grown by 2, nothing more.
    clean();
    tile.mouseDown(1, in);
    EXPECT_EQ(dirty(), button.insetBy(-2, -2));
    tile.mouseUp(1, in);
}

TEST_F(CollectionItemControllerTest, StarsClicksAndDrags)
{
    // Stars take clicks only on a selected tile, so it is selected and drawn again before the
    // stars' rectangle is read.
    tile.setSelected(true);
    draw(Rect(0, 0, 228, 164));
    const Rect stars = tile.ratingsRect();
    ASSERT_FALSE(stars.isEmpty());
    // Starts from 3 so that the 0 set by the click is a real change.
    tile.stars = 3;
    clean();
    tile.mouseDown(1, {stars.minX() + 1, stars.midY()});
    EXPECT_EQ(tile.stars, 0) << "a click within the first two points gives 0";
    EXPECT_TRUE(tile.draggingRatings());
    EXPECT_EQ(dirty(), stars) << "only the stars are redrawn";
    // Removes the 0 recorded by the click, leaving only what the drag sets.
    tile.ratingChanges.clear();
    // The distance from one star to the next: five stars with four gaps of 1 point fill the width.
    // A width of 64 gives (64 - 4) / 5 = 12 for a star and 13 for a step. Moving by a third of
    // that visits each star several times, yet each rating may be set only once.
    const double cell = (stars.width() - 4) / 5 + 1;
    for (double x = stars.minX() + 2; x < stars.maxX(); x += cell / 3) tile.mouseDragged({x, stars.midY()});
    EXPECT_EQ(tile.ratingChanges, (std::vector<int>{1, 2, 3, 4, 5})) << "star by star";
    EXPECT_EQ(dirty(), stars);
    tile.mouseExited();
    EXPECT_FALSE(tile.draggingRatings()) << "leaving ends the drag";
    // This position would give one star during a drag. The rating stays at 5 because leaving the
    // tile has ended it.
    tile.mouseDragged({stars.minX() + 2, stars.midY()});
    EXPECT_EQ(tile.stars, 5);
    // A tile that is not selected takes no star clicks.
    tile.setSelected(false);
    tile.mouseDown(1, {stars.minX() + 1, stars.midY()});
    EXPECT_EQ(tile.stars, 5);
    tile.mouseUp(1, {0, 0});
}

TEST_F(CollectionItemControllerTest, HoverHighlightsOnlyIconButtons)
{
    tile.setRectOfButton(1, Rect(100, 100, 16, 16));
    tile.setRectOfButton(3, Rect(20, 20, 40, 14));
    clean();
    tile.mouseMoved({105, 105});
    EXPECT_EQ(tile.highlitButton(), 1);
    // The icon's rectangle grown by 2 on each side: 100 - 2 = 98 and 16 + 4 = 20.
    EXPECT_EQ(dirty(), Rect(98, 98, 20, 20));
    clean();
    tile.mouseMoved({30, 25});
    EXPECT_EQ(tile.highlitButton(), 3);
    EXPECT_EQ(dirty(), Rect(98, 98, 20, 20)) << "button 3 has no highlight: only button 1 is redrawn";
    tile.mouseExited();
    EXPECT_EQ(tile.highlitButton(), 0);
}

TEST_F(CollectionItemControllerTest, AnchorsAndMissingButtons)
{
    tile.setRectOfButton(2, Rect(100, 100, 22, 22));
    tile.setRectOfButton(3, Rect(20, 20, 40, 14));
    bool notAvailable = false;
    Point offset;
    QImage image;
    // The anchor is the button grown by 2 on the left and right and by 1 above and below, so 40 ×
    // 14 becomes 44 × 16. The offset (2, 1) tells where the button lies inside it.
    EXPECT_EQ(tile.rectForButton(3, &notAvailable, &image, &offset), Rect(18, 19, 44, 16));
    EXPECT_FALSE(notAvailable);
    EXPECT_EQ(offset, (Point{2, 1}));
    EXPECT_FALSE(image.isNull());
    // The base tile has no flap colour: button 2 also grows by (2, 1).
    EXPECT_EQ(tile.rectForButton(2, &notAvailable, nullptr, &offset), Rect(98, 99, 26, 24));
    // Not drawn (or 0): the content rectangle of the visible tile, flagged.
    draw(Rect(0, 0, 228, 164));
    const Rect content = tile.contentRectFromVisibleViewRect(tile.visibleItemBoundsFromRect(Rect()));
    // No button has the number 0, and button 4 has no text, so the drawing just made stored no
    // rectangle for either. The flag is reset each time to show that every call sets it.
    for (int button : {0, 4}) {
        notAvailable = false;
        EXPECT_EQ(tile.rectForButton(button, &notAvailable, nullptr, nullptr), content);
        EXPECT_TRUE(notAvailable);
    }
}

TEST_F(CollectionItemControllerTest, StateLivesAndDiesWithItsItem)
{
    tile.setRectOfButton(2, Rect(20, 20, 40, 14));
    tile.mouseDown(1, {30, 25});
    EXPECT_TRUE(tile.isButtonPressedOnAnyItem());
    // Deactivating leaves the entry and its pressed button in storage; it is the removal below
    // that ends the press.
    tile.deactivateStateStorage();
    // Without an active state: zero answers, and events change nothing nor report anything.
    EXPECT_EQ(tile.rectOfButton(2), Rect());
    tile.mouseUp(1, {30, 25});
    EXPECT_TRUE(presses.buttons.empty());
    // Removed with its item: a later object at the same address finds no entry.
    tile.removeStateStorageForObject(&item);
    EXPECT_FALSE(tile.isButtonPressedOnAnyItem());
    // Activating does not create an entry, only preparing does. The mouse press that follows
    // therefore has nowhere to be stored and changes nothing.
    tile.activateStateStorageForObject(&item);
    EXPECT_EQ(tile.pressedButton(), 0);
    tile.mouseDown(1, {30, 25});
    EXPECT_EQ(tile.pressedButton(), 0);
    EXPECT_FALSE(tile.hasStateStorageForObject(&item));
}
