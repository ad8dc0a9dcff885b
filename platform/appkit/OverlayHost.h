#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

class QWidget;

namespace platform {

// A panel drawn inside a window above its content (a popover), as its host sees it.
class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;
    // The panel's widget: a child of the window while hosted, above the window's other children.
    virtual QWidget* overlayWidget() = 0;
    // The panel was key and no longer is: a click in the window outside it, the focus moved
    // elsewhere in the window, or another window that is not a popup became active.
    virtual void overlayDidResignKey() = 0;
    // Escape pressed in the panel, before the focused widget sees it; true when taken.
    virtual bool overlayCancelOperation() = 0;
    // The window is closing: the panel goes at once and tells no one.
    virtual void overlayWindowWillClose() = 0;
};

// Hosts the panels of one window: drawn inside it rather than as windows of their own, so that a
// panel may stay open while the user works elsewhere in the window (a popup would close on any
// outside click), needs no compositing manager for its transparent margin, and sits exactly where
// its owner placed it. Menus and combo lists opened from a panel are real popups.
//
// A panel is key while the keyboard focus is inside its widget and the window is active: it
// becomes key when the focus moves into it or a click lands in it. The host watches the
// application's input for the window (one event filter): a mouse press in the window outside the
// key panel, the focus moving to a widget of the window outside it, and another window becoming
// active (not a popup such as a menu opened from the panel) end its key status
// (overlayDidResignKey, once). Escape pressed inside a panel goes to the panel first. When
// the window closes or hides, every panel is told at once (overlayWindowWillClose), before the
// window goes.
//
// forWindow makes one host per window, a child of the window (it lives as long as the window).
// Panels are not owned; a panel removes itself before it dies. Main thread only.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // The host of `window`'s window, made on first use; null without a widget.
    static OverlayHost* forWindow(QWidget* window);
    ~OverlayHost() override;

    QWidget* window() const { return m_window; }
    // The rectangle panels keep to: the window's content (widget coordinates, y down).
    QRect contentRect() const;

    // Makes the panel's widget a child of the window, above its other children.
    void addPanel(OverlayPanel& panel);
    // Forgets the panel (its widget stays where it is).
    void removePanel(OverlayPanel& panel);
    bool hasPanel(const OverlayPanel& panel) const;
    // The panel holding the focus of the active window, or null.
    OverlayPanel* keyPanel() const { return m_key; }
    // Whether a widget belongs to the panel (its widget or inside it).
    static bool panelContains(OverlayPanel& panel, const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    void focusChanged(QWidget* old, QWidget* now);
    OverlayPanel* panelOf(const QWidget* widget) const;
    void resignKey();
    void closeAll();

    QWidget* m_window;
    std::vector<OverlayPanel*> m_panels;
    OverlayPanel* m_key = nullptr;
};

} // namespace platform
