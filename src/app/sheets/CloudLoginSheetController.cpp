/*
 * Asks for an account name, and for a password if the request has a label for one, and hands the
 * answer to the sync manager. m_name and m_password are the state that counts: they exist before
 * the window does, loadWindow() fills the edits from them, and textChanged copies typing back. The
 * buttons only end the sheet with a return code; didEndSheet() then turns the code and the texts
 * into a dictionary or nothing. If the sheet cannot be shown, the manager gets nothing straight
 * away.
 */
#include "src/app/sheets/CloudLoginSheetController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/web/BRCloudAccessController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString cloudLoginText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

bool hasLoginText(const QString& value) { return !value.trimmed().isEmpty(); }

} // namespace

CloudLoginSheetController::CloudLoginSheetController(BaseSheetDocument* document, KesaSyncManager& manager, KesaCloudLoginRequest request)
    : BaseSheetController(document), m_manager(manager), m_request(std::move(request))
{
    // request has been moved from by now, so only m_request may be read. Without a controller, or
    // when it holds no info, both texts start empty.
    if (m_request.accessController) {
        if (const std::optional<platform::ValueDictionary> info = m_request.accessController->authorizationInfo()) {
            m_name = info->value(m_request.nameAuthKey).toString();
            if (hasPassword()) m_password = info->value(m_request.passAuthKey).toString();
        }
    }
}

CloudLoginSheetController::~CloudLoginSheetController() = default;

QString CloudLoginSheetController::headingLabel() const
{
    // Without an access controller the heading is still built, with an empty service name.
    const QString service = m_request.accessController ? m_request.accessController->serviceName() : QString();
    return platform::format(cloudLoginText("CLOUD:Login to %@..."), service);
}

void CloudLoginSheetController::loadWindow()
{
    auto* window = new platform::Window;
    window->setWindowTitle(headingLabel());
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(headingLabel(), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* failed = new QLabel(cloudLoginText("CLOUD:Login failed, please verify credentials."), content);
    failed->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(BRColors::redColor().toQColor().name()));
    failed->setVisible(!loginFailedHidden());
    layout->addWidget(failed);

    auto* form = new QFormLayout;
    m_nameEdit = new QLineEdit(m_name, content);
    m_nameEdit->setMinimumWidth(240);
    form->addRow(m_request.nameLabel, m_nameEdit);
    // The edit is its own context object, so the connection ends with it. The lambda uses the
    // controller, which must therefore live as long as the edit can emit.
    QObject::connect(m_nameEdit, &QLineEdit::textChanged, m_nameEdit, [this](const QString& value) {
        m_name = value;
        updateOK();
    });
    // Without a password label m_passwordEdit stays null, so code that uses it has to check first.
    if (hasPassword()) {
        m_passwordEdit = new QLineEdit(m_password, content);
        m_passwordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(m_request.passwordLabel, m_passwordEdit);
        QObject::connect(m_passwordEdit, &QLineEdit::textChanged, m_passwordEdit, [this](const QString& value) {
            m_password = value;
            updateOK();
        });
    }
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(cloudLoginText("BTN:Cancel"), content);
    m_loginButton = new QPushButton(cloudLoginText("BTN:Login"), content);
    m_loginButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_loginButton);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { cancelButtonClicked(); });
    window->setCancelButton(cancel);
    QObject::connect(m_loginButton, &QPushButton::clicked, m_loginButton, [this] { loginButtonClicked(); });

    window->setCentralWidget(content);
    // Taken once the content is in place, since the size hint has to include it; the user cannot
    // resize the sheet afterwards.
    window->setFixedSize(window->sizeHint());
    setWindow(window);
    // The prefilled texts went in through the edits' constructors, before textChanged was
    // connected, so the button's first state has to be set here.
    updateOK();
}

QString CloudLoginSheetController::nameField() const { return m_name; }

// Can be called before loadWindow(), when there is no edit yet and the name waits in m_name. With
// an edit, setText() comes back through textChanged and stores the same name again; the text does
// not change further, so it ends there.
void CloudLoginSheetController::setNameField(const QString& name)
{
    m_name = name;
    if (m_nameEdit && m_nameEdit->text() != name) m_nameEdit->setText(name);
    updateOK();
}

QString CloudLoginSheetController::passwordField() const { return m_password; }

void CloudLoginSheetController::setPasswordField(const QString& password)
{
    m_password = password;
    if (m_passwordEdit && m_passwordEdit->text() != password) m_passwordEdit->setText(password);
    updateOK();
}

// White space counts as empty: a name of three spaces keeps the button disabled, and so does a
// blank password when one is asked for. The answer uses this test too, so an OK code with such
// texts still yields nothing.
bool CloudLoginSheetController::isOKEnabled() const
{
    if (!hasLoginText(m_name)) return false;
    return !hasPassword() || hasLoginText(m_password);
}

void CloudLoginSheetController::updateOK()
{
    if (m_loginButton) m_loginButton->setEnabled(isOKEnabled());
}

std::optional<platform::ValueDictionary> CloudLoginSheetController::authorizationInfoForReturnCode(int returnCode) const
{
    if (returnCode != platform::ModalResponseOK || !isOKEnabled()) return std::nullopt;
    // Only the name is trimmed: " rider " becomes "rider", while a password " x " is handed over
    // with both spaces.
    platform::ValueDictionary info{{m_request.nameAuthKey, platform::Value(m_name.trimmed())}};
    if (hasPassword()) info.insert(m_request.passAuthKey, platform::Value(m_password));
    return info;
}

void CloudLoginSheetController::loginButtonClicked()
{
    // A field being edited has given its text already (textChanged).
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void CloudLoginSheetController::cancelButtonClicked()
{
    endSheetWithReturnCode(platform::ModalResponseCancel);
}

void CloudLoginSheetController::displaySheetForWindow(QObject* host)
{
    // qobject_cast gives null for a null host and for one that is not a platform::Window. Either
    // case, like a false result from the base class, falls through to the cancelled answer.
    if (auto* window = qobject_cast<platform::Window*>(host)) {
        if (BaseSheetController::displaySheetForWindow(*window)) return;
    }
    // Nowhere to show it: the setup ends as cancelled.
    m_manager.cloudLoginSheetControllerDidEnd(*this, std::nullopt);
}

void CloudLoginSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The base class handles the end first. The manager owns this controller, so nothing here uses
    // it after the call.
    m_manager.cloudLoginSheetControllerDidEnd(*this, authorizationInfoForReturnCode(returnCode));
}
