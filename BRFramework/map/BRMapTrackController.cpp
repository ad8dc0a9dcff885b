/*
 * Shows one track on a map through three layers: line, decorations and selections. Coordinates are
 * first turned into scale-free unit points, which each frame multiplies by the map's scale and
 * offsets by its origin, marking on the way which points are far enough apart to be drawn. A pan
 * at unchanged scale just adds the step to the points and moves the layers; other frames project
 * anew, refit the layers and request drawing, which comes back through drawLayer. Preference
 * observers and the selection methods request drawing through redisplay, which refits the layers
 * if needed. Changed coordinates must pass through updateTrackExtents before the next frame,
 * because projection reads arrays that run parallel to the track.
 */
#include "BRFramework/map/BRMapTrackController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// These strings are the keys handed to addObserver and removeObserver on the preferences, so each
// has to match the name under which the preferences announce the change.
const QString kTrackThickness = QStringLiteral("trackThickness");
const QString kTrackAlpha = QStringLiteral("trackAlpha");
const QString kTrackBandThickness = QStringLiteral("trackBandThickness");
const QString kTrackDecorationStyle = QStringLiteral("trackDecorationStyle");
const QString kTrackDecorationOrientation = QStringLiteral("trackDecorationOrientation");
const QString kShowsDirectionMarkers = QStringLiteral("showsDirectionMarkers");
const QString kTrackDrawingStyle = QStringLiteral("trackDrawingStyle");
const QString kEffectiveTrackPointDensity = QStringLiteral("effectiveTrackPointDensity");

// Level passed to Color::shadow to derive the border from the fill, for the line and for
// selections alike.
constexpr double kBorderShadowLevel = 0.4;

} // namespace

// A null track becomes an empty one, so the other methods test for emptiness and not for null. The
// order matters: the extents and unit points come first, while m_markers is still null and is
// skipped, then the layers, then the drawer and markers that work on the same track. Observers
// come last because their reactions use all of these.
BRMapTrackController::BRMapTrackController(BRMapPreferencesPtr preferences, std::shared_ptr<BRMap> map,
                                           BRMapController* controller, BRMapTrackPtr track, LayerPtr parentLayer,
                                           BRMapTrackControllerSelectionDelegate* selectionDelegate,
                                           BRMapTrackControllerMarkerDelegate* markerDelegate,
                                           BRMapTrackControllerEditorDelegate* editorDelegate)
    : BRMapObject(std::move(preferences))
    , m_map(std::move(map))
    , m_controller(controller)
    , m_track(track ? std::move(track) : std::make_shared<BRMapTrack>())
    , m_parentLayer(std::move(parentLayer))
    , m_selectionDelegate(selectionDelegate)
    , m_editorDelegate(editorDelegate)
{
    updateTrackExtents();
    m_trackLayer = makeLayer(kLineZ);
    m_decorationLayer = makeLayer(kDecorationBelowZ);
    m_selectionLayer = makeLayer(kSelectionZ);
    updateDecorationLayers();
    m_drawer = std::make_unique<BRMapTrackDrawer>(this->preferences(), m_track);
    // The drawer gets the address of a member that projectTrack refills in place. The index list
    // can change from frame to frame without telling the drawer, as long as this member lives as
    // long as the drawer uses it.
    m_drawer->setVisibleIndexes(&m_visibleIndexes);
    m_markers = std::make_unique<BRMapTrackMarkerController>(this, m_track, this->preferences(), m_parentLayer,
                                                             markerDelegate);
    observeSettings();
}

// Gives null when there is no marker controller or when it is of another type. The marker methods
// below test for that and then return null or do nothing.
BRMapTrackMarkerController* BRMapTrackController::markerController() const
{
    return dynamic_cast<BRMapTrackMarkerController*>(m_markers.get());
}

BRMapTrackController::~BRMapTrackController() { prepareRemovalFromMap(); }

LayerPtr BRMapTrackController::makeLayer(double z)
{
    LayerPtr layer = Layer::layer();
    layer->setDelegate(this);
    // With the anchor at the corner, a layer's position names the place of its bounds' origin.
    // fitLayers and shiftForPan compute positions on that basis, so another anchor would displace
    // every layer.
    layer->setAnchorPoint({0, 0});
    layer->setZPosition(z);
    // Surfaces fitted to what they draw: a new extent or place takes effect at once (an animated
    // extent would be drawn at a size it passes and shown stretched over the new one).
    layer->setActions({{LayerKeys::contents, nullptr}, {LayerKeys::position, nullptr}, {LayerKeys::bounds, nullptr}});
    // Drawn at the screen's scale however late the track comes (a 2× screen would enlarge a 1× drawing).
    if (m_parentLayer) addSublayerAndUpdateContentsScale(*m_parentLayer, layer);
    return layer;
}

// Ties each preference to the least work that shows its change: opacity is set without drawing,
// the decoration settings redraw one layer, and widths redraw whatever the current detail shows.
// The reactions capture this, so they have to be unregistered before the controller goes away.
void BRMapTrackController::observeSettings()
{
    BRMapPreferences& settings = *preferences();
    const auto observe = [&](const QString& key, ObservingOptions options, std::function<void(const ValueDictionary&)> reaction) {
        // The observation is kept together with its key because removeObserver needs both.
        m_observations.emplace_back(key, settings.addObserver(
                                             [reaction = std::move(reaction)](const QString&, Object*,
                                                                              const ValueDictionary& change,
                                                                              const void*) { reaction(change); },
                                             key, options));
    };
    observe(kTrackThickness, ObservingOptionNew, [this](const ValueDictionary&) { fullLayerUpdate(); });
    observe(kTrackAlpha, ObservingOptionNew, [this](const ValueDictionary&) {
        const double alpha = preferences()->trackAlpha();
        for (const LayerPtr& layer : {m_trackLayer, m_decorationLayer, m_selectionLayer}) layer->setOpacity(alpha);
    });
    observe(kTrackBandThickness, ObservingOptionNew, [this](const ValueDictionary&) { fullLayerUpdate(); });
    observe(kTrackDecorationStyle, ObservingOptionNew, [this](const ValueDictionary&) {
        updateDecorationLayers();
        redisplay(m_decorationLayer);
    });
    observe(kTrackDecorationOrientation, ObservingOptionNew, [this](const ValueDictionary&) {
        const int style = preferences()->trackDecorationStyle();
        // The orientation redraws just these two styles; with another style the change waits
        // unseen until the style itself changes and redraws the layer.
        if (style == BRMapTrackDrawer::Band || style == BRMapTrackDrawer::Fur) redisplay(m_decorationLayer);
    });
    observe(kShowsDirectionMarkers, ObservingOptionNew, [this](const ValueDictionary&) {
        if (!m_markers) return;
        if (preferences()->showsDirectionMarkers()) m_markers->addDirectionMarkers(true);
        else m_markers->removeDirectionMarkers(true);
    });
    observe(kTrackDrawingStyle, ObservingOptionNew, [this](const ValueDictionary&) {
        redisplay(m_trackLayer);
        redisplay(m_selectionLayer);
        redisplay(m_decorationLayer);
    });
    observe(kEffectiveTrackPointDensity, ObservingOptionNew | ObservingOptionOld, [this](const ValueDictionary& change) {
        // Fewer points are dropped only when the density shrank; a missing old value says nothing.
        const Value& old = change.value(kKeyValueChangeOldKey);
        if (!old.isNumber()) return;
        // Both densities are compared as floats, so a difference too small for a float does not
        // cause a new projection. A larger density leaves the drawn points as they are until the
        // next full projection.
        if (float(old.toDouble()) > float(preferences()->effectiveTrackPointDensity())) redrawTrack();
    });
}

// Called by the destructor and possibly earlier by the owner, so it has to bear a second run: the
// observations are cleared after removal and are not removed twice. Layers lose their delegate
// before they leave the parent, since a layer still held elsewhere would otherwise call a
// destroyed controller to draw.
void BRMapTrackController::prepareRemovalFromMap()
{
    for (const auto& [key, observation] : m_observations) preferences()->removeObserver(observation.get(), key);
    m_observations.clear();
    for (const LayerPtr& layer : {m_trackLayer, m_decorationLayer, m_selectionLayer}) {
        if (!layer) continue;
        layer->setDelegate(nullptr);
        layer->removeFromSuperlayer();
    }
    if (m_markers) m_markers->prepareRemovalFromMap();
}

// ---- track data --------------------------------------------------------------------------------

BRMapCoordinatePtr BRMapTrackController::coordinateAtIndex(int64_t index) const
{
    if (index < 0 || index >= int64_t(m_track->size())) return nullptr;
    return (*m_track)[size_t(index)];
}

BRMapCoordinatePtr BRMapTrackController::lastCoordinate() const
{
    return m_track->empty() ? nullptr : m_track->back();
}

// Appends to the shared track and renews what is derived from it. Nothing is redrawn here; the new
// points appear with the next updateTrackInFrame or redrawTrack.
void BRMapTrackController::addCoordinatesToTrack(const std::vector<BRMapCoordinatePtr>& coordinates)
{
    m_track->insert(m_track->end(), coordinates.begin(), coordinates.end());
    updateTrackExtents();
}

void BRMapTrackController::replaceCoordinates(const std::vector<BRMapCoordinatePtr>& coordinates)
{
    // The existing track object is refilled, not exchanged, because the drawer and the marker
    // controller were given a pointer to that same object.
    m_track->assign(coordinates.begin(), coordinates.end());
    updateTrackExtents();
    // The arrows stood on the old coordinates: placed again along the new ones.
    if (m_markers) m_markers->updateAutomaticMarkers();
}

// The list is not read: the coordinates are objects shared with the track and count as already
// changed in place, so extents and unit points are computed again for the whole track.
void BRMapTrackController::updateCoordinates(const std::vector<BRMapCoordinatePtr>&) { updateTrackExtents(); }

// The one place that renews everything derived from the coordinates. The markers are told last,
// when the extents and unit points already match the new track.
void BRMapTrackController::updateTrackExtents()
{
    m_trackExtents = BRMapExtents::mapExtentsWithTrack(*m_track);
    // New coordinates bring their own flags: the drawer reads those until the next decimation.
    m_visibleIndexes.known = false;
    computeUnitPoints();
    if (m_markers) m_markers->trackCoordinatesDidChange();
}

// Does the costly part of the map projection once per change of the track, so that a frame needs
// just a multiplication and a subtraction per axis.
void BRMapTrackController::computeUnitPoints()
{
    // Both arrays must have as many entries as the track: projectTrack takes its count from the
    // track and indexes these without a check.
    const size_t n = m_track->size();
    m_unitX.resize(n);
    m_unitY.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // At scale 1 the map's transformation gives the unit world point; at any scale s it gives
        // exactly s times it (the scale is the last factor).
        const Point unit = m_map->latLngToPoint(*(*m_track)[i], 1.0);
        m_unitX[i] = unit.x;
        m_unitY[i] = unit.y;
    }
    m_projected = false; // the next frame projects and decimates from scratch
}

// Gives null unless the highlight lies wholly inside the track. The end index is inclusive, so in
// a track of 10 points 9 is the highest that passes.
BRMapExtentsPtr BRMapTrackController::highlightExtents() const
{
    if (m_highlightStart < 0 || m_highlightEnd >= int64_t(m_track->size()) || m_highlightStart > m_highlightEnd)
        return nullptr;
    return BRMapExtents::mapExtentsWithTrack(*m_track, size_t(m_highlightStart), size_t(m_highlightEnd));
}

// Walks back from the coordinate to the nearest earlier one, or gives null for the first
// coordinate and for one that is not in the track. Excluding equal coordinates steps over repeated
// points, which would give a marker no direction to take from its predecessor.
BRMapCoordinatePtr BRMapTrackController::previousCoordinateForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                         bool excludingEqualCoordinate,
                                                                         std::optional<size_t> position) const
{
    // The position is a hint that saves the linear search, and it counts only if that slot holds
    // this very object. It also settles which place is meant when the same object occurs twice,
    // where std::find would stop at the first.
    const bool known = position && *position < m_track->size() && (*m_track)[*position] == coordinate;
    const auto it =
        known ? m_track->begin() + ptrdiff_t(*position) : std::find(m_track->begin(), m_track->end(), coordinate);
    if (it == m_track->end()) return nullptr;
    // A reverse iterator made from it refers to the element before it, so the walk starts at the
    // predecessor, and for the first element it is at the end at once.
    for (auto back = std::make_reverse_iterator(it); back != m_track->rend(); ++back) {
        if (excludingEqualCoordinate && (*back)->isEqualToCoordinate(*coordinate, true)) continue;
        return *back;
    }
    return nullptr;
}

BRMapCoordinatePtr BRMapTrackController::nextCoordinateForCoordinate(const BRMapCoordinatePtr& coordinate) const
{
    const auto it = std::find(m_track->begin(), m_track->end(), coordinate);
    if (it == m_track->end() || it + 1 == m_track->end()) return nullptr;
    return *(it + 1);
}

// Without a colour of its own the track takes the preferences' colour when it is drawn. Selections
// have their own colour, so the line's layer is the one to redraw.
void BRMapTrackController::setTrackColor(std::optional<Color> color)
{
    if (color == m_trackColor) return;
    m_trackColor = std::move(color);
    redisplay(m_trackLayer);
}

// ---- layout and detail -------------------------------------------------------------------------

void BRMapTrackController::updateTrackInFrame(const Rect& frame, BRMapExtentsPtr frameExtents,
                                              bool updateVisibleCoordinatesOnly, bool zoomChanged)
{
    // The frame's origin is dropped: layers and projected points are in view coordinates, which
    // start at zero.
    m_frame = Rect({0, 0}, frame.size);
    m_frameExtents = std::move(frameExtents);
    updateTrackPoints(updateVisibleCoordinatesOnly, zoomChanged);
}

// Clearing m_projected makes shiftForPan refuse, so the update projects and decimates again even
// if the map has not moved.
void BRMapTrackController::redrawTrack()
{
    m_projected = false;
    updateTrackPoints(false, false);
}

// Chooses what to show by the size of the track on screen, from the full set down to a
// placeholder. Beyond zoom 15 everything is shown whatever the size. For a diagonal of 50 the
// result is line and placeholder, or the line alone in recorder mode; for 8 it is the placeholder
// alone, while recorder mode keeps the line.
int32_t BRMapTrackController::trackDetailsForDiagonal(double diagonal) const
{
    constexpr int32_t all = DetailLine | DetailMarkers | DetailSelection | DetailDecoration;
    if (diagonal > 100 || m_map->zoom() > 15) return all;
    if (diagonal > 70) return DetailLine | DetailSelection | DetailDecoration;
    const bool recorder = preferences()->recorderMode();
    if (diagonal > 10 && !recorder) return DetailLine | DetailPlaceholder;
    if (recorder) return DetailLine;
    return DetailPlaceholder;
}

// Runs one frame: chooses the detail, brings the points to the view, sets which layers show and
// requests drawing if the points were not merely shifted. The marker controller is told before the
// points change and again afterwards, so both calls have to stay around the projection.
void BRMapTrackController::updateTrackPoints(bool visibleCoordinatesOnly, bool zoomChanged)
{
    if (!m_trackExtents || m_track->empty()) return;
    if (m_markers) m_markers->willUpdateCoordinateMapping();
    const BRMapCoordinatePtr& sw = m_trackExtents->southWest();
    const BRMapCoordinatePtr& ne = m_trackExtents->northEast();
    sw->setMapPoint(m_map->devicePointForCoordinate(*sw));
    ne->setMapPoint(m_map->devicePointForCoordinate(*ne));
    m_trackExtents->setCenterMapPoint(m_map->devicePointForCoordinate(*m_trackExtents->center()));
    const Point a = sw->mapPoint(), b = ne->mapPoint();
    const int32_t previousDetails = m_currentTrackDetails;
    // Extents 60 points wide and 80 high give a diagonal of exactly 100, which is not above the
    // first threshold; up to zoom 15 such a track is shown without its markers.
    m_currentTrackDetails = trackDetailsForDiagonal(std::hypot(b.x - a.x, b.y - a.y));

    const bool lineShown = shouldDisplayTrackDetail(DetailLine);
    bool shifted = false;
    if (lineShown) {
        // Shifting reuses what is already drawn, so it is tried only when the zoom and the detail
        // are unchanged. A change of detail may show a layer that was not drawn before, which
        // needs the full update.
        shifted = !zoomChanged && !visibleCoordinatesOnly && previousDetails == m_currentTrackDetails && shiftForPan();
        // With visibleCoordinatesOnly the points get new places but keep the visibility flags and
        // index list of the last decimation.
        if (!shifted) projectTrack(!visibleCoordinatesOnly);
    } else {
        // With the line hidden no point counts as visible, and the empty index list is marked as
        // known so that it agrees with the flags. Clearing m_projected forces a real projection
        // when the line returns, since the view points were not kept up meanwhile.
        for (const BRMapCoordinatePtr& c : *m_track) c->setVisible(false);
        m_visibleIndexes.indexes.clear();
        m_visibleIndexes.known = true;
        m_projected = false;
    }
    m_trackLayer->setHidden(!lineShown);
    if (m_editing) {
        // While editing, the selection and decoration layers keep the hidden state they have, and
        // just the selection's point markers follow the map.
        if (m_markers) m_markers->updateSelectionPointMarkerLocations();
    } else {
        m_selectionLayer->setHidden(!shouldDisplayTrackDetail(DetailSelection));
        m_decorationLayer->setHidden(!shouldDisplayTrackDetail(DetailDecoration));
        if (m_markers)
            m_markers->didUpdateCoordinateMapping(zoomChanged, m_isFirstUpdate, !shouldDisplayTrackDetail(DetailMarkers),
                                                  shouldDisplayTrackDetail(DetailPlaceholder), true);
    }
    if (!shifted) {
        // Placing comes before the update because it resets the pan shift: the points were just
        // computed for the current origin, and drawing must not subtract an old shift from them.
        placeLayers();
        fullLayerUpdate();
    }
    m_isFirstUpdate = false;
}

void BRMapTrackController::projectTrack(bool decimate)
{
    // One pass over the arrays: each view point from one scale and origin, written into its
    // coordinate together with its visibility. The first point is visible and is the reference; a
    // later point is drawn when it lies more than the density from the reference, and then becomes
    // it. A track whose other points all fell within the density keeps its last point.
    const double scale = m_map->currentScale();
    const Point origin = m_map->pixelOrigin();
    const double height = m_map->pixelBounds().size.height;
    // Scale, origin and size are remembered as the basis of the current view points. shiftForPan
    // compares the map with them to decide whether adding an offset is enough.
    m_projectedScale = scale;
    m_projectedOrigin = origin;
    m_projectedSize = m_map->pixelBounds().size;
    m_projected = true;
    BRMapTrack& track = *m_track;
    const size_t n = track.size();
    if (n == 0) return;
    const double density = preferences()->maximumTrackPointDensity();
    const double* ux = m_unitX.data();
    const double* uy = m_unitY.data();
    const double originX = origin.x, originY = origin.y;
    BRMapCoordinatePtr* coordinates = track.data();
    // The coordinates are objects of their own: the writes wait on memory unless asked for ahead.
    constexpr size_t kPrefetchAhead = 8;
    // Guards the unsigned subtraction for short tracks and stops the prefetch at the end: with 20
    // points ahead is 12, so index 11 asks for the last coordinate, 19, and with 5 points nothing
    // is asked for.
    const size_t ahead = n > kPrefetchAhead ? n - kPrefetchAhead : 0;
    // The box of the points, for the layers' bounds.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    const auto grow = [&](double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    const auto keepBox = [&] { m_pointBox = minX <= maxX ? Rect(minX, minY, maxX - minX, maxY - minY) : Rect(); };
    if (!decimate) {
        for (size_t i = 0; i < n; ++i) {
            if (i < ahead) __builtin_prefetch(coordinates[i + kPrefetchAhead].get(), 1);
            // Pixel y runs downwards and view y upwards, hence the subtraction from the height.
            // With height 600, scaled y 250 and origin y 100 the view y is 600 - 150 = 450.
            const double x = ux[i] * scale - originX, y = height - (uy[i] * scale - originY);
            coordinates[i]->setMapPoint({x, y});
            grow(x, y);
        }
        keepBox();
        return;
    }
    // The squared distance decides, except within rounding of the squared density, where the
    // distance itself does as it always did (at the edges of that band both agree).
    const double limit = density * density, nearLimit = limit * 1e-9;
    const double nearBelow = limit - nearLimit, nearAbove = limit + nearLimit;
    double referenceX = ux[0] * scale - originX, referenceY = height - (uy[0] * scale - originY);
    coordinates[0]->setMapPoint({referenceX, referenceY});
    coordinates[0]->setVisible(true);
    grow(referenceX, referenceY);
    std::vector<uint32_t>& visibleIndexes = m_visibleIndexes.indexes;
    visibleIndexes.clear();
    // The first point is always in the list, so a track of a single point needs no special case
    // further down.
    visibleIndexes.push_back(0);
    bool anyLaterVisible = false;
    for (size_t i = 1; i < n; ++i) {
        if (i < ahead) __builtin_prefetch(coordinates[i + kPrefetchAhead].get(), 1);
        const double x = ux[i] * scale - originX, y = height - (uy[i] * scale - originY);
        BRMapCoordinate& c = *coordinates[i];
        c.setMapPoint({x, y});
        grow(x, y);
        const double dx = x - referenceX, dy = y - referenceY;
        const double squared = dx * dx + dy * dy;
        // Distance is measured from the last visible point, not from the previous one. With
        // density 5 and points at x = 0, 3, 6 and 10, the second is dropped at distance 3, the
        // third is kept at 6 and becomes the reference, and the fourth is dropped at 4 from it.
        bool visible = squared > limit;
        if (squared >= nearBelow && squared <= nearAbove) [[unlikely]]
            visible = std::sqrt(squared) > density;
        c.setVisible(visible);
        if (visible) {
            referenceX = x;
            referenceY = y;
            anyLaterVisible = true;
            visibleIndexes.push_back(uint32_t(i));
        }
    }
    if (n >= 2 && !anyLaterVisible) {
        coordinates[n - 1]->setVisible(true);
        visibleIndexes.push_back(uint32_t(n - 1));
    }
    // Set once the list is complete and agrees with the visible flags; updateTrackExtents clears
    // it as soon as the coordinates change.
    m_visibleIndexes.known = true;
    keepBox();
}

// Tries to serve a frame by moving the layers without drawing. It returns false before changing
// anything, so the caller can project in full instead. Visibility flags and indexes stay valid
// because a common offset leaves the distances between points unchanged.
bool BRMapTrackController::shiftForPan()
{
    if (!m_projected || m_map->currentScale() != m_projectedScale || m_map->pixelBounds().size != m_projectedSize)
        return false;
    const Point origin = m_map->pixelOrigin();
    // A pan moves view points against the origin (view y grows upwards, pixel y downwards).
    const double dx = m_projectedOrigin.x - origin.x, dy = origin.y - m_projectedOrigin.y;
    // Layers are moved by whole points only; a fractional step is left to a full projection, which
    // draws anew for the exact origin.
    if (dx != std::round(dx) || dy != std::round(dy)) return false;
    const Point shift{m_panShift.x + dx, m_panShift.y + dy};
    // The test is on the sum of all steps since the layers were last placed, not on this step
    // alone. The layers are drawn at most kPanMargin beyond the view, so a longer way would bring
    // undrawn parts of the track into sight.
    if (std::abs(shift.x) > kPanMargin || std::abs(shift.y) > kPanMargin) return false;
    if (dx != 0 || dy != 0) {
        // As in projectTrack: the coordinates are objects of their own, asked for ahead of the writes.
        constexpr size_t kPrefetchAhead = 8;
        BRMapCoordinatePtr* coordinates = m_track->data();
        const size_t n = m_track->size(), ahead = n > kPrefetchAhead ? n - kPrefetchAhead : 0;
        for (size_t i = 0; i < n; ++i) {
            if (i < ahead) __builtin_prefetch(coordinates[i + kPrefetchAhead].get(), 1);
            BRMapCoordinate& c = *coordinates[i];
            const Point p = c.mapPoint();
            c.setMapPoint({p.x + dx, p.y + dy});
        }
    }
    m_projectedOrigin = origin;
    m_pointBox = m_pointBox.isEmpty() ? m_pointBox : m_pointBox.offsetBy(dx, dy);
    m_panShift = shift;
    QuietTransaction quiet;
    // The layers share one bounds origin, even the selection layer when it has no size, so the
    // line layer's origin serves for all three positions.
    const Point placed = m_trackLayer->bounds().origin;
    for (const LayerPtr& layer : {m_trackLayer, m_decorationLayer, m_selectionLayer})
        layer->setPosition({placed.x + shift.x, placed.y + shift.y});
    return true;
}

// Puts the layers back at their unshifted place. The drawing made under the old shift no longer
// fits then, so callers follow it with fullLayerUpdate.
void BRMapTrackController::placeLayers()
{
    m_panShift = {};
    fitLayers();
}

// Tells how far strokes may extend from the projected points, so that fitted bounds do not cut
// them off. It reads the drawer, which must therefore exist. For a thickness of 6 the line needs
// 5, half of the 10 wide border; the widest of the three reaches counts, plus one point.
double BRMapTrackController::drawnReach() const
{
    const BRMapPreferences& settings = *preferences();
    const double thickness = settings.trackThickness();
    // A selection's border is the widest stroke on the line: trackThickness + 4.
    const double line = thickness / 2 + 2;
    // Bands (the secondary one is drawn in any style) on either side.
    const double band = std::abs(m_drawer->bandOffset(0)) + settings.trackBandThickness() / 2;
    // A bar of fur reaches from the segment's middle out to its length along the normal, and along
    // the segment no further than the segment's ends.
    const double fur = settings.trackDecorationStyle() != BRMapTrackDrawer::Fur
                           ? 0
                           : std::max({settings.trackDecorationFurMaximumLength(), settings.trackDecorationFurMinimumLength(),
                                       thickness / 2 + settings.trackDecorationSpacing()});
    return std::max({line, band, fur}) + 1;
}

// Bounds just large enough for the drawn track, and never beyond the view with its pan margin,
// which keeps the layers' surfaces small for a short track. While editing, or without a valid
// projection, the point box cannot be relied on and the whole area is used.
Rect BRMapTrackController::fittedLayerBounds() const
{
    const Rect view(-kPanMargin, -kPanMargin, m_frame.width() + 2 * kPanMargin, m_frame.height() + 2 * kPanMargin);
    if (m_editing || !m_projected) return view;
    // In whole points, so that the layers' pixels lie on the view's at any scale.
    const double reach = drawnReach();
    // The point box has moved with the pan while layer coordinates have not, so the shift is taken
    // out again. A left edge at 20 with a shift of 5 and a reach of 3.5 gives 11.5, rounded
    // outwards to 11.
    const double x0 = std::floor(m_pointBox.minX() - m_panShift.x - reach);
    const double y0 = std::floor(m_pointBox.minY() - m_panShift.y - reach);
    const double x1 = std::ceil(m_pointBox.maxX() - m_panShift.x + reach);
    const double y1 = std::ceil(m_pointBox.maxY() - m_panShift.y + reach);
    const Rect fitted = Rect(x0, y0, x1 - x0, y1 - y0).intersection(view);
    // A track wholly outside the area gets bounds without size but with a defined origin, which
    // the position is computed from.
    return fitted.isEmpty() ? Rect(view.origin, Size{0, 0}) : fitted;
}

void BRMapTrackController::fitLayers()
{
    // Layer coordinates are the map view's: the layer's anchor (its bounds' origin) sits at that
    // point of the parent, moved by the pan shift.
    const Rect bounds = fittedLayerBounds();
    const Point position{bounds.origin.x + m_panShift.x, bounds.origin.y + m_panShift.y};
    for (const LayerPtr& layer : {m_trackLayer, m_decorationLayer, m_selectionLayer}) {
        layer->setBounds(bounds);
        layer->setPosition(position);
    }
    // Has to follow the loop, which has just given the selection layer the full bounds even if
    // there are no selections.
    sizeSelectionLayer();
}

// Without selections the layer shrinks to nothing but keeps the common origin. It has to run
// whenever m_selections changes between empty and filled, or a first selection would be drawn into
// a layer without size.
void BRMapTrackController::sizeSelectionLayer()
{
    const Rect frame = m_trackLayer->bounds();
    const Rect bounds = m_selections.empty() ? Rect(frame.origin, Size{0, 0}) : frame;
    if (m_selectionLayer->bounds() == bounds) return;
    QuietTransaction quiet;
    m_selectionLayer->setBounds(bounds);
}

void BRMapTrackController::willSwitchToPerformanceMode(int mode, int fromMode)
{
    if (m_markers) {
        // Direction markers go when mode 2 begins and are placed again on the way from 2 to 0.
        // Passing from 2 to another mode does not bring them back.
        if (mode == 2) m_markers->removeDirectionMarkers(false);
        else if (mode == 0 && fromMode == 2) m_markers->updateAutomaticMarkers();
    }
    // The end of a pan: the layers go back to their place with the whole margin around the view.
    if (mode == 0 && (m_panShift.x != 0 || m_panShift.y != 0)) {
        placeLayers();
        fullLayerUpdate();
    }
}

// The common way to request drawing: it counts the request for its layer, refits the bounds of all
// layers if the reach has changed, and marks the one layer. Refitting keeps the pan shift, so it
// also works in the middle of a pan.
void BRMapTrackController::redisplay(const LayerPtr& layer)
{
    if (layer == m_trackLayer) ++m_redisplayCounts.track;
    else if (layer == m_decorationLayer) ++m_redisplayCounts.decoration;
    else if (layer == m_selectionLayer) ++m_redisplayCounts.selection;
    // What is drawn may reach further than before (a new width or setting): bounds fitted again.
    if (fittedLayerBounds() != m_trackLayer->bounds()) fitLayers();
    layer->setNeedsDisplay();
}

// Leaves out layers that the current detail hides. While editing, just the line is redrawn.
void BRMapTrackController::fullLayerUpdate()
{
    if (shouldDisplayTrackDetail(DetailLine)) redisplay(m_trackLayer);
    if (!m_editing && shouldDisplayTrackDetail(DetailSelection)) redisplay(m_selectionLayer);
    if (!m_editing && shouldDisplayTrackDetail(DetailDecoration)) redisplay(m_decorationLayer);
}

// Overrides the hidden state for the moment only: the next updateTrackPoints sets the line layer's
// state from the detail again, and outside editing that of the other two as well.
void BRMapTrackController::setVisible(bool visible)
{
    for (const LayerPtr& layer : {m_trackLayer, m_decorationLayer, m_selectionLayer}) layer->setHidden(!visible);
}

// Decorations of the OnTrack style lie above the line and the other styles beneath it. This sets
// the stacking alone; the observer requests the drawing separately.
void BRMapTrackController::updateDecorationLayers()
{
    const bool onTrack = preferences()->trackDecorationStyle() == BRMapTrackDrawer::OnTrack;
    m_decorationLayer->setZPosition(onTrack ? kDecorationAboveZ : kDecorationBelowZ);
}

// ---- highlights --------------------------------------------------------------------------------

void BRMapTrackController::setHighlightCoordinate(const BRMapCoordinatePtr& coordinate,
                                                  const BRMapCoordinatePtr& previous, bool showMetrics)
{
    if (!m_markers) return;
    // Metrics need a previous coordinate as well as the caller's wish and the preference. If one
    // is lacking, the previous coordinate is withheld too and the marker controller gets the plain
    // position.
    const bool withMetrics = previous && showMetrics && preferences()->supportsPointInfo();
    m_markers->updateHoverCoordinate(coordinate, withMetrics ? previous : nullptr, withMetrics);
}

// The indexes are stored unchecked, since the track may change length afterwards; highlightExtents
// and drawLayer each test them against the track at the time of use.
void BRMapTrackController::highlightTrackFromIndex(int64_t startIndex, int64_t endIndex)
{
    m_highlightStart = startIndex;
    m_highlightEnd = endIndex;
    fullLayerUpdate();
}

void BRMapTrackController::removeTrackHighlights() { highlightTrackFromIndex(kNotFound, kNotFound); }

// ---- selections --------------------------------------------------------------------------------

BRMapTrackSelectionPtr BRMapTrackController::addSelectionWithStartIndex(int64_t startIndex, int64_t endIndex)
{
    BRMapTrackSelectionPtr selection = BRMapTrackSelection::mapTrackSelectionWithStartIndex(startIndex, endIndex);
    m_selections.push_back(selection);
    // The layer needs its size before drawing is requested, because it has none while there are no
    // selections.
    sizeSelectionLayer();
    if (m_markers) m_markers->addSelection(selection, shouldDisplayTrackDetail(DetailSelection));
    // A selection of a single point has no stretch of line to draw, so it is left to the markers.
    // The delegate hears last, when list and markers already hold the selection.
    if (startIndex != endIndex) redisplay(m_selectionLayer);
    if (m_selectionDelegate) m_selectionDelegate->trackControllerDidAddSelection(*this, selection);
    return selection;
}

void BRMapTrackController::removeSelection(const BRMapTrackSelectionPtr& selection)
{
    // The delegate is told first, while the selection is still in the list and its markers still
    // exist.
    if (m_selectionDelegate) m_selectionDelegate->trackControllerWillRemoveSelection(*this, selection);
    if (m_markers) m_markers->removeSelection(selection);
    std::erase(m_selections, selection);
    sizeSelectionLayer();
    redisplay(m_selectionLayer);
}

void BRMapTrackController::removeAllSelections()
{
    if (m_selectionDelegate) {
        // The delegate gets a copy, so changes it makes to the selections during the call do not
        // disturb the list it is reading.
        const std::vector<BRMapTrackSelectionPtr> copy = m_selections;
        m_selectionDelegate->trackControllerWillRemoveSelections(*this, copy);
    }
    if (m_markers) m_markers->removeAllSelections();
    m_selections.clear();
    sizeSelectionLayer();
    redisplay(m_selectionLayer);
}

void BRMapTrackController::updateSelection(const BRMapTrackSelectionPtr& selection, int64_t startIndex,
                                           int64_t endIndex)
{
    // When the selection reports no change, the markers, the layer and the delegate are left
    // alone, which spares a redraw for repeated equal values.
    if (!selection->updateStartIndex(startIndex, endIndex)) return;
    if (m_markers) m_markers->selectionDidChange(selection);
    redisplay(m_selectionLayer);
    if (m_selectionDelegate) m_selectionDelegate->trackControllerDidUpdateSelection(*this, selection);
}

void BRMapTrackController::updateSelectionDraggedToIndex(const BRMapTrackSelectionPtr& selection, int64_t index)
{
    // Dragging calls this for one index after another; a false result means there is nothing new
    // to show.
    if (!selection->draggedToIndex(index)) return;
    if (m_markers) m_markers->selectionDidChange(selection);
    redisplay(m_selectionLayer);
    if (m_selectionDelegate) m_selectionDelegate->trackControllerDidUpdateSelection(*this, selection);
}

void BRMapTrackController::updateSelectionWithId(const std::shared_ptr<const void>& identifier, int64_t startIndex,
                                                 int64_t endIndex)
{
    if (BRMapTrackSelectionPtr selection = selectionByIdentifier(identifier)) {
        updateSelection(selection, startIndex, endIndex);
        return;
    }
    // The delegate hears of the new selection before it carries the identifier.
    addSelectionWithStartIndex(startIndex, endIndex)->setIdentifier(identifier);
}

// At most one selection is removed per identifier given, the first that carries it.
void BRMapTrackController::removeAllSelectionsWithIds(const std::vector<std::shared_ptr<const void>>& identifiers)
{
    for (const std::shared_ptr<const void>& identifier : identifiers)
        if (BRMapTrackSelectionPtr selection = selectionByIdentifier(identifier)) removeSelection(selection);
}

// Identifiers are matched by address, not by content, so the caller must pass the same object
// again. The first match wins.
BRMapTrackSelectionPtr BRMapTrackController::selectionByIdentifier(const std::shared_ptr<const void>& identifier) const
{
    for (const BRMapTrackSelectionPtr& selection : m_selections)
        if (selection->identifier() == identifier) return selection;
    return nullptr;
}

// Both ends are inclusive and are cut to the track: with 10 points a selection from 7 to 12 gives
// the coordinates 7, 8 and 9. An empty track gives an empty list.
std::vector<BRMapCoordinatePtr> BRMapTrackController::coordinatesForSelection(const BRMapTrackSelection& selection,
                                                                              bool ordered) const
{
    int64_t first = selection.startIndex(), last = selection.endIndex();
    // A selection dragged backwards has its start after its end. Without ordered it stays that way
    // and the loop yields nothing.
    if (ordered && first > last) std::swap(first, last);
    const int64_t count = int64_t(m_track->size());
    std::vector<BRMapCoordinatePtr> coordinates;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, count - 1);
    for (int64_t i = first; i <= last; ++i) coordinates.push_back((*m_track)[size_t(i)]);
    return coordinates;
}

void BRMapTrackController::startDraggingSelection(const BRMapTrackSelectionPtr& selection)
{
    m_draggedSelection = selection;
    if (m_selectionDelegate) m_selectionDelegate->trackControllerStartedDraggingSelection(*this, selection);
}

void BRMapTrackController::endDraggingSelection()
{
    m_draggedSelection.reset();
    if (m_selectionDelegate) m_selectionDelegate->trackControllerDidEndDraggingSelection(*this);
}

// Highlights one selection's ends and resets the rest, so a selection that is not in the list
// clears the highlights of all. Markers are refreshed just where a flag really changed, which
// keeps repeated calls during pointer movement cheap.
void BRMapTrackController::updateSelectionHighlightsForSelection(const BRMapTrackSelectionPtr& selection,
                                                                 int64_t index)
{
    for (const BRMapTrackSelectionPtr& each : m_selections) {
        const bool wasStart = each->startHighlit(), wasEnd = each->endHighlit();
        if (each == selection) each->setHighlights(index);
        else each->resetHighlights();
        if (m_markers && (wasStart != each->startHighlit() || wasEnd != each->endHighlit())) m_markers->selectionDidChange(each);
    }
}

// ---- markers along the track -------------------------------------------------------------------

std::shared_ptr<BRMapMultilineMetricMarker>
BRMapTrackController::addMultilineMetricMarkerAtCoordinate(const BRMapCoordinatePtr& coordinate, double zOffset,
                                                           std::optional<size_t> position)
{
    BRMapTrackMarkerController* markers = markerController();
    if (!markers) return nullptr;
    // Equal coordinates are skipped so that the marker gets a predecessor at a different place; it
    // may be null for the first coordinate.
    return markers->addMultilineMetricMarker(coordinate, previousCoordinateForCoordinate(coordinate, true, position),
                                             zOffset);
}

std::shared_ptr<BRMapPagingMultilineMetricMarker>
BRMapTrackController::addPagingMultilineMetricMarkerAtCoordinate(const BRMapCoordinatePtr& coordinate, double zOffset,
                                                                 std::optional<size_t> position)
{
    BRMapTrackMarkerController* markers = markerController();
    if (!markers) return nullptr;
    return markers->addPagingMultilineMetricMarker(
        coordinate, previousCoordinateForCoordinate(coordinate, true, position), zOffset);
}

std::shared_ptr<BRMapPointHighlightMarker> BRMapTrackController::addHighlightMarkerForCoordinate(
    const BRMapCoordinatePtr& coordinate, const QString& text, const Color& color)
{
    BRMapTrackMarkerController* markers = markerController();
    if (!markers) return nullptr;
    return markers->addHighlightMarker(coordinate, previousCoordinateForCoordinate(coordinate, true), text, color);
}

std::shared_ptr<BRMapStarMarker> BRMapTrackController::addStarMarkerForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                                  const Color& color)
{
    BRMapTrackMarkerController* markers = markerController();
    return markers ? markers->addStarMarker(coordinate, color) : nullptr;
}

std::shared_ptr<BRMapTrackAnnotationMarker> BRMapTrackController::addAnnotationMarkerAtCoordinate(
    const BRMapCoordinatePtr& coordinate, const QString& label, const Color& color)
{
    BRMapTrackMarkerController* markers = markerController();
    if (!markers) return nullptr;
    BRMapCoordinatePtr previous = previousCoordinateForCoordinate(coordinate, true);
    // The first coordinate has no predecessor, so the marker takes its line from the next one and
    // is flipped, as that neighbour lies on the other side. In a track of one point both are
    // missing, and the marker is created with null.
    const bool fromNext = !previous;
    if (fromNext) previous = nextCoordinateForCoordinate(coordinate);
    auto marker = markers->addAnnotationMarker(coordinate, previous, label, color);
    marker->setOrientationFlipped(fromNext);
    return marker;
}

// Removal takes two steps: the markers are concealed within a timed transaction, and its
// completion takes them away for good. Removing them at once would cut the animation off.
void BRMapTrackController::removeMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers)
{
    if (!markerController() || markers.empty()) return;
    Transaction::begin();
    Transaction::setAnimationDuration(BRMapTrackMarkerController::kRemovalDuration);
    // The completion may run after this controller is gone, so it tests m_alive through a weak
    // pointer before it touches this. The marker list is captured by value and keeps the markers
    // alive until then.
    Transaction::setCompletionBlock([weak = std::weak_ptr<int>(m_alive), this, markers] {
        if (weak.expired()) return;
        if (BRMapTrackMarkerController* controller = markerController()) controller->removeMarkers(markers);
    });
    markerController()->concealMarkers(markers);
    Transaction::commit();
}

void BRMapTrackController::revealMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers)
{
    if (BRMapTrackMarkerController* controller = markerController()) controller->revealMarkers(markers);
}

// ---- drawing -----------------------------------------------------------------------------------

void BRMapTrackController::drawLayer(Layer& layer, GraphicsContext& context)
{
    if (m_track->empty()) return;
    // Drawn in map-view coordinates wherever a pan has moved the layer since.
    context.translateCTM(-m_panShift.x, -m_panShift.y);
    const Rect rect = layer.bounds().offsetBy(m_panShift.x, m_panShift.y);
    const BRMapPreferences& settings = *preferences();
    const long last = long(m_track->size()) - 1;
    // An end that was not given falls back to the track's own end, so without a highlight the
    // whole track is drawn in full colour.
    long hs = m_highlightStart == kNotFound ? 0 : long(m_highlightStart);
    long he = m_highlightEnd == kNotFound ? last : long(m_highlightEnd);
    // A highlight that does not lie in the track draws as none would (its indexes are not read).
    if (hs < 0 || he > last || hs > he) {
        hs = 0;
        he = last;
    }
    if (&layer == m_trackLayer.get()) {
        const Color colour = m_trackColor.value_or(settings.trackColor());
        const Color border = colour.shadow(kBorderShadowLevel);
        const double width = settings.trackThickness();
        // With a highlight from 3 to 6 in a track of 10 points, 0 to 3 and 6 to 9 are drawn
        // desaturated. The pieces share their end points so that no gap opens, and the highlighted
        // one comes last to lie on top at the joints.
        if (hs > 0) m_drawer->drawTrackInRect(context, rect, 0, hs, desaturatedColor(colour), desaturatedColor(border), width, false);
        if (he < last) m_drawer->drawTrackInRect(context, rect, he, last, desaturatedColor(colour), desaturatedColor(border), width, false);
        m_drawer->drawTrackInRect(context, rect, hs, he, colour, border, width, false);
    } else if (&layer == m_selectionLayer.get()) {
        const Color colour = settings.trackSelectionColor();
        const Color border = colour.shadow(kBorderShadowLevel);
        for (const BRMapTrackSelectionPtr& selection : m_selections) {
            const int64_t low = std::min(selection->startIndex(), selection->endIndex());
            const int64_t high = std::max(selection->startIndex(), selection->endIndex());
            // Start and end may be in either order, so they are sorted first. A selection that
            // reaches outside the current track is skipped whole and not cut, which keeps the
            // drawer from reading past the coordinates.
            if (low >= 0 && high <= last) m_drawer->drawTrackSelectionInRect(context, rect, low, high, colour, border);
        }
    } else if (&layer == m_decorationLayer.get()) {
        // The negative inset widens the clip beyond the layer's rectangle, so decorations that
        // begin just outside it are still considered.
        const Rect clip = rect.insetBy(-kFurClipOutset, -kFurClipOutset);
        m_drawer->drawDecorationsInRect(context, rect, false, clip, hs, he);
    }
}
