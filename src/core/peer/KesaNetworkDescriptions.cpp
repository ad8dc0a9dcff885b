/*
 * Builds the localized texts that name offered objects, filling a text-table pattern with a date,
 * location or name. The patterns are chosen by which parts are non-empty, so no pattern is filled
 * with an empty part. The caller passes the date formatter in, so one formatter can serve many
 * activities.
 */
#include "src/core/peer/KesaNetworkDescriptions.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/equipment/Equipment.h"

namespace {

QString text(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

platform::DateFormatter KesaNetworkDescriptions::dateFormatter()
{
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::Long);
    formatter.setTimeStyle(platform::DateFormatter::Style::Short);
    return formatter;
}

QString KesaNetworkDescriptions::activityDescription(const Activity& activity, const platform::DateFormatter& formatter)
{
    // An activity without a date gives an empty string, which the tests below treat as no date.
    const QString date = activity.date() ? formatter.stringFromDate(*activity.date()) : QString();
    const QString location = activity.locationAndRoute();
    if (!date.isEmpty() && !location.isEmpty())
        return platform::format(text("KesaNetwork:Activity: %@ (%@)"), date, location);
    // Exactly one part can be present here, since the case of both has returned. With no date and
    // the location "Park", "Park" fills the single placeholder.
    if (!date.isEmpty() || !location.isEmpty())
        return platform::format(text("KesaNetwork:Activity: %@"), date.isEmpty() ? location : date);
    return text("KesaNetwork:Activity");
}

QString KesaNetworkDescriptions::equipmentDescription(const Equipment& equipment)
{
    const QString name = equipment.nameAndBrand();
    return name.isEmpty() ? text("KesaNetwork:Equipment") : platform::format(text("KesaNetwork:Equipment: %@"), name);
}

QString KesaNetworkDescriptions::athleteLogDescription(const KesaAthlete& athlete)
{
    return athlete.name().isEmpty() ? text("KesaNetwork:Athlete Log")
                                    : platform::format(text("KesaNetwork:Athlete Log of %@"), athlete.name());
}

QString KesaNetworkDescriptions::activityTypesDescription()
{
    return text("KesaNetwork:Activity Types");
}
