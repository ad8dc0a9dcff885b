/*
 * Declares the track drawing settings with their defaults, inline getters and a few answers worked
 * out from the decoration. Setters, archiving and copying are defined apart, where one table of
 * rows links the members to their keys. Decoding is meant for a newly made object, because a value
 * the archive lacks may stay as it was.
 */
#pragma once

#include "platform/foundation/values/Observable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
// A forward declaration is enough here, since the header holds just shared pointers to the
// mappings and never looks inside them.
class KesaEnumDescriptionMapping;
class KesaDocumentTrackPreferences;
using KesaDocumentTrackPreferencesPtr = std::shared_ptr<KesaDocumentTrackPreferences>;

// How the map pane draws an activity's track: markers, stops, peaks, segments, the zone
// decoration along the track with the zone sets it uses (by position in the setup's zones
// configuration), the map provider and the line style.
class KesaDocumentTrackPreferences : public platform::Observable {
public:
    // The map engine's track decoration styles.
    enum Decoration : int32_t { DecorationNone = 0, DecorationBand = 1, DecorationFur = 2, DecorationOnTrack = 3 };

    KesaDocumentTrackPreferences();

    const char* className() const override { return "KesaDocumentTrackPreferences"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    // Returns false when the coder has failed; members may have changed by then, so the object
    // should be dropped.
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // The result is independent: later changes to one object's settings leave the other as it was.
    KesaDocumentTrackPreferencesPtr copy() const;

    bool showDirection() const { return m_showDirection; }
    void setShowDirection(bool value);
    bool showMyMarkers() const { return m_showMyMarkers; }
    void setShowMyMarkers(bool value);
    bool showSplitMarkers() const { return m_showSplitMarkers; }
    void setShowSplitMarkers(bool value);
    bool absoluteSplitMetrics() const { return m_absoluteSplitMetrics; }
    void setAbsoluteSplitMetrics(bool value);
    bool showStops() const { return m_showStops; }
    void setShowStops(bool value);
    bool showStopDuration() const { return m_showStopDuration; }
    void setShowStopDuration(bool value);
    bool showPeaks() const { return m_showPeaks; }
    void setShowPeaks(bool value);
    int64_t numberOfPeaks() const { return m_numberOfPeaks; }
    void setNumberOfPeaks(int64_t value);
    bool showSegments() const { return m_showSegments; }
    void setShowSegments(bool value);
    // A plain integer, not the enum, so values outside 0 to 3 can be held. Such a value counts as
    // showing primary zones, because that test is for "not none".
    int32_t decoration() const { return m_decoration; }
    void setDecoration(int32_t value);
    int32_t decorationOrientation() const { return m_decorationOrientation; }
    void setDecorationOrientation(int32_t value);
    int64_t primaryZonesIndex() const { return m_primaryZonesIndex; }
    void setPrimaryZonesIndex(int64_t value);
    int64_t secondaryZonesIndex() const { return m_secondaryZonesIndex; }
    void setSecondaryZonesIndex(int64_t value);
    // The choice list of decorations (value and localised name), rebuilt with every object.
    const std::vector<std::shared_ptr<KesaEnumDescriptionMapping>>& decorationStyles() const
    {
        return m_decorationStyles;
    }
    bool collapseSelectionMetrics() const { return m_collapseSelectionMetrics; }
    void setCollapseSelectionMetrics(bool value);
    int64_t mapProviderIndex() const { return m_mapProviderIndex; }
    void setMapProviderIndex(int64_t value);
    uint64_t trackDrawingStyle() const { return m_trackDrawingStyle; }
    void setTrackDrawingStyle(uint64_t value);
    bool automaticallyShowPointInfo() const { return m_automaticallyShowPointInfo; }
    void setAutomaticallyShowPointInfo(bool value);

    // Derived from the decoration.
    bool displaysPrimaryZones() const { return m_decoration != DecorationNone; }
    // Fur is the one style that uses both zone sets; with a band the secondary index is kept but
    // has no effect here.
    bool displaysSecondaryZones() const { return m_decoration == DecorationFur; }
    // For the other styles the stored orientation remains and applies again once a band or fur is
    // chosen.
    bool hasZonesOrientation() const { return m_decoration == DecorationBand || m_decoration == DecorationFur; }

private:
    struct Declared; // the property rows (KesaDocumentTrackPreferences.cpp)

    // These defaults describe a new object. Changing one does not change how older archives read,
    // except for showSegments, whose default survives a missing key.
    bool m_showDirection = true;
    bool m_showMyMarkers = true;
    bool m_showSplitMarkers = true;
    bool m_absoluteSplitMetrics = false;
    bool m_showStops = false;
    bool m_showStopDuration = true;
    bool m_showPeaks = true;
    // A new object has 3 peaks, while an archive without the key gives 0.
    int64_t m_numberOfPeaks = 3;
    bool m_showSegments = true;
    int32_t m_decoration = DecorationBand;
    int32_t m_decorationOrientation = 0;
    int64_t m_primaryZonesIndex = 3;   // heart rate in the default zones configuration
    int64_t m_secondaryZonesIndex = 0; // speed
    // Neither archived nor copied; each object gets its list from the constructor.
    std::vector<std::shared_ptr<KesaEnumDescriptionMapping>> m_decorationStyles;
    bool m_collapseSelectionMetrics = false;
    int64_t m_mapProviderIndex = 0;
    // The same 1 stands in initWithCoder as the replacement for 0, so the two must change
    // together.
    uint64_t m_trackDrawingStyle = 1;
    bool m_automaticallyShowPointInfo = false;
};
