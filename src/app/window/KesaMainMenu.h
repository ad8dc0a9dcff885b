#pragma once

#include <functional>

class QMainWindow;
class QMenu;

// The menu bar of a document window:
// - File: New, Open…, Close, Save, Save As…, Save To…, Show in File Manager, Import…, Integrate… (shown
//   only with Shift, Alt and Control held), Export…, Publish…, Sync with Device, Sync All, Sync…,
//   Print Preview…, Print…, Preferences…, Quit;
// - Edit: Delete;
// - View: the four display modes, the four pane switches, focus mode, the dashboard, the track
//   editor, places;
// - Activity: New…, Duplicate…, Join, Merge, the activity's popovers, its equipment (a submenu
//   rebuilt as it opens), sharing (E-mail…, Copy, Save Pictures…);
// - Chart: basis, zoom, metrics, subdivision, grid lines and the activity-based setup items;
// - Map: zoom, clearing the tile cache, segments;
// - Window: training summary, athlete log, equipment, the athlete and the athlete's picture;
// - Help: About, the notices of a new major version and of the phone application, and the web
//   pages (home page, FAQ, forum, Facebook and Twitter pages).
// Every item sends its command along the window's responder chain and is validated by whoever
// takes it before its menu shows (titles, check marks and visibility included). equipmentMenu, when
// given, fills the equipment submenu each time it is about to show.
void installKesaMainMenu(QMainWindow& window, std::function<void(QMenu&)> equipmentMenu = {});
