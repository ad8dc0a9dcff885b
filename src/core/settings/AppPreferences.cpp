#include "src/core/settings/AppPreferences.h"

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/StringCompare.h"
#include "platform/foundation/TextTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ColorObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// Observation contexts, told apart by the identity of their text.
const char kAppPreferencesIntegerPropertyChangeContext[] = "kAppPreferencesIntegerPropertyChangeContext";
const char kAppPreferencesBoolPropertyChangeContext[] = "kAppPreferencesBoolPropertyChangeContext";
const char kAppPreferencesObjectPropertyChangeContext[] = "kAppPreferencesObjectPropertyChangeContext";
const char kAppPreferencesColorPropertyChangeContext[] = "kAppPreferencesColorPropertyChangeContext";

// The persistent key paths by how a change is written back. Not here: bikeWheelDiameter (never
// written back) and the two phone sync service lists (written by their operations).
const char* const kIntegerKeys[] = {
    "unitOptions",
    "currentActivityJoinThresholdIndex",
    "inspectorPageIndex",
    "zonesInspectorSelectionIndex",
    "fitlogCategoryImportOption",
    "currentIPhoneSyncLimitIndex",
    "metabolismCalculationIndex",
    "metabolismActivityLevelIndex",
    "maximumNumberOfActivitiesInChartAndTrack",
    "cloudDownloadLimit",
    "cloudSyncLimitIndex",
    "trackThumbnailGranularity",
    "activityGroupsHiddenRootNodes",
    "equipmentGroupsHiddenRootNodes",
    "sidebarBadgeOption",
    "socialPostingChartImageSizeIndex",
    "socialPostingMapImageSizeIndex",
    "healthKitItemConsolidationThreshold",
    "exportFormatSelectionIndex",
    "firstWeekDay",
    "activeIOSViewIndex",
    "iOSNewUserFormSkipped",
};

const char* const kBoolKeys[] = {
    "setRegionInfoDuringImport",
    "findLocationsDuringImport",
    "obtainWeatherInformationDuringImport",
    "alwaysObtainPastWeather",
    "joinActivitiesDuringImport",
    "mergeActivitiesDuringImport",
    "applyLocationChangeToOtherActivities",
    "detectStopsDuringImport",
    "correctElevationDuringImport",
    "useOriginalLapDataForNewActivities",
    "useSpeedSensorDataForNewActivities",
    "preferGarminFITDataDuringSync",
    "skipImportOfDeletedActivitiesDuringImport",
    "useActivityTypePresetDuringImport",
    "updateTrainingThresholds",
    "addEstimatedPowerAfterImport",
    "setRegionInfoForGPSLessActivitiesDuringImport",
    "restoreOpenDocuments",
    "restoreMostRecentlyClosedDocument",
    "toolsVisible",
    "toolsTrackViewExpanded",
    "toolsChartViewExpanded",
    "toolsZonesViewExpanded",
    "trackPathZonesOnLeftHandSide",
    "dontSyncUsingLegacyMethod",
    "importEmptyActivities",
    "importFitlogNameAsRoute",
    "preferBarometricElevationReading",
    "suuntoMoveslink1Enabled",
    "recalculateActivitiesDuringUpgrade",
    "recorderUsesBluetooth",
    "recorderUsesGPS",
    "mapZoomToSelectedActivity",
    "mapZoomToPaces",
    "mapAnimateZoomToTrack",
    "mapAnimateZoomToPlaces",
    "mapInitiallyShowFastestSegment",
    "hideChartAutomatically",
    "selectMostRecentActivityAfterLaunch",
    "selectMostRecentActivityAfterImport",
    "largeSidebar",
    "autoDismissSyncManagerSheet",
    "showActivityLapDetailsWindow",
    "recorderShowsBigFontValue",
    "recorderUsesHighContrast",
    "dontAskToAddDemoActivities",
};

const char* const kObjectKeys[] = {
    "GRaysWinTecWBTDeviceName",
    "tomTomDeviceName",
    "collapsedAthleteLogPanes",
    "activityTypesWindowSelectedScopeBarButtonContext",
    "activityEquipmentWindowSelectedScopeBarButtonContext",
    "lastImportDirectory",
    "securityScopedPublishingURLData",
    "iOSVisibleActivityViewPanes",
    "iOSVisibleAthleteViewPanes",
    "pairedSensors",
    "knownBluetoothSensors",
    "recorderMetricSetup",
    "activityDefaultValuesStore",
};

const char* const kColorKeys[] = {
    "effectViewBackgroundColor",
};

struct ObservedKeys {
    const char* const* keys;
    size_t count;
    const char* context;
};

const ObservedKeys kObservedKeys[] = {
    {kIntegerKeys, std::size(kIntegerKeys), kAppPreferencesIntegerPropertyChangeContext},
    {kBoolKeys, std::size(kBoolKeys), kAppPreferencesBoolPropertyChangeContext},
    {kObjectKeys, std::size(kObjectKeys), kAppPreferencesObjectPropertyChangeContext},
    {kColorKeys, std::size(kColorKeys), kAppPreferencesColorPropertyChangeContext},
};

constexpr const char* kDefaultWBTDeviceName = "cu.G-Rays2-SPPslave-1";
constexpr uint64_t kDefaultActivityJoinThresholdIndex = 8;

// Weather conditions that come in light and heavy variants, in their base order.
constexpr const char* kPrefixableWeatherNames[] = {
    "drizzle", "rain", "snow", "snow grains", "ice crystals", "ice pellets", "hail", "mist", "fog", "smoke",
    "volcanic ash", "widespread dust", "sand", "haze", "spray", "dust whirls", "sandstorm", "low drifting snow",
    "low drifting widespread dust", "low drifting sand", "blowing snow", "blowing widespread dust", "blowing sand",
    "showers rain", "showers snow", "showers ice pellet", "showers hail", "showers small hail", "thunderstorm",
    "thunderstorms and rain", "thunderstorms and snow", "thunderstorms and ice pellets", "thunderstorms with hail",
    "thunderstorms with small hail", "freezing drizzle", "freezing rain", "freezing fog",
};

// The same conditions in the order the weather picker shows them.
constexpr const char* kPresortedWeatherNames[] = {
    "mist", "haze", "fog", "drizzle", "showers rain", "rain", "thunderstorms and rain", "thunderstorm",
    "showers small hail", "showers hail", "hail", "thunderstorms with small hail", "thunderstorms with hail",
    "freezing fog", "freezing drizzle", "freezing rain", "showers snow", "snow", "snow grains", "low drifting snow",
    "blowing snow", "thunderstorms and snow", "showers ice pellet", "ice pellets", "thunderstorms and ice pellets",
    "ice crystals", "dust whirls", "widespread dust", "low drifting widespread dust", "blowing widespread dust",
    "sand", "low drifting sand", "blowing sand", "sandstorm", "spray", "smoke", "volcanic ash",
};
static_assert(std::size(kPrefixableWeatherNames) == 37 && std::size(kPresortedWeatherNames) == 37);

QString L(const char* key) { return platform::localized(QString::fromUtf8(key)); }
QString L(const QString& key) { return platform::localized(key); }

QStringList localizedTexts(std::initializer_list<const char*> keys)
{
    QStringList texts;
    for (const char* key : keys) texts.append(L(key));
    return texts;
}

void sortByLocalizedName(std::vector<LocalizedNameMapPtr>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const LocalizedNameMapPtr& a, const LocalizedNameMapPtr& b) {
        return a->compareLocalizedName(*b) < 0;
    });
}

std::vector<LocalizedNameMapPtr> recordsWithTags(std::initializer_list<std::pair<const char*, int64_t>> entries)
{
    std::vector<LocalizedNameMapPtr> records;
    for (const auto& [key, tag] : entries) records.push_back(LocalizedNameMap::localizedNameMapWithLocalizedName(L(key), tag));
    return records;
}

// A stored string; anything else reads as nothing.
QString stringObject(const platform::UserDefaults& defaults, const QString& key)
{
    const Value value = defaults.objectForKey(key);
    return value.type() == Value::Type::String ? value.toString() : QString();
}

QByteArray archivedColor(const std::optional<platform::Color>& color)
{
    if (!color) return QByteArray();
    return platform::KeyedArchiver::archivedData(Value(platform::ObjectPtr(std::make_shared<platform::ColorObject>(*color))));
}

std::optional<platform::Color> unarchivedColor(const QByteArray& data)
{
    if (data.isEmpty()) return std::nullopt;
    platform::Error error;
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"NSColor"}, data, u"root", &error);
    const auto object = value ? value->toObject<platform::ColorObject>() : nullptr;
    if (!object) {
        BR_LOG("AppPreferences: the stored effect view background colour cannot be read");
        return std::nullopt;
    }
    return object->color();
}

Value valueOfRecords(const std::vector<LocalizedNameMapPtr>& records)
{
    ValueArray values;
    values.reserve(records.size());
    for (const auto& record : records) values.emplace_back(platform::ObjectPtr(record));
    return Value(std::move(values));
}

} // namespace

// Creation ---------------------------------------------------------------------------------------

ValueDictionary AppPreferences::registeredDefaults()
{
    const bool usesMetricSystem = platform::Locale::current().usesMetricSystem();
    return ValueDictionary{
        {QStringLiteral("unitOptions"), Value(int64_t(usesMetricSystem ? 1982 : 0))},
        {QStringLiteral("setRegionInfoDuringImport"), Value(true)},
        {QStringLiteral("findLocationsDuringImport"), Value(true)},
        {QStringLiteral("obtainWeatherInformationDuringImport"), Value(true)},
        {QStringLiteral("alwaysObtainPastWeather"), Value(false)},
        {QStringLiteral("joinActivitiesDuringImport"), Value(false)},
        {QStringLiteral("mergeActivitiesDuringImport"), Value(false)},
        {QStringLiteral("applyLocationChangeToOtherActivities"), Value(true)},
        {QStringLiteral("detectStopsDuringImport"), Value(true)},
        {QStringLiteral("correctElevationDuringImport"), Value(true)},
        {QStringLiteral("useOriginalLapDataForNewActivities"), Value(false)},
        {QStringLiteral("useSpeedSensorDataForNewActivities"), Value(false)},
        {QStringLiteral("preferGarminFITDataDuringSync"), Value(true)},
        {QStringLiteral("skipImportOfDeletedActivitiesDuringImport"), Value(true)},
        {QStringLiteral("useActivityTypePresetDuringImport"), Value(true)},
        {QStringLiteral("updateTrainingThresholds"), Value(true)},
        {QStringLiteral("addEstimatedPowerAfterImport"), Value(false)},
        {QStringLiteral("setRegionInfoForGPSLessActivitiesDuringImport"), Value(true)},
        {QStringLiteral("restoreOpenDocuments"), Value(true)},
        {QStringLiteral("restoreMostRecentlyClosedDocument"), Value(true)},
        {QStringLiteral("currentActivityJoinThresholdIndex"), Value(8)},
        {QStringLiteral("GRaysWinTecWBTDeviceName"), Value(QStringLiteral("cu.G-Rays2-SPPslave-1"))},
        {QStringLiteral("toolsVisible"), Value(true)},
        {QStringLiteral("inspectorPageIndex"), Value(0)},
        {QStringLiteral("zonesInspectorSelectionIndex"), Value(0)},
        {QStringLiteral("toolsTrackViewExpanded"), Value(true)},
        {QStringLiteral("toolsChartViewExpanded"), Value(true)},
        {QStringLiteral("toolsZonesViewExpanded"), Value(true)},
        {QStringLiteral("trackPathZonesOnLeftHandSide"), Value(false)},
        {QStringLiteral("dontSyncUsingLegacyMethod"), Value(false)},
        {QStringLiteral("importEmptyActivities"), Value(false)},
        {QStringLiteral("fitlogCategoryImportOption"), Value(0)},
        {QStringLiteral("importFitlogNameAsRoute"), Value(false)},
        {QStringLiteral("preferBarometricElevationReading"), Value(false)},
        {QStringLiteral("currentIPhoneSyncLimitIndex"), Value(1)},
        {QStringLiteral("metabolismCalculationIndex"), Value(0)},
        {QStringLiteral("metabolismActivityLevelIndex"), Value(0)},
        {QStringLiteral("suuntoMoveslink1Enabled"), Value(true)},
        {QStringLiteral("maximumNumberOfActivitiesInChartAndTrack"), Value(4)},
        {QStringLiteral("recalculateActivitiesDuringUpgrade"), Value(true)},
        {QStringLiteral("cloudDownloadLimit"), Value(200)},
        {QStringLiteral("cloudSyncLimitIndex"), Value(1)},
        {QStringLiteral("trackThumbnailGranularity"), Value(1)},
        {QStringLiteral("bikeWheelDiameter"), Value(0.7112)},
        {QStringLiteral("recorderUsesBluetooth"), Value(true)},
        {QStringLiteral("recorderUsesGPS"), Value(true)},
        {QStringLiteral("mapZoomToSelectedActivity"), Value(true)},
        {QStringLiteral("mapZoomToPaces"), Value(true)},
        {QStringLiteral("mapAnimateZoomToTrack"), Value(true)},
        {QStringLiteral("mapAnimateZoomToPlaces"), Value(true)},
        {QStringLiteral("mapInitiallyShowFastestSegment"), Value(true)},
        {QStringLiteral("hideChartAutomatically"), Value(true)},
        {QStringLiteral("selectMostRecentActivityAfterLaunch"), Value(true)},
        {QStringLiteral("selectMostRecentActivityAfterImport"), Value(false)},
        {QStringLiteral("largeSidebar"), Value(false)},
        {QStringLiteral("tomTomDeviceName"), Value(QStringLiteral("TomTom GPS Watch"))},
        {QStringLiteral("autoDismissSyncManagerSheet"), Value(true)},
        {QStringLiteral("activityGroupsHiddenRootNodes"), Value(2)},
        {QStringLiteral("equipmentGroupsHiddenRootNodes"), Value(0)},
        {QStringLiteral("sidebarBadgeOption"), Value(0)},
        {QStringLiteral("socialPostingChartImageSizeIndex"), Value(1)},
        {QStringLiteral("socialPostingMapImageSizeIndex"), Value(1)},
        {QStringLiteral("healthKitItemConsolidationThreshold"), Value(300)},
    };
}

void AppPreferences::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::UserDefaults::standardUserDefaults().registerDefaults(registeredDefaults()); });
}

AppPreferences& AppPreferences::sharedPreferences()
{
    static std::mutex lock;
    static std::shared_ptr<AppPreferences> shared; // kept for the run
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) {
        initialize();
        shared = std::make_shared<AppPreferences>(platform::UserDefaults::standardUserDefaults());
        units::setCurrentUnitOptionsSource([] { return sharedPreferences().unitOptions(); });
    }
    return *shared;
}

AppPreferences::AppPreferences(platform::UserDefaults& defaults) : m_defaults(defaults)
{
    m_defaults.registerDefaults(registeredDefaults());
    loadFromDefaults();
    startObserving();
}

AppPreferences::~AppPreferences()
{
    stopObserving();
}

void AppPreferences::loadFromDefaults()
{
    platform::UserDefaults& defaults = m_defaults;
    // Stored straight into the fields: nobody observes yet.
    m_unitOptions = int64_t(defaults.integerForKey(QStringLiteral("unitOptions")));
    m_setRegionInfoDuringImport = defaults.boolForKey(QStringLiteral("setRegionInfoDuringImport"));
    m_findLocationsDuringImport = defaults.boolForKey(QStringLiteral("findLocationsDuringImport"));
    m_obtainWeatherInformationDuringImport = defaults.boolForKey(QStringLiteral("obtainWeatherInformationDuringImport"));
    m_alwaysObtainPastWeather = defaults.boolForKey(QStringLiteral("alwaysObtainPastWeather"));
    m_joinActivitiesDuringImport = defaults.boolForKey(QStringLiteral("joinActivitiesDuringImport"));
    m_mergeActivitiesDuringImport = defaults.boolForKey(QStringLiteral("mergeActivitiesDuringImport"));
    m_applyLocationChangeToOtherActivities = defaults.boolForKey(QStringLiteral("applyLocationChangeToOtherActivities"));
    m_detectStopsDuringImport = defaults.boolForKey(QStringLiteral("detectStopsDuringImport"));
    m_correctElevationDuringImport = defaults.boolForKey(QStringLiteral("correctElevationDuringImport"));
    m_useOriginalLapDataForNewActivities = defaults.boolForKey(QStringLiteral("useOriginalLapDataForNewActivities"));
    m_useSpeedSensorDataForNewActivities = defaults.boolForKey(QStringLiteral("useSpeedSensorDataForNewActivities"));
    m_skipImportOfDeletedActivitiesDuringImport = defaults.boolForKey(QStringLiteral("skipImportOfDeletedActivitiesDuringImport"));
    m_useActivityTypePresetDuringImport = defaults.boolForKey(QStringLiteral("useActivityTypePresetDuringImport"));
    m_updateTrainingThresholds = defaults.boolForKey(QStringLiteral("updateTrainingThresholds"));
    m_addEstimatedPowerAfterImport = defaults.boolForKey(QStringLiteral("addEstimatedPowerAfterImport"));
    m_setRegionInfoForGPSLessActivitiesDuringImport = defaults.boolForKey(QStringLiteral("setRegionInfoForGPSLessActivitiesDuringImport"));
    m_restoreOpenDocuments = defaults.boolForKey(QStringLiteral("restoreOpenDocuments"));
    m_restoreMostRecentlyClosedDocument = defaults.boolForKey(QStringLiteral("restoreMostRecentlyClosedDocument"));
    m_toolsVisible = defaults.boolForKey(QStringLiteral("toolsVisible"));
    m_inspectorPageIndex = int64_t(defaults.integerForKey(QStringLiteral("inspectorPageIndex")));
    m_zonesInspectorSelectionIndex = int64_t(defaults.integerForKey(QStringLiteral("zonesInspectorSelectionIndex")));
    m_toolsTrackViewExpanded = defaults.boolForKey(QStringLiteral("toolsTrackViewExpanded"));
    m_toolsChartViewExpanded = defaults.boolForKey(QStringLiteral("toolsChartViewExpanded"));
    m_toolsZonesViewExpanded = defaults.boolForKey(QStringLiteral("toolsZonesViewExpanded"));
    m_trackPathZonesOnLeftHandSide = defaults.boolForKey(QStringLiteral("trackPathZonesOnLeftHandSide"));
    m_dontSyncUsingLegacyMethod = defaults.boolForKey(QStringLiteral("dontSyncUsingLegacyMethod"));
    m_importEmptyActivities = defaults.boolForKey(QStringLiteral("importEmptyActivities"));
    m_fitlogCategoryImportOption = uint64_t(defaults.integerForKey(QStringLiteral("fitlogCategoryImportOption")));
    m_importFitlogNameAsRoute = defaults.boolForKey(QStringLiteral("importFitlogNameAsRoute"));
    m_preferBarometricElevationReading = defaults.boolForKey(QStringLiteral("preferBarometricElevationReading"));
    m_currentIPhoneSyncLimitIndex = int64_t(defaults.integerForKey(QStringLiteral("currentIPhoneSyncLimitIndex")));
    m_metabolismCalculationIndex = int64_t(defaults.integerForKey(QStringLiteral("metabolismCalculationIndex")));
    m_metabolismActivityLevelIndex = int64_t(defaults.integerForKey(QStringLiteral("metabolismActivityLevelIndex")));
    m_suuntoMoveslink1Enabled = defaults.integerForKey(QStringLiteral("suuntoMoveslink1Enabled")) != 0;
    m_maximumNumberOfActivitiesInChartAndTrack = int64_t(defaults.integerForKey(QStringLiteral("maximumNumberOfActivitiesInChartAndTrack")));
    m_recalculateActivitiesDuringUpgrade = defaults.boolForKey(QStringLiteral("recalculateActivitiesDuringUpgrade"));
    m_cloudDownloadLimit = int64_t(defaults.integerForKey(QStringLiteral("cloudDownloadLimit")));
    m_cloudSyncLimitIndex = int64_t(defaults.integerForKey(QStringLiteral("cloudSyncLimitIndex")));
    m_trackThumbnailGranularity = int64_t(defaults.integerForKey(QStringLiteral("trackThumbnailGranularity")));
    m_bikeWheelDiameter = defaults.doubleForKey(QStringLiteral("bikeWheelDiameter"));
    m_recorderUsesBluetooth = defaults.boolForKey(QStringLiteral("recorderUsesBluetooth"));
    m_recorderUsesGPS = defaults.boolForKey(QStringLiteral("recorderUsesGPS"));
    m_mapZoomToSelectedActivity = defaults.boolForKey(QStringLiteral("mapZoomToSelectedActivity"));
    m_mapZoomToPaces = defaults.boolForKey(QStringLiteral("mapZoomToPaces"));
    m_mapAnimateZoomToTrack = defaults.boolForKey(QStringLiteral("mapAnimateZoomToTrack"));
    m_mapAnimateZoomToPlaces = defaults.boolForKey(QStringLiteral("mapAnimateZoomToPlaces"));
    m_mapInitiallyShowFastestSegment = defaults.boolForKey(QStringLiteral("mapInitiallyShowFastestSegment"));
    m_hideChartAutomatically = defaults.boolForKey(QStringLiteral("hideChartAutomatically"));
    m_selectMostRecentActivityAfterLaunch = defaults.boolForKey(QStringLiteral("selectMostRecentActivityAfterLaunch"));
    m_selectMostRecentActivityAfterImport = defaults.boolForKey(QStringLiteral("selectMostRecentActivityAfterImport"));
    m_largeSidebar = defaults.boolForKey(QStringLiteral("largeSidebar"));
    m_tomTomDeviceName = stringObject(defaults, QStringLiteral("tomTomDeviceName"));
    m_autoDismissSyncManagerSheet = defaults.boolForKey(QStringLiteral("autoDismissSyncManagerSheet"));
    m_activityGroupsHiddenRootNodes = int32_t(defaults.integerForKey(QStringLiteral("activityGroupsHiddenRootNodes")));
    m_equipmentGroupsHiddenRootNodes = int32_t(defaults.integerForKey(QStringLiteral("equipmentGroupsHiddenRootNodes")));
    m_sidebarBadgeOption = uint64_t(defaults.integerForKey(QStringLiteral("sidebarBadgeOption")));
    m_socialPostingChartImageSizeIndex = int64_t(defaults.integerForKey(QStringLiteral("socialPostingChartImageSizeIndex")));
    m_socialPostingMapImageSizeIndex = int64_t(defaults.integerForKey(QStringLiteral("socialPostingMapImageSizeIndex")));
    m_healthKitItemConsolidationThreshold = int64_t(defaults.integerForKey(QStringLiteral("healthKitItemConsolidationThreshold")));
    m_knownIPhoneSyncServices = defaults.stringArrayForKey(QStringLiteral("knownIPhoneSyncServices"));
    m_disallowedIPhoneSyncServices = defaults.stringArrayForKey(QStringLiteral("disallowedIPhoneSyncServices"));
    m_collapsedAthleteLogPanes = defaults.stringArrayForKey(QStringLiteral("collapsedAthleteLogPanes"));
    m_activityTypesWindowSelectedScopeBarButtonContext = stringObject(defaults, QStringLiteral("activityTypesWindowSelectedScopeBarButtonContext"));
    m_activityEquipmentWindowSelectedScopeBarButtonContext = stringObject(defaults, QStringLiteral("activityEquipmentWindowSelectedScopeBarButtonContext"));
    m_showActivityLapDetailsWindow = defaults.boolForKey(QStringLiteral("showActivityLapDetailsWindow"));
    m_lastImportDirectory = stringObject(defaults, QStringLiteral("lastImportDirectory"));
    m_exportFormatSelectionIndex = int64_t(defaults.integerForKey(QStringLiteral("exportFormatSelectionIndex")));
    m_securityScopedPublishingURLData = defaults.dataForKey(QStringLiteral("securityScopedPublishingURLData"));
    m_firstWeekDay = int64_t(defaults.integerForKey(QStringLiteral("firstWeekDay")));
    m_iOSVisibleActivityViewPanes = defaults.arrayForKey(QStringLiteral("iOSVisibleActivityViewPanes"));
    m_iOSVisibleAthleteViewPanes = defaults.arrayForKey(QStringLiteral("iOSVisibleAthleteViewPanes"));
    m_pairedSensors = defaults.dictionaryForKey(QStringLiteral("pairedSensors"));
    m_activeIOSViewIndex = int64_t(defaults.integerForKey(QStringLiteral("activeIOSViewIndex")));
    m_knownBluetoothSensors = defaults.arrayForKey(QStringLiteral("knownBluetoothSensors"));
    m_recorderMetricSetup = defaults.arrayForKey(QStringLiteral("recorderMetricSetup"));
    m_recorderShowsBigFontValue = defaults.boolForKey(QStringLiteral("recorderShowsBigFontValue"));
    m_recorderUsesHighContrast = defaults.boolForKey(QStringLiteral("recorderUsesHighContrast"));
    m_iOSNewUserFormSkipped = int64_t(defaults.integerForKey(QStringLiteral("iOSNewUserFormSkipped")));
    m_activityDefaultValuesStore = defaults.dictionaryForKey(QStringLiteral("activityDefaultValuesStore"));
    m_dontAskToAddDemoActivities = defaults.boolForKey(QStringLiteral("dontAskToAddDemoActivities"));
    m_preferGarminFITDataDuringSync = true;

    buildLists();

    m_currentActivityJoinThresholdIndex = uint64_t(defaults.integerForKey(QStringLiteral("currentActivityJoinThresholdIndex")));
    if (m_currentActivityJoinThresholdIndex < minActivityJoinThresholdIndex()
        || m_currentActivityJoinThresholdIndex > maxActivityJoinThresholdIndex()) {
        m_currentActivityJoinThresholdIndex = kDefaultActivityJoinThresholdIndex;
    }
    m_GRaysWinTecWBTDeviceName = stringObject(defaults, QStringLiteral("GRaysWinTecWBTDeviceName"));
    if (m_GRaysWinTecWBTDeviceName.isNull()) m_GRaysWinTecWBTDeviceName = QString::fromLatin1(kDefaultWBTDeviceName);

    // Takes effect on the calendar helpers for this run; a later change waits for the next start.
    setCustomFirstWeekDay(m_firstWeekDay >= 0 ? uint64_t(m_firstWeekDay) : 0);

    const QByteArray colorData = defaults.dataForKey(QStringLiteral("effectViewBackgroundColor"));
    m_effectViewBackgroundColor = unarchivedColor(colorData);
    m_chartCarouselDemoCounter = 5;
}

void AppPreferences::buildLists()
{
    m_weatherDescriptions.clear();
    for (const char* name : {"overcast", "clear", "partly cloudy", "mostly cloudy", "scattered clouds"}) {
        m_weatherDescriptions.push_back(LocalizedNameMap::localizedNameMapWithName(QString::fromLatin1(name), L(name)));
    }
    for (const QString& prefix : {QString(), QStringLiteral("light "), QStringLiteral("heavy ")}) {
        for (auto& record : prefixableWeatherDescriptionsWithPrefix(prefix)) m_weatherDescriptions.push_back(record);
    }
    sortByLocalizedName(m_weatherDescriptions);
    m_weatherDescriptions.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("unknown"), L("unknown")));

    m_weatherCarouselData.clear();
    for (const char* name : {"clear", "partly cloudy", "scattered clouds", "mostly cloudy", "overcast"}) {
        m_weatherCarouselData.push_back({LocalizedNameMap::localizedNameMapWithName(QString::fromLatin1(name), L(name))});
    }
    for (auto& triple : prefixableWeatherDescriptionsPresorted()) m_weatherCarouselData.push_back(std::move(triple));
    m_weatherCarouselData.push_back({LocalizedNameMap::localizedNameMapWithName(QStringLiteral("unknown"), L("unknown"))});

    m_windDirections.clear();
    for (const char* direction :
         {"N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW", "S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE"}) {
        const QString name = QString::fromLatin1(direction);
        m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(name, L(QStringLiteral("WIND:") + name)));
    }
    sortByLocalizedName(m_windDirections);
    m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("VARIABLE"), L("WIND:VARIABLE")));
    m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("NONE"), L("WIND:NONE")));

    m_moodDescriptions = localizedTexts({"aggressive", "fine", "normal", "poor"});
    m_constitutionDescriptions = localizedTexts({"strong", "fit", "weak", "recovering"});
    m_intensityDescriptions = localizedTexts({"race", "heavy", "medium", "light"});
    m_equipmentDescriptions =
        localizedTexts({"Running Shoes", "Racing Bike", "Mountain Bike", "Hiking Boots", "Other Equipment"});
    m_maintenanceCheckTypeNames =
        localizedTexts({"UI-EQ-CK:Mileage", "UI-EQ-CK:Duration", "UI-EQ-CK:Usages", "UI-EQ-CK:Expiration"});
    m_activityJoinThresholds = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 240, 480, 720};

    m_IPhoneSyncLimits = recordsWithTags({{"WiFi-Sync:Limit:Sync all activities", 0},
                                          {"WiFi-Sync:Limit:Last 30 days", 30},
                                          {"WiFi-Sync:Limit:Last 60 days", 60},
                                          {"WiFi-Sync:Limit:Last 90 days", 90},
                                          {"WiFi-Sync:Limit:Last year", 365}});
    m_metabolismCalculationMethods = recordsWithTags({{"UI:Metabolism:Method:Cunningham", 0},
                                                      {"UI:Metabolism:Method:Mifflin & Jeor", 0},
                                                      {"UI:Metabolism:Method:Harris-Benedict", 0},
                                                      {"UI:Metabolism:Method:Simple", 0}});
    m_metabolismActivityLevels = recordsWithTags({{"UI:Metabolism:Activity-Level:Automatic", 0},
                                                  {"UI:Metabolism:Activity-Level:Little", 0},
                                                  {"UI:Metabolism:Activity-Level:Light", 0},
                                                  {"UI:Metabolism:Activity-Level:Moderate", 0},
                                                  {"UI:Metabolism:Activity-Level:Heavy", 0},
                                                  {"UI:Metabolism:Activity-Level:Very heavy", 0},
                                                  {"UI:Metabolism:Activity-Level:Extreme", 0}});
    m_cloudSyncLimits = recordsWithTags({{"CLOUD:SYNC:LIMIT:Download all activities", 0},
                                         {"CLOUD:SYNC:LIMIT:Last 30 days", 30},
                                         {"CLOUD:SYNC:LIMIT:Last 60 days", 60},
                                         {"CLOUD:SYNC:LIMIT:Last 90 days", 90},
                                         {"CLOUD:SYNC:LIMIT:Last year", 365}});

    struct NamedSize {
        const char* name;
        double width;
        double height;
    };
    const NamedSize sizes[] = {{"SOCIAL:POSTING:IMAGE:SMALL", 600, 338},
                               {"SOCIAL:POSTING:IMAGE:MEDIUM", 800, 450},
                               {"SOCIAL:POSTING:IMAGE:LARGE", 1200, 675},
                               {"SOCIAL:POSTING:IMAGE:XLARGE", 1600, 900},
                               {"SOCIAL:POSTING:IMAGE:XXLARGE", 2000, 1125}};
    m_socialPostingImageSizes = {platform::Size{0, 0}};
    m_socialPostingImageSizeDescriptions = {
        LocalizedNameMap::localizedNameMapWithLocalizedName(L("SOCIAL:POSTING:IMAGE:NONE"), 0)};
    const QString sizeFormat = L("SOCIAL:POSTING:IMAGE:FORMAT%@%ld%ld");
    for (const NamedSize& size : sizes) {
        m_socialPostingImageSizes.push_back(platform::Size{size.width, size.height});
        const QString text = platform::format(sizeFormat, L(size.name), long(size.width), long(size.height));
        m_socialPostingImageSizeDescriptions.push_back(LocalizedNameMap::localizedNameMapWithLocalizedName(text, 0));
    }
}

// Write-back -------------------------------------------------------------------------------------

void AppPreferences::startObserving()
{
    if (m_observing) return;
    m_observing = true;
    for (const ObservedKeys& group : kObservedKeys) {
        for (size_t i = 0; i < group.count; ++i) {
            addObserver(this, QString::fromLatin1(group.keys[i]), platform::ObservingOptionNew, group.context);
        }
    }
}

void AppPreferences::stopObserving()
{
    if (!m_observing) return;
    m_observing = false;
    for (const ObservedKeys& group : kObservedKeys) {
        for (size_t i = 0; i < group.count; ++i) removeObserver(this, QString::fromLatin1(group.keys[i]), group.context);
    }
}

void AppPreferences::observeValueForKeyPath(const QString& keyPath, platform::Object*, const ValueDictionary&,
                                            const void* context)
{
    if (context == kAppPreferencesIntegerPropertyChangeContext) {
        m_defaults.setInteger(valueForKeyPath(keyPath).toInt(), keyPath);
    } else if (context == kAppPreferencesBoolPropertyChangeContext) {
        m_defaults.setBool(valueForKeyPath(keyPath).toBool(), keyPath);
    } else if (context == kAppPreferencesObjectPropertyChangeContext) {
        m_defaults.setObject(valueForKeyPath(keyPath), keyPath); // null removes the key
    } else if (context == kAppPreferencesColorPropertyChangeContext) {
        const QByteArray data = archivedColor(m_effectViewBackgroundColor);
        m_defaults.setObject(data.isNull() ? Value() : Value(data), keyPath);
    }
}

// Setters ----------------------------------------------------------------------------------------

void AppPreferences::setUnitOptions(int64_t value)
{
    changeValue(QStringLiteral("unitOptions"), m_unitOptions, value);
}

void AppPreferences::setSetRegionInfoDuringImport(bool value)
{
    changeValue(QStringLiteral("setRegionInfoDuringImport"), m_setRegionInfoDuringImport, value);
}

void AppPreferences::setFindLocationsDuringImport(bool value)
{
    changeValue(QStringLiteral("findLocationsDuringImport"), m_findLocationsDuringImport, value);
}

void AppPreferences::setObtainWeatherInformationDuringImport(bool value)
{
    changeValue(QStringLiteral("obtainWeatherInformationDuringImport"), m_obtainWeatherInformationDuringImport, value);
}

void AppPreferences::setAlwaysObtainPastWeather(bool value)
{
    changeValue(QStringLiteral("alwaysObtainPastWeather"), m_alwaysObtainPastWeather, value);
}

void AppPreferences::setJoinActivitiesDuringImport(bool value)
{
    changeValue(QStringLiteral("joinActivitiesDuringImport"), m_joinActivitiesDuringImport, value);
}

void AppPreferences::setMergeActivitiesDuringImport(bool value)
{
    changeValue(QStringLiteral("mergeActivitiesDuringImport"), m_mergeActivitiesDuringImport, value);
}

void AppPreferences::setApplyLocationChangeToOtherActivities(bool value)
{
    changeValue(QStringLiteral("applyLocationChangeToOtherActivities"), m_applyLocationChangeToOtherActivities, value);
}

void AppPreferences::setDetectStopsDuringImport(bool value)
{
    changeValue(QStringLiteral("detectStopsDuringImport"), m_detectStopsDuringImport, value);
}

void AppPreferences::setCorrectElevationDuringImport(bool value)
{
    changeValue(QStringLiteral("correctElevationDuringImport"), m_correctElevationDuringImport, value);
}

void AppPreferences::setUseOriginalLapDataForNewActivities(bool value)
{
    changeValue(QStringLiteral("useOriginalLapDataForNewActivities"), m_useOriginalLapDataForNewActivities, value);
}

void AppPreferences::setUseSpeedSensorDataForNewActivities(bool value)
{
    changeValue(QStringLiteral("useSpeedSensorDataForNewActivities"), m_useSpeedSensorDataForNewActivities, value);
}

void AppPreferences::setSkipImportOfDeletedActivitiesDuringImport(bool value)
{
    changeValue(QStringLiteral("skipImportOfDeletedActivitiesDuringImport"), m_skipImportOfDeletedActivitiesDuringImport, value);
}

void AppPreferences::setUseActivityTypePresetDuringImport(bool value)
{
    changeValue(QStringLiteral("useActivityTypePresetDuringImport"), m_useActivityTypePresetDuringImport, value);
}

void AppPreferences::setUpdateTrainingThresholds(bool value)
{
    changeValue(QStringLiteral("updateTrainingThresholds"), m_updateTrainingThresholds, value);
}

void AppPreferences::setAddEstimatedPowerAfterImport(bool value)
{
    changeValue(QStringLiteral("addEstimatedPowerAfterImport"), m_addEstimatedPowerAfterImport, value);
}

void AppPreferences::setSetRegionInfoForGPSLessActivitiesDuringImport(bool value)
{
    changeValue(QStringLiteral("setRegionInfoForGPSLessActivitiesDuringImport"), m_setRegionInfoForGPSLessActivitiesDuringImport, value);
}

void AppPreferences::setRestoreOpenDocuments(bool value)
{
    changeValue(QStringLiteral("restoreOpenDocuments"), m_restoreOpenDocuments, value);
}

void AppPreferences::setRestoreMostRecentlyClosedDocument(bool value)
{
    changeValue(QStringLiteral("restoreMostRecentlyClosedDocument"), m_restoreMostRecentlyClosedDocument, value);
}

void AppPreferences::setGRaysWinTecWBTDeviceName(const QString& value)
{
    changeValue(QStringLiteral("GRaysWinTecWBTDeviceName"), m_GRaysWinTecWBTDeviceName, value);
}

void AppPreferences::setToolsVisible(bool value)
{
    changeValue(QStringLiteral("toolsVisible"), m_toolsVisible, value);
}

void AppPreferences::setInspectorPageIndex(int64_t value)
{
    changeValue(QStringLiteral("inspectorPageIndex"), m_inspectorPageIndex, value);
}

void AppPreferences::setZonesInspectorSelectionIndex(int64_t value)
{
    changeValue(QStringLiteral("zonesInspectorSelectionIndex"), m_zonesInspectorSelectionIndex, value);
}

void AppPreferences::setToolsTrackViewExpanded(bool value)
{
    changeValue(QStringLiteral("toolsTrackViewExpanded"), m_toolsTrackViewExpanded, value);
}

void AppPreferences::setToolsChartViewExpanded(bool value)
{
    changeValue(QStringLiteral("toolsChartViewExpanded"), m_toolsChartViewExpanded, value);
}

void AppPreferences::setToolsZonesViewExpanded(bool value)
{
    changeValue(QStringLiteral("toolsZonesViewExpanded"), m_toolsZonesViewExpanded, value);
}

void AppPreferences::setTrackPathZonesOnLeftHandSide(bool value)
{
    changeValue(QStringLiteral("trackPathZonesOnLeftHandSide"), m_trackPathZonesOnLeftHandSide, value);
}

void AppPreferences::setDontSyncUsingLegacyMethod(bool value)
{
    changeValue(QStringLiteral("dontSyncUsingLegacyMethod"), m_dontSyncUsingLegacyMethod, value);
}

void AppPreferences::setImportEmptyActivities(bool value)
{
    changeValue(QStringLiteral("importEmptyActivities"), m_importEmptyActivities, value);
}

void AppPreferences::setFitlogCategoryImportOption(uint64_t value)
{
    changeValue(QStringLiteral("fitlogCategoryImportOption"), m_fitlogCategoryImportOption, value);
}

void AppPreferences::setImportFitlogNameAsRoute(bool value)
{
    changeValue(QStringLiteral("importFitlogNameAsRoute"), m_importFitlogNameAsRoute, value);
}

void AppPreferences::setPreferBarometricElevationReading(bool value)
{
    changeValue(QStringLiteral("preferBarometricElevationReading"), m_preferBarometricElevationReading, value);
}

void AppPreferences::setCurrentIPhoneSyncLimitIndex(int64_t value)
{
    changeValue(QStringLiteral("currentIPhoneSyncLimitIndex"), m_currentIPhoneSyncLimitIndex, value);
}

void AppPreferences::setMetabolismCalculationIndex(int64_t value)
{
    changeValue(QStringLiteral("metabolismCalculationIndex"), m_metabolismCalculationIndex, value);
}

void AppPreferences::setMetabolismActivityLevelIndex(int64_t value)
{
    changeValue(QStringLiteral("metabolismActivityLevelIndex"), m_metabolismActivityLevelIndex, value);
}

void AppPreferences::setSuuntoMoveslink1Enabled(bool value)
{
    changeValue(QStringLiteral("suuntoMoveslink1Enabled"), m_suuntoMoveslink1Enabled, value);
}

void AppPreferences::setRecalculateActivitiesDuringUpgrade(bool value)
{
    changeValue(QStringLiteral("recalculateActivitiesDuringUpgrade"), m_recalculateActivitiesDuringUpgrade, value);
}

void AppPreferences::setCloudDownloadLimit(int64_t value)
{
    changeValue(QStringLiteral("cloudDownloadLimit"), m_cloudDownloadLimit, value);
}

void AppPreferences::setCloudSyncLimitIndex(int64_t value)
{
    changeValue(QStringLiteral("cloudSyncLimitIndex"), m_cloudSyncLimitIndex, value);
}

void AppPreferences::setTrackThumbnailGranularity(int64_t value)
{
    changeValue(QStringLiteral("trackThumbnailGranularity"), m_trackThumbnailGranularity, value);
}

void AppPreferences::setBikeWheelDiameter(double value)
{
    changeValue(QStringLiteral("bikeWheelDiameter"), m_bikeWheelDiameter, value);
}

void AppPreferences::setRecorderUsesBluetooth(bool value)
{
    changeValue(QStringLiteral("recorderUsesBluetooth"), m_recorderUsesBluetooth, value);
}

void AppPreferences::setRecorderUsesGPS(bool value)
{
    changeValue(QStringLiteral("recorderUsesGPS"), m_recorderUsesGPS, value);
}

void AppPreferences::setMapZoomToSelectedActivity(bool value)
{
    changeValue(QStringLiteral("mapZoomToSelectedActivity"), m_mapZoomToSelectedActivity, value);
}

void AppPreferences::setMapZoomToPaces(bool value)
{
    changeValue(QStringLiteral("mapZoomToPaces"), m_mapZoomToPaces, value);
}

void AppPreferences::setMapAnimateZoomToTrack(bool value)
{
    changeValue(QStringLiteral("mapAnimateZoomToTrack"), m_mapAnimateZoomToTrack, value);
}

void AppPreferences::setMapAnimateZoomToPlaces(bool value)
{
    changeValue(QStringLiteral("mapAnimateZoomToPlaces"), m_mapAnimateZoomToPlaces, value);
}

void AppPreferences::setMapInitiallyShowFastestSegment(bool value)
{
    changeValue(QStringLiteral("mapInitiallyShowFastestSegment"), m_mapInitiallyShowFastestSegment, value);
}

void AppPreferences::setHideChartAutomatically(bool value)
{
    changeValue(QStringLiteral("hideChartAutomatically"), m_hideChartAutomatically, value);
}

void AppPreferences::setSelectMostRecentActivityAfterLaunch(bool value)
{
    changeValue(QStringLiteral("selectMostRecentActivityAfterLaunch"), m_selectMostRecentActivityAfterLaunch, value);
}

void AppPreferences::setSelectMostRecentActivityAfterImport(bool value)
{
    changeValue(QStringLiteral("selectMostRecentActivityAfterImport"), m_selectMostRecentActivityAfterImport, value);
}

void AppPreferences::setLargeSidebar(bool value)
{
    changeValue(QStringLiteral("largeSidebar"), m_largeSidebar, value);
}

void AppPreferences::setTomTomDeviceName(const QString& value)
{
    changeValue(QStringLiteral("tomTomDeviceName"), m_tomTomDeviceName, value);
}

void AppPreferences::setAutoDismissSyncManagerSheet(bool value)
{
    changeValue(QStringLiteral("autoDismissSyncManagerSheet"), m_autoDismissSyncManagerSheet, value);
}

void AppPreferences::setSidebarBadgeOption(uint64_t value)
{
    changeValue(QStringLiteral("sidebarBadgeOption"), m_sidebarBadgeOption, value);
}

void AppPreferences::setSocialPostingChartImageSizeIndex(int64_t value)
{
    changeValue(QStringLiteral("socialPostingChartImageSizeIndex"), m_socialPostingChartImageSizeIndex, value);
}

void AppPreferences::setSocialPostingMapImageSizeIndex(int64_t value)
{
    changeValue(QStringLiteral("socialPostingMapImageSizeIndex"), m_socialPostingMapImageSizeIndex, value);
}

void AppPreferences::setHealthKitItemConsolidationThreshold(int64_t value)
{
    changeValue(QStringLiteral("healthKitItemConsolidationThreshold"), m_healthKitItemConsolidationThreshold, value);
}

void AppPreferences::setCollapsedAthleteLogPanes(const std::optional<QStringList>& value)
{
    changeValue(QStringLiteral("collapsedAthleteLogPanes"), m_collapsedAthleteLogPanes, value);
}

void AppPreferences::setActivityTypesWindowSelectedScopeBarButtonContext(const QString& value)
{
    changeValue(QStringLiteral("activityTypesWindowSelectedScopeBarButtonContext"), m_activityTypesWindowSelectedScopeBarButtonContext, value);
}

void AppPreferences::setActivityEquipmentWindowSelectedScopeBarButtonContext(const QString& value)
{
    changeValue(QStringLiteral("activityEquipmentWindowSelectedScopeBarButtonContext"), m_activityEquipmentWindowSelectedScopeBarButtonContext, value);
}

void AppPreferences::setShowActivityLapDetailsWindow(bool value)
{
    changeValue(QStringLiteral("showActivityLapDetailsWindow"), m_showActivityLapDetailsWindow, value);
}

void AppPreferences::setLastImportDirectory(const QString& value)
{
    changeValue(QStringLiteral("lastImportDirectory"), m_lastImportDirectory, value);
}

void AppPreferences::setExportFormatSelectionIndex(int64_t value)
{
    changeValue(QStringLiteral("exportFormatSelectionIndex"), m_exportFormatSelectionIndex, value);
}

void AppPreferences::setSecurityScopedPublishingURLData(const QByteArray& value)
{
    changeValue(QStringLiteral("securityScopedPublishingURLData"), m_securityScopedPublishingURLData, value);
}

void AppPreferences::setFirstWeekDay(int64_t value)
{
    changeValue(QStringLiteral("firstWeekDay"), m_firstWeekDay, value);
}

void AppPreferences::setIOSVisibleActivityViewPanes(const std::optional<platform::ValueArray>& value)
{
    changeValue(QStringLiteral("iOSVisibleActivityViewPanes"), m_iOSVisibleActivityViewPanes, value);
}

void AppPreferences::setIOSVisibleAthleteViewPanes(const std::optional<platform::ValueArray>& value)
{
    changeValue(QStringLiteral("iOSVisibleAthleteViewPanes"), m_iOSVisibleAthleteViewPanes, value);
}

void AppPreferences::setPairedSensors(const std::optional<platform::ValueDictionary>& value)
{
    changeValue(QStringLiteral("pairedSensors"), m_pairedSensors, value);
}

void AppPreferences::setActiveIOSViewIndex(int64_t value)
{
    changeValue(QStringLiteral("activeIOSViewIndex"), m_activeIOSViewIndex, value);
}

void AppPreferences::setKnownBluetoothSensors(const std::optional<platform::ValueArray>& value)
{
    changeValue(QStringLiteral("knownBluetoothSensors"), m_knownBluetoothSensors, value);
}

void AppPreferences::setRecorderMetricSetup(const std::optional<platform::ValueArray>& value)
{
    changeValue(QStringLiteral("recorderMetricSetup"), m_recorderMetricSetup, value);
}

void AppPreferences::setRecorderShowsBigFontValue(bool value)
{
    changeValue(QStringLiteral("recorderShowsBigFontValue"), m_recorderShowsBigFontValue, value);
}

void AppPreferences::setRecorderUsesHighContrast(bool value)
{
    changeValue(QStringLiteral("recorderUsesHighContrast"), m_recorderUsesHighContrast, value);
}

void AppPreferences::setIOSNewUserFormSkipped(int64_t value)
{
    changeValue(QStringLiteral("iOSNewUserFormSkipped"), m_iOSNewUserFormSkipped, value);
}

void AppPreferences::setActivityDefaultValuesStore(const std::optional<platform::ValueDictionary>& value)
{
    changeValue(QStringLiteral("activityDefaultValuesStore"), m_activityDefaultValuesStore, value);
}

void AppPreferences::setDontAskToAddDemoActivities(bool value)
{
    changeValue(QStringLiteral("dontAskToAddDemoActivities"), m_dontAskToAddDemoActivities, value);
}

void AppPreferences::setMaximumNumberOfActivitiesInChartAndTrack(int64_t value)
{
    if (value <= 0) return;
    changeValue(QStringLiteral("maximumNumberOfActivitiesInChartAndTrack"), m_maximumNumberOfActivitiesInChartAndTrack,
                value);
}

void AppPreferences::setEffectViewBackgroundColor(const std::optional<platform::Color>& value)
{
    changeValue(QStringLiteral("effectViewBackgroundColor"), m_effectViewBackgroundColor, value);
}

void AppPreferences::setCurrentActivityJoinThresholdIndexByKeyValueCoding(uint64_t value)
{
    changeValue(QStringLiteral("currentActivityJoinThresholdIndex"), m_currentActivityJoinThresholdIndex, value);
}

void AppPreferences::setSessionActivityDetailsTabIndex(int64_t value)
{
    changeValue(QStringLiteral("sessionActivityDetailsTabIndex"), m_sessionActivityDetailsTabIndex, value);
}

void AppPreferences::setSessionActivityLapDetailsTabIndex(int64_t value)
{
    changeValue(QStringLiteral("sessionActivityLapDetailsTabIndex"), m_sessionActivityLapDetailsTabIndex, value);
}

void AppPreferences::setSessionEquipmentDetailsTabIndex(int64_t value)
{
    changeValue(QStringLiteral("sessionEquipmentDetailsTabIndex"), m_sessionEquipmentDetailsTabIndex, value);
}

void AppPreferences::setSessionAthleteItemDetailsTabIndex(int64_t value)
{
    changeValue(QStringLiteral("sessionAthleteItemDetailsTabIndex"), m_sessionAthleteItemDetailsTabIndex, value);
}

void AppPreferences::setSessionSegmentDetailsTabIndex(int64_t value)
{
    changeValue(QStringLiteral("sessionSegmentDetailsTabIndex"), m_sessionSegmentDetailsTabIndex, value);
}

void AppPreferences::setSessionSyncEverythingFlag(bool value)
{
    changeValue(QStringLiteral("sessionSyncEverythingFlag"), m_sessionSyncEverythingFlag, value);
}

void AppPreferences::setMapTrackHighlightFocusMode(int32_t value)
{
    changeValue(QStringLiteral("mapTrackHighlightFocusMode"), m_mapTrackHighlightFocusMode, value);
}

void AppPreferences::setCurrentlyUpdatingGroups(bool value)
{
    changeValue(QStringLiteral("currentlyUpdatingGroups"), m_currentlyUpdatingGroups, value);
}

void AppPreferences::setChartCarouselDemoCounter(int64_t value)
{
    changeValue(QStringLiteral("chartCarouselDemoCounter"), m_chartCarouselDemoCounter, value);
}

// Choice lists -----------------------------------------------------------------------------------

std::vector<LocalizedNameMapPtr> AppPreferences::prefixableWeatherDescriptionsWithPrefix(const QString& prefix, int64_t)
{
    std::vector<LocalizedNameMapPtr> records;
    records.reserve(std::size(kPrefixableWeatherNames));
    for (const char* name : kPrefixableWeatherNames) {
        records.push_back(LocalizedNameMap::localizedNameMapWithPrefix(prefix, QString::fromLatin1(name)));
    }
    return records;
}

std::vector<LocalizedNameMapPtr> AppPreferences::prefixableWeatherDescriptionsWithName(const QString& name)
{
    return {LocalizedNameMap::localizedNameMapWithPrefix(QStringLiteral("light "), name),
            LocalizedNameMap::localizedNameMapWithPrefix(QString(), name),
            LocalizedNameMap::localizedNameMapWithPrefix(QStringLiteral("heavy "), name)};
}

std::vector<std::vector<LocalizedNameMapPtr>> AppPreferences::prefixableWeatherDescriptionsPresorted()
{
    std::vector<std::vector<LocalizedNameMapPtr>> triples;
    triples.reserve(std::size(kPresortedWeatherNames));
    for (const char* name : kPresortedWeatherNames) {
        triples.push_back(prefixableWeatherDescriptionsWithName(QString::fromLatin1(name)));
    }
    return triples;
}

QString AppPreferences::normalizedDescriptionOf(const QString& text, const std::vector<LocalizedNameMapPtr>& list)
{
    for (const auto& record : list) {
        if (platform::caseInsensitiveCompare(record->localizedName(), text) == 0) return record->name();
    }
    return text;
}

QString AppPreferences::normalizedWeatherConditionFor(const QString& text) const
{
    return normalizedDescriptionOf(text, m_weatherDescriptions);
}

QString AppPreferences::normalizedWeatherWindDirectionFor(const QString& text) const
{
    return normalizedDescriptionOf(text, m_windDirections);
}

QStringList AppPreferences::systemSoundNames() const
{
    if (m_systemSoundNames) return *m_systemSoundNames;
    // The user's and the system's data folders, each with its "sounds" folder.
    QSet<QString> names;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QDir sounds(QDir(folder).filePath(QStringLiteral("sounds")));
        for (const QFileInfo& file : sounds.entryInfoList(QDir::Files)) names.insert(file.completeBaseName());
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    m_systemSoundNames = sorted;
    return sorted;
}

// Operations -------------------------------------------------------------------------------------

double AppPreferences::activityJoinThresholdSeconds() const
{
    uint64_t index = m_currentActivityJoinThresholdIndex;
    if (index > maxActivityJoinThresholdIndex()) index = kDefaultActivityJoinThresholdIndex;
    return double(int64_t(m_activityJoinThresholds[index])) * 60.0;
}

double AppPreferences::metabolismActivityLevelFactor() const
{
    switch (m_metabolismActivityLevelIndex) {
    case 1: return 1.2;
    case 2: return 1.375;
    case 3: return 1.55;
    case 4: return 1.725;
    case 5: return 1.9;
    case 6: return 2.1;
    default: return 0.0;
    }
}

namespace {

int64_t tagAt(const std::vector<LocalizedNameMapPtr>& list, int64_t index, int64_t fallbackIndex)
{
    if (index < 0 || index >= int64_t(list.size())) index = fallbackIndex;
    return list[size_t(index)]->tag();
}

} // namespace

int64_t AppPreferences::numberOfDaysToShareWithIPhoneSync() const
{
    return tagAt(m_IPhoneSyncLimits, m_currentIPhoneSyncLimitIndex, 1);
}

int64_t AppPreferences::numberOfDaysToDownloadFromCloudSync() const
{
    return tagAt(m_cloudSyncLimits, m_cloudSyncLimitIndex, 1);
}

void AppPreferences::writeServiceList(const QString& key, const std::optional<QStringList>& list)
{
    m_defaults.setObject(platform::ValueConvert<std::optional<QStringList>>::to(list), key);
}

void AppPreferences::addKnownIPhoneSyncService(const QString& service)
{
    if (!m_knownIPhoneSyncServices) m_knownIPhoneSyncServices = QStringList();
    if (m_knownIPhoneSyncServices->contains(service)) return;
    m_knownIPhoneSyncServices->append(service);
    writeServiceList(QStringLiteral("knownIPhoneSyncServices"), m_knownIPhoneSyncServices);
}

void AppPreferences::removeKnownIPhoneSyncService(const QString& service)
{
    if (!m_knownIPhoneSyncServices || !m_knownIPhoneSyncServices->contains(service)) return;
    m_knownIPhoneSyncServices->removeAll(service);
    writeServiceList(QStringLiteral("knownIPhoneSyncServices"), m_knownIPhoneSyncServices);
}

void AppPreferences::addDisallowedIPhoneSyncService(const QString& service)
{
    if (!m_disallowedIPhoneSyncServices) m_disallowedIPhoneSyncServices = QStringList();
    if (m_disallowedIPhoneSyncServices->contains(service)) return;
    m_disallowedIPhoneSyncServices->append(service);
    writeServiceList(QStringLiteral("disallowedIPhoneSyncServices"), m_disallowedIPhoneSyncServices);
}

void AppPreferences::forgetSyncPreferences()
{
    if (m_knownIPhoneSyncServices) {
        m_knownIPhoneSyncServices.reset();
        m_defaults.removeObjectForKey(QStringLiteral("knownIPhoneSyncServices"));
    }
    if (m_disallowedIPhoneSyncServices) {
        m_disallowedIPhoneSyncServices.reset();
        m_defaults.removeObjectForKey(QStringLiteral("disallowedIPhoneSyncServices"));
    }
}

bool AppPreferences::isCollapsedAthleteLogPane(const QString& title) const
{
    return m_collapsedAthleteLogPanes && m_collapsedAthleteLogPanes->contains(title);
}

void AppPreferences::setAthleteLogPaneWithTitle(const QString& title, bool collapsed)
{
    std::optional<QStringList> panes = m_collapsedAthleteLogPanes;
    if (collapsed) {
        if (!panes) panes = QStringList();
        panes->append(title);
    } else if (panes) {
        panes->removeAll(title);
        if (panes->isEmpty()) panes.reset();
    }
    setCollapsedAthleteLogPanes(panes);
}

std::optional<ValueArray> AppPreferences::addToIOSVisibleViewPane(const Value& pane, const std::optional<ValueArray>& panes)
{
    if (pane.isNull()) return panes;
    ValueArray result = panes.value_or(ValueArray());
    result.push_back(pane);
    return result;
}

std::optional<ValueArray> AppPreferences::removeFromIOSVisibleViewPane(const Value& pane,
                                                                       const std::optional<ValueArray>& panes)
{
    if (pane.isNull() || !panes) return panes;
    ValueArray result;
    for (const Value& entry : *panes) {
        if (!(entry == pane)) result.push_back(entry);
    }
    return result;
}

void AppPreferences::addIOSVisibleActivityViewPane(const Value& pane)
{
    setIOSVisibleActivityViewPanes(addToIOSVisibleViewPane(pane, m_iOSVisibleActivityViewPanes));
}

void AppPreferences::removeIOSVisibleActivityViewPane(const Value& pane)
{
    setIOSVisibleActivityViewPanes(removeFromIOSVisibleViewPane(pane, m_iOSVisibleActivityViewPanes));
}

void AppPreferences::addIOSVisibleAthleteViewPane(const Value& pane)
{
    setIOSVisibleAthleteViewPanes(addToIOSVisibleViewPane(pane, m_iOSVisibleAthleteViewPanes));
}

void AppPreferences::removeIOSVisibleAthleteViewPane(const Value& pane)
{
    setIOSVisibleAthleteViewPanes(removeFromIOSVisibleViewPane(pane, m_iOSVisibleAthleteViewPanes));
}

void AppPreferences::didDemoChartCarousel()
{
    setChartCarouselDemoCounter(m_chartCarouselDemoCounter - 1);
}

void AppPreferences::didSkipIOSNewUserForm()
{
    setIOSNewUserFormSkipped(m_iOSNewUserFormSkipped + 1);
}

platform::Size AppPreferences::socialPostingImageSizeWithIndex(int64_t index) const
{
    if (index < 0 || index >= int64_t(m_socialPostingImageSizes.size())) return platform::Size{0, 0};
    return m_socialPostingImageSizes[size_t(index)];
}

platform::Size AppPreferences::socialPostingChartImageSize() const
{
    return socialPostingImageSizeWithIndex(m_socialPostingChartImageSizeIndex);
}

platform::Size AppPreferences::socialPostingMapImageSize() const
{
    return socialPostingImageSizeWithIndex(m_socialPostingMapImageSizeIndex);
}

bool AppPreferences::isHiddenActivityGroupRootNode(int32_t mask) const
{
    return (m_activityGroupsHiddenRootNodes & mask) == mask;
}

bool AppPreferences::isHiddenEquipmentGroupRootNode(int32_t mask) const
{
    return (m_equipmentGroupsHiddenRootNodes & mask) == mask;
}

void AppPreferences::setHiddenRootNodes(const QString& key, int32_t& bits, int32_t mask, bool hidden)
{
    setCurrentlyUpdatingGroups(true);
    willChange(key);
    if (hidden) bits |= mask;
    else bits &= ~mask;
    didChange(key);
    setCurrentlyUpdatingGroups(false);
}

void AppPreferences::setActivityGroupRootNode(int32_t mask, bool hidden)
{
    setHiddenRootNodes(QStringLiteral("activityGroupsHiddenRootNodes"), m_activityGroupsHiddenRootNodes, mask, hidden);
}

void AppPreferences::setEquipmentGroupRootNode(int32_t mask, bool hidden)
{
    setHiddenRootNodes(QStringLiteral("equipmentGroupsHiddenRootNodes"), m_equipmentGroupsHiddenRootNodes, mask,
                       hidden);
}

// The Moveslink settings file ----------------------------------------------------------------------

QString AppPreferences::suuntoMovesCountSettingsPath() const
{
    const QString home = QDir::homePath();
    if (home.isEmpty()) return QString();
    const QString path = QDir(home).filePath(QStringLiteral("Library/Application Support/Suunto/Moveslink/Settings.xml"));
    return QFileInfo(path).isFile() ? path : QString();
}

bool AppPreferences::checkOrSetupSuuntoMovesCountApp(bool apply) const
{
    static const QString kRemoveOn = QStringLiteral("removeTemporaryFiles=\"1\"");
    static const QString kRemoveOff = QStringLiteral("removeTemporaryFiles=\"0\"");
    constexpr qint64 kMaxSettingsSize = 16 * 1024 * 1024;

    const QString path = suuntoMovesCountSettingsPath();
    if (path.isNull()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsSize) return false;
    const QByteArray bytes = file.readAll();
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    const qsizetype at = text.indexOf(kRemoveOn);
    if (at < 0) return false;
    if (!apply) return true;

    text.replace(at, kRemoveOn.size(), kRemoveOff);
    if (platform::writeFileAtomically(path, text.toUtf8())) {
        BR_LOG("Successully modified Suunto Moveslink settings file");
        return true;
    }
    BR_LOG("Failed to save Suunto Moveslink settings file");
    return false;
}

bool AppPreferences::offerSuuntoMovesCountSetup(const std::function<bool()>& userAgrees) const
{
    if (!m_suuntoMoveslink1Enabled || !checkOrSetupSuuntoMovesCountApp(false)) return false;
    if (!userAgrees || !userAgrees()) return false;
    return checkOrSetupSuuntoMovesCountApp(true);
}

// Key-value table ----------------------------------------------------------------------------------

const platform::PropertyTable& AppPreferences::staticPropertyTable()
{
    using T = AppPreferences;
    static const platform::PropertyTable table =
        addUnitProperties(platform::PropertyTable(platform::Observable::staticPropertyTable()))
        .property("unitOptions", &T::unitOptions, &T::setUnitOptions)
        .property("setRegionInfoDuringImport", &T::setRegionInfoDuringImport, &T::setSetRegionInfoDuringImport)
        .property("findLocationsDuringImport", &T::findLocationsDuringImport, &T::setFindLocationsDuringImport)
        .property("obtainWeatherInformationDuringImport", &T::obtainWeatherInformationDuringImport, &T::setObtainWeatherInformationDuringImport)
        .property("alwaysObtainPastWeather", &T::alwaysObtainPastWeather, &T::setAlwaysObtainPastWeather)
        .property("joinActivitiesDuringImport", &T::joinActivitiesDuringImport, &T::setJoinActivitiesDuringImport)
        .property("mergeActivitiesDuringImport", &T::mergeActivitiesDuringImport, &T::setMergeActivitiesDuringImport)
        .property("applyLocationChangeToOtherActivities", &T::applyLocationChangeToOtherActivities, &T::setApplyLocationChangeToOtherActivities)
        .property("detectStopsDuringImport", &T::detectStopsDuringImport, &T::setDetectStopsDuringImport)
        .property("correctElevationDuringImport", &T::correctElevationDuringImport, &T::setCorrectElevationDuringImport)
        .property("useOriginalLapDataForNewActivities", &T::useOriginalLapDataForNewActivities, &T::setUseOriginalLapDataForNewActivities)
        .property("useSpeedSensorDataForNewActivities", &T::useSpeedSensorDataForNewActivities, &T::setUseSpeedSensorDataForNewActivities)
        .property("preferGarminFITDataDuringSync", &T::preferGarminFITDataDuringSync)
        .property("skipImportOfDeletedActivitiesDuringImport", &T::skipImportOfDeletedActivitiesDuringImport, &T::setSkipImportOfDeletedActivitiesDuringImport)
        .property("useActivityTypePresetDuringImport", &T::useActivityTypePresetDuringImport, &T::setUseActivityTypePresetDuringImport)
        .property("updateTrainingThresholds", &T::updateTrainingThresholds, &T::setUpdateTrainingThresholds)
        .property("addEstimatedPowerAfterImport", &T::addEstimatedPowerAfterImport, &T::setAddEstimatedPowerAfterImport)
        .property("setRegionInfoForGPSLessActivitiesDuringImport", &T::setRegionInfoForGPSLessActivitiesDuringImport, &T::setSetRegionInfoForGPSLessActivitiesDuringImport)
        .property("restoreOpenDocuments", &T::restoreOpenDocuments, &T::setRestoreOpenDocuments)
        .property("restoreMostRecentlyClosedDocument", &T::restoreMostRecentlyClosedDocument, &T::setRestoreMostRecentlyClosedDocument)
        .property("currentActivityJoinThresholdIndex", &T::currentActivityJoinThresholdIndex, &T::setCurrentActivityJoinThresholdIndexByKeyValueCoding)
        .property("GRaysWinTecWBTDeviceName", &T::GRaysWinTecWBTDeviceName, &T::setGRaysWinTecWBTDeviceName)
        .property("toolsVisible", &T::toolsVisible, &T::setToolsVisible)
        .property("inspectorPageIndex", &T::inspectorPageIndex, &T::setInspectorPageIndex)
        .property("zonesInspectorSelectionIndex", &T::zonesInspectorSelectionIndex, &T::setZonesInspectorSelectionIndex)
        .property("toolsTrackViewExpanded", &T::toolsTrackViewExpanded, &T::setToolsTrackViewExpanded)
        .property("toolsChartViewExpanded", &T::toolsChartViewExpanded, &T::setToolsChartViewExpanded)
        .property("toolsZonesViewExpanded", &T::toolsZonesViewExpanded, &T::setToolsZonesViewExpanded)
        .property("trackPathZonesOnLeftHandSide", &T::trackPathZonesOnLeftHandSide, &T::setTrackPathZonesOnLeftHandSide)
        .property("dontSyncUsingLegacyMethod", &T::dontSyncUsingLegacyMethod, &T::setDontSyncUsingLegacyMethod)
        .property("importEmptyActivities", &T::importEmptyActivities, &T::setImportEmptyActivities)
        .property("fitlogCategoryImportOption", &T::fitlogCategoryImportOption, &T::setFitlogCategoryImportOption)
        .property("importFitlogNameAsRoute", &T::importFitlogNameAsRoute, &T::setImportFitlogNameAsRoute)
        .property("preferBarometricElevationReading", &T::preferBarometricElevationReading, &T::setPreferBarometricElevationReading)
        .property("currentIPhoneSyncLimitIndex", &T::currentIPhoneSyncLimitIndex, &T::setCurrentIPhoneSyncLimitIndex)
        .property("metabolismCalculationIndex", &T::metabolismCalculationIndex, &T::setMetabolismCalculationIndex)
        .property("metabolismActivityLevelIndex", &T::metabolismActivityLevelIndex, &T::setMetabolismActivityLevelIndex)
        .property("suuntoMoveslink1Enabled", &T::suuntoMoveslink1Enabled, &T::setSuuntoMoveslink1Enabled)
        .property("maximumNumberOfActivitiesInChartAndTrack", &T::maximumNumberOfActivitiesInChartAndTrack, &T::setMaximumNumberOfActivitiesInChartAndTrack)
        .property("recalculateActivitiesDuringUpgrade", &T::recalculateActivitiesDuringUpgrade, &T::setRecalculateActivitiesDuringUpgrade)
        .property("cloudDownloadLimit", &T::cloudDownloadLimit, &T::setCloudDownloadLimit)
        .property("cloudSyncLimitIndex", &T::cloudSyncLimitIndex, &T::setCloudSyncLimitIndex)
        .property("trackThumbnailGranularity", &T::trackThumbnailGranularity, &T::setTrackThumbnailGranularity)
        .property("bikeWheelDiameter", &T::bikeWheelDiameter, &T::setBikeWheelDiameter)
        .property("recorderUsesBluetooth", &T::recorderUsesBluetooth, &T::setRecorderUsesBluetooth)
        .property("recorderUsesGPS", &T::recorderUsesGPS, &T::setRecorderUsesGPS)
        .property("mapZoomToSelectedActivity", &T::mapZoomToSelectedActivity, &T::setMapZoomToSelectedActivity)
        .property("mapZoomToPaces", &T::mapZoomToPaces, &T::setMapZoomToPaces)
        .property("mapAnimateZoomToTrack", &T::mapAnimateZoomToTrack, &T::setMapAnimateZoomToTrack)
        .property("mapAnimateZoomToPlaces", &T::mapAnimateZoomToPlaces, &T::setMapAnimateZoomToPlaces)
        .property("mapInitiallyShowFastestSegment", &T::mapInitiallyShowFastestSegment, &T::setMapInitiallyShowFastestSegment)
        .property("hideChartAutomatically", &T::hideChartAutomatically, &T::setHideChartAutomatically)
        .property("selectMostRecentActivityAfterLaunch", &T::selectMostRecentActivityAfterLaunch, &T::setSelectMostRecentActivityAfterLaunch)
        .property("selectMostRecentActivityAfterImport", &T::selectMostRecentActivityAfterImport, &T::setSelectMostRecentActivityAfterImport)
        .property("largeSidebar", &T::largeSidebar, &T::setLargeSidebar)
        .property("tomTomDeviceName", &T::tomTomDeviceName, &T::setTomTomDeviceName)
        .property("autoDismissSyncManagerSheet", &T::autoDismissSyncManagerSheet, &T::setAutoDismissSyncManagerSheet)
        .property("activityGroupsHiddenRootNodes", &T::activityGroupsHiddenRootNodes)
        .property("equipmentGroupsHiddenRootNodes", &T::equipmentGroupsHiddenRootNodes)
        .property("sidebarBadgeOption", &T::sidebarBadgeOption, &T::setSidebarBadgeOption)
        .property("socialPostingChartImageSizeIndex", &T::socialPostingChartImageSizeIndex, &T::setSocialPostingChartImageSizeIndex)
        .property("socialPostingMapImageSizeIndex", &T::socialPostingMapImageSizeIndex, &T::setSocialPostingMapImageSizeIndex)
        .property("healthKitItemConsolidationThreshold", &T::healthKitItemConsolidationThreshold, &T::setHealthKitItemConsolidationThreshold)
        .property("knownIPhoneSyncServices", &T::knownIPhoneSyncServices)
        .property("disallowedIPhoneSyncServices", &T::disallowedIPhoneSyncServices)
        .property("collapsedAthleteLogPanes", &T::collapsedAthleteLogPanes, &T::setCollapsedAthleteLogPanes)
        .property("activityTypesWindowSelectedScopeBarButtonContext", &T::activityTypesWindowSelectedScopeBarButtonContext, &T::setActivityTypesWindowSelectedScopeBarButtonContext)
        .property("activityEquipmentWindowSelectedScopeBarButtonContext", &T::activityEquipmentWindowSelectedScopeBarButtonContext, &T::setActivityEquipmentWindowSelectedScopeBarButtonContext)
        .property("showActivityLapDetailsWindow", &T::showActivityLapDetailsWindow, &T::setShowActivityLapDetailsWindow)
        .property("lastImportDirectory", &T::lastImportDirectory, &T::setLastImportDirectory)
        .property("exportFormatSelectionIndex", &T::exportFormatSelectionIndex, &T::setExportFormatSelectionIndex)
        .property("securityScopedPublishingURLData", &T::securityScopedPublishingURLData, &T::setSecurityScopedPublishingURLData)
        .property("firstWeekDay", &T::firstWeekDay, &T::setFirstWeekDay)
        .property("iOSVisibleActivityViewPanes", &T::iOSVisibleActivityViewPanes, &T::setIOSVisibleActivityViewPanes)
        .property("iOSVisibleAthleteViewPanes", &T::iOSVisibleAthleteViewPanes, &T::setIOSVisibleAthleteViewPanes)
        .property("pairedSensors", &T::pairedSensors, &T::setPairedSensors)
        .property("activeIOSViewIndex", &T::activeIOSViewIndex, &T::setActiveIOSViewIndex)
        .property("knownBluetoothSensors", &T::knownBluetoothSensors, &T::setKnownBluetoothSensors)
        .property("recorderMetricSetup", &T::recorderMetricSetup, &T::setRecorderMetricSetup)
        .property("recorderShowsBigFontValue", &T::recorderShowsBigFontValue, &T::setRecorderShowsBigFontValue)
        .property("recorderUsesHighContrast", &T::recorderUsesHighContrast, &T::setRecorderUsesHighContrast)
        .property("iOSNewUserFormSkipped", &T::iOSNewUserFormSkipped, &T::setIOSNewUserFormSkipped)
        .property("activityDefaultValuesStore", &T::activityDefaultValuesStore, &T::setActivityDefaultValuesStore)
        .property("dontAskToAddDemoActivities", &T::dontAskToAddDemoActivities, &T::setDontAskToAddDemoActivities)
        .computed<T>(
            "effectViewBackgroundColor",
            [](const T& p) {
                const auto& color = p.effectViewBackgroundColor();
                return color ? Value(platform::ObjectPtr(std::make_shared<platform::ColorObject>(*color))) : Value();
            },
            [](T& p, const Value& v) {
                const auto object = v.toObject<platform::ColorObject>();
                p.setEffectViewBackgroundColor(object ? std::optional<platform::Color>(object->color()) : std::nullopt);
            })
        .property("sessionActivityDetailsTabIndex", &T::sessionActivityDetailsTabIndex, &T::setSessionActivityDetailsTabIndex)
        .property("sessionActivityLapDetailsTabIndex", &T::sessionActivityLapDetailsTabIndex,
                  &T::setSessionActivityLapDetailsTabIndex)
        .property("sessionEquipmentDetailsTabIndex", &T::sessionEquipmentDetailsTabIndex,
                  &T::setSessionEquipmentDetailsTabIndex)
        .property("sessionAthleteItemDetailsTabIndex", &T::sessionAthleteItemDetailsTabIndex,
                  &T::setSessionAthleteItemDetailsTabIndex)
        .property("sessionSegmentDetailsTabIndex", &T::sessionSegmentDetailsTabIndex, &T::setSessionSegmentDetailsTabIndex)
        .property("sessionSyncEverythingFlag", &T::sessionSyncEverythingFlag, &T::setSessionSyncEverythingFlag)
        .property("mapTrackHighlightFocusMode", &T::mapTrackHighlightFocusMode, &T::setMapTrackHighlightFocusMode)
        .property("currentlyUpdatingGroups", &T::currentlyUpdatingGroups, &T::setCurrentlyUpdatingGroups)
        .property("chartCarouselDemoCounter", &T::chartCarouselDemoCounter, &T::setChartCarouselDemoCounter)
        // Choice lists.
        .computed<T>("weatherDescriptions", [](const T& p) { return valueOfRecords(p.weatherDescriptions()); })
        .computed<T>("weatherCarouselData",
                     [](const T& p) {
                         ValueArray groups;
                         for (const auto& group : p.weatherCarouselData()) groups.push_back(valueOfRecords(group));
                         return Value(std::move(groups));
                     })
        .computed<T>("windDirections", [](const T& p) { return valueOfRecords(p.windDirections()); })
        .property("moodDescriptions", &T::moodDescriptions)
        .property("constitutionDescriptions", &T::constitutionDescriptions)
        .property("intensityDescriptions", &T::intensityDescriptions)
        .property("equipmentDescriptions", &T::equipmentDescriptions)
        .property("maintenanceCheckTypeNames", &T::maintenanceCheckTypeNames)
        .computed<T>("activityJoinThresholds",
                     [](const T& p) {
                         ValueArray minutes;
                         for (double m : p.activityJoinThresholds()) minutes.emplace_back(m);
                         return Value(std::move(minutes));
                     })
        .computed<T>("IPhoneSyncLimits", [](const T& p) { return valueOfRecords(p.IPhoneSyncLimits()); })
        .computed<T>("cloudSyncLimits", [](const T& p) { return valueOfRecords(p.cloudSyncLimits()); })
        .computed<T>("metabolismCalculationMethods",
                     [](const T& p) { return valueOfRecords(p.metabolismCalculationMethods()); })
        .computed<T>("metabolismActivityLevels", [](const T& p) { return valueOfRecords(p.metabolismActivityLevels()); })
        .computed<T>("socialPostingImageSizeDescriptions",
                     [](const T& p) { return valueOfRecords(p.socialPostingImageSizeDescriptions()); })
        .property("systemSoundNames", &T::systemSoundNames)
        // Derived values.
        .property("activityJoinThresholdSeconds", &T::activityJoinThresholdSeconds)
        .dependsOn("activityJoinThresholdSeconds", {"currentActivityJoinThresholdIndex"})
        .property("metabolicCalculationUseCunningham", &T::metabolicCalculationUseCunningham)
        .property("metabolicCalculationUseMifflinStJeor", &T::metabolicCalculationUseMifflinStJeor)
        .property("metabolicCalculationUseHarrisBenedict", &T::metabolicCalculationUseHarrisBenedict)
        .dependsOn("metabolicCalculationUseCunningham", {"metabolismCalculationIndex"})
        .dependsOn("metabolicCalculationUseMifflinStJeor", {"metabolismCalculationIndex"})
        .dependsOn("metabolicCalculationUseHarrisBenedict", {"metabolismCalculationIndex"})
        .property("metabolismActivityLevelFactor", &T::metabolismActivityLevelFactor)
        .dependsOn("metabolismActivityLevelFactor", {"metabolismActivityLevelIndex"})
        .property("numberOfDaysToShareWithIPhoneSync", &T::numberOfDaysToShareWithIPhoneSync)
        .dependsOn("numberOfDaysToShareWithIPhoneSync", {"currentIPhoneSyncLimitIndex"})
        .property("numberOfDaysToDownloadFromCloudSync", &T::numberOfDaysToDownloadFromCloudSync)
        .dependsOn("numberOfDaysToDownloadFromCloudSync", {"cloudSyncLimitIndex"})
        .property("shouldDemoChartCarousel", &T::shouldDemoChartCarousel)
        .dependsOn("shouldDemoChartCarousel", {"chartCarouselDemoCounter"})
        .property("shouldDisplayNewUserForm", &T::shouldDisplayNewUserForm)
        .property("shouldDisplayNewUserSkipWarning", &T::shouldDisplayNewUserSkipWarning)
        .dependsOn("shouldDisplayNewUserForm", {"iOSNewUserFormSkipped"})
        .dependsOn("shouldDisplayNewUserSkipWarning", {"iOSNewUserFormSkipped"})
        .property("suuntoMovesCountAvailable", &T::suuntoMovesCountAvailable)
        // One switch per hidden sidebar root node.
        .property("activityGroupsHiddenRootNodesRegion", &T::activityGroupsHiddenRootNodesRegion,
                  &T::setActivityGroupsHiddenRootNodesRegion)
        .property("activityGroupsHiddenRootNodesLocation", &T::activityGroupsHiddenRootNodesLocation,
                  &T::setActivityGroupsHiddenRootNodesLocation)
        .property("activityGroupsHiddenRootNodesDate", &T::activityGroupsHiddenRootNodesDate,
                  &T::setActivityGroupsHiddenRootNodesDate)
        .property("activityGroupsHiddenRootNodesDistance", &T::activityGroupsHiddenRootNodesDistance,
                  &T::setActivityGroupsHiddenRootNodesDistance)
        .property("activityGroupsHiddenRootNodesDuration", &T::activityGroupsHiddenRootNodesDuration,
                  &T::setActivityGroupsHiddenRootNodesDuration)
        .property("activityGroupsHiddenRootNodesRating", &T::activityGroupsHiddenRootNodesRating,
                  &T::setActivityGroupsHiddenRootNodesRating)
        .property("activityGroupsHiddenRootNodesTag", &T::activityGroupsHiddenRootNodesTag,
                  &T::setActivityGroupsHiddenRootNodesTag)
        .property("activityGroupsHiddenRootNodesEquipment", &T::activityGroupsHiddenRootNodesEquipment,
                  &T::setActivityGroupsHiddenRootNodesEquipment)
        .property("activityGroupsHiddenRootNodesRegionLocation", &T::activityGroupsHiddenRootNodesRegionLocation,
                  &T::setActivityGroupsHiddenRootNodesRegionLocation)
        .property("activityGroupsHiddenRootNodesRegionRoute", &T::activityGroupsHiddenRootNodesRegionRoute,
                  &T::setActivityGroupsHiddenRootNodesRegionRoute)
        .dependsOn("activityGroupsHiddenRootNodesRegion", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesLocation", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesDate", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesDistance", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesDuration", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesRating", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesTag", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesEquipment", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesRegionLocation", {"activityGroupsHiddenRootNodes"})
        .dependsOn("activityGroupsHiddenRootNodesRegionRoute", {"activityGroupsHiddenRootNodes"})
        .property("equipmentGroupsHiddenRootNodesMileage", &T::equipmentGroupsHiddenRootNodesMileage,
                  &T::setEquipmentGroupsHiddenRootNodesMileage)
        .property("equipmentGroupsHiddenRootNodesRating", &T::equipmentGroupsHiddenRootNodesRating,
                  &T::setEquipmentGroupsHiddenRootNodesRating)
        .property("equipmentGroupsHiddenRootNodesTag", &T::equipmentGroupsHiddenRootNodesTag,
                  &T::setEquipmentGroupsHiddenRootNodesTag)
        .property("equipmentGroupsHiddenRootNodesBrand", &T::equipmentGroupsHiddenRootNodesBrand,
                  &T::setEquipmentGroupsHiddenRootNodesBrand)
        .property("equipmentGroupsHiddenRootNodesUsage", &T::equipmentGroupsHiddenRootNodesUsage,
                  &T::setEquipmentGroupsHiddenRootNodesUsage)
        .property("equipmentGroupsHiddenRootNodesEquipmentUsage", &T::equipmentGroupsHiddenRootNodesEquipmentUsage)
        .dependsOn("equipmentGroupsHiddenRootNodesMileage", {"equipmentGroupsHiddenRootNodes"})
        .dependsOn("equipmentGroupsHiddenRootNodesRating", {"equipmentGroupsHiddenRootNodes"})
        .dependsOn("equipmentGroupsHiddenRootNodesTag", {"equipmentGroupsHiddenRootNodes"})
        .dependsOn("equipmentGroupsHiddenRootNodesBrand", {"equipmentGroupsHiddenRootNodes"})
        .dependsOn("equipmentGroupsHiddenRootNodesUsage", {"equipmentGroupsHiddenRootNodes"})
        .dependsOn("equipmentGroupsHiddenRootNodesEquipmentUsage", {"equipmentGroupsHiddenRootNodes"});
    return table;
}

const platform::PropertyTable& AppPreferences::propertyTable() const
{
    return staticPropertyTable();
}
