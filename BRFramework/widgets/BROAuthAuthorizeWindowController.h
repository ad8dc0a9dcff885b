#pragma once

#include "BRFramework/web/BROAuthAuthorizeUIController.h"
#include "platform/appkit/WindowController.h"

#include <QSize>
#include <memory>

class BRUIProgressView;
class QLabel;
class QPushButton;

// The sign-in sheet: over the document window it says that the sign-in continues in the browser,
// turns a spinner and offers Cancel, while the authorise address is open in the user's browser
// (platform::openURL, which tests replace with setOpenURLHandlerForTesting) and the loopback
// listener of the base waits for the callback. The sheet ends when the flow dismisses it or the
// user cancels.
//
// The window is designed at kDesignedSize and rescaled by the service's size value (scaledSize:
// 1 takes three quarters of the width, 2 six tenths of both); it keeps its origin.
//
// installAsAuthorizeSheet() makes every service controller made afterwards use this sheet (the
// program calls it at start-up). Main thread only.
class BROAuthAuthorizeWindowController : public BROAuthAuthorizeUIController, public platform::WindowController {
public:
    static constexpr QSize kDesignedSize{520, 300};

    BROAuthAuthorizeWindowController(const QString& callbackURLString, const QString& callbackParameterName, int32_t size);
    ~BROAuthAuthorizeWindowController() override;

    static void installAsAuthorizeSheet();

    QPushButton* cancelButton() const { return m_cancelButton; }
    BRUIProgressView* progressIndicator() const { return m_progressIndicator; }

protected:
    void loadWindow() override;
    void presentSheet(QObject* host) override;
    void hideSheet() override;
    bool openAuthorizeAddress(const QUrl& url) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancelButton = nullptr;
    BRUIProgressView* m_progressIndicator = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
