/*
 * Loads a controller's view on first demand, places it in a container or a split area and links it
 * to a delegate and the responder chain. The setup methods store the target and the action that
 * selectionChanged uses later. Views and delegate are held by QPointer, so one deleted elsewhere
 * reads as null here.
 */
#include "BRFramework/widgets/BRViewController.h"

#include "BRFramework/controls/BRMultiSplitLayoutArea.h"
#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "platform/appkit/ResponderChain.h"

#include <QEvent>

namespace {

// Lives as a child of the filling widget and watches its parent's resizes.
class ParentFiller : public QObject {
public:
    // Being the widget's child, the filter goes when the widget goes.
    explicit ParentFiller(QWidget& widget) : QObject(&widget), m_widget(widget) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The parent is looked up at each event, so once the widget has moved elsewhere, resizes
        // of its former parent are ignored.
        if (event->type() == QEvent::Resize && watched == m_widget.parentWidget())
            m_widget.setGeometry(m_widget.parentWidget()->rect());
        return false;
    }

private:
    QWidget& m_widget;
};

} // namespace

void BRFillParent(QWidget& widget)
{
    QWidget* parent = widget.parentWidget();
    if (!parent) return;
    // The filter acts on later resizes only, so the first fit is made here.
    widget.setGeometry(parent->rect());
    parent->installEventFilter(new ParentFiller(widget));
}

BRViewController::~BRViewController()
{
    // The view that was attached is remembered apart from m_view, because setView may have put
    // another in its place since.
    if (m_patchedView) platform::ResponderChain::detachController(m_patchedView, this);
    if (m_view && !m_view->parentWidget()) {
        // An area may list it: the area's pointer clears itself when the view goes.
        delete m_view.data();
    }
}

QWidget* BRViewController::view()
{
    // loadView may leave the view unset, as the base does, so callers have to expect null.
    if (!m_view) loadView();
    return m_view;
}

void BRViewController::setupViewInContainer(QWidget* container, QObject* target, ChangeAction changeAction,
                                            bool hidden)
{
    QWidget* content = view();
    m_delegate = target;
    m_changeAction = std::move(changeAction);
    if (!content || !container) return;
    content->setParent(container);
    BRFillParent(*content);
    // setParent hides a widget, so it has to be shown again explicitly.
    content->setVisible(!hidden);
}

void BRViewController::setupView(QWidget* view, BRMultiSplitLayoutArea& area, QObject* target,
                                 ChangeAction changeAction)
{
    area.setViews({view});
    area.setActiveView(view);
    m_delegate = target;
    m_changeAction = std::move(changeAction);
}

void BRViewController::setupViewInMultiSplitArea(BRMultiSplitLayoutArea& area, QObject* target,
                                                 ChangeAction changeAction)
{
    setupView(view(), area, target, std::move(changeAction));
}

void BRViewController::selectionChanged(QObject* sender)
{
    if (m_delegate && m_changeAction) m_changeAction(sender);
}

void BRViewController::patchResponderChain()
{
    if (m_responderChainPatched) return;
    // Set before view() is called, so a loadView that calls this method again returns at once.
    m_responderChainPatched = true;
    if (QWidget* content = view()) {
        platform::ResponderChain::attachController(content, this);
        m_patchedView = content;
    }
}
