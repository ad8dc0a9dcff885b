/*
 * Builds a status strip on first use and routes its clicks, progress requests and window drags.
 * loadView creates a background holding the text and, when asked for, an indicator; the accessors
 * call view() first, so callers need not load anything. showProgress and hideProgress share a set
 * of sources, and its being empty or not decides whether the indicator runs. The background turns
 * presses beside its children into a window drag and places the children again on a resize.
 */
#include "BRFramework/widgets/BRStatusViewController.h"

#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRUIProgressView.h"

#include <QMouseEvent>

namespace {

constexpr int kStripWidth = 480;
constexpr int kStripHeight = 20;
constexpr int kTextHeight = 16;
// Qt counts y downwards, so the distance from the bottom becomes a top edge: at height 20 it is 20
// - 4 - 16 = 0.
constexpr int kTextBottom = 4;
constexpr int kProgressSide = 18;
constexpr int kProgressLeft = 4;

// The text's left and right margins with and without the indicator.
int statusTextLeft(bool withProgress) { return withProgress ? 24 : 20; }
constexpr int kTextRight = 20;

} // namespace

void BRStatusViewControllerBackgroundView::mousePressEvent(QMouseEvent* event)
{
    // A child that got here let the press pass: the text beside its text counts as background.
    QWidget* hit = childAt(event->position().toPoint());
    // childAt gives null on bare background, which starts a drag like the text does; a press on
    // the indicator or with another button goes to the base class.
    if (event->button() != Qt::LeftButton || (hit && !qobject_cast<BRStatusTextView*>(hit))) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_drag.begin(this, event->globalPosition());
    event->accept();
}

void BRStatusViewControllerBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    // A press that was passed on never called begin, so the moves after it must not reach m_drag.
    if (m_dragging) m_drag.moveTo(event->globalPosition());
}

void BRStatusViewControllerBackgroundView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    m_drag.end();
    QWidget::mouseReleaseEvent(event);
}

void BRStatusViewControllerBackgroundView::resizeEvent(QResizeEvent*)
{
    const int h = height();
    for (QObject* child : children()) {
        if (auto* text = qobject_cast<BRStatusTextView*>(child)) {
            // The left edge is read back from the text, so the margin chosen in loadView, 20 or
            // 24, survives each resize. At width 600 with the indicator the text is 600 - 24 - 20
            // = 556 wide; a strip narrower than its margins gives 0, not a negative width.
            const int left = text->x();
            text->setGeometry(left, h - kTextBottom - kTextHeight, std::max(0, width() - left - kTextRight), kTextHeight);
        } else if (auto* progress = qobject_cast<BRUIProgressView*>(child)) {
            progress->setGeometry(kProgressLeft, (h - kProgressSide) / 2, kProgressSide, kProgressSide);
        }
    }
}

BRStatusViewController::BRStatusViewController(bool addProgressView) : m_addProgressView(addProgressView) {}

void BRStatusViewController::loadView()
{
    auto* background = new BRStatusViewControllerBackgroundView;
    const int left = statusTextLeft(m_addProgressView);
    m_statusText = new BRStatusTextView(background);
    // Qt holds back the resize event of a widget that is not yet shown, so the frames are set here
    // too. resizeEvent relies on this x.
    m_statusText->setGeometry(left, kStripHeight - kTextBottom - kTextHeight, kStripWidth - left - kTextRight, kTextHeight);
    m_statusText->setAction([this](BRStatusTextView& sender) { statusTextClicked(&sender); });
    if (m_addProgressView) {
        m_progressView = new BRUIProgressView(background);
        m_progressView->setGeometry(kProgressLeft, (kStripHeight - kProgressSide) / 2, kProgressSide, kProgressSide);
        // The explicit hide keeps Qt from showing the indicator together with the strip, and
        // showProgress takes the hidden state to mean not running.
        m_progressView->hide();
        m_progressView->setIndeterminate(true, false);
    }
    background->resize(kStripWidth, kStripHeight);
    setView(background);
    BRVisualEffectViewController::loadView();
}

BRStatusTextView* BRStatusViewController::statusText()
{
    view();
    return m_statusText;
}

BRUIProgressView* BRStatusViewController::progressView()
{
    view();
    return m_progressView;
}

void BRStatusViewController::setStatus(const QString& status, bool animated)
{
    if (BRStatusTextView* text = statusText()) text->setText(status, animated);
}

void BRStatusViewController::statusTextClicked(QObject*)
{
    if (auto* told = dynamic_cast<BRStatusViewControllerDelegate*>(delegate())) told->statusViewControllerWasClicked(*this);
}

void BRStatusViewController::showProgress(const void* source)
{
    BRUIProgressView* progress = progressView();
    if (!progress) return;
    // A set counts a source once however often it shows, so one hide undoes several shows; the
    // default null is a source like the others. If A and B show and A hides, B remains and the
    // indicator stays.
    m_progressSources.insert(source);
    // isHidden, unlike isVisible, does not depend on the window being on screen, so a strip not
    // yet shown is not started twice.
    if (!progress->isHidden()) return;
    progress->show();
    progress->startAnimation();
}

void BRStatusViewController::hideProgress(const void* source)
{
    BRUIProgressView* progress = progressView();
    if (!progress) return;
    // Erasing a source that never showed changes nothing in the set.
    m_progressSources.erase(source);
    if (!m_progressSources.empty()) return;
    progress->hide();
    progress->stopAnimation();
}
