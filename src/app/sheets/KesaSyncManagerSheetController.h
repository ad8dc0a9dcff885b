#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "src/app/sheets/KesaSyncManagerTableViewController.h"
#include "src/core/sync/KesaSyncUserInterface.h"

#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <vector>

class KesaDocumentSyncPreferences;
class KesaSyncManager;
class KesaSyncManagerProgressViewController;
class KesaSyncManagerResultViewController;
class QLabel;
class QPushButton;

namespace platform {
class Timer;
}

// The sync-manager sheet: a heading, a container whose three pages (the items' table, the progress of
// a run, the result's counters) slide in from the right over 0.5 s (ease in-out, on the interface
// clock), the action button (sync all, stop, close), the close button and, on the result page, the
// countdown button that closes the sheet after 5 s (1.0 s steps on a Timer; a click stops it and
// clears the autoDismissSyncManagerSheet setting, the next resumes from the count left and sets it).
// The Option (Alt) key's state on each press and release while the sheet is key goes to the
// manager's setResyncEverything. Every user action goes to the manager, which drives the sheet and
// hears its end (syncManagerSheetDidClose).
//
// The manager owns it; the manager outlives it. Main thread only.
class KesaSyncManagerSheetController : public BaseSheetController,
                                       public KesaSyncManagerSheet,
                                       public KesaSyncManagerTableCellViewDelegate {
public:
    static constexpr double kSlideDuration = 0.5;
    static constexpr int64_t kAutoCloseSeconds = 5;
    static constexpr QSize kContainerSize{540, 344};

    KesaSyncManagerSheetController(BaseSheetDocument* document, KesaSyncManager& manager);
    ~KesaSyncManagerSheetController() override;

    // --- KesaSyncManagerSheet ---
    void setInitialPage(KesaSyncManagerSheetPage page) override { m_initialPage = page; }
    void setInitialTask(const QString& task) override { m_initialTask = task; }
    void setIndeterminate(bool indeterminate) override { m_indeterminate = indeterminate; }
    using BaseSheetController::displaySheetForWindow;
    void displaySheetForWindow(QObject* window) override;
    bool isWindowVisible() const override;
    void hideSheet() override;
    void dismissSheet() override;
    bool isHiding() const override { return m_isHiding; }
    void showPage(KesaSyncManagerSheetPage page) override;
    void showTable() override;
    void showProgress(const QString& task, const QString& message, bool indeterminate, double progress) override;
    void showResult(const std::shared_ptr<const KesaImportResult>& result) override;
    void showErrorAndReturn(const platform::Error& error) override;
    void syncStarted() override;
    void syncStopping() override;
    void syncFinished() override;

    // --- KesaSyncManagerTableCellViewDelegate ---
    void kesaSyncManagerTableCellViewDidRequestSetup(KesaSyncManagerTableCellView& cell) override;
    void kesaSyncManagerTableCellViewDidRequestSync(KesaSyncManagerTableCellView& cell) override;
    void kesaSyncManagerTableCellViewDidRequestAuthenticationRevokation(KesaSyncManagerTableCellView& cell) override;

    // --- Actions ---
    void actionButtonClicked();
    void closeButtonClicked();
    void autoCloseButtonClicked();
    // The Option key went down (true) or up.
    void flagsChanged(bool optionDown);

    // --- For the pictures and tests ---
    QLabel* headingLabel() const { return m_headingLabel; }
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* autoCloseButton() const { return m_autoCloseButton; }
    QWidget* containerView() const { return m_containerView; }
    KesaSyncManagerTableViewController* tableViewController() const { return m_tableViewController; }
    KesaSyncManagerProgressViewController* progressViewController() const { return m_progressViewController; }
    KesaSyncManagerResultViewController* importResultViewController() const { return m_importResultViewController; }
    // The page shown (-1 before the window loaded).
    int currentPage() const;
    int64_t autoCloseCounter() const { return m_autoCloseCounter; }
    bool isAutoCloseRunning() const { return bool(m_autoCloseTimer); }
    QMessageBox* presentedError() const { return m_errorBox; }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    class SlideAnimation;
    class OptionKeyFilter;
    void makeViewControllerVisible(QWidget* page);
    void slideFinished(QWidget* old);
    QWidget* pageWidget(KesaSyncManagerSheetPage page);
    void updateSyncAllButtonTitle();
    void startAutoCloseTimer();
    void stopAutoCloseTimer();
    void updateAutoCloseTitle();
    void autoCloseTick();
    void endSheet(int returnCode);

    KesaSyncManager& m_syncManager;
    std::shared_ptr<KesaDocumentSyncPreferences> m_preferences;
    std::vector<std::pair<KesaSyncItemPtr, std::shared_ptr<platform::KeyValueObserver>>> m_activeObservations;

    QLabel* m_headingLabel = nullptr;
    QWidget* m_containerView = nullptr;
    QPushButton* m_actionButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_autoCloseButton = nullptr;
    QWidget* m_currentViewController = nullptr;
    KesaSyncManagerTableViewController* m_tableViewController = nullptr;
    KesaSyncManagerProgressViewController* m_progressViewController = nullptr;
    KesaSyncManagerResultViewController* m_importResultViewController = nullptr;
    std::shared_ptr<SlideAnimation> m_slide;
    QPointer<QMessageBox> m_errorBox;

    bool m_isHiding = false;
    bool m_syncStarted = false;
    bool m_indeterminate = false;
    KesaSyncManagerSheetPage m_initialPage = KesaSyncManagerSheetPageTable;
    QString m_initialTask;
    std::shared_ptr<platform::Timer> m_autoCloseTimer;
    int64_t m_autoCloseCounter = 0;
};
