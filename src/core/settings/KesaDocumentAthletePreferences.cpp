/*
 * Stores the athlete view settings in a keyed archive, restores them and compares them. One table
 * of rows ties archive keys to members, and both encoding and decoding walk it, so the two
 * directions cannot drift apart. Decoding then goes beyond the table: it picks up two legacy
 * authorisation values and adjusts a filter index from older archives, which relies on the rows
 * having been read first. Equality does not use the table but names the members by hand.
 */
#include "src/core/settings/KesaDocumentAthletePreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <iterator>

namespace {

// The class names accepted when the legacy authorisation values are decoded: plain containers,
// strings, numbers, dates, data and null. The array has static storage, so the pointers in it stay
// valid for the whole run.
const char* const kLegacyAuthorizationClassesNames[] = {
    "NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
    "NSNumber",     "NSDate",              "NSData",  "NSMutableData",  "NSNull"};
// The length comes from the array itself, so a name added above is counted without a second edit.
const platform::ArchiveClassList kLegacyAuthorizationClasses(kLegacyAuthorizationClassesNames, std::size(kLegacyAuthorizationClassesNames));

// Written with every archive: the filter index already counts the entries added in front.
const char* const kFilterIndexUpdatedKey = "filterSelectionIndex_updated342";

} // namespace

// One row per stored property, in archive order. The object read starts as a new one; absent keys
// then read as false / 0, but for the training chart members, which stay shown.
struct KesaDocumentAthletePreferences::Declared {
    using C = KesaDocumentAthletePreferences;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;

    // The quoted key is the archive format, while the member pointer is only the place in memory.
    // A member can be renamed freely, but a changed key would no longer find values in existing
    // archives. Being nested in the class gives the rows access to its private members.
    static constexpr Row<platform::Value> tableColumnSetup{"tableColumnSetup", &C::m_tableColumnSetup};
    static constexpr Row<QString> tableSortDescriptorKey{"tableSortDescriptorKey", &C::m_tableSortDescriptorKey};
    static constexpr Row<bool> tableSortDescriptorAscending{"tableSortDescriptorAscending",
                                                            &C::m_tableSortDescriptorAscending};
    static constexpr Row<bool> showTable{"showTable", &C::m_showTable};
    static constexpr Row<int64_t> lastTableSize{"lastTableSize", &C::m_lastTableSize};
    static constexpr Row<bool> showInspector{"showInspector", &C::m_showInspector};
    static constexpr Row<bool> displayBasicChartMembers{"displayBasicChartMembers", &C::m_displayBasicChartMembers};
    static constexpr Row<bool> displayFitnessChartMembers{"displayFitnessChartMembers",
                                                          &C::m_displayFitnessChartMembers};
    // This row alone passes an archive mode. With the plain form a missing key would read as false
    // and hide the training members, which a new object shows.
    static constexpr Row<bool> displayTrainingChartMembers{"displayTrainingChartMembers",
                                                           &C::m_displayTrainingChartMembers, Archived::YesIfPresent};
    static constexpr Row<bool> displayBodyChartMembers{"displayBodyChartMembers", &C::m_displayBodyChartMembers};
    static constexpr Row<bool> displayConstitutionChartMembers{"displayConstitutionChartMembers",
                                                               &C::m_displayConstitutionChartMembers};
    static constexpr Row<bool> displayInfoChartMembers{"displayInfoChartMembers", &C::m_displayInfoChartMembers};
    static constexpr Row<int64_t> pictureInspectorTabIndex{"pictureInspectorTabIndex", &C::m_pictureInspectorTabIndex};
    static constexpr Row<int64_t> filterSelectionIndex{"filterSelectionIndex", &C::m_filterSelectionIndex};
    // Designated initialisers set the mutability by name and leave any other option of the row at
    // its default. The dictionary is archived as mutable, matching the accessor that lets callers
    // edit it in place.
    static constexpr Row<platform::ValueDictionary> layoutIndex{
        .key = "layoutIndex", .member = &C::m_layoutIndex, .mutability = platform::KeyedArchiver::Mutability::Mutable};

    // Only rows listed here are written and read. One declared above but left out would compile
    // and silently never be stored.
    static constexpr platform::DeclaredProperties all{tableColumnSetup,
                                                      tableSortDescriptorKey,
                                                      tableSortDescriptorAscending,
                                                      showTable,
                                                      lastTableSize,
                                                      showInspector,
                                                      displayBasicChartMembers,
                                                      displayFitnessChartMembers,
                                                      displayTrainingChartMembers,
                                                      displayBodyChartMembers,
                                                      displayConstitutionChartMembers,
                                                      displayInfoChartMembers,
                                                      pictureInspectorTabIndex,
                                                      filterSelectionIndex,
                                                      layoutIndex};
};

// The starting values are the member initialisers in the class, for example a last table size of
// -1 and a filter index of 9.
KesaDocumentAthletePreferences::KesaDocumentAthletePreferences() = default;

// Call this only after the values have been copied elsewhere: they are never encoded, so once the
// object is saved again nothing can bring them back.
void KesaDocumentAthletePreferences::clearLegacyAuthorizationInfo()
{
    m_withingsAuthorizationInfo = {};
    m_fitbitAuthorizationInfo = {};
}

void KesaDocumentAthletePreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The legacy authorisation keys are never written: the sync items keep that information.
    Declared::all.encode(*this, coder);
    // Decoding tests only whether this key is present, not its value. Without it, each save and
    // load would add another nine to the filter index.
    coder.encodeBool(true, kFilterIndexUpdatedKey);
}

// Fills the object from the rows, then the legacy values, then adjusts the filter index. Without
// the marker key a stored index of 3 becomes 12, while 0 and negative values stay as they are;
// with the marker, 3 stays 3.
bool KesaDocumentAthletePreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Must come before the index adjustment, which works on the value read here.
    Declared::all.decode(*this, coder);
    // Read by hand rather than through rows, because a row would also write the value back on the
    // next encode.
    m_withingsAuthorizationInfo = coder.decodeObjectOfClasses(kLegacyAuthorizationClasses, u"withingsAuthorizationInfo");
    m_fitbitAuthorizationInfo = coder.decodeObjectOfClasses(kLegacyAuthorizationClasses, u"fitbitAuthorizationInfo");
    // The filter list grew by nine entries in front; older indexes move past them.
    // A stored index beyond any list stays beyond it rather than overflowing.
    if (!coder.containsValueForKey(kFilterIndexUpdatedKey) && m_filterSelectionIndex > 0)
        m_filterSelectionIndex = m_filterSelectionIndex > INT64_MAX - 9 ? INT64_MAX : m_filterSelectionIndex + 9;
    // Failure is asked for once, after all reads. Nothing is rolled back, so on false the members
    // hold whatever was assigned up to then.
    return !coder.hasFailed();
}

// A new member has to be added here as well as to the rows. The legacy values count too, so an
// object still holding them differs from its own copy read back from a new archive.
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
