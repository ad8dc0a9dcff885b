/*
 * Tracks the panels of one window and which of them is key. Mouse presses and focus changes both
 * find the panel around a widget and move m_key to it, telling the old panel first. Panel
 * callbacks may call back into the host, so its state is updated before they run and checked again
 * afterwards.
 */
#include "platform/appkit/OverlayHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {

bool isPopup(const QWidget* widget)
{
    // Asks the widget's window, so a child inside a popup counts too.
    return widget && widget->window()->windowType() == Qt::Popup;
}

} // namespace

OverlayHost* OverlayHost::forWindow(QWidget* widget)
{
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    // Direct children only: a dialog parented to this window may have its own host, which a
    // recursive search could return instead.
    if (auto* host = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new OverlayHost(window);
}

OverlayHost::OverlayHost(QWidget* window) : QObject(window), m_window(window)
{
    // A filter on the application sees events for objects of other windows as well, so each case
    // below checks what was watched.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &OverlayHost::focusChanged);
}

OverlayHost::~OverlayHost()
{
    closeAll();
}

QRect OverlayHost::contentRect() const
{
    return m_window->rect();
}

void OverlayHost::addPanel(OverlayPanel& panel)
{
    QWidget* widget = panel.overlayWidget();
    // setParent hides a widget, so it is skipped when the parent is already right. A panel added
    // again is still raised but not listed twice.
    if (widget->parentWidget() != m_window) widget->setParent(m_window);
    widget->raise();
    if (!hasPanel(panel)) m_panels.push_back(&panel);
}

void OverlayHost::removePanel(OverlayPanel& panel)
{
    std::erase(m_panels, &panel);
    // The key status is dropped silently: a panel that removes itself gets no overlayDidResignKey.
    if (m_key == &panel) m_key = nullptr;
}

bool OverlayHost::hasPanel(const OverlayPanel& panel) const
{
    return std::find(m_panels.begin(), m_panels.end(), &panel) != m_panels.end();
}

bool OverlayHost::panelContains(OverlayPanel& panel, const QWidget* widget)
{
    const QWidget* panelWidget = panel.overlayWidget();
    // A menu or dialog parented to something in the panel is a separate window and does not count
    // as inside, although its parent chain leads here.
    if (!widget || !panelWidget || widget->window() != panelWidget->window()) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == panelWidget) return true;
    }
    return false;
}

OverlayPanel* OverlayHost::panelOf(const QWidget* widget) const
{
    if (!widget || widget->window() != m_window) return nullptr;
    for (OverlayPanel* panel : m_panels) {
        if (panelContains(*panel, widget)) return panel;
    }
    return nullptr;
}

void OverlayHost::resignKey()
{
    OverlayPanel* panel = m_key;
    // Cleared before the callback, so a focus change caused by the callback finds no key panel and
    // cannot report the same loss twice.
    m_key = nullptr;
    if (panel) panel->overlayDidResignKey();
}

void OverlayHost::closeAll()
{
    // The list is taken out first, so a panel calling removePanel from its callback does not
    // disturb the loop.
    const std::vector<OverlayPanel*> panels = std::move(m_panels);
    m_panels.clear();
    m_key = nullptr;
    for (OverlayPanel* panel : panels) panel->overlayWindowWillClose();
}

void OverlayHost::focusChanged(QWidget*, QWidget* now)
{
    // Focus leaving the application altogether comes as the window's deactivation.
    if (!now || isPopup(now)) return;
    if (now->window() != m_window) {
        resignKey();
        return;
    }
    OverlayPanel* panel = panelOf(now);
    if (panel == m_key) return;
    resignKey();
    // The callback in resignKey may have removed this panel, so membership is checked again before
    // it becomes key.
    if (panel && hasPanel(*panel)) m_key = panel;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A click makes the panel under it key, or none.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_window) break;
        OverlayPanel* panel = panelOf(widget);
        if (panel == m_key) break;
        resignKey();
        if (panel && hasPanel(*panel)) m_key = panel;
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape with Shift, Control, Alt or Meta is left to the normal handling; the keypad flag
        // is ignored.
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
        // Asked once, when the key reaches the focus widget (not again as it goes up to parents).
        if (watched != QApplication::focusWidget()) break;
        if (OverlayPanel* panel = panelOf(qobject_cast<QWidget*>(watched))) {
            // Returning true consumes the key, so the focus widget never sees it.
            if (panel->overlayCancelOperation()) return true;
        }
        break;
    }
    case QEvent::WindowDeactivate:
        // A menu or combo list opened from the panel leaves it key.
        if (watched == m_window && !QApplication::activePopupWidget()) resignKey();
        break;
    case QEvent::Hide:
        // A spontaneous hide comes from the window system, as when minimizing, and leaves the
        // panels open.
        if (watched == m_window && !event->spontaneous()) closeAll();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
