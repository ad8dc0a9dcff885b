#include "src/core/settings/KesaDocumentPreferences.h"

#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include "BRFramework/map/BRMapCoordinate.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/Uuid.h"

namespace {

// Keys under which the archive keeps the references of secrets.
const QString kTwitterReferenceKey = QStringLiteral("twitterAuthorizationInfoReference");
const QString kFacebookReferenceKey = QStringLiteral("facebookAuthorizationInfoReference");
const QString kIssuedPasscodesReferenceKey = QStringLiteral("issuedNetworkSyncPasscodesReference");
const QString kReceivedPasscodesReferenceKey = QStringLiteral("receivedNetworkSyncPasscodesReference");

const char* const kPlainValueClassNames[] = {"NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray",
                                             "NSString", "NSMutableString", "NSNumber", "NSDate", "NSData",
                                             "NSMutableData", "NSNull", "NSSet", "NSMutableSet"};
const platform::ArchiveClassList kPlainValueClasses(kPlainValueClassNames, std::size(kPlainValueClassNames));

QString optionalString(platform::KeyedUnarchiver& coder, QAnyStringView key)
{
    const platform::Value value = coder.decodeObjectOfClass("NSString", key);
    return value.isNull() ? QString() : value.toString();
}

platform::Value stringValue(const QString& text)
{
    return text.isNull() ? platform::Value() : platform::Value(text);
}

// A secret that the archive holds either by reference or, from an older version, in the clear
// under legacyKey: the clear value moves to the secret store.
void readSecret(platform::KeyedUnarchiver& coder, platform::SecretValue& secret, const QString& referenceKey,
                QAnyStringView legacyKey)
{
    secret.setReference(optionalString(coder, referenceKey));
    const platform::Value clear = coder.decodeObjectOfClasses(kPlainValueClasses, legacyKey);
    if (!clear.isNull()) secret.setValue(clear);
}

void writeSecret(platform::KeyedArchiver& coder, const platform::SecretValue& secret, const QString& referenceKey)
{
    if (secret.isSet()) coder.encodeObject(secret.reference(), referenceKey);
}

} // namespace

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

const platform::PropertyTable& KesaDocumentPreferences::staticPropertyTable()
{
    using T = KesaDocumentPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .property("documentID", &T::documentID)
            .property("dashboardVisible", &T::dashboardVisible, &T::setDashboardVisible)
            .property("displayMode", &T::displayMode, &T::setDisplayMode)
            .property("editingTrackData", &T::editingTrackData, &T::setEditingTrackData)
            .property("showActivities", &T::showActivities, &T::setShowActivities)
            .property("showChart", &T::showChart, &T::setShowChart)
            .property("showSidebar", &T::showSidebar, &T::setShowSidebar)
            .property("showTrack", &T::showTrack, &T::setShowTrack)
            .property("statusMessageVerbosity", &T::statusMessageVerbosity, &T::setStatusMessageVerbosity);
    return table;
}

const platform::PropertyTable& KesaDocumentPreferences::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentPreferences::setBool(const char* key, bool& field, bool value)
{
    changeValue(QString::fromLatin1(key), field, value);
}

void KesaDocumentPreferences::setDashboardVisible(bool value) { setBool("dashboardVisible", m_dashboardVisible, value); }
void KesaDocumentPreferences::setEditingTrackData(bool value) { setBool("editingTrackData", m_editingTrackData, value); }
void KesaDocumentPreferences::setShowActivities(bool value) { setBool("showActivities", m_showActivities, value); }
void KesaDocumentPreferences::setShowChart(bool value) { setBool("showChart", m_showChart, value); }
void KesaDocumentPreferences::setShowSidebar(bool value) { setBool("showSidebar", m_showSidebar, value); }
void KesaDocumentPreferences::setShowTrack(bool value) { setBool("showTrack", m_showTrack, value); }

void KesaDocumentPreferences::setDisplayMode(int32_t value)
{
    changeValue(QStringLiteral("displayMode"), m_displayMode, value);
}

void KesaDocumentPreferences::setStatusMessageVerbosity(int32_t value)
{
    changeValue(QStringLiteral("statusMessageVerbosity"), m_statusMessageVerbosity, value);
}

void KesaDocumentPreferences::setRecorderTrackPreferences(std::shared_ptr<KesaDocumentTrackPreferences> value)
{
    m_recorderTrackPreferences = std::move(value);
}

QStringList KesaDocumentPreferences::recentSearchFilters() const
{
    if (!m_recentSearchFilters) return QStringList();
    QStringList newestFirst(m_recentSearchFilters->rbegin(), m_recentSearchFilters->rend());
    return newestFirst;
}

void KesaDocumentPreferences::addSearchFilter(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    QStringList filters = m_recentSearchFilters.value_or(QStringList());
    if (!filters.isEmpty()) {
        // Typing on extends the most recent text: the longer text replaces it.
        if (trimmed.startsWith(filters.last(), Qt::CaseSensitive)) filters.removeLast();
        filters.removeAll(trimmed);
    }
    filters.append(trimmed);
    while (filters.size() > 10) filters.removeFirst();
    m_recentSearchFilters = filters;
}

platform::Value KesaDocumentPreferences::splitLayoutForKey(const QString& key) const
{
    return m_splitLayouts.toDictionary().value(key);
}

void KesaDocumentPreferences::saveSplitLayout(const platform::Value& layout, const QString& key)
{
    if (!m_splitLayouts.isDictionary()) m_splitLayouts = platform::Value(platform::ValueDictionary());
    m_splitLayouts.dictionaryRef().insert(key, layout);
}

platform::ValueDictionary KesaDocumentPreferences::issuedNetworkSyncPasscodes() const
{
    return m_issuedNetworkSyncPasscodes.value().toDictionary();
}

platform::ValueDictionary KesaDocumentPreferences::receivedNetworkSyncPasscodes() const
{
    return m_receivedNetworkSyncPasscodes.value().toDictionary();
}

platform::ValueDictionary KesaDocumentPreferences::addNetworkSyncPasscode(const QString& passcode,
                                                                          const QString& documentID,
                                                                          const platform::ValueDictionary& dictionary)
{
    platform::ValueDictionary result = dictionary;
    result.insert(documentID, passcode);
    return result;
}

void KesaDocumentPreferences::addIssuedNetworkSyncPasscode(const QString& passcode, const QString& documentID)
{
    m_issuedNetworkSyncPasscodes.setValue(addNetworkSyncPasscode(passcode, documentID, issuedNetworkSyncPasscodes()));
}

void KesaDocumentPreferences::addReceivedNetworkSyncPasscode(const QString& passcode, const QString& documentID)
{
    m_receivedNetworkSyncPasscodes.setValue(
        addNetworkSyncPasscode(passcode, documentID, receivedNetworkSyncPasscodes()));
}

void KesaDocumentPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    using M = platform::KeyedArchiver::Mutability;
    coder.encodeObject(m_documentID, u"documentID");
    coder.encodeObject(platform::Value(m_chartPreferences), u"chartPreferences");
    coder.encodeObject(platform::Value(m_summaryPreferences), u"summaryPreferences");
    coder.encodeObject(platform::Value(m_athletePreferences), u"athletePreferences");
    coder.encodeObject(platform::Value(m_variableConfiguration), u"variableConfiguration");
    coder.encodeObject(platform::Value(m_publishingPreferences), u"publishingPreferences");
    coder.encodeBool(!m_dashboardVisible, u"dashboardHidden");
    coder.encodeInt64(m_displayMode, u"displayMode");
    coder.encodeBool(m_showSidebar, u"showSidebar");
    coder.encodeBool(m_showActivities, u"showActivities");
    coder.encodeBool(m_showTrack, u"showTrack");
    coder.encodeBool(m_showChart, u"showChart");
    coder.encodeInt64(m_lastTrackSize, u"lastTrackSize");
    coder.encodeInt64(m_lastChartSize, u"lastChartSize");
    coder.encodeBool(m_showAthleteInfo, u"showAthleteInfo");
    coder.encodeObject(platform::Value(m_collapsedActivityGroups), u"collapsedActivityGroups", M::Mutable);
    coder.encodeObject(platform::Value(m_collapsedEquipmentGroups), u"collapsedEquipmentGroups", M::Mutable);
    coder.encodeObject(stringValue(m_collectionSortKey), u"collectionSortKey");
    coder.encodeBool(m_collectionSortAscending, u"collectionSortAscending");
    coder.encodeObject(m_outlineColumnSetup, u"outlineColumnSetup222");
    coder.encodeObject(stringValue(m_outlineSortDescriptorKey), u"outlineSortDescriptorKey");
    coder.encodeBool(!m_outlineSortDescriptorAscending, u"outlineSortDescriptorAscending");
    coder.encodeObject(m_segmentOutlineColumnSetup, u"segmentOutlineColumnSetup");
    coder.encodeObject(stringValue(m_segmentOutlineSortDescriptorKey), u"segmentOutlineSortDescriptorKey");
    coder.encodeBool(!m_segmentOutlineSortDescriptorAscending, u"segmentOutlineSortDescriptorAscending");
    coder.encodeObject(m_trackPointEditorColumnSetup, u"trackPointEditorColumnSetup");
    coder.encodeInt64(m_equipmentDisplay, u"equipmentDisplay");
    coder.encodeObject(stringValue(m_equipmentCollectionSortKey), u"equipmentCollectionSortKey");
    coder.encodeBool(m_equipmentCollectionSortAscending, u"equipmentCollectionSortAscending");
    coder.encodeObject(m_equipmentOutlineColumnSetup, u"equipmentOutlineColumnSetup");
    coder.encodeObject(stringValue(m_equipmentOutlineSortDescriptorKey), u"equipmentOutlineSortDescriptorKey");
    coder.encodeBool(!m_equipmentOutlineSortDescriptorAscending, u"equipmentOutlineSortDescriptorAscending");
    writeSecret(coder, m_twitterAuthorizationInfo, kTwitterReferenceKey);
    writeSecret(coder, m_facebookAuthorizationInfo, kFacebookReferenceKey);
    coder.encodeBool(m_publishLocationInfoOnTwitter, u"publishLocationInfoOnTwitter");
    coder.encodeBool(m_publishChartOnFacebook, u"publishChartOnFacebook");
    coder.encodeInt64(m_statusMessageVerbosity, u"statusMessageVerbosity");
    coder.encodeObject(m_lastNewObjectInfo, u"lastNewObjectInfo");
    coder.encodeInt64(m_calendarDisplayMode, u"calendarDisplayMode");
    coder.encodeBool(m_calendarOrderedDescending, u"calendarOrderedDescending");
    platform::Value filters;
    if (m_recentSearchFilters) filters = platform::ValueConvert<QStringList>::to(*m_recentSearchFilters);
    coder.encodeObject(filters, u"recentSearchFilters");
    coder.encodeBool(m_displayTableInAthleteDetails, u"displayTableInAthleteDetails");
    coder.encodeObject(m_splitLayouts, u"splitLayouts", M::Mutable);
    if (m_startupMapCoordinate) {
        coder.encodeDouble(m_startupMapCoordinate->latitude(), u"startupMapLatitude");
        coder.encodeDouble(m_startupMapCoordinate->longitude(), u"startupMapLongitude");
    }
    coder.encodeDouble(m_startupMapZoom, u"startupMapZoom");
    coder.encodeObject(platform::Value(m_syncPreferences), u"syncPreferences");
    coder.encodeObject(m_recorderTrackPreferences ? platform::Value(m_recorderTrackPreferences) : platform::Value(),
                       u"recorderTrackPreferences");
    coder.encodeObject(platform::Value(m_dashboardPreferences), u"dashboardPreferences");
    writeSecret(coder, m_issuedNetworkSyncPasscodes, kIssuedPasscodesReferenceKey);
    writeSecret(coder, m_receivedNetworkSyncPasscodes, kReceivedPasscodesReferenceKey);
}

bool KesaDocumentPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // 1-2
    m_documentID = optionalString(coder, u"documentID");
    if (m_documentID.isEmpty()) m_documentID = platform::uuidString();
    // A missing chart settings object reads as a default one.
    if (auto chart = coder.decodeObjectOfClass<KesaDocumentChartPreferences>("KesaDocumentChartPreferences",
                                                                            u"chartPreferences"))
        m_chartPreferences = chart;
    if (auto summary = coder.decodeObjectOfClass<KesaDocumentSummaryPreferences>("KesaDocumentSummaryPreferences",
                                                                                u"summaryPreferences"))
        m_summaryPreferences = summary;
    if (auto athlete = coder.decodeObjectOfClass<KesaDocumentAthletePreferences>("KesaDocumentAthletePreferences",
                                                                                u"athletePreferences"))
        m_athletePreferences = athlete;
    // 3: the oldest documents kept one track settings object instead of setups.
    if (auto configuration = coder.decodeObjectOfClass<KesaDocumentVariableConfiguration>(
            "KesaDocumentVariableConfiguration", u"variableConfiguration")) {
        m_variableConfiguration = configuration;
    } else {
        m_variableConfiguration = KesaDocumentVariableConfiguration::initWithLegacyTrackPreferences(
            coder.decodeObjectOfClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences", u"trackPreferences"));
    }
    // 4
    if (auto publishing = coder.decodeObjectOfClass<KesaDocumentPublishingPreferences>(
            "KesaDocumentPublishingPreferences", u"publishingPreferences"))
        m_publishingPreferences = publishing;
    m_dashboardVisible = !coder.decodeBoolForKey(u"dashboardHidden");
    m_displayMode = coder.decodeInt32ForKey(u"displayMode");
    m_showSidebar = coder.containsValueForKey(u"showSidebar") ? coder.decodeBoolForKey(u"showSidebar") : true;
    m_showActivities = coder.containsValueForKey(u"showActivities") ? coder.decodeBoolForKey(u"showActivities") : true;
    m_showTrack = coder.decodeBoolForKey(u"showTrack");
    m_showChart = coder.decodeBoolForKey(u"showChart");
    m_lastTrackSize = coder.decodeInt64ForKey(u"lastTrackSize");
    m_lastChartSize = coder.decodeInt64ForKey(u"lastChartSize");
    m_showAthleteInfo = coder.decodeBoolForKey(u"showAthleteInfo");
    // 5
    m_collapsedActivityGroups = coder.decodeAnyObject(u"collapsedActivityGroups").toArray();
    m_collapsedEquipmentGroups = coder.decodeAnyObject(u"collapsedEquipmentGroups").toArray();
    if (coder.containsValueForKey(u"collectionSortKey")) {
        m_collectionSortKey = optionalString(coder, u"collectionSortKey");
        m_collectionSortAscending = coder.decodeBoolForKey(u"collectionSortAscending");
    } else {
        m_collectionSortKey = QStringLiteral("date");
        m_collectionSortAscending = true;
    }
    // 6
    m_outlineColumnSetup = coder.containsValueForKey(u"outlineColumnSetup222")
                               ? coder.decodeAnyObject(u"outlineColumnSetup222")
                               : coder.decodeAnyObject(u"outlineColumnSetup");
    m_outlineSortDescriptorKey = optionalString(coder, u"outlineSortDescriptorKey");
    m_outlineSortDescriptorAscending = !coder.decodeBoolForKey(u"outlineSortDescriptorAscending");
    m_segmentOutlineColumnSetup = coder.decodeAnyObject(u"segmentOutlineColumnSetup");
    m_segmentOutlineSortDescriptorKey = optionalString(coder, u"segmentOutlineSortDescriptorKey");
    m_segmentOutlineSortDescriptorAscending = !coder.decodeBoolForKey(u"segmentOutlineSortDescriptorAscending");
    m_trackPointEditorColumnSetup = coder.decodeAnyObject(u"trackPointEditorColumnSetup");
    m_equipmentDisplay = coder.decodeInt32ForKey(u"equipmentDisplay");
    if (coder.containsValueForKey(u"equipmentCollectionSortKey")) {
        m_equipmentCollectionSortKey = optionalString(coder, u"equipmentCollectionSortKey");
        m_equipmentCollectionSortAscending = coder.decodeBoolForKey(u"equipmentCollectionSortAscending");
    } else {
        m_equipmentCollectionSortKey = QStringLiteral("name");
        m_equipmentCollectionSortAscending = true;
    }
    m_equipmentOutlineColumnSetup = coder.decodeAnyObject(u"equipmentOutlineColumnSetup");
    m_equipmentOutlineSortDescriptorKey = optionalString(coder, u"equipmentOutlineSortDescriptorKey");
    m_equipmentOutlineSortDescriptorAscending = !coder.decodeBoolForKey(u"equipmentOutlineSortDescriptorAscending");
    readSecret(coder, m_twitterAuthorizationInfo, kTwitterReferenceKey, u"twitterAuthorizationInfo");
    readSecret(coder, m_facebookAuthorizationInfo, kFacebookReferenceKey, u"facebookAuthorizationInfo");
    m_publishLocationInfoOnTwitter = coder.decodeBoolForKey(u"publishLocationInfoOnTwitter");
    m_publishChartOnFacebook = coder.decodeBoolForKey(u"publishChartOnFacebook");
    // 7
    m_statusMessageVerbosity =
        coder.containsValueForKey(u"statusMessageVerbosity") ? coder.decodeInt32ForKey(u"statusMessageVerbosity") : 1;
    // 8
    if (coder.containsValueForKey(u"lastNewActivityTypeId")) {
        const platform::Value typeId = coder.decodeObjectOfClass("NSString", u"lastNewActivityTypeId");
        m_lastNewObjectInfo = typeId.isNull() ? platform::Value()
                                              : platform::Value(platform::ValueDictionary{
                                                    {kKesaDocumentPreferencesLastNewActivityTypeIdKey, typeId}});
    } else {
        m_lastNewObjectInfo = coder.decodeObjectOfClasses(kPlainValueClasses, u"lastNewObjectInfo");
    }
    // 9
    m_calendarDisplayMode =
        coder.containsValueForKey(u"calendarDisplayMode") ? coder.decodeInt32ForKey(u"calendarDisplayMode") : 0;
    m_calendarOrderedDescending = coder.containsValueForKey(u"calendarOrderedDescending")
                                      ? coder.decodeBoolForKey(u"calendarOrderedDescending")
                                      : true;
    const platform::Value filters = coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "NSString"},
                                                                u"recentSearchFilters");
    if (filters.isNull())
        m_recentSearchFilters.reset();
    else
        m_recentSearchFilters = platform::ValueConvert<QStringList>::from(filters);
    m_displayTableInAthleteDetails = coder.decodeBoolForKey(u"displayTableInAthleteDetails");
    m_splitLayouts = coder.decodeAnyObject(u"splitLayouts");
    // 10
    const double latitude = coder.decodeDoubleForKey(u"startupMapLatitude");
    const double longitude = coder.decodeDoubleForKey(u"startupMapLongitude");
    m_startupMapCoordinate = (latitude == 0 && longitude == 0)
                                 ? nullptr
                                 : std::make_shared<BRMapCoordinate>(latitude, longitude, 0.0, true);
    m_startupMapZoom = coder.decodeDoubleForKey(u"startupMapZoom");
    // 11: older documents kept each service's authorisation under its own key.
    if (auto sync = coder.decodeObjectOfClass<KesaDocumentSyncPreferences>("KesaDocumentSyncPreferences",
                                                                          u"syncPreferences")) {
        m_syncPreferences = sync;
    } else {
        auto legacy = [&](const char16_t* key) { return coder.decodeObjectOfClasses(kPlainValueClasses, QStringView(key)); };
        m_syncPreferences = std::make_shared<KesaDocumentSyncPreferences>(
            legacy(u"garminConnectAuthorizationInfo"), legacy(u"suuntoMovescountAuthorizationInfo"),
            legacy(u"stravaAuthorizationInfo"), legacy(u"runKeeperAuthorizationInfo"),
            legacy(u"mapMyFitnessAuthorizationInfo"), m_athletePreferences->withingsAuthorizationInfo(),
            m_athletePreferences->fitbitAuthorizationInfo());
    }
    // The athlete settings keep no authorisation in memory once it was moved (or superseded).
    m_athletePreferences->clearLegacyAuthorizationInfo();
    // 12
    auto recorder = coder.decodeObjectOfClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences",
                                                                            u"recorderTrackPreferences");
    m_recorderTrackPreferences = recorder ? recorder : std::make_shared<KesaDocumentTrackPreferences>();
    // 13
    if (auto dashboard = coder.decodeObjectOfClass<KesaDocumentDashboardPreferences>(
            "KesaDocumentDashboardPreferences", u"dashboardPreferences")) {
        m_dashboardPreferences = dashboard;
    } else {
        m_dashboardPreferences = std::make_shared<KesaDocumentDashboardPreferences>();
        m_dashboardPreferences->setIntervalIndex(coder.containsValueForKey(u"dashboardIntervalIndex")
                                                     ? coder.decodeInt64ForKey(u"dashboardIntervalIndex")
                                                     : -1);
        m_dashboardPreferences->setDeselectedActivityTypeIds(coder.decodeObjectOfClasses(
            {"NSSet", "NSMutableSet", "NSString"}, u"dashboardDeselectedActivityTypeIds"));
        m_dashboardPreferences->setInfoKeys(
            coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "NSString"}, u"dashboardInfoKeys"));
    }
    // 14
    readSecret(coder, m_issuedNetworkSyncPasscodes, kIssuedPasscodesReferenceKey, u"issuedNetworkSyncPasscodes");
    readSecret(coder, m_receivedNetworkSyncPasscodes, kReceivedPasscodesReferenceKey, u"receivedNetworkSyncPasscodes");
    return !coder.hasFailed();
}
