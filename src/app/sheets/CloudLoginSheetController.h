#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/foundation/values/Value.h"
#include "src/core/sync/KesaSyncUserInterface.h"

#include <optional>

class KesaSyncManager;
class QLabel;
class QLineEdit;
class QPushButton;

// The login sheet of the services that sign on with the user's account rather than a web page: a
// name field, and a password field when a password label is given; prefilled from what the
// service's controller holds under the two keys. Sign In is enabled while the name (and the password,
// when asked for) holds more than white space. The answer (to the manager, once the sheet ended):
// {name key: name trimmed, password key: password as typed} on Sign In, nothing on Cancel or for
// empty texts. A password keeps its spaces: they may be part of it. The texts are credentials: never
// logged or shown but in the password field.
//
// The manager owns it. Main thread only.
class CloudLoginSheetController : public BaseSheetController, public KesaCloudLoginSheet {
public:
    CloudLoginSheetController(BaseSheetDocument* document, KesaSyncManager& manager, KesaCloudLoginRequest request);
    ~CloudLoginSheetController() override;

    using BaseSheetController::displaySheetForWindow;
    void displaySheetForWindow(QObject* window) override;

    QString nameField() const;
    void setNameField(const QString& name);
    QString passwordField() const;
    void setPasswordField(const QString& password);
    bool isOKEnabled() const;
    QString headingLabel() const;
    bool loginFailedHidden() const { return !m_request.previousLoginFailed; }
    // The answer the sheet gives for an end with returnCode (see above).
    std::optional<platform::ValueDictionary> authorizationInfoForReturnCode(int returnCode) const;

    void loginButtonClicked();
    void cancelButtonClicked();

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }
    QPushButton* loginButton() const { return m_loginButton; }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    bool hasPassword() const { return !m_request.passwordLabel.isEmpty(); }
    void updateOK();

    KesaSyncManager& m_manager;
    KesaCloudLoginRequest m_request;
    QString m_name;
    QString m_password;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_loginButton = nullptr;
};
