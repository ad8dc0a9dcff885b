/*
 * Enters the model's classes in ArchiveClassRegistry, each under the class name used for it in
 * archives. The units and map libraries register first, then the model's own types, all within a
 * single std::call_once; a thread that calls during the first run waits until it has finished. The
 * strings are part of the stored format, so they must stay as they are even when a C++ type has
 * another name, as with TrackPointBox.
 */
#include "src/core/model/ModelArchiveClasses.h"

#include "BRFramework/geo/BRMapArchiveClasses.h"
#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/units/UnitsArchiveClasses.h"

#include <mutex>

namespace core_model {

void registerArchiveClasses()
{
    static std::once_flag once;
    // If a registration threw, the flag would stay unset and the next call would run the whole
    // list again.
    std::call_once(once, [] {
        core_units::registerArchiveClasses();
        BRFramework_geo::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass<Activity>("Activity");
        ArchiveClassRegistry::registerClass<GeoCoordinate>("GeoCoordinate");
        ArchiveClassRegistry::registerClass<GeoMapExtents>("GeoMapExtents");
        ArchiveClassRegistry::registerClass<KesaActivitySegment>("KesaActivitySegment");
        ArchiveClassRegistry::registerClass<KesaActivityType>("KesaActivityType");
        ArchiveClassRegistry::registerClass<KesaAthlete>("KesaAthlete");
        ArchiveClassRegistry::registerClass<KesaAthleteWeightHistoryItem>("KesaAthleteWeightHistoryItem");
        ArchiveClassRegistry::registerClass<KesaWeatherData>("KesaWeatherData");
        ArchiveClassRegistry::registerClass<LapMetrics>("LapMetrics");
        // A track point is a value; its archived form is a box around one.
        ArchiveClassRegistry::registerClass<TrackPointBox>("TrackPoint");
        ArchiveClassRegistry::registerClass<TrackPointMarker>("TrackPointMarker");
    });
}

} // namespace core_model
