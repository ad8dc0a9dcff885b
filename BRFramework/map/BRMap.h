#pragma once

#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/tiles/BRMapPixelBounds.h"
#include "BRFramework/map/BRMapProjection.h"
#include "BRFramework/map/tiles/BRMapTiles.h"
#include "BRFramework/map/BRMapTransformation.h"
#include "BRFramework/map/BRMapUpdateDelegate.h"
#include "platform/foundation/values/Geometry.h"

#include <memory>

class BRMapTileCache;
class BRValueAnimation;

// The context of one fit animation. option: 0 move and zoom together, 1 zoom out first then move,
// 2 move first then zoom in. pulloutZoom 0 means no pull-out.
struct BRMapZoomFitAnimationContext {
    double targetZoom = 0, targetLatitude = 0, targetLongitude = 0;
    double latitudeDelta = 0, longitudeDelta = 0, zoomDelta = 0; // start minus target
    double pulloutZoom = 0;
    int option = 0;
    bool softPullout = false;
};

// The geometric model of one map view: which part of the world is shown (pixel bounds at a
// fractional zoom), how coordinates map to view points, and every zoom and pan, immediate or
// animated. Owns the spherical projection, the tile cache of the effective provider and the
// visible-tile pass; draws nothing: each change goes to the delegate.
//
// View space: x = pixel x − topLeft.x, y = height − (pixel y − topLeft.y) (y grows upwards).
//
// Zoom z = n + f: tiles of level n are drawn at 256·(f + 1) while f < 0.5, else tiles of level
// n + 1 at 256·(0.5 + f/2); the scale (world size in pixels) is 2^level · that tile size.
//
// Animations run on BRValueAnimation (the interface clock): one zoom, fit or pan animation at a
// time, and one of the autozoom delta. Create with std::make_shared. Main thread only; the
// delegate is not retained and must outlive the map or be cleared.
class BRMap : public BRMapObject, private BRMapTilesSource {
public:
    BRMap(BRMapPreferencesPtr preferences, BRMapPixelBounds initialBounds);
    ~BRMap() override;

    const char* className() const override { return "BRMap"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    BRMapUpdateDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRMapUpdateDelegate* delegate) { m_delegate = delegate; }

    // ---- Set-up and tiles ----

    // Loads the first tiles.
    void start();
    // Replaces the tile cache by one for the settings' effective provider (announced as "cache");
    // with updateTiles the visible tiles are then requested.
    void makeCacheAndUpdateTiles(bool updateTiles);
    void emptyCurrentTileCacheAndReload();
    void loadTileForZoom(long z, long x, long y) override;
    const std::shared_ptr<BRMapTileCache>& cache() const { return m_cache; }
    BRMapTiles& tiles() const { return *m_tiles; }
    double minZoom() const override;
    double maxZoom() const override;

    // ---- Zoom and scale ----

    double zoom() const override { return m_zoom; }
    static double tileScaleFactor(double zoom);
    // The tile level drawn and the on-screen size of one of its tiles.
    long effectiveZoom() const override;
    double effectiveTileSize() const override;
    static double scaleFromZoom(double zoom);
    double currentScale() const { return scaleFromZoom(m_zoom); }
    static platform::Size mapPixelSizeWithZoom(double zoom);
    // The largest of zoom, log2(width/256) and log2(height/256).
    static double adjustZoom(double zoom, double width, double height);
    static bool mapOfZoomLevelFillsPixelSize(double zoom, platform::Size size);
    // Snaps to a whole level within 0.01, raises to the least zoom filling the bounds; tells the
    // delegate when it changed. Neither clamps to the limits nor moves the bounds.
    void setZoom(double zoom);

    // ---- Conversions ----

    const BRMapProjection& projection() const { return m_projection; }
    const BRMapTransformation& transformation() const { return m_transformation; }
    platform::Point latLngToPoint(const BRMapCoordinate& coordinate, double scale) const;
    platform::Point project(const BRMapCoordinate& coordinate, double scale) const { return latLngToPoint(coordinate, scale); }
    BRMapCoordinatePtr pointToLatLng(platform::Point point, double scale, bool noWrap) const;
    platform::Point projectAtZoom(const BRMapCoordinate& coordinate, double zoom) const;
    BRMapCoordinatePtr unprojectAtZoom(platform::Point point, double zoom, bool noWrap) const;
    platform::Point devicePointForCoordinate(const BRMapCoordinate& coordinate) const;
    BRMapCoordinatePtr coordinateAtPoint(platform::Point viewPoint) const;
    platform::Point setMapPointToDevicePointForCoordinate(BRMapCoordinate& coordinate, double scale) const;
    // The same as above with the projection written out, for the track drawer's loops.
    platform::Point fastMapPointToDevicePointForCoordinate(BRMapCoordinate& coordinate, double scale) const;
    platform::Point limitDevicePointToContentLayoutRect(platform::Point viewPoint) const;
    BRMapExtentsPtr extentsWithPixelBounds(const platform::Rect& pixelRect) const;
    BRMapExtentsPtr extents() const;
    BRMapExtentsPtr contentLayoutRectExtents() const;
    BRMapCoordinatePtr center(bool noWrap, bool inContentLayoutRect) const;
    BRMapCoordinatePtr topLeft(bool noWrap) const;
    platform::Point pixelOriginForCenter(const BRMapCoordinate& coordinate) const;
    platform::Point pixelOriginForTopLeft(const BRMapCoordinate& coordinate) const;

    // ---- Bounds ----

    const BRMapPixelBounds& pixelBounds() const override { return m_pixelBounds; }
    // Origin clamped into the world at the current zoom.
    platform::Point adjustPixelOriginToMapSize(platform::Point origin) const;
    void setPixelBounds(const BRMapPixelBounds& bounds);
    void setPixelOrigin(platform::Point origin);
    platform::Point pixelOrigin() const { return m_pixelBounds.topLeft; }
    void setPixelSize(double width, double height, bool fillingFrame);
    // The stored rectangle, with the bounds' size where its width or height is 0.
    platform::Rect contentLayoutRect() const;
    void setContentLayoutRect(const platform::Rect& rect);

    // ---- Immediate positioning ----

    void centerTo(const BRMapCoordinate& coordinate);
    void topLeftTo(const BRMapCoordinate& coordinate);
    void resetViewToCenter(const BRMapCoordinate& coordinate, double zoom);
    void centerContentLayoutRectTo(const BRMapCoordinate& coordinate);
    void offsetByPixel(double dx, double dy);
    void zoomToNonAnimatedly(double zoom);

    // ---- Animated movement ----

    void zoomToCenter(const BRMapCoordinate& center, double zoom, bool animated, bool centerInContentLayoutRect = true,
                      double duration = 0.35, int animationCurve = 0, const BRMapExtents* zoomingToExtents = nullptr);
    void fitExtents(const BRMapExtents& extents, bool animated, double duration = 0.35);
    void animatedZoomToCenter(const BRMapCoordinate& center, double zoom, bool centerInContentLayoutRect, double duration,
                              int animationCurve, bool isAnimationContinuation, const BRMapExtents* zoomingToExtents);
    void zoomTo(double zoom, platform::Point pinningDevicePoint, bool animated);
    void zoomWithDirection(int direction, platform::Point pinningDevicePoint, bool animated);
    void zoomWithDirection(int direction, bool animated);
    void zoomIn() { zoomWithDirection(1, true); }
    void zoomOut() { zoomWithDirection(-1, true); }
    // The next whole level in the direction (0 means no change).
    double newZoomWithDirection(int direction) const;
    void offsetByPixel(double dx, double dy, bool animated);
    void panToExtents(const BRMapExtents& extents);
    void ensureCoordinateVisible(const BRMapCoordinate& coordinate);
    // The highest whole level at which the extents fit the content rect (inside false), or the
    // first at which they fill it (inside true, −1 when none does).
    double zoomForExtents(const BRMapExtents& extents, bool inside) const;

    void startAutozoomWithDelta(double delta);
    void stopAutozoom();
    void animateAutozoomDeltaTo(double value);
    void setupAutozoomCenterCoordinate();
    double autozoomDelta() const { return m_autozoomDelta; }
    void setAutozoomDelta(double delta);
    bool isAutozooming() const { return m_isAutozooming; }

    void stopZoomFitAnimation();
    void stopAutozoomAnimation();
    void stopAllAnimationsImmediately();
    bool isAnimating() const { return bool(m_valueAnimation); }
    const std::shared_ptr<BRValueAnimation>& valueAnimation() const { return m_valueAnimation; }
    platform::Point pinnedZoomPoint() const { return m_pinnedZoomPoint; }
    double currentZoomProgress() const { return m_currentZoomProgress; }
    const BRMapCoordinatePtr& zoomFitTargetCenter() const { return m_zoomFitTargetCenter; }
    void setZoomFitTargetCenter(BRMapCoordinatePtr c) { m_zoomFitTargetCenter = std::move(c); }

    // The pinned-zoom step (key path "zoomToNewValue").
    void setZoomToNewValue(double zoom);

private:
    class AnimationTarget;
    friend class AnimationTarget;

    void tilePassWillBegin() override;
    void tilePassDidEnd() override;
    platform::Point adjustPixelOrigin(platform::Point origin, platform::Size size) const;
    void zoomFitStep(double progress, const BRMapZoomFitAnimationContext& context);
    void animationDidEnd(BRValueAnimation& animation);
    // Called after each step of an animation: ends it after its last frame.
    void afterAnimationStep(BRValueAnimation& animation);
    bool shouldUseAnimatedZoomFitPulloutZoom(const BRMapCoordinate& from, const BRMapCoordinate& to) const;

    BRMapUpdateDelegate* m_delegate = nullptr;
    BRMapPixelBounds m_pixelBounds;
    platform::Rect m_contentLayoutRect;
    double m_zoom = 0;
    BRMapProjectionSphericalMercator m_projection;
    BRMapTransformation m_transformation = BRMapTransformation::sphericalMercatorTransformation();
    std::shared_ptr<BRMapTileCache> m_cache;
    std::unique_ptr<BRMapTiles> m_tiles;
    std::shared_ptr<platform::KeyValueObserver> m_providerObservation;
    std::shared_ptr<AnimationTarget> m_animationTarget;

    std::shared_ptr<BRValueAnimation> m_valueAnimation;
    BRMapZoomFitAnimationContext m_fitContext;
    platform::Point m_pinnedZoomPoint;
    double m_currentZoomProgress = 0;
    std::shared_ptr<BRValueAnimation> m_autozoomDeltaAnimation;
    bool m_isAutozooming = false;
    bool m_autozoomStopPending = false;
    BRMapCoordinatePtr m_autozoomCenterCoordinate;
    double m_autozoomDelta = 0;
    BRMapCoordinatePtr m_zoomFitTargetCenter;
};
