/*
 * Edits one name in a sheet and hands the result to a delegate. The typed text is kept in
 * m_configurationName, beside the untouched original, and both ways out go through
 * endSheetWithReturnCode to didEndSheet. There the two names and the return code are compared and
 * the delegate is told; nothing is stored by the sheet itself.
 */
#include "src/app/panes/KesaSummaryConfigurationSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "src/presentation/panes/KesaSummaryWindowRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The name is copied into the original first and only then moved into the edited one. Members are
// initialised in the order of their declaration, so m_originalName must stay declared before
// m_configurationName, or it would be made from a moved-from string.
KesaSummaryConfigurationSheetController::KesaSummaryConfigurationSheetController(QString itemKey, QString name, bool newItem)
    : BaseSheetController(nullptr), m_itemKey(std::move(itemKey)), m_originalName(name), m_configurationName(std::move(name)),
      m_isNewItem(newItem)
{
}

void KesaSummaryConfigurationSheetController::loadWindow()
{
    auto* window = new platform::Window;
    window->setObjectName(QStringLiteral("KesaSummaryConfiguration"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto* row = new QHBoxLayout;
    m_fieldLabel = new QLabel(platform::localized(QStringLiteral("UI:OSX:Summary:Configuration:Name Label")), content);
    m_nameField = new QLineEdit(m_configurationName, content);
    m_nameField->setMinimumWidth(240);
    // textEdited fires for typing but not for setText, so a name set by code reaches
    // m_configurationName only when done() reads the field.
    QObject::connect(m_nameField, &QLineEdit::textEdited, m_nameField, [this](const QString& text) { m_configurationName = text; });
    row->addWidget(m_fieldLabel);
    row->addWidget(m_nameField, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Cancel")), content);
    m_actionButton =
        new QPushButton(platform::localized(m_isNewItem ? QStringLiteral("UI:Button:Add") : QStringLiteral("UI:Button:Done")), content);
    m_actionButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_actionButton);
    layout->addLayout(buttons);
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_cancelButton, [this] { cancelOperation(); });
    window->setCancelButton(m_cancelButton);
    QObject::connect(m_actionButton, &QPushButton::clicked, m_actionButton, [this] { done(); });
    QObject::connect(m_nameField, &QLineEdit::returnPressed, m_nameField, [this] { done(); });
    window->setCentralWidget(content);
    // Gives the cancel command the same ending as the Cancel button.
    addCommand(platform::Commands::cancelOperation, [this](const platform::Command&) { cancelOperation(); });
    setWindow(window);
}

void KesaSummaryConfigurationSheetController::done()
{
    // Ends editing: the field's present text is the name.
    if (m_nameField) m_configurationName = m_nameField->text();
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void KesaSummaryConfigurationSheetController::cancelOperation() { endSheetWithReturnCode(platform::ModalResponseCancel); }

void KesaSummaryConfigurationSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The delegate gets the text in every case, also after a cancel, so it has to look at the code
    // or at this flag before using the name. Opening with "Base" and confirming "Base" again, for
    // example, counts as no change.
    const bool changed = KesaSummaryWindowRules::setupNameChanged(returnCode, m_originalName, m_configurationName);
    if (auto* client = dynamic_cast<KesaSummaryConfigurationSheetControllerDelegate*>(delegate()))
        client->kesaSummaryConfigurationSheetControllerDidEnd(*this, returnCode, changed, m_configurationName);
}
