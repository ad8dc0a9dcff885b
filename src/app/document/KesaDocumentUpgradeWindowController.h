#pragma once

#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/Value.h"

#include <QRect>
#include <functional>
#include <memory>

class BRUIProgressView;
class KesaData;
class QCheckBox;
class QLabel;
class QPushButton;

// The window an older document opens in: an explanation, the option to recompute the activities
// during the upgrade (the application setting recalculateActivitiesDuringUpgrade), Start and Close,
// in the program's light or dark look (the application's palette), laid out so that every text
// and button shows whole. Start slides the options out to the right (0.25 s, easing in), fades the
// ring in (0.4 s, easing out), turning, and then asks the document to upgrade; from the first of
// the store's upgrade steps on the ring shows the share done, moving on at each. Close closes the
// document without changing anything on disk.
//
// While this window is the document's window, the commands that would change or add to the
// document (import, sync, the athlete picture, the summary and equipment windows, integrating
// another document, Save, Save As) stop here, disabled.
//
// The step notices come from the upgrading thread; each is moved to the main thread. Main thread
// only otherwise.
class KesaDocumentUpgradeWindowController : public platform::WindowController {
public:
    explicit KesaDocumentUpgradeWindowController(std::shared_ptr<KesaData> data);
    ~KesaDocumentUpgradeWindowController() override;

    // What Start does once its animation ended (the document's upgrade), and what Close does (the
    // document closes without upgrading).
    void setActions(std::function<void()> upgrade, std::function<void()> close);
    // The Start and Close buttons' actions.
    void startUpgrade();
    void closeDocument();
    // The ring's value for a step notice's user info: step ÷ total, 0 without a total.
    static double progressForStep(const platform::ValueDictionary& userInfo);
    void updateProgress(const platform::ValueDictionary& userInfo);

    BRUIProgressView* progressView() const { return m_progressView; }
    QWidget* containerView() const { return m_containerView; }
    QPushButton* startButton() const { return m_startButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    static constexpr int kRingSide = 80;
    // The names of the commands that stop here.
    static const QStringList& disabledCommands();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    std::shared_ptr<KesaData> m_data;
    std::function<void()> m_upgrade, m_close;
    BRUIProgressView* m_progressView = nullptr;
    QWidget* m_containerView = nullptr;
    QCheckBox* m_upgradeCheckBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    platform::NotificationCenter::Token m_observer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_started = false;
};
