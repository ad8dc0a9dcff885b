#pragma once

#include "platform/foundation/dispatch/Coalescer.h"

class BRMapController;

// Keeps the shown tracks in view when the map changes size: a window resized, a neighbouring pane
// shown, hidden or dragged. The map itself keeps its top-left corner on a resize, so a track that
// filled the part of the map left free by the other panes can fall partly behind them or out of the
// window. When every shown track lay wholly inside that part before the change and no longer does
// after it, the tracks are fitted again at once (no animation). A map the user moved or zoomed so
// that a track is only partly in view stays where the user left it, and a resize that leaves the
// tracks in view moves nothing.
//
// The check waits for the end of the turn: a window's layout reports the map's new size and the new
// free part (the content layout rect) one after the other, and only both together say what is seen.
// While the map animates (a fit to a new selection) nothing is fitted; the state it ends in counts.
//
// A fit asked for (a new selection's tracks, or the places of the list) was aimed at the free part
// of that moment. When the map's size or free part changes before that fit has ended (a pane that
// slides in or out just after a selection changed), the map fits its tracks, or with none its
// places, again once the panes and the fit's animation have stopped, at once (no animation). A move
// of the map that is neither a resize nor the fit's animation (the user's) drops the fit asked for.
//
// Lifetime: made for one map controller, which must outlive it (the track manager drops this
// object before it lets go of the controller). Main thread only.
class TrackViewResizeFit {
public:
    explicit TrackViewResizeFit(BRMapController& map);

    // After any change of the map's pixel bounds; resized: its size or its content layout rect changed.
    void mapBoundsDidChange(bool resized);
    // After tracks were added or removed, and when the map's animation ended.
    void tracksDidChange();
    // The map was just told to fit its tracks or its places.
    void didAskForFit();

    // Whether every shown track lies wholly inside the content layout rect (false without tracks).
    bool tracksInView() const;

private:
    void settle();

    BRMapController& m_map;
    bool m_wereInView = false;
    bool m_resized = false;
    bool m_fitAskedFor = false;      // a fit that has not yet settled
    bool m_resizedDuringFit = false; // the map's size or free part changed since it was asked for
    platform::Coalescer m_settle{0.0, [this] { settle(); }};
};
