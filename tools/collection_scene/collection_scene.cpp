// Draws a window with a collection grid of 1,000 tiles scrolled to the middle — badges on every
// seventh tile, a selection of three, the edge fades and the scroll bar — and saves it as a PNG to
// look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 800x600x24" env QT_QPA_PLATFORM=xcb build/tools/collection_scene grid-1x.png
//   xvfb-run -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/collection_scene grid-2x.png
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window alone.
#include "BRFramework/BRTextAttributesManager.h"
#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>

using namespace platform;

namespace {

class Card : public Object {
public:
    explicit Card(int number) : number(number) {}
    int number;
};

// Cards with their number; selected cards in blue.
class CardPainter : public BRCollectionViewDelegate {
public:
    bool collectionViewNeedsDisplayOfItem(BRCollectionViewController&, const Value& item, int,
                                          BRCollectionItemLayer& layer, GraphicsContext& context,
                                          bool isSelected) override
    {
        const Rect card = layer.bounds().insetBy(3, 3);
        const BezierPath path = BezierPath::roundedRect(card, 6, 6);
        context.setFillColor(isSelected ? Color::calibratedRGB(0.25, 0.45, 0.85) : Color::calibratedWhite(0.97));
        context.fill(path);
        context.setStrokeColor(isSelected ? Color::calibratedRGB(0.1, 0.25, 0.6) : Color::calibratedWhite(0.6));
        context.stroke(path);
        const QString text = QString::number(item.toObject<Card>()->number);
        const TextAttributes attributes = BRTextAttributesManager::attributesWithFontSize(
            15, true, isSelected ? Color::calibratedWhite(1.0) : Color::calibratedWhite(0.2),
            LineBreakMode::ByTruncatingTail);
        const Size size = sizeWithAttributes(text, attributes);
        drawAtPoint(context, text, {card.midX() - size.width / 2, card.midY() - size.height / 2}, attributes);
        return true;
    }
    QString collectionViewNeedsBadgeForItem(BRCollectionViewController&, const Value& item, int,
                                            BRCollectionItemLayer&) override
    {
        const int number = item.toObject<Card>()->number;
        return number % 7 == 0 ? QString::number(number / 7) : QString();
    }
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (grid.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid.png");

    auto content = std::make_shared<BRArrayController>();
    ValueArray cards;
    for (int i = 0; i < 1000; ++i) cards.emplace_back(std::make_shared<Card>(i));
    content->setContent(std::move(cards));

    CardPainter painter;
    BRCollectionView view;
    view.setWindowTitle(QStringLiteral("Collection grid"));
    view.resize(520, 400);
    BRCollectionViewController& grid = view.controller();
    grid.setDelegate(&painter);
    grid.setItemSize({90, 70});
    grid.setItemSpacing({8, 8});
    view.setContentSpacing({12, 12, 12, 12});
    grid.setShowsFadeLayers(true);
    grid.setCentersContent(true);
    grid.bind("content", content, "arrangedObjects");
    grid.bind("selectionIndexes", content, "selectionIndexes");
    view.move(10, 10);
    view.show();
    grid.setScrollOffset(std::round(grid.scrollOffsetMax() / 2));
    // Selected off the rows shown: the grid would scroll to them, so the selection is set after
    // the scroll and lies in the rows in view.
    const int first = grid.columns() * int(std::ceil(grid.scrollOffset() / 78.0 + 1));
    content->setSelectionIndexes({first + 1, first + 2, first + grid.columns() + 2});

    QTimer::singleShot(600, [&] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            view.grab().save(output);
        else
            QGuiApplication::primaryScreen()->grabWindow(0).save(output);
        grid.setDelegate(nullptr);
        app.quit();
    });
    return app.exec();
}
