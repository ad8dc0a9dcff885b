/*
 * Builds and maintains the tree of chart areas, each with its layer, its display controllers and a
 * scope bar holding one button per series. A series enters an area through a new controller or one
 * moved from elsewhere; both ways create the missing accessories before adding the button. Which
 * series is in front is stored in the series themselves, and the buttons are set to match. Parents
 * own their sub areas, while the pointers to the super area and the main area are plain ones. The
 * main area is told before an area is emptied or removed, unless the tree is being destroyed.
 */
#include "BRFramework/chart/BRChartArea.h"

#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <algorithm>
#include <functional>

using namespace platform;

namespace {

// Both accessories are sublayers of the area's own layer, where the higher value lies in front:
// the scope bar at 1500 covers the top fade at 400.
constexpr double kAreaLayerZ = 20.0;
constexpr double kScopeLayerZ = 1500.0;
constexpr double kTopFadeLayerZ = 400.0;

// The tool button's image when the host gives neither title nor image: three dots.
QImage actionTemplateImage()
{
    // 28 pixels at a ratio of 2 make a 14 point square, and the painter works in points. The dots
    // are centred at x = 2.5, 7 and 11.5 with y = 7, which leaves equal margins left and right.
    QImage image(QSize(28, 28), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int i = 0; i < 3; ++i) painter.drawEllipse(QPointF(2.5 + 4.5 * i, 7.0), 1.6, 1.6);
    return image;
}

} // namespace

BRChartArea::BRChartArea(std::shared_ptr<BRChartPreferences> preferences, BRChartAreaRoot* mainArea,
                         LayerPtr containerLayer)
    : BRChartObject(std::move(preferences)), m_mainArea(mainArea), m_layer(std::move(containerLayer)),
      m_painter(std::make_unique<LayerPainter>(*this))
{
    // A layer passed in is used with the settings it has; only one made here is configured. The
    // zero anchor point makes the layer's position equal to the frame's origin, which
    // resetPosition relies on.
    if (!m_layer) {
        m_ownsLayer = true;
        m_layer = Layer::layer();
        m_layer->setAnchorPoint({0, 0});
        m_layer->setPosition({0, 0});
        m_layer->setMasksToBounds(true);
        m_layer->setNeedsDisplayOnBoundsChange(false);
        m_layer->setContentsGravity(ContentsGravity::Center);
        m_layer->setZPosition(kAreaLayerZ);
        m_layer->setDelegate(m_painter.get());
    }
}

BRChartArea::~BRChartArea()
{
    // The zoom target holds a plain pointer to this area and has to let go before any member is
    // destroyed.
    stopZoomAnimation();
    // No announcements while the tree goes: the main area may be partly gone already (it is the
    // first to go when the chart goes).
    const std::function<void(BRChartArea&)> detach = [&](BRChartArea& area) {
        area.m_mainArea = nullptr;
        for (auto& sub : area.m_areas) detach(*sub);
    };
    // Has to come before clear, which would otherwise announce every area below to the main area.
    detach(*this);
    clear(true);
    if (m_scopeBar) m_scopeBar->setDelegate(nullptr);
    for (const LayerPtr& layer : {m_topFadeLayer, m_scopeLayer, m_layer}) {
        if (!layer) continue;
        // The layers are shared and may outlive the area, so delegates that point into it are
        // taken off. A delegate set by someone else on a layer passed in stays.
        if (layer->delegate() == this || layer->delegate() == m_painter.get()) layer->setDelegate(nullptr);
        layer->removeFromSuperlayer();
    }
}

// ---- Tree ----

BRChartAreaPtr BRChartArea::addAreaAtIndex(int64_t index)
{
    auto area = std::make_shared<BRChartArea>(preferences(), m_mainArea);
    // A plain pointer back to the owner; removeFromDisplay, moveSeries and updateLayoutForSeries
    // use it to reach the parent.
    area->m_superArea = this;
    // An index outside 0 to the current count, such as -1, appends the area.
    if (index >= 0 && index <= int64_t(m_areas.size()))
        m_areas.insert(m_areas.begin() + index, area);
    else
        m_areas.push_back(area);
    return area;
}

// Removes or adds at the end only, so the sub areas that remain keep their order and content.
void BRChartArea::setNumberOfSubareas(size_t count)
{
    while (m_areas.size() > count) removeLastArea();
    while (m_areas.size() < count) addAreaAtIndex(int64_t(m_areas.size()));
}

void BRChartArea::removeLastArea()
{
    if (m_areas.empty()) return;
    removeAreaAtIndex(m_areas.size() - 1);
}

void BRChartArea::removeAreaAtIndex(size_t index)
{
    if (index >= m_areas.size()) return;
    // This copy keeps the area alive until the function returns, past its removal from the list.
    BRChartAreaPtr area = m_areas[index];
    // Comes first, so the main area can still see the area with its content and drop what refers
    // to it.
    announceDeletion(area.get());
    area->clear(true);
    area->removeLayer();
    m_areas.erase(m_areas.begin() + int64_t(index));
}

void BRChartArea::removeAreas()
{
    while (!m_areas.empty()) removeLastArea();
}

void BRChartArea::removeAreaDecoupled(BRChartArea* area)
{
    const int64_t index = indexOfArea(area);
    if (index < 0) return;
    // Must run before the removal, because the share is worked out with the area still in the
    // list.
    redistributeSpaceOfArea(area);
    removeAreaAtIndex(size_t(index));
}

// An only child takes its parent along, so that no empty parent is left in the grandparent.
// Without a grandparent nothing is removed. This area may be destroyed by the call, so nothing may
// use its members afterwards.
void BRChartArea::removeFromDisplay()
{
    BRChartArea* parent = m_superArea;
    if (!parent) return;
    if (parent->m_areas.size() == 1) {
        if (BRChartArea* grandParent = parent->m_superArea) grandParent->removeAreaDecoupled(parent);
        return;
    }
    parent->removeAreaDecoupled(this);
}

void BRChartArea::removeLayer() { m_layer->removeFromSuperlayer(); }

// Splits the weight of a leaving area evenly among its siblings and so keeps the sum. With 0.5,
// 0.25 and 0.25, removing the first gives each of the others 0.25 more, 0.5 in all. The area must
// still be listed, since it is subtracted from the count.
void BRChartArea::redistributeSpaceOfArea(const BRChartArea* area)
{
    if (m_areas.size() < 2) return;
    const double share = area->m_space / double(m_areas.size() - 1);
    for (auto& other : m_areas)
        if (other.get() != area) other->m_space += share;
}

// Expects the new area to be in the list already, so n includes it. Two areas of 0.5 and a new one
// give n = 3: the old ones shrink to a third each and the new one gets a third. The sum comes out
// as 1 if the old weights added up to 1.
void BRChartArea::redistributeSpaceToNewArea(BRChartArea* area)
{
    if (m_areas.empty()) return;
    const double n = double(m_areas.size());
    for (auto& other : m_areas)
        if (other.get() != area) other->m_space *= 1.0 - 1.0 / n;
    area->m_space = 1.0 / n;
}

void BRChartArea::clear(bool recursive)
{
    // Also sent for areas that stay in use, as when restoreLayout refills one, and a second time
    // during removeAreaAtIndex. The receiver cannot take it as a sign that the area is about to be
    // destroyed.
    announceDeletion(this);
    if (m_scopeBar) m_scopeBar->clear();
    // The layers are only detached, and the bar object is kept too; createAccessories attaches
    // them again when the next series arrives.
    if (m_scopeLayer) m_scopeLayer->removeFromSuperlayer();
    if (m_topFadeLayer) m_topFadeLayer->removeFromSuperlayer();
    for (auto& controller : m_displayControllers) {
        controller->cleanup();
        controller->removeLayers();
    }
    m_displayControllers.clear();
    // An empty scope frame is also what tells hidePlaceHolderButtonExceptInArea that there is no
    // laid-out bar here.
    m_scopeFrame = m_seriesDisplayFrame = m_topFadeFrame = Rect();
    // Empties the sub areas but leaves them in the tree; removeAreas takes them out.
    if (recursive)
        for (auto& area : m_areas) area->clear(true);
}

// Looks at direct sub areas only and returns -1 for all others, null included.
int64_t BRChartArea::indexOfArea(const BRChartArea* area) const
{
    for (size_t i = 0; i < m_areas.size(); ++i)
        if (m_areas[i].get() == area) return int64_t(i);
    return -1;
}

void BRChartArea::announceDeletion(BRChartArea* area)
{
    if (m_mainArea) m_mainArea->willDeleteArea(area);
}

// ---- Display controllers ----

BRChartDisplayControllerPtr BRChartArea::addControllerForSeries(const BRChartSeriesPtr& series, bool makeSelected)
{
    // Set before the scope button is made, since the button copies the state. Other series of this
    // area are not deselected here.
    series->setSelected(makeSelected);
    // Highlights go into the root area's layer, so the masking of a single area does not cut them
    // off. An area without a main area uses its own layer.
    const LayerPtr highlightParent = m_mainArea ? m_mainArea->rootArea().layer() : m_layer;
    auto controller = std::make_shared<BRChartSeriesDisplayController>(series, preferences(), m_layer, highlightParent);
    m_displayControllers.push_back(controller);
    // Has to precede the button, because addScopeButtonForSeries uses the bar without a check.
    createAccessories();
    addScopeButtonForSeries(series);
    return controller;
}

BRChartDisplayControllerPtr BRChartArea::addControllerForSeries(const BRChartSeriesPtr& series)
{
    // The first series of an empty area becomes the selected one, later ones are added behind it.
    return addControllerForSeries(series, m_displayControllers.empty());
}

// Takes over a controller that already exists, as moveSeries does, and hangs its layers into this
// area. The selection is left to the caller.
void BRChartArea::addDisplayController(const BRChartDisplayControllerPtr& controller)
{
    m_displayControllers.push_back(controller);
    controller->setParentLayer(m_layer);
    createAccessories();
    addScopeButtonForSeries(controller->series());
}

void BRChartArea::removeSeries(const BRChartSeries* series)
{
    auto it = std::find_if(m_displayControllers.begin(), m_displayControllers.end(),
                           [&](const auto& c) { return c->containsSeries(series); });
    if (it != m_displayControllers.end()) {
        // Holds the controller past the erase so that it can still clean up and take its layers
        // away.
        BRChartDisplayControllerPtr controller = *it;
        m_displayControllers.erase(it);
        controller->cleanup();
        controller->removeLayers();
    }
    // Also done when no controller was found, so a leftover button goes as well.
    if (m_scopeBar) m_scopeBar->removeButtonRepresentingObject(series);
}

void BRChartArea::addAndSelectSeries(const BRChartSeriesPtr& series)
{
    // With automatic carousel rows the main area decides where the series goes. It gets this
    // area's first series as reference, or null if the area is empty.
    if (preferences()->usesCarouselMode() && preferences()->autoLayoutCarouselRows() > 0) {
        if (m_mainArea) {
            const auto first = firstDisplayController();
            m_mainArea->addCarouselSeries(series, first ? first->series().get() : nullptr);
        }
        return;
    }
    addControllerForSeries(series);
    if (!m_displayControllers.empty()) selectSeriesAndButton(series.get());
}

void BRChartArea::selectSeries(const BRChartSeries* series)
{
    // Without this check an unknown series would deselect everything, as the loop sets the flag of
    // each controller by comparison.
    if (!containsDisplayControllerForSeries(series)) return;
    for (auto& controller : m_displayControllers) controller->series()->setSelected(controller->series().get() == series);
    applySeriesControllerComponentsFrames();
}

void BRChartArea::selectSeriesAndButton(const BRChartSeries* series)
{
    selectSeries(series);
    if (m_scopeBar) m_scopeBar->selectButtonRepresentingObject(series);
}

// Hands the existing controller over instead of building a new one, so it is not cleaned up on the
// way. A series not found here, a null target or this area as target leaves everything unchanged.
void BRChartArea::moveSeries(const BRChartSeries* series, BRChartArea* target, bool layoutSource, bool layoutTarget)
{
    auto it = std::find_if(m_displayControllers.begin(), m_displayControllers.end(),
                           [&](const auto& c) { return c->containsSeries(series); });
    if (it == m_displayControllers.end() || !target || target == this) return;
    BRChartDisplayControllerPtr controller = *it;
    // Taken before the erase, which invalidates the iterator; it decides below which series moves
    // to the front.
    const int64_t index = it - m_displayControllers.begin();
    m_displayControllers.erase(it);
    controller->removeLayers();
    if (m_scopeBar) m_scopeBar->removeButtonRepresentingObject(controller->series().get());

    target->addDisplayController(controller);
    if (layoutTarget && target->m_superArea) target->m_superArea->layout(false);
    target->selectSeriesAndButton(controller->series().get());
    if (!m_displayControllers.empty()) {
        // A super area common to source and target is the concern of layoutTarget above and is not
        // laid out a second time.
        if (layoutSource && m_superArea && target->m_superArea != m_superArea) m_superArea->layout(false);
        // The left neighbour takes over: if C leaves A, B, C, D, its index 2 gives 1 and B is
        // selected. If the first one leaves, the new first is chosen.
        const size_t front = index > 0 ? size_t(index - 1) : 0;
        selectSeriesAndButton(m_displayControllers[std::min(front, m_displayControllers.size() - 1)]->series().get());
    }
    // Told last, when the controller has its new parent layer and both areas have their selection.
    controller->didMoveToNewArea();
}

BRChartDisplayControllerPtr BRChartArea::displayControllerForSeries(const BRChartSeries* series) const
{
    for (const auto& controller : m_displayControllers)
        if (controller->containsSeries(series)) return controller;
    return nullptr;
}

bool BRChartArea::containsDisplayControllerForSeries(const BRChartSeries* series) const
{
    return bool(displayControllerForSeries(series));
}

// The series carry the flag, so this searches for the first one that has it and returns null if
// none does.
BRChartDisplayControllerPtr BRChartArea::selectedDisplayController() const
{
    for (const auto& controller : m_displayControllers)
        if (controller->series()->selected()) return controller;
    return nullptr;
}

BRChartSeriesPtr BRChartArea::selectedSeries() const
{
    const auto controller = selectedDisplayController();
    return controller ? controller->series() : nullptr;
}

BRChartDisplayControllerPtr BRChartArea::firstDisplayController() const
{
    return m_displayControllers.empty() ? nullptr : m_displayControllers.front();
}

// Searches below this area only: each sub area is tested before its own descendants, and this
// area's controllers are not looked at.
BRChartArea* BRChartArea::areaForSeries(const BRChartSeries* series) const
{
    for (const auto& area : m_areas) {
        if (area->containsDisplayControllerForSeries(series)) return area.get();
        if (BRChartArea* found = area->areaForSeries(series)) return found;
    }
    return nullptr;
}

// Writes only the neighbours that exist and returns whether it wrote any. In A, B, C the series B
// gives 0 and 2; for A only `right` is set, to 1, and `left` keeps its old value, so callers have
// to preset both.
bool BRChartArea::neighborSeriesIndexesForSeries(const BRChartSeries* series, int64_t* left, int64_t* right) const
{
    const auto it = std::find_if(m_displayControllers.begin(), m_displayControllers.end(),
                                 [&](const auto& c) { return c->series().get() == series; });
    if (it == m_displayControllers.end()) return false;
    const int64_t i = it - m_displayControllers.begin();
    bool written = false;
    if (i > 0 && left) {
        *left = i - 1;
        written = true;
    }
    if (i < int64_t(m_displayControllers.size()) - 1 && right) {
        *right = i + 1;
        written = true;
    }
    return written;
}

bool BRChartArea::neighborSeriesForSeries(const BRChartSeries* series, BRChartSeriesPtr* left,
                                          BRChartSeriesPtr* right) const
{
    // The preset -1 marks a side that was not written.
    int64_t l = -1, r = -1;
    if (!neighborSeriesIndexesForSeries(series, &l, &r)) return false;
    if (l >= 0 && left) *left = m_displayControllers[size_t(l)]->series();
    if (r >= 0 && right) *right = m_displayControllers[size_t(r)]->series();
    return true;
}

void BRChartArea::updateZonesForSeries(const BRChartSeries* series)
{
    if (BRChartArea* area = areaForSeries(series))
        if (auto controller = area->displayControllerForSeries(series)) controller->setNeedsDisplay();
}

void BRChartArea::updateLayoutForSeries(const BRChartSeries* series, BRChartArea* relativeToArea)
{
    BRChartArea* area = areaForSeries(series);
    if (!area) return;
    // The cleanup precedes the parent's layout, so the new frames are applied to a controller that
    // has been cleaned up.
    if (auto controller = area->displayControllerForSeries(series)) controller->cleanup();
    if (BRChartArea* parent = area->m_superArea) parent->layout(true);
}

// ---- Accessories ----

void BRChartArea::createAccessories()
{
    // May be called for every series added: each part is created only if missing and attached only
    // if it has no superlayer, which is the state clear leaves behind.
    if (!m_scopeLayer) {
        // The bar draws its background itself (a band under its items): the area is only the
        // layer's actions delegate and draws nothing into it.
        m_scopeLayer = Layer::layer();
        m_scopeLayer->setDelegate(this);
        m_scopeLayer->setAnchorPoint({0, 0});
        m_scopeLayer->setZPosition(kScopeLayerZ);
        m_scopeLayer->setMasksToBounds(true);
        m_scopeFrameCurrentlyVisible = true;
    }
    if (!m_scopeLayer->superlayer()) addSublayerAndUpdateContentsScale(*m_layer, m_scopeLayer);
    if (!m_scopeBar) {
        const TextAttributes attributes = preferences()->scopeBarTextAttributes();
        m_scopeBar = BRScopeBar::create(m_scopeLayer, attributes, attributes);
        m_scopeBar->setDelegate(this);
        m_scopeBar->setDrawsBackgroundInOwnLayer(true);
        m_scopeBar->setTransparentBackground(preferences()->transparentBackground() || preferences()->transparentScopebar());
        m_scopeBar->setGlassBackground(preferences()->glassScopebar());
        // Read only when the bar is created, so a menu must be set on the main area before its
        // first series arrives in this area.
        if (m_mainArea && m_mainArea->toolButtonMenu()) {
            const QString& title = m_mainArea->toolButtonTitle();
            QImage image = m_mainArea->toolButtonImage();
            // The three dots stand in only if both are missing; a title without an image stays as
            // it is.
            if (title.isEmpty() && image.isNull()) image = actionTemplateImage();
            auto button = m_scopeBar->addButtonWithTitle(title, std::nullopt, image, BRScopeBarItemAlignmentRight);
            button->setMenu(m_mainArea->toolButtonMenu());
            button->setPermanent(true);
            button->setSplitPopupButton(false);
            button->setSelectable(false);
        }
    }
    if (!m_topFadeLayer) {
        // Transparent: the area is only its actions delegate, so it takes no picture to draw.
        m_topFadeLayer = Layer::layer();
        m_topFadeLayer->setDelegate(this);
        m_topFadeLayer->setAnchorPoint({0, 0});
        m_topFadeLayer->setZPosition(kTopFadeLayerZ);
        m_topFadeLayer->setNeedsDisplayOnBoundsChange(true);
    }
    if (!m_topFadeLayer->superlayer()) addSublayerAndUpdateContentsScale(*m_layer, m_topFadeLayer);
}

BRScopeBarButtonPtr BRChartArea::addScopeButtonForSeries(const BRChartSeriesPtr& series)
{
    auto button = m_scopeBar->addButtonWithTitle(series->title(), series->chartColor(), QImage());
    button->setSelected(series->selected());
    // The series object is the key under which the bar finds the button again for selecting,
    // removing and dragging.
    button->setRepresentedObject(series);
    button->setDisplayAccessoryButton(series->displaysAccessoryButton());
    return button;
}

void BRChartArea::BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button)
{
    // The tool button is given no represented object and so never changes the selection.
    if (!button || !button->representedObject()) return;
    // The cast relies on addScopeButtonForSeries, which stores a series in each button it makes.
    // Only selectSeries is called, because the button side of the selection has already been made
    // by the bar.
    const auto* series = static_cast<const BRChartSeries*>(button->representedObject().get());
    if (containsDisplayControllerForSeries(series)) selectSeries(series);
}
