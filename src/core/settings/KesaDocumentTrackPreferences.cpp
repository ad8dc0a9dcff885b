/*
 * Archives, copies and publishes the track drawing settings by way of a table of rows, each tying
 * a key to a member. The setters go through the same rows. Decoding has a second stage: after the
 * rows are read, values from older archives are converted and written over what the rows gave. The
 * choice list of decorations stands outside the rows and is made by the constructor.
 */
#include "src/core/settings/KesaDocumentTrackPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"

namespace {

// Provider lists have been rearranged twice: the key before the current one counted one entry
// more at the front, the plain key (the property's own, `plainKey`) used an older list of four.
int64_t mapProviderIndexFromArchive(platform::KeyedUnarchiver& coder, const char* currentKey, const char* plainKey)
{
    // Keys are tried from newest to oldest, so an archive that holds several is read by the newest
    // one, whose index needs no conversion.
    if (coder.containsValueForKey(currentKey)) return coder.decodeInt64ForKey(currentKey);
    if (const char* previous = "mapProviderIndex_3_2"; coder.containsValueForKey(previous)) {
        const int64_t m = coder.decodeInt64ForKey(previous);
        // Dropping the front entry shifts the others down by one: 5 becomes 4 and 1 becomes 0. A
        // stored 0 stays 0, and negative values pass unchanged.
        return m > 0 ? m - 1 : m;
    }
    // With none of the keys present this reads 0, which the switch below maps to the first
    // provider.
    const int64_t m = coder.decodeInt64ForKey(plainKey);
    if (m < 0) return m;
    // The old positions 1, 2 and 3 move up by one because the current list has an entry at
    // position 1 that the old one lacked. An index past the four old entries falls back to 0.
    switch (m) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
    }
}

// The values must match the Decoration enum in the header, since a chosen value is meant to be
// stored as the decoration. The names are looked up on each call, so they follow the localisation
// in force when the object is made.
std::vector<std::shared_ptr<KesaEnumDescriptionMapping>> makeDecorationStyles()
{
    return {
        KesaEnumDescriptionMapping::mappingWithValue(0, platform::localized("TRACK-DECO:None")),
        KesaEnumDescriptionMapping::mappingWithValue(1, platform::localized("TRACK-DECO:Band")),
        KesaEnumDescriptionMapping::mappingWithValue(2, platform::localized("TRACK-DECO:Fur")),
        KesaEnumDescriptionMapping::mappingWithValue(3, platform::localized("TRACK-DECO:On Track")),
    };
}

} // namespace

// One row per property, in archive order.
struct KesaDocumentTrackPreferences::Declared {
    using C = KesaDocumentTrackPreferences;
    // Rows are filled by position: key, member, then optionally how the value is archived and the
    // key it is stored under.
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;

    // The string is both property name and, unless a row gives another, archive key; changing it
    // cuts off values in existing archives.
    static constexpr Row<bool> showDirection{"showDirection", &C::m_showDirection};
    static constexpr Row<bool> showMyMarkers{"showMyMarkers", &C::m_showMyMarkers};
    static constexpr Row<bool> showSplitMarkers{"showSplitMarkers", &C::m_showSplitMarkers};
    static constexpr Row<bool> absoluteSplitMetrics{"absoluteSplitMetrics", &C::m_absoluteSplitMetrics};
    static constexpr Row<bool> showStops{"showStops", &C::m_showStops};
    static constexpr Row<bool> showStopDuration{"showStopDuration", &C::m_showStopDuration};
    static constexpr Row<bool> showPeaks{"showPeaks", &C::m_showPeaks};
    static constexpr Row<int64_t> numberOfPeaks{"numberOfPeaks", &C::m_numberOfPeaks};
    // An archive without this key keeps the constructor's true; a plain row would read false and
    // hide the segments.
    static constexpr Row<bool> showSegments{"showSegments", &C::m_showSegments, Archived::YesIfPresent};
    static constexpr Row<int32_t> decoration{"decoration", &C::m_decoration};
    static constexpr Row<int32_t> decorationOrientation{"decorationOrientation", &C::m_decorationOrientation};
    static constexpr Row<int64_t> primaryZonesIndex{"primaryZonesIndex", &C::m_primaryZonesIndex};
    static constexpr Row<int64_t> secondaryZonesIndex{"secondaryZonesIndex", &C::m_secondaryZonesIndex};
    static constexpr Row<bool> collapseSelectionMetrics{"collapseSelectionMetrics", &C::m_collapseSelectionMetrics};
    // Written under the key of the current provider list; older lists are read in initWithCoder.
    static constexpr Row<int64_t> mapProviderIndex{"mapProviderIndex", &C::m_mapProviderIndex, Archived::As,
                                                   "mapProviderIndex_3_3"};
    // An absent key reads as 0, which initWithCoder then replaces by 1.
    static constexpr Row<uint64_t> trackDrawingStyle{"trackDrawingStyle", &C::m_trackDrawingStyle};
    static constexpr Row<bool> automaticallyShowPointInfo{"automaticallyShowPointInfo",
                                                          &C::m_automaticallyShowPointInfo};

    // A row missing from this list would still work in its setter, but encoding, decoding, copying
    // and the property table would pass it over.
    static constexpr platform::DeclaredProperties all{
        showDirection,      showMyMarkers,       showSplitMarkers,    absoluteSplitMetrics,
        showStops,          showStopDuration,    showPeaks,           numberOfPeaks,
        showSegments,       decoration,          decorationOrientation, primaryZonesIndex,
        secondaryZonesIndex, collapseSelectionMetrics, mapProviderIndex, trackDrawingStyle,
        automaticallyShowPointInfo};
};

KesaDocumentTrackPreferences::KesaDocumentTrackPreferences() : m_decorationStyles(makeDecorationStyles()) {}

const platform::PropertyTable& KesaDocumentTrackPreferences::staticPropertyTable()
{
    using C = KesaDocumentTrackPreferences;
    // Built once, on the first call, and shared by all objects; the base class's entries come
    // first.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // The three derived properties are computed from the decoration alone, so they are
        // declared dependent on its key. A new derived property needs the same entry.
        const QStringList decoration{QString::fromLatin1(Declared::decoration.key)};
        Declared::all.addTo(t)
            .computed<C>("decorationStyles",
                         [](const C& c) {
                             platform::ValueArray list;
                             for (const auto& m : c.m_decorationStyles) list.emplace_back(m);
                             return platform::Value(std::move(list));
                         })
            .property("displaysPrimaryZones", &C::displaysPrimaryZones)
            .property("displaysSecondaryZones", &C::displaysSecondaryZones)
            .property("hasZonesOrientation", &C::hasZonesOrientation)
            .dependsOn("displaysPrimaryZones", decoration)
            .dependsOn("displaysSecondaryZones", decoration)
            .dependsOn("hasZonesOrientation", decoration);
        return t;
    }();
    return table;
}

void KesaDocumentTrackPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The legacy keys have no row and are not written, so a saved archive is read back through the
    // current provider key.
    Declared::all.encode(*this, coder);
}

bool KesaDocumentTrackPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The object starts with the values of a new one; most keys then read as stored (false or 0
    // when absent).
    Declared::all.decode(*this, coder);
    // This must follow the row decoding, which would otherwise overwrite the four values set here.
    if (const char* legacy = "zonesIndex"; coder.containsValueForKey(legacy)) {
        // A single zone set coloured the track: it becomes the primary set of a band.
        m_primaryZonesIndex = coder.decodeInt64ForKey(legacy);
        // The secondary set is chosen to differ from the primary: a legacy index of 3 gives 3 and
        // 0, an index of 1 gives 1 and 3.
        m_secondaryZonesIndex = m_primaryZonesIndex == 3 ? 0 : 3;
        m_decoration = DecorationBand;
        m_decorationOrientation = 0;
    }
    // Replaces the row's own reading, which knows just the current key. For a current archive the
    // result is the same number.
    m_mapProviderIndex =
        mapProviderIndexFromArchive(coder, Declared::mapProviderIndex.storedKey(), Declared::mapProviderIndex.key);
    // 0 is not kept as a style; it becomes the default of a new object. Other values stay as
    // stored.
    if (m_trackDrawingStyle == 0) m_trackDrawingStyle = 1;
    return !coder.hasFailed();
}

// The constructor gives the copy its own decoration choices; the rows then overwrite the defaults
// with this object's values.
KesaDocumentTrackPreferencesPtr KesaDocumentTrackPreferences::copy() const
{
    auto c = std::make_shared<KesaDocumentTrackPreferences>();
    Declared::all.copy(*this, *c);
    return c;
}

// The setters hand the value to the row instead of assigning the member, and do no range check of
// their own.
void KesaDocumentTrackPreferences::setShowDirection(bool v) { Declared::showDirection.set(*this, v); }
void KesaDocumentTrackPreferences::setShowMyMarkers(bool v) { Declared::showMyMarkers.set(*this, v); }
void KesaDocumentTrackPreferences::setShowSplitMarkers(bool v) { Declared::showSplitMarkers.set(*this, v); }
void KesaDocumentTrackPreferences::setAbsoluteSplitMetrics(bool v) { Declared::absoluteSplitMetrics.set(*this, v); }
void KesaDocumentTrackPreferences::setShowStops(bool v) { Declared::showStops.set(*this, v); }
void KesaDocumentTrackPreferences::setShowStopDuration(bool v) { Declared::showStopDuration.set(*this, v); }
void KesaDocumentTrackPreferences::setShowPeaks(bool v) { Declared::showPeaks.set(*this, v); }
void KesaDocumentTrackPreferences::setNumberOfPeaks(int64_t v) { Declared::numberOfPeaks.set(*this, v); }
void KesaDocumentTrackPreferences::setShowSegments(bool v) { Declared::showSegments.set(*this, v); }
// The three derived zone properties change along with this value.
void KesaDocumentTrackPreferences::setDecoration(int32_t v) { Declared::decoration.set(*this, v); }
void KesaDocumentTrackPreferences::setDecorationOrientation(int32_t v) { Declared::decorationOrientation.set(*this, v); }
void KesaDocumentTrackPreferences::setPrimaryZonesIndex(int64_t v) { Declared::primaryZonesIndex.set(*this, v); }
void KesaDocumentTrackPreferences::setSecondaryZonesIndex(int64_t v) { Declared::secondaryZonesIndex.set(*this, v); }
void KesaDocumentTrackPreferences::setCollapseSelectionMetrics(bool v) { Declared::collapseSelectionMetrics.set(*this, v); }
// Expects a position in the current provider list; the conversion of older indexes happens in
// decoding alone.
void KesaDocumentTrackPreferences::setMapProviderIndex(int64_t v) { Declared::mapProviderIndex.set(*this, v); }
// A 0 set here comes back as 1 after archiving and decoding.
void KesaDocumentTrackPreferences::setTrackDrawingStyle(uint64_t v) { Declared::trackDrawingStyle.set(*this, v); }
void KesaDocumentTrackPreferences::setAutomaticallyShowPointInfo(bool v) { Declared::automaticallyShowPointInfo.set(*this, v); }
