/*
 * Gives the sync manager its Qt interface: two sheets made on the stored document, and a folder
 * dialog that answers through a callback. chooseFolder returns at once, and the answer comes when
 * the dialog finishes. A function-local guarded pointer remembers the newest dialog for
 * openFolderDialog.
 */
#include "src/app/sheets/KesaSyncWidgetsInterface.h"

#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/sheets/CloudLoginSheetController.h"
#include "src/app/sheets/KesaSyncManagerSheetController.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

// A folder dialog whose OK takes only what the sync manager's folder items may read.
class SyncFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A refused choice returns without the base accept, so the dialog stays open and finished
        // is not emitted.
        if (chosen.size() != 1 || !KesaSyncManager::shouldEnableURL(chosen.front())) {
            platform::systemBeep();
            return;
        }
        QFileDialog::accept();
    }
};

QPointer<QFileDialog>& lastSyncFolderDialog()
{
    // QPointer turns null when the dialog is deleted, so openFolderDialog does not return a dead
    // one.
    static QPointer<QFileDialog> dialog;
    return dialog;
}

} // namespace

std::shared_ptr<KesaSyncManagerSheet> KesaSyncWidgetsInterface::makeSyncManagerSheet(KesaSyncManager& manager)
{
    return std::make_shared<KesaSyncManagerSheetController>(m_document, manager);
}

std::shared_ptr<KesaCloudLoginSheet> KesaSyncWidgetsInterface::makeCloudLoginSheet(KesaSyncManager& manager,
                                                                                  const KesaCloudLoginRequest& request)
{
    return std::make_shared<CloudLoginSheetController>(m_document, manager, request);
}

void KesaSyncWidgetsInterface::chooseFolder(QObject* window, std::function<void(std::optional<QString> path)> done)
{
    auto* dialog = new SyncFolderDialog(qobject_cast<QWidget*>(window));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setWindowModality(Qt::WindowModal);
    lastSyncFolderDialog() = dialog;
    // Cancel and an accepted dialog with an empty selection both give nullopt, so the caller hears
    // back either way.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) done(chosen.front());
        else done(std::nullopt);
    });
    dialog->open();
}

QFileDialog* KesaSyncWidgetsInterface::openFolderDialog() const
{
    return lastSyncFolderDialog();
}
