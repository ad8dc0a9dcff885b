// Drawing of a unit: the unit layer (background and header) and its day layers (fill, number,
// tab and items), in the layers' own y-up coordinates.
#include "BRFramework/BRColors.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/calendar/BRCalendarItemLayout.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/calendar/BRCalendarUnitHost.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/TextDrawing.h"

#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::TextAttributes;

namespace {

namespace K = BRCalendarTextKeys;

// Text laid out from the rectangle's top; a copy one point lower first when shadow attributes exist.
void drawTextWithShadow(GraphicsContext& context, const QString& text, const Rect& rect,
                        const std::optional<TextAttributes>& attributes, const std::optional<TextAttributes>& shadow)
{
    if (shadow) platform::drawInRect(context, text, rect.offsetBy(0, -1), *shadow);
    platform::drawInRect(context, text, rect, attributes.value_or(TextAttributes()));
}

// Laid-out text is cut at the rectangle: one point of room keeps measured text whole.
Rect textRect(double x, double y, Size size) { return Rect(x, y, size.width + 1, size.height); }

// The deep purple of the unit ground: hue 275 of 359, full saturation, brightness 0.1.
Color deepPurple(double alpha = 1.0) { return Color::calibratedHSB(275.0 / 359.0, 1, 0.1, alpha); }

} // namespace

// The controller is the delegate of its own layer and of the day layers it makes, so both kinds of
// draw request arrive here. Identity with the unit layer is tested first; a layer that is neither
// is left undrawn.
void BRCalendarUnitController::drawLayer(platform::Layer& layer, GraphicsContext& context)
{
    if (&layer == m_layer.get()) {
        drawUnit(context);
        return;
    }
    if (auto* day = dynamic_cast<BRCalendarDayLayer*>(&layer)) drawDay(*day, context);
}

void BRCalendarUnitController::drawUnit(GraphicsContext& context)
{
    const double spacing = configuration().metrics().unitHeaderContentSpacing;
    const Rect header = headerFrame();
    const Rect days = daysFrame();
    // The background goes down before the header because it spreads over the header's area too and
    // would cover the texts.
    drawBackground(context, days,
                   Rect(header.minX(), header.minY() - spacing, header.size.width, header.size.height + spacing));
    drawHeader(context, header);
}

void BRCalendarUnitController::drawBackground(GraphicsContext& context, const Rect& daysRect, const Rect& headerRect)
{
    // Only the plain style looks at transparentBackground here; the other style draws its ground
    // whatever that setting says.
    const BRCalendarPreferences& settings = *preferences();
    if (!settings.usesPlainStyleDrawingMode()) {
        drawDeepPurpleBackground(context, daysRect);
        return;
    }
    if (settings.transparentBackground()) return;
    // With colorizesOutOfRangeUnits off, the unit counts as in range without asking the host. With
    // it on, a unit whose dates miss the items' range takes the other set of colours.
    const bool inRange = !settings.colorizesOutOfRangeUnits() || unitInItemRange();
    context.setFillColor(BRColors::calendarUnitBackgroundColor(inRange));
    context.fillRect(unitVisibleFrame());
    const platform::Gradient grid(BRColors::calendarUnitGridGradientStart(inRange),
                                  BRColors::calendarUnitGridGradientEnd(inRange));
    context.drawGradientInRect(grid, daysRect, 270);
}

void BRCalendarUnitController::drawDeepPurpleBackground(GraphicsContext& context, const Rect& daysRect)
{
    // When the host has no image for this size, the ground is rendered into a bitmap and handed to
    // it for later draws. Nothing that depends on the unit's dates may go into the bitmap, so the
    // header texts are painted separately, by drawHeader.
    const Size size = m_layer->bounds().size;
    QImage image = m_host->unitBackgroundImageForSize(size);
    if (image.isNull()) {
        const BRCalendarUnitMetrics& m = configuration().metrics();
        const double scale = std::max(1.0, m_layer->contentsScale());
        platform::BitmapContext bitmap(size, scale);
        GraphicsContext& c = bitmap.context();
        const Rect visible = unitVisibleFrame();
        const BezierPath outline = BezierPath::roundedRect(visible, m.unitBorderRadius, m.unitBorderRadius);
        // The blur is one point less than the margin, which keeps the shadow within the layer: a
        // margin of 8 blurs by 7. A margin of 2 would leave a blur of 1, and then no shadow is
        // drawn.
        if (m.unitMargin - 1 > 1) {
            // The shadow around the outline only: the fill itself is clipped away.
            platform::GraphicsStateSaver saver(c);
            BezierPath outside = BezierPath::rect(m_layer->bounds());
            // Appending the outline in the reverse direction makes the windings cancel inside it,
            // so the clip covers just the area between the layer's bounds and the outline.
            outside.appendPath(outline.reversed());
            c.clipToPath(outside);
            c.setShadow({{0, 0}, m.unitMargin - 1, Color::calibratedWhite(0, 0.55)});
            c.setFillColor(Color::calibratedWhite(1));
            c.fill(outline);
        }
        const platform::Gradient ground({{deepPurple(1.0), 0.0}, {deepPurple(0.99), 0.53}, {deepPurple(0.98), 0.82},
                                         {deepPurple(0.91), 0.83}, {deepPurple(0.6), 1.0}});
        c.drawGradientInPath(ground, outline, 180);
        c.setStrokeColor(deepPurple());
        c.setLineWidth(1);
        // A stroke is centred on its path, so the half-point inset puts the one-point line wholly
        // inside the visible frame, on whole points.
        c.stroke(BezierPath::roundedRect(visible.insetBy(0.5, 0.5), m.unitBorderRadius, m.unitBorderRadius));
        c.strokeRect(daysRect.insetBy(-1, -1));
        const Rect separator = separatorFrame();
        // The extra 0.5 puts the line on whole points: a separator at y 100 with height 9 gives
        // 104.5, covering 104 to 105. The dark line one point higher then covers 105 to 106.
        const double y = separator.minY() + std::trunc(separator.size.height / 2) + 0.5;
        // The separator frame starts inside the border, so a border wider than 1 gives a negative
        // inset that lengthens the line: a border of 3 gives -2. Both ends then stop one point
        // inside the visible frame.
        const double inset = 1 - m.unitBorder;
        c.setStrokeColor(Color::calibratedHSB(275.0 / 359.0, 0.3, 1, 0.4));
        c.stroke(BezierPath::line({separator.minX() + inset, y}, {separator.maxX() - inset, y}));
        c.setStrokeColor(deepPurple());
        c.stroke(BezierPath::line({separator.minX() + inset, y + 1}, {separator.maxX() - inset, y + 1}));
        image = bitmap.takeImage();
        m_host->setUnitBackgroundImage(image, size);
    }
    context.drawImage(image, m_layer->bounds(), platform::CompositingOperation::SourceOver, 1.0);
}

void BRCalendarUnitController::drawHeader(GraphicsContext& context, const Rect& header)
{
    const BRCalendarUnitMetrics& m = configuration().metrics();
    const auto headingAttributes = attributes(K::unitHeading);
    const double available = header.size.width - 2 * m.unitHeadingSpacingLeftRight;
    const QString text = headingForWidth(available);
    Size size = measure(text, headingAttributes);
    const double top = header.maxY() - m.unitHeadingSpacingTop;
    // headingForWidth returns the short heading without checking that it fits, so the width is
    // limited here; otherwise a wide text would be centred beyond the side spacing.
    size.width = std::min(size.width, available);
    drawTextWithShadow(context, text, textRect(header.midX() - size.width / 2, top - size.height, size),
                       headingAttributes, attributes(K::unitHeadingShadow));

    // The weekday names fill the rest of the header, one per day column.
    const int n = columnsInUnit();
    const double s = m.unitDayCellSpacing;
    const std::vector<BRCalendarSpan> columns = BRCalendarSpans(header.size.width, n, s);
    if (columns.empty()) return;
    // This is the width of one column without the gaps: 216 points with seven columns and a
    // spacing of 1 give (216 - 6) / 7 = 30. It decides which form of the weekday names is used for
    // the whole row.
    const double columnWidth = std::trunc((header.size.width - s * (n - 1)) / n);
    const QStringList names = dayNamesInColumnOrder(columnWidth);
    if (names.isEmpty()) return;
    const auto nameAttributes = attributes(K::weekdays), shadowAttributes = attributes(K::weekdaysShadow);
    // The band is measured from headingSize, as headerFrame does, and not from the text just
    // drawn, which may be the short form. With spacings of 6 and 4, a heading of 20 and labels of
    // 12, the header is 42 high and 12 remain for the names.
    const double bandTop = top - headingSize().height - m.unitHeadingSpacingBottom;
    const double bandHeight = bandTop - header.minY();
    for (int i = 0; i < n; ++i) {
        const QString& name = names[i];
        const Size nameSize = measure(name, nameAttributes);
        const double x = header.minX() + columns[size_t(i)].offset + std::trunc((columns[size_t(i)].length - nameSize.width) / 2);
        const double y = header.minY() + std::trunc((bandHeight - nameSize.height) / 2);
        drawTextWithShadow(context, name, textRect(x, y, nameSize), nameAttributes, shadowAttributes);
    }
}

void BRCalendarUnitController::drawDay(BRCalendarDayLayer& day, GraphicsContext& context)
{
    // Besides painting, this leaves two rectangles on the layer for the pointer code: the item
    // area and the bounds of the number tab. Both are therefore as fresh as the last draw.
    const BRCalendarPreferences& settings = *preferences();
    const BRCalendarUnitMetrics& m = configuration().metrics();
    day.incrementDrawCounter();
    const Rect cell = day.bounds();
    const bool outside = day.dateOutsideUnitRange();
    // A cell belonging to a neighbouring month is not marked as today, even when its date is.
    const bool today = !outside && m_todayRange.containsDate(day.date());

    // With a transparent background only today's cell is filled and bordered; otherwise every cell
    // is.
    if (!(settings.transparentBackground() && (outside || !today))) {
        const bool inRange = unitInItemRange();
        const platform::Gradient fill(BRColors::calendarDayFillGradientStart(inRange, today),
                                      BRColors::calendarDayFillGradientEnd(inRange, today));
        context.drawGradientInRect(fill, cell, 270);
        if (const auto border = BRColors::calendarDayBorder(inRange, today)) {
            context.setStrokeColor(*border);
            context.setLineWidth(1);
            context.strokeRect(cell.insetBy(0.5, 0.5));
        }
    }

    Rect area = cell.insetBy(m.unitDayCellBorder, m.unitDayCellBorder);
    const QString number = formatDate(day.date(), QStringLiteral("d"));
    std::optional<TextAttributes> numberAttributes = attributes(outside ? K::dayNumberFaded : K::dayNumber);
    const auto shadowAttributes = attributes(outside ? K::dayNumberFadedShadow : K::dayNumberShadow);
    const Size numberSize = measure(number, numberAttributes);
    const BREdgeInsets& spacing = m.unitDayNumberSpacing;
    const Rect numberRect = textRect(cell.maxX() - spacing.right - numberSize.width,
                                     cell.maxY() - spacing.top - numberSize.height, numberSize);
    Rect tab;
    if (!outside) {
        const Point corner{numberRect.minX() - spacing.left, numberRect.minY() - spacing.bottom};
        // The tab runs from the number's lower left, moved out by the spacing, to the cell's upper
        // right. In a cell of 100 by 80 with spacings of 4 and a number of 12 by 14, the corner is
        // (80, 58) and the grown tab starts at (79.5, 57.5), 21 by 23 in size.
        tab = Rect(corner.x, corner.y, cell.maxX() - corner.x, cell.maxY() - corner.y).insetBy(-0.5, -0.5);
        if (!m.unitDayNumbersOnTop && day.highlightState() != BRCalendarHighlightNone)
            drawHighlight(context, tab, day.highlightState(), false);
    }
    if (!m.unitDayNumbersOnTop || outside) drawTextWithShadow(context, number, numberRect, numberAttributes, shadowAttributes);
    if (!outside) {
        // The origin is the lower left corner, so taking off height lowers the top edge and keeps
        // the items below the tab.
        if (!m.fillsDay) area.size.height -= tab.size.height;
        day.setValueForKey(QLatin1String(BRCalendarDayLayer::kContentsRectKey), platform::LayerValue(area));
        const bool hasItems = drawItems(day, context, area);
        if (m.unitDayNumbersOnTop) {
            // Here the tab is painted even without a highlight state, because it has to set the
            // number off from the items beneath it.
            drawHighlight(context, tab, day.highlightState(), hasItems);
            if (!hasItems) numberAttributes = attributes(K::dayNumberNoItems);
            drawTextWithShadow(context, number, numberRect, numberAttributes, shadowAttributes);
        } else if (hasItems && m.fillsDay) {
            // Items that fill the day cover the number drawn under them: it is drawn again over
            // them, light on a soft dark shadow, so it reads on any item colour.
            platform::GraphicsStateSaver saver(context);
            context.setShadow({{0, -0.5}, 1.5, Color::calibratedWhite(0, 0.9)});
            platform::drawInRect(context, number, numberRect, attributes(K::dayNumberNegative).value_or(TextAttributes()));
        }
    }
    // This is set for outside days too, with the default rectangle, so that a reused layer does
    // not keep the tab of its former date.
    day.setHighlightBounds(tab);
}

void BRCalendarUnitController::drawHighlight(GraphicsContext& context, const Rect& bounds, int32_t state,
                                             bool shadow) const
{
    const bool plain = preferences()->usesPlainStyleDrawingMode();
    if (plain && state == BRCalendarHighlightNone) return;
    // One point comes off the width and height, so the tab's half-point origin leads to edges that
    // lie on half points as well: from 79.5 with width 21 the right edge is at 99.5.
    const Rect r(bounds.minX(), bounds.minY(), bounds.size.width - 1, bounds.size.height - 1);
    const double radius = configuration().metrics().unitDayNumberRadius;
    BezierPath shape;
    shape.moveTo({r.minX(), r.maxY()});
    shape.lineTo({r.maxX(), r.maxY()});
    shape.lineTo({r.maxX(), r.minY()});
    shape.lineTo({r.minX() + radius, r.minY()});
    // The arc runs from the bottom edge to the left edge, so only the lower left corner is round;
    // the others lie against the cell's edges or stay square.
    shape.appendArc({r.minX() + radius, r.minY() + radius}, radius, 270, 180, true);
    shape.closePath();

    platform::GraphicsStateSaver saver(context);
    if (!plain && shadow) context.setShadow({{0, -2}, 3, Color::calibratedWhite(0, 0.5)});
    // The white grows denser from shown through hovered to pressed. The default case serves the
    // resting tab, which the plain style has already left out above.
    switch (state) {
    case BRCalendarHighlightPressed: context.setFillColor(Color::calibratedWhite(1, 0.95)); break;
    case BRCalendarHighlightHovered: context.setFillColor(Color::calibratedWhite(1, 0.8)); break;
    case BRCalendarHighlightShown: context.setFillColor(Color::calibratedWhite(1, 0.5)); break;
    default: context.setFillColor(Color::calibratedHSB(275.0 / 359.0, 0.07, 1, 0.8)); break;
    }
    context.fill(shape);
    // The shadow is cleared before the stroke, or the edge line would cast one of its own over the
    // fill.
    if (!plain && state == BRCalendarHighlightNone) {
        // The rounded lower and left edges.
        context.clearShadow();
        BezierPath edges;
        edges.moveTo({r.maxX(), r.minY()});
        edges.lineTo({r.minX() + radius, r.minY()});
        edges.appendArc({r.minX() + radius, r.minY() + radius}, radius, 270, 180, true);
        edges.lineTo({r.minX(), r.maxY()});
        context.setStrokeColor(shadow ? deepPurple() : Color::calibratedWhite(0.8));
        context.setLineWidth(1);
        context.stroke(edges);
    }
}

bool BRCalendarUnitController::drawItems(BRCalendarDayLayer& day, GraphicsContext& context, const Rect& area)
{
    const std::vector<platform::ObjectPtr> items = m_host->itemsForDay(day.date(), true);
    if (items.empty()) return false;
    const int count = int(items.size());
    // Later items are painted over earlier ones; itemForPoint searches from the last to the first
    // to match, so this order must not change alone.
    for (int k = 0; k < count; ++k) {
        const Rect rect = frameRectForItem(k, count, area);
        // A grid that found no fitting size draws nothing.
        if (rect.isEmpty() || !m_delegate) continue;
        m_delegate->calendarViewDrawItem(*m_host, items[size_t(k)], day, context, rect, day.itemHighlit(),
                                         m_host->isItemSelected(items[size_t(k)]), k);
    }
    // True means that the day has items, even if each was skipped for an empty frame or a missing
    // delegate.
    return true;
}
