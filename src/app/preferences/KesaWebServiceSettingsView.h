#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class AppPreferences;
class KesaPreferenceBindings;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The web services' settings in the settings window: one service chosen at a time, its web site's
// and API's host, its client id, the loopback port of its sign-in and the Referer it sends, each written as soon as it is
// edited (AppPreferences::setWebServiceSetting), and its client secret. The secret is typed into a
// password field and filed in the keyring (AppPreferences::setWebServiceClientSecret) when stored;
// the field is cleared at once, and from then on only "set" is shown: a stored secret is never read
// back into a field, shown or logged.
//
// Main thread only; the settings and the bindings outlive the view.
class KesaWebServiceSettingsView : public QWidget {
public:
    KesaWebServiceSettingsView(KesaPreferenceBindings& bindings, QWidget* parent = nullptr);

    // The services listed: their names in the settings (KesaSettingsSyncControllerFactory).
    const QStringList& services() const { return m_services; }
    QString currentService() const;
    void setCurrentService(const QString& service);

    // Files the typed secret for the current service (an empty field changes nothing).
    void storeSecret();
    // Removes the current service's secret.
    void removeSecret();

    // The controls (for tests and pictures).
    QComboBox* serviceMenu() const { return m_serviceMenu; }
    QLineEdit* siteHostField() const { return m_siteHost; }
    QLineEdit* apiHostField() const { return m_apiHost; }
    QLineEdit* clientIdField() const { return m_clientId; }
    QLineEdit* refererField() const { return m_referer; }
    QSpinBox* loopbackPortField() const { return m_loopbackPort; }
    QLineEdit* secretField() const { return m_secret; }
    QLabel* secretState() const { return m_secretState; }

private:
    QLineEdit* textField(const char* key);
    void showService();
    void showSecretState(const QString& failure = QString());

    AppPreferences& m_preferences;
    QStringList m_services;
    QComboBox* m_serviceMenu = nullptr;
    QLineEdit* m_siteHost = nullptr;
    QLineEdit* m_apiHost = nullptr;
    QLineEdit* m_clientId = nullptr;
    QLineEdit* m_referer = nullptr;
    QSpinBox* m_loopbackPort = nullptr;
    QLineEdit* m_secret = nullptr;
    QLabel* m_secretState = nullptr;
    QPushButton* m_storeSecret = nullptr;
    QPushButton* m_removeSecret = nullptr;
};
