/*
 * Defines the string constants that serve as observation contexts and a table that ties setting
 * keys to them. What identifies a context is the address of its constant, so code must pass
 * pointers to these objects and not to copies of them. trackSettingRows joins a key, the observing
 * options and such an address, which lets one loop over the rows handle the settings alike.
 * Contexts outside the table, such as the one for unit options, have only their constant here.
 */
#pragma once

#include "platform/foundation/values/Observable.h"

#include <QString>
#include <vector>

// The observation contexts of the track manager: one per observed key path, each a constant whose
// text is its name; a registration passes the constant's address and a change is told apart by it.
namespace trackviewcontexts {

// The # operator turns the argument into text, so a constant kExample would hold "kExample".
// inline gives each constant one address across all translation units; plain const would give each
// its own copy, and comparing addresses between them would fail. The semicolon is part of the
// macro, so the uses have none.
#define TRACK_VIEW_CONTEXT(name) inline const QString name = QStringLiteral(#name);
TRACK_VIEW_CONTEXT(kTrackViewControllerUnitOptionsChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerMapZoomOptionsChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewManagementControllerMapCollapseSelectionMetricMarkerChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewManagementControllerMapProviderChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowDirectionChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowMyMarkersChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowSplitMarkersChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerAbsoluteSplitMetricsChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowStopsChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowPeaksChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerNumberOfPeaksChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerShowSegmentsChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerTrackDrawingStyleChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerDecorationChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerDecorationOrientationChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerPrimaryZonesIndexChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerSecondaryZonesIndexChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerAutomaticallyShowPointInfoChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerZoneItemChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerAthleteLogChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerActivityTrackChangeCounterChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerActivityTrackChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerActivityMarkersChangeContext)
TRACK_VIEW_CONTEXT(kTrackViewControllerUserMarkerLabelChangeContext)
#undef TRACK_VIEW_CONTEXT

// The observed keys of the setup's track settings, with what each change delivers.
struct TrackSettingRow {
    QString key;
    platform::ObservingOptions options;
    // Points at one of the constants above and owns nothing; it is the address, not the text, that
    // has to match.
    const QString* context;
};

// Being inline with a local static, it builds one table on first use and hands out the same one
// everywhere. The rows take only the addresses of the constants, so they do not depend on the
// strings being initialised first.
inline const std::vector<TrackSettingRow>& trackSettingRows()
{
    using platform::ObservingOptionNew;
    using platform::ObservingOptionOld;
    // Rows with ObservingOptionOld also ask for the previous value. A new setting needs both a
    // constant above and a row here.
    static const std::vector<TrackSettingRow> rows = {
        {QStringLiteral("showDirection"), ObservingOptionNew, &kTrackViewControllerShowDirectionChangeContext},
        {QStringLiteral("showMyMarkers"), ObservingOptionNew, &kTrackViewControllerShowMyMarkersChangeContext},
        {QStringLiteral("showSplitMarkers"), ObservingOptionNew, &kTrackViewControllerShowSplitMarkersChangeContext},
        {QStringLiteral("absoluteSplitMetrics"), ObservingOptionNew, &kTrackViewControllerAbsoluteSplitMetricsChangeContext},
        {QStringLiteral("showStops"), ObservingOptionNew, &kTrackViewControllerShowStopsChangeContext},
        {QStringLiteral("showPeaks"), ObservingOptionNew, &kTrackViewControllerShowPeaksChangeContext},
        {QStringLiteral("numberOfPeaks"), ObservingOptionNew, &kTrackViewControllerNumberOfPeaksChangeContext},
        {QStringLiteral("showSegments"), ObservingOptionNew, &kTrackViewControllerShowSegmentsChangeContext},
        {QStringLiteral("trackDrawingStyle"), ObservingOptionNew | ObservingOptionOld,
         &kTrackViewControllerTrackDrawingStyleChangeContext},
        {QStringLiteral("decoration"), ObservingOptionNew | ObservingOptionOld, &kTrackViewControllerDecorationChangeContext},
        {QStringLiteral("decorationOrientation"), ObservingOptionNew, &kTrackViewControllerDecorationOrientationChangeContext},
        {QStringLiteral("primaryZonesIndex"), ObservingOptionNew | ObservingOptionOld,
         &kTrackViewControllerPrimaryZonesIndexChangeContext},
        {QStringLiteral("secondaryZonesIndex"), ObservingOptionNew | ObservingOptionOld,
         &kTrackViewControllerSecondaryZonesIndexChangeContext},
        {QStringLiteral("automaticallyShowPointInfo"), ObservingOptionNew | ObservingOptionOld,
         &kTrackViewControllerAutomaticallyShowPointInfoChangeContext},
    };
    return rows;
}

} // namespace trackviewcontexts
