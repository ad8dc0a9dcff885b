#pragma once

#include "src/core/store/KesaDataCollection.h"

#include <QString>
#include <memory>

class Activity;
class KesaAthlete;
class KesaDocumentPreferences;

// Zone counters per activity, stored as the package part "zdindex". It counts nothing yet; the
// document root already reports every activity that comes and goes, so that the counters can be
// filled in here without touching the root.
class KesaDataZonesDistributionIndex : public KesaDataCollection {
public:
    static void registerArchiveClasses();
    const char* className() const override { return "KesaDataZonesDistributionIndex"; }

    // A new or changed activity: count it with the document's zone settings (the distribution
    // chart types of the summary settings and the variable configuration).
    void buildCountersForActivity(Activity& activity, KesaDocumentPreferences* preferences, KesaAthlete* athlete);
    // An activity left the document: drop its counters.
    void removeActivityWithId(const QString& uniqueId);
};

using KesaDataZonesDistributionIndexPtr = std::shared_ptr<KesaDataZonesDistributionIndex>;
