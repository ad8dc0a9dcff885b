#pragma once

#include "src/core/model/TrackPoint.h"
#include "src/core/store/KesaDataCollection.h"

#include <QString>
#include <memory>

class Activity;
class KesaAthlete;

// The document's route segments and their passes, stored as the package part "segments". It holds
// no segments yet; the document root already reports every activity that comes and goes, so that
// segment matching can be filled in here without touching the root.
class KesaSegments : public KesaDataCollection {
public:
    static void registerArchiveClasses();
    const char* className() const override { return "KesaSegments"; }

    // A new or changed activity (track null when it is not loaded): find its passes.
    void updateSegmentsForActivity(Activity& activity, const TrackPointVector* track, KesaAthlete* athlete);
    // An activity left the document: forget its passes.
    void removeActivityWithId(const QString& uniqueId);
};

using KesaSegmentsPtr = std::shared_ptr<KesaSegments>;
