/*
 * Lays out one chart series and draws it in layers of its own. A layout goes through
 * prepareFitInFrame, prepareVerticalAxisInFrame, fitInFrame and prepareFittedContent, each
 * building on rects or axis sizes left by the one before; applyLayerFrames then places the layers,
 * and drawLayer later draws them from the same rects. Observed preferences update the prepared
 * points or the offset before the layers concerned are redrawn. Above zoom 1 the content and the
 * selection are drawn in strips, which a scroll can move without drawing them again. The
 * horizontal axis and its offset may come from a provider, which tells its followers when it
 * scrolls.
 */
#include "BRFramework/chart/BRChartSeriesDisplayController.h"

#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartMarkerController.h"
#include "BRFramework/chart/BRChartMeasurementController.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The same keys serve to add and remove the observations and to tell the changes apart in
// observeValueForKeyPath, so a key added here needs its place in all three.
const QString kDisplaysAverage = QStringLiteral("displaysAverage");
const QString kLineEpsilon = QStringLiteral("lineEpsilon");
const QString kHorizontalZoom = QStringLiteral("horizontalZoom");
const QString kScrollOffsetFactor = QStringLiteral("horizontalScrollOffsetFactor");
const QString kShowGridLines = QStringLiteral("showGridLines");

// The spacing of the plot inside the leaf's frame.
constexpr double kFrameInset = 5.0;
// Content in front lies above the content of the charts behind it, at 100, and still below the
// selection, at 200.
constexpr double kContentZInFront = 145.0;
constexpr double kContentZBehind = 100.0;
constexpr double kBehindOpacity = 0.25;

// The axis labels' look with its type scaled, wrapping onto centred lines.
TextAttributes wrappedLines(const TextAttributes& labels, double scale)
{
    TextAttributes attributes = labels;
    attributes.setParagraphStyle(
        ParagraphStyle{.alignment = TextAlignment::Center, .lineBreakMode = LineBreakMode::ByWordWrapping});
    // Without a font of their own the labels keep their size, and the smaller scales then measure
    // the same as the first.
    if (const auto font = labels.font(); font && scale != 1.0) {
        QFont smaller = *font;
        smaller.setPointSizeF(font->pointSizeF() * scale);
        attributes.setFont(smaller);
    }
    return attributes;
}

// A series without points says why, across the middle of its content in the axis labels' look
// (which suits the chart's background). The axis labels cut a long text at its end; this one is
// read whole: it wraps onto centred lines in a narrow chart, in smaller type (down to seven tenths,
// near the small axis labels' size) where that lets it fit a short one. Only a chart too small even
// for that shows one line cut at its end.
void drawEmptyStateText(GraphicsContext& context, const BRChartSeries& series, const Rect& content,
                        const BRChartPreferences& preferences)
{
    const QString text = series.shownEmptyStateText();
    if (text.isEmpty() || content.isEmpty()) return;
    const TextAttributes& labels = preferences.verticalAxisLabelTextAttributes();
    const Rect area = content.insetBy(8, 0);
    // The labels' own attributes are the fallback, kept when none of the scales below fits the
    // height.
    TextAttributes attributes = labels;
    Size size = boundingSizeWithSize(text, Size{area.width(), 0}, attributes);
    // The largest type that fits wins: a text 40 high at full size and 34 high at 0.9 is drawn at
    // 0.9 in an area 36 high.
    for (const double scale : {1.0, 0.9, 0.8, 0.7}) {
        const TextAttributes wrapped = wrappedLines(labels, scale);
        const Size wrappedSize = boundingSizeWithSize(text, Size{area.width(), 0}, wrapped);
        if (wrappedSize.height <= area.height()) {
            attributes = wrapped;
            size = wrappedSize;
            break;
        }
    }
    // Rounded up, since a width cut by a fraction of a pixel could push the last word onto another
    // line; it still stays within the area.
    const double width = std::min(std::ceil(size.width), area.width());
    drawInRect(context, text,
               Rect(area.minX() + std::trunc((area.width() - width) / 2),
                    area.minY() + std::trunc((area.height() - size.height) / 2), width, size.height),
               attributes);
}

// The table below is indexed by the number of the role, so its entries must keep the order of
// LayerRole. The axes leave redrawOnBoundsChange off: their looks hold the size, and
// applyLayerFrames asks for the redraw when a look differs.
struct LayerSpec {
    const char* name;
    double z;
    bool redrawOnBoundsChange;
};
// By LayerRole.
constexpr LayerSpec kLayerSpecs[] = {
    {"verticalAxis", 2020, false}, {"horizontalAxes", 2000, false}, {"chartContent", kContentZBehind, true},
    {"selection", 200, true},      {"highlight", 300, true},        {"measurement", 250, true},
};

// A layer may be absent: none exist before makeLayers, and the measurement layer needs a
// measurement controller.
void setOpacity(const LayerPtr& layer, double opacity)
{
    if (layer) layer->setOpacity(opacity);
}

} // namespace

// Inside the constructor the parameter hides the method of the same name and has been moved from,
// so the members are built with this->preferences(). The data drawer shares the selection list,
// which therefore must be initialised before it.
BRChartSeriesDisplayController::BRChartSeriesDisplayController(std::shared_ptr<BRChartSeries> series,
                                                               std::shared_ptr<BRChartPreferences> preferences,
                                                               LayerPtr parentLayer, LayerPtr highlightParentLayer)
    : BRChartObject(std::move(preferences)), m_series(std::move(series)), m_parentLayer(std::move(parentLayer)),
      m_verticalAxis(std::make_unique<BRChartVerticalAxis>(this->preferences())),
      m_horizontalAxis(std::make_unique<BRChartHorizontalAxis>(this->preferences())),
      m_selections(std::make_shared<BRChartSelectionList>()),
      m_dataDrawer(std::make_unique<BRChartDataDrawer>(this->preferences(), m_selections))
{
    m_series->addObserver(this, kDisplaysAverage, ObservingOptionNew);
    BRChartPreferences& prefs = *this->preferences();
    prefs.addObserver(this, kLineEpsilon, ObservingOptionNew);
    // The old zoom is asked for as well, because adjustScrollOffsetToNewZoom scales the offset by
    // the ratio of the two.
    prefs.addObserver(this, kHorizontalZoom, ObservingOptionNew | ObservingOptionOld);
    prefs.addObserver(this, kScrollOffsetFactor, ObservingOptionNew);
    prefs.addObserver(this, kShowGridLines, ObservingOptionNew);
    // After the observations above: on a zoom change the points are placed anew before the markers
    // are anchored at them.
    m_markerController = std::make_shared<BRChartMarkerController>(this->preferences(), m_series,
                                                                   std::move(highlightParentLayer));
}

BRChartSeriesDisplayController::~BRChartSeriesDisplayController()
{
    // Takes this controller out of the provider's list, which holds plain pointers and would
    // otherwise keep one to a destroyed follower.
    setHorizontalAxisProvider(nullptr);
    // Nobody may use this one as provider any more (they hold it), but be safe in release builds.
    for (BRChartSeriesDisplayController* follower : m_followers) follower->m_horizontalAxisProvider.reset();
    invalidateAutoScrollOffsetTimer();
    stopPaging();
    m_dragLayer.reset();
    BRChartPreferences& prefs = *preferences();
    prefs.removeObserver(this, kShowGridLines);
    prefs.removeObserver(this, kScrollOffsetFactor);
    prefs.removeObserver(this, kHorizontalZoom);
    prefs.removeObserver(this, kLineEpsilon);
    m_series->removeObserver(this, kDisplaysAverage);
    // Removing strips makes the owning layer draw itself again and can set this controller as its
    // delegate, so it has to come before the loop that clears the delegates.
    removeStrips(LayerRole::Content);
    removeStrips(LayerRole::Selection);
    // A layer can outlive the controller in the layer tree, and its delegate is a plain pointer.
    for (const LayerPtr& layer : m_layers) {
        if (layer) layer->setDelegate(nullptr);
    }
}

void BRChartSeriesDisplayController::setMarkerController(std::shared_ptr<BRChartMarkerController> controller)
{
    // Null is ignored, as the other methods use the marker controller without testing it.
    if (controller) m_markerController = std::move(controller);
}

bool BRChartSeriesDisplayController::containsSeries(const BRChartSeries* series) const
{
    if (series == m_series.get()) return true;
    // Looks one level down; the sub series of a sub series are not searched.
    return std::any_of(m_series->subSeries().begin(), m_series->subSeries().end(),
                       [series](const auto& sub) { return sub.get() == series; });
}

void BRChartSeriesDisplayController::setMeasurementController(std::shared_ptr<BRChartMeasurementController> controller)
{
    m_measurementController = std::move(controller);
}

const char* BRChartSeriesDisplayController::layerName(LayerRole role) { return kLayerSpecs[size_t(role)].name; }

bool BRChartSeriesDisplayController::isPie() const { return m_series->displayType() == BRChartDisplayTypePie; }

// ---- Lifecycle ----

void BRChartSeriesDisplayController::setParentLayer(LayerPtr layer)
{
    // Layers already in a tree stay there: setBoundsOfLayer adds a layer to the parent just while
    // it has no superlayer. To move them, take them out with removeLayersFromSuperlayer first.
    m_parentLayer = std::move(layer);
    m_markerController->setParentLayer(m_parentLayer);
}

void BRChartSeriesDisplayController::didMoveToNewArea() { m_markerController->setScrollOffset(effectiveScrollOffset()); }

void BRChartSeriesDisplayController::cleanup()
{
    // Both kinds of running scroll end first, so that no later step moves the chart after the
    // markers and the highlight are cleared.
    invalidateAutoScrollOffsetTimer();
    stopPaging();
    m_markerController->cleanup();
    m_highlightPoint.reset();
    if (m_measurementController) m_measurementController->setSelectionStartPoint(std::nullopt, std::nullopt);
}

void BRChartSeriesDisplayController::removeLayers()
{
    // The layers leave the tree but stay in m_layers, so the next applyLayerFrames puts the same
    // ones back. Having no superlayer then, they are redrawn even if their look is unchanged.
    m_dragLayer.reset();
    m_verticalAxisShown.reset();
    removeLayersFromSuperlayer();
    m_markerController->removeLayers();
}

void BRChartSeriesDisplayController::removeLayersFromSuperlayer()
{
    for (const LayerPtr& layer : m_layers) {
        if (layer) layer->removeFromSuperlayer();
    }
}

void BRChartSeriesDisplayController::setNeedsDisplay()
{
    for (int i = 0; i < kLayerRoleCount; ++i) redrawLayer(LayerRole(i));
}

// Decides whether a layer gets this controller as its drawing delegate. Content and selection give
// it up while strips draw for them, and a selection or highlight layer with nothing to show has
// none either.
bool BRChartSeriesDisplayController::layerDrawsItself(LayerRole role) const
{
    switch (role) {
    case LayerRole::Content:
        return !strips(role).container;
    case LayerRole::Selection:
        return !strips(role).container && !m_selections->empty();
    case LayerRole::Highlight:
        return m_highlightPoint.has_value();
    default:
        return true;
    }
}

void BRChartSeriesDisplayController::redrawLayer(LayerRole role)
{
    const LayerPtr& l = layer(role);
    if (!l) return;
    // The delegate is settled before the display is asked for. The request is made even when the
    // delegate is dropped, because the picture of a highlight or selection that is gone has to
    // disappear too.
    LayerDrawingDelegate* delegate = layerDrawsItself(role) ? this : nullptr;
    if (l->delegate() != delegate) l->setDelegate(delegate);
    l->setNeedsDisplay();
}

void BRChartSeriesDisplayController::redraw(std::initializer_list<LayerRole> roles)
{
    for (LayerRole role : roles) {
        const bool stripped = role == LayerRole::Content || role == LayerRole::Selection;
        // With strips in use this redraws all of them; otherwise it removes those left from a
        // higher zoom, and the layer then draws itself below.
        if (stripped) placeStrips(role, true);
        if (stripped && drawsInStrips()) continue;
        redrawLayer(role);
    }
    // The measurement lies over the selection and moves with it.
    if (std::find(roles.begin(), roles.end(), LayerRole::Selection) != roles.end()) redrawLayer(LayerRole::Measurement);
}

// ---- Sharing the horizontal axis ----

void BRChartSeriesDisplayController::setHorizontalAxisProvider(std::shared_ptr<BRChartSeriesDisplayController> provider)
{
    // Setting the same provider again must not enter this follower in its list a second time.
    if (provider == m_horizontalAxisProvider) return;
    if (m_horizontalAxisProvider) m_horizontalAxisProvider->removeFollower(this);
    // A follower shares ownership of its provider, while the provider knows its followers by plain
    // pointer, so the two do not keep each other alive. The old provider is told before the
    // pointer to it is replaced.
    m_horizontalAxisProvider = std::move(provider);
    if (m_horizontalAxisProvider) m_horizontalAxisProvider->addFollower(this);
}

void BRChartSeriesDisplayController::addFollower(BRChartSeriesDisplayController* follower)
{
    m_followers.push_back(follower);
}

void BRChartSeriesDisplayController::removeFollower(BRChartSeriesDisplayController* follower)
{
    std::erase(m_followers, follower);
}

void BRChartSeriesDisplayController::providerScrollOffsetDidChange()
{
    // Runs from the provider's setScrollOffset, so the provider is set here. This controller's own
    // m_scrollOffset stays as it is: scrollContent reads the new x through effectiveScrollOffset.
    if (!m_isVisible || !m_series->supportsZoom()) return;
    scrollContent();
    m_markerController->setScrollOffset(m_horizontalAxisProvider->scrollOffset());
}

const BRChartHorizontalAxis& BRChartSeriesDisplayController::effectiveHorizontalAxis() const
{
    return m_horizontalAxisProvider ? *m_horizontalAxisProvider->m_horizontalAxis : *m_horizontalAxis;
}

Point BRChartSeriesDisplayController::effectiveScrollOffset() const
{
    if (!m_horizontalAxisProvider) return m_scrollOffset;
    // Just the horizontal offset is shared; the vertical axis belongs to each controller, and so
    // does its offset.
    return {m_horizontalAxisProvider->scrollOffset().x, m_scrollOffset.y};
}

double BRChartSeriesDisplayController::effectiveHorizontalZoom() const
{
    // A series that cannot be zoomed counts as zoom 1 whatever the preferences say, which also
    // keeps it out of the strips and gives it no range to scroll.
    return m_series->supportsZoom() ? preferences()->horizontalZoom() : 1.0;
}

double BRChartSeriesDisplayController::horizontalAxisFactor() const
{
    if (!m_horizontalAxisProvider) return 1.0;
    const auto& providerSeries = m_horizontalAxisProvider->m_horizontalAxis->series();
    const double providerUnits = providerSeries ? providerSeries->totalUnits() : 0.0;
    // How much of the provider's axis this series takes up: 12 units beside a provider with 24
    // give 0.5, so the points are reduced for half the width.
    return m_series->totalUnits() / providerUnits;
}

// ---- Fitting ----

Rect BRChartSeriesDisplayController::plainFrameForFrameRect(const Rect& frame) const
{
    // Y grows upwards here, so the inset at the origin is at the bottom left and the content
    // spacings are at the top and the right. With a right spacing of 10 and a top spacing of 20, a
    // frame of 400 by 300 leaves 385 by 275, starting at (5, 5).
    Rect plain = frame.offsetBy(kFrameInset, kFrameInset);
    if (isPie()) {
        plain.size.width -= 2 * kFrameInset;
        plain.size.height -= 2 * kFrameInset;
    } else {
        plain.size.width -= preferences()->chartContentRightSpacing() + kFrameInset;
        plain.size.height -= preferences()->chartContentTopSpacing() + kFrameInset;
    }
    return plain;
}

double BRChartSeriesDisplayController::minimumFrameHeightForPlotHeight(double plotHeight, double width) const
{
    if (!isPie())
        return plotHeight + preferences()->chartContentTopSpacing() + kFrameInset + m_horizontalAxis->height();
    // The legend gets the room prepareVerticalAxisInFrame offers it.
    const double legendWidth = std::trunc((width - 2 * kFrameInset) * 0.5) - 5;
    // A pie needs room for the taller of plot and legend. In a width of 400 the legend gets
    // trunc(390 * 0.5) - 5 = 190; if its names need 160 there and the plot 120, the frame must be
    // 170 high.
    return std::max(plotHeight, m_verticalAxis->pieLegendHeightShowingNamesWhole(legendWidth)) + 2 * kFrameInset;
}

void BRChartSeriesDisplayController::prepareFitInFrame(const Rect& frame)
{
    const Rect plain = plainFrameForFrameRect(frame);
    // The range and the unit label of this series are set before the space reserves are measured,
    // so that the measuring meets the axes as they will be shown.
    m_verticalAxis->setMinMax(m_series, true);
    m_horizontalAxis->setMinMax(m_series);
    if (m_series) m_horizontalAxis->setUnitLabel(m_series->xUnitLabel());
    // Just the origins are set here. The sizes follow in prepareVerticalAxisInFrame and
    // fitInFrame, when the axis sizes are known.
    m_verticalAxisPositionRect.origin = plain.origin;
    m_horizontalAxisPositionRect.origin = plain.origin;
    m_contentRect.origin = plain.origin;
    if (isPie()) {
        m_verticalAxis->resetSpaceReserve();
        m_horizontalAxis->resetSpaceReserve();
    } else {
        m_verticalAxis->measureSpaceReserve();
        m_horizontalAxis->measureSpaceReserve();
    }
}

void BRChartSeriesDisplayController::resetHorizontalAxisHeight(double height)
{
    if (m_horizontalAxis->height() != height) m_horizontalAxis->setHeight(height);
}

void BRChartSeriesDisplayController::prepareVerticalAxisInFrame(const Rect& frame)
{
    const Rect plain = plainFrameForFrameRect(frame);
    Rect& rect = m_verticalAxisPositionRect;
    rect.size = plain.size;
    if (!isPie()) {
        // The bottom must hold the horizontal axis as well as what the vertical axis needs below
        // its lowest label. With 24 and 6, a plain height of 275 becomes 251 and the rect starts
        // 24 higher.
        const double bottom = std::max(m_verticalAxis->spaceReserveBottom(), m_horizontalAxis->height());
        rect.size.height -= bottom;
        // The origin is shifted, not set, so prepareFitInFrame has to reset it before this method
        // runs again; otherwise the axis would climb with each layout.
        rect.origin.y += bottom;
    }
    // The labels may take at most half the width less 5 pixels, which leaves the plot its share
    // however long they are.
    m_verticalAxis->buildLabelsForMaximumSize({std::trunc(rect.width() * 0.5) - 5, rect.height()});
}

void BRChartSeriesDisplayController::fitInFrame(const Rect& frame, double verticalAxisWidth, double topBarHeight)
{
    const Rect plain = plainFrameForFrameRect(frame);
    if (m_verticalAxis->width() != verticalAxisWidth) m_verticalAxis->setWidth(verticalAxisWidth);
    // Height and origin of this rect are kept from prepareVerticalAxisInFrame.
    m_verticalAxisPositionRect.size.width = verticalAxisWidth;

    if (isPie()) {
        // An empty rect gives the axis height 0 below, so the content of a pie reaches down to the
        // bottom of the plain frame.
        m_horizontalAxisPositionRect = Rect();
    } else {
        Rect& axis = m_horizontalAxisPositionRect;
        axis = Rect(plain.origin, {plain.width(), m_horizontalAxis->height()});
        // The axis starts after the vertical axis or after the room its own labels need on the
        // left, whichever is wider: 40 and 52 give 52.
        const double left = std::max(verticalAxisWidth, m_horizontalAxis->spaceReserveLeft());
        axis.origin.x += left;
        axis.size.width -= left;
        // The labels are laid out over the whole zoomed length, while m_horizontalAxisPositionRect
        // keeps the visible width that the scroll limits are reckoned from.
        Rect zoomed = axis;
        zoomed.size.width *= effectiveHorizontalZoom();
        m_horizontalAxis->buildLabelsForRect(zoomed);
    }

    const double axisHeight = m_horizontalAxisPositionRect.height();
    m_contentRect = Rect(plain.minX() + verticalAxisWidth, plain.minY() + axisHeight, plain.width() - verticalAxisWidth,
                         plain.height() - axisHeight);
    if (isPie()) {
        m_contentRect.origin.x += kFrameInset;
        m_contentRect.size.width -= kFrameInset;
    }
    m_topBarHeight = topBarHeight;
    // The points are not placed yet. That reads the effective horizontal axis, which may be the
    // provider's, so the provider has to be fitted before prepareFittedContent runs.
    m_fittedContentPending = true;
}

void BRChartSeriesDisplayController::prepareFittedContent()
{
    if (!m_fittedContentPending) return;
    // Cleared at once, so a further call without a new fitInFrame does no work.
    m_fittedContentPending = false;
    updateChartContent(preferences()->lineEpsilon(), 1.0, true);
}

// ---- Content ----

void BRChartSeriesDisplayController::updateChartContent(double epsilon, double zoomFactor, bool reducePoints)
{
    (void)zoomFactor;
    // Reduced before the drawer prepares the series, so that the points it lays out are those
    // chosen for this size and zoom.
    if (reducePoints) reduceLineSeriesWithEpsilon(epsilon);
    double width = m_contentRect.width();
    if (!isPie()) width *= effectiveHorizontalZoom();
    // The drawing starts at (0, 0) and is as wide as the zoomed content. The scroll offset is
    // added at drawing time, which is why a scroll does not need the points prepared again.
    const Rect drawing(0, 0, width, m_contentRect.height());
    m_dataDrawer->prepareDrawSeriesForAxis(*m_verticalAxis, effectiveHorizontalAxis(), drawing, drawing);
}

void BRChartSeriesDisplayController::reduceLineSeriesWithEpsilon(double epsilon)
{
    const BRChartDisplayType type = m_series->displayType();
    // Just lines and dots are thinned out; the other display types keep their points.
    if (type != BRChartDisplayTypeLine && type != BRChartDisplayTypeDots) return;
    // A height of 250 for values from 0 to 50 makes 5 pixels per unit.
    const double yPixelsPerUnit =
        m_verticalAxisPositionRect.height() / (m_verticalAxis->maxValue() - m_verticalAxis->minValue());
    // The width this series covers on the whole zoomed axis: 400 visible pixels at zoom 2 with a
    // factor of 0.5 make 400.
    const double xWidth = m_horizontalAxisPositionRect.width() * effectiveHorizontalZoom() * horizontalAxisFactor();
    m_series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yPixelsPerUnit, xWidth, epsilon);
    m_series->setNanPointsVisible(false);
}

// ---- Layers ----

Rect BRChartSeriesDisplayController::layerFrameFromPositionRect(const Rect& rect)
{
    // The layer starts at the parent's origin and reaches to the far corner of the rect, so a
    // place has the same coordinates in both. A rect at (45, 29) of 340 by 251 gives a layer of
    // 385 by 280.
    return Rect(0, 0, rect.minX() + rect.width(), rect.minY() + rect.height());
}

Rect BRChartSeriesDisplayController::contentLayerFrame() const
{
    Rect frame = layerFrameFromPositionRect(m_contentRect);
    // The layer covers the spacing above and to the right of the plot too, so that a dot or a
    // line's width at the edge is not cut off.
    frame.size.height += preferences()->chartContentTopSpacing();
    frame.size.width += preferences()->chartContentRightSpacing();
    return frame;
}

Rect BRChartSeriesDisplayController::verticalAxisLayerFrame() const
{
    Rect frame = layerFrameFromPositionRect(m_verticalAxisPositionRect);
    frame.size.height += preferences()->chartContentTopSpacing();
    return frame;
}

Rect BRChartSeriesDisplayController::horizontalAxisLayerFrame() const
{
    Rect frame = layerFrameFromPositionRect(m_horizontalAxisPositionRect);
    frame.size.width += preferences()->chartContentRightSpacing();
    return frame;
}

void BRChartSeriesDisplayController::makeLayers()
{
    for (int i = 0; i < kLayerRoleCount; ++i) {
        // Existing layers are kept, so the method can run on each layout and adds just what is
        // lacking, such as the measurement layer once there is a controller for it.
        if (m_layers[size_t(i)]) continue;
        if (LayerRole(i) == LayerRole::Measurement && !m_measurementController) continue;
        auto layer = Layer::layer();
        // A new layer has no picture yet. Forgetting the look last shown makes applyLayerFrames
        // find a difference and have it drawn.
        if (LayerRole(i) == LayerRole::VerticalAxis) m_verticalAxisShown.reset();
        if (LayerRole(i) == LayerRole::HorizontalAxis) m_horizontalAxisShown.reset();
        if (LayerRole(i) == LayerRole::Content) m_contentShown.reset();
        layer->setDelegate(layerDrawsItself(LayerRole(i)) ? this : nullptr);
        layer->setAnchorPoint({0, 0});
        layer->setZPosition(kLayerSpecs[i].z);
        layer->setNeedsDisplayOnBoundsChange(kLayerSpecs[i].redrawOnBoundsChange);
        if (m_parentLayer) addSublayerAndUpdateContentsScale(*m_parentLayer, layer);
        m_layers[size_t(i)] = std::move(layer);
    }
}

// Collects what the picture of the axis depends on, for comparison with the look last shown. If
// drawVerticalAxis comes to depend on something else, it must be added here, or the layer keeps an
// outdated picture.
BRChartSeriesDisplayController::VerticalAxisLook BRChartSeriesDisplayController::verticalAxisLook(const Rect& frame) const
{
    VerticalAxisLook look;
    look.size = frame.size;
    look.position = m_verticalAxisPositionRect;
    look.scrollY = m_scrollOffset.y;
    look.entries = m_verticalAxis->entries();
    look.minValue = m_verticalAxis->minValue();
    look.maxValue = m_verticalAxis->maxValue();
    look.valueOffset = m_verticalAxis->valueOffset();
    look.textSize = m_verticalAxis->textSize();
    look.series = m_series.get();
    look.colors.push_back(m_series->chartColor());
    // A missing series still gets an entry, so the colours keep their places and the comparison
    // notices when one comes or goes.
    for (const auto& sharing : m_series->axisPointsOf()) look.colors.push_back(sharing ? sharing->chartColor() : std::nullopt);
    look.unitLabel = m_verticalAxis->unitLabel();
    return look;
}

BRChartSeriesDisplayController::HorizontalAxisLook
BRChartSeriesDisplayController::horizontalAxisLook(const Rect& frame) const
{
    HorizontalAxisLook look;
    look.size = frame.size;
    look.position = m_horizontalAxisPositionRect;
    // Offset and zoom belong to the look, because the labels are drawn at their scrolled places in
    // a layer that itself stays put.
    look.offsetX = effectiveScrollOffset().x;
    look.zoom = effectiveHorizontalZoom();
    look.entries = m_horizontalAxis->entries();
    look.sectionEntries = m_horizontalAxis->sectionEntries();
    look.scrollerThumb = m_horizontalAxis->scrollerThumbRect();
    look.scrollerState = m_scrollerState;
    look.highlightSectionIndex = m_highlightSectionIndex;
    look.unitLabel = m_horizontalAxis->unitLabel();
    look.series = m_series.get();
    look.seriesGeneration = m_series->generation();
    return look;
}

BRChartSeriesDisplayController::ContentLook BRChartSeriesDisplayController::contentLook(const Rect& frame,
                                                                                        bool inFront) const
{
    ContentLook look;
    look.size = frame.size;
    look.content = m_contentRect;
    look.horizontalPosition = m_horizontalAxisPositionRect;
    look.offset = effectiveScrollOffset();
    look.zoom = effectiveHorizontalZoom();
    const BRChartHorizontalAxis& horizontal = effectiveHorizontalAxis();
    look.startValue = horizontal.startValue();
    look.endValue = horizontal.endValue();
    // The grid is drawn from the vertical axis layer's frame, set just before.
    look.axis = m_verticalAxisShown.value_or(VerticalAxisLook{});
    // The generations stand in for the points, which are not compared one by one. The series comes
    // first, then its sub series, with 0 for a missing one.
    look.generations.push_back(m_series->generation());
    for (const auto& sub : m_series->subSeries()) look.generations.push_back(sub ? sub->generation() : 0);
    look.colors = m_series->chartColors();
    look.drawData = m_series->drawData().get();
    look.displayType = int(m_series->displayType());
    look.selected = m_series->selected();
    look.inFront = inFront;
    look.stacked = m_series->stackedDisplay();
    look.doNotFill = m_series->doNotFill();
    look.average = m_series->displaysAverage();
    look.grid = preferences()->showGridLines();
    return look;
}

void BRChartSeriesDisplayController::setBoundsOfLayer(const LayerPtr& layer, const Rect& frame, bool redraw)
{
    if (!layer) return;
    // Written as negated comparisons so that a size that is not a number is caught along with zero
    // and negative ones. Such a layer leaves the tree and comes back at the next usable size.
    if (!(frame.width() > 0) || !(frame.height() > 0)) {
        layer->removeFromSuperlayer();
        return;
    }
    layer->setPosition(frame.origin);
    layer->setBounds(Rect(0, 0, frame.width(), frame.height()));
    // A layer outside the tree is drawn again on its return, even if the caller saw no change.
    if (redraw || !layer->superlayer()) layer->setNeedsDisplay();
    if (!layer->superlayer() && m_parentLayer) addSublayerAndUpdateContentsScale(*m_parentLayer, layer);
}

// Places the layers after a layout. The vertical axis comes before the content, whose look
// contains that of the axis, and the strips come last because they take their height from the
// layers' new bounds. Near the end the present offset is passed through the limits again: -400 on
// an axis that shrank from 400 to 300 at zoom 2 becomes -300.
void BRChartSeriesDisplayController::applyLayerFrames(bool inFront, const BRChartSeriesDisplayController* foreground)
{
    // willBeginLayerFrameUpdate
    clearHighlights(true);
    makeLayers();
    if (!m_markerController->hasParentLayer()) m_markerController->setParentLayer(m_parentLayer);

    const Rect content = contentLayerFrame();
    const Rect axisFrame = verticalAxisLayerFrame();
    VerticalAxisLook look = verticalAxisLook(axisFrame);
    // Compared before the new look is stored; the other way round it would never differ.
    const bool axisChanged = m_verticalAxisShown != look;
    setBoundsOfLayer(verticalAxisLayer(), axisFrame, axisChanged);
    m_verticalAxisShown = std::move(look);
    const Rect horizontalFrame = horizontalAxisLayerFrame();
    HorizontalAxisLook horizontal = horizontalAxisLook(horizontalFrame);
    setBoundsOfLayer(horizontalAxisLayer(), horizontalFrame, m_horizontalAxisShown != horizontal);
    m_horizontalAxisShown = std::move(horizontal);
    ContentLook drawn = contentLook(content, inFront);
    setBoundsOfLayer(contentLayer(), content, m_contentShown != drawn);
    m_contentShown = std::move(drawn);
    setBoundsOfLayer(highlightLayer(), content);
    setBoundsOfLayer(selectionLayer(), content);
    // The selections may have changed since the last placement (hosts fill the list directly).
    redrawLayer(LayerRole::Selection);
    // A measurement removed since the last placement leaves the tree with its layer.
    if (m_measurementController)
        setBoundsOfLayer(measurementLayer(), content);
    else if (measurementLayer())
        measurementLayer()->removeFromSuperlayer();
    setLayerVisibility(inFront, foreground);
    placeStrips(LayerRole::Content, true);
    placeStrips(LayerRole::Selection, true);

    // didEndLayerFrameUpdate
    setNewScrollOffset(m_scrollOffset, false);
    m_markerController->setContentOffset({m_contentRect.minX() + content.minX(), m_contentRect.minY() + content.minY()});
    // Markers are made just for the chart in front; the others get theirs in orderInAxes.
    if (inFront) {
        m_markerController->makeMarkersIfNecessary();
        m_markerController->updateFramesAndMakeVisible();
        m_markerController->orderInMarkers();
    }
}

void BRChartSeriesDisplayController::orderInAxes()
{
    setLayerVisibility(true, this);
    m_markerController->makeMarkersIfNecessary();
    m_markerController->updateFramesAndMakeVisible();
}

void BRChartSeriesDisplayController::orderOutAxesWithNewForegroundDisplayController(
    const BRChartSeriesDisplayController* foreground)
{
    // The new foreground is passed on because it may still use the horizontal axis of this
    // controller or of its provider, which must then stay visible.
    setLayerVisibility(false, foreground);
    m_markerController->orderOutMarkers();
}

void BRChartSeriesDisplayController::setLayerVisibility(bool inFront, const BRChartSeriesDisplayController* foreground)
{
    const BRChartSeriesDisplayController* provider = m_horizontalAxisProvider.get();
    if (inFront) {
        setOpacity(verticalAxisLayer(), 1);
        // A follower shows the provider's axis layer in place of its own, so that the two do not
        // lie on top of each other.
        if (provider) {
            setOpacity(horizontalAxisLayer(), 0);
            setOpacity(provider->horizontalAxisLayer(), 1);
        } else {
            setOpacity(horizontalAxisLayer(), 1);
        }
        setOpacity(contentLayer(), 1);
        if (contentLayer()) contentLayer()->setZPosition(kContentZInFront);
        setOpacity(selectionLayer(), 1);
        setOpacity(highlightLayer(), 1);
        setOpacity(measurementLayer(), 1);
        m_markerController->setIsInForeground(true);
        return;
    }
    const BRChartSeriesDisplayController* foregroundProvider =
        foreground ? foreground->m_horizontalAxisProvider.get() : nullptr;
    setOpacity(verticalAxisLayer(), 0);
    // If the chart now in front takes its horizontal axis from this controller, the axis stays
    // though the rest goes to the back.
    if (!(m_providesEffectiveHorizontalAxis && foregroundProvider == this)) setOpacity(horizontalAxisLayer(), 0);
    // The provider's axis is hidden unless the provider is in front itself or also serves the
    // chart in front.
    if (provider && provider != foreground && provider != foregroundProvider)
        setOpacity(provider->horizontalAxisLayer(), 0);
    // A pie vanishes when it goes to the back, while other content stays there, faint, for
    // comparison.
    if (isPie()) {
        setOpacity(contentLayer(), 0);
    } else if (contentLayer()) {
        contentLayer()->setOpacity(kBehindOpacity);
        contentLayer()->setZPosition(kContentZBehind);
    }
    setOpacity(selectionLayer(), 0);
    setOpacity(highlightLayer(), 0);
    setOpacity(measurementLayer(), 0);
    m_markerController->setIsInForeground(false);
}

std::optional<BasicAnimationPtr> BRChartSeriesDisplayController::actionForLayer(Layer& layer, const QString& key)
{
    // A null animation inside the optional means that the change takes effect at once; the nullopt
    // at the end leaves the choice to the layer. Without this, new contents would be animated in
    // on each redraw.
    if (key == LayerKeys::contents) return BasicAnimationPtr();
    // Strips follow the scroll offset at once.
    const Layer* parent = layer.superlayer();
    if (parent && (parent == m_strips[0].container.get() || parent == m_strips[1].container.get()))
        return BasicAnimationPtr();
    return std::nullopt;
}

// ---- Drawing ----

BRChartSeriesDisplayController::ContentGeometry BRChartSeriesDisplayController::contentLayerGeometryForLayer(
    const Layer& layer) const
{
    ContentGeometry geometry;
    geometry.clip = layer.bounds();
    // Shifted by half a pixel, as in the other drawing methods, so that content, highlight and
    // strips agree.
    Rect rect = layer.bounds().offsetBy(-0.5, -0.5).offsetBy(m_contentRect.minX(), m_contentRect.minY());
    const double zoom = effectiveHorizontalZoom();
    if (zoom != 1.0) rect.size.width *= zoom;
    geometry.rect = rect;
    // Where the zoomed drawing begins in the layer: with the content at 45 and an offset of -200
    // it is -155.5, left of the layer's edge.
    geometry.origin = {rect.minX() + effectiveScrollOffset().x, rect.minY() + m_scrollOffset.y};
    return geometry;
}

Rect BRChartSeriesDisplayController::verticalAxisFrameFromLayerBounds(const Rect& bounds) const
{
    return Rect(-0.5, m_verticalAxisPositionRect.minY() - 0.5, bounds.width(), m_verticalAxisPositionRect.height());
}

void BRChartSeriesDisplayController::drawLayer(Layer& layer, GraphicsContext& context)
{
    GraphicsStateSaver saver(context);
    for (int i = 0; i < 2; ++i) {
        // Strips have this controller as delegate too, so they are looked for first. Set 0 belongs
        // to the content and set 1 to the selection, as in stripContainer.
        for (const auto& [index, strip] : m_strips[size_t(i)].byIndex) {
            if (strip.get() != &layer) continue;
            drawStrip(layer, context, i == 0 ? BRChartDrawModeSeries : BRChartDrawModeSelection, index);
            return;
        }
    }
    if (&layer == verticalAxisLayer().get()) {
        const Rect axis = verticalAxisFrameFromLayerBounds(layer.bounds()).offsetBy(0, m_scrollOffset.y);
        m_verticalAxis->drawVerticalAxis(context, axis, layer.bounds().offsetBy(-0.5, 0.5));
    } else if (&layer == horizontalAxisLayer().get()) {
        const Point offset = effectiveScrollOffset();
        const Rect& position = m_horizontalAxisPositionRect;
        // The whole zoomed axis, most of which may lie outside the layer: from 45 with width 340,
        // zoom 2 and offset -200 it runs from -155 to 525, before the shift by half a pixel.
        const Rect axis = Rect(position.minX() + offset.x, 0, position.width() * effectiveHorizontalZoom(),
                               layer.bounds().height())
                              .offsetBy(-0.5, -0.5);
        m_horizontalAxis->drawHorizontalAxis(context, axis, layer.bounds(), position.offsetBy(-0.5, -0.5), offset.x,
                                             m_scrollerState, m_highlightSectionIndex);
    } else if (&layer == contentLayer().get()) {
        drawContentLayer(layer, context, BRChartDrawModeSeries);
    } else if (&layer == selectionLayer().get()) {
        drawContentLayer(layer, context, BRChartDrawModeSelection);
    } else if (&layer == highlightLayer().get()) {
        if (!m_highlightPoint || !m_highlightPoint->series) return;
        const BRChartPoint* point = m_highlightPoint->series->pointAtIndex(m_highlightPoint->pointIndex);
        // The highlight keeps an index, not the point, so the point may be gone by the time the
        // layer is drawn. The layer then stays empty.
        if (!point) return;
        const Point offset = effectiveScrollOffset();
        const Point origin{m_contentRect.minX() + offset.x - 0.5, m_contentRect.minY() + m_scrollOffset.y - 0.5};
        clipZoomedContent(context, layer);
        m_dataDrawer->drawHighlightForSeries(context, *m_series, {point}, m_highlightPoint->valueIndex, origin);
    } else if (&layer == measurementLayer().get()) {
        drawMeasurementLayer(layer, context);
    }
}

void BRChartSeriesDisplayController::clipZoomedContent(GraphicsContext& context, const Layer& layer) const
{
    // Unzoomed, nothing lies beyond the plot, and a clip would cut the dots at its edges.
    if (effectiveHorizontalZoom() == 1.0) return;
    const Rect bounds = layer.bounds();
    // Half a pixel wider on both sides, the same span that placeStrips gives the strip container.
    context.clipToRect(Rect(m_contentRect.minX() - 0.5, bounds.minY(), m_contentRect.width() + 1.0, bounds.height()));
}

void BRChartSeriesDisplayController::drawContentLayer(Layer& layer, GraphicsContext& context, BRChartDrawMode mode)
{
    // Zoomed, the strips inside the layer draw it.
    if (drawsInStrips()) return;
    const ContentGeometry geometry = contentLayerGeometryForLayer(layer);
    clipZoomedContent(context, layer);
    const bool seriesMode = mode == BRChartDrawModeSeries;
    // The grid is drawn first so that it lies under the series; the zero and average lines follow
    // the series and lie over it.
    if (seriesMode && preferences()->showGridLines() && !isPie()) {
        const Rect axisBounds = verticalAxisLayer() ? verticalAxisLayer()->bounds() : Rect();
        Rect grid = verticalAxisFrameFromLayerBounds(axisBounds);
        // The grid takes its height from the vertical axis, so that its lines meet the labels, and
        // its width from the content.
        grid.origin.x += m_contentRect.minX();
        grid.size.width = m_contentRect.width();
        m_verticalAxis->drawVerticalAxisGridInRect(context, grid, effectiveScrollOffset().x);
    }
    m_dataDrawer->drawSeries(context, *m_series, *m_verticalAxis, geometry.origin, geometry.clip, true, true, mode);
    if (seriesMode) drawEmptyStateText(context, *m_series, m_contentRect, *preferences());
    if (seriesMode && !isPie()) {
        m_dataDrawer->drawZeroLineForAxis(context, *m_verticalAxis, geometry.origin, geometry.clip, true);
        if (m_series->displaysAverage())
            m_dataDrawer->drawAverageLineForAxis(context, *m_verticalAxis, geometry.origin, geometry.clip);
    }
}

void BRChartSeriesDisplayController::drawMeasurementLayer(Layer& layer, GraphicsContext& context)
{
    if (!m_measurementController) return;
    const ContentGeometry geometry = contentLayerGeometryForLayer(layer);
    clipZoomedContent(context, layer);
    m_measurementController->drawInRect(context, geometry.rect, geometry.origin, geometry.clip);
}

// ---- Observation ----

void BRChartSeriesDisplayController::observeValueForKeyPath(const QString& keyPath, Object* object,
                                                            const ValueDictionary& change, const void* context)
{
    (void)object, (void)context;
    if (!m_isVisible) return;
    if (keyPath == kShowGridLines || keyPath == kDisplaysAverage) {
        redraw({LayerRole::Content});
    } else if (keyPath == kLineEpsilon) {
        updateChartContent(preferences()->lineEpsilon(), effectiveHorizontalZoom(), true);
        redraw({LayerRole::Content, LayerRole::Selection, LayerRole::Highlight});
    } else if (keyPath == kHorizontalZoom) {
        if (!m_series->supportsZoom()) return;
        const Value& old = change.value(kKeyValueChangeOldKey);
        // Without a number for the old zoom the chart counts as unzoomed before.
        const double oldZoom = old.isNumber() ? old.toDouble() : 1.0;
        const double zoom = preferences()->horizontalZoom();
        clearHighlights(false);
        // The order matters: the highlight goes while its place still holds, then labels and
        // points are laid out for the new zoom, then the offset is adjusted, and at last the
        // layers are drawn, since the strips are placed by that offset.
        updateHorizontalZoom(zoom);
        adjustScrollOffsetToNewZoom(zoom, oldZoom);
        redraw({LayerRole::Content, LayerRole::HorizontalAxis, LayerRole::Selection, LayerRole::Highlight});
    } else if (keyPath == kScrollOffsetFactor) {
        if (!m_series->supportsZoom()) return;
        // This is how synchronised charts move together: each one observing these preferences
        // turns the factor into its own offset, so 0.25 means -100 for a range of -400 and -200
        // for one of -800.
        setScrollOffsetByHorizontalScrollOffsetFactor(preferences()->horizontalScrollOffsetFactor());
        scrollContent();
        // A follower's own axis layer is hidden behind the provider's, so the provider redraws the
        // axis.
        if (!m_horizontalAxisProvider) redraw({LayerRole::HorizontalAxis});
        m_markerController->setScrollOffset(m_scrollOffset);
    }
}

// ---- Strips ----

bool BRChartSeriesDisplayController::drawsInStrips() const { return !isPie() && effectiveHorizontalZoom() > 1.0; }

const LayerPtr& BRChartSeriesDisplayController::stripContainer(LayerRole role) const
{
    return m_strips[role == LayerRole::Content ? 0 : 1].container;
}

void BRChartSeriesDisplayController::removeStrips(LayerRole role)
{
    Strips& set = strips(role);
    // Without a container there are no strips, so placeStrips can call this freely whenever strips
    // are not in use.
    if (!set.container) return;
    for (auto& [index, strip] : set.byIndex) strip->setDelegate(nullptr);
    set.byIndex.clear();
    set.drawnPhase.clear();
    set.drawnColumns.clear();
    set.container->removeFromSuperlayer();
    // The container must be gone before redrawLayer runs, because layerDrawsItself takes its
    // presence to mean that strips draw for the layer.
    set.container.reset();
    // The layer draws its content itself again (the selection layer only while there are selections).
    redrawLayer(role);
}

// Brings the strips in line with the offset. With redrawAll the picture itself has changed and all
// strips shown are drawn anew; without it this is a scroll, and strips move unless something below
// calls for a drawing.
void BRChartSeriesDisplayController::placeStrips(LayerRole role, bool redrawAll)
{
    const LayerPtr& owner = layer(role);
    if (!owner || !drawsInStrips()) {
        removeStrips(role);
        return;
    }
    Strips& set = strips(role);
    // Half a pixel more on both sides of the plot, matching the container's start at -0.5.
    const double width = m_contentRect.width() + 1.0;
    const double height = owner->bounds().height();
    if (!set.container) {
        set.container = Layer::layer();
        set.container->setAnchorPoint({0, 0});
        // Strips at the edges reach beyond the plot, and the container cuts them off there.
        set.container->setMasksToBounds(true);
        set.container->setActions({{LayerKeys::position, nullptr}, {LayerKeys::bounds, nullptr}});
        addSublayerAndUpdateContentsScale(*owner, set.container);
        // The strips hold the whole picture: the layer itself keeps no drawing of its own to
        // composite under them.
        owner->setDelegate(nullptr);
    }
    set.container->setPosition({m_contentRect.minX() - 0.5, 0});
    set.container->setBounds(Rect(0, 0, width, height));

    // Strip k shows [k w, (k + 1) w) of the zoomed drawing, whose start lies at the scroll offset.
    const double offset = effectiveScrollOffset().x;
    // If strips were 256 wide, an offset of -600 with a width of 401 would show 600 to 1001 of the
    // drawing: strips 2 and 3.
    const auto first = int64_t(std::floor(-offset / kStripWidth));
    const auto last = int64_t(std::floor((width - offset) / kStripWidth));
    for (auto it = set.byIndex.begin(); it != set.byIndex.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        // The delegate is cleared before the strip is dropped, so a strip still held elsewhere no
        // longer calls this controller. Its phase and columns go too, or a later strip with the
        // same index would take them for its own.
        it->second->setDelegate(nullptr);
        it->second->removeFromSuperlayer();
        set.drawnPhase.erase(it->first);
        set.drawnColumns.erase(it->first);
        it = set.byIndex.erase(it);
    }
    const Rect bounds(0, 0, kStripWidth, height);
    for (int64_t index = first; index <= last; ++index) {
        // An index not seen yet enters the map as a null pointer, which the test below turns into
        // a new strip.
        LayerPtr& strip = set.byIndex[index];
        bool redraw = redrawAll;
        if (!strip) {
            strip = Layer::layer();
            strip->setDelegate(this);
            strip->setAnchorPoint({0, 0});
            addSublayerAndUpdateContentsScale(*set.container, strip);
            redraw = true;
        }
        if (strip->bounds() != bounds) {
            strip->setBounds(bounds);
            redraw = true;
        }
        // On a whole device pixel; a strip whose content would fall elsewhere within its pixels
        // (a scroll by a fraction of a pixel) is drawn again.
        const double aligned = alignedStripStart(*owner, index);
        // The part of a pixel lost by aligning: at scale 2 a start of 10.3 is placed at 10.0 and
        // the phase is 0.3. A scroll by whole device pixels leaves the phase as it was, so the
        // strip just moves.
        const double phase = stripStart(index) - aligned;
        const auto drawn = set.drawnPhase.find(index);
        if (drawn == set.drawnPhase.end() || std::abs(drawn->second - phase) > 1e-6) redraw = true;
        set.drawnPhase[index] = phase;
        // Strip positions are relative to the container, whose own start is therefore taken off.
        const double left = aligned - (m_contentRect.minX() - 0.5);
        strip->setPosition({left, 0});
        // The columns of the strip the container shows, widened to whole device pixels and one more.
        const double scale = owner->contentsScale() > 0 ? owner->contentsScale() : 1.0;
        // With left at -100, a scale of 2, a container 401 wide and strips of 256, the columns
        // from 99.5 to 256 are shown.
        const double shownFrom = std::max(0.0, std::floor((-left) * scale - 1.0) / scale);
        const double shownTo = std::min(kStripWidth, std::ceil((width - left) * scale + 1.0) / scale);
        const auto columns = set.drawnColumns.find(index);
        // No entry in drawnColumns means that the strip was drawn whole. With an entry, a scroll
        // that uncovers columns left out before needs a new drawing.
        if (!redraw && columns != set.drawnColumns.end()
            && (shownFrom < columns->second.first || shownTo > columns->second.second))
            redraw = true;
        if (!redraw) continue;
        // When everything is redrawn, as during a zoom, just the visible columns are drawn to save
        // work. While scrolling a strip is drawn whole, so that the next steps can move it without
        // drawing again.
        if (redrawAll && (shownFrom > 0.0 || shownTo < kStripWidth))
            set.drawnColumns[index] = {shownFrom, shownTo};
        else
            set.drawnColumns.erase(index);
        strip->setNeedsDisplay();
    }
}

std::optional<Rect> BRChartSeriesDisplayController::drawnRectOfLayer(const Layer& layer)
{
    for (const Strips& set : m_strips) {
        for (const auto& [index, strip] : set.byIndex) {
            if (strip.get() != &layer) continue;
            const auto columns = set.drawnColumns.find(index);
            // No rect means no restriction: the strip is to be drawn in full. A layer that is not
            // a strip gets the same answer at the end.
            if (columns == set.drawnColumns.end()) return std::nullopt;
            const auto [from, to] = columns->second;
            return Rect(from, layer.bounds().minY(), to - from, layer.bounds().height());
        }
    }
    return std::nullopt;
}

double BRChartSeriesDisplayController::stripStart(int64_t index) const
{
    // In the owning layer's coordinates: with the content at 45, an offset of -600 and strips of
    // 256, strip 2 would start at 44.5 - 600 + 512 = -43.5.
    return m_contentRect.minX() - 0.5 + effectiveScrollOffset().x + double(index) * kStripWidth;
}

double BRChartSeriesDisplayController::alignedStripStart(const Layer& owner, int64_t index) const
{
    const double scale = owner.contentsScale() > 0 ? owner.contentsScale() : 1.0;
    // The small allowance keeps a start that is a whole pixel but for rounding on that pixel.
    return std::floor(stripStart(index) * scale + 1e-9) / scale;
}

void BRChartSeriesDisplayController::scrollContent()
{
    // Strips are placed without a full redraw, while an unstripped layer has to be drawn again, as
    // its offset is part of the picture. The same holds for the highlight and the measurement,
    // which have no strips.
    for (LayerRole role : {LayerRole::Content, LayerRole::Selection}) {
        if (drawsInStrips())
            placeStrips(role, false);
        else
            redrawLayer(role);
    }
    for (LayerRole role : {LayerRole::Highlight, LayerRole::Measurement}) redrawLayer(role);
}

void BRChartSeriesDisplayController::drawStrip(Layer& strip, GraphicsContext& context, BRChartDrawMode mode,
                                               int64_t index)
{
    // Drawn as the owning layer would draw it, moved so that the strip's place in that layer
    // comes to the strip's origin; the picture does not depend on the scroll offset. index only
    // names the strip: its place is where placeStrips put it.
    const double offset = effectiveScrollOffset().x;
    // The strip's position counts from the container, so the container's start is added to reach
    // the owning layer's coordinates, in which the content and the lines are drawn.
    const double stripX = m_contentRect.minX() - 0.5 + strip.position().x;
    context.translateCTM(-stripX, 0);
    const Rect clip(stripX, 0, kStripWidth, strip.bounds().height());
    // The same origin that contentLayerGeometryForLayer gives the owning layer, so strips and
    // whole layers draw alike and neighbouring strips join.
    const Point origin{m_contentRect.minX() - 0.5 + offset, m_contentRect.minY() - 0.5 + m_scrollOffset.y};
    const bool seriesMode = mode == BRChartDrawModeSeries;
    if (seriesMode && preferences()->showGridLines()) {
        // The grid across the whole strip, its dots where the grid of the whole plot has them.
        const Rect axisBounds = verticalAxisLayer() ? verticalAxisLayer()->bounds() : Rect();
        Rect grid = verticalAxisFrameFromLayerBounds(axisBounds);
        // Taken before grid.origin.x is changed below: the left edge that the grid of the whole
        // plot would have.
        const double plotLeft = std::trunc(grid.minX() + m_contentRect.minX());
        // Starts a full period of 6 before the strip and ends as far after it, so no gap shows at
        // a seam once the start is truncated.
        grid.origin.x = std::trunc(stripX) - 6.0;
        grid.size.width = kStripWidth + 12.0;
        // The distance from the strip's grid to the scrolled plot grid, within one period of 6. A
        // distance of -194 leaves -2, since fmod keeps the sign, and adding 6 makes it 4, so the
        // dots run on from strip to strip.
        double phase = std::fmod(plotLeft + offset - grid.minX(), 6.0);
        if (phase < 0) phase += 6.0;
        m_verticalAxis->drawVerticalAxisGridInRect(context, grid, phase);
    }
    m_dataDrawer->drawSeries(context, *m_series, *m_verticalAxis, origin, clip, true, true, mode);
    if (seriesMode) {
        // Drawn after the series, in the order of drawContentLayer, so that these lines lie over
        // it in strips as well.
        m_dataDrawer->drawZeroLineForAxis(context, *m_verticalAxis, origin, clip, true);
        if (m_series->displaysAverage()) m_dataDrawer->drawAverageLineForAxis(context, *m_verticalAxis, origin, clip);
    }
}
