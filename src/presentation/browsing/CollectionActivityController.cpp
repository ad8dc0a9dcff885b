/*
 * Supplies a tile that shows an activity, or one of its laps, with icons, texts, metrics and the
 * track drawing. Two members steer nearly everything: a set lap turns off the weather, badge and
 * header texts and narrows the track to its range, while the activity still supplies type, units
 * and track. Metric texts are read from properties(), so these must be up to date before the texts
 * or setupMetrics are asked for. addOwnDrawingToKey and drawGraphs belong together: an input added
 * to the drawing must be added to the key as well.
 */
#include "src/presentation/browsing/CollectionActivityController.h"

#include "BRFramework/BRBezierShapes.h"
#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/ActivityTrackDrawer.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaResources.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <cmath>

using platform::Color;
using platform::Rect;

namespace {

// The localized format with its one "%ld" replaced by the number.
QString formatted(const QString& key, int64_t number)
{
    return platform::localized(key).replace(QStringLiteral("%ld"), QString::number(number));
}

} // namespace

// activityTypes may be null: the methods that need it then give no icon, no flap colour,
// non-nautical units and speed instead of pace.
CollectionActivityController::CollectionActivityController(CollectionItemHost* host, const KesaActivityTypes* activityTypes,
                                                           bool condensedMode, int textSize)
    : CollectionItemController(host, condensedMode, textSize), m_activityTypes(activityTypes)
{
}

void CollectionActivityController::setActivity(ActivityPtr activity, bool updateMetrics)
{
    // Compared by pointer: setting the same object again does not refresh the metrics, even if its
    // contents changed or updateMetrics is true.
    if (activity == m_activity) return;
    m_activity = std::move(activity);
    // A set lap keeps its own metrics. Together with setLap, which overwrites them, this makes
    // either order of the two setters end with the lap's values.
    if (updateMetrics && m_activity && !m_lap) propertiesForUpdate().updateForActivityOrLap(*m_activity);
}

void CollectionActivityController::setLap(LapMetricsPtr lap)
{
    if (lap == m_lap) return;
    m_lap = std::move(lap);
    if (m_lap) propertiesForUpdate().updateForActivityOrLap(*m_lap);
}

QString CollectionActivityController::typeId() const { return m_activity ? m_activity->activityTypeId() : QString(); }

bool CollectionActivityController::usesNauticalUnits() const
{
    if (!m_activityTypes || !m_activity) return false;
    const auto type = m_activityTypes->activityTypeForId(typeId());
    return type && type->usesNauticalUnits();
}

std::optional<int> CollectionActivityController::rating() const
{
    if (!m_activity) return std::nullopt;
    // Clamped first, then truncated: 3.7 gives 3, 7.0 gives 5 and an unrated activity 0. nullopt
    // is kept for a tile without an activity.
    return int(std::clamp(m_activity->rating().value_or(0.0), 0.0, 5.0));
}

void CollectionActivityController::setRating(int rating)
{
    // Stored as given; the range of 0 to 5 is applied only when rating() reads it.
    if (m_activity) m_activity->setRating(double(rating));
}

QStringList CollectionActivityController::tags() const
{
    return m_activity && m_activity->tags() ? *m_activity->tags() : QStringList();
}

std::shared_ptr<const QImage> CollectionActivityController::primaryIconWithColor(const Color& color, double size) const
{
    if (!m_activityTypes || !m_activity) return nullptr;
    return m_activityTypes->imageForId(typeId(), color, QSize(int(size), int(size)));
}

std::optional<Color> CollectionActivityController::primaryIconFlapColor() const
{
    if (!m_activityTypes || !m_activity) return std::nullopt;
    return m_activityTypes->colorForId(typeId());
}

std::shared_ptr<const QImage> CollectionActivityController::windImage(std::optional<double> angle, const Color& color)
{
    platform::BitmapContext bitmap(platform::Size{16, 16}, 2.0);
    platform::GraphicsContext& context = bitmap.context();
    const platform::Point c{8, 8};
    platform::BezierPath path;
    if (angle) {
        // Turns an angle that runs clockwise from the top into one that runs counterclockwise from
        // the x axis. For 0, theta is 450 degrees and d is (0, 6), so the arrow runs from (8, 14)
        // to (8, 2); for 90 it starts at (14, 8).
        const double theta = (360 - *angle + 90) * M_PI / 180;
        const platform::Point d{6 * std::cos(theta), 6 * std::sin(theta)};
        path = bezierPathWithArrowStartPoint({c.x + d.x, c.y + d.y}, {c.x - d.x, c.y - d.y});
    } else {
        // Without an angle a circle 6 across, centred in the image, takes the arrow's place.
        path = platform::BezierPath::oval(Rect(c.x - 3, c.y - 3, 6, 6));
    }
    path.setLineWidth(1);
    context.setStrokeColor(color);
    context.stroke(path);
    return std::make_shared<const QImage>(bitmap.takeImage());
}

std::shared_ptr<const QImage> CollectionActivityController::secondaryIconWithColor(const Color& color) const
{
    if (m_lap || m_suppressWeatherButton || !m_activity) return nullptr;
    const KesaWeatherDataPtr& weather = m_activity->weatherData();
    // Missing weather does not end the method: a nautical type then gets the circle of windImage,
    // and other types ask for the image of a null condition.
    if (usesNauticalUnits()) return windImage(weather ? weather->displayWindAngle() : std::nullopt, color);
    return KesaResources::sharedResources().imageForWeatherCondition(weather ? weather->condition() : QString(), color,
                                                                      QSize(16, 16));
}

QString CollectionActivityController::secondaryIconText() const
{
    // The same test as in secondaryIconWithColor, so that no text appears where the icon is left
    // out.
    if (m_lap || m_suppressWeatherButton || !m_activity) return {};
    const KesaWeatherDataPtr& weather = m_activity->weatherData();
    if (!weather) return {};
    // The weather data only decides whether there is a text; the text itself comes from
    // properties() and is as recent as their last update.
    if (usesNauticalUnits()) return weather->windSpeed() ? properties().metric(QStringLiteral("windSpeed")) : QString();
    return weather->temperature() ? properties().metric(QStringLiteral("temperature")) : QString();
}

QString CollectionActivityController::textForButton(int button) const
{
    if (!m_activity) return {};
    if (button == 3) {
        const auto& laps = m_activity->laps();
        if (!laps || laps->empty()) return {};
        // The doubled backslash puts the characters \U21BB into the lookup key, not the sign they
        // name.
        return formatted(QStringLiteral("COLLECTION-LAPS:\\U21BB %ld"), int64_t(laps->size()));
    }
    if (button == 4) {
        const auto& ids = m_activity->equipmentIds();
        // Unlike a missing lap list, which leaves button 3 without text, missing equipment has a
        // text of its own.
        if (!ids || ids->isEmpty()) return platform::localized(QStringLiteral("COLLECTION-NOEQUIPMENT:\\U25A2 -"));
        return formatted(QStringLiteral("COLLECTION-EQUIPMENT:\\U25A2 %ld"), int64_t(ids->size()));
    }
    return {};
}

QString CollectionActivityController::badgeText() const
{
    if (m_lap || !m_activity || m_activity->selectionOrderIndex() == Activity::kNotSelected) return {};
    // The stored index counts from 0, the badge from 1.
    return QString::number(m_activity->selectionOrderIndex() + 1);
}

std::optional<Color> CollectionActivityController::badgeColor() const
{
    if (m_lap || !m_activity || m_activity->selectionOrderIndex() == Activity::kNotSelected) return std::nullopt;
    const int64_t index = m_activity->selectionOrderIndex();
    // Past the limit the badge keeps its number but has no series colour: with a limit of 5, index
    // 4 is coloured, while index 5 shows "6" and gets nullopt.
    if (index >= AppPreferences::sharedPreferences().maximumNumberOfActivitiesInChartAndTrack()) return std::nullopt;
    return BRColors::colorForMultiSeriesChartSeriesWithIndex(index);
}

QString CollectionActivityController::headerText() const
{
    if (m_lap) return {};
    return properties().metric(QStringLiteral("location"));
}

bool CollectionActivityController::supportsTopItemLabelText() const
{
    return !m_lap && m_activity && !m_activity->regionInfoCountryCode().isEmpty();
}

QString CollectionActivityController::topItemLabelText() const
{
    if (!m_activity) return {};
    return m_activity->regionPathWithSeparator(platform::localized(QStringLiteral("UI:OSX:Label:Region-Path:Formal:>")),
                                               true, false, false, false);
}

void CollectionActivityController::setupMetrics()
{
    // The value is read at the moment of the call, so a later change of the properties does not
    // reach a metric already added.
    auto add = [this](const QString& key) { addMetric(key, properties().metric(key)); };
    if (m_lap) add(QStringLiteral("laps"));
    if (!condensedMode()) add(QStringLiteral("date-inline"));
    add(QStringLiteral("duration"));
    add(QStringLiteral("distance"));
    // Speed is the fallback when the collection or the activity is missing.
    const bool pace = m_activityTypes && m_activity && m_activityTypes->usesPaceForActivityType(typeId());
    add(pace ? QStringLiteral("avgPace") : QStringLiteral("avgSpeed"));
    add(QStringLiteral("elevation"));
    add(QStringLiteral("vitals"));
    add(QStringLiteral("power_effective"));
    add(QStringLiteral("powerAndEnergy"));
    // Only laps get the swimming metrics. The type comes from the activity, so a lap without one
    // goes without them.
    if (m_lap && m_activityTypes && m_activity) {
        const auto type = m_activityTypes->activityTypeForId(typeId());
        if (type && type->isSwimmingActivity()) {
            add(QStringLiteral("swimStrokes"));
            add(QStringLiteral("swimStrokeType"));
        }
    }
}

bool CollectionActivityController::addOwnDrawingToKey(PixelsKey& key) const
{
    // The graph: which track (the objects, the track's change counter and length), the lap's range,
    // the extents it is fitted by, the granularity and the colour.
    key.add(double(reinterpret_cast<uintptr_t>(m_activity.get()))).add(double(reinterpret_cast<uintptr_t>(m_lap.get())));
    // drawGraphs draws nothing without an activity, so there is nothing more to record.
    if (!m_activity) return true;
    const TrackPointVector* track = m_activity->track();
    // The counter is there for edits that leave the track at the same address and with the same
    // length.
    key.add(double(reinterpret_cast<uintptr_t>(track))).add(double(m_activity->trackChangeCounter()));
    // -1 cannot be a size, so a missing track differs from an empty one, which adds 0.
    key.add(track ? double(track->size()) : -1.0);
    key.add(m_lap ? double(m_lap->trackStartIndex()) : -1.0).add(m_lap ? double(m_lap->trackEndIndex()) : -1.0);
    const GeoMapExtents* extents = m_activity->extents().get();
    // Null extents count as two missing corners. A missing corner adds a NaN, which no latitude or
    // longitude equals.
    for (const GeoCoordinate* corner : {extents ? extents->southWest().get() : nullptr, extents ? extents->northEast().get() : nullptr}) {
        if (corner)
            key.add(corner->latitude()).add(corner->longitude());
        else
            key.add(std::nan(""));
    }
    key.add(double(AppPreferences::sharedPreferences().trackThumbnailGranularity()));
    key.add(std::optional<Color>(BRColors::thumbnailTrackColor()));
    return true;
}

void CollectionActivityController::drawGraphs(platform::GraphicsContext& context, const Rect& graph)
{
    if (!m_activity || !m_activity->track()) return;
    // The track gets two thirds of the height, cut to a whole number, at the maxY side: a graph
    // from 0 to 100 gives 66, that is 34 to 100.
    const double height = std::trunc(2.0 / 3.0 * graph.height());
    const Rect upper(graph.minX(), graph.maxY() - height, graph.width(), height);
    const TrackPointVector& track = *m_activity->track();
    const int64_t from = m_lap ? m_lap->trackStartIndex() : 0;
    // The end index is inclusive: 500 points give 0 to 499. An empty track gives -1, but the test
    // below returns before it is used.
    const int64_t to = m_lap ? m_lap->trackEndIndex() : int64_t(track.size()) - 1;
    // A setting of 0 or less counts as 1, so trackPath gets a positive granularity.
    const int64_t granularity = std::max<int64_t>(1, AppPreferences::sharedPreferences().trackThumbnailGranularity());
    const GeoMapExtents* extents = m_activity->extents().get();
    const Rect fitted = ActivityTrackDrawer::fittedRect(upper, extents);
    // The order matters: extents may be null, and fittedRect has to answer that with an empty
    // rectangle, because the next tests dereference the pointer.
    if (fitted.isEmpty() || !extents->southWest() || !extents->northEast() || track.empty()) return;
    // The path depends on nothing else, so a redraw of the same tile strokes the path kept, or
    // copies the pixels it stroked when nothing under them changed either.
    const void* object = m_lap ? static_cast<const void*>(m_lap.get()) : m_activity.get();
    const int64_t counter = m_activity->trackChangeCounter();
    const Color color = BRColors::thumbnailTrackColor();
    CollectionItemState* state = activeState();
    // Without an active state there is nowhere to keep anything, so the path is built and stroked
    // anew on each call.
    if (!state) {
        ActivityTrackDrawer::drawActivityPath(
            context, ActivityTrackDrawer::trackPath(track, fitted, *extents, from, to, granularity, 1.0), color, 1.0);
        return;
    }
    // The fitted rectangle is part of the match, so a resized tile gets a new path. Replacing the
    // whole cache entry also drops what was kept with the old path.
    if (!state->graphPath || !state->graphPath->matches(object, counter, from, to, granularity, fitted))
        state->graphPath = CollectionGraphPathCache{
            object, counter, from, to, granularity, fitted,
            ActivityTrackDrawer::trackPath(track, fitted, *extents, from, to, granularity, 1.0), {}};
    // The colour is not part of the path's match but of the pixel key below, so a new colour
    // strokes the kept path again without rebuilding it.
    CollectionGraphPathCache& kept = *state->graphPath;
    // The strokes stay within the fitted rectangle grown by half the border width and the caps.
    drawKeepingPixels(context, fitted.insetBy(-4, -4), PixelsKey().add(std::optional<Color>(color)).bytes(),
                      kept.pixels, [&] { ActivityTrackDrawer::drawActivityPath(context, kept.path, color, 1.0); });
}
