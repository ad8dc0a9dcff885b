/*
 * Builds crunchers for their different inputs and holds two small helpers, one for display units
 * and one for appending points. The factory functions only pick a constructor and hand over
 * ownership. The main difference between them is whether the cruncher keeps the track itself or
 * just views one held elsewhere.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"

// ---- Display units -----------------------------------------------------------------------------

double KesaChartValueInDisplayUnits(KLChartType type, bool nautical, double value, int64_t unitOptions)
{
    // The nautical choice takes effect only for chart types whose traits allow it.
    const KLChartTypeTraits& traits = KLChartTypeTraitsOf(type);
    return units::chartValueInDisplayUnits(traits.displayQuantity, value, unitOptions, nautical && traits.nauticalUnits);
}

// ---- Creation ----------------------------------------------------------------------------------

KesaDataCruncher::KesaDataCruncher() {}

KesaDataCruncher::KesaDataCruncher(AthletePtr athlete) : m_athlete(std::move(athlete)) {}

KesaDataCruncher::KesaDataCruncher(ActivityPtr activity, TrackPointVector track, AthletePtr athlete)
    : m_activity(std::move(activity)),
      m_ownedTrack(std::make_shared<const TrackPointVector>(std::move(track))),
      m_athlete(std::move(athlete))
{
    // Set in the body because m_activityTrack is declared before m_ownedTrack: in the initialiser
    // list it would be set first, from a pointer not yet built.
    m_activityTrack = std::span<const TrackPoint>(*m_ownedTrack);
}

// Copies no points, so the span's storage must outlive the cruncher.
KesaDataCruncher::KesaDataCruncher(ActivityPtr activity, std::span<const TrackPoint> track, AthletePtr athlete)
    : m_activity(std::move(activity)), m_activityTrack(track), m_athlete(std::move(athlete))
{
}

KesaDataCruncher::KesaDataCruncher(std::vector<HistoryItemPtr> sortedHistory)
    : m_weightHistory(std::move(sortedHistory))
{
}

KesaDataCruncher::~KesaDataCruncher() = default;

std::shared_ptr<KesaDataCruncher> KesaDataCruncher::cruncherForSummaryWithAthlete(AthletePtr athlete)
{
    return std::make_shared<KesaDataCruncher>(std::move(athlete));
}

std::shared_ptr<KesaDataCruncher> KesaDataCruncher::cruncherForActivity(ActivityPtr activity, TrackPointVector track,
                                                                        AthletePtr athlete)
{
    return std::make_shared<KesaDataCruncher>(std::move(activity), std::move(track), std::move(athlete));
}

std::shared_ptr<KesaDataCruncher> KesaDataCruncher::cruncherForActivity(ActivityPtr activity, AthletePtr athlete)
{
    std::span<const TrackPoint> track;
    // The track must be read before the activity is moved away below.
    if (activity && activity->track()) track = std::span<const TrackPoint>(*activity->track());
    return std::make_shared<KesaDataCruncher>(std::move(activity), track, std::move(athlete));
}

std::shared_ptr<KesaDataCruncher> KesaDataCruncher::cruncherForSortedHistory(std::vector<HistoryItemPtr> sortedHistory)
{
    return std::make_shared<KesaDataCruncher>(std::move(sortedHistory));
}

// ---- Units -------------------------------------------------------------------------------------

BRChartPoint& KesaDataCruncher::addToPoints(KesaChartSeries& points, double value, const QString& text, double units,
                                            KLChartType, int64_t startIndex, int64_t endIndex)
{
    // The value is stored as given, so callers convert it first. The returned reference is valid
    // until points grows again.
    points.push_back(BRChartPoint::chartDataPointWithValue(value, text, units, startIndex, endIndex));
    return points.back();
}
