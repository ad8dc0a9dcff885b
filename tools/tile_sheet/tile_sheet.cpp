// Draws the fixture tiles of the tile renderers to a contact sheet PNG, to look at: activity tiles
// (not selected / selected, main / non-main window), condensed calendar tiles and lap tiles; then
// equipment tiles (with its picture circle beside, unnamed), mini equipment tiles, activity type
// tiles (selected in the type's colour or not) and event tiles.
// Usage: tile_sheet OUTPUT.png [SCALE]   (SCALE 1 or 2, default 1)
#include "tools/tile_sheet/TileSheet.h"
#include "tools/ToolUsage.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

// Renders fixture items through the real tile controllers into separate images, collects these in
// four rows and pastes them onto one grey sheet. A controller is reused for several tiles, so its
// item and insets are changed between draws and the order of the calls matters. The sheet's size
// is measured from the finished images before anything is pasted. The exit code is 0 when the PNG
// was saved, 1 when saving failed and 2 when no output name was given.
int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUTPUT.png [SCALE]  (SCALE 1 or 2, default 1)");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tile_sheet OUTPUT.png [SCALE]\n");
        return 2;
    }
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    tilesheet::useMetricUnits();
    KesaActivityTypes types;
    // Hosts and types are declared before the controllers that receive their addresses, so they
    // outlive them.
    tilesheet::SheetHost main(true), nonMain(false);
    const ActivityPtr run = tilesheet::fixtureActivity(900);
    const ActivityPtr ride = tilesheet::fixtureActivity(400, QStringLiteral("Cycling"));
    // The ride loses its laps, equipment and weather and gets an overlong location, so that its
    // tiles show the sparse case beside the fully filled run.
    ride->setLaps(std::nullopt);
    ride->setEquipmentIds(std::nullopt);
    ride->weatherData()->clear();
    ride->setSelectionOrderIndex(0);
    ride->setLocation(QStringLiteral("A very long location name that does not fit the header"));

    std::vector<QImage> row1, row2;
    CollectionActivityController onMain(&main, &types, false, 0), offMain(&nonMain, &types, false, 0);
    const platform::Size size = CollectionActivityController::kStandardActivityItemSize;
    row1.push_back(tilesheet::drawTile(onMain, run, nullptr, size, scale, false));
    row1.push_back(tilesheet::drawTile(onMain, run, nullptr, size, scale, true));
    row1.push_back(tilesheet::drawTile(offMain, run, nullptr, size, scale, true));
    row1.push_back(tilesheet::drawTile(onMain, ride, nullptr, size, scale, false));
    CollectionActivityController condensed(&main, &types, true, 0);
    row2.push_back(tilesheet::drawTile(condensed, run, nullptr, {110, 70}, scale, false));
    row2.push_back(tilesheet::drawTile(condensed, ride, nullptr, {110, 70}, scale, true));
    CollectionActivityController laps(&main, &types, false, 0);
    // Indexing is valid because the fixture gives a run exactly two laps: 900 points split into 0
    // to 449 and 450 to 899. The ride's laps were removed, so it could not be used here.
    row2.push_back(tilesheet::drawTile(laps, run, (*run->laps())[0], CollectionActivityController::kStandardLapItemSize, scale, false));
    row2.push_back(tilesheet::drawTile(laps, run, (*run->laps())[1], CollectionActivityController::kStandardLapItemSize, scale, true));

    std::vector<QImage> row3, row4;
    const auto shoe = tilesheet::fixtureEquipment();
    const auto unnamed = std::make_shared<Equipment>();
    CollectionEquipmentController equipment(&main, &types, false, 0);
    const platform::Size equipmentSize = CollectionEquipmentController::kStandardEquipmentItemSize;
    // Unlike drawTile, drawItem neither sets nor clears the controller's item. It has to be set
    // before each new item is drawn, and the pointer passed along must belong to that same item.
    equipment.setEquipment(shoe);
    row3.push_back(tilesheet::drawItem(equipment, shoe.get(), equipmentSize, scale, true));
    equipment.setEquipment(unnamed);
    row3.push_back(tilesheet::drawItem(equipment, unnamed.get(), equipmentSize, scale, false));
    // The equipment window's tiles: 298 x 165, the tile proper right of a 160-point picture area.
    const platform::Size wide{298, 165};
    // The insets stay on the controller, so the wide tile is drawn after the standard ones. The
    // selection starts at 160 and has 298 - 160 = 138 points left; the visible item begins 3
    // points further in.
    equipment.setVisibleItemInset({163, 3, 18, 3});
    equipment.setVisibleSelectionInset({160, 0, 0, 0});
    equipment.setEquipment(shoe);
    row3.push_back(tilesheet::drawItem(equipment, shoe.get(), wide, scale, true));
    equipment.setEquipment(nullptr);

    CollectionEquipmentMiniController mini(&main, false, 0);
    mini.setSmallBorder(true);
    const platform::Size miniSize = CollectionLabeledImageController::kLabeledImageItemSize;
    mini.setEquipment(shoe);
    row4.push_back(tilesheet::drawItem(mini, shoe.get(), miniSize, scale, false));
    row4.push_back(tilesheet::drawItem(mini, shoe.get(), miniSize, scale, true));
    // This item has a name but no picture, to compare with the shoe, which has both.
    const auto named = std::make_shared<Equipment>();
    named->setName(QStringLiteral("Road bike"));
    mini.setEquipment(named);
    row4.push_back(tilesheet::drawItem(mini, named.get(), miniSize, scale, false));
    mini.setEquipment(nullptr);
    CollectionActivityTypeController typeTile(&main, false, 0);
    typeTile.setSmallBorder(true);
    const std::vector<KesaActivityTypePtr> sorted = types.sortedItems();
    // The limit of three keeps the row short, and min guards against a shorter list. Each type
    // adds two images, unselected and then selected.
    for (size_t i = 0; i < std::min<size_t>(3, sorted.size()); ++i) {
        const KesaActivityTypePtr& type = sorted[i];
        typeTile.setActivityType(type);
        row4.push_back(tilesheet::drawItem(typeTile, type.get(), miniSize, scale, false));
        row4.push_back(tilesheet::drawItem(typeTile, type.get(), miniSize, scale, true));
    }
    typeTile.setActivityType(nullptr);
    const auto race = tilesheet::fixtureEvent();
    CollectionEventController events(&main, true, 0);
    events.setEvent(race);
    row4.push_back(tilesheet::drawItem(events, race.get(), {140, 90}, scale, false));
    row4.push_back(tilesheet::drawItem(events, race.get(), {140, 90}, scale, true));
    events.setEvent(nullptr);

    // The images are measured in real pixels, so the gap grows with the scale: 8 at 1x, 16 at 2x.
    const int gap = int(8 * scale);
    int width = 0, height = gap;
    for (const auto* row : {&row1, &row2, &row3, &row4}) {
        // Starting at one gap and adding another after each image leaves a margin at both ends:
        // two images 110 wide at 1x give 8 + 118 + 118 = 244. The pasting loop below has to
        // advance in the same way, or tiles would run off the sheet.
        int w = gap, h = 0;
        for (const QImage& image : *row) {
            w += image.width() + gap;
            h = std::max(h, image.height());
        }
        width = std::max(width, w);
        height += h + gap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    int y = gap;
    for (const auto* row : {&row1, &row2, &row3, &row4}) {
        int x = gap, h = 0;
        for (QImage image : *row) {
            // With a ratio of 2 the painter would draw the image at half size while x still
            // advances by its full pixel width. The loop variable is a copy, so the stored image
            // keeps its ratio.
            image.setDevicePixelRatio(1.0);
            painter.drawImage(x, y, image);
            x += image.width() + gap;
            h = std::max(h, image.height());
        }
        y += h + gap;
    }
    painter.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
