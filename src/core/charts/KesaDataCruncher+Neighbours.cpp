// What the cruncher asks of the athlete, the zone sets and the chart availability.
#include "src/core/charts/KesaDataCruncher.h"

#include "platform/foundation/values/Object.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/charts/KesaChartAvailability.h"
#include "src/core/settings/KesaDocumentZones.h"

namespace {

// An athlete log entry as the zone sets read it: its numbers by key.
class NeighboursHistoryItemObject : public platform::Object {
public:
    explicit NeighboursHistoryItemObject(const KesaAthleteWeightHistoryItem& item) : m_item(item) {}
    platform::Value valueForUndefinedKey(const QString& key) const override
    {
        // A reading the entry lacks comes back as an empty Value, so a missing number stays
        // distinct from a recorded zero.
        const auto value = m_item.valueForKey(key);
        return value ? platform::Value(*value) : platform::Value();
    }

private:
    // Held by reference, so the wrapper must not outlive the log entry.
    const KesaAthleteWeightHistoryItem& m_item;
};

} // namespace

void KesaDataCruncher::loadAthleteValues()
{
    if (m_athleteValuesLoaded) return;
    // Set before the athlete check, so a missing athlete also counts as loaded and later calls
    // keep the defaults below until the flag is cleared.
    m_athleteValuesLoaded = true;
    m_athleteWeight = 0;
    m_athleteGender = 0;
    m_athleteVO2max = 0;
    m_athleteHRmax = 0;
    m_athleteHRrest = 0;
    m_athleteTrimpFactor = 1;
    m_athleteAge = 0;
    if (!m_athlete) return;
    const auto date = m_activity ? m_activity->date() : std::nullopt;
    m_athleteAge = m_athlete->ageOn(date);
    if (const auto item = m_athlete->historyItemForDate(date)) {
        m_athleteWeight = item->weight().value_or(0);
        // The casts drop fractions rather than round: 52.8 is stored as 52, and the heart rates
        // below are cut the same way.
        m_athleteVO2max = int64_t(item->VO2max().value_or(0));
        m_athleteHRmax = double(int64_t(item->maximumHeartrate().value_or(0)));
        m_athleteHRrest = double(int64_t(item->restingHeartrate().value_or(0)));
    }
    m_athleteGender = m_athlete->gender();
    // Gender 0 gives 1.92 and every other value 1.67; the neutral factor 1 remains only when there
    // is no athlete.
    m_athleteTrimpFactor = m_athleteGender == 0 ? 1.92 : 1.67;
}

bool KesaDataCruncher::chartTypeHasDataInActivity(const Activity& activity, KLChartType type) const
{
    KesaChartAvailability availability;
    KesaChartAvailabilityInit(availability);
    KesaChartAvailabilityUpdateWithActivity(activity, availability, m_unitOptions);
    return KesaChartTypeIsAvailable(uint32_t(type), availability);
}

// Looks up the log entry by the date of the activity passed in, not of m_activity, so it doesn't
// depend on loadAthleteValues.
double KesaDataCruncher::zonesValueFactorForActivity(const KesaDocumentZones& zones, const Activity& activity,
                                                     double* constant) const
{
    const auto item = m_athlete ? m_athlete->historyItemForDate(activity.date()) : nullptr;
    // Without an athlete or entry the zones are still asked, with null, so the factor and constant
    // remain theirs to decide.
    if (!item) return zones.zonesValueFactorWithHistoryItem(nullptr, constant);
    const NeighboursHistoryItemObject object(*item);
    return zones.zonesValueFactorWithHistoryItem(&object, constant);
}
