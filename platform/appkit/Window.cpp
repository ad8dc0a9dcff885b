/*
 * Tracks the application's key and main windows, attaches sheets to windows, and handles dialog
 * keys, dragging by the background and placement on the screen. One shared tracker recomputes both
 * statuses when the focus window changes and posts the differences as notifications. A sheet and
 * its parent point at each other from beginSheet until endSheet or the destruction of either, and
 * both links must be set and cleared together. Closing a sheet leads through closeEvent to the
 * parent's endSheet, so its handler hears of a cancel as it would of any other result.
 */
#include "platform/appkit/Window.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/WindowBackgroundDrag.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace platform {

const QString kWindowDidBecomeKeyNotification = QStringLiteral("NSWindowDidBecomeKeyNotification");
const QString kWindowDidResignKeyNotification = QStringLiteral("NSWindowDidResignKeyNotification");
const QString kWindowDidBecomeMainNotification = QStringLiteral("NSWindowDidBecomeMainNotification");
const QString kWindowDidResignMainNotification = QStringLiteral("NSWindowDidResignMainNotification");

namespace {

// The key and main windows, brought up to date whenever the application's focus window changes.
class WindowStatusTracker : public QObject {
public:
    static WindowStatusTracker& shared()
    {
        // Parented to the application object, so a QApplication must exist before the first Window
        // or status query.
        static WindowStatusTracker* tracker = new WindowStatusTracker(qApp);
        return *tracker;
    }

    QPointer<Window> key;
    QPointer<Window> main;

    void update()
    {
        QWidget* active = QApplication::activeWindow();
        // An open popup, such as a menu, leaves both statuses as they were; otherwise its window
        // would seem to take them away.
        if (active && active->windowType() == Qt::Popup) return;
        Window* newKey = qobject_cast<Window*>(active);
        Window* newMain = nullptr;
        // Climbs from the active window through the windows of its parents to the first that can
        // be main. A sheet that cannot be main thus leaves its parent main while being key itself.
        for (QWidget* w = active; w && !newMain; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            auto* window = qobject_cast<Window*>(w);
            if (window && window->canBecomeMainWindow()) newMain = window;
        }
        NotificationCenter& center = NotificationCenter::defaultCenter();
        Window* oldKey = key;
        Window* oldMain = main;
        // Both are stored before anything is posted, so observers asking isKeyWindow or mainWindow
        // get the new state. With no active window both become null, and only the resign
        // notifications go out.
        key = newKey;
        main = newMain;
        if (oldKey && oldKey != newKey) center.post(kWindowDidResignKeyNotification, oldKey);
        if (oldMain && oldMain != newMain) center.post(kWindowDidResignMainNotification, oldMain);
        if (newMain && oldMain != newMain) center.post(kWindowDidBecomeMainNotification, newMain);
        if (newKey && oldKey != newKey) center.post(kWindowDidBecomeKeyNotification, newKey);
    }

private:
    explicit WindowStatusTracker(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { update(); });
    }
};

} // namespace

struct Window::BackgroundDrag {
    WindowBackgroundDrag drag;
    bool pressed = false;
};

Window::Window(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // Creates the tracker with the first window, so that it is connected before that window can
    // receive the focus.
    WindowStatusTracker::shared();
}

Window::~Window()
{
    // An attached sheet goes with this window (it is a child) without its handler.
    if (m_sheet) {
        // The sheet is destroyed later, by the base class destructor, when this window's own
        // members are gone. Its destructor would write to them if it still pointed here.
        m_sheet->m_sheetParent = nullptr;
        m_sheetHandler = {};
    }
    if (m_sheetParent) {
        // A sheet destroyed while attached frees its parent for another one; the handler is
        // dropped without being called.
        m_sheetParent->m_sheet = nullptr;
        m_sheetParent->m_sheetHandler = {};
    }
}

bool Window::isKeyWindow() const { return WindowStatusTracker::shared().key == this; }
bool Window::isMainWindow() const { return WindowStatusTracker::shared().main == this; }
Window* Window::keyWindow() { return WindowStatusTracker::shared().key; }
Window* Window::mainWindow() { return WindowStatusTracker::shared().main; }

// Qualified because the member's own name hides the free function here.
void Window::toggleFullScreen() { platform::toggleFullScreen(*this); }

// Flips the full-screen bit alone: a maximised window keeps that state and returns to it.
void toggleFullScreen(QWidget& window) { window.setWindowState(window.windowState() ^ Qt::WindowFullScreen); }

bool Window::beginSheet(Window& sheet, SheetHandler handler)
{
    // Also refuses a window as its own sheet, a sheet already attached elsewhere, and the window
    // this one is itself a sheet of, which would make a parent cycle. On refusal the handler is
    // not called.
    if (m_sheet || &sheet == this || sheet.m_sheetParent || m_sheetParent == &sheet) {
        BR_LOG("A window takes one sheet at a time; the sheet was not shown");
        return false;
    }
    m_sheet = &sheet;
    m_sheetHandler = std::move(handler);
    sheet.m_sheetParent = this;
    // Makes the sheet a child, owned by this window while attached. setParent also hides it, so
    // the modality set next takes effect when it is shown.
    sheet.setParent(this, Qt::Dialog);
    sheet.setWindowModality(Qt::WindowModal);
    const QRect frame = geometry();
    // Centred across the window and level with its top: a sheet 400 wide on a window 800 wide at x
    // = 100 goes to x = 300.
    sheet.move(frame.x() + (frame.width() - sheet.width()) / 2, frame.y());
    sheet.show();
    sheet.raise();
    sheet.activateWindow();
    return true;
}

void Window::endSheet(Window& sheet, int returnCode)
{
    if (m_sheet != &sheet) return;
    // Moved out first because detachSheet clears the member. The handler runs last, with m_sheet
    // already null, so it can begin the next sheet on this window.
    SheetHandler handler = std::move(m_sheetHandler);
    detachSheet();
    activateWindow();
    if (handler) handler(returnCode);
}

// Needs an attached sheet: m_sheet is used without a check.
void Window::detachSheet()
{
    Window* sheet = m_sheet;
    m_sheet = nullptr;
    m_sheetHandler = {};
    sheet->m_sheetParent = nullptr;
    sheet->hide();
    sheet->setWindowModality(Qt::NonModal);
    // The sheet is hidden, not destroyed. Without a parent it no longer dies with this window, so
    // whoever created it has to delete or reuse it.
    sheet->setParent(nullptr, Qt::Dialog);
}

void Window::closeEvent(QCloseEvent* event)
{
    if (m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The base class may refuse too; then neither willClose nor the end of a sheet is reported.
    if (!event->isAccepted()) return;
    emit willClose();
    // Read after willClose: if a listener has already ended the sheet, the link is null and the
    // handler is not called twice.
    if (m_sheetParent) m_sheetParent->endSheet(*this, ModalResponseCancel);
}

void Window::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

void Window::keyPressEvent(QKeyEvent* event)
{
    if ((m_dialog || m_sheetParent) && takeDialogKey(*event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Window::takeDialogKey(const QKeyEvent& event)
{
    // Enter on the number pad carries the keypad modifier, which would otherwise fail the test for
    // no modifiers.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool cancel = (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                        (event.key() == Qt::Key_Period && modifiers == Qt::ControlModifier);
    if (cancel) {
        cancelAsDialog();
        return true;
    }
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) || modifiers != Qt::NoModifier) return false;
    // Buttons of this window only: a sheet attached to it is a window of its own.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->window() != this || !button->isDefault() || !button->isVisible() || !button->isEnabled()) continue;
        button->click();
        return true;
    }
    return false;
}

// Tries in turn the cancel button, the first responder that takes cancelOperation, and closing.
// close() still passes through closeEvent, so m_shouldClose can refuse it.
void Window::cancelAsDialog()
{
    if (m_cancelButton) {
        // A cancel button hidden or disabled says that nothing may be cancelled now (a run that
        // is stopping, say): the window stays as it is.
        if (m_cancelButton->window() == this && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    }
    const Command command{Commands::cancelOperation, {}};
    for (Responder* responder : ResponderChain::chainFrom(ResponderChain::firstResponderWidget(this)))
        if (responder->respondsToCommand(command.name)) {
            responder->performCommand(command);
            return;
        }
    close();
}

void Window::mousePressEvent(QMouseEvent* event)
{
    if (!m_movableByBackground || event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    if (!m_drag) m_drag = std::make_unique<BackgroundDrag>();
    m_drag->pressed = true;
    m_drag->drag.begin(this, event->globalPosition());
    event->accept();
}

void Window::mouseMoveEvent(QMouseEvent* event)
{
    // Moves belong to the drag only after a press that started one; others go to the base class.
    if (m_drag && m_drag->pressed) {
        m_drag->drag.moveTo(event->globalPosition());
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag && m_drag->pressed) {
        m_drag->pressed = false;
        m_drag->drag.end();
        event->accept();
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

QRect frameInsideArea(const QRect& frame, const QRect& area)
{
    if (area.isEmpty()) return frame;
    QRect inside(frame.topLeft(),
                 QSize(std::min(frame.width(), area.width()), std::min(frame.height(), area.height())));
    // QRect::right() is left + width - 1, hence the + 1. In an area from 0 to 1000, a frame 300
    // wide at 900 moves to 700. The size was cut to the area above, so the upper bound cannot fall
    // below the lower one, as std::clamp requires.
    inside.moveLeft(std::clamp(inside.left(), area.left(), area.right() + 1 - inside.width()));
    inside.moveTop(std::clamp(inside.top(), area.top(), area.bottom() + 1 - inside.height()));
    return inside;
}

void keepWindowInsideScreen(QWidget& window)
{
    // A maximised or full-screen window is the window system's to place.
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QRect frame = window.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window neither placed nor shown yet has no position worth keeping, so it starts centred.
    if (!window.testAttribute(Qt::WA_Moved) && !window.isVisible()) frame.moveCenter(area.center());
    const QRect inside = frameInsideArea(frame, area);
    // The frame's borders stay as they are: the content takes what the frame gives up.
    const QSize borders = frame.size() - window.geometry().size();
    // The minimum size wins over the area, so a window with a large minimum can still reach past
    // the edge.
    const QSize content = (inside.size() - borders).expandedTo(window.minimumSize());
    if (content != window.size()) window.resize(content);
    if (inside.topLeft() != window.frameGeometry().topLeft()) window.move(inside.topLeft());
}

bool isInMainWindow(const QWidget* widget)
{
    if (!widget) return false;
    const QWidget* window = widget->window();
    if (auto* w = qobject_cast<const Window*>(window)) return w->isMainWindow();
    // Windows of other classes are not tracked as main; for them being active stands in for it.
    return window->isActiveWindow();
}

} // namespace platform
