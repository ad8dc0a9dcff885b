// What the cruncher asks of the athlete, the zone sets and the chart availability.
#include "src/core/KesaDataCruncher.h"

#include "src/core/Activity.h"
#include "src/core/KesaDocumentZones.h"

void KesaDataCruncher::loadAthleteValues()
{
    m_athleteWeight = 0;
    m_athleteGender = 0;
    m_athleteVO2max = 0;
    m_athleteHRmax = 0;
    m_athleteHRrest = 0;
    m_athleteTrimpFactor = 1;
    m_athleteAge = 0;
    if (!m_athlete) return;
    // The athlete's values are read here once the athlete type is in place.
}

bool KesaDataCruncher::chartTypeHasDataInActivity(const Activity&, KLChartType) const
{
    // Seam: answered by the chart availability of the activity once it is in place.
    return true;
}

double KesaDataCruncher::zonesValueFactorForActivity(const KesaDocumentZones& zones, const Activity&,
                                                     double* constant) const
{
    return zones.zonesValueFactorWithHistoryItem(nullptr, constant);
}
