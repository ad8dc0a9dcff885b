#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/input/PopupMenu.h"
#include "platform/layers/Layer.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace platform {
class GraphicsContext;
}

class BRScopeBarButton;

// What an item asks of the bar that holds it (BRScopeBar): whether the bar is enabled, whether its
// background is transparent, and the bar's background behind an item.
class BRScopeBarButtonOwner {
public:
    virtual bool enabled() const = 0;
    virtual bool transparentBackground() const = 0;
    // The bar background behind an item, in the item's layer coordinates.
    virtual void drawBackgroundInButton(platform::GraphicsContext& context, const BRScopeBarButton& button) const = 0;

protected:
    ~BRScopeBarButtonOwner() = default;
};

// Which group of its bar an item belongs to: the left group is laid out from the left end, the
// right group from the right end. Other values are measured but not placed by the one-row layouts.
enum BRScopeBarItemAlignment : int { BRScopeBarItemAlignmentLeft = 0, BRScopeBarItemAlignmentRight = 1 };
// Where an item's image stands: before the title, or at the right end of the content.
enum BRScopeBarImageAlignment : int { BRScopeBarImageAlignmentLeft = 0, BRScopeBarImageAlignmentRight = 1 };

// One item of a scope bar (BRScopeBar): a button (title, optional colour swatch or template image,
// optional menu or accessory indicator), a text label, or a vertical separator. The item owns one
// layer, a sublayer of its bar's host layer, and draws itself into it (y up) by its states; each
// state change that alters the look redraws this layer only. Geometry is in points of the host
// layer; the item's layer has its anchor point at its origin.
//
// Measuring (sizeInFrame) sets preferredSize and shrinkableWidth, which the bar then may reduce
// and lays out by. Changing the title does not measure again: the host lays the bar out again.
//
// Lifetime: items live in shared pointers, held by their bar (or by a host). The owner is a plain
// back-pointer that the bar clears when it lets the item go; the item's layer leaves the host
// layer when the item is destroyed. Main thread only.
class BRScopeBarButton : public platform::LayerDrawingDelegate {
public:
    using Color = platform::Color;
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Size = platform::Size;

    BRScopeBarButton(BRScopeBarButtonOwner* owner, platform::Layer& parentLayer, const platform::TextAttributes& textAttributes);
    ~BRScopeBarButton() override;
    BRScopeBarButton(const BRScopeBarButton&) = delete;
    BRScopeBarButton& operator=(const BRScopeBarButton&) = delete;

    BRScopeBarButtonOwner* owner() const { return m_owner; }
    void setOwner(BRScopeBarButtonOwner* owner) { m_owner = owner; }
    const platform::LayerPtr& layer() const { return m_layer; }

    // --- measuring and geometry ---
    // Sets and returns preferredSize (the frame is not consulted). Virtual for items measured
    // otherwise (test fixtures of fixed sizes).
    virtual Size sizeInFrame(const Rect& frame);
    Size preferredSize() const { return m_preferredSize; }
    void setPreferredSize(Size size) { m_preferredSize = size; }
    double shrinkableWidth() const { return m_shrinkableWidth; }
    void setShrinkableWidth(double width) { m_shrinkableWidth = width; }
    double popupButtonWidth() const { return m_popupButtonWidth; }
    // The layer's frame in the host layer.
    Rect frame() const { return m_layer->frame(); }
    void setLayerFrame(const Rect& frame);
    // point in the item's layer: whether it lies in the popup part (the right-most popupButtonWidth
    // points of the bounds).
    bool pointInPopupButton(Point point) const;

    // --- content ---
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const std::optional<Color>& color() const { return m_color; }
    void setColor(const std::optional<Color>& color) { m_color = color; }
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    const platform::PopupMenuPtr& menu() const { return m_menu; }
    void setMenu(const platform::PopupMenuPtr& menu) { m_menu = menu; }
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment) { m_alignment = alignment; }
    int imageAlignment() const { return m_imageAlignment; }
    void setImageAlignment(int alignment) { m_imageAlignment = alignment; }
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<void> object) { m_representedObject = std::move(object); }
    const QString& tooltip() const { return m_tooltip; }
    void setTooltip(const QString& tooltip) { m_tooltip = tooltip; }
    void setTextAttributes(const platform::TextAttributes& attributes) { m_textAttributes = attributes; }

    // --- kind and behaviour ---
    bool isLabel() const { return m_isLabel; }
    void setIsLabel(bool label) { m_isLabel = label; }
    bool isSeparator() const { return m_isSeparator; }
    void setIsSeparator(bool separator) { m_isSeparator = separator; }
    bool dragable() const { return m_dragable; }
    void setDragable(bool dragable) { m_dragable = dragable; }
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool splitPopupButton() const { return m_splitPopupButton; }
    void setSplitPopupButton(bool split) { m_splitPopupButton = split; }
    bool pulldownButton() const { return m_pulldownButton; }
    void setPulldownButton(bool pulldown) { m_pulldownButton = pulldown; }
    bool permanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool displayAccessoryButton() const { return m_displayAccessoryButton; }
    void setDisplayAccessoryButton(bool display);
    bool hidePopupOrAccessoryButton() const { return m_hidePopupOrAccessoryButton; }
    void setHidePopupOrAccessoryButton(bool hide) { m_hidePopupOrAccessoryButton = hide; }
    bool alwaysSelected() const { return m_alwaysSelected; }
    void setAlwaysSelected(bool always) { m_alwaysSelected = always; }
    bool showsDragIndicators() const { return m_showsDragIndicators; }
    void setShowsDragIndicators(bool shows) { m_showsDragIndicators = shows; }
    bool titleIsAccessoryButton() const { return m_titleIsAccessoryButton; }
    void setTitleIsAccessoryButton(bool accessory) { m_titleIsAccessoryButton = accessory; }

    // --- states (setters redraw when the value changes) ---
    bool highlighted() const { return m_highlighted; }
    // false also clears popupHighlighted.
    void setHighlighted(bool highlighted);
    bool popupHighlighted() const { return m_popupHighlighted; }
    void setPopupHighlighted(bool highlighted);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool pressed() const { return m_pressed; }
    // false also clears popupPressed.
    void setPressed(bool pressed);
    bool popupPressed() const { return m_popupPressed; }
    void setPopupPressed(bool pressed) { m_popupPressed = pressed; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool draggingAway() const { return m_draggingAway; }
    void setDraggingAway(bool dragging);
    bool draggingIn() const { return m_draggingIn; }
    void setDraggingIn(bool dragging);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);

    // Neither a label nor a separator, and enabled.
    bool canFocus() const { return !m_isLabel && !m_isSeparator && m_enabled; }
    // A menu or the accessory indicator, unless hidden.
    bool shouldDisplayPopupButton() const { return (m_menu || m_displayAccessoryButton) && !m_hidePopupOrAccessoryButton; }

    // The item drawn as on screen into a transparent image of its layer's size (at the layer's
    // contents scale); null when the preferred size is zero. The drag image.
    QImage imageRepresentation() const;

    // --- drawing, in the current context (y up) ---
    void drawInRect(platform::GraphicsContext& context, const Rect& rect) const { drawInRect(context, rect, 1.0, false); }
    // textOnly: as redrawn inside an accessory popover's tab (no separator line, no painted popup
    // part, the accessory glyph filled).
    void drawInRect(platform::GraphicsContext& context, const Rect& rect, double alpha, bool textOnly) const;
    void drawBackgroundInRect(platform::GraphicsContext& context, const Rect& rect, double alpha) const;
    void drawArrowInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color, bool reverse) const;
    void drawAccessoryIndicatorInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color,
                                      const std::optional<Color>& reliefColor, bool drawHollow) const;
    void drawBackgroundHighlight(platform::GraphicsContext& context, const Rect& rect, double radius,
                                 const Color& topColor, const Color& bottomColor) const;

    // Layer delegate: draws the item; no implicit fade when the content is redrawn.
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;

private:
    // The states drawing reads: chosen (drawn selected), lit (pointer or focus), down (pressed look).
    struct Look {
        bool chosen = false;
        bool lit = false;
        bool down = false;
        bool disabled = false;
    };
    Look look() const;
    bool ownerEnabled() const;
    Size textSize(const QString& text) const;
    void redraw();

    void repeatBarBackgroundInRect(platform::GraphicsContext& context) const;
    void drawSeparatorInRect(platform::GraphicsContext& context, const Rect& content) const;
    void drawImageInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color,
                         const std::optional<Color>& reliefColor, double reliefAlpha) const;
    void drawDragIndicatorsInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color) const;
    void drawPulldownIndicatorInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color,
                                     const std::optional<Color>& reliefColor) const;
    void drawPopupIndicatorInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color,
                                  const std::optional<Color>& reliefColor) const;
    void drawIndicatorInRect(platform::GraphicsContext& context, const Rect& rect, const Color& color,
                             const std::optional<Color>& reliefColor, bool drawHollow) const;
    void drawPopupButtonAtRect(platform::GraphicsContext& context, const Rect& part,
                               const std::optional<Color>& backgroundColor, const std::optional<Color>& lineColor) const;
    void drawTextInRect(platform::GraphicsContext& context, const Rect& rect, Point offset, const Color& color) const;

    BRScopeBarButtonOwner* m_owner; // not owned; cleared by the bar when it lets the item go
    platform::LayerPtr m_layer;
    platform::TextAttributes m_textAttributes;
    Size m_preferredSize;
    double m_shrinkableWidth = 0.0;
    double m_popupButtonWidth = 0.0;
    QString m_title;
    std::optional<Color> m_color;
    QImage m_image;
    platform::PopupMenuPtr m_menu;
    int m_alignment = BRScopeBarItemAlignmentLeft;
    int m_imageAlignment = BRScopeBarImageAlignmentLeft;
    std::shared_ptr<void> m_representedObject;
    QString m_tooltip;
    bool m_isLabel = false;
    bool m_isSeparator = false;
    bool m_dragable = false;
    bool m_selectable = true;
    bool m_splitPopupButton = true;
    bool m_pulldownButton = true;
    bool m_highlighted = false;
    bool m_popupHighlighted = false;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_popupPressed = false;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_draggingAway = false;
    bool m_draggingIn = false;
    bool m_focused = false;
    bool m_permanent = false;
    bool m_displayAccessoryButton = false;
    bool m_hidePopupOrAccessoryButton = false;
    bool m_alwaysSelected = false;
    bool m_showsDragIndicators = false;
    bool m_titleIsAccessoryButton = false;
};

using BRScopeBarButtonPtr = std::shared_ptr<BRScopeBarButton>;
