#pragma once

#include "platform/appkit/Responder.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Value.h"
#include "src/app/window/KesaDocumentWindow.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

class QFileDialog;
struct KesaWindowContext;
namespace platform {
class Locale;
}

// The window's import: the import and integrate panels, the sync commands, the welcome panel's
// demo activities and files dropped on the window. Every import goes through the document's sync
// manager as one undoable change with the sync sheet's result (or the welcome panel's progress while
// the document is empty). The commands that start one are refused with a beep while the manager
// imports or while a track is being edited. It hears the manager's notices: the sidebar shows the
// latest import's group, and the most recent activity is selected 1.1 s after a run that added
// some (when the application settings say so).
//
// Lifetimes: made by the window frame with the context, which outlives it; start() after the sync
// manager is made, stop() before it goes. The manager keeps itself alive until its run has ended,
// also when the window goes first. Main thread only.
class KesaWindowImport final : public platform::Responder, public KesaDocumentWindowDropDelegate {
public:
    static constexpr double kSelectAfterImportDelay = 1.1;

    explicit KesaWindowImport(KesaWindowContext& context);
    ~KesaWindowImport() override;

    // Listens to the sync manager of the context; stop() lets go of it (and of a pending selection).
    void start();
    void stop();

    void syncWithDevice();
    void syncAll();
    void syncUsingManager();
    // The import panel for activity files; the integrate panel for one other document.
    void importDataFromFile();
    void integrateDataFromDocument();
    // The extensions the import panel offers and the list its message names: sorted by the
    // locale's collation, joined with ", " and upper-cased.
    static const QSet<QString>& importFileExtensions();
    static QString importExtensionList(const QSet<QString>& extensions, const platform::Locale& locale);
    // A window-modal panel: it opens in the last import folder, else in Documents, and hands what
    // the user chose to the sync manager (with overrideExtensions, restricted to extensions). The
    // panel deletes itself when it ends; null when the window is not loaded.
    QFileDialog* importFilesSheet(const QString& title, const QString& message, const QString& button,
                                  const QSet<QString>& extensions, bool allowsMultiSelect, bool overrideExtensions);
    // False when one of the paths names the document's own file (compared canonically).
    bool checkImportURLs(const QStringList& paths) const;
    // The demo activities of the empty-document panel (silent while busy).
    void makeAndImportDemoActivities();
    // Dropped files: activity files are imported, the program's documents are opened.
    void fileURLsDropped(const QList<QUrl>& urls) override;
    struct SplitURLs {
        QList<QUrl> files;
        QList<QUrl> documents;
    };
    static SplitURLs splitFileURLs(const QList<QUrl>& urls);
    // Hands the files to the sync manager; done (main thread) hears how many activities the run
    // added. False (nothing started) while the manager imports or before the window loaded.
    bool importFiles(const QStringList& paths, std::function<void(int64_t added)> done = {});
    bool isImporting() const;

private:
    // True (after a beep unless silent) when a sync runs or a track is being edited.
    bool refuseImportWhileBusy(bool silent);
    void importPanelDidEnd(const QStringList& paths, const QSet<QString>& extensions, bool overrideExtensions);
    void finishedDataImport(const platform::ValueDictionary& info);

    KesaWindowContext& m_context;
    std::function<void(int64_t)> m_importDone; // of the last importFiles, until its run ends
    platform::CancellationToken m_selectAfterImport;
    std::vector<uint64_t> m_notificationTokens;
};
