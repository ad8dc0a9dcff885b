#pragma once

#include "platform/input/QtEventConverter.h"

#include <QObject>

class QWidget;

namespace platform {

// Turns the keys of a window that no widget took into commands: a key press that reaches the
// window itself (every widget on the way let it pass) goes through the standard key bindings
// (commandForKeyEvent) to the responder chain of the window's first responder
// (ResponderChain::performKeyCommand). So Escape reaches the first responder taking
// cancelOperation, and Tab and Shift-Tab that no widget used move along the key-view loop. Keys
// that no responder takes are left to Qt.
//
// install makes one per window, a child of the window (it lives as long as the window); a second
// install returns the first. Main thread only.
class WindowKeyCommands : public QObject {
    Q_OBJECT
public:
    static WindowKeyCommands* install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowKeyCommands(QWidget* window);
    QWidget* m_window;
    QtEventConverter m_converter;
};

} // namespace platform
