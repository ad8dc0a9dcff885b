/*
 * Builds and shows the small window that accompanies a browser sign-in, as a sheet on the host
 * window or, failing that, as a window of its own. The base class drives the flow through
 * presentSheet, openAuthorizeAddress and hideSheet, while loadWindow creates the widgets. A cancel
 * reaches cancelClicked either from the button or from the end of the sheet.
 * installAsAuthorizeSheet registers a factory that makes controllers of this class.
 */
#include "BRFramework/widgets/BROAuthAuthorizeWindowController.h"

#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/text/TextTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::localized;

BROAuthAuthorizeWindowController::BROAuthAuthorizeWindowController(const QString& callbackURLString,
                                                                   const QString& callbackParameterName, int32_t size)
    : BROAuthAuthorizeUIController(callbackURLString, callbackParameterName, size)
{
}

BROAuthAuthorizeWindowController::~BROAuthAuthorizeWindowController()
{
    // Without this check a controller that was never presented could build its window just to be
    // destroyed.
    if (isWindowLoaded()) {
        platform::Window* sheet = window();
        if (platform::Window* parent = sheet->sheetParent()) parent->endSheet(*sheet, platform::ModalResponseCancel);
    }
}

void BROAuthAuthorizeWindowController::installAsAuthorizeSheet()
{
    setFactory([](const QString& callback, const QString& parameter, int32_t size) {
        return std::make_unique<BROAuthAuthorizeWindowController>(callback, parameter, size);
    });
}

void BROAuthAuthorizeWindowController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    m_progressIndicator = new BRUIProgressView;
    m_progressIndicator->setFixedSize(28, 28);
    m_title = new QLabel(localized(QStringLiteral("UI:OAuth:Authorize:Title")));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    heading->addWidget(m_progressIndicator);
    heading->addSpacing(6);
    heading->addWidget(m_title, 1);
    layout->addLayout(heading);
    m_message = new QLabel(localized(QStringLiteral("UI:OAuth:Authorize:Message")));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(localized(QStringLiteral("UI:Button:Cancel")));
    QObject::connect(m_cancelButton, &QPushButton::clicked, [this] { cancelClicked(); });
    sheet->setCancelButton(m_cancelButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    sheet->setCentralWidget(content);
    // The designed size rescaled by the service's size value; the origin stays.
    sheet->setFixedSize(scaledSize(kDesignedSize, size()));
    setWindow(sheet);
}

void BROAuthAuthorizeWindowController::presentSheet(QObject* host)
{
    // Fetched first because m_progressIndicator stays null until loadWindow has run.
    platform::Window* sheet = window();
    m_progressIndicator->setIndeterminate(true, true);
    if (auto* parent = qobject_cast<platform::Window*>(host)) {
        // Ended by the window system (not by the flow): the user's cancel.
        std::weak_ptr<bool> alive = m_alive;
        // The callback can outlive this controller, so it holds only a weak reference to m_alive
        // and does nothing once that has expired. The isShowing() test keeps the end of a sheet
        // that is no longer showing from counting as a cancel.
        if (parent->beginSheet(*sheet, [this, alive](int) {
                if (alive.lock() && isShowing()) cancelClicked();
            }))
            return;
    }
    // Reached when the host is null or not a platform window, or when beginSheet returns false.
    sheet->show();
}

void BROAuthAuthorizeWindowController::hideSheet()
{
    if (!isWindowLoaded()) return;
    platform::Window* sheet = window();
    m_progressIndicator->stopAnimation();
    if (platform::Window* parent = sheet->sheetParent()) parent->endSheet(*sheet, platform::ModalResponseCancel);
    // Needed for the stand-alone case, where there is no sheet parent and endSheet is not called.
    sheet->hide();
}

bool BROAuthAuthorizeWindowController::openAuthorizeAddress(const QUrl& url) { return platform::openURL(url); }
