/*
 * Keeps the visible window of a square Mercator world as a zoom and a pixel rectangle, and turns
 * requests to centre, fit, pan or zoom into changes of these two. After construction the zoom
 * changes in setZoom and the origin in setPixelBounds, which clamps it to the world's edge,
 * refreshes the tiles and tells the delegate. The origin counts pixels of the current zoom, so a
 * move sets the zoom first and the origin second. Animations write through AnimationTarget into
 * the same methods, and afterAnimationStep then ends them or starts the next autozoom step. Zoom,
 * fit and pan share the slot m_valueAnimation, while the fade of the autozoom delta has its own.
 */
#include "BRFramework/map/BRMap.h"

#include "BRFramework/BRGeometry.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "platform/foundation/values/PropertyTable.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;

namespace {

constexpr double kScreenTileSize = BRMapTileCache::kScreenTileSize;
constexpr double kDefaultAnimationDuration = 0.35;
// One autozoom step adds the delta to the zoom in this many seconds, so a delta of 0.3 zooms by
// 0.3 / 0.15 = 2 levels per second.
constexpr double kAutozoomStepDuration = 0.15;
constexpr double kAutozoomStopDuration = 0.5;
constexpr double kAutozoomDeltaLimit = 0.35;
// Fits farther away than this fly out to a zoom showing both places.
constexpr double kPulloutDistanceMetres = 20000.0;
// Pixels left free beyond the extents when panToExtents brings them into view.
constexpr double kPanMargin = 20.0;
// Width in pixels of the strip along the view's edges where ensureCoordinateVisible still counts a
// point as hidden.
constexpr double kVisibleInset = 10.0;

double easeInOutCubicUnit(double t) { return BREaseInOutCubic(t, 0.0, 1.0, 1.0); }

} // namespace

// What the map's animations write into and report to. It holds the map by a plain pointer that the
// map clears when it goes, so a running animation never keeps the map alive nor reaches a dead one.
class BRMap::AnimationTarget : public platform::Object, public BRValueAnimationDelegate {
public:
    explicit AnimationTarget(BRMap* map) : map(map) {}

    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable()
    {
        using T = AnimationTarget;
        // The names are the key paths that offsetByPixel, zoomTo and animateAutozoomDeltaTo hand
        // to their animations; renaming one here alone would break the link to the setter.
        static const platform::PropertyTable table = platform::PropertyTable(Object::staticPropertyTable())
                                                         .property("pixelOrigin", &T::pixelOrigin, &T::setPixelOrigin)
                                                         .property("zoomToNewValue", &T::zoom, &T::setZoomToNewValue)
                                                         .property("autozoomDelta", &T::autozoomDelta, &T::setAutozoomDelta);
        return table;
    }

    Value pixelOrigin() const { return map ? BRValueAnimation::pointValue(map->pixelOrigin()) : Value(); }
    void setPixelOrigin(Value value)
    {
        const auto point = BRValueAnimation::pointFromValue(value);
        if (!map || !point || !map->m_valueAnimation) return;
        // Held by a local pointer because the move calls the delegate, which may stop or replace
        // the animation. For the same reason the map is tested again before the step is finished:
        // the delegate may have released it.
        const auto animation = map->m_valueAnimation;
        map->setPixelOrigin(*point);
        if (map) map->afterAnimationStep(*animation);
    }
    double zoom() const { return map ? map->zoom() : 0.0; }
    void setZoomToNewValue(double value)
    {
        if (!map || !map->m_valueAnimation) return;
        const auto animation = map->m_valueAnimation;
        map->setZoomToNewValue(value);
        if (map) map->afterAnimationStep(*animation);
    }
    double autozoomDelta() const { return map ? map->autozoomDelta() : 0.0; }
    void setAutozoomDelta(double value)
    {
        // The delta runs in its own slot, so its fade can go on beside a zoom animation without
        // either ending the other.
        if (!map || !map->m_autozoomDeltaAnimation) return;
        const auto animation = map->m_autozoomDeltaAnimation;
        map->setAutozoomDelta(value);
        if (map) map->afterAnimationStep(*animation);
    }

    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        // Fit animations name no property and report their progress here. A late step of an
        // animation that has since been replaced or stopped fails the comparison and is dropped.
        if (!map || map->m_valueAnimation.get() != &animation) return;
        map->zoomFitStep(progress, map->m_fitContext);
        if (map) map->afterAnimationStep(animation);
    }

    BRMap* map;
};

BRMap::BRMap(BRMapPreferencesPtr preferences, BRMapPixelBounds initialBounds)
    : BRMapObject(std::move(preferences)), m_pixelBounds(initialBounds),
      m_animationTarget(std::make_shared<AnimationTarget>(this))
{
    // The cache is made before the tile pass exists, hence without an update; the first tiles are
    // requested by start().
    makeCacheAndUpdateTiles(false);
    m_tiles = std::make_unique<BRMapTiles>(static_cast<BRMapTilesSource&>(*this));
    // The zoom is written directly, so the delegate hears nothing of it. A side of 0 gives
    // log2(0), minus infinity, and leaves the 0.0 as the largest value.
    if (this->preferences()->autoresizesMap())
        m_zoom = adjustZoom(0.0, initialBounds.size.width, initialBounds.size.height);
    // The callback captures this, so the destructor has to remove the observer under the same key
    // before the members go.
    m_providerObservation = this->preferences()->addObserver(
        [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
            makeCacheAndUpdateTiles(true);
        },
        QStringLiteral("mapProvider"));
}

BRMap::~BRMap()
{
    preferences()->removeObserver(m_providerObservation.get(), QStringLiteral("mapProvider"));
    // Cleared before the animations are stopped, so a step delivered while stopping finds no map
    // to write into.
    m_animationTarget->map = nullptr;
    stopAllAnimationsImmediately();
}

const platform::PropertyTable& BRMap::staticPropertyTable()
{
    static const platform::PropertyTable table = platform::PropertyTable(BRMapObject::staticPropertyTable())
                                                     .property("zoom", &BRMap::zoom)
                                                     .property("autozoomDelta", &BRMap::autozoomDelta, &BRMap::setAutozoomDelta);
    return table;
}

const platform::PropertyTable& BRMap::propertyTable() const { return staticPropertyTable(); }

// ---- Set-up and tiles ----

void BRMap::start() { m_tiles->update(); }

void BRMap::makeCacheAndUpdateTiles(bool updateTiles)
{
    // Observers of "cache" are told on both sides of the assignment, so the new cache must be in
    // place before didChange.
    willChange(QStringLiteral("cache"));
    m_cache = std::make_shared<BRMapTileCache>(preferences(), preferences()->effectiveMapProvider());
    didChange(QStringLiteral("cache"));
    if (updateTiles && m_tiles) m_tiles->update();
}

void BRMap::emptyCurrentTileCacheAndReload()
{
    m_cache->emptyFileCache();
    m_cache->setTilePlaceholderMode(BRMapTile::kPlaceholderReloading);
    m_tiles->update();
}

void BRMap::loadTileForZoom(long z, long x, long y) { m_cache->loadTileForZoom(z, x, y); }

void BRMap::tilePassWillBegin() { m_cache->beginTilePass(); }

void BRMap::tilePassDidEnd() { m_cache->endTilePass(); }

double BRMap::minZoom() const { return double(BRMapTileCache::kMinZoom); }
double BRMap::maxZoom() const { return double(BRMapTileCache::kMaxZoom); }

// ---- Zoom and scale ----

double BRMap::tileScaleFactor(double zoom)
{
    // The factor grows linearly with the fraction and changes tile level at one half. Zoom 3.25
    // gives 1.25, tiles of level 3 at 320 pixels; zoom 3.5 gives 0.75, tiles of level 4 at 192
    // pixels.
    const double f = zoom - std::floor(zoom);
    return f < 0.5 ? f + 1.0 : 0.5 + f / 2.0;
}

long BRMap::effectiveZoom() const
{
    const long n = long(std::floor(m_zoom));
    // A factor below 1 marks the upper half of the fraction, where tiles of the next level are
    // shrunk instead of those of this level being enlarged.
    return tileScaleFactor(m_zoom) < 1.0 ? n + 1 : n;
}

double BRMap::effectiveTileSize() const { return std::round(kScreenTileSize * tileScaleFactor(m_zoom)); }

double BRMap::scaleFromZoom(double zoom)
{
    const double k = tileScaleFactor(zoom);
    const double n = std::floor(zoom);
    // Uses the rounded tile size, as effectiveTileSize does, so that coordinates and drawn tiles
    // agree on the size of the world. There is no jump at the half: just below 3.5 it is 8 · 384 =
    // 3072, and at 3.5 it is 16 · 192 = 3072.
    return std::exp2(k < 1.0 ? n + 1.0 : n) * std::round(k * kScreenTileSize);
}

Size BRMap::mapPixelSizeWithZoom(double zoom)
{
    const double scale = scaleFromZoom(zoom);
    return {scale, scale};
}

double BRMap::adjustZoom(double zoom, double width, double height)
{
    // The result is usually fractional: a width of 1000 needs log2(1000 / 256), about 1.966, whose
    // world is 4 · 252 = 1008 pixels wide. A side of 0 yields minus infinity and so never wins.
    return std::max({zoom, std::log2(width / kScreenTileSize), std::log2(height / kScreenTileSize)});
}

bool BRMap::mapOfZoomLevelFillsPixelSize(double zoom, Size size)
{
    const Size world = mapPixelSizeWithZoom(zoom);
    return world.width >= size.width && world.height >= size.height;
}

void BRMap::setZoom(double zoom)
{
    const double whole = std::round(zoom);
    // Snapping comes before the raise, so the least zoom that fills the view keeps its fraction.
    // 11.995 becomes 12, and if the map is already at 12 the call ends below without telling the
    // delegate.
    if (std::abs(zoom - whole) < 0.01) zoom = whole;
    zoom = adjustZoom(zoom, m_pixelBounds.size.width, m_pixelBounds.size.height);
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    if (m_delegate) m_delegate->mapDidChangeZoom(*this);
}

// ---- Conversions ----

Point BRMap::latLngToPoint(const BRMapCoordinate& coordinate, double scale) const
{
    return m_transformation.transform(m_projection.project(coordinate), scale);
}

BRMapCoordinatePtr BRMap::pointToLatLng(Point point, double scale, bool noWrap) const
{
    return m_projection.unproject(m_transformation.untransform(point, scale), noWrap);
}

Point BRMap::projectAtZoom(const BRMapCoordinate& coordinate, double zoom) const
{
    return latLngToPoint(coordinate, scaleFromZoom(zoom));
}

BRMapCoordinatePtr BRMap::unprojectAtZoom(Point point, double zoom, bool noWrap) const
{
    return pointToLatLng(point, scaleFromZoom(zoom), noWrap);
}

Point BRMap::devicePointForCoordinate(const BRMapCoordinate& coordinate) const
{
    const Point p = latLngToPoint(coordinate, currentScale());
    // The y axis is turned over: with a height of 600 and the top at pixel 1000, pixel y 1100
    // becomes view y 600 − 100 = 500. coordinateAtPoint undoes exactly this.
    return {p.x - m_pixelBounds.topLeft.x, m_pixelBounds.size.height - (p.y - m_pixelBounds.topLeft.y)};
}

BRMapCoordinatePtr BRMap::coordinateAtPoint(Point viewPoint) const
{
    return pointToLatLng({viewPoint.x + m_pixelBounds.topLeft.x,
                          m_pixelBounds.size.height - viewPoint.y + m_pixelBounds.topLeft.y},
                         currentScale(), false);
}

Point BRMap::setMapPointToDevicePointForCoordinate(BRMapCoordinate& coordinate, double scale) const
{
    const Point p = latLngToPoint(coordinate, scale);
    // The top left is stored in pixels of the current zoom, so the scale passed in has to be
    // currentScale(); taking it as a parameter lets a loop compute it once.
    const Point view{p.x - m_pixelBounds.topLeft.x, m_pixelBounds.size.height - (p.y - m_pixelBounds.topLeft.y)};
    coordinate.setMapPoint(view);
    return view;
}

Point BRMap::fastMapPointToDevicePointForCoordinate(BRMapCoordinate& coordinate, double scale) const
{
    constexpr double kMax = BRMapProjectionSphericalMercator::kMaxLatitude;
    constexpr double kDegrees = M_PI / 180.0;
    constexpr double kInverseTwoPi = 0.15915494309189535;
    // Without the clamp a latitude of −90 would take the logarithm of tan(0), which is minus
    // infinity, and the point would have no finite position.
    const double latitude = std::clamp(coordinate.latitude(), -kMax, kMax) * kDegrees;
    const double x = (coordinate.longitude() * kDegrees * kInverseTwoPi + 0.5) * scale;
    // The negative factor makes y grow southwards. Latitude 0 gives log(1) = 0 and lands at half
    // the scale, the middle of the world.
    const double y = (std::log(std::tan(M_PI / 4.0 + latitude / 2.0)) * -kInverseTwoPi + 0.5) * scale;
    const Point view{x - m_pixelBounds.topLeft.x, m_pixelBounds.size.height - (y - m_pixelBounds.topLeft.y)};
    coordinate.setMapPoint(view);
    return view;
}

Point BRMap::limitDevicePointToContentLayoutRect(Point viewPoint) const
{
    const Rect r = contentLayoutRect();
    // std::clamp needs its lower bound not to exceed the upper one, so the content rect must not
    // have a negative width or height.
    return {std::clamp(viewPoint.x, r.origin.x, r.origin.x + r.size.width),
            std::clamp(viewPoint.y, r.origin.y, r.origin.y + r.size.height)};
}

BRMapExtentsPtr BRMap::extentsWithPixelBounds(const Rect& pixelRect) const
{
    const double scale = currentScale();
    // Pixel y grows downwards, so the south-west corner is at the rectangle's bottom, origin.y +
    // height, and the north-east corner at its top.
    return BRMapExtents::mapExtentsWithSouthWest(
        pointToLatLng({pixelRect.origin.x, pixelRect.origin.y + pixelRect.size.height}, scale, true),
        pointToLatLng({pixelRect.origin.x + pixelRect.size.width, pixelRect.origin.y}, scale, true));
}

BRMapExtentsPtr BRMap::extents() const { return extentsWithPixelBounds({m_pixelBounds.topLeft, m_pixelBounds.size}); }

namespace {

// The content rect (view space, y up) as a rectangle of pixel space (y down).
Rect contentRectInPixelSpace(const BRMapPixelBounds& bounds, const Rect& content)
{
    // The rectangle's top in pixel space is what remains above it in the view. With the view's top
    // at 1000, a height of 600 and content from y 50 with height 500, it is 1000 + 600 − 50 − 500
    // = 1050.
    return {{bounds.topLeft.x + content.origin.x,
             bounds.topLeft.y + bounds.size.height - content.origin.y - content.size.height},
            content.size};
}

} // namespace

BRMapExtentsPtr BRMap::contentLayoutRectExtents() const
{
    return extentsWithPixelBounds(contentRectInPixelSpace(m_pixelBounds, contentLayoutRect()));
}

BRMapCoordinatePtr BRMap::center(bool noWrap, bool inContentLayoutRect) const
{
    const Rect r = inContentLayoutRect ? contentRectInPixelSpace(m_pixelBounds, contentLayoutRect())
                                       : Rect{m_pixelBounds.topLeft, m_pixelBounds.size};
    return pointToLatLng({r.origin.x + r.size.width / 2.0, r.origin.y + r.size.height / 2.0}, currentScale(), noWrap);
}

BRMapCoordinatePtr BRMap::topLeft(bool noWrap) const { return pointToLatLng(m_pixelBounds.topLeft, currentScale(), noWrap); }

Point BRMap::pixelOriginForCenter(const BRMapCoordinate& coordinate) const
{
    const Point p = latLngToPoint(coordinate, currentScale());
    // The origin is not yet clamped to the world; setPixelBounds does that when it is applied.
    return BRPointRound(Point{p.x - m_pixelBounds.size.width / 2.0, p.y - m_pixelBounds.size.height / 2.0});
}

Point BRMap::pixelOriginForTopLeft(const BRMapCoordinate& coordinate) const
{
    return BRPointRound(latLngToPoint(coordinate, currentScale()));
}

// ---- Bounds ----

Point BRMap::adjustPixelOriginToMapSize(Point origin) const { return adjustPixelOrigin(origin, m_pixelBounds.size); }

Point BRMap::adjustPixelOrigin(Point origin, Size size) const
{
    // The low edge is clamped first and the high edge last, so the high edge wins. In a world of
    // 2048 a view 800 wide at 1500 moves back to 1248; in a world of 512 it ends at −288, with the
    // right edges aligned.
    origin.x = std::max(origin.x, 0.0);
    origin.y = std::max(origin.y, 0.0);
    const double world = currentScale();
    if (size.width > world - origin.x) origin.x = world - size.width;
    if (size.height > world - origin.y) origin.y = world - size.height;
    return origin;
}

void BRMap::setPixelBounds(const BRMapPixelBounds& bounds)
{
    // A new size with a side of 0 or less is ignored and the old one stays, while the origin of
    // the same call is still applied.
    const bool sizeChanged = bounds.size != m_pixelBounds.size && bounds.size.width > 0 && bounds.size.height > 0;
    // Clamped for the size the bounds will have, so that a larger view does not pass the world's edge.
    const Point origin = adjustPixelOrigin(bounds.topLeft, sizeChanged ? bounds.size : m_pixelBounds.size);
    const bool originChanged = origin != m_pixelBounds.topLeft;
    // The comparison uses the clamped origin, so pushing against the world's edge ends here with
    // no tile pass and no call to the delegate.
    if (!originChanged && !sizeChanged) return;
    // Sent before the fields are written, so the delegate can still read the old bounds. It is
    // tested again before the later calls because a callback may clear it.
    if (m_delegate) m_delegate->mapWillUpdateBounds(*this);
    m_pixelBounds.topLeft = origin;
    if (sizeChanged) m_pixelBounds.size = bounds.size;
    m_tiles->update();
    if (m_delegate) m_delegate->mapDidChangePixelBounds(*this, originChanged, sizeChanged);
    if (m_delegate) m_delegate->mapDidUpdateBounds(*this);
}

void BRMap::setPixelOrigin(Point origin) { setPixelBounds({origin, m_pixelBounds.size}); }

void BRMap::setPixelSize(double width, double height, bool fillingFrame)
{
    Point origin = m_pixelBounds.topLeft;
    if (fillingFrame) {
        // setZoom knows just the size stored so far, so the zoom is raised here for the coming
        // size, before the world's scale is read to pull the origin back.
        const double zoom = adjustZoom(m_zoom, width, height);
        if (zoom != m_zoom) setZoom(zoom);
        const double world = currentScale();
        if (width > world - origin.x) origin.x = world - width;
        if (height > world - origin.y) origin.y = world - height;
    }
    setPixelBounds({origin, {width, height}});
}

Rect BRMap::contentLayoutRect() const
{
    // One missing side is enough to replace both: a stored rectangle of 300 × 0 yields the full
    // size of the bounds, still at the stored origin.
    if (m_contentLayoutRect.size.width == 0 || m_contentLayoutRect.size.height == 0)
        return {m_contentLayoutRect.origin, m_pixelBounds.size};
    return m_contentLayoutRect;
}

void BRMap::setContentLayoutRect(const Rect& rect)
{
    if (rect == m_contentLayoutRect) return;
    m_contentLayoutRect = rect;
    if (m_delegate) m_delegate->mapDidChangeContentLayoutRect(*this);
}

// ---- Immediate positioning ----

void BRMap::centerTo(const BRMapCoordinate& coordinate) { setPixelOrigin(pixelOriginForCenter(coordinate)); }

void BRMap::topLeftTo(const BRMapCoordinate& coordinate) { setPixelOrigin(pixelOriginForTopLeft(coordinate)); }

void BRMap::resetViewToCenter(const BRMapCoordinate& coordinate, double zoom)
{
    // The zoom has to come first, since centerTo converts the coordinate to pixels at the current
    // scale.
    setZoom(zoom);
    centerTo(coordinate);
}

void BRMap::centerContentLayoutRectTo(const BRMapCoordinate& coordinate)
{
    const Point o = pixelOriginForCenter(coordinate);
    const Rect r = contentLayoutRect();
    const double width = m_pixelBounds.size.width;
    const double height = m_pixelBounds.size.height;
    const double topInset = height - (r.origin.y + r.size.height);
    // The origin that centres the coordinate in the whole view is shifted by the distance between
    // the two centres. In a view 800 wide with content 600 wide from x 200, cx is 500, so the
    // origin moves 100 to the left and the coordinate appears at x 500. The truncation keeps the
    // shift whole when the rectangle's origin and insets are whole.
    const double cx = std::trunc(r.size.width / 2.0) + r.origin.x;
    const double cy = std::trunc(r.size.height / 2.0) + topInset;
    setPixelOrigin({o.x - (cx - std::trunc(width / 2.0)), o.y - (cy - std::trunc(height / 2.0))});
}

void BRMap::offsetByPixel(double dx, double dy)
{
    setPixelOrigin(BRPointRound(Point{m_pixelBounds.topLeft.x + dx, m_pixelBounds.topLeft.y + dy}));
}

void BRMap::zoomToNonAnimatedly(double zoom)
{
    zoomTo(zoom, {m_pixelBounds.size.width / 2.0, m_pixelBounds.size.height / 2.0}, false);
}

// ---- Animated movement ----

void BRMap::zoomToCenter(const BRMapCoordinate& target, double zoom, bool animated, bool centerInContentLayoutRect,
                         double duration, int animationCurve, const BRMapExtents* zoomingToExtents)
{
    if (zoom == m_zoom && target.compare(*center(true, centerInContentLayoutRect)) == 0) return;
    zoom = std::clamp(zoom, minZoom(), maxZoom());
    if (animated) {
        animatedZoomToCenter(target, zoom, centerInContentLayoutRect, duration, animationCurve, false, zoomingToExtents);
        return;
    }
    // A fit animation still running would overwrite the new zoom and origin at its next step.
    stopZoomFitAnimation();
    setZoom(zoom);
    if (centerInContentLayoutRect)
        centerContentLayoutRectTo(target);
    else
        centerTo(target);
}

void BRMap::fitExtents(const BRMapExtents& extents, bool animated, double duration)
{
    const BRMapCoordinatePtr middle = extents.center();
    // Both the level and the centre refer to the content rect, so the extents come to lie in the
    // part of the view that is not covered.
    zoomToCenter(*middle, zoomForExtents(extents, false), animated, true, duration, 0, &extents);
}

bool BRMap::shouldUseAnimatedZoomFitPulloutZoom(const BRMapCoordinate& from, const BRMapCoordinate& to) const
{
    return from.distanceTo(to) >= kPulloutDistanceMetres;
}

void BRMap::animatedZoomToCenter(const BRMapCoordinate& target, double zoom, bool centerInContentLayoutRect,
                                 double duration, int animationCurve, bool isAnimationContinuation,
                                 const BRMapExtents* zoomingToExtents)
{
    const BRMapCoordinatePtr start = center(true, centerInContentLayoutRect);
    if (zoom == m_zoom && target.compare(*start) == 0) return;
    zoom = std::clamp(zoom, minZoom(), maxZoom());
    stopZoomFitAnimation();

    BRMapZoomFitAnimationContext context;
    context.targetZoom = zoom;
    context.targetLatitude = target.latitude();
    context.targetLongitude = target.longitude();
    // The deltas are start minus target, so a factor of 1 gives the start and 0 the target.
    // Longitudes are subtracted as they are: from 170 to −170 the delta is 340, and the centre
    // passes through 0, not across the date line.
    context.zoomDelta = m_zoom - zoom;
    context.latitudeDelta = start->latitude() - target.latitude();
    context.longitudeDelta = start->longitude() - target.longitude();

    if (zoomingToExtents) {
        const BRMapExtentsPtr visible = contentLayoutRectExtents();
        if (zoomingToExtents->intersectsExtents(*visible)) {
            // Where the places overlap, a change of at least 5 levels is split into a move and a
            // zoom. The pull-out level is the lower of the two zooms, so the map never goes
            // farther out than one of its ends.
            if (std::abs(context.zoomDelta) >= 5.0) {
                context.option = m_zoom <= zoom ? 2 : 1;
                context.pulloutZoom = std::min(zoom, m_zoom);
                context.softPullout = true;
                duration *= 1.5;
            }
        } else if (shouldUseAnimatedZoomFitPulloutZoom(*start, target)) {
            const std::vector<BRMapCoordinatePtr> corners = {visible->southWest(), visible->northEast(),
                                                             zoomingToExtents->southWest(), zoomingToExtents->northEast()};
            const BRMapExtentsPtr both = BRMapExtents::mapExtentsWithTrack(corners);
            const double combined = both ? zoomForExtents(*both, false) : minZoom();
            // The flight out is used when both ends are closer in than the level that shows both
            // places; otherwise one end already gives that overview and the direct path is kept.
            if (zoom > combined && m_zoom > combined) {
                context.pulloutZoom = std::max(combined, preferences()->minimumPulloutZoomFactor());
                duration *= 2.0;
            }
        }
    }

    if (duration > 0.65) {
        if (context.zoomDelta != 0 && std::abs(context.zoomDelta) > 5.0 && context.pulloutZoom == 0) duration *= 2.0;
        if (context.zoomDelta == 0) {
            const BRMapExtentsPtr visible = contentLayoutRectExtents();
            const double diagonal = std::hypot(visible->latitudeSpan(), visible->longitudeSpan());
            const double distance = 1.5 * std::hypot(context.latitudeDelta, context.longitudeDelta);
            // A pure pan takes between 0.65 seconds and the given duration, by its length against
            // the visible diagonal. With 1.0 second and a move of a third of the diagonal,
            // distance is half of it and the result is 0.35 · 0.5 + 0.65 = 0.825.
            if (diagonal != 0 && diagonal > distance) duration = (duration - 0.65) * distance / diagonal + 0.65;
        }
    }

    // Continuations are not announced, so a whole autozoom run gives the delegate one start and,
    // after its closing step, one end. The second argument is 2 for zooms and 1 for the animated
    // pan.
    if (!isAnimationContinuation && m_delegate) m_delegate->mapAnimationWillStart(*this, 2);
    // Stored before the animation starts, because its steps read the context from this member.
    m_fitContext = context;
    m_valueAnimation = std::make_shared<BRValueAnimation>(duration, animationCurve, m_animationTarget, Value());
    m_valueAnimation->startAnimation();
}

void BRMap::zoomFitStep(double p, const BRMapZoomFitAnimationContext& context)
{
    const double r = 1.0 - p;
    // The remaining share of the change, from 1 down to 0. A linear curve keeps the speed even, so
    // consecutive autozoom steps join without slowing; other curves get the cubic easing. Needs
    // m_valueAnimation to be set, which the caller has checked.
    const double m = m_valueAnimation->valueAnimationCurve() == platform::FrameAnimation::Linear ? r : 1.0 - easeInOutCubicUnit(p);
    double factor = m;
    // The centre moves during one half of the time and rests in the other. With option 2 it is
    // halfway at p = 0.25 and has arrived at 0.5; with option 1 it leaves at 0.5.
    if (context.option == 2)
        factor = p <= 0.5 ? 1.0 - easeInOutCubicUnit(2.0 * p) : 0.0;
    else if (context.option == 1)
        factor = p < 0.5 ? 1.0 : 1.0 - easeInOutCubicUnit(2.0 * (p - 0.5));
    const BRMapCoordinate centre(context.targetLatitude + context.latitudeDelta * factor,
                                 context.targetLongitude + context.longitudeDelta * factor, 0.0);

    double zoom = context.targetZoom + m * context.zoomDelta;
    if (context.pulloutZoom > 0) {
        // Without an option b runs from 1 to −1; option 1 uses the way from 1 to 0 and option 2
        // the way from 0 to −1. At b = ±1 s is 2, which gives the zoom of that end; at b = 0 s is
        // 1, which gives the pull-out zoom.
        const double b = context.option == 1 ? r : context.option == 2 ? -p : 2.0 * r - 1.0;
        const double s = std::exp2(std::pow(b, context.softPullout ? 4.0 : 6.0));
        // The base changes from the start to the target zoom at b = 0, where both give the
        // pull-out zoom, so there is no jump. From 12 to 14 over 8, the zoom is 12 at p = 0, about
        // 8.04 at 0.25, 8 at 0.5 and 14 at 1.
        const double base = b >= 0 ? context.targetZoom + context.zoomDelta : context.targetZoom;
        zoom = base - (2.0 - s) * (base - context.pulloutZoom);
    }
    // Holds the part still to go, not the part done: 1 at the start and 0 at the end.
    m_currentZoomProgress = r;
    setZoom(zoom);
    centerContentLayoutRectTo(centre);
}

void BRMap::afterAnimationStep(BRValueAnimation& animation)
{
    if (animation.currentProgress() >= 1.0f) animationDidEnd(animation);
}

void BRMap::animationDidEnd(BRValueAnimation& animation)
{
    // The end of the delta's fade just frees its slot; the delegate is not told, and a zoom
    // running beside it goes on.
    if (&animation == m_autozoomDeltaAnimation.get()) {
        m_autozoomDeltaAnimation.reset();
        return;
    }
    if (&animation != m_valueAnimation.get()) return;
    // Released before anything else runs: the delegate or the next autozoom step may start a new one.
    m_valueAnimation.reset();
    if (!m_isAutozooming) {
        if (m_delegate) m_delegate->mapAnimationDidEnd(*this);
        return;
    }
    const BRMapCoordinatePtr centre = m_autozoomCenterCoordinate;
    if (!centre) return;
    if (m_autozoomStopPending) {
        // Cleared before the closing animation starts, so that its end takes the branch above and
        // reports to the delegate.
        m_isAutozooming = false;
        m_autozoomStopPending = false;
        // The autozoom durations lie below 0.65 seconds and no extents are passed, so
        // animatedZoomToCenter neither stretches them nor pulls out.
        animatedZoomToCenter(*centre, m_zoom + m_autozoomDelta, true, kAutozoomStopDuration,
                             platform::FrameAnimation::EaseOut, true, nullptr);
        animateAutozoomDeltaTo(0.0);
        m_autozoomCenterCoordinate.reset();
    } else {
        // Each finished step starts the next from the zoom just reached, so a changed delta takes
        // effect here.
        animatedZoomToCenter(*centre, m_zoom + m_autozoomDelta, true, kAutozoomStepDuration,
                             platform::FrameAnimation::Linear, true, nullptr);
    }
}

void BRMap::zoomTo(double zoom, Point pinningDevicePoint, bool animated)
{
    zoom = std::clamp(zoom, minZoom(), maxZoom());
    if (zoom == m_zoom) return;
    m_pinnedZoomPoint = pinningDevicePoint;
    if (!animated) {
        setZoomToNewValue(zoom);
        return;
    }
    // A running animation is not interrupted and the animated request is dropped, unlike in
    // animatedZoomToCenter, which replaces it.
    if (m_valueAnimation) return;
    if (m_delegate) m_delegate->mapAnimationWillStart(*this, 2);
    m_valueAnimation = std::make_shared<BRValueAnimation>(kDefaultAnimationDuration, platform::FrameAnimation::EaseInOut,
                                                          m_animationTarget, QStringLiteral("zoomToNewValue"), m_zoom,
                                                          zoom, false);
    m_valueAnimation->startAnimation();
}

void BRMap::setZoomToNewValue(double zoom)
{
    const Point pinned{m_pixelBounds.topLeft.x + m_pinnedZoomPoint.x,
                       m_pixelBounds.topLeft.y + m_pixelBounds.size.height - m_pinnedZoomPoint.y};
    // The coordinate under the pinned point has to be read before the zoom changes, while origin
    // and scale still belong together.
    const BRMapCoordinatePtr coordinate = pointToLatLng(pinned, currentScale(), false);
    const Point offset{pinned.x - m_pixelBounds.topLeft.x, pinned.y - m_pixelBounds.topLeft.y};
    setZoom(zoom);
    const Point p = latLngToPoint(*coordinate, currentScale());
    // Puts the coordinate back at its old offset in the view. With the left edge at 1000 and the
    // pin 400 to the right, pixel 1400 becomes 2800 one level deeper, so the origin becomes 2400.
    // At the world's edge the clamp may shift it.
    setPixelOrigin(BRPointRound(Point{p.x - offset.x, p.y - offset.y}));
}

double BRMap::newZoomWithDirection(int direction) const
{
    if (direction >= 1) {
        const double c = std::ceil(m_zoom);
        // A level within 0.1 counts as reached, so that a step is always visible: 12.5 goes to 13,
        // but 12.95 goes to 14. Downwards 12.05 goes to 11 in the same way.
        return std::abs(c - m_zoom) <= 0.1 ? c + 1.0 : c;
    }
    if (direction <= -1) {
        const double f = std::floor(m_zoom);
        return std::abs(m_zoom - f) <= 0.1 ? f - 1.0 : f;
    }
    return 0.0;
}

void BRMap::zoomWithDirection(int direction, Point pinningDevicePoint, bool animated)
{
    const double zoom = newZoomWithDirection(direction);
    if (zoom == 0.0) return;
    zoomTo(zoom, pinningDevicePoint, animated);
}

void BRMap::zoomWithDirection(int direction, bool animated)
{
    const Rect r = contentLayoutRect();
    zoomWithDirection(direction, {r.origin.x + r.size.width / 2.0, r.origin.y + r.size.height / 2.0}, animated);
}

void BRMap::offsetByPixel(double dx, double dy, bool animated)
{
    // Moves of at most 2 pixels on both axes are made at once. They also get through while an
    // animation is running, whereas longer animated ones are dropped below.
    if (!animated || (std::abs(dx) <= 2 && std::abs(dy) <= 2)) {
        offsetByPixel(dx, dy);
        return;
    }
    if (m_valueAnimation) return;
    const Point start = m_pixelBounds.topLeft;
    const Point target = BRPointRound(Point{start.x + dx, start.y + dy});
    // Half a second per view width, or per view height for a purely vertical move, held between
    // 0.25 and 1 second: 1200 pixels in a view 800 wide take 0.75 seconds.
    const double share = dx != 0 ? 0.5 * std::abs(dx) / m_pixelBounds.size.width
                                 : 0.5 * std::abs(dy) / m_pixelBounds.size.height;
    const double duration = std::clamp(share, 0.25, 1.0);
    if (m_delegate) m_delegate->mapAnimationWillStart(*this, 1);
    m_valueAnimation = std::make_shared<BRValueAnimation>(duration, platform::FrameAnimation::EaseInOut, m_animationTarget,
                                                          QStringLiteral("pixelOrigin"), start, target, true);
    m_valueAnimation->startAnimation();
}

namespace {

// The move along one axis that brings [low, high] inside [start, start + length] with a margin:
// aligning the far edge when aligning the near edge would move strictly farther.
double axisMoveIntoView(double low, double high, double start, double length)
{
    if (low >= start && high <= start + length) return 0.0;
    const double nearMove = (low - kPanMargin) - start;
    const double farMove = (high + kPanMargin) - (start + length);
    // For a view from 100 to 600 and a range of 650 to 700, the near move is 530 and the far move
    // 120, so the view moves by 120 and ends 20 pixels past the range. On a tie the near edge is
    // used.
    return std::abs(nearMove) > std::abs(farMove) ? farMove : nearMove;
}

// The origin move along one axis that puts p at a quarter (before) or three quarters (after) of
// [start, start + length]; 0 when p lies inside.
double axisMoveToShow(double p, double start, double length)
{
    // With a view from 100 to 500 and p = 50, the move is 50 − 100 − 100 = −150; the view then
    // starts at −50 and p lies 100 into it.
    if (p < start) return (p - 0.25 * length) - start;
    if (p > start + length) return (p - 0.75 * length) - start;
    return 0.0;
}

} // namespace

void BRMap::panToExtents(const BRMapExtents& extents)
{
    if (!extents.southWest() || !extents.northEast()) return;
    const Rect r = contentRectInPixelSpace(m_pixelBounds, contentLayoutRect());
    const Point sw = latLngToPoint(*extents.southWest(), currentScale());
    const Point ne = latLngToPoint(*extents.northEast(), currentScale());
    const double dx = axisMoveIntoView(sw.x, ne.x, r.origin.x, r.size.width);
    // In pixel space the north-east corner has the smaller y, so it is the low end here, while on
    // the x axis the south-west corner is.
    const double dy = axisMoveIntoView(ne.y, sw.y, r.origin.y, r.size.height);
    if (dx == 0 && dy == 0) return;
    // The new origin is rounded, not the move, so the pan ends on whole pixels even if it started
    // between them.
    const Point origin = BRPointRound(Point{m_pixelBounds.topLeft.x + dx, m_pixelBounds.topLeft.y + dy});
    offsetByPixel(origin.x - m_pixelBounds.topLeft.x, origin.y - m_pixelBounds.topLeft.y, true);
}

void BRMap::ensureCoordinateVisible(const BRMapCoordinate& coordinate)
{
    const Point p = latLngToPoint(coordinate, currentScale());
    const Rect r{{m_pixelBounds.topLeft.x + kVisibleInset, m_pixelBounds.topLeft.y + kVisibleInset},
                 {m_pixelBounds.size.width - 2 * kVisibleInset, m_pixelBounds.size.height - 2 * kVisibleInset}};
    const double dx = axisMoveToShow(p.x, r.origin.x, r.size.width);
    const double dy = axisMoveToShow(p.y, r.origin.y, r.size.height);
    if (dx == 0 && dy == 0) return;
    const Point origin = BRPointRound(Point{m_pixelBounds.topLeft.x + dx, m_pixelBounds.topLeft.y + dy});
    offsetByPixel(origin.x - m_pixelBounds.topLeft.x, origin.y - m_pixelBounds.topLeft.y, true);
}

double BRMap::zoomForExtents(const BRMapExtents& extents, bool inside) const
{
    if (!extents.southWest() || !extents.northEast()) return minZoom();
    const Rect content = contentLayoutRect();
    const auto spans = [&](double level) {
        const Point ne = projectAtZoom(*extents.northEast(), level);
        const Point sw = projectAtZoom(*extents.southWest(), level);
        return Size{ne.x - sw.x, sw.y - ne.y};
    };
    // The spans double from one whole level to the next, so both searches can stop at the first
    // level that passes their test.
    if (inside) {
        for (double level = minZoom(); level <= maxZoom(); level += 1.0) {
            const Size span = spans(level);
            if (span.width >= content.size.width && span.height >= content.size.height) return level;
        }
        return -1.0;
    }
    // Starting one level above the minimum makes the minimum the answer even when the extents do
    // not fit there. If they fit up to 11 and not at 12, the loop stops at 12 and gives 11; it
    // stops at the latest one past the maximum.
    double level = minZoom() + 1.0;
    for (;; level += 1.0) {
        const Size span = spans(level);
        if (span.width > content.size.width || span.height > content.size.height || level >= maxZoom() + 1.0) break;
    }
    return level - 1.0;
}

// ---- Autozoom ----

void BRMap::startAutozoomWithDelta(double delta)
{
    // A delta beyond the limit is ignored, not cut down to it, and the autozoom goes on as before.
    if (delta == m_autozoomDelta || delta < -kAutozoomDeltaLimit || delta > kAutozoomDeltaLimit) return;
    // A new delta takes back a stop that was asked for but not yet carried out.
    m_autozoomStopPending = false;
    if (!m_isAutozooming) {
        m_isAutozooming = true;
        setupAutozoomCenterCoordinate();
        // If another animation is running, none is started here: when that one ends,
        // animationDidEnd sees the flag and goes on with autozoom steps. The delta is passed
        // directly because the member is set afterwards.
        if (!m_valueAnimation)
            animatedZoomToCenter(*m_autozoomCenterCoordinate, m_zoom + delta, true, kAutozoomStepDuration,
                                 platform::FrameAnimation::EaseIn, false, nullptr);
    }
    setAutozoomDelta(delta);
}

void BRMap::stopAutozoom()
{
    // Just marks the wish; the step under way runs to its end, and animationDidEnd then adds the
    // closing step.
    if (m_isAutozooming) m_autozoomStopPending = true;
}

void BRMap::animateAutozoomDeltaTo(double value)
{
    if (m_autozoomDeltaAnimation) return;
    m_autozoomDeltaAnimation = std::make_shared<BRValueAnimation>(kAutozoomStopDuration, platform::FrameAnimation::EaseOut,
                                                                  m_animationTarget, QStringLiteral("autozoomDelta"),
                                                                  m_autozoomDelta, value, false);
    m_autozoomDeltaAnimation->startAnimation();
}

void BRMap::setupAutozoomCenterCoordinate()
{
    // Kept for the whole run. Taking the centre anew at each step would let the rounding of the
    // origin to whole pixels add up to a drift.
    if (!m_autozoomCenterCoordinate) m_autozoomCenterCoordinate = center(true, true);
}

void BRMap::setAutozoomDelta(double delta) { changeValue(QStringLiteral("autozoomDelta"), m_autozoomDelta, delta); }

// ---- Stopping ----

void BRMap::stopZoomFitAnimation()
{
    // The slot is emptied before the animation is stopped, so a step arriving meanwhile is dropped
    // by AnimationTarget and animationDidEnd does not run for it.
    if (const auto animation = std::exchange(m_valueAnimation, nullptr)) animation->stopAnimation();
}

void BRMap::stopAutozoomAnimation()
{
    if (const auto animation = std::exchange(m_autozoomDeltaAnimation, nullptr)) animation->stopAnimation();
}

void BRMap::stopAllAnimationsImmediately()
{
    stopZoomFitAnimation();
    stopAutozoomAnimation();
}
