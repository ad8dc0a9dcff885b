#pragma once

#include "platform/appkit/Document.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QFileDialog;

namespace platform {

class UserDefaults;

// A kind of document the program opens: its type name, its file name extensions (lower case,
// without the dot), whether it is a folder (a package) or a regular file, whether saves may write it,
// and how a document of it is made.
struct DocumentType {
    QString name;
    QStringList extensions;
    bool isPackage = false;
    bool isWritable = false;
    std::function<DocumentPtr()> make;
    // What the panels call a file of the type ("Training log"); the extensions when empty.
    QString description{};
};

// User-defaults key of the folder the open and save panels last showed.
inline const QString kDocumentPanelFolderDefaultsKey = QStringLiteral("DocumentPanelFolder");

// The program's documents: opening (on a worker thread where the document type allows it), untitled
// documents, the table of types, the recent documents, the current document and closing all of
// them.
//
// The first controller made is the shared one (sharedDocumentController) until it goes. The panels
// and questions (open panel, save panel, save question, error alert) are virtual, so that a test
// answers them.
//
// One document per file: opening a file that is open (or being opened) gives that document,
// reported as already open, and brings its windows to the front when it is displayed.
//
// Main thread only; completions run on the main thread.
class DocumentController : public Responder, public DocumentHost {
public:
    // userDefaults keeps the recent documents (the standard defaults when null).
    explicit DocumentController(UserDefaults* userDefaults = nullptr);
    ~DocumentController() override;

    static DocumentController* sharedDocumentController();

    // --- Types ---
    void setDocumentTypes(std::vector<DocumentType> types);
    const std::vector<DocumentType>& documentTypes() const { return m_types; }
    // The first type: the type of untitled documents.
    QString defaultType() const;
    const DocumentType* typeNamed(const QString& name) const;
    // The type of the file at path by its extension (case-insensitive); empty when none matches.
    QString typeForContentsOfPath(const QString& path) const;
    // The writable types (what a save panel offers).
    QStringList writableTypes() const override;

    // --- Documents ---
    const std::vector<DocumentPtr>& documents() const { return m_documents; }
    // Whether a file is being read to become a document.
    bool isOpeningDocuments() const { return !m_opening.isEmpty(); }
    // The open document of the file (paths compared after making them absolute and resolving links).
    DocumentPtr documentForPath(const QString& path) const override;
    // The document of the main window, else of the key window, else null.
    Document* currentDocument() const;
    virtual void addDocument(const DocumentPtr& document);
    // Called by Document::close.
    void removeDocument(Document& document) override;
    // Runs when the last open document has gone (set by the application object while it lives).
    static std::function<void()>& lastDocumentClosedHandler();
    // A window of no document (an alert, a question) has closed: when no document is open or
    // opening, that counts as the last window closing (lastDocumentClosedHandler), so a program
    // started for a file it did not open does not stay on without a window.
    void windowOfNoDocumentClosed();

    using OpenCompletion = std::function<void(const DocumentPtr& document, bool alreadyOpen, const Error& error)>;
    // Opens the file: the document of its type reads it, is added and, with display, makes and shows
    // its windows; then noteNewRecentDocument and completion. Errors go to completion only.
    virtual void openDocumentWithContentsOfPath(const QString& path, bool display, OpenCompletion completion);
    // The same for a document restored at start-up, read from contentsPath.
    virtual void reopenDocumentForPath(const QString& path, const QString& contentsPath, bool display,
                                       OpenCompletion completion);
    // A new document of the type (not added).
    virtual DocumentPtr makeUntitledDocumentOfType(const QString& type, Error* error);
    // A new document of the default type, added and, with display, shown.
    DocumentPtr openUntitledDocumentAndDisplay(bool display, Error* error);

    // --- Recent documents (newest first, at most maximumRecentDocumentCount) ---
    void noteNewRecentDocument(Document& document) override;
    QStringList recentDocumentPaths() const;
    void clearRecentDocuments();
    static constexpr int kMaximumRecentDocumentCount = 10;

    // --- Closing ---
    // Asks each document in turn (close check with the save question) and closes those that allow
    // it; answers true when all closed.
    void closeAllDocuments(std::function<void(bool allClosed)> answer);
    bool hasEditedDocuments() const;

    // --- Panels and questions (virtual for tests) ---
    // The open panel: files and, for package types, folders of those types; empty when cancelled.
    virtual void runOpenPanel(std::function<void(const QStringList& paths)> done);
    // The save panel for the document; an empty path when cancelled. The file extension is shown.
    void runSavePanel(Document& document, SaveOperation operation, std::function<void(const QString& path)> done) override;
    // The panels as runOpenPanel and runSavePanel show them (not yet shown; they delete themselves
    // when closed). Both start in the folder last used, else the user's documents folder, and list
    // a package of a document type as one document: choosing it (a double click, Open, or its path
    // typed) chooses the document rather than entering the folder. done runs at most once.
    QFileDialog* makeOpenPanel(std::function<void(const QStringList& paths)> done);
    QFileDialog* makeSavePanel(Document& document, SaveOperation operation, std::function<void(const QString& path)> done);
    // The folder the panels start in.
    QString panelFolder() const;
    void askToSaveChanges(Document& document, std::function<void(SaveChangesAnswer)> answer) override;
    // An alert with the error's text (on the document's window when there is one). An alert of no
    // document that closes while no document is open or opening counts as the last window closing
    // (lastDocumentClosedHandler): a file given at start that cannot be opened does not leave the
    // program running without a window.
    void presentError(const Error& error, Document* document) override;

    // The commands "newDocument" and "openDocument" (this controller takes them at the end of the
    // chain when the application delegate passes them on).
    void newDocument();
    void openDocument();

protected:
    UserDefaults& userDefaults() const { return *m_userDefaults; }
    // Called on the main thread with a document made to read the file at path, before it reads it
    // (on a worker, maybe): how it is to read the file is set here.
    virtual void prepareDocumentForReading(Document& document, const QString& path) {}

private:
    void notePanelFolder(const QString& chosenPath);
    void treatPackagesAsDocuments(QFileDialog* dialog, std::function<void(const QString& package)> chosen);
    void finishOpening(const QString& path, const DocumentPtr& document, bool success, const Error& error, bool display);

    UserDefaults* m_userDefaults;
    std::vector<DocumentType> m_types;
    std::vector<DocumentPtr> m_documents;
    // Files being read, by canonical path: the completions waiting for them.
    QHash<QString, std::vector<OpenCompletion>> m_opening;
};

} // namespace platform
