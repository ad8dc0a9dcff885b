#pragma once

#include <functional>

class QMainWindow;
class QMenu;

// The menu bar of a document window, laid out from the command table (KesaCommandTable::menuBar:
// File, Edit, View, Activity, Chart, Map, Window, Help), each item titled and given its keys by its
// command's row. Every item sends its command along the window's responder chain and is validated
// by whoever takes it before its menu shows (titles, check marks and visibility included): Undo and
// Redo by the document (titled with the undo stack's action name), Cut, Copy, Paste and Select All
// by the focused field or view. equipmentMenu, when given, fills the equipment submenu each time it
// is about to show.
void installKesaMainMenu(QMainWindow& window, std::function<void(QMenu&)> equipmentMenu = {});
