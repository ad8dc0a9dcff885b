#pragma once

#include "src/core/sync/KesaSyncUserInterface.h"

class BaseSheetDocument;
class QFileDialog;

// The program's interface of the sync manager: its sheets are KesaSyncManagerSheetController and
// CloudLoginSheetController on the document window, and the folder chooser a window-modal folder
// dialog that refuses what KesaSyncManager::shouldEnableURL refuses (a document package, a file).
// Main thread only.
class KesaSyncWidgetsInterface : public KesaSyncUserInterface {
public:
    explicit KesaSyncWidgetsInterface(BaseSheetDocument* document = nullptr) : m_document(document) {}
    std::shared_ptr<KesaSyncManagerSheet> makeSyncManagerSheet(KesaSyncManager& manager) override;
    std::shared_ptr<KesaCloudLoginSheet> makeCloudLoginSheet(KesaSyncManager& manager, const KesaCloudLoginRequest& request) override;
    void chooseFolder(QObject* window, std::function<void(std::optional<QString> path)> done) override;
    // The dialog chooseFolder opened last while it is open (tests).
    QFileDialog* openFolderDialog() const;

private:
    BaseSheetDocument* m_document;
};
