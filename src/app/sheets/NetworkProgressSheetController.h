#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <optional>

class KesaNetwork;
class NetworkProgressSheetController;
class QLabel;
class QProgressBar;
class QPushButton;

// Told when the progress sheet has ended (the document releases it).
class NetworkProgressSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void networkProgressSheetDidClose(NetworkProgressSheetController& controller) = 0;
};

// The sheet a document shows while a peer exchange runs: the peer's name (the name it claims) and
// its address, what moves now, a plain progress bar and a button that stops the exchange. Stop
// closes the network's connection; the sheet goes when the document hears that the connection
// closed (dismissProgress), not at the press. Texts a peer sent are shown as plain text.
//
// Main thread only. The network and the document outlive the sheet (the document owns it).
class NetworkProgressSheetController : public BaseSheetController {
public:
    // address: the connection's own peer address, shown beside the name.
    NetworkProgressSheetController(BaseSheetDocument* document, KesaNetwork& network, platform::ValueDictionary peerInfo,
                                   QString address);
    ~NetworkProgressSheetController() override;

    const platform::ValueDictionary& peerInfo() const { return m_peerInfo; }
    // A given text replaces the current item's; a progress below 0 shows a bar that moves without a
    // measure, else the bar is filled to progress (0 to 1).
    void updateProgressWithMessage(const std::optional<QString>& message, double progress);
    // Ends the sheet (code 0).
    void dismissProgress();
    // The stop button's action.
    void stopSync();

    // The controls (made with the window), for the document and tests.
    QLabel* mainMessage() const { return m_mainMessage; }
    QLabel* addressMessage() const { return m_addressMessage; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* subMessage() const { return m_subMessage; }
    QPushButton* stopButton() const { return m_stopButton; }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    KesaNetwork& m_network;
    platform::ValueDictionary m_peerInfo;
    QString m_address;
    QLabel* m_mainMessage = nullptr;
    QLabel* m_addressMessage = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_subMessage = nullptr;
    QPushButton* m_stopButton = nullptr;
};
