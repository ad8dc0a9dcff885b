/*
 * Checks the renderers that draw equipment, activity types and events as tiles. Each test attaches
 * an item, asks the renderer for texts, colours or content, and in most cases draws it into a
 * bitmap to read the geometry left by the drawing. Rectangles of buttons and ratings belong to the
 * state storage of one item, so that storage is activated again before they are read. The item is
 * detached at the end of a test.
 */
#include "src/presentation/browsing/CollectionActivityTypeController.h"
#include "src/presentation/browsing/CollectionEquipmentController.h"
#include "src/presentation/browsing/CollectionEventController.h"

#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/MaintenanceCheck.h"
#include "tools/tile_sheet/TileSheet.h"

#include <QBuffer>
#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Draws the attached item of a renderer into a bitmap of the item size, in the calling order.
template <class Renderer> void drawItem(Renderer& renderer, const void* item, platform::Size size, bool selected = false)
{
    // The selection is set before the storage is prepared. prepareStateStorageForObject() comes
    // before activation, and drawing happens between activation and deactivation, because the
    // storage in use is that of the item being drawn. On return no storage is active.
    platform::BitmapContext bitmap(size, 1.0);
    renderer.setSelected(selected);
    renderer.prepareStateStorageForObject(item);
    renderer.activateStateStorageForObject(item);
    renderer.drawRect(bitmap.context(), Rect({0, 0}, size));
    renderer.deactivateStateStorage();
}

QByteArray pngOf(int width, int height)
{
    // The bytes are a real PNG made in memory, so they can be decoded again, unlike the plain text
    // that a test below uses as a picture.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(OtherTilesTest, EquipmentTileAnswers)
{
    tilesheet::SheetHost host;
    KesaActivityTypes types;
    CollectionEquipmentController renderer(&host, &types, false, 0);
    EXPECT_TRUE(renderer.drawsAdditionalContentBackground());
    // An item without name, picture or checks: the header falls back to a localized "unnamed"
    // text, button 3 says that there are no checks, and there is no warning icon.
    auto item = std::make_shared<Equipment>();
    renderer.setEquipment(item);
    EXPECT_EQ(renderer.headerText(), platform::localized(QStringLiteral("Equipment:Item:Unnamed")));
    EXPECT_EQ(renderer.topItemLabelText(), QString(14, QLatin1Char(' '))) << "blank but present";
    EXPECT_EQ(renderer.textForButton(3), platform::localized(QStringLiteral("COLLECTION:EQUIPMENT:Checks:None")));
    EXPECT_FALSE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));

    // A fired check: the warning icon is drawn as button 1.
    auto check = std::make_shared<MaintenanceCheck>();
    check->setFired(true);
    item->undoableAddMaintenanceCheck(check);
    // The check was added while the item was attached. Detaching and attaching it again makes the
    // answers below come from the item with its new check.
    renderer.setEquipment(nullptr);
    renderer.setEquipment(item);
    EXPECT_TRUE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    EXPECT_EQ(renderer.textForButton(3), QStringLiteral("1 Checks"));
    drawItem(renderer, item.get(), CollectionEquipmentController::kStandardEquipmentItemSize);
    // drawItem() has deactivated the storage, and the button rectangles are kept there per item,
    // so it is activated again for reading. The rectangles are filled by the drawing, which
    // therefore has to come first.
    renderer.activateStateStorageForObject(item.get());
    EXPECT_FALSE(renderer.rectOfButton(1).isEmpty());
    EXPECT_FALSE(renderer.rectOfButton(3).isEmpty());
    EXPECT_TRUE(renderer.lastGraphRect().isEmpty()) << "no graphs";
    renderer.deactivateStateStorage();
    renderer.setEquipment(nullptr);
}

TEST(OtherTilesTest, EquipmentPictureCircleNeedsAMargin)
{
    // The host's inset leaves a margin of 120 points beside a 228-point tile: a circle of the
    // item's height less 36.
    const Rect item(0, 0, 348, 165);
    // The tile's outline lies half a point inside its 228 by 165 area, which begins at x = 120.
    // The picture area starts 18 points in from the left and the top. Its height is 165 - 36 =
    // 129, and its width of 85 ends at 103, still left of the outline at 120.5.
    const Rect outer(120.5, 0.5, 227, 164);
    const Rect square = CollectionEquipmentController::pictureSquare(outer, item);
    EXPECT_EQ(square, Rect(18, 18, 85, 129));
    // No margin: no circle.
    EXPECT_TRUE(CollectionEquipmentController::pictureSquare(Rect(0.5, 0.5, 347, 164), item).isEmpty());
}

TEST(OtherTilesTest, MiniEquipmentTileContent)
{
    tilesheet::SheetHost host;
    CollectionEquipmentMiniController renderer(&host, false, 0);
    renderer.setSmallBorder(true);
    EXPECT_TRUE(renderer.printLabel());
    auto item = std::make_shared<Equipment>();
    renderer.setEquipment(item);
    EXPECT_FALSE(renderer.hasContent()) << "neither picture nor name";
    item->setName(QStringLiteral("Trail shoe"));
    EXPECT_TRUE(renderer.hasContent());
    // The last rectangles describe the most recent drawing and can be read without active storage,
    // so the tile is drawn once before they are compared.
    drawItem(renderer, item.get(), CollectionLabeledImageController::kLabeledImageItemSize);
    EXPECT_TRUE(renderer.lastDrawnContent());
    EXPECT_FALSE(renderer.lastLabelRect().isEmpty()) << "the caption strip";
    EXPECT_EQ(renderer.lastImageRect().width(), renderer.lastImageRect().height()) << "a square above it";
    // A picture that is not a picture: drawn as if there were none.
    item->setName(QString());
    item->setPicturePng(QByteArray("not a picture"));
    EXPECT_FALSE(renderer.hasContent());
    // The name is still empty here, so a picture that can be decoded is enough by itself to count
    // as content.
    item->setPicturePng(pngOf(40, 20));
    EXPECT_TRUE(renderer.hasContent());
    renderer.setEquipment(nullptr);
}

TEST(OtherTilesTest, SelectedTypeTileOfADarkColour)
{
    tilesheet::SheetHost host;
    KesaActivityTypes types;
    CollectionActivityTypeController renderer(&host, false, 0);
    const KesaActivityTypePtr type = types.activityTypeForId(QStringLiteral("Running"));
    ASSERT_TRUE(type);
    // The colour is dark on purpose: a light image is needed only where the tile is filled with a
    // dark type colour. That takes both the selection and the use of type colours, and the steps
    // below switch them one at a time.
    type->setColor(platform::Color::calibratedRGB(0.1, 0.1, 0.4));
    renderer.setActivityType(type);
    EXPECT_EQ(renderer.imageLabelText(), type->localizedName());
    EXPECT_FALSE(renderer.drawsLightImage()) << "not selected";
    renderer.setSelected(true);
    EXPECT_TRUE(renderer.drawsLightImage());
    EXPECT_EQ(renderer.effectiveBackgroundColor(), *type->color()) << "filled with the type's colour";
    renderer.setUseActivityTypeColorsForSelectedItems(false);
    EXPECT_FALSE(renderer.drawsLightImage());
    EXPECT_EQ(renderer.effectiveBackgroundColor(), renderer.backgroundColor()) << "the normal selection colours";
    renderer.setActivityType(nullptr);
}

TEST(OtherTilesTest, EventTilesShowNoButtonsOrBadge)
{
    tilesheet::SheetHost host;
    CollectionEventController renderer(&host, true, 0);
    auto event = std::make_shared<KesaEvent>();
    event->setName(QStringLiteral("Club race"));
    event->setLocation(QStringLiteral("Harbour"));
    event->setDate(platform::Date(8e8));
    event->setDuration(3600.0);
    renderer.setEvent(event);
    EXPECT_TRUE(renderer.hasContent());
    EXPECT_FALSE(renderer.displaysButtons());
    EXPECT_FALSE(renderer.supportsExtendedFeatures());
    EXPECT_TRUE(renderer.badgeText().isEmpty());
    drawItem(renderer, event.get(), {140, 90});
    // The event gives five metrics, and the first carries its name.
    ASSERT_EQ(renderer.metrics().size(), 5u);
    EXPECT_EQ(renderer.metrics()[0].toDictionary().value(BRMarkerMetricTextInfoKey).toString(), QStringLiteral("Club race"));
    renderer.activateStateStorageForObject(event.get());
    // The tile has just been drawn, so empty rectangles mean that no button was laid out, not that
    // the drawing was still to come.
    for (int button = 1; button <= 4; ++button) EXPECT_TRUE(renderer.rectOfButton(button).isEmpty());
    EXPECT_TRUE(renderer.ratingsRect().isEmpty());
    renderer.deactivateStateStorage();
    renderer.setEvent(nullptr);
}
