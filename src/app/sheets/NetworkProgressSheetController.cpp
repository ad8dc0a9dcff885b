/*
 * Builds a small sheet for a running peer exchange and keeps its text and bar current. loadWindow
 * makes the controls, updateProgressWithMessage changes them as counts arrive, and dismissProgress
 * ends the sheet. The control pointers are null until the window is loaded, so an update asks for
 * the window first. The end of the sheet is passed on to the delegate in didEndSheet.
 */
#include "src/app/sheets/NetworkProgressSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

QString sheetText(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

// A label that shows its text as it is: never rich text, whatever a peer wrote.
QLabel* plainLabel()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

// The bar's steps: a progress of 1 fills all of them.
constexpr int kProgressSteps = 1000;

} // namespace

NetworkProgressSheetController::NetworkProgressSheetController(BaseSheetDocument* document, KesaNetwork& network,
                                                               platform::ValueDictionary peerInfo, QString address)
    : BaseSheetController(document), m_network(network), m_peerInfo(std::move(peerInfo)), m_address(std::move(address))
{
}

NetworkProgressSheetController::~NetworkProgressSheetController() = default;

void NetworkProgressSheetController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);

    m_mainMessage = plainLabel();
    QFont headline = m_mainMessage->font();
    headline.setBold(true);
    m_mainMessage->setFont(headline);
    // When the peer info holds no string under this key, the headline shows the address instead of
    // a name.
    const platform::Value& name = m_peerInfo.value(QString::fromLatin1(kesanetwork::kPairingHostNameKey));
    m_mainMessage->setText(platform::format(sheetText("KesaNetwork:Syncing with %@"), name.isString() ? name.toString() : m_address));
    m_addressMessage = plainLabel();
    m_addressMessage->setText(platform::format(sheetText("KesaNetwork:Address: %@"), m_address));
    // Secondary to the name, but to be read: a darker grey than disabled text.
    QPalette secondary = m_addressMessage->palette();
    secondary.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    m_addressMessage->setPalette(secondary);

    m_progressIndicator = new QProgressBar;
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setRange(0, 0); // moving without a measure until the first count
    m_progressIndicator->setValue(0);

    m_subMessage = plainLabel();
    m_subMessage->setText(sheetText("KesaNetwork:Waiting"));

    m_stopButton = new QPushButton(sheetText("KesaNetwork:Stop Connection"));
    QObject::connect(m_stopButton, &QPushButton::clicked, m_stopButton, [this] { stopSync(); });
    sheet->setCancelButton(m_stopButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stopButton);

    layout->addWidget(m_mainMessage);
    layout->addWidget(m_addressMessage);
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_subMessage);
    layout->addLayout(buttons);
    sheet->setCentralWidget(content);
    // The hint is read after the content is in place, so the height fits the rows; the width is
    // fixed.
    sheet->resize(420, sheet->sizeHint().height());
    setWindow(sheet);
}

void NetworkProgressSheetController::updateProgressWithMessage(const std::optional<QString>& message, double progress)
{
    // Called for its effect: the label and bar used below are null until loadWindow has run.
    window();
    if (message) m_subMessage->setText(*message);
    if (progress < 0) {
        m_progressIndicator->setRange(0, 0);
        return;
    }
    // The range is set again each time because loadWindow or a negative progress leaves it at 0 to
    // 0, where a step value would not fit. A progress of 0.25 then gives step 250, and 1.7 is cut
    // to 1.0 and gives 1000.
    m_progressIndicator->setRange(0, kProgressSteps);
    m_progressIndicator->setValue(int(std::lround(std::min(progress, 1.0) * kProgressSteps)));
}

void NetworkProgressSheetController::dismissProgress()
{
    endSheetWithReturnCode(0);
}

void NetworkProgressSheetController::stopSync()
{
    m_network.closeConnection();
}

void NetworkProgressSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The delegate may release this controller, so the call comes last and no member is used after
    // it. A delegate of another kind is not told.
    if (auto* told = dynamic_cast<NetworkProgressSheetControllerDelegate*>(delegate())) told->networkProgressSheetDidClose(*this);
}
