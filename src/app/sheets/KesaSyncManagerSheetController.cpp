/*
 * Runs the sheet in which the user starts, watches and ends a sync. Clicks and the Option key are
 * passed to KesaSyncManager, which answers through showTable, showProgress, showResult and the
 * sync state calls. m_currentViewController names the page on show, and m_syncStarted keeps the
 * action button's "Stop" from being overwritten by the count of active items. The state calls may
 * come before the window exists: they then just store flags, which loadWindow applies. Both ways
 * of ending the sheet finish in syncManagerSheetDidClose.
 */
#include "src/app/sheets/KesaSyncManagerSheetController.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/Timer.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/layers/FrameAnimation.h"
#include "src/app/sheets/KLVImportResultView.h"
#include "src/app/sheets/KesaSyncManagerProgressViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the text for a key. Texts for keys that carry a number are patterns, which the callers
// pass on to platform::format.
QString syncSheetText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

} // namespace

// Moves the new page in from the right and the old one out to the left.
class KesaSyncManagerSheetController::SlideAnimation : public platform::FrameAnimation {
public:
    SlideAnimation(KesaSyncManagerSheetController& sheet, QWidget* incoming, QWidget* outgoing)
        : FrameAnimation(kSlideDuration, EaseInOut), m_sheet(&sheet), m_incoming(incoming), m_outgoing(outgoing)
    {
    }
    void setCurrentProgress(float progress) override
    {
        // The base class gets the progress first, even when the pages can no longer be moved
        // because the slide was finished or forgotten, or the incoming page was deleted.
        FrameAnimation::setCurrentProgress(progress);
        if (!m_sheet || !m_incoming) return;
        const int width = m_sheet->m_containerView->width();
        const double eased = BREaseInOutCubic(progress, 0.0, 1.0, 1.0);
        // Both pages move by the same offset and so stay edge to edge: in a container 540 wide, an
        // eased value of 0.5 gives 270, which puts the new page at x = 270 and the old one at x =
        // -270.
        const int offset = int(std::lround(width * eased));
        m_incoming->move(width - offset, 0);
        if (m_outgoing) m_outgoing->move(-offset, 0);
        if (progress >= 1.0f) finish();
    }
    // Jumps to the end (a new slide starts, or the sheet goes).
    void finish()
    {
        // A null m_sheet means the slide is already over, so a second finish does nothing.
        if (!m_sheet) return;
        const std::shared_ptr<FrameAnimation> keep = shared_from_this(); // the sheet lets it go below
        KesaSyncManagerSheetController* sheet = m_sheet;
        // Cleared before stopAnimation, so a progress call that arrives from there or later
        // returns early and slideFinished runs once per slide.
        m_sheet = nullptr;
        if (m_incoming) m_incoming->move(0, 0);
        stopAnimation();
        sheet->slideFinished(m_outgoing);
    }
    // Cuts the link to a sheet that is being destroyed; a later step or finish then leaves the
    // sheet and its pages alone.
    void forget() { m_sheet = nullptr; }

private:
    KesaSyncManagerSheetController* m_sheet;
    // QPointers turn null when a page is deleted during the slide, which is what the checks above
    // rely on.
    QPointer<QWidget> m_incoming;
    QPointer<QWidget> m_outgoing;
};

// The Option (Alt) key while the sheet is key.
class KesaSyncManagerSheetController::OptionKeyFilter : public QObject {
public:
    OptionKeyFilter(KesaSyncManagerSheetController& sheet, QObject* parent) : QObject(parent), m_sheet(sheet) {}
    // Watches key events without consuming them: it returns false on each path, so the window
    // handles them as usual. Auto-repeat is dropped because a held key brings no new state.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        // For the Alt key itself the event type tells whether it is down, since the modifiers in
        // its own event need not include the change it makes. For other keys the modifier flag
        // serves, which also catches an Alt press or release that this filter did not see.
        const bool down = key->key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                                     : key->modifiers().testFlag(Qt::AltModifier);
        // Other keys are reported just when the state differs from the last one known; an Alt
        // event is passed on even if the state is unchanged.
        if (down != m_down || key->key() == Qt::Key_Alt) {
            m_down = down;
            m_sheet.flagsChanged(down);
        }
        return false;
    }

private:
    KesaSyncManagerSheetController& m_sheet;
    bool m_down = false;
};

// Observes the "active" flag of the items present now, so ticking a box in a cell renews the count
// on the action button. Until loadWindow has made that button, the callback returns without doing
// anything.
KesaSyncManagerSheetController::KesaSyncManagerSheetController(BaseSheetDocument* document, KesaSyncManager& manager)
    : BaseSheetController(document), m_syncManager(manager), m_preferences(manager.syncPreferences())
{
    for (const KesaSyncItemPtr& item : m_preferences->items()) {
        auto observation = item->addObserver(
            [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { updateSyncAllButtonTitle(); },
            QStringLiteral("active"), platform::ObservingOptionNew);
        m_activeObservations.emplace_back(item, observation);
    }
}

// The observers and the timer hold a plain pointer to this sheet, so they must be gone before its
// members are. The slide is told to forget the sheet, as others may still hold the animation.
KesaSyncManagerSheetController::~KesaSyncManagerSheetController()
{
    for (auto& [item, observation] : m_activeObservations) item->removeObserver(observation.get());
    if (m_slide) m_slide->forget();
    stopAutoCloseTimer();
    if (m_errorBox) delete m_errorBox;
}

// Builds the window once, with the table and progress pages as hidden children of the container;
// the result page is left to showResult. The pages are in no layout, because the slide moves them
// freely inside the fixed-size container.
void KesaSyncManagerSheetController::loadWindow()
{
    auto* window = new platform::Window;
    window->setWindowTitle(syncSheetText("UI:OSX:SyncManager:Heading"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    m_headingLabel = new QLabel(syncSheetText("UI:OSX:SyncManager:Heading"), content);
    QFont heading = m_headingLabel->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    m_headingLabel->setFont(heading);
    layout->addWidget(m_headingLabel);

    m_containerView = new QWidget(content);
    m_containerView->setFixedSize(kContainerSize);
    m_containerView->setAutoFillBackground(true);
    QPalette container = m_containerView->palette();
    container.setColor(QPalette::Window, QColor(250, 250, 250));
    m_containerView->setPalette(container);
    layout->addWidget(m_containerView);

    auto* buttons = new QHBoxLayout;
    m_autoCloseButton = new QPushButton(content);
    m_autoCloseButton->setFlat(true);
    m_autoCloseButton->setVisible(false);
    m_closeButton = new QPushButton(syncSheetText("UI:OSX:SyncManager:Button:Close"), content);
    m_actionButton = new QPushButton(content);
    m_actionButton->setDefault(true);
    buttons->addWidget(m_autoCloseButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_actionButton);
    layout->addLayout(buttons);
    QObject::connect(m_actionButton, &QPushButton::clicked, m_actionButton, [this] { actionButtonClicked(); });
    QObject::connect(m_closeButton, &QPushButton::clicked, m_closeButton, [this] { closeButtonClicked(); });
    window->setCancelButton(m_closeButton);
    QObject::connect(m_autoCloseButton, &QPushButton::clicked, m_autoCloseButton, [this] { autoCloseButtonClicked(); });

    m_tableViewController = new KesaSyncManagerTableViewController(
        m_preferences, m_syncManager.appPreferences(), this,
        [this](const KesaSyncItem& item) { return m_syncManager.isConfigured(item); }, m_containerView);
    m_tableViewController->hide();
    // m_initialTask is read here, so setInitialTask has an effect only before the window is
    // loaded.
    m_progressViewController = new KesaSyncManagerProgressViewController(m_initialTask, m_containerView);
    m_progressViewController->hide();

    window->setCentralWidget(content);
    window->setFixedSize(window->sizeHint());
    window->installEventFilter(new OptionKeyFilter(*this, window));
    // The window must be handed over before showPage below, which calls window() through
    // pageWidget.
    setWindow(window);

    updateSyncAllButtonTitle();
    // From here on the sheet catches up with what happened before it had a window: it opens the
    // chosen first page and, if syncStarted was already called, shows the state of a running sync.
    if (!m_currentViewController) showPage(m_initialPage);
    if (m_syncStarted) {
        m_closeButton->setVisible(false);
        m_actionButton->setText(syncSheetText("BTN:Stop"));
    }
}

// While a slide runs, this already names the incoming page, because m_currentViewController
// changes at the start of the slide.
int KesaSyncManagerSheetController::currentPage() const
{
    if (!m_currentViewController) return -1;
    if (m_currentViewController == m_tableViewController) return KesaSyncManagerSheetPageTable;
    if (m_currentViewController == m_progressViewController) return KesaSyncManagerSheetPageProgress;
    return KesaSyncManagerSheetPageResult;
}

// The result page is null until showResult has made it; showPage then leaves the current page as
// it is.
QWidget* KesaSyncManagerSheetController::pageWidget(KesaSyncManagerSheetPage page)
{
    window(); // the pages are made with the window
    switch (page) {
    case KesaSyncManagerSheetPageTable: return m_tableViewController;
    case KesaSyncManagerSheetPageProgress: return m_progressViewController;
    case KesaSyncManagerSheetPageResult: return m_importResultViewController;
    }
    return nullptr;
}

// Makes a page current, with a slide if another one was on show and at once if it is the first.
// Asking for the current page again does nothing, so a slide under way is not restarted.
void KesaSyncManagerSheetController::makeViewControllerVisible(QWidget* page)
{
    if (!page || page == m_currentViewController) return;
    // The running slide ends first, so its outgoing page is hidden before that page can come back
    // as the incoming one. Done after the new page was shown, this could hide it again.
    if (m_slide) m_slide->finish();
    QWidget* old = m_currentViewController;
    m_currentViewController = page;
    const QRect bounds(QPoint(0, 0), m_containerView->size());
    if (!old) {
        page->setGeometry(bounds);
        page->show();
        return;
    }
    // The page waits just outside the right edge and is shown there, so it does not flash over the
    // old page before the first step.
    page->setGeometry(bounds.translated(bounds.width(), 0));
    page->show();
    page->raise();
    m_slide = std::make_shared<SlideAnimation>(*this, page, old);
    m_slide->startAnimation();
}

// Called by the slide once the pages are in place. The progress animation is stopped here and not
// at the start of the slide, so it keeps turning while it is still in view.
void KesaSyncManagerSheetController::slideFinished(QWidget* old)
{
    m_slide.reset();
    if (!old || old == m_currentViewController) return;
    old->hide();
    if (old == m_progressViewController) m_progressViewController->stopAnimation();
}

void KesaSyncManagerSheetController::showPage(KesaSyncManagerSheetPage page)
{
    QWidget* widget = pageWidget(page);
    if (!widget) return;
    // On entering the progress page, the view goes back to indeterminate and the last run's
    // message is cleared; the null task leaves the task text alone. If the page is already on
    // show, its progress is kept.
    if (page == KesaSyncManagerSheetPageProgress && widget != m_currentViewController)
        m_progressViewController->showProgress(QString(), QString(), true, 0.0);
    makeViewControllerVisible(widget);
}

// The order matters: updateSyncAllButtonTitle returns early while m_syncStarted is set or the
// result page is current, so both must change before the title is renewed.
void KesaSyncManagerSheetController::showTable()
{
    window();
    m_syncStarted = false;
    showPage(KesaSyncManagerSheetPageTable);
    m_actionButton->setEnabled(true);
    updateSyncAllButtonTitle();
    m_closeButton->setVisible(true);
}

void KesaSyncManagerSheetController::showProgress(const QString& task, const QString& message, bool indeterminate, double progress)
{
    // The page is switched just when it is not current, so repeated progress calls from one run
    // update the fields without another slide.
    if (m_currentViewController != pageWidget(KesaSyncManagerSheetPageProgress)) showPage(KesaSyncManagerSheetPageProgress);
    m_progressViewController->showProgress(task, message, indeterminate, progress);
}

// The result page is made at the first result and reused for later ones. Loading the window comes
// first, since the page needs the container as its parent.
void KesaSyncManagerSheetController::showResult(const std::shared_ptr<const KesaImportResult>& result)
{
    window();
    if (!m_importResultViewController) {
        m_importResultViewController = new KesaSyncManagerResultViewController(result, m_containerView);
        m_importResultViewController->hide();
    } else {
        m_importResultViewController->setImportResult(result);
    }
    makeViewControllerVisible(m_importResultViewController);
    // The action button closes the result page; a sheet loaded after its run ended (the welcome
    // panel stood in for it while the run went on) still shows the table's close button.
    m_closeButton->setVisible(false);
    startAutoCloseTimer();
    syncFinished();
}

void KesaSyncManagerSheetController::showErrorAndReturn(const platform::Error& error)
{
    // One error at a time: while a box is open, another error is dropped, and
    // didFinishPresentingSyncError is called for the open one alone.
    if (m_errorBox) return;
    const qsizetype lineBreak = error.text.indexOf(QLatin1Char('\n'));
    // The error's text is its title, then on further lines the reason.
    auto* box = new QMessageBox(QMessageBox::Warning, syncSheetText("UI:OSX:SyncManager:Heading"),
                                lineBreak < 0 ? error.text : error.text.left(lineBreak), QMessageBox::Ok, window());
    // For a text "Title\nReason" the break is at 5: left(5) gives the title and mid(6) the reason.
    // Further line breaks stay in the reason.
    if (lineBreak >= 0) box->setInformativeText(error.text.mid(lineBreak + 1));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box deletes itself on closing, which turns this QPointer null and lets the next error
    // through.
    m_errorBox = box;
    QObject::connect(box, &QMessageBox::finished, box, [this] { m_syncManager.didFinishPresentingSyncError(); });
    box->open();
}

// Before the window is loaded only the flag is kept; loadWindow reads it and sets the buttons
// then.
void KesaSyncManagerSheetController::syncStarted()
{
    m_syncStarted = true;
    if (!isWindowLoaded()) return;
    m_closeButton->setVisible(false);
    m_actionButton->setEnabled(true);
    m_actionButton->setText(syncSheetText("BTN:Stop"));
}

// The button stays disabled until syncStarted, syncFinished or showTable enables it again, so a
// stop cannot be asked for twice.
void KesaSyncManagerSheetController::syncStopping()
{
    if (!isWindowLoaded()) return;
    m_actionButton->setEnabled(false);
    m_actionButton->setText(syncSheetText("BTN:Stopping"));
}

void KesaSyncManagerSheetController::syncFinished()
{
    m_syncStarted = false;
    if (!isWindowLoaded()) return;
    m_actionButton->setText(syncSheetText("UI:OSX:SyncManager:Button:Close"));
    m_actionButton->setEnabled(true);
    // Must follow setText, because in Qt setting a button's text also replaces its shortcut.
    m_actionButton->setShortcut(QKeySequence(Qt::Key_Escape));
}

// Counts the active items for the button's title: three active items put 3 into the pattern, none
// gives the "nothing" text. During a run and on the result page the button has another task, so
// its text is left alone.
void KesaSyncManagerSheetController::updateSyncAllButtonTitle()
{
    if (!m_actionButton || m_syncStarted || currentPage() == KesaSyncManagerSheetPageResult) return;
    int64_t active = 0;
    for (const KesaSyncItemPtr& item : m_preferences->items()) active += item->active() ? 1 : 0;
    m_actionButton->setText(active < 1 ? syncSheetText("UI:OSX:SyncManager:SyncNothing")
                                       : platform::format(syncSheetText("UI:OSX:SyncManager:SyncAll"), active));
}

// --- Buttons ---

void KesaSyncManagerSheetController::actionButtonClicked()
{
    // On the result page the button closes the sheet; on the others the click goes to the manager,
    // whether the button offers to sync or to stop.
    if (currentPage() == KesaSyncManagerSheetPageResult) endSheet(platform::ModalResponseOK);
    else m_syncManager.executeAction();
}

void KesaSyncManagerSheetController::closeButtonClicked()
{
    endSheet(platform::ModalResponseCancel);
}

void KesaSyncManagerSheetController::flagsChanged(bool optionDown)
{
    m_syncManager.setResyncEverything(optionDown);
}

// --- Countdown ---

void KesaSyncManagerSheetController::startAutoCloseTimer()
{
    m_autoCloseCounter = kAutoCloseSeconds;
    stopAutoCloseTimer();
    m_autoCloseTimer = platform::Timer::scheduledTimer(1.0, true, [this] { autoCloseTick(); });
    updateAutoCloseTitle();
    m_autoCloseButton->setVisible(true);
}

// Resetting the pointer matters as much as invalidating the timer: a null m_autoCloseTimer is how
// autoCloseButtonClicked and isAutoCloseRunning know the countdown stands still.
void KesaSyncManagerSheetController::stopAutoCloseTimer()
{
    if (!m_autoCloseTimer) return;
    m_autoCloseTimer->invalidate();
    m_autoCloseTimer.reset();
}

void KesaSyncManagerSheetController::updateAutoCloseTitle()
{
    // The singular text serves for 1, as 0 closes the sheet before a title is made.
    const char* key = m_autoCloseCounter < 2 ? "UI:OSX:SyncManager:AutoCloseIn:Singular:%ld" : "UI:OSX:SyncManager:AutoCloseIn:Plural:%ld";
    m_autoCloseButton->setText(platform::format(syncSheetText(key), m_autoCloseCounter));
}

void KesaSyncManagerSheetController::autoCloseTick()
{
    --m_autoCloseCounter;
    if (m_autoCloseCounter <= 0) {
        // The timer repeats, so it is stopped before the sheet is closed. Running out counts as a
        // click on the close button and ends the sheet with the cancel code.
        stopAutoCloseTimer();
        closeButtonClicked();
        return;
    }
    updateAutoCloseTitle();
}

void KesaSyncManagerSheetController::autoCloseButtonClicked()
{
    if (m_autoCloseTimer) {
        stopAutoCloseTimer();
        m_syncManager.appPreferences().setAutoDismissSyncManagerSheet(false);
        return;
    }
    // m_autoCloseCounter is not reset here: stopped at 3, the countdown shows 3 again and goes to
    // 2 after a full second.
    m_autoCloseTimer = platform::Timer::scheduledTimer(1.0, true, [this] { autoCloseTick(); });
    updateAutoCloseTitle();
    m_syncManager.appPreferences().setAutoDismissSyncManagerSheet(true);
}

// --- Showing and ending ---

void KesaSyncManagerSheetController::displaySheetForWindow(QObject* host)
{
    auto* window = qobject_cast<platform::Window*>(host);
    // Cleared before the checks, so a sheet asked to show again no longer counts as hiding, even
    // if it is already visible or the host is no platform::Window.
    m_isHiding = false;
    if (!window || isWindowVisible()) return;
    BaseSheetController::displaySheetForWindow(*window);
}

bool KesaSyncManagerSheetController::isWindowVisible() const
{
    // isWindowLoaded is asked first, so a mere query does not build the window.
    return isWindowLoaded() && const_cast<KesaSyncManagerSheetController*>(this)->window()->isVisible();
}

void KesaSyncManagerSheetController::hideSheet()
{
    // Set before the sheet ends, so isHiding() already tells a hidden sheet from a dismissed one
    // when the manager hears of the end.
    m_isHiding = true;
    endSheet(platform::ModalResponseOK);
}

void KesaSyncManagerSheetController::dismissSheet()
{
    m_isHiding = false;
    endSheet(platform::ModalResponseCancel);
}

// A sheet attached to a window reports its end through didEndSheet; the return above the last call
// keeps the manager from being told twice.
void KesaSyncManagerSheetController::endSheet(int returnCode)
{
    stopAutoCloseTimer();
    if (isWindowLoaded() && window()->sheetParent()) {
        endSheetWithReturnCode(returnCode);
        return;
    }
    // Never shown on a window: it ends all the same.
    m_syncManager.syncManagerSheetDidClose(*this);
}

void KesaSyncManagerSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    stopAutoCloseTimer();
    // Kept last, since the manager owns this sheet and hears here that it is over; nothing of the
    // sheet is used after the call.
    m_syncManager.syncManagerSheetDidClose(*this);
}

// --- Cells ---

void KesaSyncManagerSheetController::kesaSyncManagerTableCellViewDidRequestSetup(KesaSyncManagerTableCellView& cell)
{
    m_syncManager.setupSyncItem(cell.item());
}

void KesaSyncManagerSheetController::kesaSyncManagerTableCellViewDidRequestSync(KesaSyncManagerTableCellView& cell)
{
    m_syncManager.syncUsingItem(cell.item());
}

void KesaSyncManagerSheetController::kesaSyncManagerTableCellViewDidRequestAuthenticationRevokation(KesaSyncManagerTableCellView& cell)
{
    // Revoking replaces the type's stored info with a default Value. The title is then recounted
    // directly, without relying on a change of the "active" flag.
    m_preferences->setInfoForType(platform::Value(), cell.item()->type());
    updateSyncAllButtonTitle();
}
