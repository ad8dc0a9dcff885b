// The zone and segment decoration of the shown tracks.
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/charts/KesaChartAvailability.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <unordered_set>

namespace {

// The cast is unchecked: an object attached to a coordinate has to be a
// TrackViewManagementPointIndexInfo. A coordinate with no object gives -1.
int64_t decoratedTrackIndexOf(const BRMapCoordinate& coordinate)
{
    const auto* info = static_cast<const TrackViewManagementPointIndexInfo*>(coordinate.representedObject().get());
    return info ? info->index() : -1;
}

// Each coordinate's track point (-1 for none): as the conversion of a fresh track read them, else
// read from the coordinates into walked.
const std::vector<int64_t>& coordinateTrackIndexes(const TrackViewManagementController::ConvertedPoints* read,
                                                   const BRMapTrack& track, std::vector<int64_t>& walked)
{
    // Returns either the indexes already read or walked itself, so walked must outlive the result.
    // It must also be empty on entry, because the loop appends to it.
    if (read) return read->indexes;
    walked.reserve(track.size());
    for (const BRMapCoordinatePtr& coordinate : track) walked.push_back(decoratedTrackIndexOf(*coordinate));
    return walked;
}

// Resets only the zone colour and strength; the secondary colour, which marks segments, stays.
void clearDecoration(const BRMapTrack& track)
{
    for (const BRMapCoordinatePtr& coordinate : track) {
        coordinate->setDecorationColor(std::nullopt);
        coordinate->setDecorationStrength(0);
    }
}

// An index outside the list, negative ones included, means that no set is chosen and gives null.
KesaDocumentZonesPtr zoneSetAt(const KesaDocumentZonesPreferences& preferences, int64_t index)
{
    const auto& sets = preferences.zones();
    return index >= 0 && index < int64_t(sets.size()) ? sets[size_t(index)] : nullptr;
}

} // namespace

// Gives the factor f and constant c with which the caller turns a value v into the zones' scale as
// (v - c) / f. For a speed set the factor is 3.6, so a value of 36 is looked up as 10.
double TrackViewManagementController::zonesValueFactorForZones(const KesaDocumentZones& zones,
                                                               const platform::Object* historyItem, double* constant)
{
    if (zones.type() == KLHeartRateChartType) {
        // Without an athlete log entry (or with one lacking the heart rates a percentage needs) the
        // bounds stay as they are: a factor of 0 would divide every value into the top zone.
        if (!historyItem) return 1.0;
        // Works on a copy so that a rejected factor leaves the caller's constant alone; a factor
        // of 1 combined with a changed constant would shift each value.
        double c = constant ? *constant : 0.0;
        const double factor = zones.heartrateFactorWithHistoryItem(historyItem, &c);
        // Written as a negation so that NaN is refused along with zero and negative factors.
        if (!(factor > 0) || !std::isfinite(factor)) return 1.0;
        if (constant) *constant = c;
        return factor;
    }
    if (zones.type() == KLSpeedChartType) return 3.6;
    return 1.0;
}

// Colours each coordinate by the primary zone of the step that ends there, and sets its strength
// from the secondary zones when they are displayed. read holds the indexes of a freshly converted
// track; without it they are taken from the coordinates.
void TrackViewManagementController::decorateTrackOfTrackController(const BRMapTrackController& controller,
                                                                   const ConvertedPoints* read)
{
    TrackInfo* info = mutableInfo(controller);
    if (!info || !m_currentConfiguration) return;
    const auto track = effectiveTrackPreferences();
    const auto zonesPreferences = m_currentConfiguration->zonesConfiguration();
    const KesaDocumentZonesPtr primary = zonesPreferences ? zoneSetAt(*zonesPreferences, track->primaryZonesIndex()) : nullptr;
    const KesaDocumentZonesPtr secondary =
        zonesPreferences ? zoneSetAt(*zonesPreferences, track->secondaryZonesIndex()) : nullptr;
    const ActivityPtr& activity = info->activity;

    KesaChartAvailability availability;
    KesaChartAvailabilityUpdateWithActivities({activity}, availability, units::currentUnitOptions());
    // Without a usable primary set the old colours have to go, or the track would keep showing
    // zones that no longer apply.
    if (!primary || !KesaChartTypeIsAvailable(uint32_t(primary->type()), availability)) {
        clearDecoration(*info->track);
        return;
    }
    // The secondary zones give each step its strength, which only fur draws: in another style they
    // are not worked out (a switch to fur decorates again).
    const bool secondaryAvailable = track->displaysSecondaryZones() && secondary &&
                                    KesaChartTypeIsAvailable(uint32_t(secondary->type()), availability);
    const auto historyItem = m_athlete ? m_athlete->historyItemForDate(activity->date()) : nullptr;
    double c1 = 0, c2 = 0;
    const double f1 = zonesValueFactorForZones(*primary, historyItem.get(), &c1);
    const double f2 = secondary ? zonesValueFactorForZones(*secondary, historyItem.get(), &c2) : 1.0;
    const int64_t n = secondary ? secondary->numberOfZones() : 1;
    const bool mirrored = secondary && secondary->mirrorNegativeValues();
    const bool pace = secondary && secondary->type() == KLPaceChartType;

    const auto cruncher = KesaDataCruncher::cruncherForActivity(activity, m_athlete);
    // The factor 3.6 is fixed, so it would not fit values given in the user's own units.
    cruncher->setStrictlyUseMetricUnits(true);
    cruncher->shareTrackStepLengths();
    const TrackPoint* points = cruncher->activityTrack().data();
    // Step distances from an earlier pass are reused only while both the point array's address and
    // the change counter match. They are moved out here and put back at the end, so a return added
    // in between would leave an emptied store that still looks current.
    if (info->stepDistancesPoints == points && info->stepDistancesCounter == activity->trackChangeCounter())
        cruncher->adoptStepDistances(std::move(info->stepDistances));
    // The average over each step between neighbouring coordinates, per zone set in one go, and each
    // zone's colour once: the coordinates of a long track are tens of thousands.
    std::vector<int64_t> walked;
    const std::vector<int64_t>& indexes = coordinateTrackIndexes(read, *info->track, walked);
    const std::vector<double> primaryValues = cruncher->splitValuesBetweenIndexes(
        KesaChartBasisDistance, primary->type(), KesaChartValueTypeAverage, indexes);
    const std::vector<double> secondaryValues =
        secondaryAvailable ? cruncher->splitValuesBetweenIndexes(KesaChartBasisDistance, secondary->type(),
                                                                 KesaChartValueTypeAverage, indexes)
                           : std::vector<double>();
    // A missing zone keeps an empty place, so that positions in this list still match the zone
    // indexes looked up below.
    std::vector<std::optional<platform::Color>> colours;
    for (const KesaDocumentZonePtr& zone : primary->items())
        colours.push_back(zone ? std::optional<platform::Color>(zone->color().withAlphaComponent(1.0)) : std::nullopt);
    size_t k = 0;
    for (const BRMapCoordinatePtr& coordinate : *info->track) {
        const size_t at = k++;
        // The first coordinate, and one after the previous without a value, keep their decoration.
        if (at == 0 || indexes[at - 1] < 0) continue;
        const double v = primaryValues[at];
        // A step without a primary value keeps the decoration it already had.
        if (std::isnan(v)) continue;
        const int64_t zone = primary->zoneIndexOfValue((v - c1) / f1);
        double strength = 0;
        if (secondaryAvailable) {
            const double w = (secondaryValues[at] - c2) / f2;
            const double sign = mirrored && w < 0 ? -1.0 : 1.0;
            const double offset = mirrored ? double(n) : 0.0;
            // Scales the zone number to a share of the set. With 5 zones, index 2 gives 3 / 5 =
            // 0.6. A mirrored set spreads both signs over 10 places: index 2 gives (3 + 5) / 10 =
            // 0.8 for a positive value and (-3 + 5) / 10 = 0.2 for a negative one. Pace then turns
            // the result round, so 0.6 becomes 0.4.
            strength = ((double(secondary->zoneIndexOfValue(w)) + 1) * sign + offset) / (offset + double(n));
            if (pace) strength = 1 - strength;
        }
        // A value outside the zones removes the colour, while the strength is still set.
        coordinate->setDecorationColor(zone >= 0 && zone < int64_t(colours.size()) ? colours[size_t(zone)]
                                                                                   : std::nullopt);
        coordinate->setDecorationStrength(strength);
    }
    // Puts the distances back with the address and counter they belong to, for the next pass to
    // check. The address is stored for comparison only.
    info->stepDistances = cruncher->takeStepDistances();
    info->stepDistancesPoints = points;
    info->stepDistancesCounter = activity->trackChangeCounter();
}

// Each track's pass sits between willStartRedecorating and didFinishRedecorating, so work added to
// the loop that changes decoration belongs between the two.
void TrackViewManagementController::redecorateTracks()
{
    for (const auto& info : m_tracks) {
        info->trackController->willStartRedecorating();
        decorateTrackOfTrackController(*info->trackController);
        info->trackController->didFinishRedecorating();
    }
}

void TrackViewManagementController::redecorateTracksLater()
{
    // A value typed into the athlete's details replaces today's entry and sets its values one by
    // one: the tracks are decorated once, after the last of them.
    if (m_redecorationPosted) return;
    m_redecorationPosted = true;
    platform::MainQueue::post([this, alive = std::weak_ptr<int>(m_alive)] {
        // The token has expired if the controller was destroyed before the posted block ran;
        // nothing reached through this may be touched before the check.
        if (!alive.lock()) return;
        // Reset before the work, so that a request arriving during the redecoration posts a new
        // pass instead of being lost.
        m_redecorationPosted = false;
        const auto track = effectiveTrackPreferences();
        // Preferences are read when the block runs, not when it was posted, so decoration switched
        // off in the meantime skips the pass.
        if (track && track->decoration() != 0) redecorateTracks();
    });
}

// Walks the coordinates in track order and counts how many matched segments are open; a coordinate
// is coloured while that depth is above 0.
void TrackViewManagementController::decorateSegmentsOfTrackController(const BRMapTrackController& controller,
                                                                      const ConvertedPoints* read)
{
    TrackInfo* info = mutableInfo(controller);
    if (!info) return;
    const auto track = effectiveTrackPreferences();
    const auto matches = m_segments && track && track->showSegments() ? m_segments->matchInfosForActivity(*info->activity)
                                                                      : std::vector<KesaSegmentMatchInfoPtr>();
    if (matches.empty()) {
        // A fresh track's coordinates carry no segment colour yet.
        if (!read)
            for (const BRMapCoordinatePtr& coordinate : *info->track)
                coordinate->setSecondaryDecorationColor(std::nullopt);
        return;
    }
    std::unordered_multiset<int64_t> starts, ends;
    for (const auto& match : matches) {
        starts.insert(match->startIndex());
        ends.insert(match->endIndex());
    }
    const platform::Color colour = BRColors::trackSegmentColor();
    // Matches from 2 to 6 and from 4 to 9 give depth 1 at 2, 2 at 4, 1 at 6 and 0 at 9, so 2 to 8
    // are coloured and the end point 9 is not.
    int64_t depth = 0;
    std::vector<int64_t> walked;
    const std::vector<int64_t>& indexes = coordinateTrackIndexes(read, *info->track, walked);
    for (size_t position = 0; position < indexes.size(); ++position) {
        const int64_t index = indexes[position];
        if (starts.contains(index)) depth += 1;
        // Starts are counted before ends, so a match that begins and ends on one index nets to 0.
        // The floor at 0 keeps an end without a counted start from cancelling the next segment.
        if (ends.contains(index)) depth = std::max<int64_t>(0, depth - 1);
        (*info->track)[position]->setSecondaryDecorationColor(depth > 0 ? std::optional<platform::Color>(colour)
                                                                        : std::nullopt);
    }
}

// Renews only the segment colours, so a change to segments does not need the costlier zone
// averages.
void TrackViewManagementController::redoSegmentDecoration()
{
    for (const auto& info : m_tracks) {
        info->trackController->willStartRedecorating();
        decorateSegmentsOfTrackController(*info->trackController);
        info->trackController->didFinishRedecorating();
    }
}

// Redecorates at once, but only if decoration is on and the changed zone belongs to the primary or
// secondary set in use. An object of another type fails the dynamic_cast and is ignored.
void TrackViewManagementController::zoneItemChanged(platform::Object* object)
{
    const auto track = effectiveTrackPreferences();
    const auto* zone = dynamic_cast<KesaDocumentZone*>(object);
    if (!track || !zone || track->decoration() == 0 || !m_currentConfiguration) return;
    const auto zonesPreferences = m_currentConfiguration->zonesConfiguration();
    if (!zonesPreferences) return;
    const auto owner = zone->owner();
    const auto primary = zoneSetAt(*zonesPreferences, track->primaryZonesIndex());
    const auto secondary = zoneSetAt(*zonesPreferences, track->secondaryZonesIndex());
    // Both sides are compared as KesaDocumentZoneOwner addresses, because a cast to a base class
    // can shift a pointer. The null test matters: a zone without an owner would otherwise equal a
    // set that is not chosen.
    const void* ownerSet = owner.get();
    const bool ofThisSetup = ownerSet && (ownerSet == static_cast<const KesaDocumentZoneOwner*>(primary.get())
                                          || ownerSet == static_cast<const KesaDocumentZoneOwner*>(secondary.get()));
    if (!ofThisSetup) return;
    // While a set is between its will-change and did-change notifications, changes to its single
    // zones are passed over, which avoids one full redecoration per zone.
    if (ownerSet == static_cast<const KesaDocumentZoneOwner*>(m_zonesOptionChangingInProgress)) return;
    redecorateTracks();
}

void TrackViewManagementController::zonesWillChangeZonesOptionNotification(const platform::Notification& notification)
{
    // Kept only to be compared with a zone's owner, never dereferenced here. The sender has to be
    // a KesaDocumentZones, and a second notification replaces the first set.
    m_zonesOptionChangingInProgress = static_cast<const KesaDocumentZones*>(notification.sender);
}

void TrackViewManagementController::zonesDidChangeZonesOptionNotification(const platform::Notification&)
{
    // Ends the suppression without redecorating; zone changes skipped in between are not replayed
    // here.
    m_zonesOptionChangingInProgress = nullptr;
}
