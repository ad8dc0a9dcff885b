#pragma once

#include "platform/foundation/text/DateFormatter.h"

#include <QString>

class Activity;
class Equipment;
class KesaAthlete;

// The texts by which a side names the objects it offers, for the peer's progress display: looked
// up in the application's text table under the "KesaNetwork:" keys (empty where the table has no
// entry) and filled in. Dates in the long date and short time style of the user's locale. Main
// thread (they read model objects).
class KesaNetworkDescriptions {
public:
    KesaNetworkDescriptions() = delete;

    // Long date style, short time style, the user's locale and time zone.
    static platform::DateFormatter dateFormatter();

    // "KesaNetwork:Activity: %@ (%@)" with the start date and the location (locationAndRoute),
    // "KesaNetwork:Activity: %@" with the one there is, "KesaNetwork:Activity" with neither; an empty
    // location counts as none.
    static QString activityDescription(const Activity& activity, const platform::DateFormatter& formatter);
    // "KesaNetwork:Equipment: %@" with nameAndBrand when not empty, else "KesaNetwork:Equipment".
    static QString equipmentDescription(const Equipment& equipment);
    // "KesaNetwork:Athlete Log of %@" with the athlete's name when not empty, else "KesaNetwork:Athlete Log".
    static QString athleteLogDescription(const KesaAthlete& athlete);
    // "KesaNetwork:Activity Types".
    static QString activityTypesDescription();
};
