#pragma once

#include "platform/input/InputReceiver.h"
#include "platform/input/QtEventConverter.h"
#include "platform/layers/LayerCompositor.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QDrag;
class QHelpEvent;

namespace platform {

// The Qt cursor shape that shows a cursor kind (one-way resize kinds show the two-way shape of their
// axis).
Qt::CursorShape cursorShape(Cursor cursor);

// A widget showing a layer tree: the root layer fills the widget, and the flip from the layers'
// y-up coordinates to the widget's y-down ones happens here, once. Drawing goes through a
// LayerCompositor, so each layer's drawn content is kept until the layer needs display again and
// a change repaints only the region it damaged (collected once per loop turn). The contents scale
// of every layer follows the device-pixel ratio of the screen the widget is on.
//
// Input: the widget tracks the pointer and hands its mouse, wheel, gesture, key, enter and leave
// and context-menu events, converted once into InputEvent values located in the root layer (y up,
// points), to its input receiver, and implements the HostServices the receiver asks for (cursor,
// tooltip rectangles, focus, drags, and menus at a point, run with QMenu::exec). Mouse events
// belong to the widget whether the receiver takes them or not (so that drags and releases follow a
// press it did not take); keys, wheel, gesture
// and context-menu events it does not take go on to Qt (Tab moves the focus, a parent scrolls).
// Focus comes by Tab and Shift-Tab, by a click or on request, and only when the receiver takes it
// (InputReceiver::focusIn); a refused Tab passes on to the next widget.
//
// Lifetimes: the receiver is not owned. Its owner clears it (setInputReceiver(nullptr)) before the
// receiver dies; the widget gives the receiver its services while set and takes them back when it
// is cleared, replaced, or the widget dies.
//
// Threads: main thread only (a widget and its layer tree).
class LayerHostWidget : public QWidget {
    Q_OBJECT
public:
    explicit LayerHostWidget(QWidget* parent = nullptr);
    ~LayerHostWidget() override;

    void setRootLayer(const LayerPtr& root);
    const LayerPtr& rootLayer() const { return m_compositor.rootLayer(); }
    const LayerCompositor& compositor() const { return m_compositor; }

    // Turns on the compositor's scrolling fast path (LayerCompositor::setScrollGroup): a pan of the
    // group moves the widget's pixels (QWidget::scroll, which Qt does without drawing where it can)
    // and draws only what it uncovers. Off by default.
    void setScrollGroup(std::function<bool(const Layer&)> isMember);
    LayerCompositor& compositor() { return m_compositor; }

    void setInputReceiver(InputReceiver* receiver);
    InputReceiver* inputReceiver() const { return m_receiver; }

    // Runs a drag the receiver started (HostServices::startDrag): by default QDrag::exec, which
    // returns when the drop is done; tests put a hook in its place. The hook answers whether
    // something took the drop.
    using DragHook = std::function<bool(QDrag&)>;
    void setDragHook(DragHook hook);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Services;
    friend class Services;

    void followDevicePixelRatio();
    void flushDamage();
    // Hands an input event to the receiver; true when it took it.
    bool deliver(QEvent* event);
    void showToolTip(QHelpEvent* event);
    void focusArrived(Qt::FocusReason reason);
    void focusLeft(Qt::FocusReason reason);
    // Moves a refused focus on: to the next or previous widget for Tab, otherwise nowhere.
    void passFocusOn(FocusReason reason);

    LayerCompositor m_compositor;
    QtEventConverter m_converter;
    InputReceiver* m_receiver = nullptr; // not owned: cleared by its owner before it dies
    std::unique_ptr<Services> m_services;
    std::vector<std::pair<Rect, quintptr>> m_toolTips;
    DragHook m_dragHook;
    bool m_receiverHasFocus = false;
    bool m_focusAlreadyAsked = false; // a click asked the receiver before giving the focus
    bool m_passingFocus = false;
    bool m_flushQueued = false; // a flushDamage call waits in the event queue
};

} // namespace platform
