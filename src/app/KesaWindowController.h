#pragma once

#include "platform/appkit/WindowController.h"
#include "src/app/KesaDocumentWindow.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class KesaData;
class KesaSyncManager;
class QLabel;

// The main window controller of a document. For now its window is the document's master window
// with an empty content area: it takes dropped files (documents of the program open, other files
// are imported into this document), imports files chosen with the import command, and refuses to
// close while the document's background work runs.
//
// Imports run on the shared background queue through the import controller; the collected
// activities are merged into the document on the main thread as one undoable change. A run keeps
// itself and the document's data alive until it has ended, also when the window goes first.
//
// The document's sync manager is made when the window loads, with the window as the host of its
// sheets and its interface held back while the document is empty; File ▸ Sync shows its sheet.
//
// Main thread only.
class KesaWindowController : public platform::WindowController,
                             public KesaDocumentWindowDropDelegate,
                             public KesaDocumentMasterWindowDelegate {
public:
    // canClose answers whether the document may close now (false while its background work runs).
    KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose);
    ~KesaWindowController() override;

    KesaDocumentMasterWindow* masterWindow();

    // A line across the top of the window about the document as a whole (that it is read-only,
    // say); empty hides it. Kept until the window loads.
    void setNotice(const QString& text);
    const QString& notice() const { return m_notice; }

    void fileURLsDropped(const QList<QUrl>& urls) override;
    bool kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow& window) override;

    // Reads the files into the document; done (main thread) hears how many activities the
    // document gained. One run at a time: false (nothing started) while one runs.
    bool importFiles(const QStringList& paths, std::function<void(int64_t added)> done = {});
    bool isImporting() const { return bool(m_import); }
    // The import command: an open panel for activity files, then importFiles.
    void importDataFromFile();

    // The document's sync manager; null until the window loaded.
    const std::shared_ptr<KesaSyncManager>& syncManager() const { return m_syncManager; }
    // The sync command: the sync-manager sheet (beeps while the manager imports).
    void syncUsingManager();

protected:
    void loadWindow() override;
    bool windowShouldClose() override;

private:
    struct ImportRun;

    std::shared_ptr<KesaData> m_data;
    std::function<bool()> m_canClose;
    std::shared_ptr<ImportRun> m_import;
    std::shared_ptr<KesaSyncManager> m_syncManager;
    std::vector<uint64_t> m_syncObservations; // NotificationCenter tokens
    void makeSyncManager();
    QString m_notice;
    QLabel* m_noticeLabel = nullptr; // owned by the window
    void applyNotice();
};
