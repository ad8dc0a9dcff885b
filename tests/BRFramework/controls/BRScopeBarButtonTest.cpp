#include "BRFramework/controls/BRScopeBarColors.h"
#include "platform/graphics/TextDrawing.h"
#include "tests/BRFramework/controls/ScopeBarTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace scopebartest;

namespace {

Size buttonTextSize(const QString& text) { return sizeWithAttributes(text, buttonAttributes()); }

// The item measured and placed at the origin, drawn as on screen.
QImage drawn(BRScopeBarButton& item)
{
    const Size size = item.sizeInFrame(Rect(0, 0, 400, 30));
    item.setLayerFrame(Rect({0, 0}, size));
    return item.imageRepresentation();
}

QImage drawnTextOnly(BRScopeBarButton& item)
{
    drawn(item);
    BitmapContext bitmap(item.layer()->bounds().size);
    item.drawInRect(bitmap.context(), item.layer()->bounds().insetBy(1, 1).offsetBy(-0.5, 0.5), 1.0, true);
    return bitmap.takeImage();
}

} // namespace

TEST(BRScopeBarButton, MeasuresTitlesSwatchesImagesPopupsAndSeparators)
{
    auto bar = makeBar(400);
    const QString title = QStringLiteral("Heart rate");
    const Size text = buttonTextSize(title);
    const double bg = std::ceil(buttonTextSize(QStringLiteral("Bg")).height);
    // Separators measure with the label attributes.
    const double labelBg = std::ceil(sizeWithAttributes(QStringLiteral("Bg"), bar->labelTextAttributes()).height);
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);

    auto plain = bar->addButtonWithTitle(title, std::nullopt, QImage());
    auto split = bar->addButtonWithTitle(title, std::nullopt, QImage());
    split->setMenu(std::make_shared<PopupMenu>());
    auto imageOnly = bar->addButtonWithTitle(QString(), std::nullopt, image);
    auto swatch = bar->addButtonWithTitle(title, Color::calibratedRGB(1, 0, 0), QImage());
    auto separator = bar->addSeparator();
    auto label = bar->addLabelWithTitle(title);
    auto empty = bar->addButtonWithTitle(QString(), std::nullopt, QImage());
    struct Case {
        const char* name;
        BRScopeBarButtonPtr item;
        Size size;
        double shrinkable;
        double popupWidth;
    };
    const Case cases[] = {
        // ceil(title) + 15 + 2 wide, text height + 3 + 2 tall; all but 15 pt of the title may go.
        {"title", plain, {std::ceil(text.width) + 17, std::ceil(text.height) + 5}, std::trunc(text.width - 15), 0},
        // The popup part adds 12 + 1, its hit area is 19 wide.
        {"split", split, {std::ceil(text.width + 13) + 17, std::ceil(text.height) + 5}, std::trunc(text.width - 15), 19},
        {"image only", imageOnly, {25, bg + 5}, 0, 0},
        {"swatch", swatch, {std::ceil(text.width + 5 + 5) + 17, std::ceil(text.height) + 5}, std::trunc(text.width - 15), 0},
        {"separator", separator, {11, labelBg + 2}, 0, 0},
        {"empty", empty, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item->sizeInFrame(Rect(0, 0, 400, 30)), c.size) << c.name;
        EXPECT_EQ(c.item->shrinkableWidth(), c.shrinkable) << c.name;
        EXPECT_EQ(c.item->popupButtonWidth(), c.popupWidth) << c.name;
    }
    // Labels add 8 + 2 and 1 + 2 to their (smaller) text.
    const Size labelText = sizeWithAttributes(title, bar->labelTextAttributes());
    EXPECT_EQ(label->sizeInFrame(Rect()), Size(std::ceil(labelText.width) + 10, std::ceil(labelText.height) + 3));

    // Clicks in the right-most 19 points of the split item are popup clicks.
    split->setLayerFrame(Rect({0, 0}, split->preferredSize()));
    const double w = split->preferredSize().width;
    EXPECT_TRUE(split->pointInPopupButton({w - 19, 5}));
    EXPECT_FALSE(split->pointInPopupButton({w - 19.5, 5}));
    EXPECT_FALSE(split->pointInPopupButton({w, 5}));
    EXPECT_FALSE(plain->pointInPopupButton({1, 5}));
}

TEST(BRScopeBarButton, DrawsItsStatesInTheSchemeColours)
{
    auto bar = makeBar(400);
    const QString title = QStringLiteral("Power");
    struct Case {
        const char* name;
        std::function<void(BRScopeBarButton&)> set;
        QColor background; // at the left end, inside the rounded background
        QColor text;       // an opaque pixel of the title
    };
    const QColor none(0, 0, 0, 0);
    const Case cases[] = {
        {"normal", [](BRScopeBarButton&) {}, none, grey(35)},
        {"selected", [](BRScopeBarButton& b) { b.setSelected(true); }, grey(111), grey(255)},
        {"highlighted", [](BRScopeBarButton& b) { b.setHighlighted(true); }, grey(153), grey(255)},
        {"pressed", [](BRScopeBarButton& b) { b.setPressed(true); }, grey(91), grey(255)},
        {"focused and selected", [](BRScopeBarButton& b) { b.setSelected(true), b.setFocused(true); }, grey(91), grey(255)},
        {"disabled", [](BRScopeBarButton& b) { b.setSelected(true), b.setEnabled(false); }, none, grey(65)},
        {"placeholder", [](BRScopeBarButton& b) { b.setDraggingIn(true); }, none, grey(65)},
    };
    for (const Case& c : cases) {
        auto item = bar->addButtonWithTitle(title, std::nullopt, QImage());
        c.set(*item);
        const QImage image = drawn(*item);
        const Rect bounds = item->layer()->bounds();
        EXPECT_EQ(probe(image, 3.5, bounds.midY()), c.background) << c.name;
        EXPECT_EQ(textPixel(image, Rect(8, 3, bounds.width() - 16, bounds.height() - 6), c.background), c.text) << c.name;
    }

    // A label shows the bar background and grey 100 text (150 disabled).
    for (const bool disabled : {false, true}) {
        auto label = bar->addLabelWithTitle(title);
        label->setEnabled(!disabled);
        const QImage image = drawn(*label);
        EXPECT_EQ(probe(image, 3.5, 5.5), grey(50, 51)) << disabled;
        const Rect bounds = label->layer()->bounds();
        EXPECT_EQ(textPixel(image, Rect(8, 3, bounds.width() - 10, bounds.height() - 5)), grey(disabled ? 150 : 100));
    }

    // A separator: a 1-pt line in its middle (x 4 to 5), nothing in text-only drawing.
    auto separator = bar->addSeparator();
    const QImage line = drawn(*separator);
    EXPECT_EQ(probe(line, 4.5, 6), grey(117));
    EXPECT_EQ(probe(line, 3.5, 6), none);
    EXPECT_EQ(probe(drawnTextOnly(*separator), 4.5, 6), none);

    // An item dragged away leaves an empty slot, whatever its state.
    auto away = bar->addButtonWithTitle(title, std::nullopt, QImage());
    away->setSelected(true);
    away->setDraggingAway(true);
    const QImage slot = drawn(*away);
    EXPECT_EQ(textPixel(slot, Rect(0, 0, slot.width(), slot.height())), QColor());
}

TEST(BRScopeBarButton, SwatchImageAndAccessoryGlyphFollowTheLook)
{
    auto bar = makeBar(400);
    const QString title = QStringLiteral("Cadence");
    // The placeholder's swatch takes the text colour; an ordinary one its own.
    for (const bool placeholder : {false, true}) {
        auto item = bar->addButtonWithTitle(title, Color::calibratedRGB(1, 0, 0), QImage());
        item->setDraggingIn(placeholder);
        const QImage image = drawn(*item);
        // The 5-pt swatch stands at the start of the content, centred in its height.
        const double contentY = 3.5, contentHeight = item->layer()->bounds().height() - 5;
        const double y = contentY + std::trunc((contentHeight - 5) * 0.5) + 2.5;
        EXPECT_EQ(probe(image, 8.5 + 2.5, y), placeholder ? grey(65) : QColor(255, 0, 0)) << placeholder;
    }
    // The placeholder's image at half opacity (over its relief copy at 0.4 of that).
    QImage square(8, 8, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    for (const bool placeholder : {false, true}) {
        auto item = bar->addButtonWithTitle(QString(), std::nullopt, square);
        item->setDraggingIn(placeholder);
        const QImage image = drawn(*item);
        const double contentHeight = item->layer()->bounds().height() - 5;
        // The image is drawn from whole points, 9 points a side; its relief copy 1 pt lower.
        const double bottom = std::trunc(3.5 + std::trunc((contentHeight - 8) * 0.5));
        const QColor c = probe(image, 12, bottom + 8.5);
        EXPECT_NEAR(c.alpha(), placeholder ? 128 : 255, 1) << placeholder;
    }
    // The accessory glyph: outlined normally, filled in text-only drawing.
    auto accessory = bar->addButtonWithTitle(title, std::nullopt, QImage());
    accessory->setDisplayAccessoryButton(true);
    const QImage hollow = drawn(*accessory);
    const Rect bounds = accessory->layer()->bounds();
    const Rect content(8.5, 3.5, bounds.width() - 17, bounds.height() - 5);
    const Point origin(content.maxX() - 8, content.minY() + std::trunc((content.height() - 8) * 0.5));
    EXPECT_EQ(probe(hollow, origin.x + 2.5, origin.y + 3.5).alpha(), 0);
    EXPECT_EQ(probe(drawnTextOnly(*accessory), origin.x + 2.5, origin.y + 3.5), grey(35));
}

TEST(BRScopeBarButton, ColourSchemeTable)
{
    using C = BRScopeBarColors;
    EXPECT_TRUE(C::barBackgroundColor().isApproximatelyEqual(Color::calibratedWhite(50.0 / 255, 0.2)));
    EXPECT_FALSE(C::itemBackgroundColor(true, true, true, true));
    EXPECT_FALSE(C::itemBackgroundColor(false, false, false, false));
    EXPECT_EQ(*C::itemBackgroundColor(true, true, true, false), BRScopeBarGrey(91));
    EXPECT_EQ(*C::itemBackgroundColor(true, true, false, false), BRScopeBarGrey(111));
    EXPECT_EQ(C::itemTextColor(true, false, false, true), BRScopeBarGrey(65));
    EXPECT_FALSE(C::itemPopupMenuBackgroundColor(true, true, false, true, false));
    EXPECT_TRUE(C::itemPopupMenuBackgroundColor(false, false, true, false, false));
    EXPECT_FALSE(C::itemPopupMenuBackgroundSeparatorColor(false, false, false, false, false));
    EXPECT_TRUE(C::itemPopupMenuBackgroundSeparatorColor(false, true, false, false, false));
    EXPECT_TRUE(BRScopeBarGreyOfDarkness(25).isApproximatelyEqual(Color::calibratedWhite(0.75)));
}
