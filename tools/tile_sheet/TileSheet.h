#pragma once

// Fixture items of the tile renderers and the drawing of one tile the way the grid shows it (the
// item's layer drawn by the renderer in the host's calling order). Shared by tools/tile_sheet (the
// contact sheets), the renderers' tests and bench/tiles_bench.
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/CollectionActivityController.h"

#include <QImage>
#include <cmath>
#include <memory>

namespace tilesheet {

// A host whose window is or is not the main one.
class SheetHost : public CollectionItemHost {
public:
    explicit SheetHost(bool main = true) : m_main(main) {}
    bool isMainWindow() const override { return m_main; }
    void setMain(bool main) { m_main = main; }

private:
    bool m_main;
};

// A loop of count points around (latitude, longitude), about 1 km wide and half as high.
inline TrackPointVector loopTrack(int count, double latitude = 47.37, double longitude = 8.54)
{
    TrackPointVector track;
    track.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double t = 2 * M_PI * i / count;
        TrackPoint point = TrackPoint::initWithGPSTime(platform::Date(8e8 + i), i,
                                                       latitude + 0.0025 * std::sin(t) * (1 + 0.2 * std::sin(5 * t)),
                                                       longitude + 0.0075 * std::cos(t), 400 + 10 * std::sin(3 * t), i * 3.0,
                                                       3.0, std::nullopt, int64_t(120 + 20 * std::sin(t)), std::nullopt,
                                                       std::nullopt);
        track.push_back(point);
    }
    return track;
}

// A run with a track, location, region, weather, two laps, one equipment item, tags and a rating.
inline ActivityPtr fixtureActivity(int trackPoints = 600, const QString& type = QStringLiteral("Running"))
{
    ActivityPtr activity = Activity::activityWithTrack(loopTrack(trackPoints));
    activity->setExtents(GeoMapExtents::geoMapExtentsWithTrack(*activity->track()));
    activity->setActivityTypeId(type);
    activity->setLocation(QStringLiteral("Lakeside loop"));
    activity->setRegionInfoCountryCode(QStringLiteral("CH"));
    activity->setRegionInfoDivision(QStringLiteral("ZH"));
    activity->setRegionInfoCity(QStringLiteral("Zurich"));
    activity->weatherData()->setTemperature(14.0);
    activity->weatherData()->setCondition(QStringLiteral("partly cloudy"));
    activity->weatherData()->setWindAngle(225.0);
    activity->weatherData()->setWindSpeed(12.0);
    const int64_t half = trackPoints / 2;
    activity->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(activity.get(), 0, half - 1, 1),
                                                 LapMetrics::lapMetricsWithActivity(activity.get(), half, trackPoints - 1, 2)});
    activity->setEquipmentIds(QStringList{QStringLiteral("shoe-1")});
    activity->setTags(QStringList{QStringLiteral("easy"), QStringLiteral("evening")});
    activity->setRating(3.0);
    return activity;
}

// Draws one tile into an image at scale, over white, in the host's calling order.
inline QImage drawTile(CollectionActivityController& renderer, const ActivityPtr& activity, const LapMetricsPtr& lap,
                       platform::Size size, double scale, bool selected)
{
    platform::BitmapContext bitmap(size, scale);
    bitmap.context().setFillColor(platform::Color::calibratedWhite(1));
    bitmap.context().fillRect(platform::Rect({0, 0}, size));
    renderer.setActivity(activity);
    renderer.setLap(lap);
    renderer.setSelected(selected);
    renderer.prepareStateStorageForObject(activity.get());
    renderer.activateStateStorageForObject(activity.get());
    renderer.drawRect(bitmap.context(), platform::Rect({0, 0}, size));
    renderer.deactivateStateStorage();
    renderer.removeStateStorageForObject(activity.get());
    renderer.setLap(nullptr);
    renderer.setActivity(nullptr);
    return bitmap.takeImage();
}

} // namespace tilesheet
