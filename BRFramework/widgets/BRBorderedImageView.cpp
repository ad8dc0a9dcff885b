/*
 * Draws a picture cropped into a bordered shape and accepts dropped pictures. layoutForPicture
 * works out all rectangles from the options and the picture's size, and paintEvent draws with them
 * from back to front: grey spill, selection plate, picture, drag tint, zones, border. A drag is
 * decoded once on entry and kept in m_dragImage, which paintEvent prefers to the view's own
 * picture while the drag lasts. A drop hands that same image to the delegate, and endDrag clears
 * the drag state.
 */
#include "BRFramework/widgets/BRBorderedImageView.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "BRFramework/BRImages.h"
#include "platform/appkit/PasteboardTypes.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::DragOperation;
using platform::Gradient;
using platform::GraphicsContext;
using platform::Rect;
using platform::Size;

namespace {

// The part crop (picture points, y-up, the picture's origin at its bottom-left) as pixels.
QImage cropped(const QImage& picture, const Rect& crop)
{
    const double scale = picture.devicePixelRatio();
    const double height = picture.deviceIndependentSize().height();
    // Pixel rows count from the top, so the crop's upper edge gives the first row. For a picture
    // 100 points high at ratio 2, a crop from y 10 to 60 starts at row (100 - 60) * 2 = 80 and is
    // 100 rows high.
    const QRect pixels(int(std::lround(crop.minX() * scale)), int(std::lround((height - crop.maxY()) * scale)),
                       int(std::lround(crop.width() * scale)), int(std::lround(crop.height() * scale)));
    QImage part = picture.copy(pixels);
    part.setDevicePixelRatio(1.0);
    return part;
}

} // namespace

BRBorderedImageView::BRBorderedImageView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    platform::DropTargetRegistration::registerForDraggedTypes(
        this, this, {platform::kFilenamesPasteboardType, platform::kImagePasteboardType});
}

// The registration holds on to this widget, so it ends with it.
BRBorderedImageView::~BRBorderedImageView() { platform::DropTargetRegistration::unregisterDraggedTypes(this); }

void BRBorderedImageView::setImage(const QImage& image)
{
    m_image = image;
    // An empty grey copy makes the next paint that needs one build it from the new picture.
    m_grayImage = QImage();
    update();
}

// Reads only the options and its arguments, so it can be called without painting. For a picture
// without size both crops stay empty, which paintEvent takes as nothing to draw, and the area is
// not squared.
BRBorderedImageView::Layout BRBorderedImageView::layoutForPicture(const Rect& bounds, Size pictureSize) const
{
    Layout layout;
    layout.frame = shrinkUnselected && !selected ? bounds.insetBy(2, 2) : bounds;
    const Rect& b = layout.frame;
    if (fillsFrame) {
        layout.inset = 0;
    } else if (roundBorder) {
        // The border is stroked along the edge of the picture area, so half its width lies outside
        // it. A border of 3 gives ceil(1.5) + 1 = 3, which leaves room for that half and a margin.
        layout.inset = std::ceil(borderWidth / 2) + 1;
    } else {
        // With the default options this is 2 + 6 + 1 = 9, so a frame of 100 by 100 leaves a
        // picture area of 82 by 82; with smallSize it is 1 + 3 + 1 = 5.
        layout.inset = borderSpacing() + shadowSize() + 1;
        layout.radius = borderRadius();
    }
    const double l = layout.inset;
    layout.pictureArea = b.insetBy(l, l);
    if (pictureSize.width > 0 && pictureSize.height > 0) {
        if (centersImage) layout.pictureArea = BRRectCenteredSquare(layout.pictureArea);
        const Rect picture(0, 0, pictureSize.width, pictureSize.height);
        if (spillOverBorder) {
            layout.spillCrop = BRRectAspectFitIntegral(picture, b);
            const Rect& cb = layout.spillCrop;
            // The inset is scaled from frame to picture, so that the sharp picture continues the
            // grey one around it. In a square frame of 100 with inset 12 and a spill crop of 400,
            // 48 is taken off each side: 304 picture points fall on 76 view points, the same 4 to
            // 1 as 400 on 100.
            layout.crop = cb.insetBy(l / b.width() * cb.width(), l / b.height() * cb.height());
        } else {
            layout.crop = BRRectAspectFitIntegral(picture, layout.pictureArea);
        }
    }
    return layout;
}

void BRBorderedImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    GraphicsContext context(painter, platform::FlipY{double(height())});

    // Stays a reference, because the address comparison below tells the view's own picture from a
    // dragged one.
    const QImage& picture = m_dragInProgress && !m_dragImage.isNull() ? m_dragImage : m_image;
    const QSizeF pictureSize = picture.deviceIndependentSize();
    const Layout layout = layoutForPicture(Rect(0, 0, width(), height()), Size{pictureSize.width(), pictureSize.height()});
    const Rect& b = layout.frame;
    const Rect& p = layout.pictureArea;
    const BezierPath border = roundBorder ? BezierPath::oval(p) : BezierPath::roundedRect(p, layout.radius, layout.radius);
    const double l = layout.inset;

    if (spillOverBorder && !picture.isNull() && !layout.spillCrop.isEmpty()) {
        // The grey copy is made once per picture (a dragged picture only shows for the drag).
        QImage gray;
        if (&picture == &m_image) {
            if (m_grayImage.isNull()) m_grayImage = grayscaleImage(m_image);
            gray = m_grayImage;
        } else {
            gray = grayscaleImage(picture);
        }
        // cropped multiplies by the pixel ratio, so the grey copy must carry the picture's own
        // ratio, or another part would be cut out.
        gray.setDevicePixelRatio(picture.devicePixelRatio());
        context.drawImage(cropped(gray, layout.spillCrop), b, 0.5);
    }
    if (!fillsFrame && selected) {
        // The plate is larger than the picture area and lies behind it, so it shows as a rim. In a
        // square frame of 100 with inset 9 it is 98 wide against 82, which leaves 8 on each side.
        const Rect plateSquare = BRRectCenteredSquare(b.insetBy(1, 1));
        const double plateRadius = borderRadius() + 5;
        const BezierPath plate = BezierPath::roundedRect(plateSquare, plateRadius, plateRadius);
        context.setFillColor(Color::calibratedWhite(1));
        context.fill(plate);
        context.drawGradientInPath(Gradient(BRColors::yellowColor(), BRColors::orangeColor()), plate, 270);
        context.setStrokeColor(Color::calibratedWhite(0.4));
        context.setLineWidth(1);
        context.stroke(border);
        // Covers the plate inside the border with a light ground, which shows wherever the picture
        // is transparent.
        context.drawGradientInPath(Gradient(Color::calibratedWhite(1), Color::calibratedWhite(0.85)), border, 270);
    }
    context.saveGState();
    // The clip holds for the picture, the drag tint and the zones, up to restoreGState.
    if (!fillsFrame) context.clipToPath(border);
    if (!picture.isNull() && !layout.crop.isEmpty()) context.drawImage(cropped(picture, layout.crop), p, 1.0);
    if (m_dragInProgress) {
        context.setFillColor(Color::fromQColor(palette().color(QPalette::Highlight)).withAlphaComponent(0.5));
        context.fill(border);
    }
    if (topZoneHeight > 0 || bottomZoneHeight > 0) {
        const Gradient zone(std::vector<std::pair<Color, double>>{{Color::calibratedWhite(1, 1.0), 0.0},
                                                                  {Color::calibratedWhite(1, 0.85), 0.1},
                                                                  {Color::calibratedWhite(1, 0.65), 0.5},
                                                                  {Color::calibratedWhite(1, 0.55), 0.95},
                                                                  {Color::calibratedWhite(1, 0.75), 1.0}});
        // Zone heights include the inset, so it is taken off again: a zone of 30 with inset 9
        // covers the outer 21 points of the picture area. The two zones use opposite gradient
        // angles and so mirror each other.
        if (topZoneHeight > 0)
            context.drawGradientInRect(
                zone, Rect(p.minX(), p.minY() + p.height() - (topZoneHeight - l), p.width(), topZoneHeight - l), 270);
        if (bottomZoneHeight > 0)
            context.drawGradientInRect(zone, Rect(p.minX(), p.minY(), p.width(), bottomZoneHeight - l), 90);
    }
    // The clip has to go before the border is stroked, or the outer half of its line would be cut
    // off.
    context.restoreGState();
    if (borderColor && borderWidth > 0) {
        context.setStrokeColor(*borderColor);
        context.setLineWidth(borderWidth);
        context.stroke(border);
    }
}

// ---- Drops ----

QImage BRBorderedImageView::imageFromDraggingInfo(const platform::DraggingInfo& info)
{
    const QStringList files = info.fileNames();
    // File names come first and only the first file is tried. If it gives no picture the result is
    // null; the other two sources are not asked.
    if (!files.isEmpty()) return imageWithContentsOfFile(files.front());
    if (QImage image = info.inProgramImage(); !image.isNull()) return image;
    const QByteArray bytes = info.imageBytes();
    return bytes.isEmpty() ? QImage() : imageWithData(bytes);
}

DragOperation BRBorderedImageView::draggingEntered(const platform::DraggingInfo& info)
{
    if (!m_target) return DragOperation::None;
    QImage image = imageFromDraggingInfo(info);
    if (image.isNull()) return DragOperation::None;
    // Kept for the rest of the drag, so the later steps use the picture that was shown and do not
    // decode again.
    m_dragImage = std::move(image);
    m_dragInProgress = true;
    update();
    return DragOperation::Copy;
}

void BRBorderedImageView::draggingExited()
{
    if (m_dragInProgress) endDrag();
}

bool BRBorderedImageView::prepareForDragOperation(const platform::DraggingInfo&) { return !m_dragImage.isNull(); }

bool BRBorderedImageView::performDragOperation(const platform::DraggingInfo&)
{
    // The target is tested again because setTarget may have cleared it since the drag entered.
    if (m_dragImage.isNull() || !m_target) return false;
    // The well keeps its own picture: the delegate decides what a drop changes.
    m_target->BRBorderedImageViewDidReceiveDroppedImage(*this, m_dragImage);
    return true;
}

void BRBorderedImageView::concludeDragOperation(const platform::DraggingInfo&) { endDrag(); }

void BRBorderedImageView::draggingEnded()
{
    // A drop that did not go through still ends the drag's picture.
    if (m_dragInProgress) endDrag();
}

// Ends a drag for leaving, for a finished drop and for a drop that failed. Clearing the image also
// makes prepareForDragOperation refuse until another drag has entered, and clearing the flag keeps
// draggingEnded from repeating the work after concludeDragOperation.
void BRBorderedImageView::endDrag()
{
    m_dragImage = QImage();
    m_dragInProgress = false;
    update();
}
