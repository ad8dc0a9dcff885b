/*
 * Holds the open documents and stands between them and the user: it opens files, makes untitled
 * documents, keeps the recent list and shows the panels, questions and errors. Opening goes from a
 * path to a registered type, which makes the document; the read runs on a worker queue when the
 * type allows it, or else inline, and both ways end in finishOpening on the main thread. Requests
 * for a file already being read join the first through m_opening. Documents reach the controller
 * through DocumentHost, whose panel and question calls return at once and answer later through
 * callbacks. Document types must be set before anything is opened, since types, panels and filters
 * are looked up in that list.
 */
#include "platform/appkit/DocumentController.h"

#include "platform/appkit/FilePanels.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace platform {

namespace {

// The first controller made, not owned; null before it is made and after it is destroyed.
DocumentController* g_shared = nullptr;

const QString kRecentDocumentsKey = QStringLiteral("RecentDocuments");

// Documents are read here when their type allows it (several at once).
OperationQueue& readingQueue()
{
    // Allocated once and not deleted, like the saving queue, so that worker reads do not meet a
    // destroyed queue at exit.
    static OperationQueue* queue = [] {
        auto* q = new OperationQueue(QStringLiteral("document reading"));
        q->setMaxConcurrentOperationCount(2);
        return q;
    }();
    return *queue;
}

// One spelling of a file's path: absolute, links resolved where the file exists.
QString canonicalPath(const QString& path)
{
    // canonicalFilePath gives an empty string for a file that does not exist, so a missing file
    // falls back to its cleaned absolute path. A link and its target give the same result, which
    // lets documentForPath and m_opening treat them as one file.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

DocumentController::DocumentController(UserDefaults* userDefaults)
    : m_userDefaults(userDefaults ? userDefaults : &UserDefaults::standardUserDefaults())
{
    // A second controller does not replace the first, and the destructor clears the pointer just
    // for the one that set it.
    if (!g_shared) g_shared = this;
    addCommand(QStringLiteral("newDocument"), [this](const Command&) { newDocument(); });
    addCommand(QStringLiteral("openDocument"), [this](const Command&) { openDocument(); });
}

DocumentController::~DocumentController()
{
    if (g_shared == this) g_shared = nullptr;
}

DocumentController* DocumentController::sharedDocumentController()
{
    return g_shared;
}

// Defined here, where the controller is known, so that Document.cpp works with the interface
// alone.
DocumentHost* DocumentHost::shared()
{
    return g_shared;
}

// ---------------------------------------------------------------------------------------------
// Types

void DocumentController::setDocumentTypes(std::vector<DocumentType> types)
{
    m_types = std::move(types);
}

QString DocumentController::defaultType() const
{
    // The first registered type, so the order given to setDocumentTypes matters: it also names the
    // open panel's filter.
    return m_types.empty() ? QString() : m_types.front().name;
}

// The pointer goes into m_types and holds until setDocumentTypes replaces the list; null when no
// type has the name.
const DocumentType* DocumentController::typeNamed(const QString& name) const
{
    for (const DocumentType& type : m_types)
        if (type.name == name) return &type;
    return nullptr;
}

QString DocumentController::typeForContentsOfPath(const QString& path) const
{
    // The type is judged by the extension alone, without reading the file. The suffix is lowered
    // before the comparison, so types must register lower-case extensions; of two types with the
    // same extension the first wins.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const DocumentType& type : m_types)
        if (type.extensions.contains(suffix)) return type.name;
    return QString();
}

// Keeps the order of registration; the first name is the one a save panel offers.
QStringList DocumentController::writableTypes() const
{
    QStringList names;
    for (const DocumentType& type : m_types)
        if (type.isWritable) names << type.name;
    return names;
}

// ---------------------------------------------------------------------------------------------
// Documents

DocumentPtr DocumentController::documentForPath(const QString& path) const
{
    if (path.isEmpty()) return nullptr;
    // Both sides are brought to one spelling, so a document opened through a link is found by its
    // real path too. Untitled documents are skipped.
    const QString wanted = canonicalPath(path);
    for (const DocumentPtr& document : m_documents)
        if (!document->filePath().isEmpty() && canonicalPath(document->filePath()) == wanted) return document;
    return nullptr;
}

Document* DocumentController::currentDocument() const
{
    // The main window is tried before the key window, so a panel that has the keyboard does not
    // hide the document behind it. A window that belongs to no document leads on to the next
    // candidate.
    for (Window* window : {Window::mainWindow(), Window::keyWindow()}) {
        if (!window) continue;
        for (const DocumentPtr& document : m_documents)
            for (WindowController* controller : document->windowControllers())
                if (controller->isWindowLoaded() && controller->window() == window) return document.get();
    }
    return nullptr;
}

void DocumentController::addDocument(const DocumentPtr& document)
{
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end()) m_documents.push_back(document);
}

// Returned by reference so that the program can assign it; one handler serves the whole process,
// and while it is empty nothing is called.
std::function<void()>& DocumentController::lastDocumentClosedHandler()
{
    static std::function<void()> handler;
    return handler;
}

void DocumentController::removeDocument(Document& document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](const DocumentPtr& d) { return d.get() == &document; });
    // A document no longer in the list changes nothing, so the handler below does not run a second
    // time for it.
    if (it == m_documents.end()) return;
    // The document may be in its own close: it goes after the current event, and the memory it
    // held goes back to the system (a large document's is gigabytes).
    DocumentPtr gone = *it;
    m_documents.erase(it);
    MainQueue::post([gone]() mutable {
        // Released before the memory is handed back, or the document's own memory would still be
        // in use at that moment. Another holder, such as a running save, keeps it alive longer.
        gone.reset();
        handBackFreeMemory();
    });
    if (m_documents.empty() && lastDocumentClosedHandler()) lastDocumentClosedHandler()();
}

void DocumentController::windowOfNoDocumentClosed()
{
    // A file still being read counts as a document to come: closing an error box while another
    // file loads must not be taken for the end of the last window.
    if (m_documents.empty() && m_opening.isEmpty() && lastDocumentClosedHandler()) lastDocumentClosedHandler()();
}

void DocumentController::openDocumentWithContentsOfPath(const QString& path, bool display, OpenCompletion completion)
{
    reopenDocumentForPath(path, path, display, std::move(completion));
}

void DocumentController::reopenDocumentForPath(const QString& path, const QString& contentsPath, bool display,
                                               OpenCompletion completion)
{
    // An open document is not read again: it is shown if wanted and handed over at once, with true
    // for already open.
    if (const DocumentPtr open = documentForPath(path)) {
        if (display) open->showWindows();
        completion(open, true, Error());
        return;
    }
    // Here path is the place the document will have, while contentsPath is the file its contents
    // are read from; openDocumentWithContentsOfPath passes the same for both. The key comes from
    // path, so requests for one place meet.
    const QString key = canonicalPath(path);
    if (auto waiting = m_opening.find(key); waiting != m_opening.end()) {
        // The file is being read already: this completion waits for that read and no second
        // document is made.
        waiting->push_back(std::move(completion));
        return;
    }
    // The contents decide the type, since they are what gets read.
    const QString typeName = typeForContentsOfPath(contentsPath);
    const DocumentType* type = typeNamed(typeName);
    if (!type || !type->make) {
        completion(nullptr, false,
                   Error(QString::fromLatin1(kCocoaErrorDomain), kFileReadUnknownError,
                         QStringLiteral("\"%1\" is not a document this program opens.").arg(QFileInfo(contentsPath).fileName())));
        return;
    }
    if (!QFileInfo::exists(contentsPath)) {
        completion(nullptr, false,
                   Error(QString::fromLatin1(kCocoaErrorDomain), 260, QStringLiteral("The file \"%1\" could not be opened because it is no longer there. It may have been "
                                                  "moved, renamed or deleted.")
                                       .arg(QFileInfo(path).fileName())));
        return;
    }
    // Entered after the checks that return early and before the read starts: an entry without a
    // read would leave later requests for this file waiting for an end that does not come.
    m_opening[key].push_back(std::move(completion));
    DocumentPtr document = type->make();
    document->setFileType(typeName);
    // Given before the read, so the document knows its place while reading and gives back the
    // untitled number its constructor took.
    document->setFilePath(QFileInfo(path).absoluteFilePath());
    prepareDocumentForReading(*document, path);
    const QString readPath = QFileInfo(contentsPath).absoluteFilePath();
    // The closure holds the document, which is not in m_documents until the read succeeded.
    // Nothing else touches it on the main thread meanwhile.
    if (document->canConcurrentlyReadDocumentsOfType(typeName)) {
        readingQueue().addOperation([this, document, readPath, typeName, key, display] {
            Error error;
            const bool ok = document->readFromPath(readPath, typeName, &error);
            // The controller lives for the run (the application's); the read finishes on the main thread.
            MainQueue::post([this, document, ok, error, key, display] { finishOpening(key, document, ok, error, display); });
        });
        return;
    }
    // Read on the calling thread: the completions have run when this method returns.
    Error error;
    const bool ok = document->readFromPath(readPath, typeName, &error);
    finishOpening(key, document, ok, error, display);
}

void DocumentController::finishOpening(const QString& key, const DocumentPtr& document, bool success, const Error& error,
                                       bool display)
{
    // Taken out of m_opening before any completion runs, so that a completion may ask for the same
    // file again and start a new read.
    std::vector<OpenCompletion> completions = m_opening.take(key);
    if (!success) {
        Error reported = error;
        // Completions tell failure by a set error, so a reader that gave none gets a general one.
        if (!reported.isSet()) reported = Error(QString::fromLatin1(kCocoaErrorDomain), kFileReadUnknownError);
        for (const OpenCompletion& completion : completions) completion(nullptr, false, reported);
        return;
    }
    // The document is in the list and its windows are shown before completions run, so they find
    // it through documentForPath and currentDocument.
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    noteNewRecentDocument(*document);
    bool first = true;
    for (const OpenCompletion& completion : completions) {
        // With three requests waiting, the first hears false, for it opened the document, and the
        // other two hear true, as if they had found it open.
        completion(document, !first, Error());
        first = false;
    }
}

// Makes the document without listing or showing it; that is left to the caller. On failure it
// returns null, and the half-made document goes with its last reference.
DocumentPtr DocumentController::makeUntitledDocumentOfType(const QString& typeName, Error* error)
{
    const DocumentType* type = typeNamed(typeName);
    if (!type || !type->make) {
        setError(error, QString::fromLatin1(kCocoaErrorDomain), kFileReadUnknownError, QStringLiteral("No such document type"));
        return nullptr;
    }
    DocumentPtr document = type->make();
    document->setFileType(typeName);
    if (!document->initializeUntitledDocument(error)) return nullptr;
    return document;
}

DocumentPtr DocumentController::openUntitledDocumentAndDisplay(bool display, Error* error)
{
    // Nothing is added to the list until the empty contents were made, so a failure leaves no
    // trace there. The recent list is not touched, since there is no path yet.
    DocumentPtr document = makeUntitledDocumentOfType(defaultType(), error);
    if (!document) return nullptr;
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

// ---------------------------------------------------------------------------------------------
// Recent documents

void DocumentController::noteNewRecentDocument(Document& document)
{
    if (document.filePath().isEmpty()) return;
    QStringList paths = recentDocumentPaths();
    // Removed and put in front, a file already listed moves up and does not appear twice: noting a
    // in [b, a] gives [a, b].
    paths.removeAll(document.filePath());
    paths.prepend(document.filePath());
    while (paths.size() > kMaximumRecentDocumentCount) paths.removeLast();
    ValueArray stored;
    for (const QString& path : paths) stored.emplace_back(path);
    // The whole list is written back; nothing is cached here, and recentDocumentPaths reads it
    // from the defaults each time.
    m_userDefaults->setObject(Value(std::move(stored)), kRecentDocumentsKey);
}

QStringList DocumentController::recentDocumentPaths() const
{
    return m_userDefaults->stringArrayForKey(kRecentDocumentsKey).value_or(QStringList());
}

void DocumentController::clearRecentDocuments()
{
    m_userDefaults->removeObjectForKey(kRecentDocumentsKey);
}

// ---------------------------------------------------------------------------------------------
// Closing

bool DocumentController::hasEditedDocuments() const
{
    return std::any_of(m_documents.begin(), m_documents.end(), [](const DocumentPtr& d) { return d->isDocumentEdited(); });
}

void DocumentController::closeAllDocuments(std::function<void(bool allClosed)> answer)
{
    // One document after the other: the next is asked when the previous answered.
    auto remaining = std::make_shared<std::vector<DocumentPtr>>(m_documents);
    // A refusal turns this false but does not stop the round: the documents after it are asked as
    // well.
    auto allClosed = std::make_shared<bool>(true);
    // Held through a shared_ptr so that it outlives this call: a document may answer much later,
    // when its question or save has ended.
    auto step = std::make_shared<std::function<void()>>();
    *step = [remaining, allClosed, step, answer] {
        // Reached when the copy of the list is used up, and at once with true when no document was
        // open. Documents opened during the round are not in the copy and are not asked.
        if (remaining->empty()) {
            // Ends the cycle of the step holding itself, which destroys this closure: keep what
            // is still needed first.
            const auto done = answer;
            const bool all = *allClosed;
            *step = nullptr;
            done(all);
            return;
        }
        // Taken off the list before it is asked, so the next step goes on with the following
        // document whatever the answer is.
        DocumentPtr document = remaining->front();
        remaining->erase(remaining->begin());
        document->canCloseDocument([document, allClosed, step](bool shouldClose) {
            if (shouldClose) document->close();
            else *allClosed = false;
            (*step)();
        });
    };
    (*step)();
}

// ---------------------------------------------------------------------------------------------
// Panels and questions

namespace {

// The panels' view of files: a package of a document type shows as a document (a file's icon, the
// type's description), not as a folder. It keeps its own copy of the types, for the panel's model
// asks it from a thread of its own.
class PackageIconProvider : public QFileIconProvider {
public:
    explicit PackageIconProvider(const std::vector<DocumentType>& types)
    {
        // Maps each package extension to the words shown for it; types that are plain files are
        // left to the standard provider.
        for (const DocumentType& type : types)
            if (type.isPackage)
                for (const QString& extension : type.extensions) m_packages.insert(extension, describe(type));
    }
    QIcon icon(const QFileInfo& info) const override
    {
        return isPackage(info) ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : QFileIconProvider::icon(info);
    }
    QString type(const QFileInfo& info) const override
    {
        return isPackage(info) ? m_packages.value(info.suffix().toLower()) : QFileIconProvider::type(info);
    }
    static QString describe(const DocumentType& type)
    {
        // A type without a description is named by its extensions: "abc" and "abd" give "abc abd".
        return type.description.isEmpty() ? type.extensions.join(QLatin1Char(' ')) : type.description;
    }

private:
    // Both must hold: a plain file with a package's extension, or a folder without one, keeps its
    // usual icon and description.
    bool isPackage(const QFileInfo& info) const { return info.isDir() && m_packages.contains(info.suffix().toLower()); }
    QHash<QString, QString> m_packages;
};

// An open panel whose Open (with a package chosen in the list or its path typed) chooses the
// package rather than entering it, as a double click does not either (see treatPackagesAsDocuments).
class OpenPanel : public QFileDialog {
public:
    // isPackage tells whether a path is a package folder; chosen receives the absolute path of the
    // package picked.
    OpenPanel(std::function<bool(const QString&)> isPackage, std::function<void(const QString&)> chosen)
        : QFileDialog(nullptr, QApplication::translate("DocumentController", "Open")), m_isPackage(std::move(isPackage)),
          m_chosen(std::move(chosen))
    {
    }

protected:
    // QFileDialog's accept would go into a chosen folder. For a package the path is handed to
    // m_chosen and QDialog's accept just closes the panel; selections without a package take the
    // usual way.
    void accept() override
    {
        for (const QString& file : selectedFiles()) {
            if (!m_isPackage(file)) continue;
            m_chosen(QFileInfo(file).absoluteFilePath());
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    std::function<bool(const QString&)> m_isPackage;
    std::function<void(const QString&)> m_chosen;
};

// Made after the panel's own model, so deleted after it: the model asks the provider to its end.
class PackageIconProviderHolder : public QObject {
public:
    PackageIconProviderHolder(const std::vector<DocumentType>& types, QFileDialog* dialog) : QObject(dialog), provider(types)
    {
        // The dialog does not take ownership of a provider, so this object, a child of the dialog,
        // holds it for the dialog's lifetime.
        dialog->setIconProvider(&provider);
    }
    PackageIconProvider provider;
};

} // namespace

QString DocumentController::panelFolder() const
{
    const QString last = m_userDefaults->stringForKey(kDocumentPanelFolderDefaultsKey);
    // The remembered folder may have been deleted or its disk removed since, so it is tested
    // before use; then come the documents folder and at last the home folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void DocumentController::notePanelFolder(const QString& chosenPath)
{
    // The folder that contains the choice: "/a/b/c.abc" remembers "/a/b", for a package as for a
    // file.
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (!folder.isEmpty()) m_userDefaults->setObject(Value(folder), kDocumentPanelFolderDefaultsKey);
}

void DocumentController::treatPackagesAsDocuments(QFileDialog* dialog, std::function<void(const QString& package)> chosen)
{
    // Belongs to the dialog as its child and is deleted with it.
    new PackageIconProviderHolder(m_types, dialog);
    // The panel enters a folder on a double click (and from its folder list): for a package that is
    // the choice of the document.
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [this, dialog, chosen](const QString& folder) {
        const DocumentType* type = typeNamed(typeForContentsOfPath(folder));
        // Ordinary folders are entered as usual.
        if (!type || !type->isPackage) return;
        // The panel has already gone into the package: it is set back to the containing folder
        // first, so that the callback, which in the save panel selects a name, works in the right
        // place.
        dialog->setDirectory(QFileInfo(folder).absolutePath());
        chosen(QFileInfo(folder).absoluteFilePath());
    });
}

QFileDialog* DocumentController::makeOpenPanel(std::function<void(const QStringList& paths)> done)
{
    QStringList patterns;
    for (const DocumentType& type : m_types)
        for (const QString& extension : type.extensions) patterns << QStringLiteral("*.") + extension;
    // Shared by the closures that can end the panel: a package chosen, files chosen, or the panel
    // rejected. The first to come takes the callback and the later ones find it empty.
    auto once = std::make_shared<std::function<void(const QStringList&)>>(std::move(done));
    const auto finish = [this, once](const QStringList& paths) {
        if (!*once) return;
        // A dismissed panel gives an empty list and leaves the remembered folder as it was.
        if (!paths.isEmpty()) notePanelFolder(paths.front());
        // Moved out and cleared before the call, so that a signal arriving while the answer runs
        // cannot answer again.
        auto answer = std::move(*once);
        *once = nullptr;
        answer(paths);
    };
    // The extension is not enough: the path must be a folder, or a plain file with that name would
    // skip the usual accept.
    const auto isPackage = [this](const QString& path) {
        const DocumentType* type = typeNamed(typeForContentsOfPath(path));
        return type && type->isPackage && QFileInfo(path).isDir();
    };
    auto* dialog = new OpenPanel(isPackage, [finish](const QString& package) { finish({package}); });
    // The dialog deletes itself when closed, so callers must not keep the pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog is needed, as the icon provider and the handling of entered packages work on
    // it and not on a system panel.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    fitFileDialog(*dialog);
    dialog->setDirectory(panelFolder());
    const QString description = m_types.empty() ? QString() : PackageIconProvider::describe(m_types.front());
    // Qt reads the patterns between the parentheses: a type "Album" with the extensions abc and
    // abd gives "Album (*.abc *.abd)". The patterns of the other types follow in the same list, so
    // one filter shows every kind of document.
    dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    treatPackagesAsDocuments(dialog, [dialog, finish](const QString& package) {
        finish({package});
        // Called on QDialog by name to pass by OpenPanel's accept, which would look at the
        // selection again; the answer was given on the line before.
        dialog->QDialog::accept();
    });
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [finish](const QStringList& paths) { finish(paths); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(QStringList()); });
    return dialog;
}

void DocumentController::runOpenPanel(std::function<void(const QStringList& paths)> done)
{
    // Returns at once; done is called later from the panel's signals.
    makeOpenPanel(std::move(done))->open();
}

QFileDialog* DocumentController::makeSavePanel(Document& document, SaveOperation operation, std::function<void(const QString& path)> done)
{
    const QStringList types = document.writableTypesForSaveOperation(operation);
    // The first writable type, the same one saveAfterPanel writes: the two choices must agree, or
    // the name offered would carry another type's extension.
    const DocumentType* type = types.isEmpty() ? nullptr : typeNamed(types.front());
    const QString extension = type && !type->extensions.isEmpty() ? type->extensions.front() : QString();
    auto* dialog = new QFileDialog(document.windowForSheet(), QApplication::translate("DocumentController", "Save"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    fitFileDialog(*dialog);
    dialog->setWindowModality(Qt::WindowModal);
    // A document with a file starts in that file's folder; an untitled one starts where the last
    // panel was used.
    dialog->setDirectory(document.filePath().isEmpty() ? panelFolder() : QFileInfo(document.filePath()).absolutePath());
    if (!extension.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(PackageIconProvider::describe(*type), extension));
        // Added by the dialog when the user types a name without an extension.
        dialog->setDefaultSuffix(extension);
    }
    // The name is offered with its extension shown.
    QString name = QFileInfo(document.displayName()).completeBaseName();
    // completeBaseName takes off the last extension alone: with the extension abc, "a.b.old" is
    // offered as "a.b.abc" and "Untitled 2" as "Untitled 2.abc".
    if (!extension.isEmpty()) name += QLatin1Char('.') + extension;
    dialog->selectFile(name);
    // Answers once, as in makeOpenPanel: accepting and rejecting share one callback, which is
    // emptied before it is called.
    auto once = std::make_shared<std::function<void(const QString&)>>(std::move(done));
    const auto finish = [this, once](const QString& path) {
        if (!*once) return;
        if (!path.isEmpty()) notePanelFolder(path);
        auto answer = std::move(*once);
        *once = nullptr;
        answer(path);
    };
    // A package entered is offered as the name, not opened as a folder.
    treatPackagesAsDocuments(dialog, [dialog](const QString& package) { dialog->selectFile(QFileInfo(package).fileName()); });
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [finish](const QString& path) { finish(path); });
    // The empty path tells saveAfterPanel that the user cancelled.
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(QString()); });
    return dialog;
}

void DocumentController::runSavePanel(Document& document, SaveOperation operation, std::function<void(const QString& path)> done)
{
    makeSavePanel(document, operation, std::move(done))->open();
}

void DocumentController::askToSaveChanges(Document& document, std::function<void(SaveChangesAnswer)> answer)
{
    auto* box = new QMessageBox(document.windowForSheet());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the document's own window while the others stay usable, so the answer has to come
    // through the callback.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(QApplication::translate("DocumentController", "Do you want to save the changes made to the document \"%1\"?")
                     .arg(document.displayName()));
    box->setInformativeText(QApplication::translate("DocumentController", "Your changes will be lost if you don't save them."));
    box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Save);
    // finished comes however the box was closed, so the closing document gets its answer each
    // time; without one, its close check would stay marked as running.
    QObject::connect(box, &QMessageBox::finished, box, [box, answer](int) {
        // The button is asked for and the result code ignored. Anything other than Save or
        // Discard, such as Escape, counts as Cancel, the choice that loses nothing.
        const QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
        answer(button == QMessageBox::Save      ? SaveChangesAnswer::Save
               : button == QMessageBox::Discard ? SaveChangesAnswer::DontSave
                                                : SaveChangesAnswer::Cancel);
    });
    box->open();
}

void DocumentController::presentError(const Error& error, Document* document)
{
    auto* box = new QMessageBox(document ? document->windowForSheet() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent window there is nothing to be modal to, so the setting is left as it is.
    if (box->parentWidget()) box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    // An error without words of its own is logged as it is; the user reads plain words.
    if (error.text.isEmpty()) BR_LOG("Unexplained error shown to the user: %s", qPrintable(error.description()));
    box->setText(error.text.isEmpty() ? QApplication::translate("DocumentController", "The operation could not be completed.")
                                      : error.text);
    // A box of no document may be the last window on the screen, for instance after a failed open
    // at the start; its closing is reported so that the handler for the last document can run.
    if (!document) QObject::connect(box, &QDialog::finished, box, [this] { windowOfNoDocumentClosed(); });
    box->open();
}

// ---------------------------------------------------------------------------------------------
// Commands

void DocumentController::newDocument()
{
    Error error;
    // There is no document to hang the message from when making one failed, so the error is shown
    // in a box of its own.
    if (!openUntitledDocumentAndDisplay(true, &error)) presentError(error, nullptr);
}

void DocumentController::openDocument()
{
    // Each chosen file is opened by itself: a failure shows its own message and does not stop the
    // others. A dismissed panel gives an empty list and nothing happens.
    runOpenPanel([this](const QStringList& paths) {
        for (const QString& path : paths)
            openDocumentWithContentsOfPath(path, true, [this](const DocumentPtr&, bool, const Error& error) {
                if (error.isSet() && error.code != kUserCancelledError) presentError(error, nullptr);
            });
    });
}

} // namespace platform
