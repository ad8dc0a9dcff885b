#pragma once

#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "BRFramework/controls/BRGlossyContentMarker.h"
#include "BRFramework/controls/BRStarPointMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"

// A star on a track point (z 145), centred on the rounded map point. Main thread only;
// std::make_shared.
class BRMapStarMarker : public BRStarPointMarker {
public:
    BRMapStarMarker(BRMapCoordinatePtr coordinate, std::shared_ptr<const BRMarkerPreferences> preferences,
                    platform::Layer* parentLayer);
    static constexpr double kZPosition = 145;
    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    const QString& markerText() const { return m_markerText; }
    void setMarkerText(const QString& text) { m_markerText = text; }
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    BRMapCoordinatePtr m_coordinate;
    QString m_markerText;
};

// A text bubble at a fixed view point rather than a coordinate (z 145), tinted blue. Main thread
// only; std::make_shared.
class BRMapFixedLocationMarker : public BRBubbleTextPointMarker {
public:
    BRMapFixedLocationMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 145;
    const QString& markerText() const { return m_markerText; }
    void setMarkerText(const QString& text) { m_markerText = text; }
    platform::Point mapPoint() const { return m_mapPoint; }
    void setMapPoint(platform::Point point) { m_mapPoint = point; }
    QString valueText() const override { return m_markerText; }
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    QString m_markerText;
    platform::Point m_mapPoint;
};

class BRMapEmbeddedLayerMarker;

// Supplies the content of an embedded-layer marker. Not retained by the marker.
class BRMapEmbeddedLayerMarkerDelegate {
public:
    virtual ~BRMapEmbeddedLayerMarkerDelegate() = default;
    virtual platform::Size embeddedLayerMarkerNeedsContentSize(BRMapEmbeddedLayerMarker& marker,
                                                               const std::shared_ptr<void>& representedObject) = 0;
    // Draws into the given rectangle of the context.
    virtual void embeddedLayerMarkerNeedsContentDrawn(BRMapEmbeddedLayerMarker& marker,
                                                      platform::GraphicsContext& context, const platform::Rect& rect) = 0;
};

// A glossy bubble whose content its delegate draws, centred 40 points to the right of the track's
// direction at its coordinate (z 155). Its size is the delegate's plus twice the margin and (8, 4);
// zero when the delegate gives zero. Main thread only; std::make_shared.
class BRMapEmbeddedLayerMarker : public BRGlossyContentMarker {
public:
    BRMapEmbeddedLayerMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                             std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 155;
    static constexpr double kDistance = 40;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    BRMapEmbeddedLayerMarkerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRMapEmbeddedLayerMarkerDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<void> object) { m_representedObject = std::move(object); }

    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawGlossyContentInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    BRMapCoordinatePtr m_coordinate, m_previousCoordinate;
    BRMapEmbeddedLayerMarkerDelegate* m_delegate = nullptr;
    std::shared_ptr<void> m_representedObject;
};
