/*
 * Slides a cover widget that holds the dashboard over a parent widget and back out again. The
 * controller places the cover, gives it the dashboard view and runs one slide at a time; the
 * completion of a slide does the final placing or detaching and then tells the delegate. The cover
 * itself fits the dashboard view below the strip hidden by the window's layout. An event filter on
 * the parent, installed at order-in and removed when order-out ends, keeps the cover at the
 * parent's size between slides.
 */
#include "src/app/panes/DashboardController.h"

#include "BRFramework/widgets/BRWindowContentLayout.h"
#include "src/app/panes/DashboardViewController.h"
#include "src/app/panes/DashboardWidgetAnimation.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

// --- the cover ---

DashboardBackgroundView::DashboardBackgroundView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Qt offers an ignored mouse event to the parent widget next. This attribute ends that climb
    // at the cover, also for events that widgets inside the dashboard ignored.
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::ArrowCursor);
}

void DashboardBackgroundView::setDashboardView(QWidget* view)
{
    if (m_dashboardView == view) return;
    m_dashboardView = view;
    if (view && view->parentWidget() != this) view->setParent(this);
    // Changing the parent hides a widget in Qt, so the view has to be shown again.
    if (view) view->show();
    setupDashboardViewFrame();
}

void DashboardBackgroundView::setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout)
{
    m_layout = std::move(layout);
    setupDashboardViewFrame();
}

double DashboardBackgroundView::hiddenHeight() const
{
    if (!m_layout) return 0;
    const QRectF layout = m_layout->contentLayoutRect();
    const QRectF content = m_layout->contentRect();
    if (layout == content) return 0;
    // With the content top at 0 and the layout top at 52 the result is 52, and a cover 600 high
    // leaves the dashboard 548. A layout that starts above the content counts as 0.
    return std::max(0.0, layout.top() - content.top()); // y down: the covered strip at the top
}

void DashboardBackgroundView::setupDashboardViewFrame()
{
    if (!m_dashboardView) return;
    const int hidden = int(hiddenHeight());
    m_dashboardView->setGeometry(0, hidden, width(), std::max(0, height() - hidden));
}

void DashboardBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.96, 0.96, 0.97, 0.94));
}

void DashboardBackgroundView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setupDashboardViewFrame();
}

// Every mouse event ends here: nothing reaches the panes beneath.
void DashboardBackgroundView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DashboardBackgroundView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DashboardBackgroundView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void DashboardBackgroundView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void DashboardBackgroundView::wheelEvent(QWheelEvent* event) { event->accept(); }

// --- the controller ---

DashboardController::DashboardController(std::shared_ptr<KesaData> data, QWidget* parentView)
    : m_data(std::move(data)), m_parentView(parentView),
      m_dashboardViewController(std::make_unique<DashboardViewController>(m_data)),
      m_backgroundView(new DashboardBackgroundView)
{
    m_backgroundView->hide();
}

DashboardController::~DashboardController()
{
    // The completions capture this, so a running slide is stopped before anything they use is
    // destroyed.
    if (m_slide) m_slide->stopAnimation();
    if (m_parentView) m_parentView->removeEventFilter(this);
    // The dashboard's view belongs to its controller: take it out of the cover first.
    if (QWidget* view = m_backgroundView ? m_backgroundView->dashboardView() : nullptr) view->setParent(nullptr);
    delete m_backgroundView.data();
    m_dashboardViewController.reset();
}

void DashboardController::slide(const QRect& to, platform::FrameAnimation::AnimationCurve curve,
                                std::function<void()> completion)
{
    if (m_slide) m_slide->stopAnimation(); // the later request wins
    std::vector<DashboardWidgetAnimation::Move> moves;
    moves.push_back({QPointer<QWidget>(m_backgroundView.data()), to});
    m_slide = std::make_shared<DashboardWidgetAnimation>(kSlideDuration, curve, std::move(moves), std::move(completion));
    m_slide->startAnimation();
}

void DashboardController::orderInDashboard(bool)
{
    if (!m_parentView || !m_backgroundView) return;
    const QRect parent = m_parentView->rect();
    // The cover starts just above the parent's top edge: for a parent 600 high it slides from y
    // -600 to 0.
    m_backgroundView->setGeometry(parent.translated(0, -parent.height()));
    m_backgroundView->setDashboardView(m_dashboardViewController->view());
    // An order-in during a slide-out finds the cover still in the parent with the filter
    // installed, so both steps are skipped.
    if (m_backgroundView->parentWidget() != m_parentView) {
        m_backgroundView->setParent(m_parentView);
        m_parentView->installEventFilter(this);
    }
    m_backgroundView->raise();
    m_backgroundView->show();
    m_backgroundView->setupDashboardViewFrame();
    m_shown = true;
    slide(parent, platform::FrameAnimation::EaseOut, [this] {
        if (m_parentView && m_backgroundView) m_backgroundView->setGeometry(m_parentView->rect()); // a resize during the slide
        if (m_delegate) m_delegate->dashboardControllerDidFinishOrderIn(*this);
    });
}

void DashboardController::orderOutDashboard()
{
    if (!m_backgroundView) return;
    // The target is relative to the cover's present place, which may be in mid-slide: at y -200
    // with height 600 it goes to -800, still fully out of sight.
    const QRect frame = m_backgroundView->geometry();
    m_shown = false;
    slide(frame.translated(0, -frame.height()), platform::FrameAnimation::EaseIn, [this] {
        if (m_parentView) m_parentView->removeEventFilter(this);
        if (m_backgroundView) { // gone when the window closed during the slide
            m_backgroundView->hide();
            // Without a parent the cover is left to the destructor to delete, and the next
            // order-in attaches it and installs the filter again.
            m_backgroundView->setParent(nullptr);
        }
        // The delegate may drop the controller here, so nothing may touch a member after this
        // call.
        if (m_delegate) m_delegate->dashboardControllerDidFinishOrderOut(*this);
    });
}

bool DashboardController::eventFilter(QObject* watched, QEvent* event)
{
    // The cover follows its parent's size (a slide in progress ends at the old size; the next
    // resize fixes it).
    if (watched == m_parentView && event->type() == QEvent::Resize && m_shown && m_backgroundView &&
        !(m_slide && m_slide->isAnimating()))
        m_backgroundView->setGeometry(m_parentView->rect());
    return QObject::eventFilter(watched, event);
}
