/*
 * Keeps the application's settings in plain fields and ties each to a key through the rows of one
 * table, Declared. The constructor registers the defaults, loads the stored rows, builds the
 * localized choice lists and only then starts to observe its own keys. From then on a setter goes
 * through its row, and observeValueForKeyPath writes the announced change to the user defaults.
 * Session rows are not written, and the lists of sync services are written by the methods that
 * change them. Several settings are positions in the choice lists, so the order of those lists is
 * part of what is stored.
 */
#include "src/core/settings/AppPreferences.h"

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/files/AtomicFile.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/units/Units.h"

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

// The context of the observation of the class's own stored keys.
const char kAppPreferencesStoredPropertyChangeContext[] = "kAppPreferencesStoredPropertyChangeContext";

// Serves twice: as the registered default of its row, and in loadFromDefaults as the replacement
// for a null name.
constexpr const char* kDefaultWBTDeviceName = "cu.G-Rays2-SPPslave-1";
// A position in m_activityJoinThresholds and not a number of minutes: entry 8 is 60, so the
// default is one hour. The row of currentActivityJoinThresholdIndex repeats the 8 as a literal, so
// the two have to be changed together.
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
// Catches a condition that is added to one list and forgotten in the other. It compares the
// lengths alone, so a name spelled differently in the two lists passes unnoticed.
static_assert(std::size(kPrefixableWeatherNames) == 37 && std::size(kPresortedWeatherNames) == 37);

// Two forms, so that both literals and keys put together at run time, such as those of the wind
// directions, can be looked up.
QString L(const char* key) { return platform::localized(QString::fromUtf8(key)); }
QString L(const QString& key) { return platform::localized(key); }

// Keeps the order of the keys. The lists made with it are not sorted afterwards, so an entry has
// the same position in every language.
QStringList localizedTexts(std::initializer_list<const char*> keys)
{
    QStringList texts;
    for (const char* key : keys) texts.append(L(key));
    return texts;
}

// Sorts by the text the user reads, so the order differs from language to language and a position
// in such a list is no lasting identifier. The sort is stable: records whose names compare equal
// stay in the order they were added.
void sortByLocalizedName(std::vector<LocalizedNameMapPtr>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const LocalizedNameMapPtr& a, const LocalizedNameMapPtr& b) {
        return a->compareLocalizedName(*b) < 0;
    });
}

// The tag carries the number behind a choice, such as the days of a sync limit, and tagAt reads it
// back. The records stay in the order given, because the settings store positions in these lists.
std::vector<LocalizedNameMapPtr> recordsWithTags(std::initializer_list<std::pair<const char*, int64_t>> entries)
{
    std::vector<LocalizedNameMapPtr> records;
    for (const auto& [key, tag] : entries) records.push_back(LocalizedNameMap::localizedNameMapWithLocalizedName(L(key), tag));
    return records;
}

// The locale's unit choices: every metric unit and durations without days (1982) where the metric
// system is used, else none (0).
Value metricUnitOptionsOfTheLocale()
{
    // The locale decides about all the units at once. A mixture of metric and other units can come
    // about only later, when single flags are set.
    return Value(int64_t(platform::Locale::current().usesMetricSystem() ? 1982 : 0));
}

// A switch stored as a number: nonzero is true (a text reads as its number).
struct IntegerAsBoolForm {
    static bool read(const platform::UserDefaults& defaults, const QString& key) { return defaults.integerForKey(key) != 0; }
    // Written as a boolean although it is read as a number, so the form relies on integerForKey
    // giving a nonzero number for a stored true.
    static void write(platform::UserDefaults& defaults, bool value, const QString& key) { defaults.setBool(value, key); }
};

// An optional colour stored as the data of a keyed archive of its NSColor (none removes the key);
// data that does not read as a colour is logged and reads as none. In the key-value table it is a
// ColorObject, and any other value sets none.
struct ColorDataForm {
    static constexpr bool scalar = false;
    // There are three ways to end up with no colour: no data, data that cannot be unarchived, and
    // an archived object that is not a colour. The last two are logged; missing data is the normal
    // state before a colour is chosen and stays silent.
    static std::optional<platform::Color> read(const platform::UserDefaults& defaults, const QString& key)
    {
        const QByteArray data = defaults.dataForKey(key);
        if (data.isEmpty()) return std::nullopt;
        platform::Error error;
        // The result may be missing or may hold another type. The cast that follows turns both
        // cases into a null object, so one test is enough for them.
        const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"NSColor"}, data, u"root", &error);
        const auto object = value ? value->toObject<platform::ColorObject>() : nullptr;
        if (!object) {
            BR_LOG("AppPreferences: the stored effect view background colour cannot be read");
            return std::nullopt;
        }
        return object->color();
    }
    static void write(platform::UserDefaults& defaults, const std::optional<platform::Color>& color, const QString& key)
    {
        // Goes through toValue, so the archive holds the same kind of object that the key-value
        // table hands out. Without a colour the byte array is default constructed and therefore
        // null, which the next line tests.
        const QByteArray data = color ? platform::KeyedArchiver::archivedData(toValue(color)) : QByteArray();
        // A null Value stands for no colour. Storing an empty byte array instead would leave the
        // key in place with data that means nothing.
        defaults.setObject(data.isNull() ? Value() : Value(data), key);
    }
    static Value toValue(const std::optional<platform::Color>& color)
    {
        // Wraps a copy of the colour in a new object at each call, so two reads of an unchanged
        // setting give equal colours but different objects.
        return color ? Value(platform::ObjectPtr(std::make_shared<platform::ColorObject>(*color))) : Value();
    }
    static std::optional<platform::Color> fromValue(const Value& value)
    {
        const auto object = value.toObject<platform::ColorObject>();
        return object ? std::optional<platform::Color>(object->color()) : std::nullopt;
    }
};

// The array refers to the records of the list and does not clone them; their order is kept, so a
// position in the array is also a position in the list.
Value valueOfRecords(const std::vector<LocalizedNameMapPtr>& records)
{
    ValueArray values;
    values.reserve(records.size());
    for (const auto& record : records) values.emplace_back(platform::ObjectPtr(record));
    return Value(std::move(values));
}

} // namespace

// The settings, one row each: the stored ones in the order their defaults are registered, then the
// ones of the run. IntegerAsBoolForm and ColorDataForm are the two stored forms of their own.
struct AppPreferences::Declared {
    using C = AppPreferences;
    // The form decides how a value is read from the user defaults and written to them. A row that
    // names none uses the usual form of its type.
    template <class T, class Form = platform::DeclaredDefaultsForm<T>>
    using Row = platform::DeclaredDefault<C, T, Form>;
    // A row for a value of the run: it ties a key to a field but has no form for the user
    // defaults, because it is neither loaded nor stored.
    template <class T>
    using Session = platform::DeclaredProperty<C, T>;
    using WriteBack = platform::WriteBack;
    using Access = platform::Access;
    using Archived = platform::Archived;

    // Names a function where other rows name a value. The rows are constexpr, while the locale can
    // be asked only at run time.
    static constexpr Row<int64_t> unitOptions{"unitOptions", &C::m_unitOptions, &metricUnitOptionsOfTheLocale};
    // The third entry of a row is its registered default, which counts as long as nothing has been
    // stored under the key. Changing it also changes the setting for users who never touched it.
    static constexpr Row<bool> setRegionInfoDuringImport{"setRegionInfoDuringImport", &C::m_setRegionInfoDuringImport, true};
    static constexpr Row<bool> findLocationsDuringImport{"findLocationsDuringImport", &C::m_findLocationsDuringImport, true};
    static constexpr Row<bool> obtainWeatherInformationDuringImport{"obtainWeatherInformationDuringImport", &C::m_obtainWeatherInformationDuringImport, true};
    static constexpr Row<bool> alwaysObtainPastWeather{"alwaysObtainPastWeather", &C::m_alwaysObtainPastWeather, false};
    static constexpr Row<bool> joinActivitiesDuringImport{"joinActivitiesDuringImport", &C::m_joinActivitiesDuringImport, false};
    static constexpr Row<bool> mergeActivitiesDuringImport{"mergeActivitiesDuringImport", &C::m_mergeActivitiesDuringImport, false};
    static constexpr Row<bool> applyLocationChangeToOtherActivities{"applyLocationChangeToOtherActivities", &C::m_applyLocationChangeToOtherActivities, true};
    static constexpr Row<bool> detectStopsDuringImport{"detectStopsDuringImport", &C::m_detectStopsDuringImport, true};
    static constexpr Row<bool> correctElevationDuringImport{"correctElevationDuringImport", &C::m_correctElevationDuringImport, true};
    static constexpr Row<bool> useOriginalLapDataForNewActivities{"useOriginalLapDataForNewActivities", &C::m_useOriginalLapDataForNewActivities, false};
    static constexpr Row<bool> useSpeedSensorDataForNewActivities{"useSpeedSensorDataForNewActivities", &C::m_useSpeedSensorDataForNewActivities, false};
    // Can be read by key but not set. loadFromDefaults turns the field on after loading, so what
    // is stored under this key has no effect.
    static constexpr Row<bool> preferGarminFITDataDuringSync{.key = "preferGarminFITDataDuringSync", .member = &C::m_preferGarminFITDataDuringSync, .registered = true, .access = Access::ReadOnly};
    static constexpr Row<bool> skipImportOfDeletedActivitiesDuringImport{"skipImportOfDeletedActivitiesDuringImport", &C::m_skipImportOfDeletedActivitiesDuringImport, true};
    static constexpr Row<bool> useActivityTypePresetDuringImport{"useActivityTypePresetDuringImport", &C::m_useActivityTypePresetDuringImport, true};
    static constexpr Row<bool> updateTrainingThresholds{"updateTrainingThresholds", &C::m_updateTrainingThresholds, true};
    static constexpr Row<bool> addEstimatedPowerAfterImport{"addEstimatedPowerAfterImport", &C::m_addEstimatedPowerAfterImport, false};
    static constexpr Row<bool> setRegionInfoForGPSLessActivitiesDuringImport{"setRegionInfoForGPSLessActivitiesDuringImport", &C::m_setRegionInfoForGPSLessActivitiesDuringImport, true};
    static constexpr Row<bool> restoreOpenDocuments{"restoreOpenDocuments", &C::m_restoreOpenDocuments, true};
    static constexpr Row<bool> restoreMostRecentlyClosedDocument{"restoreMostRecentlyClosedDocument", &C::m_restoreMostRecentlyClosedDocument, true};
    // A position in the join thresholds, where 8 stands for 60 minutes. loadFromDefaults replaces
    // a stored position that lies outside the list.
    static constexpr Row<uint64_t> currentActivityJoinThresholdIndex{"currentActivityJoinThresholdIndex", &C::m_currentActivityJoinThresholdIndex, 8};
    static constexpr Row<QString> GRaysWinTecWBTDeviceName{"GRaysWinTecWBTDeviceName", &C::m_GRaysWinTecWBTDeviceName, kDefaultWBTDeviceName};
    static constexpr Row<bool> toolsVisible{"toolsVisible", &C::m_toolsVisible, true};
    static constexpr Row<int64_t> inspectorPageIndex{"inspectorPageIndex", &C::m_inspectorPageIndex, 0};
    static constexpr Row<int64_t> zonesInspectorSelectionIndex{"zonesInspectorSelectionIndex", &C::m_zonesInspectorSelectionIndex, 0};
    static constexpr Row<bool> toolsTrackViewExpanded{"toolsTrackViewExpanded", &C::m_toolsTrackViewExpanded, true};
    static constexpr Row<bool> toolsChartViewExpanded{"toolsChartViewExpanded", &C::m_toolsChartViewExpanded, true};
    static constexpr Row<bool> toolsZonesViewExpanded{"toolsZonesViewExpanded", &C::m_toolsZonesViewExpanded, true};
    static constexpr Row<bool> trackPathZonesOnLeftHandSide{"trackPathZonesOnLeftHandSide", &C::m_trackPathZonesOnLeftHandSide, false};
    static constexpr Row<bool> dontSyncUsingLegacyMethod{"dontSyncUsingLegacyMethod", &C::m_dontSyncUsingLegacyMethod, false};
    static constexpr Row<bool> importEmptyActivities{"importEmptyActivities", &C::m_importEmptyActivities, false};
    static constexpr Row<uint64_t> fitlogCategoryImportOption{"fitlogCategoryImportOption", &C::m_fitlogCategoryImportOption, 0};
    static constexpr Row<bool> importFitlogNameAsRoute{"importFitlogNameAsRoute", &C::m_importFitlogNameAsRoute, false};
    static constexpr Row<bool> preferBarometricElevationReading{"preferBarometricElevationReading", &C::m_preferBarometricElevationReading, false};
    // A position in m_IPhoneSyncLimits: 1 is the last 30 days. The number of days itself is not
    // stored, so reordering that list would change what users have chosen.
    static constexpr Row<int64_t> currentIPhoneSyncLimitIndex{"currentIPhoneSyncLimitIndex", &C::m_currentIPhoneSyncLimitIndex, 1};
    static constexpr Row<int64_t> metabolismCalculationIndex{"metabolismCalculationIndex", &C::m_metabolismCalculationIndex, 0};
    // 0 is the automatic level, for which metabolismActivityLevelFactor has no factor and returns
    // 0.0.
    static constexpr Row<int64_t> metabolismActivityLevelIndex{"metabolismActivityLevelIndex", &C::m_metabolismActivityLevelIndex, 0};
    // Uses the numeric form, so a number found under this key works as a switch just as a boolean
    // does.
    static constexpr Row<bool, IntegerAsBoolForm> suuntoMoveslink1Enabled{"suuntoMoveslink1Enabled", &C::m_suuntoMoveslink1Enabled, true};
    // Names a setter of its own, so that a change made by key also passes the method that turns
    // away 0 and negative numbers.
    static constexpr Row<int64_t> maximumNumberOfActivitiesInChartAndTrack{.key = "maximumNumberOfActivitiesInChartAndTrack", .member = &C::m_maximumNumberOfActivitiesInChartAndTrack, .registered = 4, .setter = &C::setMaximumNumberOfActivitiesInChartAndTrack};
    static constexpr Row<bool> recalculateActivitiesDuringUpgrade{"recalculateActivitiesDuringUpgrade", &C::m_recalculateActivitiesDuringUpgrade, true};
    static constexpr Row<int64_t> cloudDownloadLimit{"cloudDownloadLimit", &C::m_cloudDownloadLimit, 200};
    // A position in m_cloudSyncLimits: 1 is the last 30 days. It is independent of the phone's
    // limit, although both lists hold the same numbers of days.
    static constexpr Row<int64_t> cloudSyncLimitIndex{"cloudSyncLimitIndex", &C::m_cloudSyncLimitIndex, 1};
    // Bytes a peer's message may hold (its properties and inflated body); a larger one ends the connection.
    static constexpr Row<int64_t> peerExchangeMaximumMessageSize{"peerExchangeMaximumMessageSize", &C::m_peerExchangeMaximumMessageSize, 64 << 20};
    static constexpr Row<int64_t> trackThumbnailGranularity{"trackThumbnailGranularity", &C::m_trackThumbnailGranularity, 1};
    // Has no write-back, so startObserving passes it over: setting the diameter changes the field
    // for this run and does not by itself reach the user defaults. A value stored there is still
    // loaded at the start.
    static constexpr Row<double> bikeWheelDiameter{.key = "bikeWheelDiameter", .member = &C::m_bikeWheelDiameter, .registered = 0.7112, .writeBack = WriteBack::No};
    static constexpr Row<bool> recorderUsesBluetooth{"recorderUsesBluetooth", &C::m_recorderUsesBluetooth, true};
    static constexpr Row<bool> recorderUsesGPS{"recorderUsesGPS", &C::m_recorderUsesGPS, true};
    static constexpr Row<bool> mapZoomToSelectedActivity{"mapZoomToSelectedActivity", &C::m_mapZoomToSelectedActivity, true};
    static constexpr Row<bool> mapZoomToPaces{"mapZoomToPaces", &C::m_mapZoomToPaces, true};
    static constexpr Row<bool> mapAnimateZoomToTrack{"mapAnimateZoomToTrack", &C::m_mapAnimateZoomToTrack, true};
    static constexpr Row<bool> mapAnimateZoomToPlaces{"mapAnimateZoomToPlaces", &C::m_mapAnimateZoomToPlaces, true};
    static constexpr Row<bool> mapInitiallyShowFastestSegment{"mapInitiallyShowFastestSegment", &C::m_mapInitiallyShowFastestSegment, true};
    static constexpr Row<bool> hideChartAutomatically{"hideChartAutomatically", &C::m_hideChartAutomatically, true};
    static constexpr Row<bool> selectMostRecentActivityAfterLaunch{"selectMostRecentActivityAfterLaunch", &C::m_selectMostRecentActivityAfterLaunch, true};
    static constexpr Row<bool> selectMostRecentActivityAfterImport{"selectMostRecentActivityAfterImport", &C::m_selectMostRecentActivityAfterImport, false};
    static constexpr Row<bool> largeSidebar{"largeSidebar", &C::m_largeSidebar, false};
    static constexpr Row<QString> tomTomDeviceName{"tomTomDeviceName", &C::m_tomTomDeviceName, "TomTom GPS Watch"};
    static constexpr Row<bool> autoDismissSyncManagerSheet{"autoDismissSyncManagerSheet", &C::m_autoDismissSyncManagerSheet, true};
    // A set of bits, each standing for a hidden root node. The default 2 has a single bit set, so
    // one node is hidden at first. The set is read-only by key as a whole; single nodes are
    // switched through setHiddenRootNodes.
    static constexpr Row<int32_t> activityGroupsHiddenRootNodes{.key = "activityGroupsHiddenRootNodes", .member = &C::m_activityGroupsHiddenRootNodes, .registered = 2, .access = Access::ReadOnly};
    // Works like the set for activities but starts at 0, with no node hidden.
    static constexpr Row<int32_t> equipmentGroupsHiddenRootNodes{.key = "equipmentGroupsHiddenRootNodes", .member = &C::m_equipmentGroupsHiddenRootNodes, .registered = 0, .access = Access::ReadOnly};
    static constexpr Row<uint64_t> sidebarBadgeOption{"sidebarBadgeOption", &C::m_sidebarBadgeOption, 0};
    // A position in m_socialPostingImageSizes. Entry 0 there means no image and entry 1 is 600 by
    // 338, so an image is included by default.
    static constexpr Row<int64_t> socialPostingChartImageSizeIndex{"socialPostingChartImageSizeIndex", &C::m_socialPostingChartImageSizeIndex, 1};
    static constexpr Row<int64_t> socialPostingMapImageSizeIndex{"socialPostingMapImageSizeIndex", &C::m_socialPostingMapImageSizeIndex, 1};
    static constexpr Row<int64_t> healthKitItemConsolidationThreshold{"healthKitItemConsolidationThreshold", &C::m_healthKitItemConsolidationThreshold, 300};
    // Write-back is off because the methods that add, remove and forget services write the list
    // themselves through writeServiceList. The same holds for the disallowed services in the next
    // row.
    static constexpr Row<std::optional<QStringList>> knownIPhoneSyncServices{.key = "knownIPhoneSyncServices", .member = &C::m_knownIPhoneSyncServices, .writeBack = WriteBack::No, .access = Access::ReadOnly};
    static constexpr Row<std::optional<QStringList>> disallowedIPhoneSyncServices{.key = "disallowedIPhoneSyncServices", .member = &C::m_disallowedIPhoneSyncServices, .writeBack = WriteBack::No, .access = Access::ReadOnly};
    // Has no default: the optional stays empty until a pane is collapsed, and
    // setAthleteLogPaneWithTitle empties it again once the last one is opened.
    static constexpr Row<std::optional<QStringList>> collapsedAthleteLogPanes{"collapsedAthleteLogPanes", &C::m_collapsedAthleteLogPanes};
    // The key is unlike the name of the row, so the user defaults and the observers know this
    // setting as kesalog4Plus. Bringing the key into line with the row would lose the arrangements
    // already stored.
    static constexpr Row<std::optional<QStringList>> documentToolbarArrangement{"kesalog4Plus", &C::m_documentToolbarArrangement};
    static constexpr Row<QString> activityTypesWindowSelectedScopeBarButtonContext{"activityTypesWindowSelectedScopeBarButtonContext", &C::m_activityTypesWindowSelectedScopeBarButtonContext};
    static constexpr Row<QString> activityEquipmentWindowSelectedScopeBarButtonContext{"activityEquipmentWindowSelectedScopeBarButtonContext", &C::m_activityEquipmentWindowSelectedScopeBarButtonContext};
    static constexpr Row<bool> showActivityLapDetailsWindow{"showActivityLapDetailsWindow", &C::m_showActivityLapDetailsWindow};
    static constexpr Row<QString> lastImportDirectory{"lastImportDirectory", &C::m_lastImportDirectory};
    static constexpr Row<int64_t> exportFormatSelectionIndex{"exportFormatSelectionIndex", &C::m_exportFormatSelectionIndex};
    static constexpr Row<QByteArray> securityScopedPublishingURLData{"securityScopedPublishingURLData", &C::m_securityScopedPublishingURLData};
    static constexpr Row<int64_t> firstWeekDay{"firstWeekDay", &C::m_firstWeekDay};
    static constexpr Row<std::optional<ValueArray>> iOSVisibleActivityViewPanes{"iOSVisibleActivityViewPanes", &C::m_iOSVisibleActivityViewPanes};
    static constexpr Row<std::optional<ValueArray>> iOSVisibleAthleteViewPanes{"iOSVisibleAthleteViewPanes", &C::m_iOSVisibleAthleteViewPanes};
    static constexpr Row<std::optional<ValueDictionary>> pairedSensors{"pairedSensors", &C::m_pairedSensors};
    // One row for all the web services, with a dictionary for each service name inside. Changing a
    // single entry therefore means setting the whole dictionary again.
    static constexpr Row<std::optional<ValueDictionary>> webServiceSettings{"webServiceSettings", &C::m_webServiceSettings};
    static constexpr Row<QString> noticeServer{"noticeServer", &C::m_noticeServer};
    static constexpr Row<QString> homePage{"homePage", &C::m_homePage};
    static constexpr Row<QString> makerSite{"makerSite", &C::m_makerSite};
    static constexpr Row<QString> twitterPage{"twitterPage", &C::m_twitterPage};
    // A counter that forgetPairings raises by one. Being stored, it goes on counting from run to
    // run.
    static constexpr Row<int64_t> peerPairingGeneration{"peerPairingGeneration", &C::m_peerPairingGeneration};
    static constexpr Row<int64_t> activeIOSViewIndex{"activeIOSViewIndex", &C::m_activeIOSViewIndex};
    static constexpr Row<std::optional<ValueArray>> knownBluetoothSensors{"knownBluetoothSensors", &C::m_knownBluetoothSensors};
    static constexpr Row<std::optional<ValueArray>> recorderMetricSetup{"recorderMetricSetup", &C::m_recorderMetricSetup};
    static constexpr Row<bool> recorderShowsBigFontValue{"recorderShowsBigFontValue", &C::m_recorderShowsBigFontValue};
    static constexpr Row<bool> recorderUsesHighContrast{"recorderUsesHighContrast", &C::m_recorderUsesHighContrast};
    static constexpr Row<int64_t> iOSNewUserFormSkipped{"iOSNewUserFormSkipped", &C::m_iOSNewUserFormSkipped};
    static constexpr Row<std::optional<ValueDictionary>> activityDefaultValuesStore{"activityDefaultValuesStore", &C::m_activityDefaultValuesStore};
    static constexpr Row<bool> dontAskToAddDemoActivities{"dontAskToAddDemoActivities", &C::m_dontAskToAddDemoActivities};
    // Uses the archive form above, as a colour has no plain representation among the other rows.
    static constexpr Row<std::optional<platform::Color>, ColorDataForm> effectViewBackgroundColor{"effectViewBackgroundColor", &C::m_effectViewBackgroundColor};
    // A row takes part only once it is in this list: registering, loading, observing, writing back
    // and the key-value table all run over it. A row that is declared above and left out here
    // would still have a working setter, but it would be neither loaded nor stored.
    static constexpr platform::DeclaredProperties stored{
        unitOptions, setRegionInfoDuringImport, findLocationsDuringImport,
        obtainWeatherInformationDuringImport, alwaysObtainPastWeather, joinActivitiesDuringImport,
        mergeActivitiesDuringImport, applyLocationChangeToOtherActivities, detectStopsDuringImport,
        correctElevationDuringImport, useOriginalLapDataForNewActivities, useSpeedSensorDataForNewActivities,
        preferGarminFITDataDuringSync, skipImportOfDeletedActivitiesDuringImport, useActivityTypePresetDuringImport,
        updateTrainingThresholds, addEstimatedPowerAfterImport, setRegionInfoForGPSLessActivitiesDuringImport,
        restoreOpenDocuments, restoreMostRecentlyClosedDocument, currentActivityJoinThresholdIndex,
        GRaysWinTecWBTDeviceName, toolsVisible, inspectorPageIndex,
        zonesInspectorSelectionIndex, toolsTrackViewExpanded, toolsChartViewExpanded,
        toolsZonesViewExpanded, trackPathZonesOnLeftHandSide, dontSyncUsingLegacyMethod,
        importEmptyActivities, fitlogCategoryImportOption, importFitlogNameAsRoute,
        preferBarometricElevationReading, currentIPhoneSyncLimitIndex, metabolismCalculationIndex,
        metabolismActivityLevelIndex, suuntoMoveslink1Enabled, maximumNumberOfActivitiesInChartAndTrack,
        recalculateActivitiesDuringUpgrade, cloudDownloadLimit, cloudSyncLimitIndex, peerExchangeMaximumMessageSize,
        trackThumbnailGranularity, bikeWheelDiameter, recorderUsesBluetooth,
        recorderUsesGPS, mapZoomToSelectedActivity, mapZoomToPaces,
        mapAnimateZoomToTrack, mapAnimateZoomToPlaces, mapInitiallyShowFastestSegment,
        hideChartAutomatically, selectMostRecentActivityAfterLaunch, selectMostRecentActivityAfterImport,
        largeSidebar, tomTomDeviceName, autoDismissSyncManagerSheet,
        activityGroupsHiddenRootNodes, equipmentGroupsHiddenRootNodes, sidebarBadgeOption,
        socialPostingChartImageSizeIndex, socialPostingMapImageSizeIndex, healthKitItemConsolidationThreshold,
        knownIPhoneSyncServices, disallowedIPhoneSyncServices, collapsedAthleteLogPanes, documentToolbarArrangement,
        activityTypesWindowSelectedScopeBarButtonContext, activityEquipmentWindowSelectedScopeBarButtonContext, showActivityLapDetailsWindow,
        lastImportDirectory, exportFormatSelectionIndex, securityScopedPublishingURLData,
        firstWeekDay, iOSVisibleActivityViewPanes, iOSVisibleAthleteViewPanes,
        pairedSensors, activeIOSViewIndex, knownBluetoothSensors,
        recorderMetricSetup, recorderShowsBigFontValue, recorderUsesHighContrast,
        iOSNewUserFormSkipped, activityDefaultValuesStore, dontAskToAddDemoActivities,
        effectViewBackgroundColor, webServiceSettings, noticeServer, homePage, makerSite, twitterPage, peerPairingGeneration};

    // The session rows keep the state of the running program, such as the tab last shown. A change
    // to them is announced by key like any other but does not reach the user defaults.
    static constexpr Session<int64_t> sessionActivityDetailsTabIndex{.key = "sessionActivityDetailsTabIndex", .member = &C::m_sessionActivityDetailsTabIndex, .archived = Archived::No};
    static constexpr Session<int64_t> sessionActivityLapDetailsTabIndex{.key = "sessionActivityLapDetailsTabIndex", .member = &C::m_sessionActivityLapDetailsTabIndex, .archived = Archived::No};
    static constexpr Session<int64_t> sessionEquipmentDetailsTabIndex{.key = "sessionEquipmentDetailsTabIndex", .member = &C::m_sessionEquipmentDetailsTabIndex, .archived = Archived::No};
    static constexpr Session<int64_t> sessionAthleteItemDetailsTabIndex{.key = "sessionAthleteItemDetailsTabIndex", .member = &C::m_sessionAthleteItemDetailsTabIndex, .archived = Archived::No};
    static constexpr Session<int64_t> sessionSegmentDetailsTabIndex{.key = "sessionSegmentDetailsTabIndex", .member = &C::m_sessionSegmentDetailsTabIndex, .archived = Archived::No};
    static constexpr Session<bool> sessionSyncEverythingFlag{.key = "sessionSyncEverythingFlag", .member = &C::m_sessionSyncEverythingFlag, .archived = Archived::No};
    static constexpr Session<int32_t> mapTrackHighlightFocusMode{.key = "mapTrackHighlightFocusMode", .member = &C::m_mapTrackHighlightFocusMode, .archived = Archived::No};
    static constexpr Session<bool> currentlyUpdatingGroups{.key = "currentlyUpdatingGroups", .member = &C::m_currentlyUpdatingGroups, .archived = Archived::No};
    // Counts down from the 5 that loadFromDefaults sets, one step for each call of
    // didDemoChartCarousel.
    static constexpr Session<int64_t> chartCarouselDemoCounter{.key = "chartCarouselDemoCounter", .member = &C::m_chartCarouselDemoCounter, .archived = Archived::No};
    // This list is added to the key-value table alone. Loading and startObserving run over the
    // stored list, so moving a row from here to there is what makes it last beyond the run.
    static constexpr platform::DeclaredProperties session{
        sessionActivityDetailsTabIndex, sessionActivityLapDetailsTabIndex, sessionEquipmentDetailsTabIndex,
        sessionAthleteItemDetailsTabIndex, sessionSegmentDetailsTabIndex, sessionSyncEverythingFlag,
        mapTrackHighlightFocusMode, currentlyUpdatingGroups, chartCarouselDemoCounter};
};

// Creation ---------------------------------------------------------------------------------------

ValueDictionary AppPreferences::registeredDefaults()
{
    // Builds a new table at each call from the defaults in the rows, so the rows remain the one
    // place where a default is written down. Rows without a default have none to contribute.
    ValueDictionary table;
    Declared::stored.registerDefaults(table);
    return table;
}

// Registers the defaults with the standard user defaults without creating the preferences object,
// so that code which reads a key directly finds them early. Repeated calls do nothing.
void AppPreferences::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::UserDefaults::standardUserDefaults().registerDefaults(registeredDefaults()); });
}

// Creates the one shared object at the first call and returns the same one afterwards. The static
// pointer keeps it for the run, so callers may hold on to the reference.
AppPreferences& AppPreferences::sharedPreferences()
{
    static std::mutex lock;
    static std::shared_ptr<AppPreferences> shared; // kept for the run
    // The lock covers the test as well as the creation. Otherwise two threads could both find the
    // pointer empty and build two objects, each observing itself and writing to the same user
    // defaults.
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) {
        initialize();
        shared = std::make_shared<AppPreferences>(platform::UserDefaults::standardUserDefaults());
        // Lets the units library ask for the current options without knowing this class. The
        // function must not be called while the lock is held: it enters sharedPreferences again,
        // and std::mutex is not recursive.
        units::setCurrentUnitOptionsSource([] { return sharedPreferences().unitOptions(); });
    }
    return *shared;
}

// The order matters. Defaults have to be registered before loading, or a key without a stored
// value would not load as its default. Observation starts last, so that filling the fields does
// not count as a change and is not written back.
AppPreferences::AppPreferences(platform::UserDefaults& defaults) : m_defaults(defaults)
{
    m_defaults.registerDefaults(registeredDefaults());
    loadFromDefaults();
    startObserving();
}

AppPreferences::~AppPreferences()
{
    // Takes the observers away while the fields are still alive, as a late notification would read
    // them in order to store them.
    stopObserving();
}

void AppPreferences::loadFromDefaults()
{
    // Stored straight into the fields: nobody observes yet.
    Declared::stored.load(*this, m_defaults);
    // Set after loading on purpose, as this overrides whatever the user defaults held for the key.
    m_preferGarminFITDataDuringSync = true;

    // Has to come before the check of the join threshold, which is a position in one of the lists
    // built here.
    buildLists();

    // A stored position may not fit the list. With 13 thresholds a stored 40 becomes 8, which is
    // 60 minutes. Only the field is corrected; as nobody observes yet, the stored number stays as
    // it is until the setting changes.
    if (m_currentActivityJoinThresholdIndex < minActivityJoinThresholdIndex()
        || m_currentActivityJoinThresholdIndex > maxActivityJoinThresholdIndex()) {
        m_currentActivityJoinThresholdIndex = kDefaultActivityJoinThresholdIndex;
    }
    // Tests for null and not for empty, so a name that is an empty but existing text is kept.
    if (m_GRaysWinTecWBTDeviceName.isNull()) m_GRaysWinTecWBTDeviceName = QString::fromLatin1(kDefaultWBTDeviceName);

    // Takes effect on the calendar helpers for this run; a later change waits for the next start.
    setCustomFirstWeekDay(m_firstWeekDay >= 0 ? uint64_t(m_firstWeekDay) : 0);

    // Set at every start and not loaded, so the countdown begins anew with each run.
    m_chartCarouselDemoCounter = 5;
}

// Builds the lists with the texts of the language in use at this moment; they do not follow a
// later change of language. Each list is either cleared or assigned afresh, so a second call would
// replace the entries and not double them. Lists that a stored position points into must keep
// their order.
void AppPreferences::buildLists()
{
    m_weatherDescriptions.clear();
    // These five conditions have no light or heavy variant. Each record pairs the fixed English
    // name, which is the same in all languages, with the text the user sees.
    for (const char* name : {"overcast", "clear", "partly cloudy", "mostly cloudy", "scattered clouds"}) {
        m_weatherDescriptions.push_back(LocalizedNameMap::localizedNameMapWithName(QString::fromLatin1(name), L(name)));
    }
    // Runs through the 37 conditions three times, plain, light and heavy, which gives 111 records.
    // With the five above, 116 are sorted together.
    for (const QString& prefix : {QString(), QStringLiteral("light "), QStringLiteral("heavy ")}) {
        for (auto& record : prefixableWeatherDescriptionsWithPrefix(prefix)) m_weatherDescriptions.push_back(record);
    }
    // Sorted before the entry for an unknown condition is added, so that entry stays last in every
    // language and is not filed among the others by its letters.
    sortByLocalizedName(m_weatherDescriptions);
    m_weatherDescriptions.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("unknown"), L("unknown")));

    m_weatherCarouselData.clear();
    // This list is made of groups in a fixed order, here from clear to overcast, and is not sorted
    // by name. A condition without variants forms a group of one record.
    for (const char* name : {"clear", "partly cloudy", "scattered clouds", "mostly cloudy", "overcast"}) {
        m_weatherCarouselData.push_back({LocalizedNameMap::localizedNameMapWithName(QString::fromLatin1(name), L(name))});
    }
    // The groups can be moved from because the returned list is a temporary that lives just for
    // this loop. With 37 groups of three, five single ones and the unknown entry, the list has 43
    // groups.
    for (auto& triple : prefixableWeatherDescriptionsPresorted()) m_weatherCarouselData.push_back(std::move(triple));
    m_weatherCarouselData.push_back({LocalizedNameMap::localizedNameMapWithName(QStringLiteral("unknown"), L("unknown"))});

    m_windDirections.clear();
    // The points run counter-clockwise from north, but that order hardly shows: the list is sorted
    // by localized name below.
    for (const char* direction :
         {"N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW", "S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE"}) {
        const QString name = QString::fromLatin1(direction);
        // The prefix belongs to the lookup key alone and keeps short names such as N or W apart
        // from other texts. The record itself carries the bare name, which is what
        // normalizedWeatherWindDirectionFor returns.
        m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(name, L(QStringLiteral("WIND:") + name)));
    }
    sortByLocalizedName(m_windDirections);
    // Added after the sort, like the unknown weather condition, so that these two entries close
    // the list in every language.
    m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("VARIABLE"), L("WIND:VARIABLE")));
    m_windDirections.push_back(LocalizedNameMap::localizedNameMapWithName(QStringLiteral("NONE"), L("WIND:NONE")));

    // These lists hold plain texts without a language-neutral name beside them, and they keep the
    // order given here, for example from the strongest intensity to the lightest.
    m_moodDescriptions = localizedTexts({"aggressive", "fine", "normal", "poor"});
    m_constitutionDescriptions = localizedTexts({"strong", "fit", "weak", "recovering"});
    m_intensityDescriptions = localizedTexts({"race", "heavy", "medium", "light"});
    m_equipmentDescriptions =
        localizedTexts({"Running Shoes", "Racing Bike", "Mountain Bike", "Hiking Boots", "Other Equipment"});
    m_maintenanceCheckTypeNames =
        localizedTexts({"UI-EQ-CK:Mileage", "UI-EQ-CK:Duration", "UI-EQ-CK:Usages", "UI-EQ-CK:Expiration"});
    // In minutes. The setting stores a position in this list, so a new entry in the middle would
    // shift the choices saved after it: with a 3 inserted behind the 2, the default position 8
    // would mean 45 minutes and no longer 60.
    m_activityJoinThresholds = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 240, 480, 720};

    // The tag is the number of days, and 0 means no limit. currentIPhoneSyncLimitIndex stores the
    // position, so new entries belong at the end.
    m_IPhoneSyncLimits = recordsWithTags({{"WiFi-Sync:Limit:Sync all activities", 0},
                                          {"WiFi-Sync:Limit:Last 30 days", 30},
                                          {"WiFi-Sync:Limit:Last 60 days", 60},
                                          {"WiFi-Sync:Limit:Last 90 days", 90},
                                          {"WiFi-Sync:Limit:Last year", 365}});
    // All the tags are 0 and say nothing here. What counts is the position, which
    // metabolismCalculationIndex stores.
    m_metabolismCalculationMethods = recordsWithTags({{"UI:Metabolism:Method:Cunningham", 0},
                                                      {"UI:Metabolism:Method:Mifflin & Jeor", 0},
                                                      {"UI:Metabolism:Method:Harris-Benedict", 0},
                                                      {"UI:Metabolism:Method:Simple", 0}});
    // The positions have to agree with the cases in metabolismActivityLevelFactor: little is 1 and
    // gives 1.2, extreme is 6 and gives 2.1. The tags are not used for this.
    m_metabolismActivityLevels = recordsWithTags({{"UI:Metabolism:Activity-Level:Automatic", 0},
                                                  {"UI:Metabolism:Activity-Level:Little", 0},
                                                  {"UI:Metabolism:Activity-Level:Light", 0},
                                                  {"UI:Metabolism:Activity-Level:Moderate", 0},
                                                  {"UI:Metabolism:Activity-Level:Heavy", 0},
                                                  {"UI:Metabolism:Activity-Level:Very heavy", 0},
                                                  {"UI:Metabolism:Activity-Level:Extreme", 0}});
    // Holds the same days as the limits of the phone sync but has its own texts and its own stored
    // position, so either list can change without the other.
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
    // The sizes keep to a ratio of 16 to 9: 800 gives 450 exactly, while 600 would give 337.5 and
    // is rounded up to 338.
    const NamedSize sizes[] = {{"SOCIAL:POSTING:IMAGE:SMALL", 600, 338},
                               {"SOCIAL:POSTING:IMAGE:MEDIUM", 800, 450},
                               {"SOCIAL:POSTING:IMAGE:LARGE", 1200, 675},
                               {"SOCIAL:POSTING:IMAGE:XLARGE", 1600, 900},
                               {"SOCIAL:POSTING:IMAGE:XXLARGE", 2000, 1125}};
    // Entry 0 of both lists is the choice of no image. The loop below adds to both in step, so
    // that one position finds the size in this list and its text in the other, six entries each.
    m_socialPostingImageSizes = {platform::Size{0, 0}};
    m_socialPostingImageSizeDescriptions = {
        LocalizedNameMap::localizedNameMapWithLocalizedName(L("SOCIAL:POSTING:IMAGE:NONE"), 0)};
    // Looked up once for all the sizes. The translated format decides where name, width and height
    // stand, but it has to take a text and two long values in this order; that is why width and
    // height are converted to long below.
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
    // Makes a second call harmless. A second registration of the same observer would have each
    // change reported, and so written, twice.
    if (m_observing) return;
    m_observing = true;
    // The object observes itself. Setters therefore need not care about storing, and a change made
    // by key is written back just like one made in code.
    Declared::stored.forEach([this](const auto& row) {
        // Rows without write-back are skipped here, so their changes do not arrive in
        // observeValueForKeyPath.
        if (row.writeBack == platform::WriteBack::Yes)
            addObserver(this, row.name(), platform::ObservingOptionNew, kAppPreferencesStoredPropertyChangeContext);
    });
}

// Undoes startObserving and has to use the same list and the same condition, so that precisely the
// observers registered there are removed. Without a registration it does nothing.
void AppPreferences::stopObserving()
{
    if (!m_observing) return;
    m_observing = false;
    Declared::stored.forEach([this](const auto& row) {
        if (row.writeBack == platform::WriteBack::Yes)
            removeObserver(this, row.name(), kAppPreferencesStoredPropertyChangeContext);
    });
}

void AppPreferences::observeValueForKeyPath(const QString& keyPath, platform::Object*, const ValueDictionary&,
                                            const void* context)
{
    // The context is compared by address, which tells this class's own registrations from any
    // other observation that ends up here. The row with the given key then writes the present
    // value of its field to the user defaults.
    if (context == kAppPreferencesStoredPropertyChangeContext) Declared::stored.store(*this, keyPath, m_defaults);
}

// Setters ----------------------------------------------------------------------------------------

void AppPreferences::setUnitOptions(int64_t v) { Declared::unitOptions.set(*this, v); }
// The one-line setters from here on hand the value to the row of the same setting, which knows
// both field and key. Assigning a field directly would bypass the row, and with it the
// announcement on which the write-back depends.
void AppPreferences::setSetRegionInfoDuringImport(bool v) { Declared::setRegionInfoDuringImport.set(*this, v); }
void AppPreferences::setFindLocationsDuringImport(bool v) { Declared::findLocationsDuringImport.set(*this, v); }
void AppPreferences::setObtainWeatherInformationDuringImport(bool v) { Declared::obtainWeatherInformationDuringImport.set(*this, v); }
void AppPreferences::setAlwaysObtainPastWeather(bool v) { Declared::alwaysObtainPastWeather.set(*this, v); }
void AppPreferences::setJoinActivitiesDuringImport(bool v) { Declared::joinActivitiesDuringImport.set(*this, v); }
void AppPreferences::setMergeActivitiesDuringImport(bool v) { Declared::mergeActivitiesDuringImport.set(*this, v); }
void AppPreferences::setApplyLocationChangeToOtherActivities(bool v) { Declared::applyLocationChangeToOtherActivities.set(*this, v); }
void AppPreferences::setDetectStopsDuringImport(bool v) { Declared::detectStopsDuringImport.set(*this, v); }
void AppPreferences::setCorrectElevationDuringImport(bool v) { Declared::correctElevationDuringImport.set(*this, v); }
void AppPreferences::setUseOriginalLapDataForNewActivities(bool v) { Declared::useOriginalLapDataForNewActivities.set(*this, v); }
void AppPreferences::setUseSpeedSensorDataForNewActivities(bool v) { Declared::useSpeedSensorDataForNewActivities.set(*this, v); }
void AppPreferences::setSkipImportOfDeletedActivitiesDuringImport(bool v) { Declared::skipImportOfDeletedActivitiesDuringImport.set(*this, v); }
void AppPreferences::setUseActivityTypePresetDuringImport(bool v) { Declared::useActivityTypePresetDuringImport.set(*this, v); }
void AppPreferences::setUpdateTrainingThresholds(bool v) { Declared::updateTrainingThresholds.set(*this, v); }
void AppPreferences::setAddEstimatedPowerAfterImport(bool v) { Declared::addEstimatedPowerAfterImport.set(*this, v); }
void AppPreferences::setSetRegionInfoForGPSLessActivitiesDuringImport(bool v) { Declared::setRegionInfoForGPSLessActivitiesDuringImport.set(*this, v); }
void AppPreferences::setRestoreOpenDocuments(bool v) { Declared::restoreOpenDocuments.set(*this, v); }
void AppPreferences::setRestoreMostRecentlyClosedDocument(bool v) { Declared::restoreMostRecentlyClosedDocument.set(*this, v); }
void AppPreferences::setGRaysWinTecWBTDeviceName(const QString& v) { Declared::GRaysWinTecWBTDeviceName.set(*this, v); }
void AppPreferences::setToolsVisible(bool v) { Declared::toolsVisible.set(*this, v); }
void AppPreferences::setInspectorPageIndex(int64_t v) { Declared::inspectorPageIndex.set(*this, v); }
void AppPreferences::setZonesInspectorSelectionIndex(int64_t v) { Declared::zonesInspectorSelectionIndex.set(*this, v); }
void AppPreferences::setToolsTrackViewExpanded(bool v) { Declared::toolsTrackViewExpanded.set(*this, v); }
void AppPreferences::setToolsChartViewExpanded(bool v) { Declared::toolsChartViewExpanded.set(*this, v); }
void AppPreferences::setToolsZonesViewExpanded(bool v) { Declared::toolsZonesViewExpanded.set(*this, v); }
void AppPreferences::setTrackPathZonesOnLeftHandSide(bool v) { Declared::trackPathZonesOnLeftHandSide.set(*this, v); }
void AppPreferences::setDontSyncUsingLegacyMethod(bool v) { Declared::dontSyncUsingLegacyMethod.set(*this, v); }
void AppPreferences::setImportEmptyActivities(bool v) { Declared::importEmptyActivities.set(*this, v); }
void AppPreferences::setFitlogCategoryImportOption(uint64_t v) { Declared::fitlogCategoryImportOption.set(*this, v); }
void AppPreferences::setImportFitlogNameAsRoute(bool v) { Declared::importFitlogNameAsRoute.set(*this, v); }
void AppPreferences::setPreferBarometricElevationReading(bool v) { Declared::preferBarometricElevationReading.set(*this, v); }
// Takes any number. A position outside the list is dealt with at reading, where tagAt falls back
// to entry 1, 30 days.
void AppPreferences::setCurrentIPhoneSyncLimitIndex(int64_t v) { Declared::currentIPhoneSyncLimitIndex.set(*this, v); }
void AppPreferences::setMetabolismCalculationIndex(int64_t v) { Declared::metabolismCalculationIndex.set(*this, v); }
// Takes any number too; outside 1 to 6 metabolismActivityLevelFactor returns 0.0.
void AppPreferences::setMetabolismActivityLevelIndex(int64_t v) { Declared::metabolismActivityLevelIndex.set(*this, v); }
void AppPreferences::setSuuntoMoveslink1Enabled(bool v) { Declared::suuntoMoveslink1Enabled.set(*this, v); }
void AppPreferences::setRecalculateActivitiesDuringUpgrade(bool v) { Declared::recalculateActivitiesDuringUpgrade.set(*this, v); }
void AppPreferences::setCloudDownloadLimit(int64_t v) { Declared::cloudDownloadLimit.set(*this, v); }
void AppPreferences::setPeerExchangeMaximumMessageSize(int64_t v) { Declared::peerExchangeMaximumMessageSize.set(*this, v); }
// Not checked against the list here; numberOfDaysToDownloadFromCloudSync falls back to entry 1 for
// a position that does not exist.
void AppPreferences::setCloudSyncLimitIndex(int64_t v) { Declared::cloudSyncLimitIndex.set(*this, v); }
void AppPreferences::setTrackThumbnailGranularity(int64_t v) { Declared::trackThumbnailGranularity.set(*this, v); }
// Changes the value for this run. The row has no write-back, so the new diameter is not stored
// from here.
void AppPreferences::setBikeWheelDiameter(double v) { Declared::bikeWheelDiameter.set(*this, v); }
void AppPreferences::setRecorderUsesBluetooth(bool v) { Declared::recorderUsesBluetooth.set(*this, v); }
void AppPreferences::setRecorderUsesGPS(bool v) { Declared::recorderUsesGPS.set(*this, v); }
void AppPreferences::setMapZoomToSelectedActivity(bool v) { Declared::mapZoomToSelectedActivity.set(*this, v); }
void AppPreferences::setMapZoomToPaces(bool v) { Declared::mapZoomToPaces.set(*this, v); }
void AppPreferences::setMapAnimateZoomToTrack(bool v) { Declared::mapAnimateZoomToTrack.set(*this, v); }
void AppPreferences::setMapAnimateZoomToPlaces(bool v) { Declared::mapAnimateZoomToPlaces.set(*this, v); }
void AppPreferences::setMapInitiallyShowFastestSegment(bool v) { Declared::mapInitiallyShowFastestSegment.set(*this, v); }
void AppPreferences::setHideChartAutomatically(bool v) { Declared::hideChartAutomatically.set(*this, v); }
void AppPreferences::setSelectMostRecentActivityAfterLaunch(bool v) { Declared::selectMostRecentActivityAfterLaunch.set(*this, v); }
void AppPreferences::setSelectMostRecentActivityAfterImport(bool v) { Declared::selectMostRecentActivityAfterImport.set(*this, v); }
void AppPreferences::setLargeSidebar(bool v) { Declared::largeSidebar.set(*this, v); }
void AppPreferences::setTomTomDeviceName(const QString& v) { Declared::tomTomDeviceName.set(*this, v); }
void AppPreferences::setAutoDismissSyncManagerSheet(bool v) { Declared::autoDismissSyncManagerSheet.set(*this, v); }
void AppPreferences::setSidebarBadgeOption(uint64_t v) { Declared::sidebarBadgeOption.set(*this, v); }
// A position outside the list is accepted, and socialPostingImageSizeWithIndex then answers with 0
// by 0, which is the same as no image.
void AppPreferences::setSocialPostingChartImageSizeIndex(int64_t v) { Declared::socialPostingChartImageSizeIndex.set(*this, v); }
void AppPreferences::setSocialPostingMapImageSizeIndex(int64_t v) { Declared::socialPostingMapImageSizeIndex.set(*this, v); }
void AppPreferences::setHealthKitItemConsolidationThreshold(int64_t v) { Declared::healthKitItemConsolidationThreshold.set(*this, v); }
// Replaces the whole list. To open or collapse one pane, use setAthleteLogPaneWithTitle, which
// starts from the present list.
void AppPreferences::setCollapsedAthleteLogPanes(const std::optional<QStringList>& v) { Declared::collapsedAthleteLogPanes.set(*this, v); }
void AppPreferences::setDocumentToolbarArrangement(const std::optional<QStringList>& v) { Declared::documentToolbarArrangement.set(*this, v); }
void AppPreferences::setActivityTypesWindowSelectedScopeBarButtonContext(const QString& v) { Declared::activityTypesWindowSelectedScopeBarButtonContext.set(*this, v); }
void AppPreferences::setActivityEquipmentWindowSelectedScopeBarButtonContext(const QString& v) { Declared::activityEquipmentWindowSelectedScopeBarButtonContext.set(*this, v); }
void AppPreferences::setShowActivityLapDetailsWindow(bool v) { Declared::showActivityLapDetailsWindow.set(*this, v); }
void AppPreferences::setLastImportDirectory(const QString& v) { Declared::lastImportDirectory.set(*this, v); }
void AppPreferences::setExportFormatSelectionIndex(int64_t v) { Declared::exportFormatSelectionIndex.set(*this, v); }
void AppPreferences::setSecurityScopedPublishingURLData(const QByteArray& v) { Declared::securityScopedPublishingURLData.set(*this, v); }
void AppPreferences::setFirstWeekDay(int64_t v) { Declared::firstWeekDay.set(*this, v); }
void AppPreferences::setIOSVisibleActivityViewPanes(const std::optional<platform::ValueArray>& v) { Declared::iOSVisibleActivityViewPanes.set(*this, v); }
void AppPreferences::setIOSVisibleAthleteViewPanes(const std::optional<platform::ValueArray>& v) { Declared::iOSVisibleAthleteViewPanes.set(*this, v); }
void AppPreferences::setPairedSensors(const std::optional<platform::ValueDictionary>& v) { Declared::pairedSensors.set(*this, v); }
// Replaces the settings of all the web services at once. A caller who wants to change one service
// has to copy the others over first, as setWebServiceSetting does.
void AppPreferences::setWebServiceSettings(const std::optional<platform::ValueDictionary>& v) { Declared::webServiceSettings.set(*this, v); }
void AppPreferences::setNoticeServer(const QString& v) { Declared::noticeServer.set(*this, v); }
void AppPreferences::setHomePage(const QString& v) { Declared::homePage.set(*this, v); }
void AppPreferences::setMakerSite(const QString& v) { Declared::makerSite.set(*this, v); }
void AppPreferences::setTwitterPage(const QString& v) { Declared::twitterPage.set(*this, v); }
// Sets the counter to any value; the step by one is made in forgetPairings.
void AppPreferences::setPeerPairingGeneration(int64_t v) { Declared::peerPairingGeneration.set(*this, v); }
void AppPreferences::setActiveIOSViewIndex(int64_t v) { Declared::activeIOSViewIndex.set(*this, v); }
void AppPreferences::setKnownBluetoothSensors(const std::optional<platform::ValueArray>& v) { Declared::knownBluetoothSensors.set(*this, v); }
void AppPreferences::setRecorderMetricSetup(const std::optional<platform::ValueArray>& v) { Declared::recorderMetricSetup.set(*this, v); }
void AppPreferences::setRecorderShowsBigFontValue(bool v) { Declared::recorderShowsBigFontValue.set(*this, v); }
void AppPreferences::setRecorderUsesHighContrast(bool v) { Declared::recorderUsesHighContrast.set(*this, v); }
void AppPreferences::setIOSNewUserFormSkipped(int64_t v) { Declared::iOSNewUserFormSkipped.set(*this, v); }
void AppPreferences::setActivityDefaultValuesStore(const std::optional<platform::ValueDictionary>& v) { Declared::activityDefaultValuesStore.set(*this, v); }
void AppPreferences::setDontAskToAddDemoActivities(bool v) { Declared::dontAskToAddDemoActivities.set(*this, v); }
void AppPreferences::setEffectViewBackgroundColor(const std::optional<platform::Color>& v) { Declared::effectViewBackgroundColor.set(*this, v); }
// From here on the setters belong to the session rows. They go through a row as well, but those
// rows are not observed by this class, so nothing is written to the user defaults.
void AppPreferences::setSessionActivityDetailsTabIndex(int64_t v) { Declared::sessionActivityDetailsTabIndex.set(*this, v); }
void AppPreferences::setSessionActivityLapDetailsTabIndex(int64_t v) { Declared::sessionActivityLapDetailsTabIndex.set(*this, v); }
void AppPreferences::setSessionEquipmentDetailsTabIndex(int64_t v) { Declared::sessionEquipmentDetailsTabIndex.set(*this, v); }
void AppPreferences::setSessionAthleteItemDetailsTabIndex(int64_t v) { Declared::sessionAthleteItemDetailsTabIndex.set(*this, v); }
void AppPreferences::setSessionSegmentDetailsTabIndex(int64_t v) { Declared::sessionSegmentDetailsTabIndex.set(*this, v); }
void AppPreferences::setSessionSyncEverythingFlag(bool v) { Declared::sessionSyncEverythingFlag.set(*this, v); }
void AppPreferences::setMapTrackHighlightFocusMode(int32_t v) { Declared::mapTrackHighlightFocusMode.set(*this, v); }
// Switched on and off by setHiddenRootNodes around each change, so that observers can recognise a
// change of the groups in progress.
void AppPreferences::setCurrentlyUpdatingGroups(bool v) { Declared::currentlyUpdatingGroups.set(*this, v); }
void AppPreferences::setChartCarouselDemoCounter(int64_t v) { Declared::chartCarouselDemoCounter.set(*this, v); }

// Ignores 0 and negative numbers silently and keeps the old value; there is no upper limit. The
// check lives in this method and not in the row, so code in this class must call the method and
// not the row's set.
void AppPreferences::setMaximumNumberOfActivitiesInChartAndTrack(int64_t value)
{
    if (value <= 0) return;
    Declared::maximumNumberOfActivitiesInChartAndTrack.set(*this, value);
}

// Choice lists -----------------------------------------------------------------------------------

std::vector<LocalizedNameMapPtr> AppPreferences::prefixableWeatherDescriptionsWithPrefix(const QString& prefix, int64_t)
{
    // Makes one record for each of the 37 conditions, in their base order. An empty prefix stands
    // for the plain condition, neither light nor heavy.
    std::vector<LocalizedNameMapPtr> records;
    records.reserve(std::size(kPrefixableWeatherNames));
    for (const char* name : kPrefixableWeatherNames) {
        records.push_back(LocalizedNameMap::localizedNameMapWithPrefix(prefix, QString::fromLatin1(name)));
    }
    return records;
}

// The three variants come in rising strength, light, plain and heavy, so the middle entry is the
// condition itself.
std::vector<LocalizedNameMapPtr> AppPreferences::prefixableWeatherDescriptionsWithName(const QString& name)
{
    return {LocalizedNameMap::localizedNameMapWithPrefix(QStringLiteral("light "), name),
            LocalizedNameMap::localizedNameMapWithPrefix(QString(), name),
            LocalizedNameMap::localizedNameMapWithPrefix(QStringLiteral("heavy "), name)};
}

// Returns one group of three for each condition, in the order of the picker and not in the base
// order. buildLists places these groups between those of the single conditions and the unknown
// entry.
std::vector<std::vector<LocalizedNameMapPtr>> AppPreferences::prefixableWeatherDescriptionsPresorted()
{
    std::vector<std::vector<LocalizedNameMapPtr>> triples;
    triples.reserve(std::size(kPresortedWeatherNames));
    for (const char* name : kPresortedWeatherNames) {
        triples.push_back(prefixableWeatherDescriptionsWithName(QString::fromLatin1(name)));
    }
    return triples;
}

// Turns a text the user has seen or typed back into the language-neutral name. Case does not
// matter, and the first record that fits wins if two share a text. A text without a match comes
// back unchanged, so free descriptions survive.
QString AppPreferences::normalizedDescriptionOf(const QString& text, const std::vector<LocalizedNameMapPtr>& list)
{
    for (const auto& record : list) {
        if (platform::caseInsensitiveCompare(record->localizedName(), text) == 0) return record->name();
    }
    return text;
}

// Searches the records made by buildLists, so a text is recognised in the language those were
// built in. The light and heavy variants are records of their own and are found with their prefix.
QString AppPreferences::normalizedWeatherConditionFor(const QString& text) const
{
    return normalizedDescriptionOf(text, m_weatherDescriptions);
}

// The search goes by the localized text, and the result is the bare name, such as NNW, without the
// prefix used for the lookup of the texts.
QString AppPreferences::normalizedWeatherWindDirectionFor(const QString& text) const
{
    return normalizedDescriptionOf(text, m_windDirections);
}

QStringList AppPreferences::systemSoundNames() const
{
    // The folders are searched at the first call only. Sounds that are installed later do not
    // appear before the next start.
    if (m_systemSoundNames) return *m_systemSoundNames;
    // The user's and the system's data folders, each with its "sounds" folder.
    QSet<QString> names;
    // Several folders may exist, and one without a sounds folder simply adds no files, as the
    // listing of a missing folder is empty.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QDir sounds(QDir(folder).filePath(QStringLiteral("sounds")));
        // Drops the last suffix alone, so bell.old.wav becomes bell.old. The set merges a sound
        // that exists in more than one folder or format into a single name.
        for (const QFileInfo& file : sounds.entryInfoList(QDir::Files)) names.insert(file.completeBaseName());
    }
    QStringList sorted(names.begin(), names.end());
    // A QSet has no dependable order, so without sorting the names could change places from run to
    // run. They are compared by the rules of the user's language.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    // An empty result is kept as well. The optional then holds an empty list, and the folders are
    // not searched again.
    m_systemSoundNames = sorted;
    return sorted;
}

// Operations -------------------------------------------------------------------------------------

double AppPreferences::activityJoinThresholdSeconds() const
{
    uint64_t index = m_currentActivityJoinThresholdIndex;
    // The check at loading covers the stored position; this one covers the field at the moment of
    // use, because the list is accessed without a check of its own right after.
    if (index > maxActivityJoinThresholdIndex()) index = kDefaultActivityJoinThresholdIndex;
    // The list is in minutes: position 0 gives 60 seconds, position 8 gives 3600 and the last one,
    // 12, gives 43200.
    return double(int64_t(m_activityJoinThresholds[index])) * 60.0;
}

double AppPreferences::metabolismActivityLevelFactor() const
{
    // The cases are the positions in m_metabolismActivityLevels. Position 0, the automatic level,
    // and every number without a case give 0.0, which is not a factor to calculate with but says
    // that no fixed level is chosen.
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

// Returns the tag at a stored position, or that at fallbackIndex if the position is not in the
// list. The fallback itself is not checked, so the list must be long enough for it; both callers
// pass 1 with lists of five entries.
int64_t tagAt(const std::vector<LocalizedNameMapPtr>& list, int64_t index, int64_t fallbackIndex)
{
    // With five entries the positions 0 to 4 are valid: 4 gives 365 days, while -1 or 5 falls back
    // to entry 1 and gives 30.
    if (index < 0 || index >= int64_t(list.size())) index = fallbackIndex;
    return list[size_t(index)]->tag();
}

} // namespace

// A result of 0 means that all activities are shared, not that none are, so callers have to treat
// it apart from the other numbers of days.
int64_t AppPreferences::numberOfDaysToShareWithIPhoneSync() const
{
    return tagAt(m_IPhoneSyncLimits, m_currentIPhoneSyncLimitIndex, 1);
}

// Reads the cloud's own list and position. Here too 0 stands for no limit.
int64_t AppPreferences::numberOfDaysToDownloadFromCloudSync() const
{
    return tagAt(m_cloudSyncLimits, m_cloudSyncLimitIndex, 1);
}

// Writes directly to the user defaults, as the rows of the two service lists have no write-back.
// Whoever changes one of these lists has to call this afterwards, or the change is lost at the end
// of the run.
void AppPreferences::writeServiceList(const QString& key, const std::optional<QStringList>& list)
{
    m_defaults.setObject(platform::ValueConvert<std::optional<QStringList>>::to(list), key);
}

// Adds the service unless it is already listed; a repeated call writes nothing. The field is
// changed directly and not through its row, so the change is stored without being announced.
void AppPreferences::addKnownIPhoneSyncService(const QString& service)
{
    // No list and an empty list are different states. The list has to exist before it can be
    // searched and extended.
    if (!m_knownIPhoneSyncServices) m_knownIPhoneSyncServices = QStringList();
    if (m_knownIPhoneSyncServices->contains(service)) return;
    m_knownIPhoneSyncServices->append(service);
    writeServiceList(QStringLiteral("knownIPhoneSyncServices"), m_knownIPhoneSyncServices);
}

// Does nothing for an unknown service. When the last one goes, an empty list remains and is
// stored; only forgetSyncPreferences returns to having no list.
void AppPreferences::removeKnownIPhoneSyncService(const QString& service)
{
    if (!m_knownIPhoneSyncServices || !m_knownIPhoneSyncServices->contains(service)) return;
    m_knownIPhoneSyncServices->removeAll(service);
    writeServiceList(QStringLiteral("knownIPhoneSyncServices"), m_knownIPhoneSyncServices);
}

// Works like addKnownIPhoneSyncService on a list of its own. The two are independent: a service
// that is disallowed here stays in the list of known ones.
void AppPreferences::addDisallowedIPhoneSyncService(const QString& service)
{
    if (!m_disallowedIPhoneSyncServices) m_disallowedIPhoneSyncServices = QStringList();
    if (m_disallowedIPhoneSyncServices->contains(service)) return;
    m_disallowedIPhoneSyncServices->append(service);
    writeServiceList(QStringLiteral("disallowedIPhoneSyncServices"), m_disallowedIPhoneSyncServices);
}

// Empties both fields and removes their keys, so the next start also finds no lists, as in a first
// run. Where the field holds no list, the user defaults are left alone.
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

void AppPreferences::forgetPairings()
{
    forgetSyncPreferences();
    // Goes through the setter so that the change is announced and stored. As this only counts up,
    // a comparison with a number kept earlier shows whether pairings have been forgotten in
    // between.
    setPeerPairingGeneration(m_peerPairingGeneration + 1);
}

// Without a list no pane is collapsed, so a title that is not known counts as open.
bool AppPreferences::isCollapsedAthleteLogPane(const QString& title) const
{
    return m_collapsedAthleteLogPanes && m_collapsedAthleteLogPanes->contains(title);
}

void AppPreferences::setAthleteLogPaneWithTitle(const QString& title, bool collapsed)
{
    // Works on a copy and leaves the field alone until the end. The setter then sees old and new
    // list as two values, and the change is announced once.
    std::optional<QStringList> panes = m_collapsedAthleteLogPanes;
    if (collapsed) {
        if (!panes) panes = QStringList();
        // Appended without a search, so a pane collapsed twice is listed twice. Opening it removes
        // every occurrence, so a single call is enough to open it again.
        panes->append(title);
    } else if (panes) {
        panes->removeAll(title);
        // With the last pane opened the list goes back to none, the state it had before any pane
        // was collapsed.
        if (panes->isEmpty()) panes.reset();
    }
    setCollapsedAthleteLogPanes(panes);
}

// Returns a new list with the pane at its end and leaves the given one untouched. A null pane
// changes nothing, so no list stays no list; otherwise a missing list becomes one with a single
// entry. A pane that is already there is added again.
std::optional<ValueArray> AppPreferences::addToIOSVisibleViewPane(const Value& pane, const std::optional<ValueArray>& panes)
{
    if (pane.isNull()) return panes;
    ValueArray result = panes.value_or(ValueArray());
    result.push_back(pane);
    return result;
}

// Leaves out every entry equal to the pane and keeps the order of the rest. Removing the last one
// gives an empty list and not none, so having chosen no panes remains distinct from never having
// chosen.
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
    // Sets the complete new list, so that the change passes through the row and is stored. The
    // helper does the work on a copy and does not touch the field.
    setIOSVisibleActivityViewPanes(addToIOSVisibleViewPane(pane, m_iOSVisibleActivityViewPanes));
}

void AppPreferences::removeIOSVisibleActivityViewPane(const Value& pane)
{
    // Goes through the setter even if the pane was not in the list; the new list then equals the
    // old one.
    setIOSVisibleActivityViewPanes(removeFromIOSVisibleViewPane(pane, m_iOSVisibleActivityViewPanes));
}

void AppPreferences::addIOSVisibleAthleteViewPane(const Value& pane)
{
    // Shares the helper with the activity panes but keeps a list of its own, so the same pane
    // value may appear in both.
    setIOSVisibleAthleteViewPanes(addToIOSVisibleViewPane(pane, m_iOSVisibleAthleteViewPanes));
}

void AppPreferences::removeIOSVisibleAthleteViewPane(const Value& pane)
{
    setIOSVisibleAthleteViewPanes(removeFromIOSVisibleViewPane(pane, m_iOSVisibleAthleteViewPanes));
}

// Lowers the counter by one and has no stop at 0. shouldDemoChartCarousel is declared to depend on
// the counter, so its observers are told as well.
void AppPreferences::didDemoChartCarousel()
{
    setChartCarouselDemoCounter(m_chartCarouselDemoCounter - 1);
}

// Counts up in a stored setting, so skips add up over several runs. The two values that decide
// about the form and its warning are declared to depend on this count.
void AppPreferences::didSkipIOSNewUserForm()
{
    setIOSNewUserFormSkipped(m_iOSNewUserFormSkipped + 1);
}

// Treats a position outside the list like entry 0, no image, so a caller needs one test for both
// cases. Position 2 gives 800 by 450, while -1 and 6 give 0 by 0.
platform::Size AppPreferences::socialPostingImageSizeWithIndex(int64_t index) const
{
    if (index < 0 || index >= int64_t(m_socialPostingImageSizes.size())) return platform::Size{0, 0};
    return m_socialPostingImageSizes[size_t(index)];
}

// Chart and map have separate settings but share the list of sizes. With the default position 1
// the chart is 600 by 338.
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
    // True only if all the bits of the mask are set. With the bits at 6, a mask of 2 gives true,
    // but a mask of 10 gives false, because only the 2 is common to both. A mask of 0 gives true
    // whatever is hidden.
    return (m_activityGroupsHiddenRootNodes & mask) == mask;
}

// Follows the same rule as the test for activity groups: a mask of several bits counts as hidden
// only when all of them are.
bool AppPreferences::isHiddenEquipmentGroupRootNode(int32_t mask) const
{
    return (m_equipmentGroupsHiddenRootNodes & mask) == mask;
}

// Changes some bits of one of the two sets. The field comes by reference and the name separately,
// so the caller must pass a key and a field that belong together; nothing here checks that they
// do.
void AppPreferences::setHiddenRootNodes(const QString& key, int32_t& bits, int32_t mask, bool hidden)
{
    // Raised before the change is announced and lowered after it, so an observer that is called
    // for the key finds currentlyUpdatingGroups true.
    setCurrentlyUpdatingGroups(true);
    // The field is changed past its row, so the announcement is made by hand here. The change must
    // lie between the two calls, as an observer told by didChange reads the field.
    willChange(key);
    // With the bits at 6, hiding mask 8 gives 14 and showing mask 2 gives 4. Bits outside the mask
    // keep their state, and hiding a node that is already hidden changes nothing.
    if (hidden) bits |= mask;
    else bits &= ~mask;
    didChange(key);
    setCurrentlyUpdatingGroups(false);
}

void AppPreferences::setActivityGroupRootNode(int32_t mask, bool hidden)
{
    // The key has to be that of the row whose field is passed. Otherwise the change would be
    // announced for the wrong set and the new bits would not be stored.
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
    // Looks for the other program's settings in their usual place under the home folder. A null
    // result covers three cases, no home folder, nothing at the path, or something there that is
    // not a file, and tells the caller that there is nothing to set up.
    const QString home = QDir::homePath();
    if (home.isEmpty()) return QString();
    const QString path = QDir(home).filePath(QStringLiteral("Library/Application Support/Suunto/Moveslink/Settings.xml"));
    return QFileInfo(path).isFile() ? path : QString();
}

// With apply false this only answers whether the file has the switch turned on and could be
// changed; with apply true it changes it as well. False means nothing to do or a failure, without
// telling which. Once the only occurrence has been changed, a further call returns false.
bool AppPreferences::checkOrSetupSuuntoMovesCountApp(bool apply) const
{
    static const QString kRemoveOn = QStringLiteral("removeTemporaryFiles=\"1\"");
    static const QString kRemoveOff = QStringLiteral("removeTemporaryFiles=\"0\"");
    // 16 MiB, or 16777216 bytes. The file is read into memory as a whole, so anything larger is
    // left alone.
    constexpr qint64 kMaxSettingsSize = 16 * 1024 * 1024;

    const QString path = suuntoMovesCountSettingsPath();
    if (path.isNull()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsSize) return false;
    const QByteArray bytes = file.readAll();
    // Closed as soon as it has been read, since the same path may be replaced further down.
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 would have been replaced during decoding, and writing the
    // text back would damage the file. Such a file is therefore left as it is.
    if (decoder.hasError()) return false;
    // Searches for the exact text and does not parse the XML, which leaves the rest of the file in
    // its old layout. Another spelling, with single quotes or spaces around the equals sign, is
    // not found, and only the first occurrence counts.
    const qsizetype at = text.indexOf(kRemoveOn);
    if (at < 0) return false;
    if (!apply) return true;

    text.replace(at, kRemoveOn.size(), kRemoveOff);
    // Replaces the file in one step, so the other program finds either the old or the new settings
    // and not a half-written file.
    if (platform::writeFileAtomically(path, text.toUtf8())) {
        BR_LOG("Successully modified Suunto Moveslink settings file");
        return true;
    }
    BR_LOG("Failed to save Suunto Moveslink settings file");
    return false;
}

// Asks the user only if the setting is on and there is something to change, so nobody is asked
// about a file that is missing or already set up. True is returned only when the file has actually
// been changed.
bool AppPreferences::offerSuuntoMovesCountSetup(const std::function<bool()>& userAgrees) const
{
    if (!m_suuntoMoveslink1Enabled || !checkOrSetupSuuntoMovesCountApp(false)) return false;
    // A missing function counts as a refusal: without consent the file is not touched.
    if (!userAgrees || !userAgrees()) return false;
    // Reads and checks the file again from the start and does not reuse the first result, because
    // the file may have changed while the user was deciding.
    return checkOrSetupSuuntoMovesCountApp(true);
}

// Key-value table ----------------------------------------------------------------------------------

const platform::PropertyTable& AppPreferences::staticPropertyTable()
{
    using T = AppPreferences;
    // Built once, at the first call, and from the inside outwards: the base class's properties,
    // the unit properties, the stored rows, the session rows and then the entries below. Values
    // calculated from a setting name its key with dependsOn; without that line they would read
    // correctly, but their observers would miss a change of the setting.
    static const platform::PropertyTable table =
        Declared::session.addTo(Declared::stored.addTo(
            addUnitProperties(platform::PropertyTable(platform::Observable::staticPropertyTable()))))
        // Choice lists.
        .computed<T>("weatherDescriptions", [](const T& p) { return valueOfRecords(p.weatherDescriptions()); })
        .computed<T>("weatherCarouselData",
                     [](const T& p) {
                         // Gives an array of arrays, one inner array for each group, so that the
                         // three strengths of a condition stay together.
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
                         // Hands out the minutes as they are in the list; the seconds of the
                         // chosen entry have a key of their own, activityJoinThresholdSeconds.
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

// Gives code that holds an object the same table that belongs to the class. The table is shared by
// all instances, so it must not hold anything about a single one.
const platform::PropertyTable& AppPreferences::propertyTable() const
{
    return staticPropertyTable();
}
