#pragma once

#include "platform/appkit/DropTarget.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QWidget>
#include <optional>

class BRBorderedImageView;

// Receives the pictures dropped on a bordered image well; the well does not show them itself.
class BRBorderedImageViewDelegate {
public:
    virtual ~BRBorderedImageViewDelegate() = default;
    virtual void BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView& view, const QImage& image) = 0;
};

// The picture well of detail panels: a picture cropped to fill a rounded rectangle or a circle,
// with an optional selection plate, glossy top and bottom zones, and a faded grey continuation of
// the picture under the border (spillOverBorder).
//
// Drops: image files (local files only) and images. Every dropped picture is outside input and
// is decoded through the capped reader (BRImages.h): one that is not a picture, or is larger than
// the cap, is refused at the entry like any wrong type. An acceptable picture shows in the well
// while the drag is over it; the drop goes to the delegate only. Without a delegate every drag is
// refused.
//
// Geometry is y-up in the view's bounds. Lifetimes: the delegate is not owned; whoever sets it
// clears it before it dies. Main thread only.
class BRBorderedImageView : public QWidget, private platform::DropTarget {
    Q_OBJECT
public:
    explicit BRBorderedImageView(QWidget* parent = nullptr);
    ~BRBorderedImageView() override;

    BRBorderedImageViewDelegate* target() const { return m_target; }
    void setTarget(BRBorderedImageViewDelegate* target) { m_target = target; }
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);

    bool forwardClicks = false; // kept for owners; the view does not act on it
    double topZoneHeight = 0.0;
    double bottomZoneHeight = 0.0;
    bool smallSize = false;
    bool selected = false;
    bool shrinkUnselected = false;
    bool centersImage = true;
    bool fillsFrame = false;
    bool spillOverBorder = false;
    bool roundBorder = false;
    double borderWidth = 0.0;
    std::optional<platform::Color> borderColor;

    bool dragInProgress() const { return m_dragInProgress; }
    const QImage& dragImage() const { return m_dragImage; }

    double borderRadius() const { return smallSize ? 5 : 10; }
    double borderSpacing() const { return smallSize ? 1 : (spillOverBorder ? 5 : 2); }
    double shadowSize() const { return smallSize ? 3 : 6; }

    // Where a picture of pictureSize goes in bounds b: the frame, the inset and radius, the picture
    // area, the part of the picture drawn there (crop) and, spilling over, the part drawn under the
    // border (spillCrop). Crops are in the picture's points, centred.
    struct Layout {
        platform::Rect frame;
        double inset = 0.0;
        double radius = 0.0;
        platform::Rect pictureArea;
        platform::Rect crop;
        platform::Rect spillCrop;
    };
    Layout layoutForPicture(const platform::Rect& bounds, platform::Size pictureSize) const;

    // The picture a drag carries (a local image file, or an image), read through the capped
    // reader; null when there is none or it cannot be read.
    static QImage imageFromDraggingInfo(const platform::DraggingInfo& info);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::DragOperation draggingEntered(const platform::DraggingInfo& info) override;
    void draggingExited() override;
    bool prepareForDragOperation(const platform::DraggingInfo& info) override;
    bool performDragOperation(const platform::DraggingInfo& info) override;
    void concludeDragOperation(const platform::DraggingInfo& info) override;
    void draggingEnded() override;
    void endDrag();

    BRBorderedImageViewDelegate* m_target = nullptr;
    QImage m_image;
    QImage m_grayImage; // of m_image, made once per picture when spilling over
    bool m_dragInProgress = false;
    QImage m_dragImage;
};
