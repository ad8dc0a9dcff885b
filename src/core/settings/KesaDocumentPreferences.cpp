/*
 * Keeps one document's view, sorting, sharing and sync settings and moves them to and from a keyed
 * archive. The rows in Declared serve archiving, the announcing setters and the key-value table,
 * so a setting is described once. Loading runs through initWithCoder: the rows are decoded first,
 * then readLegacySettings builds the sub-settings that stayed null from older keys. Passcodes
 * still held in the keyring take a later path: initWithCoder keeps their references,
 * readKeyringPasscodes fetches them from a SecretStore, takeKeyringPasscodes merges them in, and
 * encodeWithCoder goes on writing a reference until it is cleared.
 */
#include "src/core/settings/KesaDocumentPreferences.h"

#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/values/Uuid.h"
#include "platform/keyring/DeclaredSecret.h"

namespace {

// Property-list values: what older versions kept in the clear and the new-object sheet's memory.
const char* const kPlainValueClassNames[] = {"NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray",
                                             "NSString", "NSMutableString", "NSNumber", "NSDate", "NSData",
                                             "NSMutableData", "NSNull", "NSSet", "NSMutableSet"};
// The classes a decode accepts where a free-form value is stored: the last new object, the
// passcodes, the legacy authorisation keys and the keyring references. Container and leaf classes
// are both listed, since a dictionary arrives together with its keys and values. The length comes
// from std::size, so a new name needs no second edit.
const platform::ArchiveClassList kPlainValueClasses(kPlainValueClassNames, std::size(kPlainValueClassNames));

} // namespace

// One row per stored property, in archive order. The object read starts as a new one: the
// sub-settings of an archive that lacks them are new ones, and absent keys read as false / 0 except
// where a row keeps the default. Legacy keys are read after the rows (initWithCoder).
struct KesaDocumentPreferences::Declared {
    using C = KesaDocumentPreferences;
    // Ties an archive key to a member pointer. Being nested, Declared may name members the class
    // keeps private, and as constexpr objects the rows are ready before any dynamic initialisation
    // runs.
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    // For sub-settings held by shared pointer. objectClass is the class name as it stands in the
    // archive, so it has to stay the same for existing documents to open, even if the C++ type is
    // renamed.
    template <class T>
    using Settings = platform::DeclaredProperty<C, std::shared_ptr<T>>;
    using Archived = platform::Archived;
    using M = platform::KeyedArchiver::Mutability;

    // A missing key leaves the id empty after decoding, and initWithCoder then makes a fresh one.
    // The row is not in the observed list; staticPropertyTable adds its key by hand with the
    // getter alone.
    static constexpr Row<QString> documentID{"documentID", &C::m_documentID};
    // YesOrDefault puts a new object where the archive has none, so the pointer is not null after
    // a decode. variableConfiguration, syncPreferences and dashboardPreferences do without it on
    // purpose: their null is the sign that older keys must be read.
    static constexpr Settings<KesaDocumentChartPreferences> chartPreferences{
        .key = "chartPreferences", .member = &C::m_chartPreferences, .archived = Archived::YesOrDefault,
        .objectClass = "KesaDocumentChartPreferences"};
    static constexpr Settings<KesaDocumentSummaryPreferences> summaryPreferences{
        .key = "summaryPreferences", .member = &C::m_summaryPreferences, .archived = Archived::YesOrDefault,
        .objectClass = "KesaDocumentSummaryPreferences"};
    // readLegacySettings dereferences this pointer without a test, so the row must keep
    // YesOrDefault. Left null, a document without athlete settings would crash while loading.
    static constexpr Settings<KesaDocumentAthletePreferences> athletePreferences{
        .key = "athletePreferences", .member = &C::m_athletePreferences, .archived = Archived::YesOrDefault,
        .objectClass = "KesaDocumentAthletePreferences"};
    // None read: made from the older documents' single track settings (initWithCoder).
    static constexpr Settings<KesaDocumentVariableConfiguration> variableConfiguration{
        .key = "variableConfiguration", .member = &C::m_variableConfiguration,
        .objectClass = "KesaDocumentVariableConfiguration"};
    static constexpr Settings<KesaDocumentPublishingPreferences> publishingPreferences{
        .key = "publishingPreferences", .member = &C::m_publishingPreferences, .archived = Archived::YesOrDefault,
        .objectClass = "KesaDocumentPublishingPreferences"};
    // Observed by the main window.
    static constexpr Row<bool> dashboardVisible{"dashboardVisible", &C::m_dashboardVisible, Archived::Negated,
                                                "dashboardHidden"};
    // A plain row: a missing key reads as 0, whatever value a new object starts with. The same
    // holds for showTrack and showChart, which read as false.
    static constexpr Row<int32_t> displayMode{"displayMode", &C::m_displayMode};
    // YesIfPresent leaves the constructed value alone when the key is missing. As a plain row this
    // would hide the sidebar in documents saved without the key.
    static constexpr Row<bool> showSidebar{"showSidebar", &C::m_showSidebar, Archived::YesIfPresent};
    static constexpr Row<bool> showActivities{"showActivities", &C::m_showActivities, Archived::YesIfPresent};
    static constexpr Row<bool> showTrack{"showTrack", &C::m_showTrack};
    static constexpr Row<bool> showChart{"showChart", &C::m_showChart};
    // State of the running session: it can be set and observed by key, but it is the one row left
    // out of the archived list, so it is neither written nor read.
    static constexpr Row<bool> editingTrackData{"editingTrackData", &C::m_editingTrackData, Archived::No};
    static constexpr Row<int32_t> statusMessageVerbosity{"statusMessageVerbosity", &C::m_statusMessageVerbosity,
                                                         Archived::YesIfPresent};
    // Not observed.
    static constexpr Row<int64_t> lastTrackSize{.key = "lastTrackSize", .member = &C::m_lastTrackSize,
                                                .announced = platform::Announced::No};
    static constexpr Row<int64_t> lastChartSize{.key = "lastChartSize", .member = &C::m_lastChartSize,
                                                .announced = platform::Announced::No};
    static constexpr Row<bool> showAthleteInfo{.key = "showAthleteInfo", .member = &C::m_showAthleteInfo,
                                               .announced = platform::Announced::No};
    static constexpr Row<platform::ValueArray> collapsedActivityGroups{
        .key = "collapsedActivityGroups", .member = &C::m_collapsedActivityGroups,
        .announced = platform::Announced::No, .mutability = M::Mutable};
    static constexpr Row<platform::ValueArray> collapsedEquipmentGroups{
        .key = "collapsedEquipmentGroups", .member = &C::m_collapsedEquipmentGroups,
        .announced = platform::Announced::No, .mutability = M::Mutable};
    // Absent: sorted by date, ascending (initWithCoder).
    static constexpr Row<QString> collectionSortKey{.key = "collectionSortKey", .member = &C::m_collectionSortKey,
                                                    .archived = Archived::YesIfPresent};
    // Reads as false when missing, so initWithCoder sets it to true if the sort key is missing
    // too. With a sort key stored, a false here is a real choice and stays.
    static constexpr Row<bool> collectionSortAscending{.key = "collectionSortAscending",
                                                       .member = &C::m_collectionSortAscending};
    // Older versions stored the columns under the row's key (initWithCoder).
    static constexpr Row<platform::Value> outlineColumnSetup{
        .key = "outlineColumnSetup", .member = &C::m_outlineColumnSetup, .archived = Archived::As,
        .archiveKey = "outlineColumnSetup222", .announced = platform::Announced::No};
    static constexpr Row<QString> outlineSortDescriptorKey{.key = "outlineSortDescriptorKey",
                                                           .member = &C::m_outlineSortDescriptorKey,
                                                           .announced = platform::Announced::No};
    // The three outline sort directions are stored negated under their own keys.
    static constexpr Row<bool> outlineSortDescriptorAscending{.key = "outlineSortDescriptorAscending",
                                                              .member = &C::m_outlineSortDescriptorAscending,
                                                              .archived = Archived::Negated,
                                                              .announced = platform::Announced::No};
    static constexpr Row<platform::Value> segmentOutlineColumnSetup{.key = "segmentOutlineColumnSetup",
                                                                    .member = &C::m_segmentOutlineColumnSetup,
                                                                    .announced = platform::Announced::No};
    static constexpr Row<QString> segmentOutlineSortDescriptorKey{.key = "segmentOutlineSortDescriptorKey",
                                                                  .member = &C::m_segmentOutlineSortDescriptorKey,
                                                                  .announced = platform::Announced::No};
    // Ascending true is written as false under this key, so code that reads the archive directly
    // has to flip the value. Dropping Negated would reverse the sort direction in existing
    // documents.
    static constexpr Row<bool> segmentOutlineSortDescriptorAscending{
        .key = "segmentOutlineSortDescriptorAscending", .member = &C::m_segmentOutlineSortDescriptorAscending,
        .archived = Archived::Negated, .announced = platform::Announced::No};
    static constexpr Row<platform::Value> trackPointEditorColumnSetup{.key = "trackPointEditorColumnSetup",
                                                                      .member = &C::m_trackPointEditorColumnSetup,
                                                                      .announced = platform::Announced::No};
    // The equipment window follows these three (announced).
    static constexpr Row<int32_t> equipmentDisplay{.key = "equipmentDisplay", .member = &C::m_equipmentDisplay};
    // Absent: sorted by name, ascending (initWithCoder).
    static constexpr Row<QString> equipmentCollectionSortKey{.key = "equipmentCollectionSortKey",
                                                             .member = &C::m_equipmentCollectionSortKey,
                                                             .archived = Archived::YesIfPresent};
    // Follows the same rule as collectionSortAscending: false when missing, then turned to true by
    // initWithCoder if equipmentCollectionSortKey is missing from the archive.
    static constexpr Row<bool> equipmentCollectionSortAscending{.key = "equipmentCollectionSortAscending",
                                                                .member = &C::m_equipmentCollectionSortAscending};
    static constexpr Row<platform::Value> equipmentOutlineColumnSetup{.key = "equipmentOutlineColumnSetup",
                                                                      .member = &C::m_equipmentOutlineColumnSetup,
                                                                      .announced = platform::Announced::No};
    static constexpr Row<QString> equipmentOutlineSortDescriptorKey{.key = "equipmentOutlineSortDescriptorKey",
                                                                    .member = &C::m_equipmentOutlineSortDescriptorKey,
                                                                    .announced = platform::Announced::No};
    static constexpr Row<bool> equipmentOutlineSortDescriptorAscending{
        .key = "equipmentOutlineSortDescriptorAscending", .member = &C::m_equipmentOutlineSortDescriptorAscending,
        .archived = Archived::Negated, .announced = platform::Announced::No};
    // Secrets: the archive keeps their references; older versions kept them in the clear under the
    // row's key (initWithCoder).
    static constexpr Row<platform::SecretValue> twitterAuthorizationInfo{
        .key = "twitterAuthorizationInfo", .member = &C::m_twitterAuthorizationInfo, .archived = Archived::As,
        .archiveKey = "twitterAuthorizationInfoReference", .announced = platform::Announced::No};
    // The two keys do different work. archiveKey is where the reference is written and read; key
    // is what initWithCoder hands to moveClearSecret to find a value kept in the clear. Renaming
    // key would leave such values behind in older documents.
    static constexpr Row<platform::SecretValue> facebookAuthorizationInfo{
        .key = "facebookAuthorizationInfo", .member = &C::m_facebookAuthorizationInfo, .archived = Archived::As,
        .archiveKey = "facebookAuthorizationInfoReference", .announced = platform::Announced::No};
    static constexpr Row<bool> publishLocationInfoOnTwitter{.key = "publishLocationInfoOnTwitter",
                                                            .member = &C::m_publishLocationInfoOnTwitter,
                                                            .announced = platform::Announced::No};
    static constexpr Row<bool> publishChartOnFacebook{.key = "publishChartOnFacebook",
                                                      .member = &C::m_publishChartOnFacebook,
                                                      .announced = platform::Announced::No};
    // Older versions kept only the last new activity's type id (initWithCoder).
    static constexpr Row<platform::Value> lastNewObjectInfo{.key = "lastNewObjectInfo",
                                                            .member = &C::m_lastNewObjectInfo,
                                                            .announced = platform::Announced::No,
                                                            .classes = &kPlainValueClasses};
    static constexpr Row<int32_t> calendarDisplayMode{.key = "calendarDisplayMode", .member = &C::m_calendarDisplayMode,
                                                      .announced = platform::Announced::No};
    // Keeps the constructed order when the key is missing, instead of falling back to false.
    static constexpr Row<bool> calendarOrderedDescending{.key = "calendarOrderedDescending",
                                                         .member = &C::m_calendarOrderedDescending,
                                                         .archived = Archived::YesIfPresent,
                                                         .announced = platform::Announced::No};
    // Kept oldest first, the order addSearchFilter appends in; the getter turns it round for
    // display. The optional keeps "nothing stored" apart from an empty list.
    static constexpr Row<std::optional<QStringList>> recentSearchFilters{.key = "recentSearchFilters",
                                                                         .member = &C::m_recentSearchFilters,
                                                                         .announced = platform::Announced::No};
    static constexpr Row<bool> displayTableInAthleteDetails{.key = "displayTableInAthleteDetails",
                                                            .member = &C::m_displayTableInAthleteDetails,
                                                            .announced = platform::Announced::No};
    // A dictionary from a layout key to its layout. It may hold no dictionary until
    // saveSplitLayout makes one.
    static constexpr Row<platform::Value> splitLayouts{.key = "splitLayouts", .member = &C::m_splitLayouts,
                                                       .announced = platform::Announced::No,
                                                       .mutability = M::Mutable};
    // Stored as two numbers, written only when a position is set; both 0 read as none.
    static constexpr const char* kStartupMapLatitudeKey = "startupMapLatitude";
    // The key names are shared by the writing and the reading function below, so the two cannot
    // drift apart.
    static constexpr const char* kStartupMapLongitudeKey = "startupMapLongitude";
    // A Row maps one key to one member. The coordinate needs two keys and an optional object, so
    // it brings its own pair of functions, writing first and reading second.
    static constexpr platform::DeclaredCustomProperty<C> startupMapCoordinate{
        "startupMapCoordinate",
        [](const C& c, platform::KeyedArchiver& coder) {
            // With no position neither key is written. On reading, both numbers then come back as
            // 0, which the reader turns into no position again.
            if (!c.m_startupMapCoordinate) return;
            coder.encodeDouble(c.m_startupMapCoordinate->latitude(), kStartupMapLatitudeKey);
            coder.encodeDouble(c.m_startupMapCoordinate->longitude(), kStartupMapLongitudeKey);
        },
        [](C& c, platform::KeyedUnarchiver& coder) {
            const double latitude = coder.decodeDoubleForKey(kStartupMapLatitudeKey);
            const double longitude = coder.decodeDoubleForKey(kStartupMapLongitudeKey);
            // Both numbers have to be 0 to count as none: latitude 0 with longitude 12.5 still
            // gives a coordinate. The assignment happens in either case, so a position held before
            // the decode does not survive an archive without one.
            c.m_startupMapCoordinate = (latitude == 0 && longitude == 0)
                                           ? nullptr
                                           : std::make_shared<BRMapCoordinate>(latitude, longitude, 0.0, true);
        }};
    static constexpr Row<double> startupMapZoom{.key = "startupMapZoom", .member = &C::m_startupMapZoom,
                                                .announced = platform::Announced::No};
    // None read: made from the older documents' per-service authorisation (initWithCoder).
    static constexpr Settings<KesaDocumentSyncPreferences> syncPreferences{
        .key = "syncPreferences", .member = &C::m_syncPreferences, .objectClass = "KesaDocumentSyncPreferences"};
    // Here a missing object needs no search in older keys, so a new one is enough and the pointer
    // is set after decoding.
    static constexpr Settings<KesaDocumentTrackPreferences> recorderTrackPreferences{
        .key = "recorderTrackPreferences", .member = &C::m_recorderTrackPreferences,
        .archived = Archived::YesOrDefault, .objectClass = "KesaDocumentTrackPreferences"};
    // None read: made from the older documents' dashboard keys (initWithCoder).
    static constexpr Settings<KesaDocumentDashboardPreferences> dashboardPreferences{
        .key = "dashboardPreferences", .member = &C::m_dashboardPreferences,
        .objectClass = "KesaDocumentDashboardPreferences"};
    // A dictionary from document id to passcode. It is valid for one pairing generation, stored in
    // its own row below, and the two have to be changed together when a new generation starts.
    static constexpr Row<platform::Value> issuedNetworkSyncPasscodes{.key = "issuedNetworkSyncPasscodes",
                                                                     .member = &C::m_issuedNetworkSyncPasscodes,
                                                                     .announced = platform::Announced::No,
                                                                     .classes = &kPlainValueClasses};
    // Has the same shape as the issued passcodes but no generation beside it, so a new pairing
    // generation does not drop these.
    static constexpr Row<platform::Value> receivedNetworkSyncPasscodes{.key = "receivedNetworkSyncPasscodes",
                                                                       .member = &C::m_receivedNetworkSyncPasscodes,
                                                                       .announced = platform::Announced::No,
                                                                       .classes = &kPlainValueClasses};
    // Where a previous version filed the passcodes in the keyring (initWithCoder, encodeWithCoder).
    static constexpr const char* kIssuedKeyringReferenceKey = "issuedNetworkSyncPasscodesReference";
    // Both reference keys stay out of the row lists because they are written only while a
    // reference is not empty. Once the passcodes are merged, the next archive has no such key.
    static constexpr const char* kReceivedKeyringReferenceKey = "receivedNetworkSyncPasscodesReference";
    // The application's pairing generation the issued passcodes belong to.
    static constexpr Row<int64_t> issuedNetworkSyncPasscodesGeneration{
        .key = "issuedNetworkSyncPasscodesGeneration", .member = &C::m_issuedNetworkSyncPasscodesGeneration,
        .announced = platform::Announced::No};

    // This list, not the order of the declarations above, decides what is archived and in which
    // order; statusMessageVerbosity, for one, is declared early and listed late. A new row has no
    // effect on documents until it is added here, and it must be declared before this point.
    static constexpr platform::DeclaredProperties all{documentID,
                                                      chartPreferences,
                                                      summaryPreferences,
                                                      athletePreferences,
                                                      variableConfiguration,
                                                      publishingPreferences,
                                                      dashboardVisible,
                                                      displayMode,
                                                      showSidebar,
                                                      showActivities,
                                                      showTrack,
                                                      showChart,
                                                      lastTrackSize,
                                                      lastChartSize,
                                                      showAthleteInfo,
                                                      collapsedActivityGroups,
                                                      collapsedEquipmentGroups,
                                                      collectionSortKey,
                                                      collectionSortAscending,
                                                      outlineColumnSetup,
                                                      outlineSortDescriptorKey,
                                                      outlineSortDescriptorAscending,
                                                      segmentOutlineColumnSetup,
                                                      segmentOutlineSortDescriptorKey,
                                                      segmentOutlineSortDescriptorAscending,
                                                      trackPointEditorColumnSetup,
                                                      equipmentDisplay,
                                                      equipmentCollectionSortKey,
                                                      equipmentCollectionSortAscending,
                                                      equipmentOutlineColumnSetup,
                                                      equipmentOutlineSortDescriptorKey,
                                                      equipmentOutlineSortDescriptorAscending,
                                                      twitterAuthorizationInfo,
                                                      facebookAuthorizationInfo,
                                                      publishLocationInfoOnTwitter,
                                                      publishChartOnFacebook,
                                                      statusMessageVerbosity,
                                                      lastNewObjectInfo,
                                                      calendarDisplayMode,
                                                      calendarOrderedDescending,
                                                      recentSearchFilters,
                                                      displayTableInAthleteDetails,
                                                      splitLayouts,
                                                      startupMapCoordinate,
                                                      startupMapZoom,
                                                      syncPreferences,
                                                      recorderTrackPreferences,
                                                      dashboardPreferences,
                                                      issuedNetworkSyncPasscodes,
                                                      receivedNetworkSyncPasscodes,
                                                      issuedNetworkSyncPasscodesGeneration};
    // The key-value table: the document id (read only), what the main window observes, and what the
    // browsing views keep (the tiles' sort orders and the equipment display are observed; the views
    // write the others by key).
    static constexpr platform::DeclaredProperties observed{dashboardVisible,
                                                           displayMode,
                                                           editingTrackData,
                                                           showActivities,
                                                           showChart,
                                                           showSidebar,
                                                           showTrack,
                                                           statusMessageVerbosity,
                                                           collectionSortKey,
                                                           collectionSortAscending,
                                                           outlineColumnSetup,
                                                           outlineSortDescriptorKey,
                                                           outlineSortDescriptorAscending,
                                                           segmentOutlineColumnSetup,
                                                           segmentOutlineSortDescriptorKey,
                                                           segmentOutlineSortDescriptorAscending,
                                                           calendarDisplayMode,
                                                           calendarOrderedDescending,
                                                           equipmentDisplay,
                                                           equipmentCollectionSortKey,
                                                           equipmentCollectionSortAscending,
                                                           equipmentOutlineColumnSetup,
                                                           equipmentOutlineSortDescriptorKey,
                                                           equipmentOutlineSortDescriptorAscending};
};

// Gives a new document its own id and a full set of sub-settings, so the pointers are set even if
// nothing is decoded. initWithCoder works on such an object and overwrites these values, which is
// why defaults made here can serve as the fallback for missing keys.
KesaDocumentPreferences::KesaDocumentPreferences()
    : m_documentID(platform::uuidString()),
      m_chartPreferences(std::make_shared<KesaDocumentChartPreferences>()),
      m_summaryPreferences(std::make_shared<KesaDocumentSummaryPreferences>()),
      m_athletePreferences(std::make_shared<KesaDocumentAthletePreferences>()),
      m_syncPreferences(std::make_shared<KesaDocumentSyncPreferences>()),
      m_dashboardPreferences(std::make_shared<KesaDocumentDashboardPreferences>()),
      m_variableConfiguration(std::make_shared<KesaDocumentVariableConfiguration>()),
      m_publishingPreferences(std::make_shared<KesaDocumentPublishingPreferences>()),
      m_recorderTrackPreferences(std::make_shared<KesaDocumentTrackPreferences>())
{
}

// Builds the table on the first call and hands out the same one afterwards. The returned reference
// stays valid until static objects are destroyed at exit.
const platform::PropertyTable& KesaDocumentPreferences::staticPropertyTable()
{
    // The initialiser of a function-local static runs once, even if several threads call first at
    // the same time. The lambda allows the table to be filled step by step and still be const.
    static const platform::PropertyTable table = [] {
        // Starts from a copy of the base class's table, so keys declared there stay reachable
        // through this class.
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // Only a getter is passed, with no setter, which makes the id read only by key. Adding
        // documentID to the observed list would go round this.
        t.property(QString::fromLatin1(Declared::documentID.key), &KesaDocumentPreferences::documentID);
        return Declared::observed.addTo(t);
    }();
    return table;
}

// Hands the shared static table to code that holds the object through a base reference; there is
// no table per object.
const platform::PropertyTable& KesaDocumentPreferences::propertyTable() const
{
    return staticPropertyTable();
}

// These setters go through their row, which knows both the key and the member, so a change is
// announced under the name the key-value table uses. Assigning the member directly would leave
// observers with the old value.
void KesaDocumentPreferences::setDashboardVisible(bool value) { Declared::dashboardVisible.set(*this, value); }
void KesaDocumentPreferences::setDisplayMode(int32_t value) { Declared::displayMode.set(*this, value); }
void KesaDocumentPreferences::setEditingTrackData(bool value) { Declared::editingTrackData.set(*this, value); }
void KesaDocumentPreferences::setShowActivities(bool value) { Declared::showActivities.set(*this, value); }
void KesaDocumentPreferences::setShowChart(bool value) { Declared::showChart.set(*this, value); }
void KesaDocumentPreferences::setShowSidebar(bool value) { Declared::showSidebar.set(*this, value); }
void KesaDocumentPreferences::setShowTrack(bool value) { Declared::showTrack.set(*this, value); }
void KesaDocumentPreferences::setStatusMessageVerbosity(int32_t value)
{
    Declared::statusMessageVerbosity.set(*this, value);
}

// Shares ownership of the object passed in and does not copy it, so later edits made through the
// caller's pointer show up here too.
void KesaDocumentPreferences::setRecorderTrackPreferences(std::shared_ptr<KesaDocumentTrackPreferences> value)
{
    m_recorderTrackPreferences = std::move(value);
}

// Returns the stored texts in reverse, as a new list: stored run, bike, swim gives swim, bike,
// run. Changing the result does not touch the stored filters.
QStringList KesaDocumentPreferences::recentSearchFilters() const
{
    if (!m_recentSearchFilters) return QStringList();
    QStringList newestFirst(m_recentSearchFilters->rbegin(), m_recentSearchFilters->rend());
    return newestFirst;
}

// Records a search text as the newest one. The list stays free of blanks, of repeats of the new
// text and of half-typed forerunners. Example: with run, bike stored, adding "bike r" gives run,
// "bike r", because the last entry is a prefix of the new text.
void KesaDocumentPreferences::addSearchFilter(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Spaces alone count as no search, so nothing is stored and nothing is announced.
    if (trimmed.isEmpty()) return;
    QStringList filters = m_recentSearchFilters.value_or(QStringList());
    // last() must not be called on an empty list, so the first text ever stored skips this block.
    if (!filters.isEmpty()) {
        // Typing on extends the most recent text: the longer text replaces it.
        if (trimmed.startsWith(filters.last(), Qt::CaseSensitive)) filters.removeLast();
        // Takes out an older equal entry, so a repeated search moves to the end instead of
        // appearing twice: bike, run with bike added becomes run, bike.
        filters.removeAll(trimmed);
    }
    // Goes to the end as the newest. The trimming that follows drops from the front, so with 10
    // texts stored an eleventh pushes out the oldest.
    filters.append(trimmed);
    while (filters.size() > 10) filters.removeFirst();
    // Repeating the latest search removes it and appends it again, which leaves the list as it
    // was; returning here spares observers an announcement without a change. If nothing was stored
    // yet, the comparison is false and the first text goes through.
    if (filters == m_recentSearchFilters) return;
    setRecentSearchFilters(filters);
}

// Replaces the whole list, which has to be in stored order, oldest first. An empty optional
// removes it. The result of recentSearchFilters() is newest first and must be reversed before it
// is passed in.
void KesaDocumentPreferences::setRecentSearchFilters(std::optional<QStringList> oldestFirst)
{
    static const QString key = QStringLiteral("recentSearchFilters");
    // The two calls bracket the assignment, so an observer can be told both before and after the
    // change. The key has to match the name in the row, as it is spelled out a second time here.
    willChange(key);
    m_recentSearchFilters = std::move(oldestFirst);
    didChange(key);
}

// Looks the layout up in the stored dictionary without creating one, so asking for a layout
// changes nothing in the document.
platform::Value KesaDocumentPreferences::splitLayoutForKey(const QString& key) const
{
    return m_splitLayouts.toDictionary().value(key);
}

// Adds one layout and leaves those under other keys alone. No change is announced.
void KesaDocumentPreferences::saveSplitLayout(const platform::Value& layout, const QString& key)
{
    // A new document, or an archive with something else under the key, may hold no dictionary; an
    // empty one replaces it so that the insert below has a place to go.
    if (!m_splitLayouts.isDictionary()) m_splitLayouts = platform::Value(platform::ValueDictionary());
    // Works on the dictionary inside the member. Inserting into the result of toDictionary() would
    // change a temporary and lose the layout.
    m_splitLayouts.dictionaryRef().insert(key, layout);
}

// Gives the stored passcodes whatever their generation. Callers that must not see passcodes of a
// forgotten pairing use the overload that takes the generation.
platform::ValueDictionary KesaDocumentPreferences::issuedNetworkSyncPasscodes() const
{
    return m_issuedNetworkSyncPasscodes.toDictionary();
}

platform::ValueDictionary KesaDocumentPreferences::receivedNetworkSyncPasscodes() const
{
    return m_receivedNetworkSyncPasscodes.toDictionary();
}

// Returns an extended copy and leaves its argument alone; the callers store the result themselves.
// That makes it usable for the issued and the received passcodes alike.
platform::ValueDictionary KesaDocumentPreferences::addNetworkSyncPasscode(const QString& passcode,
                                                                          const QString& documentID,
                                                                          const platform::ValueDictionary& dictionary)
{
    platform::ValueDictionary result = dictionary;
    // The document id is the key, so there is one passcode per document: a second one for the same
    // id takes the place of the first.
    result.insert(documentID, passcode);
    return result;
}

// Passcodes of another generation are hidden, not deleted: with generation 3 stored, asking for 4
// gives an empty dictionary while the old entries remain until they are replaced or cleared.
platform::ValueDictionary KesaDocumentPreferences::issuedNetworkSyncPasscodes(int64_t pairingGeneration) const
{
    // An archive without the generation key reads as 0, so its passcodes are returned for
    // generation 0 and for no other.
    if (pairingGeneration != m_issuedNetworkSyncPasscodesGeneration) return {};
    return issuedNetworkSyncPasscodes();
}

// Adds to what is stored without looking at the generation or changing it. To issue under a given
// generation, use the overload below.
void KesaDocumentPreferences::addIssuedNetworkSyncPasscode(const QString& passcode, const QString& documentID)
{
    m_issuedNetworkSyncPasscodes = addNetworkSyncPasscode(passcode, documentID, issuedNetworkSyncPasscodes());
}

// Forgets the issued passcodes, both those in memory and the reference to those still in the
// keyring. The received ones stay. Clearing the reference also makes a keyring read that is
// already under way come to nothing, since takeKeyringPasscodes compares references.
void KesaDocumentPreferences::clearIssuedNetworkSyncPasscodes()
{
    m_issuedNetworkSyncPasscodes = platform::Value();
    // Forgotten pairings stay forgotten: what a previous version filed in the keyring goes too.
    m_keyringPasscodes.issuedReference.clear();
}

// Example: stored generation 3 with passcodes for A and B, then one issued to C under 4, leaves C
// alone and generation 4. Another one issued under 4 is added beside C.
void KesaDocumentPreferences::addIssuedNetworkSyncPasscode(const QString& passcode, const QString& documentID,
                                                           int64_t pairingGeneration)
{
    // Passcodes of a forgotten generation go with the first one issued under the new one.
    const platform::ValueDictionary current = issuedNetworkSyncPasscodes(pairingGeneration);
    // Must follow the lookup above. If the new generation were stored first, it would match itself
    // and the old passcodes would be carried over.
    m_issuedNetworkSyncPasscodesGeneration = pairingGeneration;
    m_issuedNetworkSyncPasscodes = addNetworkSyncPasscode(passcode, documentID, current);
}

// Adds or replaces the passcode received for one document id, with no generation to check.
void KesaDocumentPreferences::addReceivedNetworkSyncPasscode(const QString& passcode, const QString& documentID)
{
    m_receivedNetworkSyncPasscodes = addNetworkSyncPasscode(passcode, documentID, receivedNetworkSyncPasscodes());
}

// Fetches both sets from the keyring and returns them beside the references they were read from.
// It works on its own copy of the references and changes no member, so the document may change
// before the result reaches takeKeyringPasscodes, which is where that is checked.
KesaDocumentPreferences::KeyringPasscodes KesaDocumentPreferences::readKeyringPasscodes(KeyringPasscodes references,
                                                                                        platform::SecretStore& store)
{
    // Has two kinds of empty answer. No value means "not settled": the reference is kept for
    // another try. An empty dictionary means "settled, nothing there": takeKeyringPasscodes then
    // clears the reference. Mixing them up would either lose passcodes or ask the keyring at each
    // opening.
    const auto read = [&store](const QString& reference) -> std::optional<platform::ValueDictionary> {
        // No reference means there is nothing to move, so the store is not asked at all.
        if (reference.isEmpty()) return std::nullopt;
        platform::Error error;
        const std::optional<QByteArray> bytes = store.read(reference, &error);
        // A keyring that is missing, refused or did not answer is asked again at the next opening;
        // one that holds nothing (or nothing readable) under the reference has nothing to move.
        if (!bytes) {
            // NotFound is the one error that settles the matter; with other codes the passcodes
            // may still be there.
            if (error.code != platform::SecretStore::NotFound) return std::nullopt;
            return platform::ValueDictionary();
        }
        const std::optional<platform::Value> value = platform::SecretValue::decodeValue(*bytes);
        // Bytes that do not decode count as settled too, since reading them again would give the
        // same result.
        return value ? value->toDictionary() : platform::ValueDictionary();
    };
    // The two sets are read independently, so a failure with one does not keep the other from
    // being moved.
    references.issued = read(references.issuedReference);
    references.received = read(references.receivedReference);
    return references;
}

// Merges what readKeyringPasscodes found into the document and then drops the references. Calling
// it twice with the same result does nothing the second time, because the first call cleared the
// references it acted on.
void KesaDocumentPreferences::takeKeyringPasscodes(const KeyringPasscodes& read)
{
    const auto take = [](platform::Value& member, QString& reference, const QString& readReference,
                         const std::optional<platform::ValueDictionary>& passcodes) {
        // A reference changed meanwhile (the issued ones forgotten): what was read is stale.
        if (!passcodes || reference.isEmpty() || reference != readReference) return;
        // The keyring's entries go in first and the document's own over them, so a passcode added
        // since the read wins: A 1, B 2 from the keyring with B 9 in the document gives A 1, B 9.
        platform::ValueDictionary merged = *passcodes;
        for (const auto& [peer, passcode] : member.toDictionary()) merged.insert(peer, passcode);
        // With nothing on either side the member is left as it is, instead of being turned into an
        // empty dictionary.
        if (!merged.isEmpty()) member = merged;
        // Marks this set as moved: encodeWithCoder writes no reference for it any more. It comes
        // after the merge, so the reference is not given up before the passcodes are in the
        // document.
        reference.clear();
    };
    // Each set is checked against its own reference. Forgetting the issued passcodes during the
    // read therefore does not stop the received ones from being taken over.
    take(m_issuedNetworkSyncPasscodes, m_keyringPasscodes.issuedReference, read.issuedReference, read.issued);
    take(m_receivedNetworkSyncPasscodes, m_keyringPasscodes.receivedReference, read.receivedReference, read.received);
}

// Writes the current format alone. Keys that readLegacySettings understands are not written back,
// so a document loaded from an older format is saved in the new one.
void KesaDocumentPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
    // Passcodes not yet moved out of the keyring stay referred to until they are.
    for (const auto& [reference, key] :
         {std::pair{&m_keyringPasscodes.issuedReference, Declared::kIssuedKeyringReferenceKey},
          std::pair{&m_keyringPasscodes.receivedReference, Declared::kReceivedKeyringReferenceKey}})
        if (!reference->isEmpty()) coder.encodeObject(platform::Value(*reference), QLatin1StringView(key));
}

// Fills an already constructed object from an archive. The order matters: rows first, then repairs
// for missing keys, then older formats, then secrets and keyring references. The keyring is not
// read here; only the references to its passcodes are kept.
bool KesaDocumentPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Has to come first, because it assigns the row members: fallbacks set earlier would be
    // overwritten, and the null tests in readLegacySettings would still see the constructor's
    // objects.
    Declared::all.decode(*this, coder);
    // The decode has replaced the constructor's id, so a document stored without one needs a new
    // one here. It becomes permanent once the document is saved.
    if (m_documentID.isEmpty()) m_documentID = platform::uuidString();
    // Absent sort keys: the lists sort as they did before the keys were stored.
    if (!coder.containsValueForKey(Declared::collectionSortKey.key)) m_collectionSortAscending = true;
    // The test looks at the archive, not at the member, because the member reads false both for a
    // missing key and for a stored descending order.
    if (!coder.containsValueForKey(Declared::equipmentCollectionSortKey.key)) m_equipmentCollectionSortAscending = true;
    if (!coder.containsValueForKey(Declared::outlineColumnSetup.archiveKey))
        m_outlineColumnSetup = coder.decodeAnyObject(Declared::outlineColumnSetup.key);
    // If the older key is present it overrides what the row has just read. A type id T becomes a
    // dictionary with the single entry kKesaDocumentPreferencesLastNewActivityTypeIdKey to T; a
    // null id clears the member.
    if (const char* legacy = "lastNewActivityTypeId"; coder.containsValueForKey(legacy)) {
        const platform::Value typeId = coder.decodeObjectOfClass("NSString", legacy);
        m_lastNewObjectInfo = typeId.isNull() ? platform::Value()
                                              : platform::Value(platform::ValueDictionary{
                                                    {kKesaDocumentPreferencesLastNewActivityTypeIdKey, typeId}});
    }
    // Relies on the decode above having left null the sub-settings this archive does not have.
    readLegacySettings(coder);
    // Secrets an older version kept in the clear move to the secret store.
    for (const auto* row : {&Declared::twitterAuthorizationInfo, &Declared::facebookAuthorizationInfo})
        platform::moveClearSecret(coder, row->ref(*this), kPlainValueClasses, row->key);
    // An empty string stands for "no reference" throughout: readKeyringPasscodes skips it,
    // takeKeyringPasscodes ignores it and encodeWithCoder writes no key for it.
    const auto reference = [&coder](const char* key) {
        return coder.decodeObjectOfClasses(kPlainValueClasses, QLatin1StringView(key)).toString();
    };
    // Keeps the references without touching the store, so opening a document does not wait for the
    // keyring.
    m_keyringPasscodes.issuedReference = reference(Declared::kIssuedKeyringReferenceKey);
    m_keyringPasscodes.receivedReference = reference(Declared::kReceivedKeyringReferenceKey);
    // The coder is asked once, at the end, so by the time false is returned the members have
    // already been assigned. A caller must not take a failed object for an unchanged one.
    return !coder.hasFailed();
}

// Builds the three sub-settings whose rows leave null when missing. Each test stands alone, so a
// document that has some of the newer objects keeps them and has just the others made from older
// keys.
void KesaDocumentPreferences::readLegacySettings(platform::KeyedUnarchiver& coder)
{
    // The oldest documents kept one track settings object instead of setups.
    if (!m_variableConfiguration)
        m_variableConfiguration = KesaDocumentVariableConfiguration::initWithLegacyTrackPreferences(
            coder.decodeObjectOfClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences", u"trackPreferences"));
    // Older documents kept each service's authorisation under its own key, Withings' and Fitbit's in
    // the athlete settings.
    if (!m_syncPreferences) {
        // Reads one service's older value as a plain property list; the key names are those of the
        // older format and have to stay as spelled.
        auto legacy = [&](const char* key) { return coder.decodeObjectOfClasses(kPlainValueClasses, key); };
        // The arguments are told apart by position alone, so their order must match the
        // constructor's. Two of the values come from the athlete settings and have to be taken
        // before clearLegacyAuthorizationInfo runs below.
        m_syncPreferences = std::make_shared<KesaDocumentSyncPreferences>(
            legacy("garminConnectAuthorizationInfo"), legacy("suuntoMovescountAuthorizationInfo"),
            legacy("stravaAuthorizationInfo"), legacy("runKeeperAuthorizationInfo"),
            legacy("mapMyFitnessAuthorizationInfo"), m_athletePreferences->withingsAuthorizationInfo(),
            m_athletePreferences->fitbitAuthorizationInfo());
    }
    // The athlete settings keep no authorisation in memory once it was moved (or superseded).
    m_athletePreferences->clearLegacyAuthorizationInfo();
    // Older documents kept the dashboard's choices in the root.
    if (!m_dashboardPreferences) {
        // Starts from a new object, so choices that have no older key keep their defaults.
        m_dashboardPreferences = std::make_shared<KesaDocumentDashboardPreferences>();
        const char* intervalKey = "dashboardIntervalIndex";
        // A missing key is turned into -1 explicitly, because the decode alone would give 0 and
        // could not be told from a stored index 0.
        m_dashboardPreferences->setIntervalIndex(coder.containsValueForKey(intervalKey)
                                                     ? coder.decodeInt64ForKey(intervalKey)
                                                     : -1);
        // The list names the container and its elements: a set, mutable or not, and the strings in
        // it.
        m_dashboardPreferences->setDeselectedActivityTypeIds(coder.decodeObjectOfClasses(
            {"NSSet", "NSMutableSet", "NSString"}, "dashboardDeselectedActivityTypeIds"));
        // An array here, where the type ids above come as a set, so the order of the keys is kept.
        m_dashboardPreferences->setInfoKeys(
            coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "NSString"}, "dashboardInfoKeys"));
    }
}
