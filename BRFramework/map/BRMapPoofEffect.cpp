/*
 * Shows a brief grey puff on a parent layer. The layer gets its picture and start state in one
 * transaction, then a second one animates it to transparent and larger and removes it on
 * completion. All puffs share one picture, drawn on first use.
 */
#include "BRFramework/map/BRMapPoofEffect.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

using namespace platform;

namespace {

// Four overlapping soft grey discs, drawn once at twice the points.
const QImage& puffImage()
{
    static const QImage image = [] {
        BitmapContext bitmap({BRMapPoofEffect::kSide, BRMapPoofEffect::kSide}, 2.0);
        GraphicsContext& context = bitmap.context();
        context.setFillColor(Color::calibratedWhite(0.85, 0.9));
        context.setStrokeColor(Color::calibratedWhite(0.55, 0.9));
        for (const Rect& disc : {Rect(4, 9, 13, 13), Rect(14, 11, 14, 14), Rect(9, 4, 14, 12), Rect(10, 15, 11, 11)}) {
            context.fillEllipseInRect(disc);
            BezierPath outline = BezierPath::oval(disc);
            outline.setLineWidth(1.0);
            context.stroke(outline);
        }
        return bitmap.takeImage();
    }();
    return image;
}

} // namespace

LayerPtr BRMapPoofEffect::showAtPoint(Layer& parent, Point point)
{
    LayerPtr puff = Layer::layer();
    {
        QuietTransaction quiet;
        puff->setBounds(Rect(0, 0, kSide, kSide));
        puff->setAnchorPoint({0.5, 0.5});
        puff->setPosition(point);
        puff->setZPosition(kZPosition);
        // Matches the scale the picture was drawn at, so its pixels fill the 32-point bounds
        // exactly.
        puff->setContentsScale(2.0);
        puff->setContents(puffImage());
        puff->setTransform(Transform3D::makeScale(kStartScale, kStartScale));
        parent.addSublayer(puff);
    }
    // Only the opacity and end scale belong to this transaction, so the puff grows about its
    // centre from 19.2 to 44.8 points while it fades.
    Transaction::begin();
    Transaction::setAnimationDuration(kDuration);
    // The block's copy of the pointer keeps the layer available until it is removed.
    Transaction::setCompletionBlock([puff] { puff->removeFromSuperlayer(); });
    puff->setOpacity(0.0);
    puff->setTransform(Transform3D::makeScale(kEndScale, kEndScale));
    Transaction::commit();
    return puff;
}
