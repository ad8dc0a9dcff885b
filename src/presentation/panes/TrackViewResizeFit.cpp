/*
 * Refits the map to its tracks once a change of size has pushed them out of the free part. The
 * notifications set flags and schedule the coalescer; settle() then decides on everything gathered
 * since its last full run. Between runs m_wereInView keeps how the tracks lay, which is the
 * "before" that the next resize is measured against.
 */
#include "src/presentation/panes/TrackViewResizeFit.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"

namespace {
// Fits the tracks without animation, whatever the settings say.
constexpr int kZoomAllWithoutAnimation = 4;
} // namespace

TrackViewResizeFit::TrackViewResizeFit(BRMapController& map) : m_map(map) {}

void TrackViewResizeFit::mapBoundsDidChange(bool resized)
{
    m_resized = m_resized || resized;
    if (resized && m_fitAskedFor)
        m_resizedDuringFit = true;
    else if (!resized && !m_map.map()->isAnimating())
        m_fitAskedFor = false; // moved by the user
    m_settle.schedule();
}

void TrackViewResizeFit::tracksDidChange()
{
    m_settle.schedule();
}

void TrackViewResizeFit::didAskForFit()
{
    m_fitAskedFor = true;
    m_resizedDuringFit = false;
    m_settle.schedule();
}

bool TrackViewResizeFit::tracksInView() const
{
    const auto& tracks = m_map.trackControllers();
    if (tracks.empty()) return false;
    const BRMap& map = *m_map.map();
    const platform::Rect free = map.contentLayoutRect();
    for (const auto& track : tracks) {
        const BRMapExtentsPtr& extents = track->trackExtents();
        // A track without extents is passed over; when no track has extents the result is true.
        if (!extents) continue;
        for (const BRMapCoordinatePtr& corner : {extents->southWest(), extents->northEast()}) {
            const platform::Point point = map.devicePointForCoordinate(*corner);
            if (point.x < free.minX() || point.x > free.maxX() || point.y < free.minY() || point.y > free.maxY())
                return false;
        }
    }
    return true;
}

void TrackViewResizeFit::settle()
{
    // The flags survive this return, so the run after the animation still knows of the resize.
    if (m_map.map()->isAnimating()) return; // its end settles again
    const bool resized = m_resized;
    const bool refit = m_fitAskedFor && m_resizedDuringFit;
    // Cleared before the zoom, so that a flag set by a notification during it is not wiped.
    m_resized = m_fitAskedFor = m_resizedDuringFit = false;
    if (refit || (resized && m_wereInView && !tracksInView())) m_map.zoomAllWithOption(kZoomAllWithoutAnimation);
    m_wereInView = tracksInView();
}
