#pragma once

class QMainWindow;

// The menu bar of a document window: File (New, Open…, Close, Save, Save As…, Save To…, Import…, Integrate… (shown with
// Shift, Alt and Control held), Sync with Device, Sync All, Sync…, Print Preview…, Print…, Preferences…, Quit) and Help
// (About, the notices of a new major version and of the phone application, and the web pages: home page, FAQ,
// forum, Facebook and Twitter pages).
// Every item sends its command along the window's responder chain and is
// validated by whoever takes it before the menu shows.
void installKesaMainMenu(QMainWindow& window);
