#pragma once

#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"

#include <QStringList>
#include <memory>

class BRUIProgressView;
class QLabel;

// The small floating window shown while documents open: the name of the file being opened (the
// oldest of those being opened) and a ring that follows the store's loading progress of that file.
// It is on screen exactly while at least one opening is under way.
//
// The loading notices come from the reading thread; each is moved to the main thread before the
// window is looked at. Main thread only otherwise.
class KesaDocumentLoadStoreProgressWindowController : public platform::WindowController {
public:
    KesaDocumentLoadStoreProgressWindowController();
    ~KesaDocumentLoadStoreProgressWindowController() override;

    void startingToOpenURL(const QString& path);
    // Removes every entry of the path; hides the window when none is left.
    void finishedOpeningURL(const QString& path);
    const QStringList& urls() const { return m_urls; }

    // The label: the file name of the first entry, or the application's name when there is none.
    QString progressLabelText() const;
    double progress() const;
    bool isShowing();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void updateProgressLabel();
    void documentLoadingProgress(const platform::ValueDictionary& userInfo);

    QStringList m_urls;
    BRUIProgressView* m_progressView = nullptr;
    QLabel* m_progressLabel = nullptr;
    platform::NotificationCenter::Token m_observer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
