#pragma once

#include "platform/appkit/DocumentController.h"

#include <QString>
#include <functional>
#include <memory>

class AppPreferences;
class KesaDocument;
class KesaDocumentLoadStoreProgressWindowController;
class KesaNetwork;

// User-defaults keys of restoring.
inline const QString kOpenDocumentsDefaultsKey = QStringLiteral("OpenDocuments");
inline const QString kMostRecentlyClosedDocumentDefaultsKey = QStringLiteral("MostRecentlyClosedDocument");

// The program's document controller: the three document types, restoring at start-up ("OpenDocuments"
// in document order, then the most recently closed document, then an untitled one), the reopen of a
// second start without files, the load progress window while documents open, the application's
// terminating flag and whether all documents may close.
//
// Restoring tolerates what the disk holds now: a stored path that is gone or cannot be read
// completes its reopen without a document (nothing is shown for it), and the count-down of the
// restore goes on; no alert is raised for it, so a bad list can never loop.
//
// Peer exchange: the controller holds the shared KesaNetwork from the start without starting it. The
// first document noted as recent starts it; each noted document binds it (its data, itself as the
// delegate). A document removed closes the connection when the network exchanges with its data,
// shuts the network down when no other document remains (not while the application quits), and
// binds the most recently listed other document, or nothing. While connected a binding waits for
// the close (KesaNetwork::bind).
//
// Main thread only.
class KesaDocumentController : public platform::DocumentController {
public:
    // The settings give restoreOpenDocuments and restoreMostRecentlyClosedDocument (the shared ones
    // when null); userDefaults keeps the lists (the standard defaults when null).
    explicit KesaDocumentController(platform::UserDefaults* userDefaults = nullptr, AppPreferences* preferences = nullptr);
    ~KesaDocumentController() override;

    // The current package (the default type), the older package and the flat archive.
    static std::vector<platform::DocumentType> kesaDocumentTypes();

    bool applicationIsTerminating() const { return m_applicationIsTerminating; }
    void setApplicationIsTerminating(bool terminating) { m_applicationIsTerminating = terminating; }

    // --- Restoring ---
    void restoreDocuments();
    void openUntitledDocument();
    // The reopen rule of a second start without files: false when a document is open (nothing done).
    bool restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary();
    bool internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary();
    void internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocument();
    using ReopenCompletion = std::function<void(const platform::DocumentPtr& document, bool success)>;
    void restoreMostRecentlyClosedDocumentWithCompletionHandler(ReopenCompletion completion);
    // One reopen request (an empty path completes at once without a document).
    void reopenDocumentWithPath(const QString& path, ReopenCompletion completion);
    int64_t numberOfDocumentsBeingRestored() const { return m_numberOfDocumentsBeingRestored; }

    // --- Opening with the progress window ---
    // A package that another program holds open for writing is offered to be opened read-only
    // (offerReadOnlyOpening); declined, completion hears the user's cancel.
    void openDocumentWithContentsOfPath(const QString& path, bool display, OpenCompletion completion) override;
    // The question for a document that another program has open (error says so, in words):
    // answer(true) opens it read-only. Virtual for tests.
    virtual void offerReadOnlyOpening(const QString& path, const platform::Error& error, std::function<void(bool readOnly)> answer);
    void reopenDocumentForPath(const QString& path, const QString& contentsPath, bool display,
                               OpenCompletion completion) override;
    void showOpenProgressPanelForURL(const QString& path);
    void closeOpenProgressPanelForURL(const QString& path);
    KesaDocumentLoadStoreProgressWindowController* loadingProgressController() const { return m_progress.get(); }

    // --- Lists ---
    void noteNewRecentDocument(platform::Document& document) override;
    void removeDocument(platform::Document& document) override;
    void updateOpenDocumentList();

    bool canCloseAllOpenDocuments() const;
    KesaDocument* firstKesaDocument() const;
    KesaNetwork& network() const { return *m_network; }

protected:
    void prepareDocumentForReading(platform::Document& document, const QString& path) override;

private:
    AppPreferences& preferences() const;
    // Paths (absolute) being opened read-only as the user answered.
    QStringList m_readOnlyOpenings;

    void bindNetworkAfterRemovingDocument(KesaDocument& removed);

    AppPreferences* m_preferences;
    KesaNetwork* m_network;
    bool m_applicationIsTerminating = false;
    QString m_closingPath;
    bool m_closingPathSet = false;
    int64_t m_numberOfDocumentsBeingRestored = 0;
    std::unique_ptr<KesaDocumentLoadStoreProgressWindowController> m_progress;
};
