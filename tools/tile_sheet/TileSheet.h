#pragma once

// Fixture items of the tile renderers and the drawing of one tile the way the grid shows it (the
// item's layer drawn by the renderer in the host's calling order). Shared by tools/tile_sheet (the
// contact sheets), the renderers' tests and bench/tiles_bench.
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/Units.h"
#include "src/core/store/equipment/MaintenanceCheck.h"
#include "src/presentation/browsing/CollectionActivityController.h"
#include "src/presentation/browsing/CollectionActivityTypeController.h"
#include "src/presentation/browsing/CollectionEquipmentController.h"
#include "src/presentation/browsing/CollectionEventController.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

namespace tilesheet {

// Every sheet in metric units whatever the machine's locale. The settings are read first, as they
// install their own source of unit choices when first read (which would otherwise change the units
// between the first tiles and the later ones).
inline void useMetricUnits()
{
    AppPreferences::sharedPreferences();
    units::setCurrentUnitOptionsSource([] { return kUnitOptionsAllMetric; });
}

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

// A small picture as PNG bytes, as documents store them: a green field with a white disc.
inline QByteArray fixturePicturePng(int width = 96, int height = 72)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 110, 60));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(width / 2.0, height / 2.0), height / 4.0, height / 4.0);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A pair of shoes with a picture, usage, a rating and a fired maintenance check.
inline std::shared_ptr<Equipment> fixtureEquipment()
{
    auto item = std::make_shared<Equipment>();
    item->setName(QStringLiteral("Trail shoe"));
    item->setBrand(QStringLiteral("Alpine"));
    item->setPicturePng(fixturePicturePng());
    item->setDistance(412000.0);
    item->setDuration(151200.0);
    item->setUsageCount(38);
    item->setRating(4.0);
    auto check = std::make_shared<MaintenanceCheck>();
    check->setFired(true);
    item->undoableAddMaintenanceCheck(check);
    return item;
}

// A club race of an hour.
inline std::shared_ptr<KesaEvent> fixtureEvent()
{
    auto event = std::make_shared<KesaEvent>();
    event->setName(QStringLiteral("Club race"));
    event->setLocation(QStringLiteral("Harbour"));
    event->setDate(platform::Date(8e8));
    event->setDuration(3600.0);
    return event;
}

// Draws one item of any renderer (its item already set) into an image at scale, over white.
template <class Renderer>
QImage drawItem(Renderer& renderer, const void* item, platform::Size size, double scale, bool selected)
{
    platform::BitmapContext bitmap(size, scale);
    bitmap.context().setFillColor(platform::Color::calibratedWhite(1));
    bitmap.context().fillRect(platform::Rect({0, 0}, size));
    renderer.setSelected(selected);
    renderer.prepareStateStorageForObject(item);
    renderer.activateStateStorageForObject(item);
    renderer.drawRect(bitmap.context(), platform::Rect({0, 0}, size));
    renderer.deactivateStateStorage();
    renderer.removeStateStorageForObject(item);
    return bitmap.takeImage();
}

} // namespace tilesheet
