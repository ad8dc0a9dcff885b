#pragma once

#include "platform/layers/Layer.h"

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <functional>
#include <optional>
#include <vector>
#include <unordered_map>
#include <unordered_set>

class QPainter;

namespace platform {

// Draws a layer tree onto a QPainter (a widget's, an image's) in view coordinates, y down, in
// points, and keeps what it has drawn: each layer's drawn content (its drawing delegate or its own
// drawInContext) is kept as an image at the layer's contents scale until the layer needs display
// again, and only the part of the view that changed is reported for drawing again.
//
// The root layer fills the view. The compositor is the root's host: every change in the tree is
// reported to it, and takeDamage() turns the changed layers into the region where they were and
// where they are now. Drawing uses the presentation values, so animations show; content drawn while
// the layer's bounds animate is drawn for the bounds shown then, and again once they have arrived.
//
// Drawing follows the layer model: background (rounded by the corner radius), the shape of a shape
// layer, the content, then the sublayers (clipped to the bounds when the layer masks to them), and
// the border on top, inside the bounds. A layer with opacity below 1 is composited as a group, so
// its overlapping sublayers do not darken each other. Hidden layers and their sublayers are not drawn.
//
// While a layer runs an animation of "contents" (the action its setNeedsDisplay ran), its drawn
// content cross-fades: from what was shown when the content changed (stretched over the new
// content's place) to the new content, over the animation's duration and timing. A change during a
// cross-fade starts the next one from the mix shown then.
//
// Threads: main thread only, with its tree.
class LayerCompositor : public LayerTreeHost {
public:
    // damageAvailable is called when a change waits to be drawn, once until takeDamage() is next
    // called; the owner then asks for the damage (typically on the next loop turn).
    explicit LayerCompositor(std::function<void()> damageAvailable = {});
    ~LayerCompositor() override;
    LayerCompositor(const LayerCompositor&) = delete;
    LayerCompositor& operator=(const LayerCompositor&) = delete;

    // The tree to draw; nullptr for none. The compositor becomes the root's host.
    void setRootLayer(const LayerPtr& root);
    const LayerPtr& rootLayer() const { return m_root; }

    // The view's size in points: the root layer's frame becomes (0, 0, width, height), at once.
    void setViewSize(Size size);
    Size viewSize() const { return m_viewSize; }
    // Pixels per point of the screen; set on every layer of the tree as its contents scale.
    void setContentsScale(double scale);
    double contentsScale() const { return m_contentsScale; }

    // The region of the view (y down, points, whole pixels) to draw again since the last call. With a
    // place for a scroll, the changes may instead be reported as a scroll of the host's pixels (see
    // below): *scroll is set to it, else to (0, 0).
    QRegion takeDamage(QPoint* scroll = nullptr);
    // Draws what lies inside region (view coordinates) with painter, which is in view coordinates.
    // Each rectangle of the region is drawn with only the layers that reach into it.
    void paint(QPainter& painter, const QRegion& region);

    // ---- Scrolling fast path (opt-in) ----
    //
    // With a scroll group, a frame whose only change is a translation, by whole points and whole
    // device pixels, of every visible member of the group (a member's sublayers move with it) is shown
    // by moving the pixels the host already shows (a widget's backing store) instead of drawing it
    // again. takeDamage(&scroll) then sets scroll to the translation (points, y down) and answers only
    // what must be drawn after the host has moved its pixels by it: the strips the move uncovers, the
    // layers outside the group (at their old place moved along and at their new one), members that
    // changed otherwise, and damage that was still waiting (moved along and where it was). The host
    // moves its pixels first, then draws the damage; its own pending redraws move with its pixels.
    // takeDamage() without a place for the scroll, a host that has not painted yet and any other
    // frame report every move as damage. The root layer must draw nothing but a plain background
    // colour while a group is set. An empty function turns the fast path off.
    void setScrollGroup(std::function<bool(const Layer&)> isMember);
    bool hasScrollGroup() const { return bool(m_isScrollMember); }
    // The scroll the last takeDamage with a place for one reported (points, y down; null for none),
    // and what the last paint drew (points², the sum over the rectangles of its region).
    double lastFrameDrawnArea() const { return m_lastFrameDrawnArea; }
    QPointF lastFrameScroll() const { return m_lastFrameScroll; }

    // How many times a layer's content was drawn (not taken from what was kept).
    uint64_t contentDrawCount() const { return m_contentDraws; }
    // How many pixel buffers were made for drawn content. A layer drawn again at another size
    // draws into the buffer it has when that buffer holds the new size and is not much larger
    // (a live resize, a divider drag) and nothing else still shows its pixels (a cross-fade).
    uint64_t contentBufferCount() const { return m_contentBuffers; }

    void layerDidChange(Layer& layer, Change change) override;
    void layerWillLeaveTree(Layer& layer) override;

private:
    struct Entry {
        // The drawn content, at contentScale pixels per point, is pixels large; only the part of
        // those pixels the layer draws in (its drawn rect, whole pixels; all of them without one) is
        // kept: content, a view of buffer.
        QImage content;
        QImage buffer;          // the pixels content is drawn into, at least as large as it
        QSize pixels;           // all of the content's pixels
        QRect part;             // where content lies in them (top-left origin)
        QImage whole;           // content on all of the pixels, made when needed (see wholeContent)
        Size contentSize;       // the bounds size it was drawn for
        double contentScale = 0.0;
        QRectF lastViewRect;    // where the layer was last shown (view coordinates)
        // Drawn for bounds the layer was only passing through (its bounds animated): drawn again
        // once the bounds shown are the layer's own, else that size would stay stretched over them.
        bool drawnOnTheWay = false;
    };

    // A running cross-fade of a layer's drawn content.
    struct Fade {
        BasicAnimationPtr animation; // the layer's running "contents" animation
        double begin = 0.0;          // when it began, on the animation clock
        QImage from;                 // what was shown then, at its own pixels
        QImage shown;                // the mix drawn last
    };

    // One layer's place in the view before and after the changes taken by takeDamage.
    struct Move {
        const Layer* layer;
        QRectF before, after;
        bool member;         // in the scroll group (or below a member)
        bool contentChanged; // must be drawn again wherever it is
    };

    void signalDamage();
    void forgetSubtree(const Layer& layer);
    // The moves of a changed layer: with its subtree (a property changed), or of the layer alone
    // (only its drawn content changed).
    void damageFrom(const Layer& layer, bool subtree, std::vector<Move>& moves);
    // hidden and member: of the layer's superlayers (toView: the layer's coordinates to the view).
    void damageSubtree(const Layer& layer, const AffineTransform& toView, bool hidden, bool member,
                       std::vector<Move>& moves);
    // hidden and member: of the layer itself, its superlayers included.
    void damageLayer(const Layer& layer, const AffineTransform& toView, bool hidden, bool member,
                     std::vector<Move>& moves);
    // The translation shared by every visible member, when the changes are such a scroll.
    std::optional<QPointF> scrollOfMoves(const std::vector<Move>& moves) const;
    // The damage of a scroll by delta of the host's pixels (see takeDamage).
    void damageScrolledFrame(const std::vector<Move>& moves, QPointF delta);
    void drawRegion(QPainter& painter, const QRegion& region);
    AffineTransform rootToView() const;
    QRectF viewRect(const AffineTransform& toView, const Rect& bounds) const;
    // Draws the layer and its sublayers in the superlayer's coordinates (toSuperlayer: the layer's
    // transform to them); the context's state is as found afterwards.
    void drawLayer(GraphicsContext& context, Layer& layer, const AffineTransform& toSuperlayer, const Rect& cullRect);
    // Draws the layer's picture, leaving out the whole device pixels its opaque sublayers cover.
    void drawPicture(GraphicsContext& context, Layer& layer, const QImage& image, const Rect& placement, double opacity);
    Entry& content(Layer& layer, const Layer& shown);
    // Draws the kept content with its pixels at placement: only its kept part where all of it would
    // be copied pixel for pixel (the clear pixels around the part change nothing there), else all
    // of it (resampled, the part's edges would be sampled otherwise).
    void drawContent(GraphicsContext& context, Layer& layer, Entry& entry, const Rect& placement, double opacity);
    // The drawn content on all of its pixels: the kept content when it is all of them, else its
    // part copied onto clear pixels, made once for each drawing.
    const QImage& wholeContent(Entry& entry);
    // Notes a cross-fade the layer's content change started.
    void beginFade(const Layer& layer);
    // The mix of the drawn content with what it replaces while the layer's fade runs; nullptr when
    // none runs.
    const QImage* fadedContent(const Layer& layer, Entry& entry);
    void setScaleRecursively(Layer& layer);

    LayerPtr m_root;
    Size m_viewSize;
    double m_contentsScale = 1.0;
    std::function<void()> m_damageAvailable;
    bool m_damageSignalled = false;
    std::unordered_map<const Layer*, Entry> m_entries;
    std::unordered_map<const Layer*, Fade> m_fades;
    std::unordered_set<Layer*> m_dirty;
    QRegion m_damage;
    uint64_t m_contentDraws = 0;
    uint64_t m_contentBuffers = 0;
    // While drawing: the device pixels every clip so far lets through whole (the region's rectangle,
    // the bounds of layers that mask to them); none where a clip is not a rectangle (a rounded
    // corner, a transparency group) and pictures are drawn whole.
    std::optional<QRect> m_wholeInsideClips;

    std::function<bool(const Layer&)> m_isScrollMember;
    std::unordered_set<const Layer*> m_contentChanged;
    bool m_painted = false; // the host has drawn a frame it can move
    double m_lastFrameDrawnArea = 0.0;
    QPointF m_lastFrameScroll;
};

} // namespace platform
