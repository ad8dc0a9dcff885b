#include "BRFramework/controls/BRScopeBar.h"

#include "BRFramework/controls/BRScopeBarBackgroundBand.h"
#include "BRFramework/controls/BRScopeBarColors.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace platform;

namespace {

// Margins of the bar: 4 points at each end, 2 between items, 2 below a row.
constexpr double kScopeBarEndMargin = 4.0;
constexpr double kScopeBarGap = 2.0;
constexpr double kScopeBarRowY = 2.0;
// An item is dragged out once the pointer is this far from where it was pressed.
constexpr double kScopeBarDragStartDistance = 4.0;
// Menu placement: the step of one indentation level and the title's offset in a menu item.
constexpr double kScopeBarMenuIndentStep = 12.0;
constexpr double kScopeBarMenuTitleOffset = 9.0;

bool hasScopeBarItemSize(const Size& size) { return size.width > 0.0 && size.height > 0.0; }

} // namespace

std::shared_ptr<BRScopeBar> BRScopeBar::create(const LayerPtr& layer, const TextAttributes& buttonTextAttributes,
                                               const TextAttributes& labelTextAttributes)
{
    return std::make_shared<BRScopeBar>(Private{}, layer, buttonTextAttributes, labelTextAttributes);
}

BRScopeBar::BRScopeBar(Private, const LayerPtr& layer, const TextAttributes& buttonTextAttributes,
                       const TextAttributes& labelTextAttributes)
    : m_layer(layer)
    , m_buttonTextAttributes(buttonTextAttributes)
    , m_labelTextAttributes(labelTextAttributes)
    , m_barBackgroundColor(BRScopeBarColors::barBackgroundColor())
    , m_bottomLineColor(BRScopeBarColors::barBackgroundBottomLineColor())
{
}

BRScopeBar::~BRScopeBar()
{
    for (const auto& item : m_items) item->setOwner(nullptr);
    if (m_placeHolder) {
        m_placeHolder->setOwner(nullptr);
        m_placeHolder->layer()->removeFromSuperlayer();
    }
}

// --- items ---

BRScopeBarButtonPtr BRScopeBar::makeItem(const TextAttributes& attributes)
{
    return std::make_shared<BRScopeBarButton>(this, *m_layer, attributes);
}

BRScopeBarButtonPtr BRScopeBar::addButtonWithTitle(const QString& title, const std::optional<Color>& color,
                                                   const QImage& image, int alignment)
{
    auto button = makeItem(m_buttonTextAttributes);
    button->setTitle(title);
    button->setColor(color);
    button->setImage(image);
    button->setAlignment(alignment);
    m_items.push_back(button);
    return button;
}

BRScopeBarButtonPtr BRScopeBar::addLabelWithTitle(const QString& title)
{
    auto label = makeItem(m_labelTextAttributes);
    label->setTitle(title);
    label->setIsLabel(true);
    m_items.push_back(label);
    return label;
}

BRScopeBarButtonPtr BRScopeBar::addSeparator()
{
    auto separator = makeItem(m_labelTextAttributes);
    separator->setIsSeparator(true);
    m_items.push_back(separator);
    return separator;
}

void BRScopeBar::addButton(const BRScopeBarButtonPtr& button)
{
    if (button) m_items.push_back(button);
}

void BRScopeBar::clear()
{
    for (size_t i = m_items.size(); i-- > 0;) {
        if (m_items[i]->permanent()) continue;
        m_items[i]->setOwner(nullptr);
        m_items.erase(m_items.begin() + long(i));
    }
}

BRScopeBarButtonPtr BRScopeBar::buttonRepresentingObject(const void* object) const
{
    for (const auto& item : m_items)
        if (item->representedObject().get() == object) return item;
    return nullptr;
}

void BRScopeBar::removeButtonRepresentingObject(const void* object)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [object](const auto& item) { return item->representedObject().get() == object; });
    if (found == m_items.end()) return;
    (*found)->layer()->removeFromSuperlayer();
    (*found)->setOwner(nullptr);
    m_items.erase(found);
}

BRScopeBarButtonPtr BRScopeBar::itemPointer(const BRScopeBarButton* button) const
{
    for (const auto& item : m_items)
        if (item.get() == button) return item;
    return nullptr;
}

// --- settings ---

void BRScopeBar::setBarBackgroundColor(const std::optional<Color>& color)
{
    if (color == m_barBackgroundColor) return;
    m_barBackgroundColor = color;
    redrawHostLayer();
}

void BRScopeBar::setBottomLineColor(const std::optional<Color>& color)
{
    if (color == m_bottomLineColor) return;
    m_bottomLineColor = color;
    redrawHostLayer();
}

void BRScopeBar::setBackgroundOverlayColor(const std::optional<Color>& color)
{
    if (color == m_backgroundOverlayColor) return;
    m_backgroundOverlayColor = color;
    redrawHostLayer();
}

void BRScopeBar::setTransparentBackground(bool transparent)
{
    if (transparent == m_transparentBackground) return;
    m_transparentBackground = transparent;
    redrawHostLayer();
}

void BRScopeBar::setGlassBackground(bool glass)
{
    if (glass == m_glassBackground) return;
    m_glassBackground = glass;
    redrawHostLayer();
}

void BRScopeBar::setDrawsBackgroundInOwnLayer(bool draws)
{
    if (draws == bool(m_backgroundBand)) return;
    if (draws)
        m_backgroundBand = std::make_unique<BRScopeBarBackgroundBand>(
            *m_layer, [this](GraphicsContext& context, const Rect& rect) { drawInRect(context, rect); },
            drawsBackground());
    else m_backgroundBand.reset();
    m_layer->setNeedsDisplay();
}

LayerPtr BRScopeBar::backgroundLayer() const { return m_backgroundBand ? m_backgroundBand->layer() : nullptr; }

void BRScopeBar::redrawHostLayer()
{
    if (m_backgroundBand) m_backgroundBand->redraw(drawsBackground());
    else m_layer->setNeedsDisplay();
}

void BRScopeBar::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    updateButtons();
}

// --- selection and states ---

void BRScopeBar::selectButton(BRScopeBarButton* button)
{
    if (button && button->selectable()) {
        if (m_buttonMode != BRScopeBarButtonModeToggle) {
            BRScopeBarButton* selected = findSelectedButton();
            if (selected && selected != button) selected->setSelected(false);
        }
        switch (m_buttonMode) {
        case BRScopeBarButtonModeRadio: button->setSelected(true); break;
        case BRScopeBarButtonModeToggle: button->setSelected(!button->selected()); break;
        default: button->setSelected(false); break;
        }
    }
    if (m_delegate) m_delegate->BRScopeBarDidSelectButton(*this, button);
}

void BRScopeBar::setSelectedButton(BRScopeBarButton* button)
{
    if (!button) return;
    if (BRScopeBarButton* selected = findSelectedButton()) selected->setSelected(false);
    button->setSelected(true);
}

void BRScopeBar::selectButtonRepresentingObject(const void* object)
{
    setSelectedButton(buttonRepresentingObject(object).get());
}

void BRScopeBar::showPopupForButton(BRScopeBarButton& button)
{
    // Kept alive for the clean-up, whatever the popup's event loop does to the items.
    const std::weak_ptr<BRScopeBar> self = weak_from_this();
    const BRScopeBarButtonPtr held = itemPointer(&button);
    button.setPopupPressed(true);
    button.setPressed(true);
    if (m_delegate) m_delegate->BRScopeBarDidSelectPopupForButton(*this, button);
    if (self.expired()) return;
    button.setPressed(false);
}

BRScopeBarButton* BRScopeBar::findSelectedButton() const
{
    for (const auto& item : m_items)
        if (item->selected()) return item.get();
    return nullptr;
}

BRScopeBarButton* BRScopeBar::findPressedButton() const
{
    for (const auto& item : m_items)
        if (item->pressed()) return item.get();
    return nullptr;
}

BRScopeBarButton* BRScopeBar::findHighlightButton() const
{
    for (const auto& item : m_items)
        if (item->highlighted()) return item.get();
    return nullptr;
}

void BRScopeBar::clearHighlights()
{
    for (const auto& item : m_items) item->setHighlighted(false);
}

void BRScopeBar::clearPressed()
{
    for (const auto& item : m_items) item->setPressed(false);
}

void BRScopeBar::setNeedsDisplayButtons(bool needs)
{
    if (needs) updateButtons();
}

void BRScopeBar::updateButtons()
{
    for (const auto& item : m_items) item->layer()->setNeedsDisplay();
}

// --- measuring and layout ---

Size BRScopeBar::sizeInFrame(const Rect& frame)
{
    m_allItemsFit = true;
    double total = 0.0, leftSum = 0.0, rightSum = 0.0;
    for (const auto& item : m_items) {
        const Size size = item->sizeInFrame(frame);
        if (!hasScopeBarItemSize(size)) continue;
        total += size.width;
        if (item->alignment() == BRScopeBarItemAlignmentLeft) leftSum += item->shrinkableWidth();
        else if (item->alignment() == BRScopeBarItemAlignmentRight) rightSum += item->shrinkableWidth();
    }
    const double gaps = m_items.empty() ? 0.0 : kScopeBarGap * double(m_items.size() - 1);
    total += gaps;
    const double available = frame.width() - 2 * kScopeBarEndMargin;

    if (!m_multiline && total > 0.0 && total - available > 0.0) {
        const double excess = total - available;
        double leftFactor = 1.0, rightFactor = 1.0;
        if (excess <= leftSum) {
            leftFactor = excess / leftSum;
            rightFactor = 0.0;
        } else if (excess <= leftSum + rightSum) {
            rightFactor = (excess - leftSum) / rightSum;
        } else {
            m_allItemsFit = false;
        }
        for (const auto& item : m_items) {
            const double factor = item->alignment() == BRScopeBarItemAlignmentRight  ? rightFactor
                                : item->alignment() == BRScopeBarItemAlignmentLeft ? leftFactor
                                                                                   : 1.0;
            Size size = item->preferredSize();
            size.width -= std::ceil(item->shrinkableWidth() * factor);
            item->setPreferredSize(size);
        }
    }

    Size result;
    if (!m_multiline) {
        for (const auto& item : m_items) {
            const Size size = item->preferredSize();
            if (!hasScopeBarItemSize(size)) continue;
            result.width += size.width;
            result.height = std::max(result.height, size.height);
        }
        result.width += gaps;
    } else {
        double remaining = available, lineHeight = 0.0;
        bool first = true;
        const auto closeLine = [&] {
            if (result.height > 0.0) result.height += kScopeBarGap;
            result.height += lineHeight;
        };
        for (const auto& item : m_items) {
            const Size size = item->preferredSize();
            if (!hasScopeBarItemSize(size)) continue;
            const double cost = size.width + (first ? 0.0 : kScopeBarGap);
            first = false;
            if (cost < remaining) {
                remaining -= cost;
                lineHeight = std::max(lineHeight, size.height);
            } else {
                closeLine();
                remaining = available - size.width;
                lineHeight = size.height;
            }
        }
        if (!first) {
            closeLine();
            result.width = available;
        }
    }
    if (result == Size()) return result;
    return {result.width + 2 * kScopeBarEndMargin, result.height + 5.0};
}

void BRScopeBar::updateLayoutForBounds(const Rect& bounds)
{
    sizeInFrame(bounds);
    QuietTransaction quiet;
    setItemFrames();
}

void BRScopeBar::setItemFrames()
{
    if (m_backgroundBand) m_backgroundBand->fitToHostLayer();
    setItemFramesInRect(m_layer->bounds());
}

void BRScopeBar::setItemFramesInRect(const Rect& rect)
{
    if (m_multiline) {
        setItemFramesMultilinedInRect(rect);
    } else if (m_allItemsFit) {
        setItemFramesInRectBidirectionally(rect);
    } else {
        const Rect end = setItemFramesUniDirectionallyStartingAt(Rect(kScopeBarEndMargin, kScopeBarRowY, 0, 0), BRScopeBarItemAlignmentLeft);
        setItemFramesUniDirectionallyStartingAt(end, BRScopeBarItemAlignmentRight);
    }
}

void BRScopeBar::setItemFramesInRectBidirectionally(const Rect& rect)
{
    double left = rect.minX() + kScopeBarEndMargin + centeredItemsOffsetInAvailableWidth(rect.width() - 2 * kScopeBarEndMargin);
    double right = rect.maxX() - kScopeBarEndMargin;
    for (const auto& item : m_items) {
        const Size size = item->preferredSize();
        if (item->alignment() == BRScopeBarItemAlignmentRight) {
            right -= size.width;
            if (size != Size()) {
                item->setLayerFrame(Rect({right, kScopeBarRowY}, size));
                right -= kScopeBarGap;
            }
        } else if (item->alignment() == BRScopeBarItemAlignmentLeft && size != Size()) {
            item->setLayerFrame(Rect({left, kScopeBarRowY}, size));
            left += size.width + kScopeBarGap;
        }
    }
}

Rect BRScopeBar::setItemFramesUniDirectionallyStartingAt(const Rect& start, int alignment)
{
    Rect running = start;
    const auto place = [&](const BRScopeBarButtonPtr& item) {
        if (item->alignment() != alignment) return;
        const Size size = item->preferredSize();
        item->setLayerFrame(Rect(running.origin, size));
        running = Rect(running.minX() + size.width + kScopeBarGap, running.minY(), size.width, size.height);
    };
    if (alignment == BRScopeBarItemAlignmentRight) std::for_each(m_items.rbegin(), m_items.rend(), place);
    else std::for_each(m_items.begin(), m_items.end(), place);
    return running;
}

void BRScopeBar::setItemFramesMultilinedInRect(const Rect& rect)
{
    if (m_items.empty()) return;
    const Rect lineRect(rect.minX() + kScopeBarEndMargin, rect.minY() + kScopeBarRowY, rect.width() - 2 * kScopeBarEndMargin, rect.height() - 5);
    Point topLeft(rect.minX() + kScopeBarEndMargin, rect.maxY() - 3);
    const double width = rect.width() - 2 * kScopeBarEndMargin;
    double remaining = width, lineHeight = 0.0;
    size_t lineStart = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Size size = m_items[i]->preferredSize();
        if (remaining > size.width) {
            lineHeight = std::max(lineHeight, size.height);
        } else if (i > lineStart) {
            setMultilineItemFramesFromButtonIndex(lineStart, i - 1, topLeft, lineRect, remaining);
            topLeft.y -= lineHeight + kScopeBarGap;
            lineStart = i;
            lineHeight = size.height;
            remaining = width;
        } else {
            lineHeight = size.height;
        }
        remaining -= size.width + kScopeBarGap;
    }
    setMultilineItemFramesFromButtonIndex(lineStart, m_items.size() - 1, topLeft, lineRect, 0.0);
}

void BRScopeBar::setMultilineItemFramesFromButtonIndex(size_t first, size_t last, Point topLeft, const Rect& lineRect,
                                                       double space)
{
    if (first > last || last >= m_items.size()) return;
    const auto place = [&](size_t index, double x) {
        const Size size = m_items[index]->preferredSize();
        m_items[index]->layer()->setFrame(Rect(x, topLeft.y - size.height, size.width, size.height));
    };
    size_t middleEnd = last;
    if (space > 0.0 && first < last) {
        place(last, topLeft.x + lineRect.width() - m_items[last]->preferredSize().width);
        middleEnd = last - 1;
    }
    place(first, topLeft.x);
    if (middleEnd <= first) return;
    const double extra = space / double(middleEnd - first + 1);
    double x = m_items[first]->preferredSize().width + topLeft.x + kScopeBarGap + extra;
    for (size_t k = first + 1; k <= middleEnd; ++k) {
        place(k, std::round(x));
        x += m_items[k]->preferredSize().width + kScopeBarGap + extra;
    }
}

double BRScopeBar::centeredItemsOffsetInAvailableWidth(double width) const
{
    if (!m_centerItems) return 0.0;
    double sum = 0.0;
    for (const auto& item : m_items) {
        if (item->alignment() != BRScopeBarItemAlignmentLeft) break;
        if (sum > 0.0) sum += kScopeBarGap;
        sum += item->preferredSize().width;
    }
    return std::trunc((width - sum) * 0.5);
}

// --- placeholder ---

void BRScopeBar::showPlaceHolderButtonWithTitle(const QString& title, const std::optional<Color>& color,
                                                const QImage& image, const PopupMenuPtr& menu,
                                                bool displayAccessoryButton)
{
    if (m_placeHolder) return;
    m_placeHolder = makeItem(m_buttonTextAttributes);
    m_placeHolder->setTitle(title);
    m_placeHolder->setColor(color);
    m_placeHolder->setImage(image);
    m_placeHolder->setMenu(menu);
    m_placeHolder->setDisplayAccessoryButton(displayAccessoryButton);
    m_placeHolder->setDraggingIn(true);
    const Rect host = m_layer->frame();
    const Size size = m_placeHolder->sizeInFrame(host);

    double leftMax = 0.0, rightMin = 0.0;
    insertLocationForPlaceHolder(&leftMax, &rightMin);
    const double start = leftMax + kScopeBarGap;
    const double end = start + size.width + kScopeBarGap;
    double x = start;
    if (!(rightMin > end)) {
        x = rightMin - size.width - kScopeBarGap;
        double leftShift = x - start, rightShift = 0.0;
        if (x < host.minX() + kScopeBarEndMargin) {
            const double d = host.minX() + kScopeBarEndMargin - x;
            x += d;
            leftShift += d;
            rightShift = d;
        }
        if (leftShift != 0.0 || rightShift != 0.0) makeRoomForPlaceholderWithLeftOffsetX(leftShift, rightShift);
    }
    m_placeHolder->setLayerFrame(Rect({x, kScopeBarRowY}, size));
}

void BRScopeBar::hidePlaceHolderButton()
{
    if (!m_placeHolder) return;
    m_placeHolder->setOwner(nullptr);
    m_placeHolder.reset();
    setItemFramesInRect(m_layer->bounds());
}

void BRScopeBar::insertLocationForPlaceHolder(double* leftMaxX, double* rightMinX) const
{
    double leftMax = 0.0;
    double rightMin = FLT_MAX;
    for (const auto& item : m_items) {
        // Items of no size are never placed: their frames say nothing of where the groups end.
        if (!hasScopeBarItemSize(item->preferredSize())) continue;
        const Rect frame = item->frame();
        if (item->alignment() == BRScopeBarItemAlignmentLeft) leftMax = std::max(leftMax, frame.maxX());
        else if (item->alignment() == BRScopeBarItemAlignmentRight) rightMin = std::min(rightMin, frame.minX());
    }
    if (rightMin == FLT_MAX) rightMin = m_layer->frame().maxX() - kScopeBarEndMargin;
    if (leftMaxX) *leftMaxX = leftMax;
    if (rightMinX) *rightMinX = rightMin;
}

void BRScopeBar::makeRoomForPlaceholderWithLeftOffsetX(double leftOffset, double rightOffset)
{
    for (const auto& item : m_items) {
        const double offset = item->alignment() == BRScopeBarItemAlignmentLeft    ? leftOffset
                            : item->alignment() == BRScopeBarItemAlignmentRight ? rightOffset
                                                                                : 0.0;
        if (offset != 0.0) item->setLayerFrame(item->frame().offsetBy(offset, 0));
    }
}

// --- drawing ---

void BRScopeBar::drawInRect(GraphicsContext& context, const Rect& rect) const
{
    if (!drawsBackground()) return;
    drawBackgroundInRect(context, rect);
}

void BRScopeBar::drawBackgroundInRect(GraphicsContext& context, const Rect& rect) const
{
    Rect area = rect;
    if (!m_bottomLineColor) area = Rect(area.minX(), area.minY() - 1, area.width(), area.height() + 1);
    if (m_barBackgroundColor) {
        context.setFillColor(*m_barBackgroundColor);
        context.fillRect(area);
    }
    if (m_backgroundOverlayColor) {
        GraphicsStateSaver saver(context);
        context.setCompositingOperation(CompositingOperation::SourceOver);
        context.setFillColor(*m_backgroundOverlayColor);
        context.fillRect(area);
    }
    if (m_bottomLineColor) {
        BezierPath line = BezierPath::line({area.minX(), area.minY() + 0.5}, {area.maxX(), area.minY() + 0.5});
        line.setLineWidth(1.0);
        context.setStrokeColor(*m_bottomLineColor);
        context.stroke(line);
    }
}

void BRScopeBar::drawBackgroundInButton(GraphicsContext& context, const BRScopeBarButton& button) const
{
    const Rect frame = button.frame();
    const Rect strip = m_layer->convertRectToLayer(Rect(frame.minX(), 0, frame.width(), m_layer->bounds().height()),
                                                   button.layer().get());
    drawBackgroundInRect(context, strip.offsetBy(0, 0.5));
}

// --- pointer events ---

BRScopeBarButton* BRScopeBar::findButtonAtPoint(Point point) const
{
    for (const auto& item : m_items) {
        if (!item->frame().contains(point)) continue;
        return item->isLabel() || item->isSeparator() ? nullptr : item.get();
    }
    return nullptr;
}

bool BRScopeBar::isPointInSelectedButton(Point point) const
{
    const BRScopeBarButton* item = findButtonAtPoint(point);
    return item && item->selected();
}

bool BRScopeBar::pointInPopupButton(Point point, const BRScopeBarButton& button) const
{
    return button.pointInPopupButton(button.layer()->convertPointFromLayer(point, m_layer.get()));
}

void BRScopeBar::resetHighlightsForButtonAtPoint(Point point)
{
    BRScopeBarButton* item = findButtonAtPoint(point);
    if (!item) return;
    item->setPopupHighlighted(false);
    item->setPopupPressed(false);
    item->setHighlighted(false);
}

void BRScopeBar::respondToClickOrTapAtPoint(Point point)
{
    if (!m_enabled) return;
    m_didDisplayPopupInResponseToEvent = false;
    BRScopeBarButton* hit = findButtonAtPoint(point);
    BRScopeBarButton* pressed = findPressedButton();
    if (pressed && pressed != hit) pressed->setPressed(false);
    if (!hit || !hit->enabled()) return;
    // Held for the clean-up, whatever the popup's event loop does to the items.
    const BRScopeBarButtonPtr held = itemPointer(hit);
    m_clickedButtonPoint = point;
    const bool opensPopup = hit->menu() || hit->displayAccessoryButton() || hit->titleIsAccessoryButton();
    if (!opensPopup || (hit->splitPopupButton() && !pointInPopupButton(point, *hit))) {
        hit->setPressed(true);
    } else {
        const std::weak_ptr<BRScopeBar> self = weak_from_this();
        showPopupForButton(*hit);
        if (self.expired()) return;
        m_didDisplayPopupInResponseToEvent = true;
    }
    hit->setHighlighted(false);
}

void BRScopeBar::respondToClickOrTapEndAtPoint(Point point, double)
{
    if (!m_enabled) return;
    m_didDisplayPopupInResponseToEvent = false;
    BRScopeBarButton* pressed = findPressedButton();
    if (pressed) {
        pressed->setPressed(false);
        if (pressed == findButtonAtPoint(point)) {
            const std::weak_ptr<BRScopeBar> self = weak_from_this();
            selectButton(pressed);
            if (self.expired()) return;
        }
    }
    if (BRScopeBarButton* hit = findButtonAtPoint(point); hit && hit->enabled()) {
        hit->setHighlighted(true);
        hit->setPopupHighlighted(pointInPopupButton(point, *hit));
    }
    m_previouslyPressedButton.reset();
}

void BRScopeBar::respondToMoveAtPoint(Point point)
{
    if (!m_enabled) return;
    m_didDisplayPopupInResponseToEvent = false;
    BRScopeBarButton* hit = findButtonAtPoint(point);
    BRScopeBarButton* lit = findHighlightButton();
    if (lit && lit != hit) lit->setHighlighted(false);
    if (hit && hit->enabled()) {
        hit->setHighlighted(true);
        hit->setPopupHighlighted(pointInPopupButton(point, *hit));
    }
}

void BRScopeBar::respondToMouseDragToPoint(Point point, double distance, double)
{
    if (!m_enabled) return;
    m_didDisplayPopupInResponseToEvent = false;
    BRScopeBarButton* pressed = findPressedButton();
    if (m_buttonsDragable && pressed && pressed->selected() && distance >= kScopeBarDragStartDistance) {
        pressed->setPressed(false);
        const Point inItem = pressed->layer()->convertPointFromLayer(m_clickedButtonPoint, m_layer.get());
        const QImage image = pressed->imageRepresentation();
        if (m_delegate)
            m_delegate->BRScopeBarRequestsDragStartForButton(*this, *pressed, {point.x - inItem.x, point.y - inItem.y},
                                                            image);
        return;
    }
    BRScopeBarButton* hit = findButtonAtPoint(point);
    if (pressed && hit != pressed) {
        m_previouslyPressedButton = itemPointer(pressed);
        pressed->setPressed(false);
    } else if (hit && hit == m_previouslyPressedButton.lock().get()) {
        hit->setPressed(true);
    }
}

void BRScopeBar::respondToMouseExit()
{
    if (!m_enabled) return;
    m_didDisplayPopupInResponseToEvent = false;
    clearHighlights();
}

// --- keyboard focus ---

int BRScopeBar::focusableButtonIndexBeginningAtIndex(int index, int direction) const
{
    if (index < 0) return -1;
    for (int i = index; i >= 0 && i < int(m_items.size()); i += direction)
        if (m_items[size_t(i)]->canFocus()) return i;
    return -1;
}

bool BRScopeBar::setFocusToButtonBeginningAtIndex(int index, int direction, bool testOnly)
{
    const int found = focusableButtonIndexBeginningAtIndex(index, direction);
    if (found < 0) return false;
    if (!testOnly) setFocusedButton(m_items[size_t(found)].get());
    return true;
}

bool BRScopeBar::setFocusToFirstButton(bool testOnly) { return setFocusToButtonBeginningAtIndex(0, 1, testOnly); }

bool BRScopeBar::setFocusToLastButton(bool testOnly)
{
    return setFocusToButtonBeginningAtIndex(int(m_items.size()) - 1, -1, testOnly);
}

void BRScopeBar::setFocusedButton(BRScopeBarButton* button)
{
    if (BRScopeBarButton* focused = focusedButton()) focused->setFocused(false);
    if (button) button->setFocused(true);
}

BRScopeBarButton* BRScopeBar::focusedButton() const
{
    const int index = findFocusedButtonIndex();
    return index < 0 ? nullptr : m_items[size_t(index)].get();
}

int BRScopeBar::findFocusedButtonIndex() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->focused()) return int(i);
    return -1;
}

bool BRScopeBar::moveFocusToNextButtonWithDirection(int direction)
{
    const int focused = findFocusedButtonIndex();
    if (focused < 0) return false;
    const int next = focusableButtonIndexBeginningAtIndex(focused + direction, direction);
    if (next < 0) return false;
    setFocusedButton(m_items[size_t(next)].get());
    return true;
}

void BRScopeBar::selectFocusedButton()
{
    BRScopeBarButton* focused = focusedButton();
    if (focused && (focused->menu() || focused->displayAccessoryButton() || focused->titleIsAccessoryButton())
        && !focused->splitPopupButton())
        showPopupForButton(*focused);
    else
        selectButton(focused);
}

// --- menus ---

void BRScopeBar::popupMenuForButton(BRScopeBarButton& button, std::optional<size_t> atMenuItem, HostServices& host,
                                    const Layer* coordinateLayer)
{
    if (!button.menu()) return;
    // A copy in the small control font, at least as wide as the item: the item's own menu is left
    // as it was.
    PopupMenu shown = *button.menu();
    shown.font = systemFont(systemFontSizeForControlSize(ControlSize::Small));
    shown.minimumWidth = button.frame().width();
    const Point origin = button.layer()->convertPointToLayer({0, 0}, coordinateLayer);
    Point location(origin.x + 1, origin.y - 4);
    if (atMenuItem && *atMenuItem < shown.items.size()) {
        const int indentation = shown.items[*atMenuItem].indentationLevel;
        location = Point(origin.x - ((indentation + 1) * kScopeBarMenuIndentStep + kScopeBarMenuTitleOffset) + 8,
                         origin.y + button.frame().height() - 1);
    } else {
        atMenuItem.reset();
    }
    // Returns after the menu's event loop: nothing of this bar is touched afterwards.
    host.popUpMenu(shown, location, atMenuItem);
}
