/*
 * Draws an item row as an image, a title, an optional progress wheel and badge pills. All of them
 * take their space from one shrinking frame: the image from the left, the wheel and then the
 * badges from the right, and the title gets what is left. paint, sizeHint and updateEditorGeometry
 * each work on a copy of the delegate that willDisplayCell may set up for the row, so one row's
 * settings do not carry over to the next. That callback has to run before anything is measured,
 * because image, wheel and badges all change the geometry.
 */
#include "BRFramework/widgets/BRImageBadgeTextCell.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/Font.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

using platform::Color;

namespace {

constexpr double kDisabledOpacity = 0.3;
constexpr double kBadgePadding = 9.0; // a pill is its text's width + 9
constexpr double kBadgeSpacing = 2.0;
constexpr double kBadgeRightMargin = 3.0;
constexpr double kPartGap = 6.0;
const QString kColourBadgeText = QStringLiteral("P");

} // namespace

BRImageBadgeTextCell::BRImageBadgeTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

// A QObject cannot be copied by default, so the settings are listed by hand; one added to the
// class but not here would be lost in the per-row copy. The copy has no parent and does not take
// over willDisplayCell, which the callers invoke from the original.
BRImageBadgeTextCell::BRImageBadgeTextCell(const BRImageBadgeTextCell& other)
    : QStyledItemDelegate(nullptr), image(other.image), reliefImage(other.reliefImage), badges(other.badges),
      shortBadges(other.shortBadges), badgeColors(other.badgeColors), badgeTextColor(other.badgeTextColor),
      showProgress(other.showProgress), skipDefaultDrawing(other.skipDefaultDrawing),
      drawBadgesOnTop(other.drawBadgesOnTop), badgeFontSize(other.badgeFontSize),
      verticalAlignment(other.verticalAlignment), m_progressValue(other.m_progressValue)
{
}

// The value runs through twelve states, 0 to 11/12, and then starts again at 0; progressSpokes
// turns the wheel by 30 degrees for each.
void BRImageBadgeTextCell::nextProgressStep()
{
    m_progressValue += 1.0 / 12.0;
    // Twelve additions of a twelfth fall a hair short of 1: the turn is counted in whole steps.
    if (std::lround(m_progressValue * 12.0) >= 12) m_progressValue = 0.0;
}

// ---- Badges ----

QFont BRImageBadgeTextCell::badgeFont() const
{
    const double size =
        badgeFontSize > 0 ? badgeFontSize : platform::systemFontSizeForControlSize(platform::ControlSize::Regular);
    QFont font = platform::systemFont(size);
    // Set here and not at drawing, so that the tighter spacing is also in the widths badgeTextSize
    // measures.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    return font;
}

QSizeF BRImageBadgeTextCell::badgeTextSize(const QString& text) const
{
    const QFontMetricsF metrics(platform::fontForDevice(badgeFont(), nullptr));
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

QString BRImageBadgeTextCell::badgeAtIndex(size_t index, bool shorten) const
{
    if (index >= badges.size()) return {};
    // A colour badge has no text of its own: the letter only gives its pill a size and is not
    // drawn.
    const QString text = std::holds_alternative<Color>(badges[index]) ? kColourBadgeText : std::get<QString>(badges[index]);
    if (!shorten) return text;
    // Given short forms come first; the list may be shorter than badges, and the rest are cut
    // below.
    if (index < size_t(shortBadges.size())) return shortBadges[qsizetype(index)];
    if (text == kColourBadgeText || text.size() < 2) return text;
    // "Running" becomes "R" and an ellipsis, while a one-letter text stays as it is.
    return text.left(1) + QChar(0x2026);
}

std::optional<Color> BRImageBadgeTextCell::badgeColorAtIndex(size_t index) const
{
    // A colour badge's own colour wins over the entry in badgeColors; with neither,
    // drawBadgesInRect falls back to the default fill.
    if (index < badges.size() && std::holds_alternative<Color>(badges[index])) return std::get<Color>(badges[index]);
    if (index < badgeColors.size()) return badgeColors[index];
    return std::nullopt;
}

QRectF BRImageBadgeTextCell::badgeRectInFrameShortened(const QRectF& frame, bool shorten) const
{
    if (badges.empty()) return {};
    double width = 0, height = 0;
    for (size_t i = 0; i < badges.size(); ++i) {
        const QSizeF size = badgeTextSize(badgeAtIndex(i, shorten));
        width += size.width();
        height = std::max(height, size.height());
    }
    const double n = double(badges.size());
    // Two texts 20 and 31 wide give 51 + 18 + 2 = 71. In a frame ending at 200 the block then
    // starts at 200 - 71 - 3 = 126. The right margin is not part of the returned width.
    width += kBadgePadding * n + kBadgeSpacing * (n - 1);
    const double x = frame.right() - width - kBadgeRightMargin;
    const double y = drawBadgesOnTop ? frame.y() + 2 : frame.y() + std::trunc((frame.height() - height) / 2);
    return QRectF(x, y, width, height);
}

QRectF BRImageBadgeTextCell::badgeRectInFrame(const QRectF& frame, bool* needsToShorten) const
{
    if (needsToShorten) *needsToShorten = false;
    // Badges may take at most half the frame. In a frame 141 wide the limit is 70, so a block of
    // 71 is tried again with short texts; if that is still too wide, the empty rectangle tells
    // callers to leave the badges out.
    const double half = std::trunc(frame.width() / 2);
    QRectF rect = badgeRectInFrameShortened(frame, false);
    if (rect.width() <= half) return rect;
    if (needsToShorten) *needsToShorten = true;
    rect = badgeRectInFrameShortened(frame, true);
    return rect.width() <= half ? rect : QRectF();
}

// The shortened flag must be the one badgeRect was computed with, or the pills will not fill it.
// For texts 20 and 31 wide from x 126, the pills run from 126 to 155 and from 157 to 197, which is
// the block's right edge.
std::vector<QRectF> BRImageBadgeTextCell::badgePills(const QRectF& badgeRect, bool shortened) const
{
    std::vector<QRectF> pills;
    double x = badgeRect.x();
    for (size_t i = 0; i < badges.size(); ++i) {
        const QSizeF size = badgeTextSize(badgeAtIndex(i, shortened));
        pills.emplace_back(x, badgeRect.y(), size.width() + kBadgePadding, size.height());
        x += size.width() + kBadgePadding + kBadgeSpacing;
    }
    return pills;
}

void BRImageBadgeTextCell::drawBadgesInRect(QPainter& painter, const QRectF& rect, bool shortened, bool highlighted,
                                            double opacity) const
{
    const std::vector<QRectF> pills = badgePills(rect, shortened);
    const QFont font = platform::fontForDevice(badgeFont(), painter.device());
    const Color defaultFill = BRColors::badgeColor();
    for (size_t i = 0; i < pills.size(); ++i) {
        // In a highlighted row the colours swap: every pill is white, colour badges included, and
        // the text takes the default fill colour.
        QColor fill = highlighted ? QColor(Qt::white) : badgeColorAtIndex(i).value_or(defaultFill).toQColor();
        fill.setAlphaF(fill.alphaF() * opacity);
        QPainterPath pill;
        pill.addRoundedRect(pills[i], 4, 4);
        painter.fillPath(pill, fill);
        if (std::holds_alternative<Color>(badges[i])) continue;
        // The text stays opaque, also in a disabled view.
        const QColor text = highlighted ? defaultFill.toQColor() : badgeTextColor.value_or(Color::calibratedWhite(1)).toQColor();
        painter.setPen(text);
        painter.setFont(font);
        // The padding of 9 is split into 4 on the left and 5 on the right, leaving exactly the
        // measured text width.
        const QRectF textRect(pills[i].x() + 4, pills[i].y(), pills[i].width() - kBadgePadding, pills[i].height());
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, badgeAtIndex(i, shortened));
    }
}

// ---- Progress wheel ----

std::vector<BRImageBadgeTextCell::Spoke> BRImageBadgeTextCell::progressSpokes(const QRectF& rect, bool highlighted) const
{
    // The value is a sum of rounded twelfths, so it is rounded to the nearest step and not
    // truncated.
    const int step = int(std::lround(m_progressValue * 12.0));
    const QRectF r = rect.adjusted(2, 2, -2, -2);
    const double s = std::min(r.width(), r.height());
    // The wheel sits at the left end of a wide rectangle, centred only vertically.
    const QPointF centre(r.x() + s / 2, r.center().y());
    const double inner = s >= 32 ? 0.23 * s : 0.27 * s;
    const double outer = s >= 32 ? 0.38 * s : 0.48 * s;
    std::vector<Spoke> spokes;
    for (int i = 0; i < 12; ++i) {
        // With y pointing down, 270 degrees is straight up and growing angles turn clockwise.
        // Spoke 0 points up at step 0 and right at step 3, and each further spoke trails it by 30
        // degrees.
        const double angle = (270.0 + 30.0 * step - 30.0 * i) * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Spoke 0 is the strongest, black or white when highlighted, and the trailing ones fade:
        // spoke 11 has white 11/15 or, highlighted, 4/15.
        const double white = highlighted ? 1.0 - i / 15.0 : i / 15.0;
        spokes.push_back({centre + inner * direction, centre + outer * direction,
                          Color::calibratedWhite(white, 0.8).toQColor(), std::max(1.0, 0.1 * s)});
    }
    return spokes;
}

void BRImageBadgeTextCell::drawProgressInRect(QPainter& painter, const QRectF& rect, bool highlighted) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Spoke& spoke : progressSpokes(rect, highlighted)) {
        QPen pen(spoke.color, spoke.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(spoke.from, spoke.to);
    }
    painter.restore();
}

// ---- Geometry ----

QRectF BRImageBadgeTextCell::imageRectForBounds(const QRectF& b) const
{
    if (image.isNull()) return {};
    // Device-independent size: an image of 32 pixels with a pixel ratio of 2 counts as 16 wide.
    const QSizeF size = image.deviceIndependentSize();
    return QRectF(QPointF(b.x() + 3, b.y() + std::ceil((b.height() - size.height()) / 2)), size);
}

QRectF BRImageBadgeTextCell::titleRectForBounds(const QRectF& b) const
{
    QRectF r = b;
    if (!image.isNull()) r.adjust(image.deviceIndependentSize().width() + kPartGap, 0, 0, 0);
    // The wheel takes a square as wide as the row is high. It goes before the badges, whose
    // half-width limit applies to what then remains.
    if (showProgress) r.setWidth(r.width() - b.height());
    const QRectF badgeRect = badgeRectInFrame(r);
    if (badgeRect.width() > 0) r.setWidth(r.width() - badgeRect.width() - kPartGap);
    return r;
}

QRectF BRImageBadgeTextCell::textFrameWithRect(const QRectF& rect) const
{
    // The image's square plus the gap, the same offset drawInteriorWithFrame uses beside an image:
    // a row of 200 by 20 gives 26.
    const double slice = std::min(rect.width(), rect.height()) + kPartGap;
    QRectF r = rect.adjusted(slice, 0, 0, 0);
    if (showProgress) r.setWidth(r.width() - rect.height());
    const QRectF badgeRect = badgeRectInFrame(r);
    if (badgeRect.width() > 0) r.setWidth(r.width() - badgeRect.width() - kPartGap);
    return r;
}

// ---- Drawing ----

void BRImageBadgeTextCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QString& title,
                                                 const QFont& font, const QColor& textColor, bool highlighted,
                                                 bool enabled)
{
    const double opacity = enabled ? 1.0 : kDisabledOpacity;
    QRectF f = frame;
    if (!image.isNull()) {
        const double d = std::min(f.width(), f.height());
        // In a frame of 200 by 20 at the origin the area is 23 by 20 and starts at x 3, so the
        // square is 20 wide at x 4. A 16 by 16 image does not match it: the square is inset to 18
        // at (5, 1), then narrowed to 16 at (6, 2). Smaller images are thus centred and not
        // enlarged.
        const QRectF area(f.x() + 3, f.y(), d + kPartGap - 3, f.height());
        const double side = std::floor(std::min(area.width(), area.height()));
        QRectF square(std::floor(area.x() + (area.width() - side) / 2), std::floor(area.y() + (area.height() - side) / 2),
                      side, side);
        const QSizeF imageSize = image.deviceIndependentSize();
        if (square.size() != imageSize) square.adjust(1, 1, -1, -1);
        if (square.width() > imageSize.width()) {
            // setX keeps the right edge and so changes the width; setWidth has to come after it.
            square.setX(square.x() + std::trunc((square.width() - imageSize.width()) / 2));
            square.setWidth(imageSize.width());
        }
        if (square.height() > imageSize.height()) {
            square.setY(square.y() + std::trunc((square.height() - imageSize.height()) / 2));
            square.setHeight(imageSize.height());
        }
        painter.save();
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn first and one point lower, so that it shows beneath the image's lower edge.
        if (!reliefImage.isNull()) painter.drawImage(square.translated(0, 1), reliefImage);
        painter.drawImage(square, image);
        painter.restore();
        f.adjust(d + kPartGap, 0, 0, 0);
    }
    if (showProgress) {
        drawProgressInRect(painter, QRectF(f.right() - f.height(), f.y(), f.height(), f.height()), highlighted);
        f.setWidth(f.width() - f.height());
    }
    bool shortened = false;
    // The shortened flag goes on to drawBadgesInRect, which must lay out the same texts this
    // rectangle was measured for.
    m_lastBadgeRect = badgeRectInFrame(f, &shortened);
    if (m_lastBadgeRect.width() > 0) {
        f.setWidth(f.width() - m_lastBadgeRect.width() - kPartGap);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        drawBadgesInRect(painter, m_lastBadgeRect, shortened, highlighted, opacity);
        painter.restore();
    }
    // Recorded before the early return, so it is also set when the title is not drawn here.
    m_remainingFrame = f;
    if (skipDefaultDrawing || f.width() <= 0) return;
    const QFontMetricsF metrics(font);
    QRectF titleRect = f;
    // 0 leaves the title at the top, 2 puts it at the bottom and other values centre it. With a
    // frame height of 20 and a font height of 14.2 the spare is 5, giving an offset of 5 or 2. A
    // font taller than the frame stays at the top.
    if (verticalAlignment != 0 && metrics.height() < f.height()) {
        const double spare = f.height() - std::ceil(metrics.height());
        titleRect.setY(f.y() + std::trunc(verticalAlignment == 2 ? spare : spare / 2));
        titleRect.setHeight(std::ceil(metrics.height()));
    }
    QColor color = textColor;
    color.setAlphaF(color.alphaF() * opacity);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    painter.restore();
}

void BRImageBadgeTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString title = opt.text;
    // The title is kept and the option emptied, so the style paints the row without text and icon
    // and the cell adds its own.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    BRImageBadgeTextCell cell(*this);
    if (willDisplayCell) willDisplayCell(cell, index);
    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    const bool enabled = !widget || widget->isEnabled();
    const QColor text = opt.palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    cell.drawInteriorWithFrame(*painter, QRectF(option.rect), title, opt.font, text, highlighted, enabled);
    // paint is const, but the rectangles found by the copy are written back; they describe the row
    // drawn last.
    auto* self = const_cast<BRImageBadgeTextCell*>(this);
    self->m_remainingFrame = cell.m_remainingFrame;
    self->m_lastBadgeRect = cell.m_lastBadgeRect;
}

QSize BRImageBadgeTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    BRImageBadgeTextCell cell(*this);
    if (willDisplayCell) willDisplayCell(cell, index);
    double extra = 0;
    if (!cell.image.isNull()) extra += cell.image.deviceIndependentSize().width() + kPartGap;
    if (cell.showProgress) extra += size.height();
    // The large frame affects only the position, which is not used; the width is that of the full,
    // unshortened badges.
    const QRectF badges = cell.badgeRectInFrameShortened(QRectF(0, 0, 10000, 10000), false);
    if (badges.width() > 0) extra += badges.width() + kPartGap;
    return size + QSize(int(std::ceil(extra)), 0);
}

void BRImageBadgeTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    BRImageBadgeTextCell cell(*this);
    if (willDisplayCell) willDisplayCell(cell, index);
    // The editor covers only the text's area, rounded outwards to whole pixels, leaving the image,
    // wheel and badges beside it.
    editor->setGeometry(cell.textFrameWithRect(QRectF(option.rect)).toAlignedRect());
}
