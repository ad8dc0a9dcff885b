/*
 * Keeps a floating progress window in step with the documents being opened. startingToOpenURL and
 * finishedOpeningURL maintain an ordered list of paths, and its front entry decides both the label
 * and which file's progress may move the ring. Progress notices are posted to the main queue and
 * end in documentLoadingProgress, which drops those for other files. The ring and label exist only
 * after loadWindow has run, so code that may run earlier checks for them first.
 */
#include "src/app/document/KesaDocumentLoadStoreProgressWindowController.h"

#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/store/KesaData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// The window's content: white with a rounded, thin dark border (the window itself is transparent).
class RoundedPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel is taken off each side because the 1-wide pen is centred on the path: at
        // 320 wide the path runs from 0.5 to 319.5, so the stroke covers whole pixels and isn't
        // clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12.0, 12.0);
        painter.fillPath(path, Qt::white);
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1.0));
        painter.drawPath(path);
    }
};

} // namespace

KesaDocumentLoadStoreProgressWindowController::KesaDocumentLoadStoreProgressWindowController()
{
    std::weak_ptr<bool> alive = m_alive;
    m_observer = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityDocumentLoadingProgressNotificationName, nullptr, [this, alive](const platform::Notification& n) {
            // Any thread: the window is looked at on the main thread only.
            platform::MainQueue::post([this, alive, info = n.userInfo] {
                // The controller may be destroyed between posting and running, so the check sits
                // inside the posted block, before this is used.
                if (alive.lock()) documentLoadingProgress(info);
            });
        });
}

KesaDocumentLoadStoreProgressWindowController::~KesaDocumentLoadStoreProgressWindowController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
    // Blocks still queued on the main thread now fail their lock() and do nothing.
    m_alive.reset();
}

void KesaDocumentLoadStoreProgressWindowController::loadWindow()
{
    auto* window = new platform::Window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* panel = new RoundedPanel;
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(16, 12, 20, 12);
    layout->setSpacing(12);
    m_progressView = new BRUIProgressView;
    m_progressView->setFixedSize(36, 36);
    m_progressLabel = new QLabel;
    m_progressLabel->setMinimumWidth(220);
    layout->addWidget(m_progressView);
    layout->addWidget(m_progressLabel, 1);
    window->setCentralWidget(panel);
    window->resize(320, 64);
    setWindow(window);
}

void KesaDocumentLoadStoreProgressWindowController::windowDidLoad()
{
    updateProgressLabel();
}

void KesaDocumentLoadStoreProgressWindowController::startingToOpenURL(const QString& path)
{
    // Fetched before the ring is touched, since m_progressView is null until loadWindow has run.
    platform::Window* w = window();
    if (m_urls.isEmpty()) {
        m_progressView->setProgress(0, false);
        m_progressView->show();
        w->show();
        w->raise();
    }
    m_urls.append(path);
    updateProgressLabel();
}

void KesaDocumentLoadStoreProgressWindowController::finishedOpeningURL(const QString& path)
{
    // With a, b, a listed, finishing a leaves only b, and the label moves on to b.
    m_urls.removeAll(path);
    if (!m_urls.isEmpty()) {
        updateProgressLabel();
        return;
    }
    // Without this check, finishing a path that was never started would reach a null ring.
    if (!isWindowLoaded()) return;
    m_progressView->hide();
    window()->hide();
}

QString KesaDocumentLoadStoreProgressWindowController::progressLabelText() const
{
    if (m_urls.isEmpty()) return QCoreApplication::applicationName();
    return QFileInfo(m_urls.front()).fileName();
}

double KesaDocumentLoadStoreProgressWindowController::progress() const
{
    return m_progressView ? m_progressView->progress() : 0;
}

bool KesaDocumentLoadStoreProgressWindowController::isShowing()
{
    return isWindowLoaded() && window()->isVisible();
}

void KesaDocumentLoadStoreProgressWindowController::updateProgressLabel()
{
    if (m_progressLabel) m_progressLabel->setText(progressLabelText());
}

void KesaDocumentLoadStoreProgressWindowController::documentLoadingProgress(const platform::ValueDictionary& userInfo)
{
    const QString url = userInfo.value(kKesaDataActivityDocumentLoadingProgressURLKeyName).toString();
    // The match is on the exact path string. With a and b open, notices for b are ignored until a
    // is finished.
    if (m_urls.isEmpty() || url != m_urls.front() || !m_progressView) return;
    const double total = userInfo.value(kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName).toDouble();
    // A total of zero gives no share to show, so the ring keeps its value; otherwise 30 of 120
    // activities sets it to 0.25.
    if (total <= 0) return;
    const double counter = userInfo.value(kKesaDataActivityDocumentLoadingProgressCounterKeyName).toDouble();
    m_progressView->setProgress(counter / total, true);
}
