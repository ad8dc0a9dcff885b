#pragma once

#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "src/core/settings/LocalizedNameMap.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class UserDefaults;
}

// The application-wide settings: import options, document restoring, the unit choices, sync and
// cloud limits, map and sidebar options, metabolism method, recorder options, remembered window
// states and the fixed choice lists of pop-up menus.
//
// Every persistent setting is a property whose name is also its user-defaults key. On creation
// the object copies each stored value (or its registered default) into its property; from then on
// it observes its own properties and writes every change back to the user defaults at once, on the
// thread that made it. `bikeWheelDiameter` is read but never written back; the phone sync service
// lists are written by their own operations.
//
// One shared instance per process (sharedPreferences); used from the main thread.
class AppPreferences : public platform::Observable, private platform::KeyValueObserver {
public:
    // The shared settings over the standard user defaults, created on the first call (under a lock)
    // and kept for the run.
    static AppPreferences& sharedPreferences();
    // Registers the registered-defaults table with the standard user defaults; runs once, on the
    // first use of the class.
    static void initialize();
    // The registered-defaults table: 63 keys, from "unitOptions" to
    // "healthKitItemConsolidationThreshold". "unitOptions" is 1982 (every metric unit, durations
    // without days) when the current locale uses the metric system, else 0.
    static platform::ValueDictionary registeredDefaults();

    // Settings over the given defaults (which get the registered-defaults table first). The shared
    // instance uses the standard defaults; tests use their own.
    explicit AppPreferences(platform::UserDefaults& defaults);
    ~AppPreferences() override;
    AppPreferences(const AppPreferences&) = delete;
    AppPreferences& operator=(const AppPreferences&) = delete;

    const char* className() const override { return "AppPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    // Persistent settings ----------------------------------------------------------------------
    // Read-only ones: preferGarminFITDataDuringSync (always true); currentActivityJoinThresholdIndex
    // (set through key-value coding, by a binding); the two hidden-root-node bit sets (set through
    // the operations below). setMaximumNumberOfActivitiesInChartAndTrack ignores 0 and less.
    int64_t unitOptions() const { return m_unitOptions; }
    void setUnitOptions(int64_t value);

    // Unit choices (bits of unitOptions, src/core/units/Units.h) ---------------------------------------
    // True when every bit of mask is set (a mask of 0 gives true).
    bool isIncludedUnitFlag(int64_t mask) const;
    // Sets or clears the bits of mask; unitOptions changes (and is announced) only when the
    // result differs.
    void setUnitOptionFlag(int64_t mask, bool value);
    bool metricUnitsForDistance() const;
    void setMetricUnitsForDistance(bool value);
    bool metricUnitsForSpeed() const;
    void setMetricUnitsForSpeed(bool value);
    bool metricUnitsForElevation() const;
    void setMetricUnitsForElevation(bool value);
    bool metricUnitsForTemperature() const;
    void setMetricUnitsForTemperature(bool value);
    bool metricUnitsForWeight() const;
    void setMetricUnitsForWeight(bool value);
    bool dhmsUnitsForTimeIntervals() const;
    void setDhmsUnitsForTimeIntervals(bool value);
    bool metricUnitsForBodySize() const;
    void setMetricUnitsForBodySize(bool value);
    bool metricUnitsForSwimDistance() const;
    void setMetricUnitsForSwimDistance(bool value);
    bool metricUnitsForCholesterol() const;
    void setMetricUnitsForCholesterol(bool value);
    bool metricUnitsForBloodSugar() const;
    void setMetricUnitsForBloodSugar(bool value);
    // Localized names of the current units, looked up at every call (the key itself when the text
    // table has no entry). All but the two nautical ones depend on unitOptions for observers.
    QString distanceUnitName() const;
    QString smallDistanceUnitName() const;
    QString swimDistanceUnitName() const;
    QString nauticalDistanceUnitName() const;
    QString speedUnitName() const;
    QString nauticalSpeedUnitName() const;
    QString paceUnitName() const;
    QString swimPaceUnitName() const;
    QString shortPaceUnitName() const;
    QString temperatureUnitName() const;
    QString weightUnitName() const;
    QString timeIntervalUnitName() const;
    QString bodySizeUnitName() const;
    QString cholesterolUnitName() const;
    QString bloodSugarUnitName() const;
    // Adds the unit properties above, with their dependencies on unitOptions, to the key-value
    // table being built.
    static platform::PropertyTable& addUnitProperties(platform::PropertyTable&& table);

    bool setRegionInfoDuringImport() const { return m_setRegionInfoDuringImport; }
    void setSetRegionInfoDuringImport(bool value);
    bool findLocationsDuringImport() const { return m_findLocationsDuringImport; }
    void setFindLocationsDuringImport(bool value);
    bool obtainWeatherInformationDuringImport() const { return m_obtainWeatherInformationDuringImport; }
    void setObtainWeatherInformationDuringImport(bool value);
    bool alwaysObtainPastWeather() const { return m_alwaysObtainPastWeather; }
    void setAlwaysObtainPastWeather(bool value);
    bool joinActivitiesDuringImport() const { return m_joinActivitiesDuringImport; }
    void setJoinActivitiesDuringImport(bool value);
    bool mergeActivitiesDuringImport() const { return m_mergeActivitiesDuringImport; }
    void setMergeActivitiesDuringImport(bool value);
    bool applyLocationChangeToOtherActivities() const { return m_applyLocationChangeToOtherActivities; }
    void setApplyLocationChangeToOtherActivities(bool value);
    bool detectStopsDuringImport() const { return m_detectStopsDuringImport; }
    void setDetectStopsDuringImport(bool value);
    bool correctElevationDuringImport() const { return m_correctElevationDuringImport; }
    void setCorrectElevationDuringImport(bool value);
    bool useOriginalLapDataForNewActivities() const { return m_useOriginalLapDataForNewActivities; }
    void setUseOriginalLapDataForNewActivities(bool value);
    bool useSpeedSensorDataForNewActivities() const { return m_useSpeedSensorDataForNewActivities; }
    void setUseSpeedSensorDataForNewActivities(bool value);
    bool preferGarminFITDataDuringSync() const { return m_preferGarminFITDataDuringSync; }
    bool skipImportOfDeletedActivitiesDuringImport() const { return m_skipImportOfDeletedActivitiesDuringImport; }
    void setSkipImportOfDeletedActivitiesDuringImport(bool value);
    bool useActivityTypePresetDuringImport() const { return m_useActivityTypePresetDuringImport; }
    void setUseActivityTypePresetDuringImport(bool value);
    bool updateTrainingThresholds() const { return m_updateTrainingThresholds; }
    void setUpdateTrainingThresholds(bool value);
    bool addEstimatedPowerAfterImport() const { return m_addEstimatedPowerAfterImport; }
    void setAddEstimatedPowerAfterImport(bool value);
    bool setRegionInfoForGPSLessActivitiesDuringImport() const { return m_setRegionInfoForGPSLessActivitiesDuringImport; }
    void setSetRegionInfoForGPSLessActivitiesDuringImport(bool value);
    bool restoreOpenDocuments() const { return m_restoreOpenDocuments; }
    void setRestoreOpenDocuments(bool value);
    bool restoreMostRecentlyClosedDocument() const { return m_restoreMostRecentlyClosedDocument; }
    void setRestoreMostRecentlyClosedDocument(bool value);
    uint64_t currentActivityJoinThresholdIndex() const { return m_currentActivityJoinThresholdIndex; }
    const QString& GRaysWinTecWBTDeviceName() const { return m_GRaysWinTecWBTDeviceName; }
    void setGRaysWinTecWBTDeviceName(const QString& value);
    bool toolsVisible() const { return m_toolsVisible; }
    void setToolsVisible(bool value);
    int64_t inspectorPageIndex() const { return m_inspectorPageIndex; }
    void setInspectorPageIndex(int64_t value);
    int64_t zonesInspectorSelectionIndex() const { return m_zonesInspectorSelectionIndex; }
    void setZonesInspectorSelectionIndex(int64_t value);
    bool toolsTrackViewExpanded() const { return m_toolsTrackViewExpanded; }
    void setToolsTrackViewExpanded(bool value);
    bool toolsChartViewExpanded() const { return m_toolsChartViewExpanded; }
    void setToolsChartViewExpanded(bool value);
    bool toolsZonesViewExpanded() const { return m_toolsZonesViewExpanded; }
    void setToolsZonesViewExpanded(bool value);
    bool trackPathZonesOnLeftHandSide() const { return m_trackPathZonesOnLeftHandSide; }
    void setTrackPathZonesOnLeftHandSide(bool value);
    bool dontSyncUsingLegacyMethod() const { return m_dontSyncUsingLegacyMethod; }
    void setDontSyncUsingLegacyMethod(bool value);
    bool importEmptyActivities() const { return m_importEmptyActivities; }
    void setImportEmptyActivities(bool value);
    uint64_t fitlogCategoryImportOption() const { return m_fitlogCategoryImportOption; }
    void setFitlogCategoryImportOption(uint64_t value);
    bool importFitlogNameAsRoute() const { return m_importFitlogNameAsRoute; }
    void setImportFitlogNameAsRoute(bool value);
    bool preferBarometricElevationReading() const { return m_preferBarometricElevationReading; }
    void setPreferBarometricElevationReading(bool value);
    int64_t currentIPhoneSyncLimitIndex() const { return m_currentIPhoneSyncLimitIndex; }
    void setCurrentIPhoneSyncLimitIndex(int64_t value);
    int64_t metabolismCalculationIndex() const { return m_metabolismCalculationIndex; }
    void setMetabolismCalculationIndex(int64_t value);
    int64_t metabolismActivityLevelIndex() const { return m_metabolismActivityLevelIndex; }
    void setMetabolismActivityLevelIndex(int64_t value);
    bool suuntoMoveslink1Enabled() const { return m_suuntoMoveslink1Enabled; }
    void setSuuntoMoveslink1Enabled(bool value);
    int64_t maximumNumberOfActivitiesInChartAndTrack() const { return m_maximumNumberOfActivitiesInChartAndTrack; }
    void setMaximumNumberOfActivitiesInChartAndTrack(int64_t value);
    bool recalculateActivitiesDuringUpgrade() const { return m_recalculateActivitiesDuringUpgrade; }
    void setRecalculateActivitiesDuringUpgrade(bool value);
    int64_t cloudDownloadLimit() const { return m_cloudDownloadLimit; }
    void setCloudDownloadLimit(int64_t value);
    int64_t cloudSyncLimitIndex() const { return m_cloudSyncLimitIndex; }
    void setCloudSyncLimitIndex(int64_t value);
    // The largest message a peer may send in a peer exchange, in bytes (64 MiB unless changed).
    int64_t peerExchangeMaximumMessageSize() const { return m_peerExchangeMaximumMessageSize; }
    void setPeerExchangeMaximumMessageSize(int64_t value);
    int64_t trackThumbnailGranularity() const { return m_trackThumbnailGranularity; }
    void setTrackThumbnailGranularity(int64_t value);
    double bikeWheelDiameter() const { return m_bikeWheelDiameter; }
    void setBikeWheelDiameter(double value);
    bool recorderUsesBluetooth() const { return m_recorderUsesBluetooth; }
    void setRecorderUsesBluetooth(bool value);
    bool recorderUsesGPS() const { return m_recorderUsesGPS; }
    void setRecorderUsesGPS(bool value);
    bool mapZoomToSelectedActivity() const { return m_mapZoomToSelectedActivity; }
    void setMapZoomToSelectedActivity(bool value);
    bool mapZoomToPaces() const { return m_mapZoomToPaces; }
    void setMapZoomToPaces(bool value);
    bool mapAnimateZoomToTrack() const { return m_mapAnimateZoomToTrack; }
    void setMapAnimateZoomToTrack(bool value);
    bool mapAnimateZoomToPlaces() const { return m_mapAnimateZoomToPlaces; }
    void setMapAnimateZoomToPlaces(bool value);
    bool mapInitiallyShowFastestSegment() const { return m_mapInitiallyShowFastestSegment; }
    void setMapInitiallyShowFastestSegment(bool value);
    bool hideChartAutomatically() const { return m_hideChartAutomatically; }
    void setHideChartAutomatically(bool value);
    bool selectMostRecentActivityAfterLaunch() const { return m_selectMostRecentActivityAfterLaunch; }
    void setSelectMostRecentActivityAfterLaunch(bool value);
    bool selectMostRecentActivityAfterImport() const { return m_selectMostRecentActivityAfterImport; }
    void setSelectMostRecentActivityAfterImport(bool value);
    bool largeSidebar() const { return m_largeSidebar; }
    void setLargeSidebar(bool value);
    const QString& tomTomDeviceName() const { return m_tomTomDeviceName; }
    void setTomTomDeviceName(const QString& value);
    bool autoDismissSyncManagerSheet() const { return m_autoDismissSyncManagerSheet; }
    void setAutoDismissSyncManagerSheet(bool value);
    int32_t activityGroupsHiddenRootNodes() const { return m_activityGroupsHiddenRootNodes; }
    int32_t equipmentGroupsHiddenRootNodes() const { return m_equipmentGroupsHiddenRootNodes; }
    uint64_t sidebarBadgeOption() const { return m_sidebarBadgeOption; }
    void setSidebarBadgeOption(uint64_t value);
    int64_t socialPostingChartImageSizeIndex() const { return m_socialPostingChartImageSizeIndex; }
    void setSocialPostingChartImageSizeIndex(int64_t value);
    int64_t socialPostingMapImageSizeIndex() const { return m_socialPostingMapImageSizeIndex; }
    void setSocialPostingMapImageSizeIndex(int64_t value);
    int64_t healthKitItemConsolidationThreshold() const { return m_healthKitItemConsolidationThreshold; }
    void setHealthKitItemConsolidationThreshold(int64_t value);
    const std::optional<QStringList>& knownIPhoneSyncServices() const { return m_knownIPhoneSyncServices; }
    const std::optional<QStringList>& disallowedIPhoneSyncServices() const { return m_disallowedIPhoneSyncServices; }
    const std::optional<QStringList>& collapsedAthleteLogPanes() const { return m_collapsedAthleteLogPanes; }
    void setCollapsedAthleteLogPanes(const std::optional<QStringList>& value);
    // The document window toolbar's items and spaces in their order, as identifiers; none until the
    // user changed the toolbar (the default arrangement then).
    const std::optional<QStringList>& documentToolbarArrangement() const { return m_documentToolbarArrangement; }
    void setDocumentToolbarArrangement(const std::optional<QStringList>& value);
    const QString& activityTypesWindowSelectedScopeBarButtonContext() const { return m_activityTypesWindowSelectedScopeBarButtonContext; }
    void setActivityTypesWindowSelectedScopeBarButtonContext(const QString& value);
    const QString& activityEquipmentWindowSelectedScopeBarButtonContext() const { return m_activityEquipmentWindowSelectedScopeBarButtonContext; }
    void setActivityEquipmentWindowSelectedScopeBarButtonContext(const QString& value);
    bool showActivityLapDetailsWindow() const { return m_showActivityLapDetailsWindow; }
    void setShowActivityLapDetailsWindow(bool value);
    const QString& lastImportDirectory() const { return m_lastImportDirectory; }
    void setLastImportDirectory(const QString& value);
    int64_t exportFormatSelectionIndex() const { return m_exportFormatSelectionIndex; }
    void setExportFormatSelectionIndex(int64_t value);
    const QByteArray& securityScopedPublishingURLData() const { return m_securityScopedPublishingURLData; }
    void setSecurityScopedPublishingURLData(const QByteArray& value);
    int64_t firstWeekDay() const { return m_firstWeekDay; }
    void setFirstWeekDay(int64_t value);
    const std::optional<platform::ValueArray>& iOSVisibleActivityViewPanes() const { return m_iOSVisibleActivityViewPanes; }
    void setIOSVisibleActivityViewPanes(const std::optional<platform::ValueArray>& value);
    const std::optional<platform::ValueArray>& iOSVisibleAthleteViewPanes() const { return m_iOSVisibleAthleteViewPanes; }
    void setIOSVisibleAthleteViewPanes(const std::optional<platform::ValueArray>& value);
    const std::optional<platform::ValueDictionary>& pairedSensors() const { return m_pairedSensors; }
    void setPairedSensors(const std::optional<platform::ValueDictionary>& value);
    // The web services' settings, one dictionary per service name ("Strava", "MapMyFitness", ...)
    // with "siteHost", "apiHost", "clientId", "loopbackPort" and "referer"; none is built in. Read and written
    // whole through webServiceConfiguration (AppPreferences+WebServices.cpp).
    const std::optional<platform::ValueDictionary>& webServiceSettings() const { return m_webServiceSettings; }
    void setWebServiceSettings(const std::optional<platform::ValueDictionary>& value);
    // A service's settings with its client secret, which the system keyring keeps under the
    // reference kWebServiceClientSecretReferencePrefix followed by the service name.
    static constexpr const char* kWebServiceClientSecretReferencePrefix = "BRWebServiceClientSecret.";
    BRWebServiceConfiguration webServiceConfiguration(const QString& service) const;
    // Stores them (the secret in the keyring; an empty one removes it). False, with *error, when the
    // keyring refuses the secret; the other settings are stored anyway.
    bool setWebServiceConfiguration(const QString& service, const BRWebServiceConfiguration& configuration,
                                    platform::Error* error = nullptr);
    // One of a service's plain settings, by its key in the service's dictionary.
    static constexpr const char* kWebServiceSiteHostKey = "siteHost";
    static constexpr const char* kWebServiceApiHostKey = "apiHost";
    static constexpr const char* kWebServiceClientIdKey = "clientId";
    static constexpr const char* kWebServiceLoopbackPortKey = "loopbackPort";
    static constexpr const char* kWebServiceRefererKey = "referer";
    platform::Value webServiceSetting(const QString& service, const char* key) const;
    void setWebServiceSetting(const QString& service, const char* key, const platform::Value& value);
    // Whether the keyring holds the service's client secret (the secret itself stays there).
    bool hasWebServiceClientSecret(const QString& service) const;
    // Files the client secret in the keyring; an empty one removes it. False, with *error, when the
    // keyring refuses.
    bool setWebServiceClientSecret(const QString& service, const QString& secret, platform::Error* error = nullptr);
    // The server of the maker's notices, scheme and host ("https://host[:port]"; plain http only to
    // 127.0.0.1), which the application menu's two notice commands ask; empty by default, and then
    // no notice is ever requested and both commands are disabled.
    const QString& noticeServer() const { return m_noticeServer; }
    void setNoticeServer(const QString& value);
    // The Help menu's web pages, each an http or https address opened in the user's browser; empty
    // by default, and then its commands are disabled. homePage is the product's home page (its FAQ
    // is homePage + "/faq.html"), makerSite the maker's site (its "/forum" and "/facebook"), and
    // twitterPage the product's page there.
    const QString& homePage() const { return m_homePage; }
    void setHomePage(const QString& value);
    const QString& makerSite() const { return m_makerSite; }
    void setMakerSite(const QString& value);
    const QString& twitterPage() const { return m_twitterPage; }
    void setTwitterPage(const QString& value);
    // Raised each time the user forgets the phone and peer pairings: a passcode a document issued
    // under an older generation no longer pairs, also in a document that was closed at the time.
    int64_t peerPairingGeneration() const { return m_peerPairingGeneration; }
    void setPeerPairingGeneration(int64_t value);
    int64_t activeIOSViewIndex() const { return m_activeIOSViewIndex; }
    void setActiveIOSViewIndex(int64_t value);
    const std::optional<platform::ValueArray>& knownBluetoothSensors() const { return m_knownBluetoothSensors; }
    void setKnownBluetoothSensors(const std::optional<platform::ValueArray>& value);
    const std::optional<platform::ValueArray>& recorderMetricSetup() const { return m_recorderMetricSetup; }
    void setRecorderMetricSetup(const std::optional<platform::ValueArray>& value);
    bool recorderShowsBigFontValue() const { return m_recorderShowsBigFontValue; }
    void setRecorderShowsBigFontValue(bool value);
    bool recorderUsesHighContrast() const { return m_recorderUsesHighContrast; }
    void setRecorderUsesHighContrast(bool value);
    int64_t iOSNewUserFormSkipped() const { return m_iOSNewUserFormSkipped; }
    void setIOSNewUserFormSkipped(int64_t value);
    const std::optional<platform::ValueDictionary>& activityDefaultValuesStore() const { return m_activityDefaultValuesStore; }
    void setActivityDefaultValuesStore(const std::optional<platform::ValueDictionary>& value);
    bool dontAskToAddDemoActivities() const { return m_dontAskToAddDemoActivities; }
    void setDontAskToAddDemoActivities(bool value);
    const std::optional<platform::Color>& effectViewBackgroundColor() const { return m_effectViewBackgroundColor; }
    void setEffectViewBackgroundColor(const std::optional<platform::Color>& value);

    // Settings of the run, never stored --------------------------------------------------------
    int64_t sessionActivityDetailsTabIndex() const { return m_sessionActivityDetailsTabIndex; }
    void setSessionActivityDetailsTabIndex(int64_t value);
    int64_t sessionActivityLapDetailsTabIndex() const { return m_sessionActivityLapDetailsTabIndex; }
    void setSessionActivityLapDetailsTabIndex(int64_t value);
    int64_t sessionEquipmentDetailsTabIndex() const { return m_sessionEquipmentDetailsTabIndex; }
    void setSessionEquipmentDetailsTabIndex(int64_t value);
    int64_t sessionAthleteItemDetailsTabIndex() const { return m_sessionAthleteItemDetailsTabIndex; }
    void setSessionAthleteItemDetailsTabIndex(int64_t value);
    int64_t sessionSegmentDetailsTabIndex() const { return m_sessionSegmentDetailsTabIndex; }
    void setSessionSegmentDetailsTabIndex(int64_t value);
    bool sessionSyncEverythingFlag() const { return m_sessionSyncEverythingFlag; }
    void setSessionSyncEverythingFlag(bool value);
    int32_t mapTrackHighlightFocusMode() const { return m_mapTrackHighlightFocusMode; }
    void setMapTrackHighlightFocusMode(int32_t value);
    // True while a hidden-root-node bit changes.
    bool currentlyUpdatingGroups() const { return m_currentlyUpdatingGroups; }
    void setCurrentlyUpdatingGroups(bool value);
    // 5 at every start.
    int64_t chartCarouselDemoCounter() const { return m_chartCarouselDemoCounter; }
    void setChartCarouselDemoCounter(int64_t value);

    // Choice lists, built at start -------------------------------------------------------------
    // 117 weather conditions sorted by translated text, "unknown" last.
    const std::vector<LocalizedNameMapPtr>& weatherDescriptions() const { return m_weatherDescriptions; }
    // 43 groups: the five cloud covers, the 37 light/plain/heavy triples in presorted order, "unknown".
    const std::vector<std::vector<LocalizedNameMapPtr>>& weatherCarouselData() const { return m_weatherCarouselData; }
    // 16 compass directions sorted by translated text, then "VARIABLE" and "NONE".
    const std::vector<LocalizedNameMapPtr>& windDirections() const { return m_windDirections; }
    const QStringList& moodDescriptions() const { return m_moodDescriptions; }
    const QStringList& constitutionDescriptions() const { return m_constitutionDescriptions; }
    const QStringList& intensityDescriptions() const { return m_intensityDescriptions; }
    const QStringList& equipmentDescriptions() const { return m_equipmentDescriptions; }
    const QStringList& maintenanceCheckTypeNames() const { return m_maintenanceCheckTypeNames; }
    // Minutes: 1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 240, 480, 720.
    const std::vector<double>& activityJoinThresholds() const { return m_activityJoinThresholds; }
    // Records whose tag is a number of days (0: everything).
    const std::vector<LocalizedNameMapPtr>& IPhoneSyncLimits() const { return m_IPhoneSyncLimits; }
    const std::vector<LocalizedNameMapPtr>& cloudSyncLimits() const { return m_cloudSyncLimits; }
    const std::vector<LocalizedNameMapPtr>& metabolismCalculationMethods() const
    {
        return m_metabolismCalculationMethods;
    }
    const std::vector<LocalizedNameMapPtr>& metabolismActivityLevels() const { return m_metabolismActivityLevels; }
    const std::vector<LocalizedNameMapPtr>& socialPostingImageSizeDescriptions() const
    {
        return m_socialPostingImageSizeDescriptions;
    }
    // Sorted names of the sound files of the system's and the user's sound folders; collected on
    // the first call.
    QStringList systemSoundNames() const;

    // The 37 weather conditions that come in light and heavy variants, made with
    // LocalizedNameMap::localizedNameMapWithPrefix; `tag` is not used (every record has tag 0).
    static std::vector<LocalizedNameMapPtr> prefixableWeatherDescriptionsWithPrefix(const QString& prefix,
                                                                                     int64_t tag = 0);
    // The variants of one condition: light, plain, heavy.
    static std::vector<LocalizedNameMapPtr> prefixableWeatherDescriptionsWithName(const QString& name);
    // The 37 triples in the order the weather picker shows them.
    static std::vector<std::vector<LocalizedNameMapPtr>> prefixableWeatherDescriptionsPresorted();

    // The stored name of the first record whose translated text equals `text` ignoring case; the
    // text itself when none does. Turns typed or imported texts into stored names.
    static QString normalizedDescriptionOf(const QString& text, const std::vector<LocalizedNameMapPtr>& list);
    QString normalizedWeatherConditionFor(const QString& text) const;
    QString normalizedWeatherWindDirectionFor(const QString& text) const;

    // Operations on settings -------------------------------------------------------------------
    uint64_t minActivityJoinThresholdIndex() const { return 0; }
    uint64_t maxActivityJoinThresholdIndex() const { return m_activityJoinThresholds.size() - 1; }
    // The chosen join threshold in seconds (3600 by default).
    double activityJoinThresholdSeconds() const;

    bool metabolicCalculationUseCunningham() const { return m_metabolismCalculationIndex == 0; }
    bool metabolicCalculationUseMifflinStJeor() const { return m_metabolismCalculationIndex == 1; }
    bool metabolicCalculationUseHarrisBenedict() const { return m_metabolismCalculationIndex == 2; }
    // 1.2 to 2.1 for the levels 1 to 6; 0 (derived from recent training) for 0 and any other index.
    double metabolismActivityLevelFactor() const;

    // Days of activities to share with phone sync / to download from cloud sync (0: all). An index
    // outside its list counts as the registered default index (30 days).
    int64_t numberOfDaysToShareWithIPhoneSync() const;
    int64_t numberOfDaysToDownloadFromCloudSync() const;

    // Known and refused phone sync services; each change is written to the defaults at once.
    void addKnownIPhoneSyncService(const QString& service);
    void removeKnownIPhoneSyncService(const QString& service);
    void addDisallowedIPhoneSyncService(const QString& service);
    // Forgets both lists and removes their keys.
    void forgetSyncPreferences();
    // Forgets the phone sync lists and raises peerPairingGeneration, so that every passcode issued
    // before no longer pairs (the open documents' issued passcodes are cleared by their owner).
    void forgetPairings();

    bool isCollapsedAthleteLogPane(const QString& title) const;
    void setAthleteLogPaneWithTitle(const QString& title, bool collapsed);

    // `panes` with `pane` appended (even when already there); a null pane changes nothing.
    static std::optional<platform::ValueArray> addToIOSVisibleViewPane(const platform::Value& pane,
                                                                       const std::optional<platform::ValueArray>& panes);
    // `panes` without every entry equal to `pane`; a null pane changes nothing.
    static std::optional<platform::ValueArray> removeFromIOSVisibleViewPane(
        const platform::Value& pane, const std::optional<platform::ValueArray>& panes);
    void addIOSVisibleActivityViewPane(const platform::Value& pane);
    void removeIOSVisibleActivityViewPane(const platform::Value& pane);
    void addIOSVisibleAthleteViewPane(const platform::Value& pane);
    void removeIOSVisibleAthleteViewPane(const platform::Value& pane);

    bool shouldDemoChartCarousel() const { return m_chartCarouselDemoCounter > 0; }
    void didDemoChartCarousel();
    bool shouldDisplayNewUserForm() const { return m_iOSNewUserFormSkipped < 2; }
    bool shouldDisplayNewUserSkipWarning() const { return m_iOSNewUserFormSkipped > 0; }
    void didSkipIOSNewUserForm();

    // Pixel sizes of shared chart and map images; the zero size (no image) for an index outside
    // 0 to 5.
    platform::Size socialPostingImageSizeWithIndex(int64_t index) const;
    platform::Size socialPostingChartImageSize() const;
    platform::Size socialPostingMapImageSize() const;

    // Hidden sidebar root nodes: bit masks of the two bit sets.
    bool isHiddenActivityGroupRootNode(int32_t mask) const;
    bool isHiddenEquipmentGroupRootNode(int32_t mask) const;
    void setActivityGroupRootNode(int32_t mask, bool hidden);
    void setEquipmentGroupRootNode(int32_t mask, bool hidden);
    bool activityGroupsHiddenRootNodesRegion() const { return isHiddenActivityGroupRootNode(1); }
    void setActivityGroupsHiddenRootNodesRegion(bool hidden) { setActivityGroupRootNode(1, hidden); }
    bool activityGroupsHiddenRootNodesLocation() const { return isHiddenActivityGroupRootNode(2); }
    void setActivityGroupsHiddenRootNodesLocation(bool hidden) { setActivityGroupRootNode(2, hidden); }
    bool activityGroupsHiddenRootNodesDate() const { return isHiddenActivityGroupRootNode(4); }
    void setActivityGroupsHiddenRootNodesDate(bool hidden) { setActivityGroupRootNode(4, hidden); }
    bool activityGroupsHiddenRootNodesDistance() const { return isHiddenActivityGroupRootNode(8); }
    void setActivityGroupsHiddenRootNodesDistance(bool hidden) { setActivityGroupRootNode(8, hidden); }
    bool activityGroupsHiddenRootNodesDuration() const { return isHiddenActivityGroupRootNode(16); }
    void setActivityGroupsHiddenRootNodesDuration(bool hidden) { setActivityGroupRootNode(16, hidden); }
    bool activityGroupsHiddenRootNodesRating() const { return isHiddenActivityGroupRootNode(32); }
    void setActivityGroupsHiddenRootNodesRating(bool hidden) { setActivityGroupRootNode(32, hidden); }
    bool activityGroupsHiddenRootNodesTag() const { return isHiddenActivityGroupRootNode(64); }
    void setActivityGroupsHiddenRootNodesTag(bool hidden) { setActivityGroupRootNode(64, hidden); }
    bool activityGroupsHiddenRootNodesEquipment() const { return isHiddenActivityGroupRootNode(128); }
    void setActivityGroupsHiddenRootNodesEquipment(bool hidden) { setActivityGroupRootNode(128, hidden); }
    bool activityGroupsHiddenRootNodesRegionLocation() const { return isHiddenActivityGroupRootNode(8192); }
    void setActivityGroupsHiddenRootNodesRegionLocation(bool hidden) { setActivityGroupRootNode(8192, hidden); }
    bool activityGroupsHiddenRootNodesRegionRoute() const { return isHiddenActivityGroupRootNode(16384); }
    void setActivityGroupsHiddenRootNodesRegionRoute(bool hidden) { setActivityGroupRootNode(16384, hidden); }
    bool equipmentGroupsHiddenRootNodesMileage() const { return isHiddenEquipmentGroupRootNode(256); }
    void setEquipmentGroupsHiddenRootNodesMileage(bool hidden) { setEquipmentGroupRootNode(256, hidden); }
    bool equipmentGroupsHiddenRootNodesRating() const { return isHiddenEquipmentGroupRootNode(512); }
    void setEquipmentGroupsHiddenRootNodesRating(bool hidden) { setEquipmentGroupRootNode(512, hidden); }
    bool equipmentGroupsHiddenRootNodesTag() const { return isHiddenEquipmentGroupRootNode(1024); }
    void setEquipmentGroupsHiddenRootNodesTag(bool hidden) { setEquipmentGroupRootNode(1024, hidden); }
    bool equipmentGroupsHiddenRootNodesBrand() const { return isHiddenEquipmentGroupRootNode(2048); }
    void setEquipmentGroupsHiddenRootNodesBrand(bool hidden) { setEquipmentGroupRootNode(2048, hidden); }
    bool equipmentGroupsHiddenRootNodesUsage() const { return isHiddenEquipmentGroupRootNode(4096); }
    void setEquipmentGroupsHiddenRootNodesUsage(bool hidden) { setEquipmentGroupRootNode(4096, hidden); }
    bool equipmentGroupsHiddenRootNodesEquipmentUsage() const { return isHiddenEquipmentGroupRootNode(4096); }

    // The settings file of the Moveslink program: "Library/Application Support/Suunto/Moveslink/
    // Settings.xml" in the user's home folder, when a file (not a folder) is there; else null.
    QString suuntoMovesCountSettingsPath() const;
    bool suuntoMovesCountAvailable() const { return !suuntoMovesCountSettingsPath().isNull(); }
    // True when the Moveslink settings file asks to remove its temporary files
    // (removeTemporaryFiles="1"), which loses the recorded moves before they are imported. With
    // `apply`, switches that setting off (removeTemporaryFiles="0") and writes the file back
    // atomically; false when it cannot be written. False without the file, for a file that is not
    // UTF-8 text, or one without the setting.
    bool checkOrSetupSuuntoMovesCountApp(bool apply) const;
    // The launch step of the shell: when Moveslink support is on and the file needs the change,
    // asks `userAgrees` and applies it on consent. True only when the file was changed.
    bool offerSuuntoMovesCountSetup(const std::function<bool()>& userAgrees) const;

    // Observation of its own persistent properties (started by the constructor, stopped by the
    // destructor).
    void startObserving();
    void stopObserving();

private:
    struct Declared; // the settings, one row each (AppPreferences.cpp)

    void observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                const platform::ValueDictionary& change, const void* context) override;
    void loadFromDefaults();
    void buildLists();
    void setHiddenRootNodes(const QString& key, int32_t& bits, int32_t mask, bool hidden);
    void writeServiceList(const QString& key, const std::optional<QStringList>& list);

    platform::UserDefaults& m_defaults;
    bool m_observing = false;

    int64_t m_unitOptions = 0;
    bool m_setRegionInfoDuringImport = false;
    bool m_findLocationsDuringImport = false;
    bool m_obtainWeatherInformationDuringImport = false;
    bool m_alwaysObtainPastWeather = false;
    bool m_joinActivitiesDuringImport = false;
    bool m_mergeActivitiesDuringImport = false;
    bool m_applyLocationChangeToOtherActivities = false;
    bool m_detectStopsDuringImport = false;
    bool m_correctElevationDuringImport = false;
    bool m_useOriginalLapDataForNewActivities = false;
    bool m_useSpeedSensorDataForNewActivities = false;
    bool m_preferGarminFITDataDuringSync = false;
    bool m_skipImportOfDeletedActivitiesDuringImport = false;
    bool m_useActivityTypePresetDuringImport = false;
    bool m_updateTrainingThresholds = false;
    bool m_addEstimatedPowerAfterImport = false;
    bool m_setRegionInfoForGPSLessActivitiesDuringImport = false;
    bool m_restoreOpenDocuments = false;
    bool m_restoreMostRecentlyClosedDocument = false;
    uint64_t m_currentActivityJoinThresholdIndex = 0;
    QString m_GRaysWinTecWBTDeviceName;
    bool m_toolsVisible = false;
    int64_t m_inspectorPageIndex = 0;
    int64_t m_zonesInspectorSelectionIndex = 0;
    bool m_toolsTrackViewExpanded = false;
    bool m_toolsChartViewExpanded = false;
    bool m_toolsZonesViewExpanded = false;
    bool m_trackPathZonesOnLeftHandSide = false;
    bool m_dontSyncUsingLegacyMethod = false;
    bool m_importEmptyActivities = false;
    uint64_t m_fitlogCategoryImportOption = 0;
    bool m_importFitlogNameAsRoute = false;
    bool m_preferBarometricElevationReading = false;
    int64_t m_currentIPhoneSyncLimitIndex = 0;
    int64_t m_metabolismCalculationIndex = 0;
    int64_t m_metabolismActivityLevelIndex = 0;
    bool m_suuntoMoveslink1Enabled = false;
    int64_t m_maximumNumberOfActivitiesInChartAndTrack = 0;
    bool m_recalculateActivitiesDuringUpgrade = false;
    int64_t m_cloudDownloadLimit = 0;
    int64_t m_cloudSyncLimitIndex = 0;
    int64_t m_peerExchangeMaximumMessageSize = 0;
    int64_t m_trackThumbnailGranularity = 0;
    double m_bikeWheelDiameter = 0.0;
    bool m_recorderUsesBluetooth = false;
    bool m_recorderUsesGPS = false;
    bool m_mapZoomToSelectedActivity = false;
    bool m_mapZoomToPaces = false;
    bool m_mapAnimateZoomToTrack = false;
    bool m_mapAnimateZoomToPlaces = false;
    bool m_mapInitiallyShowFastestSegment = false;
    bool m_hideChartAutomatically = false;
    bool m_selectMostRecentActivityAfterLaunch = false;
    bool m_selectMostRecentActivityAfterImport = false;
    bool m_largeSidebar = false;
    QString m_tomTomDeviceName;
    bool m_autoDismissSyncManagerSheet = false;
    int32_t m_activityGroupsHiddenRootNodes = 0;
    int32_t m_equipmentGroupsHiddenRootNodes = 0;
    uint64_t m_sidebarBadgeOption = 0;
    int64_t m_socialPostingChartImageSizeIndex = 0;
    int64_t m_socialPostingMapImageSizeIndex = 0;
    int64_t m_healthKitItemConsolidationThreshold = 0;
    std::optional<QStringList> m_knownIPhoneSyncServices;
    std::optional<QStringList> m_disallowedIPhoneSyncServices;
    std::optional<QStringList> m_collapsedAthleteLogPanes;
    std::optional<QStringList> m_documentToolbarArrangement;
    QString m_activityTypesWindowSelectedScopeBarButtonContext;
    QString m_activityEquipmentWindowSelectedScopeBarButtonContext;
    bool m_showActivityLapDetailsWindow = false;
    QString m_lastImportDirectory;
    int64_t m_exportFormatSelectionIndex = 0;
    QByteArray m_securityScopedPublishingURLData;
    int64_t m_firstWeekDay = 0;
    std::optional<platform::ValueArray> m_iOSVisibleActivityViewPanes;
    std::optional<platform::ValueArray> m_iOSVisibleAthleteViewPanes;
    std::optional<platform::ValueDictionary> m_pairedSensors;
    std::optional<platform::ValueDictionary> m_webServiceSettings;
    QString m_noticeServer;
    QString m_homePage;
    QString m_makerSite;
    QString m_twitterPage;
    int64_t m_peerPairingGeneration = 0;
    int64_t m_activeIOSViewIndex = 0;
    std::optional<platform::ValueArray> m_knownBluetoothSensors;
    std::optional<platform::ValueArray> m_recorderMetricSetup;
    bool m_recorderShowsBigFontValue = false;
    bool m_recorderUsesHighContrast = false;
    int64_t m_iOSNewUserFormSkipped = 0;
    std::optional<platform::ValueDictionary> m_activityDefaultValuesStore;
    bool m_dontAskToAddDemoActivities = false;
    std::optional<platform::Color> m_effectViewBackgroundColor;

    int64_t m_sessionActivityDetailsTabIndex = 0;
    int64_t m_sessionActivityLapDetailsTabIndex = 0;
    int64_t m_sessionEquipmentDetailsTabIndex = 0;
    int64_t m_sessionAthleteItemDetailsTabIndex = 0;
    int64_t m_sessionSegmentDetailsTabIndex = 0;
    bool m_sessionSyncEverythingFlag = false;
    int32_t m_mapTrackHighlightFocusMode = 0;
    bool m_currentlyUpdatingGroups = false;
    int64_t m_chartCarouselDemoCounter = 5;

    std::vector<LocalizedNameMapPtr> m_weatherDescriptions;
    std::vector<std::vector<LocalizedNameMapPtr>> m_weatherCarouselData;
    std::vector<LocalizedNameMapPtr> m_windDirections;
    QStringList m_moodDescriptions;
    QStringList m_constitutionDescriptions;
    QStringList m_intensityDescriptions;
    QStringList m_equipmentDescriptions;
    QStringList m_maintenanceCheckTypeNames;
    std::vector<double> m_activityJoinThresholds;
    std::vector<LocalizedNameMapPtr> m_IPhoneSyncLimits;
    std::vector<LocalizedNameMapPtr> m_cloudSyncLimits;
    std::vector<LocalizedNameMapPtr> m_metabolismCalculationMethods;
    std::vector<LocalizedNameMapPtr> m_metabolismActivityLevels;
    std::vector<platform::Size> m_socialPostingImageSizes;
    std::vector<LocalizedNameMapPtr> m_socialPostingImageSizeDescriptions;
    mutable std::optional<QStringList> m_systemSoundNames;
};
