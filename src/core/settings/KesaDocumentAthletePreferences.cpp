#include "src/core/settings/KesaDocumentAthletePreferences.h"

#include "platform/foundation/KeyedArchiver.h"
#include <mutex>
#include "platform/foundation/KeyedUnarchiver.h"

#include <iterator>

namespace {

const char* const kLegacyAuthorizationClassesNames[] = {
    "NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
    "NSNumber",     "NSDate",              "NSData",  "NSMutableData",  "NSNull"};
const platform::ArchiveClassList kLegacyAuthorizationClasses(kLegacyAuthorizationClassesNames, std::size(kLegacyAuthorizationClassesNames));

} // namespace

void KesaDocumentAthletePreferences::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDocumentAthletePreferences>("KesaDocumentAthletePreferences");
    });
}

KesaDocumentAthletePreferences::KesaDocumentAthletePreferences() = default;

KesaDocumentAthletePreferences::KesaDocumentAthletePreferences(Empty)
    : m_showTable(false),
      m_lastTableSize(0),
      m_showInspector(false),
      m_displayBasicChartMembers(false),
      m_displayFitnessChartMembers(false),
      m_displayTrainingChartMembers(false),
      m_displayConstitutionChartMembers(false),
      m_filterSelectionIndex(0)
{
}

void KesaDocumentAthletePreferences::clearLegacyAuthorizationInfo()
{
    m_withingsAuthorizationInfo = {};
    m_fitbitAuthorizationInfo = {};
}

void KesaDocumentAthletePreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(m_tableColumnSetup, u"tableColumnSetup");
    coder.encodeObject(m_tableSortDescriptorKey.isNull() ? platform::Value() : platform::Value(m_tableSortDescriptorKey),
                       u"tableSortDescriptorKey");
    coder.encodeBool(m_tableSortDescriptorAscending, u"tableSortDescriptorAscending");
    coder.encodeBool(m_showTable, u"showTable");
    coder.encodeInt64(m_lastTableSize, u"lastTableSize");
    coder.encodeBool(m_showInspector, u"showInspector");
    coder.encodeBool(m_displayBasicChartMembers, u"displayBasicChartMembers");
    coder.encodeBool(m_displayFitnessChartMembers, u"displayFitnessChartMembers");
    coder.encodeBool(m_displayTrainingChartMembers, u"displayTrainingChartMembers");
    coder.encodeBool(m_displayBodyChartMembers, u"displayBodyChartMembers");
    coder.encodeBool(m_displayConstitutionChartMembers, u"displayConstitutionChartMembers");
    coder.encodeBool(m_displayInfoChartMembers, u"displayInfoChartMembers");
    // The legacy authorisation keys are never written: the sync items keep that information.
    coder.encodeInt64(m_pictureInspectorTabIndex, u"pictureInspectorTabIndex");
    coder.encodeInt64(m_filterSelectionIndex, u"filterSelectionIndex");
    coder.encodeObject(platform::Value(m_layoutIndex), u"layoutIndex", platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeBool(true, u"filterSelectionIndex_updated342");
}

bool KesaDocumentAthletePreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Reading starts from a cleared object, not from the defaults of a new one.
    *this = KesaDocumentAthletePreferences(Empty{});
    m_tableColumnSetup = coder.decodeAnyObject(u"tableColumnSetup");
    const platform::Value sortKey = coder.decodeObjectOfClass("NSString", u"tableSortDescriptorKey");
    m_tableSortDescriptorKey = sortKey.isNull() ? QString() : sortKey.toString();
    m_tableSortDescriptorAscending = coder.decodeBoolForKey(u"tableSortDescriptorAscending");
    m_showTable = coder.decodeBoolForKey(u"showTable");
    m_lastTableSize = coder.decodeInt64ForKey(u"lastTableSize");
    m_showInspector = coder.decodeBoolForKey(u"showInspector");
    m_displayBasicChartMembers = coder.decodeBoolForKey(u"displayBasicChartMembers");
    m_displayFitnessChartMembers = coder.decodeBoolForKey(u"displayFitnessChartMembers");
    m_displayTrainingChartMembers = coder.containsValueForKey(u"displayTrainingChartMembers")
                                        ? coder.decodeBoolForKey(u"displayTrainingChartMembers")
                                        : true;
    m_displayBodyChartMembers = coder.decodeBoolForKey(u"displayBodyChartMembers");
    m_displayConstitutionChartMembers = coder.decodeBoolForKey(u"displayConstitutionChartMembers");
    m_displayInfoChartMembers = coder.decodeBoolForKey(u"displayInfoChartMembers");
    m_withingsAuthorizationInfo = coder.decodeObjectOfClasses(kLegacyAuthorizationClasses, u"withingsAuthorizationInfo");
    m_fitbitAuthorizationInfo = coder.decodeObjectOfClasses(kLegacyAuthorizationClasses, u"fitbitAuthorizationInfo");
    m_pictureInspectorTabIndex = coder.decodeInt64ForKey(u"pictureInspectorTabIndex");
    m_filterSelectionIndex = coder.decodeInt64ForKey(u"filterSelectionIndex");
    // The filter list grew by nine entries in front; older indexes move past them.
    // A stored index beyond any list stays beyond it rather than overflowing.
    if (!coder.containsValueForKey(u"filterSelectionIndex_updated342") && m_filterSelectionIndex > 0)
        m_filterSelectionIndex = m_filterSelectionIndex > INT64_MAX - 9 ? INT64_MAX : m_filterSelectionIndex + 9;
    m_layoutIndex = coder.decodeAnyObject(u"layoutIndex").toDictionary();
    return !coder.hasFailed();
}

bool KesaDocumentAthletePreferences::operator==(const KesaDocumentAthletePreferences& o) const
{
    return m_tableColumnSetup == o.m_tableColumnSetup && m_tableSortDescriptorKey == o.m_tableSortDescriptorKey
        && m_tableSortDescriptorAscending == o.m_tableSortDescriptorAscending && m_showTable == o.m_showTable
        && m_lastTableSize == o.m_lastTableSize && m_showInspector == o.m_showInspector
        && m_displayBasicChartMembers == o.m_displayBasicChartMembers
        && m_displayFitnessChartMembers == o.m_displayFitnessChartMembers
        && m_displayTrainingChartMembers == o.m_displayTrainingChartMembers
        && m_displayBodyChartMembers == o.m_displayBodyChartMembers
        && m_displayConstitutionChartMembers == o.m_displayConstitutionChartMembers
        && m_displayInfoChartMembers == o.m_displayInfoChartMembers
        && m_withingsAuthorizationInfo == o.m_withingsAuthorizationInfo
        && m_fitbitAuthorizationInfo == o.m_fitbitAuthorizationInfo
        && m_pictureInspectorTabIndex == o.m_pictureInspectorTabIndex
        && m_filterSelectionIndex == o.m_filterSelectionIndex && m_layoutIndex == o.m_layoutIndex;
}
