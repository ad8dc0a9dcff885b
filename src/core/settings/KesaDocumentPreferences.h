#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/keyring/SecretStore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class BRMapCoordinate;
class KesaDocumentChartPreferences;
class KesaDocumentSummaryPreferences;
class KesaDocumentAthletePreferences;
class KesaDocumentSyncPreferences;
class KesaDocumentDashboardPreferences;
class KesaDocumentVariableConfiguration;
class KesaDocumentPublishingPreferences;
class KesaDocumentTrackPreferences;

inline const QString kKesaDocumentPreferencesLastNewActivityTypeIdKey =
    QStringLiteral("kKesaDocumentPreferencesLastNewActivityTypeIdKey");
inline const QString kKesaWindowControllerSplitLayoutKey = QStringLiteral("kKesaWindowControllerSplitLayoutKey");
inline const QString kKesaSummaryWindowControllerSplitLayoutKey =
    QStringLiteral("kKesaSummaryWindowControllerSplitLayoutKey");
inline const QString kKesaEquipmentWindowControllerSplitLayoutKey =
    QStringLiteral("kKesaEquipmentWindowControllerSplitLayoutKey");

class KesaDocumentPreferences;
using KesaDocumentPreferencesPtr = std::shared_ptr<KesaDocumentPreferences>;

// The root of a document's settings tree: what the user arranged in the document's windows and the
// sub-settings of charts, summary, dashboard, athlete views, publishing, sync and track display.
// Stored as the package part "preferences"; keys older versions wrote are read once, converted and
// never written again.
//
// The social-service authorisation is a secret: it lives in the SecretStore and the archive keeps
// only its reference; older archives that hold it in the clear move it to the store when read. The
// peer passcodes are stored with the settings themselves: a passcode crosses the network in the
// clear anyway, and a pairing must never wait on (or be lost to) a keyring that is missing or asks
// the user. Those a previous version filed in the keyring are moved back into the settings
// (takeKeyringPasscodes).
class KesaDocumentPreferences : public platform::Observable {
public:
    KesaDocumentPreferences();

    const char* className() const override { return "KesaDocumentPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The settings always count as changed: the package writer writes them with every save.
    bool isDirty() const { return true; }
    void setIsDirty(bool) {}

    const QString& documentID() const { return m_documentID; }
    const std::shared_ptr<KesaDocumentChartPreferences>& chartPreferences() const { return m_chartPreferences; }
    const std::shared_ptr<KesaDocumentSummaryPreferences>& summaryPreferences() const { return m_summaryPreferences; }
    const std::shared_ptr<KesaDocumentAthletePreferences>& athletePreferences() const { return m_athletePreferences; }
    const std::shared_ptr<KesaDocumentSyncPreferences>& syncPreferences() const { return m_syncPreferences; }
    const std::shared_ptr<KesaDocumentDashboardPreferences>& dashboardPreferences() const { return m_dashboardPreferences; }
    const std::shared_ptr<KesaDocumentVariableConfiguration>& variableConfiguration() const { return m_variableConfiguration; }
    const std::shared_ptr<KesaDocumentPublishingPreferences>& publishingPreferences() const { return m_publishingPreferences; }
    const std::shared_ptr<KesaDocumentTrackPreferences>& recorderTrackPreferences() const { return m_recorderTrackPreferences; }
    void setRecorderTrackPreferences(std::shared_ptr<KesaDocumentTrackPreferences> value);

    // Observable (the main window reacts at once).
    bool dashboardVisible() const { return m_dashboardVisible; }
    void setDashboardVisible(bool value);
    int32_t displayMode() const { return m_displayMode; }
    void setDisplayMode(int32_t value);
    bool editingTrackData() const { return m_editingTrackData; }
    void setEditingTrackData(bool value);
    bool showActivities() const { return m_showActivities; }
    void setShowActivities(bool value);
    bool showChart() const { return m_showChart; }
    void setShowChart(bool value);
    bool showSidebar() const { return m_showSidebar; }
    void setShowSidebar(bool value);
    bool showTrack() const { return m_showTrack; }
    void setShowTrack(bool value);
    int32_t statusMessageVerbosity() const { return m_statusMessageVerbosity; }
    void setStatusMessageVerbosity(int32_t value);

    int64_t lastTrackSize() const { return m_lastTrackSize; }
    void setLastTrackSize(int64_t value) { m_lastTrackSize = value; }
    int64_t lastChartSize() const { return m_lastChartSize; }
    void setLastChartSize(int64_t value) { m_lastChartSize = value; }
    bool showAthleteInfo() const { return m_showAthleteInfo; }
    void setShowAthleteInfo(bool value) { m_showAthleteInfo = value; }
    platform::ValueArray& collapsedActivityGroups() { return m_collapsedActivityGroups; }
    platform::ValueArray& collapsedEquipmentGroups() { return m_collapsedEquipmentGroups; }
    const QString& collectionSortKey() const { return m_collectionSortKey; }
    void setCollectionSortKey(const QString& value) { m_collectionSortKey = value; }
    bool collectionSortAscending() const { return m_collectionSortAscending; }
    void setCollectionSortAscending(bool value) { m_collectionSortAscending = value; }
    const platform::Value& outlineColumnSetup() const { return m_outlineColumnSetup; }
    void setOutlineColumnSetup(const platform::Value& value) { m_outlineColumnSetup = value; }
    const QString& outlineSortDescriptorKey() const { return m_outlineSortDescriptorKey; }
    void setOutlineSortDescriptorKey(const QString& value) { m_outlineSortDescriptorKey = value; }
    bool outlineSortDescriptorAscending() const { return m_outlineSortDescriptorAscending; }
    void setOutlineSortDescriptorAscending(bool value) { m_outlineSortDescriptorAscending = value; }
    const platform::Value& segmentOutlineColumnSetup() const { return m_segmentOutlineColumnSetup; }
    void setSegmentOutlineColumnSetup(const platform::Value& value) { m_segmentOutlineColumnSetup = value; }
    const QString& segmentOutlineSortDescriptorKey() const { return m_segmentOutlineSortDescriptorKey; }
    void setSegmentOutlineSortDescriptorKey(const QString& value) { m_segmentOutlineSortDescriptorKey = value; }
    bool segmentOutlineSortDescriptorAscending() const { return m_segmentOutlineSortDescriptorAscending; }
    void setSegmentOutlineSortDescriptorAscending(bool value) { m_segmentOutlineSortDescriptorAscending = value; }
    const platform::Value& trackPointEditorColumnSetup() const { return m_trackPointEditorColumnSetup; }
    void setTrackPointEditorColumnSetup(const platform::Value& value) { m_trackPointEditorColumnSetup = value; }
    int32_t equipmentDisplay() const { return m_equipmentDisplay; }
    void setEquipmentDisplay(int32_t value) { m_equipmentDisplay = value; }
    const QString& equipmentCollectionSortKey() const { return m_equipmentCollectionSortKey; }
    void setEquipmentCollectionSortKey(const QString& value) { m_equipmentCollectionSortKey = value; }
    bool equipmentCollectionSortAscending() const { return m_equipmentCollectionSortAscending; }
    void setEquipmentCollectionSortAscending(bool value) { m_equipmentCollectionSortAscending = value; }
    const platform::Value& equipmentOutlineColumnSetup() const { return m_equipmentOutlineColumnSetup; }
    void setEquipmentOutlineColumnSetup(const platform::Value& value) { m_equipmentOutlineColumnSetup = value; }
    const QString& equipmentOutlineSortDescriptorKey() const { return m_equipmentOutlineSortDescriptorKey; }
    void setEquipmentOutlineSortDescriptorKey(const QString& value) { m_equipmentOutlineSortDescriptorKey = value; }
    bool equipmentOutlineSortDescriptorAscending() const { return m_equipmentOutlineSortDescriptorAscending; }
    void setEquipmentOutlineSortDescriptorAscending(bool value) { m_equipmentOutlineSortDescriptorAscending = value; }
    // Secrets: read from and written to the SecretStore.
    platform::Value twitterAuthorizationInfo() const { return m_twitterAuthorizationInfo.value(); }
    void setTwitterAuthorizationInfo(const platform::Value& value) { m_twitterAuthorizationInfo.setValue(value); }
    platform::Value facebookAuthorizationInfo() const { return m_facebookAuthorizationInfo.value(); }
    void setFacebookAuthorizationInfo(const platform::Value& value) { m_facebookAuthorizationInfo.setValue(value); }
    bool publishLocationInfoOnTwitter() const { return m_publishLocationInfoOnTwitter; }
    void setPublishLocationInfoOnTwitter(bool value) { m_publishLocationInfoOnTwitter = value; }
    bool publishChartOnFacebook() const { return m_publishChartOnFacebook; }
    void setPublishChartOnFacebook(bool value) { m_publishChartOnFacebook = value; }
    const platform::Value& lastNewObjectInfo() const { return m_lastNewObjectInfo; }
    void setLastNewObjectInfo(const platform::Value& value) { m_lastNewObjectInfo = value; }
    int32_t calendarDisplayMode() const { return m_calendarDisplayMode; }
    void setCalendarDisplayMode(int32_t value) { m_calendarDisplayMode = value; }
    bool calendarOrderedDescending() const { return m_calendarOrderedDescending; }
    void setCalendarOrderedDescending(bool value) { m_calendarOrderedDescending = value; }
    bool displayTableInAthleteDetails() const { return m_displayTableInAthleteDetails; }
    void setDisplayTableInAthleteDetails(bool value) { m_displayTableInAthleteDetails = value; }
    const std::shared_ptr<BRMapCoordinate>& startupMapCoordinate() const { return m_startupMapCoordinate; }
    void setStartupMapCoordinate(std::shared_ptr<BRMapCoordinate> value) { m_startupMapCoordinate = std::move(value); }
    double startupMapZoom() const { return m_startupMapZoom; }
    void setStartupMapZoom(double value) { m_startupMapZoom = value; }

    // Search texts, most recent first; null when none are stored. Changes are announced under
    // "recentSearchFilters" (the search popover shows them as they change).
    QStringList recentSearchFilters() const;
    // Replaces the stored texts (oldest first).
    void setRecentSearchFilters(std::optional<QStringList> oldestFirst);
    void clearSearchFilters() { setRecentSearchFilters(std::nullopt); }
    void addSearchFilter(const QString& text);

    platform::Value splitLayoutForKey(const QString& key) const;
    void saveSplitLayout(const platform::Value& layout, const QString& key);

    // Passcodes by peer document id.
    platform::ValueDictionary issuedNetworkSyncPasscodes() const;
    platform::ValueDictionary receivedNetworkSyncPasscodes() const;
    static platform::ValueDictionary addNetworkSyncPasscode(const QString& passcode, const QString& documentID,
                                                            const platform::ValueDictionary& dictionary);
    void addIssuedNetworkSyncPasscode(const QString& passcode, const QString& documentID);
    // The issued passcodes that still pair under the application's pairing generation
    // (AppPreferences::peerPairingGeneration): none when they were issued under an older one.
    platform::ValueDictionary issuedNetworkSyncPasscodes(int64_t pairingGeneration) const;
    // Files a passcode issued under pairingGeneration (dropping those of an older generation).
    void addIssuedNetworkSyncPasscode(const QString& passcode, const QString& documentID, int64_t pairingGeneration);
    int64_t issuedNetworkSyncPasscodesGeneration() const { return m_issuedNetworkSyncPasscodesGeneration; }
    void addReceivedNetworkSyncPasscode(const QString& passcode, const QString& documentID);
    void clearIssuedNetworkSyncPasscodes();

    // Passcodes a previous version filed in the keyring: the references read from the archive
    // (kept in it until the passcodes are moved), and what the keyring gave for them.
    struct KeyringPasscodes {
        QString issuedReference, receivedReference;
        std::optional<platform::ValueDictionary> issued, received; // read, when they could be
        bool isEmpty() const { return issuedReference.isEmpty() && receivedReference.isEmpty(); }
    };
    const KeyringPasscodes& keyringPasscodes() const { return m_keyringPasscodes; }
    // Reads the referenced passcodes from store. Any thread, and it may wait for the keyring (a
    // keyring that asks the user): callers run it off the main thread.
    static KeyringPasscodes readKeyringPasscodes(KeyringPasscodes references, platform::SecretStore& store);
    // Takes the passcodes read into the settings (those the settings hold already for a peer win)
    // and forgets the references of those read, so the next save stores them with the document.
    void takeKeyringPasscodes(const KeyringPasscodes& read);

private:
    struct Declared; // the stored properties (KesaDocumentPreferences.cpp)
    // What older versions stored elsewhere: the single track settings, the services' authorisation
    // and the dashboard's choices, read when the archive lacks their current objects.
    void readLegacySettings(platform::KeyedUnarchiver& coder);

    QString m_documentID;
    std::shared_ptr<KesaDocumentChartPreferences> m_chartPreferences;
    std::shared_ptr<KesaDocumentSummaryPreferences> m_summaryPreferences;
    std::shared_ptr<KesaDocumentAthletePreferences> m_athletePreferences;
    std::shared_ptr<KesaDocumentSyncPreferences> m_syncPreferences;
    std::shared_ptr<KesaDocumentDashboardPreferences> m_dashboardPreferences;
    bool m_dashboardVisible = false;
    int32_t m_displayMode = 0;
    bool m_showSidebar = true;
    bool m_showActivities = true;
    bool m_showTrack = true;
    bool m_showChart = true;
    int64_t m_lastTrackSize = -1;
    int64_t m_lastChartSize = -1;
    bool m_showAthleteInfo = true;
    platform::ValueArray m_collapsedActivityGroups;
    platform::ValueArray m_collapsedEquipmentGroups;
    QString m_collectionSortKey = QStringLiteral("date");
    bool m_collectionSortAscending = false;
    platform::Value m_outlineColumnSetup;
    QString m_outlineSortDescriptorKey = QStringLiteral("date");
    bool m_outlineSortDescriptorAscending = false;
    platform::Value m_segmentOutlineColumnSetup;
    QString m_segmentOutlineSortDescriptorKey;
    bool m_segmentOutlineSortDescriptorAscending = false;
    platform::Value m_trackPointEditorColumnSetup;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_variableConfiguration;
    std::shared_ptr<KesaDocumentPublishingPreferences> m_publishingPreferences;
    int32_t m_equipmentDisplay = 0;
    QString m_equipmentCollectionSortKey = QStringLiteral("name");
    bool m_equipmentCollectionSortAscending = true;
    platform::Value m_equipmentOutlineColumnSetup;
    QString m_equipmentOutlineSortDescriptorKey = QStringLiteral("name");
    bool m_equipmentOutlineSortDescriptorAscending = true;
    platform::SecretValue m_twitterAuthorizationInfo;
    platform::SecretValue m_facebookAuthorizationInfo;
    bool m_publishLocationInfoOnTwitter = false;
    bool m_publishChartOnFacebook = false;
    int32_t m_statusMessageVerbosity = 1;
    platform::Value m_lastNewObjectInfo;
    int32_t m_calendarDisplayMode = 0;
    bool m_calendarOrderedDescending = true;
    std::optional<QStringList> m_recentSearchFilters; // oldest first
    bool m_displayTableInAthleteDetails = false;
    platform::Value m_splitLayouts; // dictionary, made on first save
    std::shared_ptr<BRMapCoordinate> m_startupMapCoordinate;
    double m_startupMapZoom = 0.0;
    std::shared_ptr<KesaDocumentTrackPreferences> m_recorderTrackPreferences;
    platform::Value m_issuedNetworkSyncPasscodes;   // dictionary, or none
    platform::Value m_receivedNetworkSyncPasscodes; // dictionary, or none
    KeyringPasscodes m_keyringPasscodes;
    int64_t m_issuedNetworkSyncPasscodesGeneration = 0;
    bool m_editingTrackData = false;
};
