#pragma once

#include "BRFramework/controls/BRMarkerPreferences.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/layers/Layer.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class GraphicsContext;
}

// What a marker stands for, and so its colours and text styles.
enum BRMarkerType : int32_t {
    BRMarkerTypeNormal = 0,
    BRMarkerTypeAttention = 1,  // warm orange and yellow (stars)
    BRMarkerTypeSelected = 2,   // dark body, light text
    BRMarkerTypeBackground = 3, // subdued grey, no relief text, no shadow
};

// Where the body lies relative to its anchor (written by placement, read by drawing).
enum BRMarkerAnchorLocation : int32_t {
    BRMarkerAnchorLocationAbove = 0, // tip points down to the anchor
    BRMarkerAnchorLocationBelow = 1, // tip points up
    BRMarkerAnchorLocationRight = 2, // tag markers pointing left
};

// The base of every small layer-drawn sign: bubbles, tags, badges, stars, metric bubbles, and the
// markers of the chart, map and calendar. A marker is a plain object owning one layer in the
// parent layer its host gives; it is that layer's drawing delegate.
//
// Update cycle (the host's order): change what the marker shows and call setNeedsUpdate (or
// setNeedsUpdateConditionally); set the anchor values; call one of the move operations. The marker
// measures its content (sizeOfContent, cached in contentSize until the next setNeedsUpdate),
// computes its frame (positionLayerFrameWithContentSize), writes only the layer properties that
// differ, and asks the layer to redraw only when needsUpdate is set and it has a frame. Nothing
// moves when the content size is zero. Unless animated, the layer changes inside a transaction with
// actions disabled.
//
// Lifetime: markers live in a std::shared_ptr (make them with std::make_shared): the staged
// animations (activate, deactivate, reveal) capture the marker until their last completion has
// run; such a completion changes only the marker's own layer, even when that layer was removed
// meanwhile, and never adds it back. On destruction the marker clears the layer's delegate and
// removes the layer from its parent. The marker keeps its preferences, its tint and its group
// members; its group master is a weak back-pointer; the companion belongs to the subclass that
// makes it (held here so that moves, hiding, activation and removal reach it).
//
// Geometry is in points in the parent layer's coordinates, y up. Main thread only.
class BRMarker : public platform::LayerDrawingDelegate, public std::enable_shared_from_this<BRMarker> {
public:
    using Completion = std::function<void()>;

    // Creates the layer (layer may bring a subclass's own layer class; a plain layer otherwise),
    // becomes its delegate, sets its z position, anchor point (0, 0) and masking, and adds it to
    // parentLayer (may be null) with the parent's contents scale.
    BRMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer, double zPosition,
             platform::LayerPtr layer = nullptr);
    ~BRMarker() override;
    BRMarker(const BRMarker&) = delete;
    BRMarker& operator=(const BRMarker&) = delete;

    // --- layer ---
    const platform::LayerPtr& layer() const { return m_layer; }
    const std::shared_ptr<const BRMarkerPreferences>& preferences() const { return m_preferences; }
    platform::Layer* parentLayer() const;
    // Null removes the layer (removeLayer); otherwise moves the layer there. The companion stays.
    virtual void setParentLayer(platform::Layer* parent);
    // Removes the layer from its parent, then the companion's.
    void removeLayer();
    void setLayerHidden(bool hidden);
    bool isHidden() const;
    // Hides at once (no animation), then the companion.
    void hide();
    // Implicitly animated; then the companion's.
    void setOpacity(double opacity);
    platform::Point layerPosition() const;
    platform::Size layerSize() const;
    double layerZPosition() const;
    void setLayerZPosition(double z);
    // The layer's frame with its transform.
    platform::Rect transformedLayerFrame() const;
    bool hasFrame() const { return !(m_layerFrame == platform::Rect()); }
    // False without a frame (even for (0, 0)); else whether p lies in transformedLayerFrame.
    bool isPointInTransformedFrame(platform::Point p) const;

    // --- geometry the host sets (stored only; nothing moves until a move operation) ---
    platform::Rect layerFrame() const { return m_layerFrame; }
    platform::Point layerAnchorPoint() const { return m_layerAnchorPoint; }
    platform::Point layerPositionOffset() const { return m_layerPositionOffset; }
    void setLayerPositionOffset(platform::Point offset) { m_layerPositionOffset = offset; }
    const platform::Transform3D& layerTransform() const { return m_layerTransform; }
    void setLayerTransform(const platform::Transform3D& transform) { m_layerTransform = transform; }
    platform::Point anchorOrigin() const { return m_anchorOrigin; }
    void setAnchorOrigin(platform::Point origin) { m_anchorOrigin = origin; }
    // For circular anchors: width = start angle, height = end angle, in degrees.
    platform::Size anchorDimensions() const { return m_anchorDimensions; }
    void setAnchorDimensions(platform::Size dimensions) { m_anchorDimensions = dimensions; }
    double anchorRadius() const { return m_anchorRadius; }
    void setAnchorRadius(double radius) { m_anchorRadius = radius; }
    int32_t anchorLocation() const { return m_anchorLocation; }
    void setAnchorLocation(int32_t location) { m_anchorLocation = location; }
    // Placements keep the marker inside; bubbles use only its top edge.
    platform::Rect anchorLimits() const { return m_anchorLimits; }
    void setAnchorLimits(const platform::Rect& limits) { m_anchorLimits = limits; }
    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }

    // --- update cycle ---
    bool needsUpdate() const { return m_needsUpdate; }
    void setNeedsUpdate()
    {
        m_needsUpdate = true;
        m_measuredWhileHeld = false;
    }
    // Base: setNeedsUpdate. A subclass may first check whether its content really changed.
    virtual void setNeedsUpdateConditionally();
    // The cached size of the content, measured again while needsUpdate is set or the cache is zero;
    // while held, once at most (until setNeedsUpdate): a host's placement pass moves its markers
    // several times over without changing what they show, and measuring a bubble's lines of text
    // is most of a move.
    platform::Size contentSize();
    void setContentSizeHeld(bool held)
    {
        m_contentSizeHeld = held;
        m_measuredWhileHeld = false;
    }
    void moveIntoPlaceWithAnimation(bool animated, Completion completion = {});
    // The frame only (for hosts that look at every marker's frame before applying them).
    void moveIntoPlaceNotCommittingLocation();
    void commitLocationWithAnimation(bool animated);
    // Places the marker at its new anchor with its current frame size (no measuring).
    void updatePositionWithAnimation(bool animated, bool showIfHidden);
    // Writes the layer's anchor point, bounds, position and transform where they differ.
    void applyLayerFrame();
    // Animated: the changes take the enclosing transaction's implicit animations, and the layer is
    // not redrawn. Not animated: with actions disabled, redrawing the layer when needsUpdate is set
    // and the frame has a size. Shows a hidden layer when showIfHidden is set.
    void applyLayerFrameWithAnimation(bool animated, bool showIfHidden, Completion completion);
    // Nothing at all (the completion does not run) when size is zero.
    void applyLayerFrameWithContentSize(platform::Size size, bool animated, bool showIfHidden, Completion completion);
    // Redraws the layer without touching needsUpdate (focus and pressed states).
    void setLayerNeedsDisplay();

    // --- activation and reveal ---
    bool isActive() const { return m_isActive; }
    bool activationAnimationIsRunning() const { return m_activationAnimationIsRunning; }
    double inactiveZPosition() const { return m_inactiveZPosition; }
    // The pop: 0.11 s ease-in to overdriveTransform, then 0.04 s linear to activeTransform with the
    // layer one z step in front.
    void activate();
    // During the pop only marks the marker inactive (the pop ends by deactivating).
    void deactivate();
    // Back to inactiveTransform and inactiveZPosition: 0.07 s, or 0.11 s through
    // underdriveTransform and 0.04 s on.
    void deactivateAnimation();
    // Applies the frame at once, then revealStartTransform, 0.15 s to revealOverdriveTransform and
    // 0.1 s to the resting transform.
    void reveal();
    // Animated to revealStartTransform and transparent, then the companion.
    void conceal();
    // reveal for several markers in lock-step, with the given grow and shrink durations.
    static void revealMultipleMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers, double growDuration,
                                      double shrinkDuration);

    // --- groups and companion ---
    std::shared_ptr<BRMarker> groupMaster() const { return m_groupMaster.lock(); }
    void setGroupMaster(const std::shared_ptr<BRMarker>& master) { m_groupMaster = master; }
    // The other members (held by the master only).
    const std::vector<std::shared_ptr<BRMarker>>& group() const { return m_group; }
    void setGroup(std::vector<std::shared_ptr<BRMarker>> group) { m_group = std::move(group); }
    virtual bool isGroupable() const { return false; }
    const std::shared_ptr<BRMarker>& companionMarker() const { return m_companionMarker; }

    // --- tint ---
    const std::optional<platform::Color>& tintColor() const { return m_tintColor; }
    // Does not redraw: the host calls setNeedsUpdate or setLayerNeedsDisplay.
    virtual void setTintColor(const std::optional<platform::Color>& tint);
    // Whether the tinted fill reads dark (white text): a translucent tint is judged as seen over a
    // light ground, so a nearly clear dark tint reads light.
    bool tintColorIsDark() const { return m_tintColorIsDark; }
    bool tintColorIsTranslucent() const { return m_tintColorIsTranslucent; }

    // --- colour and text hooks (std::nullopt: none) ---
    virtual std::optional<platform::TextAttributes> bubbleTextAttr() const;
    // The relief copy's attributes; none for Background markers.
    virtual std::optional<platform::TextAttributes> bubbleShadowAttr() const;
    // +1 on dark tints, else -1 (the relief one point below the text).
    virtual double bubbleReliefOffset() const;
    virtual std::optional<platform::Color> bubbleBorderColor() const;
    virtual std::optional<platform::Color> bubbleContentColor() const;
    virtual std::optional<platform::Color> tintedFillStartColor() const;
    virtual std::optional<platform::Color> tintedFillEndColor() const;
    virtual std::optional<platform::Color> tintedFillTipColor() const;
    virtual std::optional<platform::Color> bubbleFillStartColor() const;
    virtual std::optional<platform::Color> bubbleFillEndColor() const;
    virtual std::optional<platform::Color> bubbleFillTipColor() const;
    virtual std::optional<platform::Color> bubbleShadowColor() const;
    virtual std::optional<platform::Color> magnifyingGlassRimColor() const;
    virtual std::optional<platform::Color> magnifyingGlassFillColor() const;

    // --- subclass operations ---
    virtual double margin() const { return 11.0; }
    virtual platform::Size sizeOfContent() { return {}; }
    // Draws the content into the layer's bounds; base: nothing.
    virtual void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) {}
    // The part of rect (the layer's bounds) outside which drawInRect and the gloss pass it asks for
    // paint nothing, so that the host keeps only that part of the layer's pixels; nullopt (the
    // base) for all of rect. What is painted outside it is lost.
    virtual std::optional<platform::Rect> drawnRectInRect(const platform::Rect& rect) { return std::nullopt; }
    virtual platform::Transform3D activeTransform() const { return {}; }
    virtual platform::Transform3D overdriveTransform() const { return {}; }
    virtual platform::Transform3D underdriveTransform() const { return {}; }
    virtual platform::Transform3D inactiveTransform() const { return {}; }
    virtual platform::Transform3D revealStartTransform() const { return {}; }
    virtual platform::Transform3D revealOverdriveTransform() const { return {}; }
    // Computes layerFrame from the anchor values; base: the zero rect (a base marker has no place).
    virtual void positionLayerFrameWithContentSize(platform::Size size);
    virtual bool supportsActivation() const { return false; }
    virtual bool supportsRevealing() const { return false; }
    // The gloss pass after drawInRect when the drawing asked for one; base: nothing.
    virtual void drawGlossyEffectInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                        const platform::BezierPath& clip)
    {
    }

    // --- drawing helpers (into the current context) ---
    // Shadow (under a fill in the border colour) when asked for, a shadow colour exists and the
    // tint is not translucent; then the fill in the fill start colour; then the stroke, width 1, in
    // the border colour. Colours that are missing are skipped. gradientTipOffset is not used.
    void drawMarkerWithStrokePath(platform::GraphicsContext& context, const platform::BezierPath* strokePath,
                                  const platform::BezierPath& fillPath, bool shadow, double shadowBlurRadius,
                                  double gradientTipOffset = 0.0) const;
    // A rectangle holding all that drawMarkerWithStrokePath with these arguments paints, its shadow
    // included (whatever the colours leave out). miterRatio: the longest miter among the stroke
    // path's corners, in stroke widths (1 / sin of half the corner's angle), where the caller knows
    // it; else as long as the miter limit lets one be.
    static platform::Rect markerBodyExtent(const platform::BezierPath* strokePath, const platform::BezierPath& fillPath,
                                           bool shadow, double shadowBlurRadius,
                                           std::optional<double> miterRatio = std::nullopt);
    void drawBubbleTipAtBase(platform::GraphicsContext& context, platform::Point base, bool smallSize) const;
    void drawBubbleSphereInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;
    void drawDirectionArrowBackgroundCenteredAt(platform::GraphicsContext& context, platform::Point center,
                                                double diameter, bool setGloss);
    void drawDirectionArrowCenteredAt(platform::GraphicsContext& context, platform::Point center,
                                      platform::Point referencePoint, double diameter, double arrowLength,
                                      bool setGloss, bool fill, bool stroke);
    void drawDirectionDotCenteredAt(platform::GraphicsContext& context, platform::Point center, double diameter,
                                    bool setGloss, bool fill, bool stroke);
    void drawArrowWithStartPoint(platform::GraphicsContext& context, platform::Point start, platform::Point end,
                                 const std::optional<platform::Color>& color,
                                 const std::optional<platform::Color>& reliefColor,
                                 const std::optional<platform::Color>& borderColor, bool slim) const;
    void drawMagnifyingLensInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                  const std::optional<platform::Color>& rimColor) const;
    // The relief copy (when given) moved by bubbleReliefOffset, then the text; both laid out from
    // the rectangle's top.
    void drawText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect,
                  const std::optional<platform::TextAttributes>& textAttributes,
                  const std::optional<platform::TextAttributes>& shadowAttributes) const;
    // With bubbleTextAttr and bubbleShadowAttr.
    void drawText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect) const;
    // Asks for a gloss pass over rect clipped to path after drawInRect.
    void requestGlossPass(const platform::BezierPath& path, const platform::Rect& rect);

    // LayerDrawingDelegate: drawInRect with the bounds, then the gloss pass when one was asked for;
    // drawnRectInRect with the bounds.
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::Rect> drawnRectOfLayer(const platform::Layer& layer) override;

protected:
    // Subclasses set these in their constructors.
    void setLayerAnchorPoint(platform::Point anchor) { m_layerAnchorPoint = anchor; }
    void setLayerFrame(const platform::Rect& frame) { m_layerFrame = frame; }
    void setCompanionMarker(std::shared_ptr<BRMarker> companion) { m_companionMarker = std::move(companion); }

private:
    // What drawMarkerWithStrokePath draws for its arguments, and where.
    struct BodyDrawing {
        std::optional<platform::Color> border, fill, shadowColor;
        bool drawsShadow = false;
        bool strokes = false;
        bool outlinesFill = false; // strokes the very path it fills
        platform::Rect bounds;     // of the fill and the stroke
        double shadowReach = 0.0;  // how far the shadow reaches beyond bounds
    };
    BodyDrawing bodyDrawing(const platform::BezierPath* strokePath, const platform::BezierPath& fillPath, bool shadow,
                            double shadowBlurRadius) const;
    static void revealStage(const std::vector<std::shared_ptr<BRMarker>>& markers, int stage, double growDuration,
                            double shrinkDuration);
    void companionActivationChanged(bool activate);

    std::shared_ptr<const BRMarkerPreferences> m_preferences;
    platform::LayerPtr m_layer;
    platform::Rect m_layerFrame;
    platform::Point m_layerPositionOffset;
    platform::Transform3D m_layerTransform;
    platform::Point m_layerAnchorPoint;
    platform::Size m_contentSize;
    bool m_needsUpdate = true;
    bool m_contentSizeHeld = false;
    bool m_measuredWhileHeld = false; // m_contentSize was measured while held
    platform::Point m_anchorOrigin;
    platform::Size m_anchorDimensions;
    double m_anchorRadius = 0.0;
    int32_t m_anchorLocation = BRMarkerAnchorLocationAbove;
    platform::Rect m_anchorLimits;
    int32_t m_type = BRMarkerTypeNormal;
    std::optional<platform::Color> m_tintColor;
    bool m_tintColorIsDark = false;
    bool m_tintColorIsTranslucent = false;
    std::optional<platform::BezierPath> m_glossyClippingPath;
    platform::Rect m_glossyRect;
    std::weak_ptr<BRMarker> m_groupMaster;
    std::vector<std::shared_ptr<BRMarker>> m_group;
    std::shared_ptr<BRMarker> m_companionMarker;
    bool m_activationAnimationIsRunning = false;
    bool m_isActive = false;
    double m_inactiveZPosition = 0.0;
};

using BRMarkerPtr = std::shared_ptr<BRMarker>;
