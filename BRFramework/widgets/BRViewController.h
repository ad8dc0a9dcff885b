#pragma once

#include "platform/appkit/Responder.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class BRMultiSplitLayoutArea;

// The base of the controllers of panes, lists, editors and overlay pages: it owns one view, puts it
// into a container widget or a leaf area of a multi-split view, tells its delegate of selection
// changes through a change action, and can put itself into the responder chain.
//
// The change action is a callable given with the delegate (the target); selectionChanged calls it
// with the sender when both are set, and does nothing otherwise. The delegate is not owned.
//
// The view is made on first use by loadView (subclasses set it there, or give it with setView).
// It is deleted with the controller unless something took it by then: a parent widget, or the
// multi-split area (which then owns it). Main thread only.
class BRViewController : public platform::Responder {
public:
    using ChangeAction = std::function<void(QObject* sender)>;

    BRViewController() = default;
    ~BRViewController() override;

    // The view, loaded first when there is none yet.
    QWidget* view();
    bool isViewLoaded() const { return bool(m_view); }
    void setView(QWidget* view) { m_view = view; }

    // Puts the view into container, filling it and following its size, hidden or not.
    void setupViewInContainer(QWidget* container, QObject* target, ChangeAction changeAction, bool hidden);
    // Makes view the only view and the active view of a leaf area; the multi-split view places it
    // on its next layout pass.
    void setupView(QWidget* view, BRMultiSplitLayoutArea& area, QObject* target, ChangeAction changeAction);
    void setupViewInMultiSplitArea(BRMultiSplitLayoutArea& area, QObject* target, ChangeAction changeAction);

    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    const ChangeAction& changeAction() const { return m_changeAction; }
    void setChangeAction(ChangeAction action) { m_changeAction = std::move(action); }

    // Subclasses call this when their selection changes.
    void selectionChanged(QObject* sender);

    // Puts the controller into the responder chain right after its view, once per controller;
    // owners call it once the view is in place. Later calls do nothing.
    void patchResponderChain();
    bool responderChainPatched() const { return m_responderChainPatched; }

protected:
    // Makes the view (setView); the base makes none.
    virtual void loadView() {}

private:
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_patchedView;
    QPointer<QObject> m_delegate;
    ChangeAction m_changeAction;
    bool m_responderChainPatched = false;
};

// Keeps a widget at its parent's full size (what a width- and height-sizable widget does).
void BRFillParent(QWidget& widget);
