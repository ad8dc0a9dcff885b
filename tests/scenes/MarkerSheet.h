#pragma once

// The contact sheet of the markers: every marker class (rows) in the four types, under a light
// and a dark tint, and faint (the background type under a nearly clear dark tint, as a chart's
// background annotation tags are) (columns), placed by its own rules in a cell whose origin is the cell's centre,
// and drawn the way a layer host shows them (the compositor, at the given scale, over white).
// Drawn by tools/marker_sheet and compared with the reviewed pictures by the marker tests.
#include "BRFramework/controls/BRBadgeMarker.h"
#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "BRFramework/controls/BRCirclePostTextPointMarker.h"
#include "BRFramework/controls/BRMultiLineMetricMarker.h"
#include "BRFramework/controls/BRStarPointMarker.h"
#include "BRFramework/controls/BRTagTextPointMarker.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

namespace markersheet {

// Text styles in DejaVu Sans, as a chart's preferences give them.
class SheetPreferences : public BRMarkerPreferences {
public:
    static platform::TextAttributes style(const platform::Color& color, bool bold = false)
    {
        platform::TextAttributes attributes;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.0);
        font.setBold(bold);
        attributes.setFont(font);
        attributes.setForegroundColor(color);
        return attributes;
    }
    using Color = platform::Color;
    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return style(Color::calibratedWhite(0.15)); }
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override
    {
        return style(Color::calibratedRGB(0.35, 0.2, 0.0));
    }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return style(Color::calibratedWhite(1.0), true); }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return style(Color::calibratedWhite(0.35)); }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override
    {
        return style(Color::calibratedWhite(1.0, 0.8));
    }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override
    {
        return style(Color::calibratedRGB(1.0, 1.0, 0.85, 0.8));
    }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override
    {
        return style(Color::calibratedWhite(0.0, 0.6), true);
    }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override
    {
        return style(Color::calibratedWhite(1.0));
    }
};

template <class Base>
class SheetText : public Base {
public:
    using Base::Base;
    QString valueText() const override { return text; }
    QString text;
};

// A glossy body of a fixed size whose frame the sheet places (as a map marker would).
class SheetGlossy : public BRGlossyContentMarker {
public:
    using BRGlossyContentMarker::BRGlossyContentMarker;
    platform::Size sizeOfContent() override { return {80, 44}; }
    void positionLayerFrameWithContentSize(platform::Size size) override
    {
        setLayerFrame(platform::Rect(0, 0, size.width, size.height));
    }
};

class SheetMetrics : public BRMultilineMetricMarkerDelegate {
public:
    platform::ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker&, const platform::Value&) override
    {
        using platform::ValueDictionary;
        return {ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("142 bpm")},
                                {kBRMarkerMetricSymbolInfoKey, QStringLiteral("\u2665")}},
                ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("12.4 km")},
                                {kBRMarkerMetricSymbolInfoKey, QStringLiteral("\u2192")}},
                ValueDictionary{{BRMarkerMetricSeparatorKey, BRMarkerMetricSeparatorKey}},
                ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("5:12 /km")}}};
    }
};

constexpr double kCellWidth = 130.0;
constexpr double kCellHeight = 96.0;
constexpr int kColumns = 7; // Normal, Attention, Selected, Background, light tint, dark tint, faint
const char* const kRowNames[] = {"bubble",     "bubble below", "tag",          "tag pointing left", "badge",
                                 "collection badge", "star",   "circle post",  "glossy",            "metric bubble"};
constexpr int kRows = 10;

inline platform::Color lightTint() { return platform::Color::calibratedRGB(0.75, 0.9, 1.0); }
inline platform::Color darkTint() { return platform::Color::calibratedRGB(0.15, 0.3, 0.6); }
inline platform::Color faintTint() { return platform::Color::calibratedWhite(0.1, 0.1); }

// Keeps the markers, their cells and the compositor of one sheet.
struct Sheet {
    platform::LayerCompositor compositor;
    platform::LayerPtr root = platform::Layer::layer();
    std::vector<std::shared_ptr<BRMarker>> markers;
    std::vector<platform::LayerPtr> tiles;
    SheetMetrics metrics;
};

// Makes the marker of a row in a cell layer (whose origin is the cell's centre) and places it.
inline std::shared_ptr<BRMarker> makeSheetMarker(Sheet& sheet, int row, platform::Layer* cell)
{
    using namespace platform;
    auto prefs = std::make_shared<SheetPreferences>();
    switch (row) {
    case 0:
    case 1: {
        auto bubble = std::make_shared<SheetText<BRBubbleTextPointMarker>>(prefs, cell, 1.0);
        bubble->text = row == 0 ? QStringLiteral("245 W") : QStringLiteral("-12 m");
        bubble->setAnchorOrigin({-10.3, row == 0 ? -22.0 : 22.0});
        bubble->setAnchorDimensions({20, row == 0 ? 8.0 : -8.0});
        return bubble;
    }
    case 2:
    case 3: {
        auto tag = std::make_shared<SheetText<BRTagTextPointMarker>>(prefs, cell, 1.0);
        tag->text = QStringLiteral("Lap 3");
        if (row == 3) tag->setAnchorLocation(BRMarkerAnchorLocationRight);
        tag->setLayerPositionOffset({30, 0});
        return tag;
    }
    case 4: {
        auto badge = std::make_shared<SheetText<BRBadgeMarker>>(prefs, cell, 1.0);
        badge->text = QStringLiteral("17");
        badge->setLayerPositionOffset({-22, -20});
        return badge;
    }
    case 5: {
        auto tile = Layer::layer();
        tile->setAnchorPoint({0, 0});
        tile->setFrame(Rect(-40, -30, 70, 50));
        tile->setBackgroundColor(Color::calibratedWhite(0.82));
        cell->addSublayer(tile);
        sheet.tiles.push_back(tile);
        auto badge = std::make_shared<BRCollectionBadgeMarker>(prefs, tile.get(), 1.0);
        badge->setBadgeText(QStringLiteral("3"));
        return badge;
    }
    case 6: return std::make_shared<BRStarPointMarker>(prefs, cell, 1.0);
    case 7: {
        auto post = std::make_shared<SheetText<BRCirclePostTextPointMarker>>(prefs, cell, 1.0);
        post->text = QStringLiteral("B");
        post->setLayerPositionOffset({0, -30});
        return post;
    }
    case 8: {
        auto glossy = std::make_shared<SheetGlossy>(prefs, cell, 1.0);
        glossy->setLayerPositionOffset({-51, -33});
        return glossy;
    }
    default: {
        auto bubble = std::make_shared<BRMultiLineMetricMarker>(prefs, cell, 1.0);
        bubble->setDelegate(&sheet.metrics);
        bubble->setLayerPositionOffset({-45, -45});
        return bubble;
    }
    }
}

// The sheet at scale (pixels per point), without labels: cells left to right, top to bottom.
inline QImage drawMarkerSheet(double scale, Sheet& sheet)
{
    using namespace platform;
    Transaction::begin();
    Transaction::setDisableActions(true);
    const Size size{kCellWidth * kColumns, kCellHeight * kRows};
    sheet.root->setBackgroundColor(Color::calibratedWhite(1.0));
    sheet.compositor.setViewSize(size);
    sheet.compositor.setRootLayer(sheet.root);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto cell = Layer::layer();
            cell->setBounds(Rect(-kCellWidth / 2, -kCellHeight / 2, kCellWidth, kCellHeight));
            cell->setPosition({kCellWidth * (column + 0.5), size.height - kCellHeight * (row + 0.5)});
            sheet.root->addSublayer(cell);
            auto marker = makeSheetMarker(sheet, row, cell.get());
            if (column < 4) {
                marker->setType(column);
            } else if (column < 6) {
                marker->setTintColor(column == 4 ? lightTint() : darkTint());
            } else {
                marker->setType(BRMarkerTypeBackground);
                marker->setTintColor(faintTint());
            }
            marker->setNeedsUpdate();
            marker->moveIntoPlaceWithAnimation(false);
            sheet.markers.push_back(marker);
        }
    }
    // Last, so that it reaches every layer made above.
    sheet.compositor.setContentsScale(scale);
    Transaction::commit();
    Transaction::flush();
    QImage image(int(size.width * scale), int(size.height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    sheet.compositor.takeDamage();
    QPainter painter(&image);
    sheet.compositor.paint(painter, QRegion(0, 0, int(size.width), int(size.height)));
    painter.end();
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace markersheet
