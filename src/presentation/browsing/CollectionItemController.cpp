/*
 * Draws one tile from background to badge and turns mouse events on it into button presses and
 * rating changes. One renderer serves many tiles, so what must outlast a call lives in a state per
 * object, which is prepared once and activated around each drawing or event. Drawing leaves the
 * rectangles of buttons, stars and tags in the active state, and the mouse methods test points
 * against them. Finished looks are kept as pixels together with their rectangles and copied back
 * while the key built from the drawing's inputs still matches.
 */
#include "src/presentation/browsing/CollectionItemController.h"

#include "BRFramework/BRBezierShapes.h"
#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRTextAttributesManager.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/layers/Layer.h"
#include "src/core/model/KesaResources.h"
#include "src/core/units/Units.h"

#include <cassert>
#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::TextAttributes;

namespace {

using TAM = BRTextAttributesManager;
using platform::LineBreakMode;

// Attribute set keys.
const QString kHeadingNormal = QStringLiteral("kCollectionItemTextAttributeHeadingNormal");
const QString kHeadingSelected = QStringLiteral("kCollectionItemTextAttributeHeadingSelected");
const QString kHeadingReliefNormal = QStringLiteral("kCollectionItemTextAttributeHeadingReliefNormal");
const QString kHeadingReliefSelected = QStringLiteral("kCollectionItemTextAttributeHeadingReliefSelected");
const QString kMetricsNormal = QStringLiteral("kCollectionItemTextAttributeMetricsNormal");
const QString kMetricsSelected = QStringLiteral("kCollectionItemTextAttributeMetricsSelected");
const QString kMetricsReliefNormal = QStringLiteral("kCollectionItemTextAttributeMetricsReliefNormal");
const QString kMetricsReliefSelected = QStringLiteral("kCollectionItemTextAttributeMetricsReliefSelected");
const QString kWeatherNormal = QStringLiteral("kCollectionItemTextAttributeWeatherNormal");
const QString kWeatherSelected = QStringLiteral("kCollectionItemTextAttributeWeatherSelected");
const QString kWeatherReliefNormal = QStringLiteral("kCollectionItemTextAttributeWeatherReliefNormal");
const QString kWeatherReliefSelected = QStringLiteral("kCollectionItemTextAttributeWeatherReliefSelected");
const QString kWeatherAnchor = QStringLiteral("kCollectionItemTextAttributeWeatherAnchorButton");
const QString kWeatherAnchorRelief = QStringLiteral("kCollectionItemTextAttributeWeatherAnchorButtonRelief");
const QString kLaps = QStringLiteral("kCollectionItemTextAttributeLaps");
const QString kTag = QStringLiteral("kCollectionItemTextAttributeTag");
const QString kSymbolNormal = QStringLiteral("kCollectionItemTextAttributeSymbolNormal");
const QString kSymbolReliefNormal = QStringLiteral("kCollectionItemTextAttributeSymbolReliefNormal");
const QString kSymbolCondensed = QStringLiteral("kCollectionItemTextAttributeSymbolCondensed");
const QString kSymbolReliefCondensed = QStringLiteral("kCollectionItemTextAttributeSymbolReliefCondensed");
const QString kBadge = QStringLiteral("kCollectionItemTextAttributeBadge");
const QString kCondensedBadge = QStringLiteral("kCollectionItemTextAttributeCondensedBadge");
const QString kBadgeDark = QStringLiteral("kCollectionItemTextAttributeBadgeDark");
const QString kCondensedBadgeDark = QStringLiteral("kCollectionItemTextAttributeCondensedBadgeDark");
const QString kTopLabel = QStringLiteral("kCollectionItemTextAttributeTopLabel");

// The width equals two icons of 16 and the gap of 4 that drawIcons leaves between them when there
// is no flap.
constexpr double kIconsAreaWidth = 36, kIconsAreaHeight = 16;
constexpr double kSecondaryIconSize = 16;

Rect growBy(const Rect& r, double dx, double dy) { return r.insetBy(-dx, -dy); }

TextAttributes symbolAttributes(double size, const Color& color)
{
    // Two sets are made: the first supplies colour and line breaking at the full size, the second,
    // at size / 1.3 (11 gives about 8.5), is the base from which the symbol font is made that
    // replaces the first set's font.
    TextAttributes attributes = TAM::attributesWithFontSize(size, false, color, LineBreakMode::ByClipping);
    attributes.setFont(BRMarkerMetricsDrawer::symbolFontWithBaseAttributes(
        TAM::attributesWithFontSize(size / 1.3, false, color, LineBreakMode::ByClipping)));
    return attributes;
}

} // namespace

// Asserts that the renderer is not used while a draw or an event of it runs.
class CollectionItemController::Reentrancy {
public:
    // A nested use would overwrite the metrics list, the last outcome and the active state that
    // the outer call still reads. The check is an assert, so it is absent from builds that define
    // NDEBUG.
    explicit Reentrancy(bool& busy) : m_busy(busy)
    {
        assert(!m_busy && "the tile renderer is not re-entrant");
        m_busy = true;
    }
    ~Reentrancy() { m_busy = false; }

private:
    bool& m_busy;
};

CollectionItemController::CollectionItemController(CollectionItemHost* host, bool condensedMode, int textSize,
                                                   double headerFontSize, double metricsFontSize,
                                                   double buttonAndTagFontSize)
    : m_host(host), m_condensedMode(condensedMode), m_textSize(textSize), m_properties(std::make_unique<KesaDataMetrics>(units::currentUnitOptions()))
{
    setupTextAttributes(headerFontSize, metricsFontSize, buttonAndTagFontSize);
}

CollectionItemController::~CollectionItemController() = default;

KesaDataMetrics& CollectionItemController::propertiesForUpdate()
{
    // The metrics object is tied to the unit options it was made with, so a change of units needs
    // a new one. Its three style flags are carried over, but its texts are not, so the caller has
    // to refill it. A reference obtained earlier is dangling after the replacement.
    const int64_t options = units::currentUnitOptions();
    if (m_properties->unitOptions() != options) {
        auto made = std::make_unique<KesaDataMetrics>(options);
        made->setUseLongUnits(m_properties->useLongUnits());
        made->setUseShortDateStyle(m_properties->useShortDateStyle());
        made->setSkipCombinedMetrics(m_properties->skipCombinedMetrics());
        m_properties = std::move(made);
    }
    return *m_properties;
}

void CollectionItemController::setupTextAttributes(double headerFontSize, double metricsFontSize,
                                                   double buttonAndTagFontSize)
{
    // A size of zero or less selects the default. The default for metrics is 8 with small text and
    // 10 without. Colours are read here too, when the sets are made, not at each drawing.
    const double h = headerFontSize > 0 ? headerFontSize : 12;
    const double m = metricsFontSize > 0 ? metricsFontSize : (useSmallText() ? 8 : 10);
    const double b = buttonAndTagFontSize > 0 ? buttonAndTagFontSize : 9;
    const bool bold = headerFontBold();
    auto tail = [](double size, bool isBold, const Color& color) {
        return TAM::attributesWithFontSize(size, isBold, color, LineBreakMode::ByTruncatingTail);
    };
    for (bool s : {false, true}) {
        m_textAttributes[s ? kHeadingSelected : kHeadingNormal] = tail(h, bold, foregroundColor(s));
        m_textAttributes[s ? kHeadingReliefSelected : kHeadingReliefNormal] = tail(h, bold, foregroundReliefColor(s));
        m_textAttributes[s ? kMetricsSelected : kMetricsNormal] = tail(m, true, foregroundColor(s));
        m_textAttributes[s ? kMetricsReliefSelected : kMetricsReliefNormal] = tail(m, true, foregroundReliefColor(s));
        m_textAttributes[s ? kWeatherSelected : kWeatherNormal] = tail(7, false, foregroundColor(s));
        m_textAttributes[s ? kWeatherReliefSelected : kWeatherReliefNormal] = tail(7, false, foregroundReliefColor(s));
    }
    m_textAttributes[kWeatherAnchor] = tail(7, false, Color::calibratedWhite(0, 1));
    m_textAttributes[kWeatherAnchorRelief] = tail(7, false, Color::calibratedWhite(1, 1));
    m_textAttributes[kLaps] = TAM::attributesWithFontSize(b, true, BRColors::activityCollectionItemButtonText(),
                                                          platform::TextAlignment::Left, LineBreakMode::ByTruncatingTail,
                                                          Color::calibratedWhite(1.0, 0.8));
    m_textAttributes[kTag] = tail(b, false, BRColors::collectionItemTagText());
    // The symbol sets exist for the unselected colours only, and drawRatings uses them for
    // selected tiles as well.
    m_textAttributes[kSymbolNormal] = symbolAttributes(11, foregroundColor(false));
    m_textAttributes[kSymbolReliefNormal] = symbolAttributes(11, foregroundReliefColor(false));
    m_textAttributes[kSymbolCondensed] = symbolAttributes(9, foregroundColor(false));
    m_textAttributes[kSymbolReliefCondensed] = symbolAttributes(9, foregroundReliefColor(false));
    m_textAttributes[kBadge] = tail(12, true, BRColors::whiteColor());
    m_textAttributes[kCondensedBadge] = tail(9, true, BRColors::whiteColor());
    m_textAttributes[kBadgeDark] = tail(12, true, BRColors::blackColor());
    m_textAttributes[kCondensedBadgeDark] = tail(9, true, BRColors::blackColor());
    m_textAttributes[kTopLabel] =
        TAM::attributesWithFontSize(8.5, false, BRColors::activityCollectionItemButtonText(), LineBreakMode::ByTruncatingMiddle);
}

const TextAttributes& CollectionItemController::textAttributes(const QString& key) const
{
    // An unknown key yields this empty set, so the returned reference stays valid.
    static const TextAttributes none;
    const auto it = m_textAttributes.find(key);
    return it == m_textAttributes.end() ? none : it->second;
}

// ---- per-item state ----------------------------------------------------------------------------

void CollectionItemController::prepareStateStorageForObject(const void* object)
{
    // An existing state for the object is replaced by a fresh one, which drops its pressed button,
    // its rectangles and its kept pixels. That is why it should run when a tile appears and not
    // again while the tile is shown.
    m_states[object] = std::make_shared<CollectionItemState>();
}

void CollectionItemController::removeStateStorageForObject(const void* object)
{
    // The active state is dropped too when it belongs to this object; otherwise it would live on
    // outside the map. The count is checked first because operator[] would insert an empty entry
    // for an unknown object, and the loops over the states below dereference each entry.
    if (m_state && m_states.count(object) && m_states[object] == m_state) m_state.reset();
    m_states.erase(object);
}

void CollectionItemController::activateStateStorageForObject(const void* object)
{
    // The address serves as a key and is not dereferenced. An object that was not prepared gets no
    // active state: its tile is still drawn, but nothing is kept for it and the mouse methods
    // return early.
    const auto it = m_states.find(object);
    m_state = it == m_states.end() ? nullptr : it->second;
}

void CollectionItemController::deactivateStateStorage() { m_state.reset(); }

bool CollectionItemController::isDraggingAnyItem() const
{
    // Looks through the states of the prepared objects, so it also works between events, when none
    // is active.
    for (const auto& [object, state] : m_states)
        if (state->draggingRatings) return true;
    return false;
}

bool CollectionItemController::isButtonPressedOnAnyItem() const
{
    for (const auto& [object, state] : m_states)
        if (state->pressedButton != 0) return true;
    return false;
}

Rect CollectionItemController::rectOfButton(int button) const
{
    // The button number is the index, with 1 for the secondary icon, 2 for the primary icon, and 3
    // and 4 for the text buttons. Other numbers, or no active state, give an empty rectangle.
    return m_state && button >= 1 && button <= 4 ? m_state->buttons[size_t(button)] : Rect();
}

void CollectionItemController::setRectOfButton(int button, const Rect& rect)
{
    if (m_state && button >= 1 && button <= 4) m_state->buttons[size_t(button)] = rect;
}

void CollectionItemController::resetButtonRects()
{
    for (int n = 1; n <= 4; ++n) setRectOfButton(n, Rect());
}

void CollectionItemController::setStateOfButton(int button, bool pressed)
{
    // A tile has a single pressed button. Releasing clears it whatever number is passed.
    if (m_state) m_state->pressedButton = pressed ? button : 0;
}

void CollectionItemController::setHighlitButton(int button)
{
    if (m_state) m_state->highlitButton = button;
}

// ---- colours ------------------------------------------------------------------------------------

bool CollectionItemController::useSmallText() const { return m_condensedMode ? m_textSize != 2 : m_textSize == 1; }

Color CollectionItemController::foregroundColor(bool) const { return BRColors::collectionItemContentText(); }
Color CollectionItemController::foregroundReliefColor(bool) const { return BRColors::collectionItemContentTextRelief(); }

Color CollectionItemController::backgroundColor() const
{
    // A renderer without a host uses the colours for a window that is not the main one.
    const bool main = m_host && m_host->isMainWindow();
    const Color color = main ? BRColors::collectionItemBackgroundMain() : BRColors::collectionItemBackgroundNonMain();
    return m_selected ? color.highlight(0.3) : color;
}

Color CollectionItemController::effectiveBackgroundColor() const
{
    if (usesIconFlapColorAsBackground())
        if (const auto flap = primaryIconFlapColor()) return *flap;
    return backgroundColor();
}

Color CollectionItemController::outerBorderColor() const { return BRColors::collectionItemOuterBorderColor(); }
Color CollectionItemController::tagBackgroundColor() const { return BRColors::collectionItemTagBackground(); }
Color CollectionItemController::tagBorderColor() const { return BRColors::collectionItemTagBorder(); }

Color CollectionItemController::selectionGradientStartColor() const
{
    return m_host && m_host->isMainWindow() ? BRColors::collectionSelectionGradientStartMain()
                                            : BRColors::collectionSelectionGradientStartNonMain();
}

Color CollectionItemController::selectionGradientEndColor() const
{
    return m_host && m_host->isMainWindow() ? BRColors::collectionSelectionGradientEndMain()
                                            : BRColors::collectionSelectionGradientEndNonMain();
}

Color CollectionItemController::selectionBorderColor() const
{
    return m_host && m_host->isMainWindow() ? BRColors::collectionSelectionBorderMain()
                                            : BRColors::collectionSelectionBorderNonMain();
}

bool CollectionItemController::isDark(const Color& color) const { return isDarkerThan(color, 0.5f); }

// ---- metrics ------------------------------------------------------------------------------------

void CollectionItemController::addMetric(const QString& key, const QString& value)
{
    // Null leaves the line out, whereas an empty text that is not null still adds a line with just
    // its symbol. A key without a symbol shows a question mark.
    if (value.isNull()) return;
    const QString symbol = KesaResources::sharedResources().metricSymbols().value(key, QStringLiteral("?"));
    platform::ValueDictionary entry;
    entry.insert(kBRMarkerMetricSymbolInfoKey, platform::Value(symbol));
    entry.insert(BRMarkerMetricTextInfoKey, platform::Value(value));
    m_metrics.push_back(platform::Value(entry));
}

// ---- geometry -----------------------------------------------------------------------------------

Rect CollectionItemController::visibleItemBoundsFromRect(const Rect& rect) const
{
    // A default Rect stands for the bounds of the tile in use, which the mouse methods rely on
    // because they are not given any bounds.
    const Rect r = rect == Rect() ? itemBounds() : rect;
    // The first matching rule wins: explicit insets, then condensed mode, then the small border,
    // then extended features. The y axis points up, so the bottom inset moves the origin.
    if (!m_visibleItemInset.isZero()) {
        const CollectionItemInsets& i = m_visibleItemInset;
        return Rect(r.minX() + i.left, r.minY() + i.bottom, r.width() - (i.left + i.right), r.height() - (i.top + i.bottom));
    }
    if (m_condensedMode) return r.insetBy(2, 2);
    if (m_smallBorder) return r.insetBy(4, 4);
    if (supportsExtendedFeatures()) {
        // A 228 × 164 item becomes 208 × 144 at (10, 10). With a top label it moves down to y = 3,
        // which leaves 17 units above the tile for the label.
        const Rect v = r.insetBy(10, 10);
        return supportsTopItemLabelText() ? v.offsetBy(0, -7) : v;
    }
    return r.insetBy(4, 4);
}

Rect CollectionItemController::contentRectFromVisibleViewRect(const Rect& visible) const
{
    const double inset = m_condensedMode || m_smallBorder ? 0 : 1;
    return visible.insetBy(inset, inset);
}

double CollectionItemController::effectiveContentSpacing() const
{
    if (m_condensedMode) return 5;
    return m_smallBorder ? 3 : 6;
}

// ---- drawing ------------------------------------------------------------------------------------

void CollectionItemController::drawRect(GraphicsContext& context, const Rect& itemBounds)
{
    Reentrancy guard(m_busy);
    m_lastCopied = false;
    PixelsKey key;
    // The key is built before anything is drawn. Without an active state there is no place for
    // pixels or rectangles, so the tile is drawn directly.
    if (!m_state || !makeDrawingKey(key, itemBounds)) {
        drawTile(context, itemBounds);
        return;
    }
    // Shadows (the badge's blur of 5) reach a little beyond the tile on a bigger image.
    const KeptLookUse use = drawKeepingPixels(context, itemBounds.insetBy(-8, -8), key.bytes(), m_state->tilePixels,
                                              [&] { drawTile(context, itemBounds); });
    // The rectangles follow the look they were left by.
    if (use == KeptLookUse::CopiedBefore) std::swap(m_state->tileOutcome, m_state->tileOutcomeBefore);
    // Two looks are kept, the shown one and the one before it. A new drawing moves the shown one
    // back a place, so its outcome must move along before it is overwritten below. If a normal and
    // then a highlighted look are drawn, moving the mouse away copies the normal pixels again and
    // the swap above brings back their rectangles.
    if (use == KeptLookUse::Drawn) m_state->tileOutcomeBefore = m_state->tileOutcome;
    const bool copied = use == KeptLookUse::CopiedShown || use == KeptLookUse::CopiedBefore;
    m_lastCopied = copied;
    if (copied) {
        // drawTile did not run, so the state still holds the rectangles of the look shown last.
        // They are restored here, or clicks would be tested against places that do not match the
        // copied pixels.
        m_last = m_state->tileOutcome;
        m_state->itemBounds = itemBounds;
        m_state->buttons = m_last.buttons;
        m_state->ratingsRect = m_last.ratingsRect;
        m_state->tagsRect = m_last.tagsRect;
    } else {
        // The drawing methods write these rectangles into the state, while the header, graph and
        // badge rectangles go straight into m_last. Both are joined before the outcome is stored
        // with the pixels.
        m_last.buttons = m_state->buttons;
        m_last.ratingsRect = m_state->ratingsRect;
        m_last.tagsRect = m_state->tagsRect;
        m_state->tileOutcome = m_last;
    }
}

CollectionItemController::IconLook CollectionItemController::iconLook() const
{
    // Both the drawing key and drawIcons take their colours and sizes from here, so the key asks
    // for the same images that are later drawn.
    IconLook look;
    if (m_condensedMode) {
        if (m_usePrimaryIconFlapInCondensedMode) look.flap = BRColors::activityCollectionItemButtonGradientBegin();
    } else {
        look.flap = primaryIconFlapColor();
    }
    // Condensed mode with a flap gives 18, the normal mode with a flap 22, and no flap 16 in
    // either mode.
    look.primarySize = look.flap ? (m_condensedMode ? 18 : 22) : 16;
    const Color fg = foregroundColor(m_selected), relief = foregroundReliefColor(m_selected);
    // On a dark flap the icon and its relief exchange colours. Without a flap the tile's own
    // background decides, but in condensed mode only. The secondary icon lies beside the flap and
    // follows the background in both modes.
    const bool lightIcon = look.flap ? isDark(*look.flap) : (m_condensedMode && isDark(effectiveBackgroundColor()));
    look.primary = lightIcon ? relief : fg;
    look.primaryRelief = lightIcon ? fg : relief;
    const bool darkBackground = isDark(effectiveBackgroundColor());
    look.secondary = darkBackground ? relief : fg;
    look.secondaryRelief = darkBackground ? fg : relief;
    return look;
}

bool CollectionItemController::makeDrawingKey(PixelsKey& key, const Rect& itemBounds)
{
    // A renderer that declines here has its tile drawn anew each time. Whatever influences the
    // pixels has to enter the key: an input that drawTile uses but the key lacks would let an
    // outdated look be copied.
    if (!addOwnDrawingToKey(key)) return false;
    auto flag = [&key](bool value) { key.add(value ? 1.0 : 0.0); };
    auto insets = [&key](const CollectionItemInsets& i) { key.add(i.left).add(i.right).add(i.top).add(i.bottom); };
    key.add(itemBounds);
    for (bool value : {m_selected, m_host && m_host->isMainWindow(), m_condensedMode, m_smallBorder, m_skipDrawingBadges,
                       m_usePrimaryIconFlapInCondensedMode, m_drawsAdditionalContentBackground, m_drawMetrics,
                       supportsExtendedFeatures(), supportsGraphs(), supportsIcons(), supportsTopItemLabelText(),
                       hasContent(), displaysButtons(), tryFitMetricSymbols(), usesIconFlapColorAsBackground()})
        flag(value);
    insets(m_visibleItemInset);
    insets(m_visibleSelectionInset);
    const Size minimum = minimumContentSize();
    key.add(minimum.width).add(minimum.height).add(double(highlitButton())).add(double(pressedButton()));
    for (const QString& text : {topItemLabelText(), headerText(), secondaryIconText(), textForButton(3), textForButton(4),
                                badgeText()})
        key.add(text);
    const QStringList tagList = tags();
    // The count keeps lists of different lengths apart, so a last tag cannot be mistaken for the
    // value that follows it.
    key.add(double(tagList.size()));
    for (const QString& tag : tagList) key.add(tag);
    // No rating and a rating of 0 get different keys although both are drawn with five empty
    // stars; the cost is one more drawing.
    key.add(double(rating().value_or(-1)));
    for (const std::optional<Color>& color :
         {badgeColor(), primaryIconFlapColor(), std::optional(foregroundColor(m_selected)),
          std::optional(foregroundReliefColor(m_selected)), std::optional(backgroundColor()),
          std::optional(effectiveBackgroundColor()), std::optional(outerBorderColor()), std::optional(tagBackgroundColor()),
          std::optional(tagBorderColor()), std::optional(selectionGradientStartColor()),
          std::optional(selectionGradientEndColor()), std::optional(selectionBorderColor())})
        key.add(color);
    const IconLook look = iconLook();
    const auto primary = primaryIconWithColor(look.primary, look.primarySize);
    const auto primaryRelief = primaryIconWithColor(look.primaryRelief, look.primarySize);
    const auto secondary = secondaryIconWithColor(look.secondary);
    const auto secondaryRelief = secondaryIconWithColor(look.secondaryRelief);
    // The header's width leaves room for a weather icon drawn in the foreground colour.
    const auto secondaryForeground = secondaryIconWithColor(foregroundColor(m_selected));
    for (const auto& image : {primary, primaryRelief, secondary, secondaryRelief, secondaryForeground}) key.add(image.get());
    // The metrics have to be known before it is decided whether to draw. A real drawing collects
    // them again in drawMetricsInRect.
    collectMetrics();
    key.add(double(m_metrics.size()));
    for (const platform::Value& metric : m_metrics) {
        const platform::ValueDictionary entry = metric.toDictionary();
        key.add(entry.value(kBRMarkerMetricSymbolInfoKey).toString()).add(entry.value(BRMarkerMetricTextInfoKey).toString());
    }
    return true;
}

void CollectionItemController::drawTile(GraphicsContext& context, const Rect& itemBounds)
{
    m_last = CollectionTileOutcome();
    // A button gets its rectangle when it is drawn, so one that has disappeared since the last
    // drawing must be cleared here or it would go on taking clicks.
    resetButtonRects();
    if (m_state) {
        m_state->itemBounds = itemBounds;
        // Stars and tags not drawn this time take no clicks.
        m_state->ratingsRect = m_state->tagsRect = Rect();
    }
    const Rect visible = visibleItemBoundsFromRect(itemBounds);
    // Written as negated comparisons so that a NaN size stops here as well. Neither background nor
    // badge is drawn in that case.
    if (!(visible.width() > 0) || !(visible.height() > 0)) return;
    const Size minimum = minimumContentSize();
    // A tile below the minimum size keeps its background and badge and loses just its content.
    const bool fits = minimum.width <= visible.width() && minimum.height <= visible.height();
    BezierPath clip;
    drawBackground(context, visible, itemBounds, &clip);
    if (hasContent() && fits) {
        // In normal mode a visible area of 208 × 144 gives an outer rectangle of 207 × 143, and
        // the spacing of 6 then leaves 195 × 131 for the content.
        const Rect outer = visible.insetBy(0.5, 0.5);
        const double s = effectiveContentSpacing();
        const Rect content = outer.insetBy(s, s);
        if (m_drawsAdditionalContentBackground) drawAdditionalContentBackground(context, content, outer, clip, itemBounds);
        m_last.content = true;
        drawContentInRect(context, content, outer, clip);
    }
    if (!m_skipDrawingBadges) drawBadge(context, itemBounds, visible);
}

void CollectionItemController::drawSelectionWithPath(GraphicsContext& context, const BezierPath& path) const
{
    context.drawGradientInPath(platform::Gradient(selectionGradientStartColor(), selectionGradientEndColor()), path, 270);
    context.setStrokeColor(selectionBorderColor());
    BezierPath border = path;
    border.setLineWidth(1);
    context.stroke(border);
}

void CollectionItemController::drawBackground(GraphicsContext& context, const Rect& visible, const Rect& outer,
                                              BezierPath* clip)
{
    if (m_selected) {
        // The selection fills the item's bounds rather than the visible tile, so it shows as a
        // margin around the tile painted over it.
        Rect r = outer.insetBy(0.5, 0.5);
        if (!m_visibleSelectionInset.isZero()) {
            const CollectionItemInsets& i = m_visibleSelectionInset;
            r = Rect(r.minX() + i.left, r.minY() + i.bottom, r.width() - (i.left + i.right), r.height() - (i.top + i.bottom));
        }
        drawSelectionWithPath(context, BezierPath::rect(r));
    }
    const Rect content = contentRectFromVisibleViewRect(visible);
    // The border is not stroked: the whole rectangle is filled in the border colour and the
    // background then covers all but one unit at the edges. A tile of 4 units or less in either
    // direction goes without a border, since little else would remain of it.
    if (content.width() > 4 && content.height() > 4) {
        // The tab reaches half a unit into the tile, so it has to come before the fill, which
        // covers that overlap.
        if (!m_condensedMode && supportsTopItemLabelText()) drawTopItemLabel(context, content, outer);
        context.setFillColor(outerBorderColor());
        context.fillRect(content);
        *clip = BezierPath::rect(content.insetBy(1, 1));
    } else {
        *clip = BezierPath::rect(content);
    }
    context.setFillColor(effectiveBackgroundColor());
    context.fill(*clip);
}

void CollectionItemController::drawTopItemLabel(GraphicsContext& context, const Rect& content, const Rect& outer)
{
    const double s = effectiveContentSpacing();
    const TextAttributes& attributes = textAttributes(kTopLabel);
    // The strip lies between the tile's top edge and the item's top edge, so the room for the
    // label comes from visibleItemBoundsFromRect moving the tile down.
    const Rect strip = Rect(content.minX() + std::trunc(s / 2), content.maxY(), content.width() - s,
                            outer.maxY() - content.maxY())
                           .offsetBy(0.5, -0.5);
    const QString text = topItemLabelText();
    const Size textSize = platform::boundingSizeWithSize(text, Size{std::max(0.0, strip.width() - 2 * s), 0}, attributes);
    // The tab is as wide as its text plus the spacing on both sides, limited by the strip. With a
    // strip of 200 and a spacing of 6, a text of 50 gives 62, and a long one is held to 188 so
    // that the tab ends at 200.
    const double width = std::min(strip.width(), std::min(textSize.width, strip.width() - 2 * s) + 2 * s);
    const Rect tab(strip.minX(), strip.minY(), width, std::ceil(textSize.height) + 3);
    BezierPath path = bezierPathWithOpenRoundRectCurve(tab, 2, 0, 0, false);
    context.setFillColor(BRColors::activityCollectionItemButtonGradientBegin().withAlphaComponent(0.5));
    context.fill(path);
    path.setLineWidth(1);
    context.setStrokeColor(outerBorderColor());
    context.stroke(path);
    platform::drawInRect(context, text, Rect(tab.minX() + s, tab.minY() + 2, std::max(0.0, width - 2 * s), textSize.height),
                         attributes);
}

void CollectionItemController::drawContentInRect(GraphicsContext& context, const Rect& contentRect, const Rect& outer,
                                                 const BezierPath&)
{
    Rect c = contentRect;
    const double star = starSize();
    const double ratingsWidth = 5 * star + 4;
    std::optional<Rect> featureLine;
    // Stars, buttons and tags get a line of their own when the stars fit the width and the height
    // is above 80. With stars of up to 16 the line is 20 high, exactly what the content gives up:
    // 131 becomes 111.
    if (supportsExtendedFeatures() && c.width() >= ratingsWidth && c.height() > 80) {
        featureLine = Rect(c.minX(), c.minY(), c.width(), std::max(16.0, star) + 4);
        c = Rect(c.minX(), c.minY() + 20, c.width(), c.height() - 20);
    }
    // The graph takes the right half less 6. A content width of 195 gives a graph of 91 and leaves
    // 104 for the metrics.
    const double graphWidth = m_condensedMode || !supportsGraphs() ? 0 : std::trunc(c.width() / 2) - 6;
    if (m_condensedMode) {
        if (!supportsIcons() || !supportsExtendedFeatures()) {
            c.size.height += 3;
        } else {
            Size withoutText;
            Size strip = smallIconsAreaSize(&withoutText);
            bool noText = false;
            // The text beside the secondary icon is the first thing to go when the strip is too
            // wide or would take more than half the height.
            if (strip.width > c.width() || 2 * strip.height > c.height()) {
                strip = withoutText;
                noText = true;
            }
            // Even without text the strip has to leave more than its own height for the metrics:
            // at 36 × 16 the content must be at least 36 wide and more than 32 high. Otherwise no
            // icons are drawn and the text gains 3 units at the top.
            if (c.width() >= strip.width && c.height() > 2 * strip.height) {
                drawIcons(context, Rect(c.minX(), c.maxY() - strip.height, c.width(), strip.height), c, noText);
                c.size.height -= strip.height + 4;
            } else {
                c.size.height += 3;
            }
        }
    }
    // The text comes first because the icons and the graph are placed by the header it returns.
    // The rectangle is passed by value, so c still includes the header's height afterwards.
    const Rect header = drawTextAndMetrics(context, c, graphWidth);
    if (!m_condensedMode && supportsGraphs()) {
        Rect graph(c.maxX() - graphWidth, c.minY(), graphWidth, c.height());
        // The graph starts out with the full content height and gives up the header's height and 3
        // more where the two would overlap.
        if (graph.intersects(header)) graph.size.height -= header.height() + 3;
        if (graph.width() > 0 && graph.height() > 0) {
            m_last.graphRect = graph;
            drawGraphs(context, graph);
        }
    }
    // Drawn after the graph so that the flap lies over it. Without a header the icons align with
    // the content area itself.
    if (!m_condensedMode && supportsIcons() && supportsExtendedFeatures())
        drawIcons(context, header.isEmpty() ? c : header, contentRect, false);
    if (featureLine) {
        m_last.featureLine = true;
        drawBottomFeatureLine(context, *featureLine);
    }
    (void)outer;
}

Rect CollectionItemController::drawTextAndMetrics(GraphicsContext& context, Rect c, double graphWidth)
{
    Rect header;
    const QString text = headerText();
    if (!m_condensedMode && !text.isEmpty()) {
        const TextAttributes& attributes = textAttributes(m_selected ? kHeadingSelected : kHeadingNormal);
        const double height = std::ceil(platform::sizeWithAttributes(text, attributes).height);
        double width = c.width();
        if (supportsIcons() && supportsExtendedFeatures()) {
            // These amounts mirror the steps in drawIcons and must change with them: 22 + 4 + 10
            // for an icon on its flap, 16 + 4 for one without. The secondary icon takes another 16
            // + 4 and its text its width plus 2.
            width -= primaryIconFlapColor() ? 36 : 20;
            if (secondaryIconWithColor(foregroundColor(m_selected))) width -= 20;
            const QString secondaryText = secondaryIconText();
            if (!secondaryText.isEmpty())
                width -= std::ceil(platform::sizeWithAttributes(secondaryText, textAttributes(kWeatherNormal)).width) + 2;
        }
        // The text keeps clear of the icons; the icons take the strip's right end.
        header = Rect(c.minX(), c.maxY() - std::min(height, c.height()), c.width(), std::min(height, c.height()));
        const Rect textRect(header.minX(), header.minY(), std::max(0.0, width), header.height());
        // The relief is drawn first and one unit lower, so the text proper covers most of it.
        platform::drawInRect(context, text, textRect.offsetBy(0, -1),
                             textAttributes(m_selected ? kHeadingReliefSelected : kHeadingReliefNormal));
        platform::drawInRect(context, text, textRect, attributes);
        // More than the header's height is taken so that a gap stays above the metrics: a height
        // of 15 takes 19.
        c.size.height -= std::trunc(1.3 * height);
        m_last.headerRect = header;
        m_last.headerTextRect = textRect;
    }
    if (m_drawMetrics) drawMetricsInRect(context, Rect(c.minX(), c.minY(), c.width() - graphWidth, c.height()));
    return header;
}

void CollectionItemController::collectMetrics()
{
    // setupMetrics appends, so without clearing the lines of the previous tile would remain in the
    // list.
    m_metrics.clear();
    setupMetrics();
}

void CollectionItemController::drawMetricsInRect(GraphicsContext& context, const Rect& rect)
{
    collectMetrics();
    // One drawer serves all tiles of this renderer, so its settings are passed again for each tile
    // instead of being assumed from the last.
    m_metricsDrawer.setCondensedMode(m_condensedMode);
    m_metricsDrawer.setReliefOffset(-1);
    m_metricsDrawer.setTextAttributes(textAttributes(m_selected ? kMetricsSelected : kMetricsNormal));
    m_metricsDrawer.setReliefTextAttributes(textAttributes(m_selected ? kMetricsReliefSelected : kMetricsReliefNormal));
    m_metricsDrawer.setTextBackgroundColor(effectiveBackgroundColor());
    m_metricsDrawer.setMetrics(m_metrics);
    if (rect.width() > 0 && rect.height() > 0) m_metricsDrawer.drawMetricsInRect(context, rect, tryFitMetricSymbols());
}

Size CollectionItemController::smallIconsAreaSize(Size* withoutText) const
{
    Size size{kIconsAreaWidth, kIconsAreaHeight};
    // Receives the size before the text is added, which is the caller's fallback for a tight tile.
    // A text 25.3 wide adds 26 + 2, so the full size is 64 × 16 against 36 × 16.
    if (withoutText) *withoutText = size;
    const QString text = secondaryIconText();
    if (!text.isEmpty()) size.width += std::ceil(platform::sizeWithAttributes(text, textAttributes(kWeatherNormal)).width) + 2;
    return size;
}

void CollectionItemController::drawIconImage(GraphicsContext& context, const QImage* icon, const QImage* relief,
                                             const Rect& rect, bool highlight, const Color& color) const
{
    // The highlight frame lies beneath the images and reaches half a unit beyond them. Either
    // image may be null and is then left out.
    if (highlight) {
        BezierPath path = BezierPath::roundedRect(rect.insetBy(-0.5, -0.5), 3, 3);
        context.setFillColor(color.withAlphaComponent(0.2));
        context.fill(path);
        path.setLineWidth(1);
        context.setStrokeColor(color.withAlphaComponent(0.6));
        context.stroke(path);
    }
    if (relief) context.drawImage(*relief, rect.offsetBy(0, -1), platform::CompositingOperation::SourceOver, 1.0);
    if (icon) context.drawImage(*icon, rect, platform::CompositingOperation::SourceOver, 1.0);
}

void CollectionItemController::drawIcons(GraphicsContext& context, const Rect& header, const Rect& tile, bool noText)
{
    const IconLook look = iconLook();
    const std::optional<Color>& flap = look.flap;
    const double size = look.primarySize;
    // The layout runs from right to left: every element moves this edge by its own width and gap
    // before the next one is placed.
    double right = header.maxX();
    const Color& iconColor = look.primary;
    const Color& reliefColor = look.primaryRelief;
    const auto icon = primaryIconWithColor(iconColor, size);
    if (icon) {
        double x = right - size - (flap ? 2 : 0);
        // A larger icon is lowered by what it exceeds 16, so its top stays level with that of a 16
        // unit icon. At size 22 it starts 6 below the header's lower edge.
        const double y = header.minY() - (size - 16);
        if (flap) {
            // The flap is measured from the tile's top right corner to 4 units left of the icon
            // and 3 below it, so it grows when the header lies lower.
            drawPrimaryIconFlap(context, tile, *flap, std::trunc(tile.maxX() - x + 4), std::trunc(tile.maxY() - y + 3),
                                highlitButton() == 2 || pressedButton() == 2);
        }
        const Rect iconRect(std::round(x), std::round(y), size, size);
        const auto iconRelief = primaryIconWithColor(reliefColor, size);
        drawIconImage(context, icon.get(), iconRelief.get(), iconRect, highlitButton() == 2, iconColor);
        // The icon's rectangle, not the flap's, is what takes clicks and highlighting.
        setRectOfButton(2, iconRect);
        right -= size + 4 + (flap ? (m_condensedMode ? 5 : 10) : 0);
    }
    const QString text = noText ? QString() : secondaryIconText();
    double textWidth = 0;
    const bool darkBackground = isDark(effectiveBackgroundColor());
    // On a dark background the normal and the relief sets trade places, as the icon colours do in
    // iconLook.
    const TextAttributes& weather = textAttributes(
        darkBackground ? (m_selected ? kWeatherReliefSelected : kWeatherReliefNormal) : (m_selected ? kWeatherSelected : kWeatherNormal));
    const TextAttributes& weatherRelief = textAttributes(
        darkBackground ? (m_selected ? kWeatherSelected : kWeatherNormal) : (m_selected ? kWeatherReliefSelected : kWeatherReliefNormal));
    if (!text.isEmpty()) {
        textWidth = std::ceil(platform::sizeWithAttributes(text, weather).width);
        // The text stands to the right of its icon, so its width is set aside before the icon is
        // placed. It is drawn in the branch below, hence not without the icon.
        right -= textWidth + 2;
    }
    const Color& secondaryColor = look.secondary;
    const Color& secondaryRelief = look.secondaryRelief;
    if (const auto secondary = secondaryIconWithColor(secondaryColor)) {
        const Rect iconRect(std::round(right - kSecondaryIconSize), std::round(header.minY()), kSecondaryIconSize, kSecondaryIconSize);
        const auto secondaryReliefImage = secondaryIconWithColor(secondaryRelief);
        // The button spans icon and text, so a click on the text counts too. A text of 30 makes it
        // 48 wide.
        const Rect button(iconRect.minX(), iconRect.minY(), kSecondaryIconSize + (text.isEmpty() ? 0 : 2 + textWidth), kSecondaryIconSize);
        drawIconImage(context, secondary.get(), secondaryReliefImage.get(), iconRect, highlitButton() == 1, secondaryColor);
        if (textWidth > 0 && textWidth <= button.width() - 18) {
            const double textHeight = platform::sizeWithAttributes(text, weather).height;
            const Rect textRect(iconRect.minX() + 18, iconRect.minY() + std::ceil((16 - textHeight) / 2), textWidth, textHeight);
            platform::drawInRect(context, text, textRect.offsetBy(0, -1), weatherRelief);
            platform::drawInRect(context, text, textRect, weather);
        }
        setRectOfButton(1, button);
    }
}

void CollectionItemController::drawPrimaryIconFlap(GraphicsContext& context, const Rect& tile, const Color& color,
                                                   double width, double height, bool pressed) const
{
    if (!(width > 0) || !(height > 0)) return;
    // Kept inside the tile's border, with the half unit holding the stroke of width 1 within that
    // area.
    const Rect area = (m_condensedMode ? tile : tile.insetBy(1, 1)).insetBy(0.5, 0.5);
    // A tab hanging from the top-right corner: its free corner rounded, its inner edge a wide arc.
    const Rect flap(area.maxX() - width, area.maxY() - height, width, height);
    BezierPath path;
    path.moveTo({flap.minX(), flap.maxY()});
    path.lineTo({flap.maxX(), flap.maxY()});
    path.lineTo({flap.maxX(), flap.minY()});
    // The height of a shallow arc over a chord as long as the flap is wide, with a radius of at
    // least 130. A flap 36 wide and 30 high gives 130 - sqrt(16900 - 324), about 1.25. It moves a
    // control point of the inner edge to the left. The inner max keeps the root defined when the
    // width exceeds twice the radius.
    const double bulge = std::max(height - 2, 130.0) - std::sqrt(std::max(0.0, std::pow(std::max(height - 2, 130.0), 2) - width * width / 4));
    path.lineTo({flap.minX() + 2, flap.minY()});
    path.curveTo({flap.minX(), flap.minY() + 2}, {flap.minX() + 1, flap.minY()}, {flap.minX(), flap.minY() + 1});
    path.curveTo({flap.minX(), flap.maxY()}, {flap.minX() - bulge, flap.midY()}, {flap.minX(), flap.maxY() - 1});
    path.closePath();
    {
        // The shadow is confined to this fill. Were it still set, the gradient and the stroke
        // below would cast shadows as well.
        platform::GraphicsStateSaver saver(context);
        context.setShadow(platform::Shadow{Size{-1, pressed ? 0.0 : -1.0}, 3, Color::calibratedWhite(0.25, 0.4)});
        context.setFillColor(color);
        context.fill(path);
    }
    const platform::Gradient gradient(std::vector<std::pair<Color, double>>{{color.highlight(0.1), 0.0}, {color, 0.3},
                                                                             {color.shadow(0.2), 0.7}, {color.shadow(0.4), 0.85},
                                                                             {color.shadow(0.6), 1.0}});
    context.drawGradientInPath(gradient, path, 90);
    path.setLineWidth(1);
    context.setStrokeColor(color.shadow(0.6));
    context.stroke(path);
}

void CollectionItemController::drawBottomFeatureLine(GraphicsContext& context, Rect line)
{
    // Takes back the 4 units of gap that drawContentInRect added. The origin is at the bottom, so
    // the gap ends up above the line.
    line.size.height -= 4;
    // The buttons' texts ("No Checks", "2 Checks") are read whole; on a tile too narrow for them and
    // the stars, the stars give way (the rating stays in the details and the sidebar's groups).
    double buttonsWidth = 0;
    if (displaysButtons()) {
        for (int button : {3, 4}) {
            const QString text = textForButton(button);
            if (text.isEmpty()) continue;
            // Must match the width drawTextButton computes, plus the gap of 4 used below. Texts of
            // 40 and 30 need 54 + 44 = 98; with stars of 11, which need 59, the stars are dropped
            // on a line narrower than 157.
            buttonsWidth += std::ceil(platform::sizeWithAttributes(text, textAttributes(kLaps)).width + 10) + 4;
        }
    }
    // Here the stars take the right end before the buttons and tags share the rest. In condensed
    // mode the order is reversed, and the stars at the end of this method get what the others
    // leave.
    if (!m_condensedMode) {
        const bool starsFit = line.width() >= buttonsWidth + 5 * starSize() + 4;
        const Rect stars = starsFit ? drawRatings(context, line) : Rect();
        if (!starsFit && m_state) m_state->ratingsRect = Rect();
        if (!stars.isEmpty()) line.size.width -= stars.width() + 4;
    }
    if (displaysButtons()) {
        for (int button : {3, 4}) {
            const Rect drawn = drawButton(context, button, line);
            if (!drawn.isEmpty()) {
                line.origin.x += drawn.width() + 4;
                line.size.width -= drawn.width() + 4;
            }
        }
    }
    const Rect tags = drawTags(context, line);
    if (!tags.isEmpty()) {
        // The width has to be reduced before the origin moves, because the old origin is part of
        // the calculation.
        line.size.width -= tags.maxX() + 4 - line.minX();
        line.origin.x = tags.maxX() + 4;
    }
    if (m_condensedMode) drawRatings(context, line);
}

Rect CollectionItemController::drawButton(GraphicsContext& context, int button, const Rect& rect)
{
    const QString text = textForButton(button);
    if (text.isEmpty()) return {};
    const Rect drawn = drawTextButton(context, text, textAttributes(kLaps), rect, false, isButtonPressed(button));
    // A button that does not fit returns an empty rectangle, and storing it keeps the button from
    // taking clicks.
    setRectOfButton(button, drawn);
    return drawn;
}

Rect CollectionItemController::drawTextButton(GraphicsContext& context, const QString& text,
                                              const TextAttributes& attributes, const Rect& rect, bool asTag, bool pressed)
{
    const Size textSize = platform::sizeWithAttributes(text, attributes);
    const double height = std::ceil(textSize.height + 2);
    double width = std::ceil(textSize.width + 10);
    // A long text is squeezed into the remaining width. When that makes the button narrower than
    // it is high, it is left out, which also covers a remaining width of zero or less.
    width = std::min(width, rect.maxX() - rect.minX());
    if (width < height) return {};
    // Centred on whole units and then moved by half a unit, which puts the horizontal lines of the
    // stroke onto whole pixels. A button 13 high in a line of 16 starts 1.5 above the line's
    // bottom.
    const Rect button(rect.minX(), rect.minY() + std::trunc((rect.height() - height) / 2) + 0.5, width, height);
    BezierPath path = BezierPath::roundedRect(button, std::min(3.0, height / 2), std::min(3.0, height / 2));
    if (asTag) {
        context.setFillColor(tagBackgroundColor());
        context.fill(path);
        context.setStrokeColor(tagBorderColor());
    } else {
        Color begin = BRColors::activityCollectionItemButtonGradientBegin();
        Color end = BRColors::activityCollectionItemButtonGradientEnd().value_or(begin);
        if (pressed) {
            begin = begin.shadow(0.2);
            end = end.shadow(0.2);
        }
        context.drawGradientInPath(platform::Gradient(begin, end), path, 270);
        context.setStrokeColor(BRColors::activityCollectionItemButtonBorder());
    }
    path.setLineWidth(1);
    context.stroke(path);
    platform::drawInRect(context, text, Rect(button.minX() + 5, button.minY() + 2, button.width() - 10, button.height() - 2),
                         attributes);
    return button;
}

Rect CollectionItemController::drawTags(GraphicsContext& context, const Rect& rect)
{
    Rect left = rect, drawn;
    for (const QString& tag : tags()) {
        // Tags stop at the first one that finds no room instead of trying later, shorter ones, so
        // what is shown is the beginning of the list.
        if (left.width() < 20) break;
        const Rect r = drawTextButton(context, tag, textAttributes(kTag), left, true, false);
        if (r.isEmpty()) break;
        drawn = drawn.isEmpty() ? r : drawn.unionWith(r);
        left.origin.x = r.maxX() + 2;
        left.size.width = rect.maxX() - left.minX();
    }
    // One rectangle around the drawn tags together; the single tags are not recorded.
    if (m_state) m_state->tagsRect = drawn;
    return drawn;
}

double CollectionItemController::starSize() const
{
    const auto& symbols = KesaResources::sharedResources().metricSymbols();
    const TextAttributes& attributes = textAttributes(m_condensedMode ? kSymbolCondensed : kSymbolNormal);
    // The larger dimension of both glyphs is used, so filled and empty stars occupy equal cells
    // and the row does not shift with the rating. Drawing and clicking both measure through this
    // method and therefore agree on the cells.
    const Size on = platform::sizeWithAttributes(symbols.value(QStringLiteral("rating_on")), attributes);
    const Size off = platform::sizeWithAttributes(symbols.value(QStringLiteral("rating_off")), attributes);
    return std::ceil(std::max({on.width, off.width, on.height, off.height}));
}

Rect CollectionItemController::drawRatings(GraphicsContext& context, const Rect& rect)
{
    const double star = starSize();
    const double width = 5 * star + 4;
    // The stars are drawn as a full row or not at all. The cleared rectangle stops ratingsRect
    // from matching clicks.
    if (rect.width() < width) {
        if (m_state) m_state->ratingsRect = Rect();
        return {};
    }
    const Rect stars(rect.maxX() - width, rect.minY() + std::trunc((rect.height() - star) / 2), width, star);
    if (m_state) m_state->ratingsRect = stars;
    const auto& symbols = KesaResources::sharedResources().metricSymbols();
    // In condensed mode a dark flap colour exchanges text and relief, so the stars stay readable.
    bool swap = m_condensedMode && primaryIconFlapColor() && isDark(*primaryIconFlapColor());
    const TextAttributes* normal = &textAttributes(m_condensedMode ? kSymbolCondensed : kSymbolNormal);
    const TextAttributes* relief = &textAttributes(m_condensedMode ? kSymbolReliefCondensed : kSymbolReliefNormal);
    if (swap) std::swap(normal, relief);
    const int value = rating().value_or(0);
    for (int i = 1; i <= 5; ++i) {
        const QString glyph = symbols.value(i <= value ? QStringLiteral("rating_on") : QStringLiteral("rating_off"));
        // The first cell starts 2 units in and the next ones follow at star + 1.
        // ratingsClickedAtPoint reverses this arithmetic, so both must change together.
        const Rect cell(stars.minX() + 2 + (i - 1) * (star + 1), stars.minY(), star, star);
        platform::drawInRect(context, glyph, cell.offsetBy(0, -1), *relief);
        platform::drawInRect(context, glyph, cell, *normal);
    }
    return stars;
}

void CollectionItemController::drawBadge(GraphicsContext& context, const Rect& item, const Rect& visible)
{
    const QString text = badgeText();
    if (text.isEmpty()) return;
    const std::optional<Color> own = badgeColor();
    const Color color = own.value_or(BRColors::redColor());
    const Color darker = own ? own->shadow(0.2) : BRColors::darkRedColor();
    const double left = m_condensedMode ? 4 : 7, right = left, top = m_condensedMode ? 0 : 1, bottom = m_condensedMode ? 1 : 2;
    const double blur = m_condensedMode ? 2 : 5;
    const TextAttributes& attributes = textAttributes(m_condensedMode ? kCondensedBadge : kBadge);
    const Size textSize = platform::sizeWithAttributes(text, attributes);
    Rect badge(0, 0, std::ceil(textSize.width) + left + right, std::ceil(textSize.height) + top + bottom);
    // The badge straddles the tile's left edge and sits near its top, but stays far enough inside
    // the item for its blur. For an item of 228 × 164 with the tile at (10, 3, 208, 144) and a
    // badge of 30 × 18, x is max(-5, 5) = 5 and y is min(156, 141) = 141.
    badge.origin.x = std::max(visible.minX() - std::trunc(badge.width() / 2), item.minX() + blur);
    badge.origin.y = std::min(visible.maxY() + std::trunc(badge.height() / 2), item.maxY() - blur - badge.height());
    bool bar = false;
    // An item too low for the badge and its blur gets a plain bar over its full height, without
    // text or shadow. In condensed mode, with a blur of 2, a badge 12 high needs an item of at
    // least 16.
    if (item.height() < 2 * blur + badge.height()) {
        badge = Rect(badge.minX(), item.minY(), badge.height() + 3, item.height());
        bar = true;
    }
    m_last.badgeRect = badge;
    m_last.badgeHadText = !bar;
    const double radius = std::trunc(std::min(badge.width(), badge.height()) / 2);
    {
        platform::GraphicsStateSaver saver(context);
        if (!bar && blur > 0) context.setShadow(platform::Shadow{Size{0, 0}, blur, Color::calibratedWhite(0, 0.75)});
        context.setFillColor(BRColors::whiteColor());
        // The white shape stays visible as a rim one unit wide around the gradient drawn next.
        context.fill(BezierPath::roundedRect(badge, radius, radius));
    }
    const double inner = std::max(0.0, radius - 1);
    context.drawGradientInPath(platform::Gradient(darker, color), BezierPath::roundedRect(badge.insetBy(1, 1), inner, inner), 90);
    if (!bar) platform::drawAtPoint(context, text, Point{badge.minX() + left, badge.minY() + bottom}, attributes);
}

// ---- events -------------------------------------------------------------------------------------

int CollectionItemController::buttonForPoint(Point point) const
{
    // The order decides which button wins where rectangles overlap; 0 means that none was hit.
    for (int button : {2, 1, 3, 4})
        if (rectOfButton(button).contains(point)) return button;
    return 0;
}

void CollectionItemController::setNeedsDisplayInRect(const Rect& rect)
{
    // The layer keeps the rest of its content as drawn.
    if (m_layer && !rect.isEmpty()) m_layer->setNeedsDisplayInRect(rect);
}

void CollectionItemController::setNeedsDisplayInButtonRect(int button)
{
    // The 2 extra units take in what is drawn outside the rectangle: the highlight frame and the
    // relief one unit below.
    setNeedsDisplayInRect(growBy(rectOfButton(button), 2, 2));
}

bool CollectionItemController::ratingsClickedAtPoint(Point point)
{
    // With stars of 11 a point 30 units into the row gives d = 28, 28 / 12 cuts to 2, and the
    // value is 3. Points in the first 2 units or further left give 0, which is how a rating is
    // removed, and points past the end give 5.
    const double d = point.x - ratingsRect().minX() - 2;
    const int value = d < 0 ? 0 : std::min(5, int(std::trunc(d / (starSize() + 1))) + 1);
    // Dragging within one star reports no change, so the item is not written and the stars are not
    // redrawn for every movement.
    if (value == rating().value_or(0)) return false;
    setRating(value);
    return true;
}

void CollectionItemController::mouseDown(int clickCount, Point point)
{
    Reentrancy guard(m_busy);
    // The hit area is the visible tile. A click in the margin around it, where the selection
    // shows, does nothing here.
    if (!m_state || !visibleItemBoundsFromRect(Rect()).contains(point)) return;
    const int button = buttonForPoint(point);
    const bool extended = supportsExtendedFeatures();
    // The press is merely recorded and drawn; the delegate hears of it in mouseUp. A second click
    // of a double click does not press the button again.
    if (extended && clickCount == 1 && button != 0 && !isButtonPressed(button)) {
        setStateOfButton(button, true);
        setNeedsDisplayInButtonRect(button);
    }
    if (!extended) return;
    // The stars react on a selected tile only, so a click that meets an unselected tile leaves its
    // rating alone.
    if (clickCount == 1 && m_selected && ratingsRect().contains(point)) {
        if (ratingsClickedAtPoint(point)) setNeedsDisplayInRect(ratingsRect());
        // Set even when the click changed nothing, since the drag that follows may.
        m_state->draggingRatings = true;
    } else if (clickCount == 2 && m_selected && button == 0) {
        routeDoubleClickEvent();
    }
}

void CollectionItemController::mouseDragged(Point point)
{
    Reentrancy guard(m_busy);
    if (!m_state) return;
    if (m_state->draggingRatings) {
        // The point is not tested against the stars' rectangle: just its x counts, so a drag may
        // leave the row and still set 0 or 5 at the ends.
        if (ratingsClickedAtPoint(point)) setNeedsDisplayInRect(ratingsRect());
        return;
    }
    const int pressed = pressedButton();
    // Leaving the button gives up the press for good: dragging back does not restore it, and the
    // release is then not reported.
    if (pressed != 0 && !rectOfButton(pressed).contains(point)) {
        setStateOfButton(pressed, false);
        setNeedsDisplayInButtonRect(pressed);
    }
}

void CollectionItemController::mouseUp(int clickCount, Point point)
{
    Reentrancy guard(m_busy);
    if (!m_state) return;
    // Cleared before the click count is looked at, so the release of a double click ends a rating
    // drag too.
    m_state->draggingRatings = false;
    if (clickCount > 1) return;
    // A button pressed and released elsewhere is released too (it would stay drawn pressed),
    // but only a release on it is reported.
    const int pressed = pressedButton();
    if (pressed != 0) {
        setStateOfButton(pressed, false);
        setNeedsDisplayInButtonRect(pressed);
        // The button is already released in the state when the delegate is told. The guard is
        // still in force during this call, so a delegate that draws or sends events through this
        // renderer synchronously would hit the assert.
        if (rectOfButton(pressed).contains(point) && m_delegate)
            m_delegate->collectionItemControllerDidPressButton(*this, pressed);
    }
}

void CollectionItemController::mouseMoved(Point point)
{
    Reentrancy guard(m_busy);
    if (!m_state) return;
    const int button = buttonForPoint(point);
    const int old = highlitButton();
    if (button == old) return;
    // The highlighted button is recorded in any case, while a redraw is requested just for buttons
    // whose look depends on it. The old button is redrawn too, to lose its highlight.
    setHighlitButton(button);
    if (buttonHasMouseHighlightBehaviour(button)) setNeedsDisplayInButtonRect(button);
    if (buttonHasMouseHighlightBehaviour(old)) setNeedsDisplayInButtonRect(old);
}

void CollectionItemController::mouseExited()
{
    Reentrancy guard(m_busy);
    if (!m_state) return;
    m_state->draggingRatings = false;
    const int old = highlitButton();
    setHighlitButton(0);
    if (old != 0) {
        // The press is dropped before the redraw is requested, so the button is neither drawn
        // pressed nor reported on a later release.
        if (pressedButton() == old) setStateOfButton(old, false);
        setNeedsDisplayInButtonRect(old);
    }
}

// ---- anchors ------------------------------------------------------------------------------------

Rect CollectionItemController::rectForButton(int button, bool* notAvailable, QImage* image, Point* imageOffset)
{
    // Works from the rectangles of the last drawing, so the tile's state must be active and the
    // tile must have been drawn.
    const Rect drawn = rectOfButton(button);
    if (button == 0 || drawn.isEmpty()) {
        if (notAvailable) *notAvailable = true;
        // A button that was not drawn is replaced by the tile's content area, so the caller still
        // has something to anchor to. The image and the offset are left untouched in this case.
        return contentRectFromVisibleViewRect(visibleItemBoundsFromRect(Rect()));
    }
    if (notAvailable) *notAvailable = false;
    // The large icon on its flap gets a wider margin than the others. The offset tells the caller
    // where the button's image lies within the enlarged rectangle.
    const bool big = button == 2 && !m_condensedMode && primaryIconFlapColor();
    const Point grow = big ? Point{3, 2} : Point{2, 1};
    if (imageOffset) *imageOffset = grow;
    if (image) *image = imageOfButton(button);
    return growBy(drawn, grow.x, grow.y);
}

QImage CollectionItemController::imageOfButton(int button)
{
    const Rect drawn = rectOfButton(button);
    if (drawn.isEmpty()) return {};
    // A fractional origin widens the image by one unit to make room for the part pixel: a text
    // button 13 high that starts at y = 1.5 gets an image 14 high.
    const double w = drawn.width() + (drawn.minX() != std::floor(drawn.minX()) ? 1 : 0);
    const double h = drawn.height() + (drawn.minY() != std::floor(drawn.minY()) ? 1 : 0);
    platform::BitmapContext bitmap(Size{w, h}, 2.0);
    GraphicsContext& context = bitmap.context();
    const Rect local(0, 0, drawn.width(), drawn.height());
    // The image is drawn in black with a white relief whatever the tile's own colours, and without
    // highlight or pressed look.
    const Color black = Color::calibratedWhite(0, 1), white = Color::calibratedWhite(1, 1);
    if (button == 1) {
        const auto icon = secondaryIconWithColor(black);
        const auto relief = secondaryIconWithColor(white);
        drawIconImage(context, icon.get(), relief.get(), Rect(0, 0, 16, 16), false, black);
        const QString text = secondaryIconText();
        if (!text.isEmpty() && local.width() > 18) {
            const Rect textRect(18, 0, local.width() - 18, 16);
            platform::drawInRect(context, text, textRect.offsetBy(0, -1), textAttributes(kWeatherAnchorRelief));
            platform::drawInRect(context, text, textRect, textAttributes(kWeatherAnchor));
        }
    } else if (button == 2) {
        const double size = !m_condensedMode && primaryIconFlapColor() ? 22 : 16;
        const auto icon = primaryIconWithColor(black, size);
        const auto relief = primaryIconWithColor(white, size);
        drawIconImage(context, icon.get(), relief.get(), Rect(0, 0, size, size), false, black);
    } else {
        // The half unit taken off here cancels the one drawTextButton adds, so the button starts
        // at the image's lower edge.
        drawTextButton(context, textForButton(button), textAttributes(kLaps), local.offsetBy(0, -0.5), false, false);
    }
    return bitmap.takeImage();
}
