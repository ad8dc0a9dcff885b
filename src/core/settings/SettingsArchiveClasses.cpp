/*
 * Tells the archive registry which C++ type stands behind each archived settings class name. Most
 * types go through the registerClass template with a name and, where they have them, the names of
 * their archived ancestors. The zones preferences need their own way of being created, so
 * zonesPreferencesClass fills in a descriptor by hand and hands it to the same registry. The whole
 * list runs inside one call_once, after the model's classes.
 */
#include "src/core/settings/SettingsArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/model/ModelArchiveClasses.h"
#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZoneCounter.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaSyncItem.h"

#include <mutex>

namespace core_settings {

namespace {

// Decoding fills the zones configuration from the archive: it starts empty rather than with the
// seven default sets.
platform::ArchiveClass zonesPreferencesClass()
{
    // The descriptor carries its own create, decode and encode functions. The class list runs from
    // the class itself to its root.
    platform::ArchiveClass cls;
    cls.name = "KesaDocumentZonesPreferences";
    cls.classes = {"KesaDocumentZonesPreferences", "NSObject"};
    cls.create = [] { return std::make_shared<KesaDocumentZonesPreferences>(KesaDocumentZonesPreferences::ZoneSets{}); };
    // The cast is unchecked. It holds for objects made by the create function above, so the two
    // must keep naming the same type.
    cls.decode = [](platform::Object& o, platform::KeyedUnarchiver& coder) {
        return static_cast<KesaDocumentZonesPreferences&>(o).initWithCoder(coder);
    };
    cls.encode = [](const platform::Object& o, platform::KeyedArchiver& coder) {
        static_cast<const KesaDocumentZonesPreferences&>(o).encodeWithCoder(coder);
    };
    return cls;
}

} // namespace

// A thread that arrives during the first call waits until the list is complete. If that call ends
// in an exception, the flag stays unset and the next call starts again.
void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_model::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        // This name is only listed as an ancestor below; the function registers no type under it.
        constexpr const char* kBaseChart = "KesaDocumentBaseChartPreferences";
        constexpr const char* kHistory = "KesaDocumentHistoryPreferences";
        // The archived name is given as text, apart from the C++ type. Renaming the type must
        // leave the text alone, or archives holding the old name no longer match.
        ArchiveClassRegistry::registerClass<KesaDocumentAthletePreferences>("KesaDocumentAthletePreferences");
        ArchiveClassRegistry::registerClass<KesaDocumentChartConfiguration>("KesaDocumentChartConfiguration");
        ArchiveClassRegistry::registerClass<KesaDocumentChartConfigurationItem>("KesaDocumentChartConfigurationItem");
        ArchiveClassRegistry::registerClass<KesaDocumentChartPreferences>("KesaDocumentChartPreferences", {kBaseChart});
        // Ancestors are listed nearest first: history, then the base chart, in line with the
        // history class's own entry, which names the base chart as its ancestor.
        ArchiveClassRegistry::registerClass<KesaDocumentDashboardPreferences>("KesaDocumentDashboardPreferences",
                                                                              {kHistory, kBaseChart});
        ArchiveClassRegistry::registerClass<KesaDocumentHistoryPreferences>(kHistory, {kBaseChart});
        ArchiveClassRegistry::registerClass<KesaDocumentPreferences>("KesaDocumentPreferences");
        ArchiveClassRegistry::registerClass<KesaDocumentPublishingPreferences>("KesaDocumentPublishingPreferences");
        ArchiveClassRegistry::registerClass<KesaDocumentSummaryPreferences>("KesaDocumentSummaryPreferences",
                                                                            {kHistory, kBaseChart});
        ArchiveClassRegistry::registerClass<KesaDocumentSyncPreferences>("KesaDocumentSyncPreferences");
        ArchiveClassRegistry::registerClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences");
        ArchiveClassRegistry::registerClass<KesaDocumentVariableConfiguration>("KesaDocumentVariableConfiguration");
        ArchiveClassRegistry::registerClass<KesaDocumentVariableConfigurationItem>(
            "KesaDocumentVariableConfigurationItem");
        ArchiveClassRegistry::registerClass<KesaDocumentZone>("KesaDocumentZone");
        ArchiveClassRegistry::registerClass<KesaDocumentZoneCounter>("KesaDocumentZoneCounter");
        ArchiveClassRegistry::registerClass<KesaDocumentZones>("KesaDocumentZones");
        ArchiveClassRegistry::registerClass<KesaDocumentZonesCounter>("KesaDocumentZonesCounter");
        // This takes the finished descriptor instead of the template form, so that decoding starts
        // from empty zone sets.
        ArchiveClassRegistry::registerClass(zonesPreferencesClass());
        ArchiveClassRegistry::registerClass<KesaSyncItem>("KesaSyncItem");
    });
}

} // namespace core_settings
