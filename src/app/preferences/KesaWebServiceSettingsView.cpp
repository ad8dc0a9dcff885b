/*
 * Shows the settings of one web service at a time in a shared set of fields, with the service menu
 * deciding which service they read and write. Edits go to AppPreferences under currentService(),
 * and showService() brings values back the other way when the menu changes or the
 * webServiceSettings binding fires. The text and port handlers compare with the stored value
 * before writing, so an unchanged value causes no write. The client secret has its own path: typed
 * text goes to AppPreferences, and only its presence comes back, through showSecretState().
 */
#include "src/app/preferences/KesaWebServiceSettingsView.h"

#include "platform/foundation/text/TextTable.h"
#include "src/app/preferences/KesaPreferenceBindings.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/sync/KesaSyncControllerFactory.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

QString serviceText(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

KesaWebServiceSettingsView::KesaWebServiceSettingsView(KesaPreferenceBindings& bindings, QWidget* parent)
    : QWidget(parent), m_preferences(bindings.preferences())
{
    m_serviceMenu = new QComboBox;
    // Walks the enum by value, so a type has to lie between these two ends to be listed; types for
    // which the factory has no service name are left out.
    for (int type = KesaSyncItemTypeGarminConnect; type <= KesaSyncItemTypeFitbit; ++type) {
        const auto itemType = KesaSyncItemType(type);
        const QString service = KesaSettingsSyncControllerFactory::serviceNameForType(itemType);
        if (service.isEmpty()) continue;
        m_services << service;
        // The visible text is the item's name; the data is the name the settings use, which
        // currentService() reads back.
        m_serviceMenu->addItem(KesaSyncItem(itemType, false, {}).name(), service);
    }
    m_siteHost = textField(AppPreferences::kWebServiceSiteHostKey);
    m_apiHost = textField(AppPreferences::kWebServiceApiHostKey);
    m_clientId = textField(AppPreferences::kWebServiceClientIdKey);
    m_referer = textField(AppPreferences::kWebServiceRefererKey);
    m_referer->setPlaceholderText(serviceText("UI-PREFS:WebServices:None"));
    m_siteHost->setPlaceholderText(serviceText("UI-PREFS:WebServices:Same as the API host"));
    m_apiHost->setPlaceholderText(QStringLiteral("api.example.com"));
    m_loopbackPort = new QSpinBox;
    m_loopbackPort->setRange(0, 65535);
    // The special text replaces the number at the range's minimum, so a port of 0 reads as any
    // free port.
    m_loopbackPort->setSpecialValueText(serviceText("UI-PREFS:WebServices:Any free port"));
    // Holds valueChanged back until typing ends; otherwise entering 8080 would store 8, 80 and 808
    // on the way.
    m_loopbackPort->setKeyboardTracking(false);
    connect(m_loopbackPort, &QSpinBox::valueChanged, this, [this](int port) {
        if (m_preferences.webServiceSetting(currentService(), AppPreferences::kWebServiceLoopbackPortKey).toInt() != port)
            m_preferences.setWebServiceSetting(currentService(), AppPreferences::kWebServiceLoopbackPortKey, int64_t(port));
    });

    m_secret = new QLineEdit;
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setPlaceholderText(serviceText("UI-PREFS:WebServices:Type a new client secret"));
    m_storeSecret = new QPushButton(serviceText("UI-PREFS:WebServices:Store"));
    m_removeSecret = new QPushButton(serviceText("UI-PREFS:WebServices:Remove"));
    m_secretState = new QLabel;
    connect(m_secret, &QLineEdit::returnPressed, this, &KesaWebServiceSettingsView::storeSecret);
    connect(m_storeSecret, &QPushButton::clicked, this, &KesaWebServiceSettingsView::storeSecret);
    connect(m_removeSecret, &QPushButton::clicked, this, &KesaWebServiceSettingsView::removeSecret);
    auto* secretRow = new QHBoxLayout;
    secretRow->addWidget(m_secret, 1);
    secretRow->addWidget(m_storeSecret);
    secretRow->addWidget(m_removeSecret);

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(serviceText("UI-PREFS:WebServices:Service:"), m_serviceMenu);
    form->addRow(serviceText("UI-PREFS:WebServices:Web site host:"), m_siteHost);
    form->addRow(serviceText("UI-PREFS:WebServices:API host:"), m_apiHost);
    form->addRow(serviceText("UI-PREFS:WebServices:Client id:"), m_clientId);
    form->addRow(serviceText("UI-PREFS:WebServices:Client secret:"), secretRow);
    form->addRow(QString(), m_secretState);
    form->addRow(serviceText("UI-PREFS:WebServices:Sign-in port:"), m_loopbackPort);
    form->addRow(serviceText("UI-PREFS:WebServices:Referer sent:"), m_referer);

    // Connected after the menu is filled and the fields exist: adding the first item already moves
    // the index from -1 to 0, and showService() would then run on null field pointers. The typed
    // secret is dropped so that text meant for one service is not stored for the next.
    connect(m_serviceMenu, &QComboBox::currentIndexChanged, this, [this] {
        m_secret->clear();
        showService();
    });
    bindings.follow({QStringLiteral("webServiceSettings")}, [this] { showService(); });
}

// The service is looked up when editing ends, not when the field is made, so one field serves
// whichever service is chosen. key is kept as a pointer and has to outlive the field. Surrounding
// white space is dropped and the trimmed text put back: " api.example.com " is stored and shown as
// "api.example.com".
QLineEdit* KesaWebServiceSettingsView::textField(const char* key)
{
    auto* field = new QLineEdit;
    connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
        const QString value = field->text().trimmed();
        if (field->text() != value) field->setText(value);
        if (m_preferences.webServiceSetting(currentService(), key).toString() != value)
            m_preferences.setWebServiceSetting(currentService(), key, value);
    });
    return field;
}

QString KesaWebServiceSettingsView::currentService() const
{
    return m_serviceMenu->currentData().toString();
}

// A name that is not in the menu gives index -1, which deselects the menu; currentService() then
// returns an empty string.
void KesaWebServiceSettingsView::setCurrentService(const QString& service)
{
    m_serviceMenu->setCurrentIndex(m_serviceMenu->findData(service));
}

void KesaWebServiceSettingsView::showService()
{
    const QString service = currentService();
    const std::pair<QLineEdit*, const char*> fields[] = {{m_siteHost, AppPreferences::kWebServiceSiteHostKey},
                                                         {m_apiHost, AppPreferences::kWebServiceApiHostKey},
                                                         {m_clientId, AppPreferences::kWebServiceClientIdKey},
                                                         {m_referer, AppPreferences::kWebServiceRefererKey}};
    for (const auto& [field, key] : fields) {
        const QString value = m_preferences.webServiceSetting(service, key).toString();
        // Setting equal text would still move the cursor to the end and drop the undo history.
        // setText() does not emit editingFinished, so these fields need no signal blocker.
        if (field->text() != value) field->setText(value);
    }
    // setValue() clamps to the range and emits valueChanged. Unblocked, a stored 70000 would
    // become 65535 and the handler would write that back merely because the service was shown.
    const QSignalBlocker blocker(m_loopbackPort);
    m_loopbackPort->setValue(int(m_preferences.webServiceSetting(service, AppPreferences::kWebServiceLoopbackPortKey).toInt()));
    showSecretState();
}

void KesaWebServiceSettingsView::showSecretState(const QString& failure)
{
    // Presence is asked anew on each call, so after a failed store the label carries the failure
    // while the Remove button still tells whether an earlier secret exists.
    const bool set = m_preferences.hasWebServiceClientSecret(currentService());
    m_secretState->setText(!failure.isEmpty() ? failure
                                              : serviceText(set ? "UI-PREFS:WebServices:A client secret is set"
                                                         : "UI-PREFS:WebServices:No client secret is set"));
    m_removeSecret->setEnabled(set);
}

void KesaWebServiceSettingsView::storeSecret()
{
    const QString secret = m_secret->text();
    m_secret->clear(); // typed once, never kept in the field
    // An empty secret stops here because removeSecret() passes an empty string to the same setter.
    // The secret is not trimmed, unlike the text fields, so spaces in it are kept.
    if (secret.isEmpty()) return;
    platform::Error error;
    if (!m_preferences.setWebServiceClientSecret(currentService(), secret, &error))
        showSecretState(serviceText("UI-PREFS:WebServices:The keyring did not take the secret"));
    else
        showSecretState();
}

void KesaWebServiceSettingsView::removeSecret()
{
    m_secret->clear();
    platform::Error error;
    if (!m_preferences.setWebServiceClientSecret(currentService(), QString(), &error))
        showSecretState(serviceText("UI-PREFS:WebServices:The keyring did not take the secret"));
    else
        showSecretState();
}
