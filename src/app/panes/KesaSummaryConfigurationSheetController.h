#pragma once

#include "BRFramework/widgets/BaseSheetController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

class KesaSummaryConfigurationSheetController;

// Told once when the setup name sheet has ended: the return code (1 confirmed, 0 cancelled),
// whether the name changed (confirmed with a non-empty name that differs from the original) and
// the name in the field.
class KesaSummaryConfigurationSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void kesaSummaryConfigurationSheetControllerDidEnd(KesaSummaryConfigurationSheetController& sheet, int returnCode,
                                                               bool changedItem, const QString& newName) = 0;
};

// The sheet that names a setup of the training summary: a label, the name field, Cancel and
// Add (a new setup) or Done (a rename). Done ends editing in the field first; Escape cancels.
// It has no document. The delegate is not owned. Main thread only.
class KesaSummaryConfigurationSheetController : public BaseSheetController {
public:
    KesaSummaryConfigurationSheetController(QString itemKey, QString name, bool newItem);

    const QString& itemKey() const { return m_itemKey; }
    const QString& originalName() const { return m_originalName; }
    const QString& configurationName() const { return m_configurationName; }
    bool isNewItem() const { return m_isNewItem; }

    QLabel* fieldLabel() const { return m_fieldLabel; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    void done();
    void cancelOperation();

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    QString m_itemKey;
    QString m_originalName;
    QString m_configurationName;
    bool m_isNewItem;
    QPointer<QLabel> m_fieldLabel;
    QPointer<QLineEdit> m_nameField;
    QPointer<QPushButton> m_actionButton;
    QPointer<QPushButton> m_cancelButton;
};
