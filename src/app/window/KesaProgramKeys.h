#pragma once

#include <QObject>

// The keys that work from every window of the program, not only from a document window whose menu
// bar shows them: the command table's rows marked everyWindow (Quit, Close, Undo, Redo). A key press
// that no widget of a window took (and no shortcut of the window) is validated and sent as its
// command along that window's responder chain, so Undo in the summary or equipment window acts on
// their document; Close closes a window whose chain takes no close command itself.
//
// One per application, made by install (a second install returns the first); it lives as long as
// the application object. Main thread only.
class KesaProgramKeys : public QObject {
    Q_OBJECT
public:
    static KesaProgramKeys* install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KesaProgramKeys() = default;
};
