#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/layers/BasicAnimation.h"
#include "platform/layers/LayerAnimationClock.h"
#include "platform/layers/LayerValue.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"

#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class GraphicsContext;
class Layer;

// The names of the layer properties, as animations, actions and key-value access name them.
struct LayerKeys {
    static const QString bounds;
    static const QString position;
    static const QString zPosition;
    static const QString anchorPoint;
    static const QString transform;
    static const QString sublayerTransform;
    static const QString opacity;
    static const QString hidden;
    static const QString masksToBounds;
    static const QString backgroundColor;
    static const QString borderColor;
    static const QString borderWidth;
    static const QString cornerRadius;
    static const QString contents;
    static const QString contentsScale;
};

// How a contents image (or the drawn content) is placed in the bounds. The edge names are those of
// the y-up bounds: Top is the maximum y.
enum class ContentsGravity {
    Resize, ResizeAspect, ResizeAspectFill,
    Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
};

// A layer's helper object: actions and layout. The layer does not own its delegate; whoever sets
// one clears it (setDelegate(nullptr)) before the delegate dies.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    // The action for a change of key: nullopt lets the layer look further (its actions, then the
    // default animation), a null pointer means no animation, else the template of the animation.
    virtual std::optional<BasicAnimationPtr> actionForLayer(Layer& layer, const QString& key) { return std::nullopt; }
    virtual void layoutSublayersOfLayer(Layer& layer) {}
};

// A delegate that draws the layer's content. The context's coordinates are the layer's bounds
// coordinates (y up).
class LayerDrawingDelegate : public LayerDelegate {
public:
    virtual void drawLayer(Layer& layer, GraphicsContext& context) = 0;
    // The part of the layer's bounds (bounds coordinates) outside which drawLayer paints nothing,
    // asked just before each drawLayer; nullopt for all of the bounds. The host keeps, clears and
    // composites only the whole device pixels around that part (a small marker drawn in a layer
    // with a wide margin for its animations): whatever drawLayer paints outside it is lost.
    virtual std::optional<Rect> drawnRectOfLayer(const Layer& layer) { return std::nullopt; }
};

// What a hosted tree tells its host (LayerCompositor): the layer changed so that what is shown
// of its subtree must be drawn again (Composite: a property, an animation, a sublayer), its own
// drawn content must be redrawn and nothing else (Content: needsDisplay; a property that also asks
// for a redraw reports both), or it is about to leave the tree.
class LayerTreeHost {
public:
    enum class Change { Composite, Content };
    virtual ~LayerTreeHost() = default;
    virtual void layerDidChange(Layer& layer, Change change) = 0;
    virtual void layerWillLeaveTree(Layer& layer) = 0;
};

// A retained layer of a drawing tree, y up: `bounds` is the layer's own coordinate rectangle, `position` is
// where its anchor point (unit coordinates of the bounds, default the centre) lies in the superlayer,
// `transform` turns the layer about its anchor point, `sublayerTransform` turns all sublayers about it.
// Sublayers are drawn in ascending z position (ties: order of adding), later ones above earlier ones.
// Layers are owned by their superlayer (shared pointers); a layer knows its superlayer by a plain pointer.
//
// Each change of an animatable property (bounds, position, zPosition, anchorPoint, transform,
// sublayerTransform, opacity, backgroundColor, borderColor, borderWidth, cornerRadius; a subclass adds its
// own) runs the action for its key inside the current transaction (Transaction): unless actions are
// disabled, the delegate's action, else the layer's per-key action (setActions; a null entry disables it),
// else an implicit basic animation with the transaction's duration and timing function, from the value
// shown until then to the new model value. Writing the value a property already has changes nothing and
// runs no action. A new layer runs no actions until the transaction it was made in has been committed: it
// appears at once where it was first put. The model value changes at once; while animations run,
// presentation() shows the values on screen.
//
// Drawn content: the drawing delegate's drawLayer, else drawInContext (subclasses), is drawn once and kept
// by the host until setNeedsDisplay(); it takes the place of the contents image. setNeedsDisplay runs the
// action for "contents" (no implicit one: the delegate's or a per-key action): while that animation runs,
// the host cross-fades from the content shown to the new one over its duration and timing, a change during
// a fade starting from the mix shown. A contents image set with setContents is not faded.
// Threads: main thread only, the whole tree, its transactions and animations (driven by the main queue).
class Layer : public std::enable_shared_from_this<Layer>, private AnimationClockClient {
public:
    static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Geometry.
    Rect bounds() const { return m_state.bounds; }
    void setBounds(const Rect& bounds);
    Point position() const { return m_state.position; }
    void setPosition(Point position);
    double zPosition() const { return m_state.zPosition; }
    void setZPosition(double z);
    Point anchorPoint() const { return m_state.anchorPoint; }
    void setAnchorPoint(Point anchor);
    const Transform3D& transform() const { return m_state.transform; }
    void setTransform(const Transform3D& transform);
    const Transform3D& sublayerTransform() const { return m_state.sublayerTransform; }
    void setSublayerTransform(const Transform3D& transform);
    // The anchor point in bounds coordinates: the point that position places and transforms turn about.
    Point anchorPointInBounds() const;
    // The bounds placed in the superlayer: the enclosing rectangle of the transformed bounds (the
    // superlayer's sublayer transform not included). Setting it sets the bounds size and the
    // position (meant for layers without a transform).
    Rect frame() const;
    void setFrame(const Rect& frame);

    // Appearance.
    double opacity() const { return m_state.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_state.hidden; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return m_state.masksToBounds; }
    void setMasksToBounds(bool masks);
    const std::optional<Color>& backgroundColor() const { return m_state.backgroundColor; }
    void setBackgroundColor(const std::optional<Color>& color);
    // Default: opaque black (seen only with a border width).
    const std::optional<Color>& borderColor() const { return m_state.borderColor; }
    void setBorderColor(const std::optional<Color>& color);
    double borderWidth() const { return m_state.borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return m_state.cornerRadius; }
    void setCornerRadius(double radius);

    // Contents image, placed in the bounds by the gravity; its size in points is its pixel size
    // divided by contentsScale for the gravities that do not resize it. The contents scale is also
    // the pixels per point of the drawn content (the host keeps it at the screen's ratio).
    const QImage& contents() const { return m_state.contents; }
    void setContents(const QImage& image);
    ContentsGravity contentsGravity() const { return m_state.contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);
    double contentsScale() const { return m_state.contentsScale; }
    void setContentsScale(double scale);
    // Where content of the given size (points) lies in bounds under gravity.
    static Rect contentsPlacement(ContentsGravity gravity, const Rect& bounds, Size contentSize);

    // Tree.
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    // Adds as the last sublayer (removing it from a former superlayer first).
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, int index);
    void removeFromSuperlayer();
    // The sublayers in drawing order (ascending z position, ties in order of adding); with
    // presentation set, by the z positions shown.
    std::vector<Layer*> sublayersInDrawingOrder(bool presentation = false) const;

    // The root of a tree hands changes to its host (a compositor); nullptr detaches it.
    void setHost(LayerTreeHost* host);
    LayerTreeHost* host() const;

    LayerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LayerDelegate* delegate);

    // Per-key actions: a null entry disables the implicit animation of its key.
    const std::map<QString, BasicAnimationPtr>& actions() const { return m_actions; }
    void setActions(std::map<QString, BasicAnimationPtr> actions) { m_actions = std::move(actions); }
    // The action a change of key runs now (after the delegate and the actions), or nullptr.
    BasicAnimationPtr actionForKey(const QString& key);
    // Whether a change of key has an implicit animation (subclasses add their keys).
    virtual bool isAnimatableKey(const QString& key) const;

    // Drawn content.
    void setNeedsDisplay();
    // Asks for the content inside rect (bounds coordinates) alone to be drawn again, the rest kept
    // as drawn: rectangles asked for before the host redraws add up, and a whole redraw asked for
    // covers them. Runs no "contents" action (a partial redraw is not cross-faded). An empty
    // rectangle (or one outside the bounds) asks for nothing.
    void setNeedsDisplayInRect(const Rect& rect);
    bool needsDisplay() const { return m_needsDisplay; }
    // What to draw again while needsDisplay(): a part of the bounds, or nullopt for all of it.
    const std::optional<Rect>& needsDisplayRect() const { return m_needsDisplayRect; }
    // Called by the host once it has redrawn the content.
    void clearNeedsDisplay()
    {
        m_needsDisplay = false;
        m_needsDisplayRect.reset();
    }
    bool needsDisplayOnBoundsChange() const { return m_needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs) { m_needsDisplayOnBoundsChange = needs; }
    // Whether the layer has content of its own to draw (a drawing delegate or a subclass that draws).
    bool hasDrawnContent() const;
    // Draws the content: the drawing delegate's drawLayer, else drawInContext of presentation().
    void drawContent(GraphicsContext& context);
    // Where the next drawContent paints: the drawing delegate's drawnRectOfLayer, else nullopt
    // (all of the bounds).
    std::optional<Rect> drawnContentRect() const;
    // Subclasses that draw override this and drawsOwnContent. Default: nothing.
    virtual void drawInContext(GraphicsContext& context) {}
    virtual bool drawsOwnContent() const { return false; }

    // Layout: a change of bounds asks for it; layoutIfNeeded runs layoutSublayers on this layer and
    // then on every sublayer that needs it.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    // Default: the delegate's layoutSublayersOfLayer.
    virtual void layoutSublayers();

    // Coordinates. The affine map of this layer's bounds coordinates into its superlayer's, from
    // the model or the presentation values.
    AffineTransform transformToSuperlayer(bool presentation = false) const;
    // this layer's coordinates into other's (other nullptr: the root's); both in one tree.
    AffineTransform transformToLayer(const Layer* other, bool presentation = false) const;
    Point convertPointToLayer(Point p, const Layer* other) const;
    Point convertPointFromLayer(Point p, const Layer* other) const;
    Rect convertRectToLayer(const Rect& r, const Layer* other) const;

    // The deepest visible layer of this subtree under p, given in the superlayer's coordinates
    // (for the root: its own frame coordinates); nullptr when none. Hidden layers and what a
    // masking layer cuts off are not hit; among sublayers the one drawn on top wins.
    std::shared_ptr<Layer> hitTest(Point p);
    // p in this layer's coordinates; default: inside the bounds.
    virtual bool containsPoint(Point p) const { return m_state.bounds.contains(p); }

    // Animations.
    void addAnimation(const BasicAnimationPtr& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    BasicAnimationPtr animationForKey(const QString& key) const;
    std::vector<QString> animationKeys() const;
    bool hasAnimations() const { return !m_animations.empty(); }
    // The layer as shown now: this layer itself when nothing runs, else a copy holding the animated
    // values (no tree, no delegate; valid until the next change or frame).
    const Layer& presentation() const;

    // Key-value access to the animatable properties (and the other plain ones), without actions.
    virtual LayerValue valueForKey(const QString& key) const;
    // Sets a property without running actions; false for a key the class does not know.
    virtual bool setValueForKey(const QString& key, const LayerValue& value);

    // Called by the animation clock at each frame: removes the animations ended by `time` (their
    // completions go to `finished`) and returns the end time of the first remaining one to end,
    // none once no animation remains.
    std::optional<double> advanceAnimations(double time, std::vector<std::function<void()>>& finished) override;

protected:
    struct PresentationCopy {};
    // A copy of other's property values (no tree, no animations) for presentation().
    Layer(PresentationCopy, const Layer& other);
    virtual std::unique_ptr<Layer> makePresentationCopy() const;

    // Whether a change of key must redraw the content (default: contentsScale only).
    virtual bool needsDisplayForKey(const QString& key) const;

    // Sets a property and runs its action: for setters of subclasses.
    template <class T>
    void changeProperty(const QString& key, T& field, const T& value)
    {
        if (field == value) return;
        BasicAnimationPtr action = actionForKey(key);
        LayerValue shown = action ? presentation().valueForKey(key) : LayerValue();
        field = value;
        didChangeProperty(key, action, shown);
    }
    // For setters of properties that never animate: the change is shown (or drawn) at once.
    void propertyDidChange(const QString& key) { didChangeProperty(key, nullptr, LayerValue()); }
    // Tells the host that this layer is to be drawn again (composited, or its content redrawn).
    void notifyHost(LayerTreeHost::Change change);

private:
    struct State {
        Rect bounds;
        Point position;
        double zPosition = 0.0;
        Point anchorPoint{0.5, 0.5};
        Transform3D transform;
        Transform3D sublayerTransform;
        double opacity = 1.0;
        bool hidden = false;
        bool masksToBounds = false;
        std::optional<Color> backgroundColor;
        std::optional<Color> borderColor = Color::calibratedRGB(0, 0, 0, 1);
        double borderWidth = 0.0;
        double cornerRadius = 0.0;
        QImage contents;
        ContentsGravity contentsGravity = ContentsGravity::Resize;
        double contentsScale = 1.0;
    };

    struct RunningAnimation {
        QString key;
        BasicAnimationPtr animation;
        double beginTime = 0.0;
        double duration = 0.0;
        Transaction::CompletionTicket ticket;
    };

    bool runsActions() const;
    void didChangeProperty(const QString& key, const BasicAnimationPtr& action, const LayerValue& shown);
    void detachFromSuperlayer();
    void invalidatePresentation() { m_presentation.reset(); }
    Layer* root();
    const Layer* root() const;

    State m_state;
    Layer* m_superlayer = nullptr;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    LayerTreeHost* m_host = nullptr;
    LayerDelegate* m_delegate = nullptr;
    LayerDrawingDelegate* m_drawingDelegate = nullptr;
    std::map<QString, BasicAnimationPtr> m_actions;
    std::vector<RunningAnimation> m_animations;
    mutable std::unique_ptr<Layer> m_presentation;
    mutable uint64_t m_presentationFrame = 0;
    bool m_needsDisplay = false;
    std::optional<Rect> m_needsDisplayRect; // set while only a part needs drawing
    bool m_needsDisplayOnBoundsChange = false;
    bool m_needsLayout = false;
    uint64_t m_madeInCommit = 0; // Transaction::commitCount() when the layer was made
};

using LayerPtr = std::shared_ptr<Layer>;

} // namespace platform
