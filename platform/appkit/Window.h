#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAbstractButton;

namespace platform {

// The end codes of a sheet: confirmation and cancellation.
enum ModalResponse : int { ModalResponseCancel = 0, ModalResponseOK = 1 };

// A window of the program: a QMainWindow (content in the central widget, optional menu bar) that
// knows whether it is the key and the main window, runs sheets, goes full screen and can be moved
// by its background.
//
// Key and main follow the active window of the application. The key window is the active window
// when it is a Window. The main window is the first Window that can become main
// (canBecomeMainWindow) from the active window up through the windows its parents lie in: a sheet
// cannot, so while a sheet is key its parent stays main. A popup (a menu, a combo list) changes
// neither; with no active window there is neither. Each change is posted on the default
// NotificationCenter with the window as sender: the window that stops being either first
// (kWindowDidResignKeyNotification, kWindowDidResignMainNotification), then the new one
// (kWindowDidBecomeMainNotification, kWindowDidBecomeKeyNotification).
//
// Sheets are window-modal dialogs: beginSheet makes the sheet a child window of this one, modal
// to it, placed centred at the top of this window, and shows and activates it; endSheet hides it,
// detaches it (it is a top-level window again, owned by whoever made it) and then calls the
// handler with the code. One sheet at a time. A sheet closed by the window system ends with
// ModalResponseCancel. While attached, the sheet is this window's child: destroying this window
// destroys it without calling its handler.
//
// Moving by the background: with movableByWindowBackground, a left press that no child widget
// took and the drag after it move the window (WindowBackgroundDrag).
//
// Dialog keys: in a sheet while it is attached, and in a window made a dialog (setDialog), the
// keys that no widget took work as in any dialog. Return and Enter click the default push button
// (QPushButton::isDefault) when it is shown and enabled. Escape and Command-period cancel: a window
// with a cancel button (setCancelButton) clicks it when it is shown and enabled, and otherwise does
// nothing (nothing may be cancelled then); without one, a responder of the window's chain that
// takes cancelOperation performs it, else the window closes as by the window system (a sheet then
// ends with ModalResponseCancel).
//
// Main thread only.
class Window : public QMainWindow {
    Q_OBJECT
public:
    using SheetHandler = std::function<void(int returnCode)>;

    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Window() override;

    bool isKeyWindow() const;
    bool isMainWindow() const;
    static Window* keyWindow();
    static Window* mainWindow();
    // Whether this window may be the main window; false for an attached sheet.
    virtual bool canBecomeMainWindow() const { return !m_sheetParent; }

    // Full screen and back (the window's other state, maximised or not, is kept).
    void toggleFullScreen();

    // False (and nothing done) when this window already has a sheet, or sheet is this window or
    // a sheet already.
    bool beginSheet(Window& sheet, SheetHandler handler);
    // Ends sheet when it is this window's sheet; otherwise nothing.
    void endSheet(Window& sheet, int returnCode);
    Window* attachedSheet() const { return m_sheet; }
    // The window this one is the sheet of, or null.
    Window* sheetParent() const { return m_sheetParent; }

    // Asked when the window system or close() asks the window to close: false keeps it open (the
    // answer may be given later by closing again). None: every close is accepted.
    using ShouldCloseHandler = std::function<bool()>;
    void setShouldCloseHandler(ShouldCloseHandler handler) { m_shouldClose = std::move(handler); }

    // Whether Escape and Return act as in a dialog while this window is not an attached sheet.
    bool isDialog() const { return m_dialog; }
    void setDialog(bool dialog) { m_dialog = dialog; }
    // The button that Escape clicks, when it is shown and enabled. Not owned.
    void setCancelButton(QAbstractButton* button);

    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool movable) { m_movableByBackground = movable; }

signals:
    // Closing was accepted; the window is about to hide.
    void willClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void detachSheet();
    bool takeDialogKey(const QKeyEvent& event);
    void cancelAsDialog();

    QPointer<Window> m_sheet;
    Window* m_sheetParent = nullptr;
    SheetHandler m_sheetHandler;
    ShouldCloseHandler m_shouldClose;
    bool m_movableByBackground = false;
    bool m_dialog = false;
    QPointer<QAbstractButton> m_cancelButton;
    struct BackgroundDrag;
    std::unique_ptr<BackgroundDrag> m_drag;
};

extern const QString kWindowDidBecomeKeyNotification;
extern const QString kWindowDidResignKeyNotification;
extern const QString kWindowDidBecomeMainNotification;
extern const QString kWindowDidResignMainNotification;

// Full screen and back for any top-level window, keeping its other state.
void toggleFullScreen(QWidget& window);

// frame moved to lie inside area; along a side where it is larger than area it takes area's extent.
QRect frameInsideArea(const QRect& frame, const QRect& area);
// Keeps the top-level window's frame (title bar and borders included once the window system gave
// them) inside the available area of the screen it lies on (the primary screen when it lies on
// none), shrinking it no further than its minimum size (a window taller than the area then hangs
// from its top). A window that was never placed (shown by the window system where it likes) is
// first centred in that area. A maximised or full-screen window is left as it is.
void keepWindowInsideScreen(QWidget& window);

// Whether the window of widget is the main window: Window's answer, for other windows whether
// they are active.
bool isInMainWindow(const QWidget* widget);

} // namespace platform
