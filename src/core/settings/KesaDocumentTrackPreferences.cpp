#include "src/core/settings/KesaDocumentTrackPreferences.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/TextTable.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"

#include <mutex>

namespace {

// Provider lists have been rearranged twice: "mapProviderIndex_3_2" counted one entry more at the
// front, plain "mapProviderIndex" used an older list of four.
int64_t mapProviderIndexFromArchive(platform::KeyedUnarchiver& coder)
{
    if (coder.containsValueForKey("mapProviderIndex_3_3")) return coder.decodeInt64ForKey("mapProviderIndex_3_3");
    if (coder.containsValueForKey("mapProviderIndex_3_2")) {
        const int64_t m = coder.decodeInt64ForKey("mapProviderIndex_3_2");
        return m > 0 ? m - 1 : m;
    }
    const int64_t m = coder.decodeInt64ForKey("mapProviderIndex");
    if (m < 0) return m;
    switch (m) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
    }
}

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

KesaDocumentTrackPreferences::KesaDocumentTrackPreferences() : m_decorationStyles(makeDecorationStyles()) {}

void KesaDocumentTrackPreferences::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences");
    });
}

const platform::PropertyTable& KesaDocumentTrackPreferences::staticPropertyTable()
{
    using C = KesaDocumentTrackPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .property("showDirection", &C::showDirection, &C::setShowDirection)
            .property("showMyMarkers", &C::showMyMarkers, &C::setShowMyMarkers)
            .property("showSplitMarkers", &C::showSplitMarkers, &C::setShowSplitMarkers)
            .property("absoluteSplitMetrics", &C::absoluteSplitMetrics, &C::setAbsoluteSplitMetrics)
            .property("showStops", &C::showStops, &C::setShowStops)
            .property("showStopDuration", &C::showStopDuration, &C::setShowStopDuration)
            .property("showPeaks", &C::showPeaks, &C::setShowPeaks)
            .property("numberOfPeaks", &C::numberOfPeaks, &C::setNumberOfPeaks)
            .property("showSegments", &C::showSegments, &C::setShowSegments)
            .property("decoration", &C::decoration, &C::setDecoration)
            .property("decorationOrientation", &C::decorationOrientation, &C::setDecorationOrientation)
            .property("primaryZonesIndex", &C::primaryZonesIndex, &C::setPrimaryZonesIndex)
            .property("secondaryZonesIndex", &C::secondaryZonesIndex, &C::setSecondaryZonesIndex)
            .computed<C>("decorationStyles",
                         [](const C& c) {
                             platform::ValueArray list;
                             for (const auto& m : c.m_decorationStyles) list.emplace_back(m);
                             return platform::Value(std::move(list));
                         })
            .property("collapseSelectionMetrics", &C::collapseSelectionMetrics, &C::setCollapseSelectionMetrics)
            .property("mapProviderIndex", &C::mapProviderIndex, &C::setMapProviderIndex)
            .property("trackDrawingStyle", &C::trackDrawingStyle, &C::setTrackDrawingStyle)
            .property("automaticallyShowPointInfo", &C::automaticallyShowPointInfo,
                      &C::setAutomaticallyShowPointInfo)
            .property("displaysPrimaryZones", &C::displaysPrimaryZones)
            .property("displaysSecondaryZones", &C::displaysSecondaryZones)
            .property("hasZonesOrientation", &C::hasZonesOrientation)
            .dependsOn("displaysPrimaryZones", {"decoration"})
            .dependsOn("displaysSecondaryZones", {"decoration"})
            .dependsOn("hasZonesOrientation", {"decoration"});
    return table;
}

void KesaDocumentTrackPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeBool(m_showDirection, "showDirection");
    coder.encodeBool(m_showMyMarkers, "showMyMarkers");
    coder.encodeBool(m_showSplitMarkers, "showSplitMarkers");
    coder.encodeBool(m_absoluteSplitMetrics, "absoluteSplitMetrics");
    coder.encodeBool(m_showStops, "showStops");
    coder.encodeBool(m_showStopDuration, "showStopDuration");
    coder.encodeBool(m_showPeaks, "showPeaks");
    coder.encodeInt64(m_numberOfPeaks, "numberOfPeaks");
    coder.encodeBool(m_showSegments, "showSegments");
    coder.encodeInt64(m_decoration, "decoration");
    coder.encodeInt64(m_decorationOrientation, "decorationOrientation");
    coder.encodeInt64(m_primaryZonesIndex, "primaryZonesIndex");
    coder.encodeInt64(m_secondaryZonesIndex, "secondaryZonesIndex");
    coder.encodeBool(m_collapseSelectionMetrics, "collapseSelectionMetrics");
    coder.encodeInt64(m_mapProviderIndex, "mapProviderIndex_3_3");
    coder.encodeInt64(int64_t(m_trackDrawingStyle), "trackDrawingStyle");
    coder.encodeBool(m_automaticallyShowPointInfo, "automaticallyShowPointInfo");
}

bool KesaDocumentTrackPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The object starts with the values of a new one; most keys then read as stored (NO or 0
    // when absent).
    m_showDirection = coder.decodeBoolForKey("showDirection");
    m_showMyMarkers = coder.decodeBoolForKey("showMyMarkers");
    m_showSplitMarkers = coder.decodeBoolForKey("showSplitMarkers");
    m_absoluteSplitMetrics = coder.decodeBoolForKey("absoluteSplitMetrics");
    m_showStops = coder.decodeBoolForKey("showStops");
    m_showStopDuration = coder.decodeBoolForKey("showStopDuration");
    m_showPeaks = coder.decodeBoolForKey("showPeaks");
    m_numberOfPeaks = coder.decodeInt64ForKey("numberOfPeaks");
    if (coder.containsValueForKey("showSegments")) m_showSegments = coder.decodeBoolForKey("showSegments");
    if (coder.containsValueForKey("zonesIndex")) {
        // A single zone set coloured the track: it becomes the primary set of a band.
        m_primaryZonesIndex = coder.decodeInt64ForKey("zonesIndex");
        m_secondaryZonesIndex = m_primaryZonesIndex == 3 ? 0 : 3;
        m_decoration = DecorationBand;
        m_decorationOrientation = 0;
    } else {
        m_decoration = coder.decodeInt32ForKey("decoration");
        m_decorationOrientation = coder.decodeInt32ForKey("decorationOrientation");
        m_primaryZonesIndex = coder.decodeInt64ForKey("primaryZonesIndex");
        m_secondaryZonesIndex = coder.decodeInt64ForKey("secondaryZonesIndex");
    }
    m_collapseSelectionMetrics = coder.decodeBoolForKey("collapseSelectionMetrics");
    m_mapProviderIndex = mapProviderIndexFromArchive(coder);
    const int64_t style = coder.decodeInt64ForKey("trackDrawingStyle");
    m_trackDrawingStyle = style == 0 ? 1 : uint64_t(style);
    m_automaticallyShowPointInfo = coder.decodeBoolForKey("automaticallyShowPointInfo");
    return !coder.hasFailed();
}

KesaDocumentTrackPreferencesPtr KesaDocumentTrackPreferences::copy() const
{
    auto c = std::make_shared<KesaDocumentTrackPreferences>();
    c->m_showDirection = m_showDirection;
    c->m_showMyMarkers = m_showMyMarkers;
    c->m_showSplitMarkers = m_showSplitMarkers;
    c->m_absoluteSplitMetrics = m_absoluteSplitMetrics;
    c->m_showStops = m_showStops;
    c->m_showStopDuration = m_showStopDuration;
    c->m_showPeaks = m_showPeaks;
    c->m_numberOfPeaks = m_numberOfPeaks;
    c->m_showSegments = m_showSegments;
    c->m_decoration = m_decoration;
    c->m_decorationOrientation = m_decorationOrientation;
    c->m_primaryZonesIndex = m_primaryZonesIndex;
    c->m_secondaryZonesIndex = m_secondaryZonesIndex;
    c->m_collapseSelectionMetrics = m_collapseSelectionMetrics;
    c->m_mapProviderIndex = m_mapProviderIndex;
    c->m_trackDrawingStyle = m_trackDrawingStyle;
    c->m_automaticallyShowPointInfo = m_automaticallyShowPointInfo;
    return c;
}

void KesaDocumentTrackPreferences::setShowDirection(bool v) { changeValue("showDirection", m_showDirection, v); }
void KesaDocumentTrackPreferences::setShowMyMarkers(bool v) { changeValue("showMyMarkers", m_showMyMarkers, v); }
void KesaDocumentTrackPreferences::setShowSplitMarkers(bool v)
{
    changeValue("showSplitMarkers", m_showSplitMarkers, v);
}
void KesaDocumentTrackPreferences::setAbsoluteSplitMetrics(bool v)
{
    changeValue("absoluteSplitMetrics", m_absoluteSplitMetrics, v);
}
void KesaDocumentTrackPreferences::setShowStops(bool v) { changeValue("showStops", m_showStops, v); }
void KesaDocumentTrackPreferences::setShowStopDuration(bool v)
{
    changeValue("showStopDuration", m_showStopDuration, v);
}
void KesaDocumentTrackPreferences::setShowPeaks(bool v) { changeValue("showPeaks", m_showPeaks, v); }
void KesaDocumentTrackPreferences::setNumberOfPeaks(int64_t v) { changeValue("numberOfPeaks", m_numberOfPeaks, v); }
void KesaDocumentTrackPreferences::setShowSegments(bool v) { changeValue("showSegments", m_showSegments, v); }
void KesaDocumentTrackPreferences::setDecoration(int32_t v) { changeValue("decoration", m_decoration, v); }
void KesaDocumentTrackPreferences::setDecorationOrientation(int32_t v)
{
    changeValue("decorationOrientation", m_decorationOrientation, v);
}
void KesaDocumentTrackPreferences::setPrimaryZonesIndex(int64_t v)
{
    changeValue("primaryZonesIndex", m_primaryZonesIndex, v);
}
void KesaDocumentTrackPreferences::setSecondaryZonesIndex(int64_t v)
{
    changeValue("secondaryZonesIndex", m_secondaryZonesIndex, v);
}
void KesaDocumentTrackPreferences::setCollapseSelectionMetrics(bool v)
{
    changeValue("collapseSelectionMetrics", m_collapseSelectionMetrics, v);
}
void KesaDocumentTrackPreferences::setMapProviderIndex(int64_t v)
{
    changeValue("mapProviderIndex", m_mapProviderIndex, v);
}
void KesaDocumentTrackPreferences::setTrackDrawingStyle(uint64_t v)
{
    changeValue("trackDrawingStyle", m_trackDrawingStyle, v);
}
void KesaDocumentTrackPreferences::setAutomaticallyShowPointInfo(bool v)
{
    changeValue("automaticallyShowPointInfo", m_automaticallyShowPointInfo, v);
}
