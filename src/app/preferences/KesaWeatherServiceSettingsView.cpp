/*
 * Builds one group of controls per weather service and carries edits from them to
 * KesaWeatherServiceSettings. A row's index in m_rows is also the service's index in services(),
 * so the handlers pass that number around and look up both sides with it. After an attempted
 * write, showState() sets the status label and the Remove button from what the settings report. A
 * refused write reaches the user as the failure text in that same label.
 */
#include "src/app/preferences/KesaWeatherServiceSettingsView.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/weather/KesaWeatherServiceSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using KesaWeatherServiceSettings::Service;

QString weatherText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

const Service& serviceAt(size_t row) { return KesaWeatherServiceSettings::services()[row]; }

} // namespace

KesaWeatherServiceSettingsView::KesaWeatherServiceSettingsView(QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < KesaWeatherServiceSettings::services().size(); ++i) {
        Row row;
        row.address = new QLineEdit(KesaWeatherServiceSettings::address(serviceAt(i)));
        row.address->setPlaceholderText(QStringLiteral("https://weather.example.com/"));
        row.key = new QLineEdit;
        row.key->setEchoMode(QLineEdit::Password);
        row.key->setPlaceholderText(weatherText("UI-PREFS:Weather:Type a new API key"));
        row.store = new QPushButton(weatherText("UI-PREFS:WebServices:Store"));
        row.remove = new QPushButton(weatherText("UI-PREFS:WebServices:Remove"));
        row.state = new QLabel;
        // The handlers capture the index, not the Row: row is a local that is copied into m_rows
        // below, and growing the vector moves its elements, so a reference to either would dangle.
        connect(row.address, &QLineEdit::editingFinished, this, [this, i] { addressEdited(i); });
        connect(row.key, &QLineEdit::returnPressed, this, [this, i] { storeKey(i, false); });
        connect(row.store, &QPushButton::clicked, this, [this, i] { storeKey(i, false); });
        connect(row.remove, &QPushButton::clicked, this, [this, i] { storeKey(i, true); });

        auto* keyRow = new QHBoxLayout;
        keyRow->addWidget(row.key, 1);
        keyRow->addWidget(row.store);
        keyRow->addWidget(row.remove);
        auto* name = new QLabel(weatherText(serviceAt(i).nameKey));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        form->addRow(name);
        form->addRow(weatherText("UI-PREFS:Weather:Address:"), row.address);
        form->addRow(weatherText("UI-PREFS:Weather:API key:"), keyRow);
        form->addRow(QString(), row.state);
        m_rows.push_back(row);
        // Needs the row in m_rows already, because showState() looks it up by index.
        showState(i);
    }
}

void KesaWeatherServiceSettingsView::addressEdited(size_t row)
{
    QLineEdit* field = m_rows[row].address;
    const QString typed = field->text().trimmed();
    // editingFinished can come twice for one edit, on Return and again when focus leaves. The
    // second time the field holds the stored address and the handler stops here, so a refusal
    // message stays on screen.
    if (typed == KesaWeatherServiceSettings::address(serviceAt(row))) return;
    if (!KesaWeatherServiceSettings::setAddress(serviceAt(row), typed)) {
        field->setText(KesaWeatherServiceSettings::address(serviceAt(row)));
        showState(row, weatherText("UI-PREFS:Weather:The address must begin with https://"));
        return;
    }
    field->setText(typed);
    showState(row);
}

void KesaWeatherServiceSettingsView::storeKey(size_t row, bool remove)
{
    const QString key = m_rows[row].key->text();
    m_rows[row].key->clear(); // typed once, never kept in the field
    // Removal goes through the same setter with a null string, so an empty typed key has to stop
    // here: otherwise Store on an empty field would ask for the same thing as Remove.
    if (!remove && key.isEmpty()) return;
    if (!KesaWeatherServiceSettings::setKey(serviceAt(row), remove ? QString() : key))
        showState(row, weatherText("UI-PREFS:Weather:The keyring did not take the key"));
    else
        showState(row);
}

void KesaWeatherServiceSettingsView::showState(size_t row, const QString& failure)
{
    const bool set = KesaWeatherServiceSettings::hasKey(serviceAt(row));
    m_rows[row].state->setText(!failure.isEmpty() ? failure
                                                  : weatherText(set ? "UI-PREFS:Weather:An API key is set"
                                                                    : "UI-PREFS:Weather:No API key is set"));
    m_rows[row].remove->setEnabled(set);
}
