/*
 * Builds a floating panel, slides it over a document window and out again, and changes the pages
 * inside it. Showing and removing both go through animateWithOverlay, while every change of page,
 * from a button, the window controller or a sync notification, ends in showNextViewController.
 * m_currentIndex is the page shown or on its way in, and m_offsetFactor is the panel's place, from
 * which a resize recomputes its frame. Delayed starts are held in cancellation tokens and motion
 * completions test m_alive, as both can come due after the controller is gone.
 */
#include "src/app/window/KesaEmptyDocumentOverlayController.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/text/Resources.h"
#include "src/app/window/KesaEmptyDocumentMessageViewController.h"
#include "src/app/window/KesaEmptyDocumentOverlayContainerView.h"
#include "src/app/window/KesaProgramIdentity.h"
#include "src/app/window/KesaWidgetMotion.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/core/store/KesaData.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

namespace {

const platform::TimingFunction kOverlayPanelCurve(0.1, 0.95, 0.5, 0.95);
const platform::TimingFunction kOverlayPageCurve(0.2, 0.8, 0.5, 0.95);
constexpr double kOverlayFadeDuration = 0.15;
constexpr double kOverlayPageSlideDuration = 0.35;

// Calls back when the watched widget changes size, for as long as the follower lives. It belongs to
// `owner` (whose lifetime bounds the callback's captures), never to the watched widget, which
// outlives the panel: the window's split view stays after the panel is gone.
class OverlayResizeFollower : public QObject {
public:
    OverlayResizeFollower(QObject* owner, QObject* watched, std::function<void()> resized)
        : QObject(owner), m_resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The widget already has its new geometry when this event arrives, so the callback can
        // read it. Returning false lets the widget handle the resize as usual.
        if (event->type() == QEvent::Resize) m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

QPushButton* makeOverlayButton(QWidget* parent, const QRect& frame, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(frame);
    return button;
}

} // namespace

KesaEmptyDocumentOverlayController::KesaEmptyDocumentOverlayController(std::shared_ptr<KesaData> data, AppPreferences* preferences)
    : m_data(std::move(data)), m_preferences(preferences)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        // Mode 0 goes to page 0, and modes 1, 2 and 3 go to pages 2, 3 and 4, which skips slot 1.
        const int page = mode == 0 ? WelcomePage : mode + 1;
        m_messages[size_t(page)] = std::make_unique<KesaEmptyDocumentMessageViewController>(mode);
    }
    m_athlete = std::make_shared<AthleteDetailsViewController>(QString::fromLatin1(AthleteDetailsViewController::kMiniDetailsForm), m_data,
                                                               m_preferences);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture this, so their tokens are kept for the destructor to remove.
    for (const QString& name : {kKesaSyncManagerCompletedEmptySyncNotificationName, kKesaSyncManagerCompletedNoActivitiesNotificationName})
        m_notificationTokens.push_back(center.addObserver(name, m_data.get(), [this](const platform::Notification&) { syncCompletedEmpty(); }));
}

// Whatever could still call back is stopped first; then the page controllers go, and the panel
// that may hold their views goes last. Its QPointer is null if the container has already deleted
// it, and deleting null does nothing.
KesaEmptyDocumentOverlayController::~KesaEmptyDocumentOverlayController()
{
    m_slide.cancel();
    m_returnToSync.cancel();
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_athlete.reset();
    for (auto& message : m_messages) message.reset();
    delete m_panel.data();
}

void KesaEmptyDocumentOverlayController::loadView()
{
    auto* panel = new KesaEmptyDocumentOverlayContainerView;
    panel->setObjectName(QStringLiteral("EmptyDocumentOverlay"));
    panel->resize(kPanelSize);
    m_panel = panel;
    auto* imageView = new QLabel(panel); // shows the icon inside the box; the image layer the part beyond it
    imageView->setScaledContents(true);
    m_imageView = imageView;
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setGeometry(0, 0, 104, 104);
    m_containerView = new QWidget(panel);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->setGeometry(110, 24, 440, 286);
    m_stepButton = makeOverlayButton(panel, QRect(420, 320, 120, 30), "stepButton");
    m_cloudButton = makeOverlayButton(panel, QRect(120, 320, 140, 30), "cloudButton");
    m_demoButton = makeOverlayButton(panel, QRect(270, 320, 140, 30), "demoButton");
    m_privacyLabel = new QLabel(panel);
    m_privacyLabel->setObjectName(QStringLiteral("privacyLabel"));
    m_privacyLabel->setGeometry(120, 312, 290, 46);
    m_privacyLabel->setWordWrap(true);
    // The note shares the buttons' row: it lies beneath them, so clicks on a button reach it.
    m_privacyLabel->lower();
    QObject::connect(m_stepButton, &QPushButton::clicked, m_stepButton, [this] { nextStep(); });
    QObject::connect(m_cloudButton, &QPushButton::clicked, m_cloudButton, [this] { nextStepUsingCloudSync(); });
    QObject::connect(m_demoButton, &QPushButton::clicked, m_demoButton, [this] { nextStepUsingDemoActivities(); });
    setView(panel);

    // viewDidLoad
    panel->setImageView(m_imageView);
    // The icon is asked for in device pixels: at a ratio of 2 the 104-point box needs 208 by 208.
    // The same ratio is then set on the image so that it draws at point size.
    const QSize icon = m_imageView->size() * panel->devicePixelRatioF();
    QImage image = QIcon(platform::resourcePath(QString::fromLatin1(kKesaProgramIconResource))).pixmap(icon).toImage();
    image.setDevicePixelRatio(panel->devicePixelRatioF());
    panel->setIcon(image);
    imageView->setPixmap(QPixmap::fromImage(image));
    QPalette palette = m_privacyLabel->palette();
    palette.setColor(QPalette::WindowText, KesaEmptyDocumentMessageViewController::messageTextColor().toQColor());
    m_privacyLabel->setPalette(palette);
    m_privacyLabel->setText(platform::localized(QStringLiteral("UI:OSX:Welcome:Text:Privacy")));
    // Only the step button starts visible. The note fades in on the athlete page, the other two
    // buttons on the sync page.
    KesaWidgetMotion::setOpacity(m_privacyLabel, 0.0);
    m_cloudButton->setText(platform::localized(QStringLiteral("UI:OSX:Welcome:Button:Cloud")));
    m_demoButton->setText(platform::localized(QStringLiteral("UI:OSX:Welcome:Button:Demo")));
    KesaWidgetMotion::setOpacity(m_cloudButton, 0.0);
    KesaWidgetMotion::setOpacity(m_demoButton, 0.0);
    // The athlete page's labels read light on the dark panel.
    QWidget* athlete = m_athlete->view();
    QPalette light = athlete->palette();
    light.setColor(QPalette::WindowText, KesaEmptyDocumentMessageViewController::messageTextColor().toQColor());
    athlete->setPalette(light);
}

QWidget* KesaEmptyDocumentOverlayController::pageView(int64_t index)
{
    // Tested first because this page has no entry in m_messages.
    if (index == AthletePage) return m_athlete->view();
    if (index < 0 || index >= kPageCount) return nullptr;
    return m_messages[size_t(index)]->view();
}

// For an overlay of 1000 by 800 at the origin and a panel of 560 by 380, x is 440 / 2 = 220; of
// the 420 free in height 280 goes below, so y is 800 - 280 - 380 = 140. If the overlay is smaller
// than the panel, the differences turn negative and the panel sticks out on both sides.
QRect KesaEmptyDocumentOverlayController::frameInOverlay(const QRect& overlay, QSize panel)
{
    const int x = overlay.x() + int(std::trunc((overlay.width() - panel.width()) * 0.5));
    const int below = int(std::trunc((overlay.height() - panel.height()) * 2.0 / 3.0)); // free height under the panel
    return QRect(x, overlay.y() + overlay.height() - below - panel.height(), panel.width(), panel.height());
}

// Keeps the panel's size from the first call, so later frames do not depend on its current one.
// The overlay's geometry is in its parent's coordinates, which are the panel's too once
// showInContainer has given it the same parent.
QRect KesaEmptyDocumentOverlayController::frameInOverlay(const QWidget* overlayView)
{
    view();
    if (m_originalViewSize.isEmpty()) m_originalViewSize = m_panel->size();
    return frameInOverlay(overlayView->geometry(), m_originalViewSize);
}

// In the 440 by 286 page area a page of 380 by 200 rests at x = 440 - 380 - 30 = 30 and y = 86. An
// offset of 440 puts it at x = 470, beyond the right edge, where an incoming page starts.
QRect KesaEmptyDocumentOverlayController::pageFrame(const QSize& container, const QSize& page, int xOffset)
{
    return QRect(container.width() - page.width() - 30 + xOffset, container.height() - page.height(), page.width(), page.height());
}

void KesaEmptyDocumentOverlayController::showInContainer(QWidget* container, QWidget* overlayView)
{
    view();
    auto* blur = new KesaEmptyDocumentOverlayBackgroundBlurView(container);
    m_panel->setParent(container);
    m_panel->setBlurView(blur);
    m_panel->setGeometry(frameInOverlay(overlayView).translated(overlayView->width(), 0));
    // Centred whatever the window's size, as the panel's margins all stretch.
    new OverlayResizeFollower(m_panel, overlayView, [this, overlay = QPointer<QWidget>(overlayView)] {
        if (!m_panel || !overlay) return;
        // The offset scales with the overlay: at a width of 1000 a factor of 1 keeps the panel
        // 1000 to the right, 0 keeps it centred and -1 keeps it 1000 to the left, so a panel
        // waiting outside stays outside.
        m_panel->setGeometry(frameInOverlay(overlay).translated(int(std::lround(m_offsetFactor * overlay->width())), 0));
    });
    QWidget* page = pageView(m_currentIndex);
    page->setParent(m_containerView);
    page->setGeometry(pageFrame(m_containerView->size(), page->size(), 0));
    page->show();
    m_panel->show();
    m_panel->raise();
    blur->show();
    // The blur was created after the panel was loaded and must end up below it, or it would cover
    // it.
    blur->stackUnder(m_panel);
    setButtonText();
    animateWithOverlay(overlayView, 0.0, kSlideDelay, {});
}

// Slides the panel to offsetFactor overlay widths from the centre after delay seconds. A new call
// cancels a start that is still waiting, and the completion of that slide is then not called.
void KesaEmptyDocumentOverlayController::animateWithOverlay(QWidget* overlayView, double offsetFactor, double delay,
                                                            std::function<void()> completion)
{
    m_slide.cancel();
    m_slide = platform::MainQueue::after(delay, [this, overlay = QPointer<QWidget>(overlayView), offsetFactor, completion] {
        if (!m_panel || !overlay) return;
        // Set only when the slide begins, so a resize during the delay still places the panel at
        // its old offset.
        m_offsetFactor = offsetFactor;
        const QRect target = frameInOverlay(overlay).translated(int(std::lround(offsetFactor * overlay->width())), 0);
        // Expires with the controller, so a completion that captures it is not run once it is
        // gone.
        std::weak_ptr<int> alive = m_alive;
        KesaWidgetMotion::start(kSlideDuration, kOverlayPanelCurve, {{m_panel.data(), target, std::nullopt}}, [alive, completion] {
            if (!alive.expired() && completion) completion();
        });
    });
}

// Ends editing on the athlete page before the slide, and hides the page, the panel and its blur
// after it. They are not deleted here: the panel stays a child of the container until that or the
// destructor deletes it.
void KesaEmptyDocumentOverlayController::removeFromContainerWithOverlay(QWidget* overlayView, std::function<void()> completion)
{
    prepareViewController(m_currentIndex, false);
    animateWithOverlay(overlayView, -1.0, kSlideDelay, [this, completion] {
        if (QWidget* page = currentPageView()) page->hide();
        if (m_panel) {
            m_panel->hide();
            if (m_panel->blurView()) m_panel->blurView()->hide();
        }
        if (completion) completion();
    });
}

void KesaEmptyDocumentOverlayController::showProgressAnimation()
{
    // Pages 0 to 2 only, so an import that starts on the progress or done page changes nothing.
    if (m_currentIndex < kPageCount - 2) showNextViewController(ProgressPage);
}

void KesaEmptyDocumentOverlayController::hideProgressAnimation()
{
    if (m_currentIndex < kPageCount - 1) showNextViewController(DonePage);
}

void KesaEmptyDocumentOverlayController::sendToFirstResponder(const char* command)
{
    platform::ResponderChain::sendCommand(platform::Command{QString::fromLatin1(command), {}}, m_panel ? m_panel->window() : nullptr);
}

// The progress index leaves m_currentIndex alone, so if the command starts no import, the sync
// page simply stays. Other indices go to showNextViewController, which ignores one past the last
// page, such as 5 from the done page.
void KesaEmptyDocumentOverlayController::nextStepWithIndex(int64_t index)
{
    if (index == ProgressPage) sendToFirstResponder("syncAll"); // the progress page comes when the import starts
    else showNextViewController(index);
}

void KesaEmptyDocumentOverlayController::nextStep()
{
    nextStepWithIndex(m_currentIndex + 1);
}

void KesaEmptyDocumentOverlayController::nextStepUsingCloudSync()
{
    sendToFirstResponder("syncUsingManager");
}

void KesaEmptyDocumentOverlayController::nextStepUsingDemoActivities()
{
    sendToFirstResponder("makeAndImportDemoActivities");
}

// Each notification restarts the wait, so two that arrive within 0.4 s lead to one return. If the
// sync page is already current, nothing changes.
void KesaEmptyDocumentOverlayController::syncCompletedEmpty()
{
    m_returnToSync.cancel();
    m_returnToSync = platform::MainQueue::after(kReturnToSyncDelay, [this] { showNextViewController(SyncPage); });
}

// On a page change this runs after the button has faded out, so the label is not seen switching.
// The last two pages get an empty text because their step button is not faded in again.
void KesaEmptyDocumentOverlayController::setButtonText()
{
    if (!m_stepButton) return;
    if (m_currentIndex <= AthletePage) m_stepButton->setText(platform::localized(QStringLiteral("UI:OSX:Welcome:Button:Continue")));
    else if (m_currentIndex == SyncPage) m_stepButton->setText(platform::localized(QStringLiteral("UI:OSX:Welcome:Button:Sync")));
    else m_stepButton->setText(QString());
}

// Leaving the athlete page ends editing in its fields and commits what was typed.
void KesaEmptyDocumentOverlayController::prepareViewController(int64_t index, bool showing)
{
    if (index != AthletePage || showing) return;
    m_athlete->relinquishFirstResponder();
    m_athlete->disconnectObject();
}

void KesaEmptyDocumentOverlayController::finalizeViewControllerTransition(int64_t index, bool showing)
{
    // Called after the slide, so the athlete page takes the keyboard only once it has come to
    // rest.
    if (index == AthletePage && showing) m_athlete->makeFirstResponder();
}

// Each group of motion is started by the completion of the one before it. The current page is
// refused as well as an index out of range, because one widget cannot be both the outgoing and the
// incoming page.
void KesaEmptyDocumentOverlayController::showNextViewController(int64_t index)
{
    view();
    if (index < 0 || index >= kPageCount || index == m_currentIndex) return;
    const bool showButtons = index < kPageCount - 2;
    const int64_t outgoingIndex = m_currentIndex;
    prepareViewController(outgoingIndex, false);
    prepareViewController(index, true);
    QWidget* outgoing = pageView(outgoingIndex);
    // A page 380 wide goes to x = -456, which leaves its right edge 76 beyond the left of the page
    // area. It is not hidden afterwards; being clipped to its parent is what keeps it out of
    // sight.
    const QRect outgoingTarget(int(std::trunc(-1.2 * outgoing->width())), outgoing->y(), outgoing->width(), outgoing->height());
    QWidget* incoming = pageView(index);
    incoming->setParent(m_containerView);
    incoming->setGeometry(pageFrame(m_containerView->size(), incoming->size(), m_containerView->width()));
    incoming->show();
    const QRect incomingTarget = incoming->geometry().translated(-m_containerView->width(), 0);
    // Set before the motion starts, so a call made during the slide leaves from the incoming page,
    // and the progress methods judge by the page on its way.
    m_currentIndex = index;
    const double privacyTarget = index == AthletePage ? 1.0 : 0.0;

    std::vector<KesaWidgetMotion::Step> fadeOut{{m_stepButton.data(), std::nullopt, 0.0}, {m_cloudButton.data(), std::nullopt, 0.0}, {m_demoButton.data(), std::nullopt, 0.0}};
    // The note must go before the sync page, whose two extra buttons fade in over the same row.
    if (privacyTarget == 0.0 && KesaWidgetMotion::opacity(m_privacyLabel) > 0.0) fadeOut.push_back({m_privacyLabel.data(), std::nullopt, 0.0});
    std::weak_ptr<int> alive = m_alive;
    const auto groupC = [this, alive, showButtons, index, outgoingIndex, privacyTarget] {
        if (alive.expired()) return;
        setButtonText();
        finalizeViewControllerTransition(outgoingIndex, false);
        finalizeViewControllerTransition(index, true);
        if (!showButtons) return;
        std::vector<KesaWidgetMotion::Step> fadeIn{{m_stepButton.data(), std::nullopt, 1.0}};
        // Tests the page that is current now, not the captured index: if the sync page was left
        // during the slide, its two buttons are not faded in.
        if (m_currentIndex == SyncPage) {
            fadeIn.push_back({m_cloudButton.data(), std::nullopt, 1.0});
            fadeIn.push_back({m_demoButton.data(), std::nullopt, 1.0});
        }
        KesaWidgetMotion::start(kOverlayFadeDuration, platform::TimingFunction::named(platform::TimingFunction::Name::EaseOut), fadeIn,
                                [this, alive, privacyTarget] {
                                    // Only the athlete page has a target above 0, and a note
                                    // already showing is not faded in again.
                                    if (alive.expired() || privacyTarget <= 0.0 || KesaWidgetMotion::opacity(m_privacyLabel) != 0.0) return;
                                    KesaWidgetMotion::start(kOverlayFadeDuration, platform::TimingFunction::named(platform::TimingFunction::Name::Default),
                                                            {{m_privacyLabel.data(), std::nullopt, privacyTarget}});
                                });
    };
    KesaWidgetMotion::start(kOverlayFadeDuration, platform::TimingFunction::named(platform::TimingFunction::Name::EaseIn), fadeOut,
                            [alive, outgoing = QPointer<QWidget>(outgoing), outgoingTarget, incoming = QPointer<QWidget>(incoming),
                             incomingTarget, groupC] {
                                if (alive.expired()) return;
                                KesaWidgetMotion::start(kOverlayPageSlideDuration, kOverlayPageCurve,
                                                        {{outgoing.data(), outgoingTarget, std::nullopt}, {incoming.data(), incomingTarget, std::nullopt}},
                                                        groupC);
                            });
}
