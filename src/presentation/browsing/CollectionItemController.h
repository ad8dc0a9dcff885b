#pragma once

#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/presentation/browsing/KeptPixels.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform {
class GraphicsContext;
class Layer;
} // namespace platform

class CollectionItemController;

// The view that shows the items: it says whether its window is the main window (or a child of
// it), which picks the main or non-main colours. Outlives its renderers.
class CollectionItemHost {
public:
    virtual ~CollectionItemHost() = default;
    virtual bool isMainWindow() const = 0;
};

// Receives the presses of a tile's buttons (1 to 4). Not owned by the renderer.
class CollectionItemControllerDelegate {
public:
    virtual ~CollectionItemControllerDelegate() = default;
    virtual void collectionItemControllerDidPressButton(CollectionItemController& controller, int button) = 0;
};

// Tile button numbers.
enum CollectionItemButton : int {
    CollectionItemButtonNone = 0,
    CollectionItemButtonSecondaryIcon = 1, // the weather on an activity tile
    CollectionItemButtonPrimaryIcon = 2,   // the activity type
    CollectionItemButtonText1 = 3,         // laps (checks on an equipment tile)
    CollectionItemButtonText2 = 4,         // equipment
};

// Edge insets in points; all zero means "use the default".
struct CollectionItemInsets {
    double left = 0, right = 0, top = 0, bottom = 0;
    bool isZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

// What survives between two uses of the renderer for one item: where the buttons and stars were
// drawn, which button is pressed or under the mouse, whether a star drag runs.
// The graph path a tile drew last, kept to redraw the same picture without walking the track again:
// valid while the object, its track's change counter, the index range, the rectangle and the
// granularity are the ones it was built for. The pixels the path was stroked into are kept with
// it, so that stroking the same path at the same place over the same pixels becomes a copy: over
// either of the last two backgrounds it was stroked on (a tile selected and not).
struct CollectionGraphPathCache {
    const void* object = nullptr;
    int64_t trackChangeCounter = 0;
    int64_t from = 0, to = 0, granularity = 0;
    platform::Rect rect;
    platform::BezierPath path;
    KeptLooks pixels;
    bool matches(const void* o, int64_t counter, int64_t f, int64_t t, int64_t g, const platform::Rect& r) const
    {
        return object == o && trackChangeCounter == counter && from == f && to == t && granularity == g && rect == r;
    }
};

// What a tile's drawing leaves besides pixels: the rectangles that take clicks and what the last
// drawing drew (for tests and subclasses).
struct CollectionTileOutcome {
    std::array<platform::Rect, 5> buttons{}; // index = button number; zero rect: not drawn
    platform::Rect ratingsRect, tagsRect;
    platform::Rect graphRect, badgeRect, headerRect, headerTextRect;
    bool featureLine = false, content = false, badgeHadText = false;
};

struct CollectionItemState {
    platform::Rect itemBounds;
    std::array<platform::Rect, 5> buttons{}; // index = button number; zero rect: not drawn
    platform::Rect ratingsRect;
    platform::Rect tagsRect;
    int pressedButton = 0;
    int highlitButton = 0;
    bool draggingRatings = false;
    // Removed with the state, so the paths and pixels kept are those of the items the host shows.
    std::optional<CollectionGraphPathCache> graphPath;
    // The whole tile as last drawn, with what it was drawn from and the rectangles it left, and so
    // the look before (a tile clicked and then left goes back to it): a tile drawn again as either,
    // over the same pixels, is copied.
    KeptLooks tilePixels;
    CollectionTileOutcome tileOutcome;
    CollectionTileOutcome tileOutcomeBefore;
};

// The renderer behind every tile: a flyweight that a view owning many items points at one item at
// a time. It draws the tile's frame (background, selection, top label, badge) and lays out its
// content, asking the subclass (virtual operations) what the item shows; it handles one mouse event
// at a time and reports button presses to its delegate.
//
// Calling order of a host for every drawing or event: set the item (subclass setter), setLayer,
// setSelected, activateStateStorageForObject; then drawRect with the layer's bounds, or one mouse
// operation, or rectForButton; then clear the item and layer and deactivateStateStorage. Per-item
// state is keyed by the object's identity and set up / removed by the host as items come into and
// leave view: a removed entry is gone, so a later object at the same address starts afresh.
// Without an active state every getter answers false, 0 or the zero rect, setters do nothing and
// events change nothing.
//
// Coordinates are the item layer's, y up. Main thread only; not re-entrant (a draw or an event
// started while another runs is a programming error, asserted).
class CollectionItemController {
public:
    CollectionItemController(CollectionItemHost* host, bool condensedMode, int textSize, double headerFontSize = 0,
                             double metricsFontSize = 0, double buttonAndTagFontSize = 0);
    virtual ~CollectionItemController();
    CollectionItemController(const CollectionItemController&) = delete;
    CollectionItemController& operator=(const CollectionItemController&) = delete;

    // --- configuration ---
    CollectionItemControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(CollectionItemControllerDelegate* delegate) { m_delegate = delegate; }
    platform::Layer* layer() const { return m_layer; }
    void setLayer(platform::Layer* layer) { m_layer = layer; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool condensedMode() const { return m_condensedMode; }
    void setCondensedMode(bool condensed) { m_condensedMode = condensed; }
    int textSize() const { return m_textSize; }
    bool smallBorder() const { return m_smallBorder; }
    void setSmallBorder(bool small) { m_smallBorder = small; }
    const CollectionItemInsets& visibleItemInset() const { return m_visibleItemInset; }
    void setVisibleItemInset(const CollectionItemInsets& inset) { m_visibleItemInset = inset; }
    const CollectionItemInsets& visibleSelectionInset() const { return m_visibleSelectionInset; }
    void setVisibleSelectionInset(const CollectionItemInsets& inset) { m_visibleSelectionInset = inset; }
    bool skipDrawingBadges() const { return m_skipDrawingBadges; }
    void setSkipDrawingBadges(bool skip) { m_skipDrawingBadges = skip; }
    bool usePrimaryIconFlapInCondensedMode() const { return m_usePrimaryIconFlapInCondensedMode; }
    void setUsePrimaryIconFlapInCondensedMode(bool use) { m_usePrimaryIconFlapInCondensedMode = use; }
    bool drawMetrics() const { return m_drawMetrics; }
    void setDrawMetrics(bool draw) { m_drawMetrics = draw; }
    bool drawsAdditionalContentBackground() const { return m_drawsAdditionalContentBackground; }
    void setDrawsAdditionalContentBackground(bool draws) { m_drawsAdditionalContentBackground = draws; }
    // The texts of the item shown (filled by the subclass's item setter through propertiesForUpdate).
    KesaDataMetrics& properties() { return *m_properties; }
    const KesaDataMetrics& properties() const { return *m_properties; }
    // The texts to fill for a new item, in the unit choices of now (units::currentUnitOptions()):
    // a renderer lives as long as its view, and the units may change meanwhile. Main thread.
    KesaDataMetrics& propertiesForUpdate();
    // The tile size of the class; the base answers the zero size.
    virtual platform::Size itemSize() const { return {}; }
    // One of the attribute sets built at construction ("kCollectionItemTextAttribute..." keys).
    const platform::TextAttributes& textAttributes(const QString& key) const;

    // --- per-item state ---
    void prepareStateStorageForObject(const void* object);
    void removeStateStorageForObject(const void* object);
    void activateStateStorageForObject(const void* object);
    void deactivateStateStorage();
    bool hasStateStorageForObject(const void* object) const { return m_states.count(object) != 0; }
    bool isDraggingAnyItem() const;
    bool isButtonPressedOnAnyItem() const;
    platform::Rect rectOfButton(int button) const;
    void setRectOfButton(int button, const platform::Rect& rect);
    void resetButtonRects();
    platform::Rect ratingsRect() const { return m_state ? m_state->ratingsRect : platform::Rect(); }
    platform::Rect tagsRect() const { return m_state ? m_state->tagsRect : platform::Rect(); }
    platform::Rect itemBounds() const { return m_state ? m_state->itemBounds : platform::Rect(); }
    bool draggingRatings() const { return m_state && m_state->draggingRatings; }
    int pressedButton() const { return m_state ? m_state->pressedButton : 0; }
    bool isButtonPressed(int button) const { return button != 0 && pressedButton() == button; }
    int highlitButton() const { return m_state ? m_state->highlitButton : 0; }

    // --- drawing and hit testing ---
    void drawRect(platform::GraphicsContext& context, const platform::Rect& itemBounds);
    // The visible tile inside the item bounds (the zero rect: the stored item bounds).
    platform::Rect visibleItemBoundsFromRect(const platform::Rect& rect) const;
    platform::Rect contentRectFromVisibleViewRect(const platform::Rect& visible) const;
    double effectiveContentSpacing() const;

    void mouseDown(int clickCount, platform::Point point);
    void mouseUp(int clickCount, platform::Point point);
    void mouseDragged(platform::Point point);
    void mouseMoved(platform::Point point);
    void mouseExited();
    // The stored button rectangles tested in the order 2, 1, 3, 4; 0 for none.
    int buttonForPoint(platform::Point point) const;
    // Sets the rating from a click on the stars; true when it changed.
    bool ratingsClickedAtPoint(platform::Point point);

    // Anchor of a popover opened from the button, with an image of the button and the image's
    // offset inside the rectangle. A button not drawn (or 0) gives the visible tile's content
    // rectangle and sets *notAvailable.
    platform::Rect rectForButton(int button, bool* notAvailable, QImage* image, platform::Point* imageOffset);
    QImage imageOfButton(int button);

    // --- what the tile shows (subclasses) ---
    virtual std::optional<int> rating() const { return std::nullopt; }
    virtual void setRating(int) {}
    virtual QStringList tags() const { return {}; }
    virtual std::shared_ptr<const QImage> primaryIconWithColor(const platform::Color&, double /*size*/) const { return nullptr; }
    virtual QString primaryIconText() const { return {}; }
    virtual std::shared_ptr<const QImage> secondaryIconWithColor(const platform::Color&) const { return nullptr; }
    virtual QString secondaryIconText() const { return {}; }
    virtual QString textForButton(int) const { return {}; }
    virtual QString badgeText() const { return {}; }
    virtual std::optional<platform::Color> badgeColor() const { return std::nullopt; }
    virtual bool displaysButtons() const { return true; }
    virtual bool hasContent() const { return false; }
    virtual QString headerText() const { return {}; }
    virtual bool supportsTopItemLabelText() const { return false; }
    virtual QString topItemLabelText() const { return {}; }
    virtual bool headerFontBold() const { return true; }
    virtual bool useSmallText() const;
    virtual bool supportsExtendedFeatures() const { return true; }
    virtual bool supportsGraphs() const { return true; }
    virtual bool supportsIcons() const { return true; }
    virtual bool tryFitMetricSymbols() const { return true; }
    virtual std::optional<platform::Color> primaryIconFlapColor() const { return std::nullopt; }
    virtual bool usesIconFlapColorAsBackground() const { return m_condensedMode; }
    virtual platform::Color foregroundColor(bool selected) const;
    virtual platform::Color foregroundReliefColor(bool selected) const;
    virtual platform::Color backgroundColor() const;
    platform::Color effectiveBackgroundColor() const;
    platform::Color outerBorderColor() const;
    platform::Color tagBackgroundColor() const;
    platform::Color tagBorderColor() const;
    platform::Color selectionGradientStartColor() const;
    platform::Color selectionGradientEndColor() const;
    platform::Color selectionBorderColor() const;
    virtual platform::Size minimumContentSize() const { return {30, 15}; }
    virtual void setupMetrics() {}
    virtual void drawGraphs(platform::GraphicsContext&, const platform::Rect&) {}
    virtual void drawAdditionalContentBackground(platform::GraphicsContext&, const platform::Rect& /*content*/,
                                                 const platform::Rect& /*outer*/, const platform::BezierPath& /*clip*/,
                                                 const platform::Rect& /*itemBounds*/)
    {
    }
    virtual void drawContentInRect(platform::GraphicsContext& context, const platform::Rect& content,
                                   const platform::Rect& outer, const platform::BezierPath& clip);
    virtual void routeDoubleClickEvent() {}

    // Appends a metric line when value is not null: the key's symbol ("?" without one) and the text.
    void addMetric(const QString& key, const QString& value);
    const platform::ValueArray& metrics() const { return m_metrics; }
    // Empties the metric lines and lets setupMetrics fill them.
    void collectMetrics();
    // The graph rectangle of the last drawing (tests and subclasses); zero when none was drawn.
    platform::Rect lastGraphRect() const { return m_last.graphRect; }
    // Whether the last drawing drew its feature line / content / badge (for tests).
    bool lastDrawnFeatureLine() const { return m_last.featureLine; }
    bool lastDrawnContent() const { return m_last.content; }
    platform::Rect lastBadgeRect() const { return m_last.badgeRect; }
    bool lastBadgeHadText() const { return m_last.badgeHadText; }
    platform::Rect lastHeaderRect() const { return m_last.headerRect; }
    // Where the header's text went: the header strip less what the icons at its right end take.
    platform::Rect lastHeaderTextRect() const { return m_last.headerTextRect; }
    // Whether the last drawing copied the tile's kept pixels instead of drawing (for tests).
    bool lastDrawingWasCopied() const { return m_lastCopied; }

protected:
    // The selection (gradient and border) along the path.
    void drawSelectionWithPath(platform::GraphicsContext& context, const platform::BezierPath& path) const;
    CollectionItemHost* host() const { return m_host; }
    // The star glyphs' cell size in the current symbol attributes.
    double starSize() const;
    // The active item's state, null when none is active.
    CollectionItemState* activeState() const { return m_state.get(); }
    // Asks the attached layer to redraw the button's rectangle grown by 2 (the rest kept as drawn).
    void setNeedsDisplayInButtonRect(int button);
    // Adds to key what the subclass's own drawing (drawGraphs, drawAdditionalContentBackground, an
    // overridden drawContentInRect) draws from, beyond the texts, pictures, colours and flags the
    // base asks for through its virtual operations. Answers false (the default) when the subclass
    // cannot name all of it: its tiles are then drawn every time.
    virtual bool addOwnDrawingToKey(PixelsKey& /*key*/) const { return false; }

private:
    class Reentrancy;
    // The colours and size of the type icon and of the weather icon as drawIcons draws them.
    struct IconLook {
        std::optional<platform::Color> flap;
        double primarySize = 16;
        platform::Color primary, primaryRelief, secondary, secondaryRelief;
    };
    IconLook iconLook() const;
    // Everything drawTile reads, when the subclass can name its part; false otherwise.
    bool makeDrawingKey(PixelsKey& key, const platform::Rect& itemBounds);
    void drawTile(platform::GraphicsContext& context, const platform::Rect& itemBounds);

    void setupTextAttributes(double headerFontSize, double metricsFontSize, double buttonAndTagFontSize);
    void drawBackground(platform::GraphicsContext& context, const platform::Rect& visible, const platform::Rect& outer,
                        platform::BezierPath* clip);
    void drawTopItemLabel(platform::GraphicsContext& context, const platform::Rect& content, const platform::Rect& visible);
    platform::Rect drawTextAndMetrics(platform::GraphicsContext& context, platform::Rect content, double graphWidth);
    void drawMetricsInRect(platform::GraphicsContext& context, const platform::Rect& rect);
    platform::Size smallIconsAreaSize(platform::Size* withoutText) const;
    void drawIcons(platform::GraphicsContext& context, const platform::Rect& header, const platform::Rect& tile, bool noText);
    void drawPrimaryIconFlap(platform::GraphicsContext& context, const platform::Rect& tile, const platform::Color& color,
                             double width, double height, bool pressed) const;
    void drawIconImage(platform::GraphicsContext& context, const QImage* icon, const QImage* relief,
                       const platform::Rect& rect, bool highlight, const platform::Color& color) const;
    void drawBottomFeatureLine(platform::GraphicsContext& context, platform::Rect line);
    platform::Rect drawButton(platform::GraphicsContext& context, int button, const platform::Rect& rect);
    platform::Rect drawTextButton(platform::GraphicsContext& context, const QString& text,
                                  const platform::TextAttributes& attributes, const platform::Rect& rect, bool asTag,
                                  bool pressed);
    platform::Rect drawTags(platform::GraphicsContext& context, const platform::Rect& rect);
    platform::Rect drawRatings(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawBadge(platform::GraphicsContext& context, const platform::Rect& item, const platform::Rect& visible);
    void setNeedsDisplayInRect(const platform::Rect& rect);
    bool buttonHasMouseHighlightBehaviour(int button) const { return button == 1 || button == 2; }
    void setHighlitButton(int button);
    void setStateOfButton(int button, bool pressed);
    bool isDark(const platform::Color& color) const;

    CollectionItemHost* m_host;
    CollectionItemControllerDelegate* m_delegate = nullptr;
    platform::Layer* m_layer = nullptr;
    bool m_selected = false;
    bool m_condensedMode;
    int m_textSize;
    bool m_smallBorder = false;
    CollectionItemInsets m_visibleItemInset;
    CollectionItemInsets m_visibleSelectionInset;
    bool m_skipDrawingBadges = false;
    bool m_usePrimaryIconFlapInCondensedMode = false;
    bool m_drawsAdditionalContentBackground = false;
    bool m_drawMetrics = true;
    std::unique_ptr<KesaDataMetrics> m_properties;
    BRMarkerMetricsDrawer m_metricsDrawer;
    platform::ValueArray m_metrics;
    std::map<QString, platform::TextAttributes> m_textAttributes;
    std::unordered_map<const void*, std::shared_ptr<CollectionItemState>> m_states;
    std::shared_ptr<CollectionItemState> m_state; // the attached item's, null when none is active
    bool m_busy = false;

    CollectionTileOutcome m_last; // buttons, stars and tags live in the state
    bool m_lastCopied = false;

};
