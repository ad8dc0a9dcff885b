#pragma once

#include "platform/appkit/Responder.h"

#include <QObject>

class QWidget;

// Cut, Copy, Paste and Select All of a window's Edit menu, acting on the window's focused text field
// (a line edit, a text edit or a plain text edit), and Select All on its focused list. Each is enabled
// only when it would do something: Cut and Copy with selected text, Paste into an editable field with
// text on the clipboard, Select All with something to select. The browsing views take Select All
// themselves before the chain reaches this responder.
//
// Lifetimes: a child of the window it is attached to (after the window controller, so the window
// controller's own commands come first); it detaches itself when it goes. Main thread only.
class KesaEditCommands : public QObject, public platform::Responder {
    Q_OBJECT
public:
    static KesaEditCommands* attach(QWidget& window);
    // The Delete and Backspace keys of a browsing view (the tiles, the list, the calendar…): pressed
    // while the view or a widget inside it has the focus (and no text field there takes them), they
    // send the delete command along the window's chain, which deletes the selected activities.
    static void addDeleteKeys(QWidget& browsingView, QWidget* window);
    ~KesaEditCommands() override;

private:
    explicit KesaEditCommands(QWidget& window);
    QWidget* focused() const;
    QWidget& m_window;
};
