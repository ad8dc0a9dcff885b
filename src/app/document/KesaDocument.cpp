/*
 * Turns a training log on disk into one KesaData with its windows, and writes it back as a
 * package. readFromPath picks a reader, which installs the data through setKesaData and marks
 * older forms; makeWindowControllers later goes by that mark to open either the upgrade window or
 * the main one. A save has two halves joined by m_save or m_saveIsTree: prepareWrite checks and
 * returns a writer, and didWrite settles the package after it ran. Delayed main-queue work holds
 * the document weakly, while the background upgrade holds it strongly until upgradeComplete.
 */
#include "src/app/document/KesaDocument.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/files/AtomicFile.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/document/KesaDocumentUpgradeWindowController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KeyringPasscodeMove.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/KesaDataRecalculation.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageLock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The system status domain and its "unreadable document" code.
const QString kOSStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");
constexpr long long kUnreadableDocumentCode = -4;

// A flat archive is read whole into memory: larger files are refused.
constexpr qint64 kMaxFlatArchiveBytes = qint64(1) << 30;

// Wall-clock milliseconds, used here only as differences for the durations in the debug log; no
// decision depends on them.
double nowMs()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

// Records the error and hands back setError's result, so that a reader can fail in a single return
// statement.
bool unreadable(platform::Error* error, const QString& why)
{
    return platform::setError(error, kOSStatusErrorDomain, kUnreadableDocumentCode, why);
}

// What the user reads of a document that did not open: the file, what is wrong in plain words and
// what to do about it. The reader's own reason (parts, archive details, error codes) goes to the log.
QString refusedDocumentText(const QString& path)
{
    const QFileInfo file(path);
    // Existence is tested first because isReadable() is false for a missing file too, which would
    // otherwise be reported as a permission problem.
    if (!file.exists())
        return QStringLiteral("The document \"%1\" could not be opened because it is no longer there. "
                              "It may have been moved, renamed or deleted.")
            .arg(file.fileName());
    if (!file.isReadable())
        return QStringLiteral("The document \"%1\" could not be opened because you do not have permission to read it. "
                              "Ask its owner to share it with you, or copy it to a folder of your own.")
            .arg(file.fileName());
    return QStringLiteral("The document \"%1\" could not be opened because it is damaged or is not a training log. "
                          "If you have another copy of it, such as a backup, open that copy instead.")
        .arg(file.fileName());
}

} // namespace

// The handlers capture this directly, since weak_from_this() is still empty while the constructor
// runs. Each save command runs without a completion, and the print command asks for the print
// panel.
KesaDocument::KesaDocument()
{
    addCommand(QStringLiteral("saveDocument"), [this](const platform::Command&) { saveDocument(); });
    addCommand(QStringLiteral("saveDocumentAs"), [this](const platform::Command&) { saveDocumentAs(); });
    addCommand(QStringLiteral("saveDocumentTo"), [this](const platform::Command&) { saveDocumentTo(); });
    addCommand(QStringLiteral("printDocument"), [this](const platform::Command&) { printDocument(true); });
    addCommand(QStringLiteral("printPreview"), [this](const platform::Command&) { printPreview(); });
    addDocumentCommands();
}

// Cuts every tie through which something that outlives the document could call back into it: the
// network's delegate, the pairing alert, the two delayed tasks and the undo manager pointer inside
// the data.
KesaDocument::~KesaDocument()
{
    if (m_network) m_network->forgetDelegate(this);
    if (QMessageBox* alert = m_pairingAlert) {
        m_shouldHandleNetwork = false;
        // Drops all receivers of finished, so that the alert's end can no longer reach this
        // document. The alert itself goes with deleteLater, on a later turn of the event loop, in
        // case one of its own signals is still being handled.
        QObject::disconnect(alert, &QDialog::finished, nullptr, nullptr);
        alert->deleteLater();
    }
    m_setupNotification.cancel();
    m_upgradeTasks.cancel();
    if (m_kesaData) {
        m_kesaData->activityGroups()->stopRegularDateGroupsUpdates();
        // The data is shared and may live on, while the undo manager goes with the document. The
        // pointer is cleared only if it is still this document's, so that another document which
        // has taken the data over keeps its own.
        if (m_kesaData->undoManager() == &undoManager()) m_kesaData->setUndoManager(nullptr);
    }
}

// Detaches the old data before attaching the new, and accepts null, which leaves the document
// without data. Date group updates are stopped for the old data but not started for the new:
// makeKesaWindowController does that once there is a window.
void KesaDocument::setKesaData(std::shared_ptr<KesaData> data)
{
    // Setting the same data again must change nothing: going on would stop its date group updates
    // with nothing here to restart them.
    if (data == m_kesaData) return;
    if (m_kesaData) {
        m_kesaData->activityGroups()->stopRegularDateGroupsUpdates();
        if (m_kesaData->undoManager() == &undoManager()) m_kesaData->setUndoManager(nullptr);
    }
    m_kesaData = std::move(data);
    if (m_kesaData) m_kesaData->setUndoManager(&undoManager());
}

// Borrowed from the data, so the pointer is good only while that data stays installed; null when
// there is none.
KesaDocumentPreferences* KesaDocument::documentPreferences() const
{
    return m_kesaData ? m_kesaData->preferences().get() : nullptr;
}

bool KesaDocument::isEntireFileLoaded() const
{
    return !m_kesaData || !m_kesaData->package().hasFileWrapper();
}

bool KesaDocument::isReadOnly() const
{
    return m_kesaData && m_kesaData->package().isReadOnly();
}

QString KesaDocument::readOnlyNotice() const
{
    // The empty text also serves to clear a notice: the callers pass the result to setNotice
    // whether or not the document is read-only.
    if (!isReadOnly()) return QString();
    const QString unfinished = m_kesaData->package().unfinishedSave();
    if (unfinished.isEmpty())
        return QStringLiteral("Read-only: nothing is written to this document. Use Save As to keep changes elsewhere.");
    return QStringLiteral("Read-only, with an unfinished save: a save of this document was stopped before it was finished, and it "
                          "is not finished on disk here. The document is shown as that save left it, and nothing is written to it; "
                          "use Save As to keep it.\n%1.")
        .arg(unfinished);
}

// ---------------------------------------------------------------------------------------------
// Reading

bool KesaDocument::initializeUntitledDocument(platform::Error*)
{
    setKesaData(std::make_shared<KesaData>());
    return true;
}

// Chooses the reader by what is on disk first and by the declared type second, then replaces a
// technical failure with text for the user.
bool KesaDocument::readFromPath(const QString& path, const QString& type, platform::Error* error)
{
    BR_DEBUG_LOG("Loading document...");
    const double start = nowMs();
    bool ok = false;
    // A regular file is always the flat archive, whatever its declared type.
    if (QFileInfo(path).isDir() && type != KesaDocumentTypes::flat) {
        ok = readPackage(path, type, error);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ok = platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), 260,
                                    QStringLiteral("The file \"%1\" could not be read.").arg(QFileInfo(path).fileName()));
        } else if (file.size() > kMaxFlatArchiveBytes) {
            // The limit is 1,073,741,824 bytes: a file of exactly that size is still read, one
            // byte more is refused. The size is checked before readAll, which would allocate the
            // whole of it.
            ok = unreadable(error, QStringLiteral("The file \"%1\" is too large to be a document.").arg(QFileInfo(path).fileName()));
        } else {
            ok = readFromData(file.readAll(), type, error);
        }
    }
    BR_DEBUG_LOG("Done loading document in %.3fms", nowMs() - start);
    // A refusal the user can act on (another program has the document) keeps its words.
    if (!ok && error && error->isSet() && error->domain != kKesaDocumentErrorDomain) {
        // Logged before the next line overwrites the reader's reason. Only the text is replaced;
        // the error's domain and code stay as the reader set them.
        BR_LOG("Could not open \"%s\": %s", qPrintable(QFileInfo(path).fileName()), qPrintable(error->description()));
        error->text = refusedDocumentText(path);
    }
    return ok;
}

// Only the current type is locked and may be opened for writing. Whatever the loader returns is
// installed, so a failed load leaves the document with no data, except when the package is held
// elsewhere: that returns before the data is touched.
bool KesaDocument::readPackage(const QString& path, const QString& type, platform::Error* error)
{
    BR_DEBUG_LOG("Loading document package...");
    const double start = nowMs();
    platform::Error loadError;
    std::shared_ptr<KesaData> data;
    if (type == KesaDocumentTypes::current) {
        // A document asked to open read-only skips the lock altogether, so it can be read while
        // another program holds the package.
        KesaDataPackage::Access access = m_opensReadOnly ? KesaDataPackage::Access::ReadOnly : KesaDataPackage::Access::ReadWrite;
        if (access == KesaDataPackage::Access::ReadWrite) {
            // Before anything of the package is read or completed: another program's save may be
            // under way in it.
            KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
            m_packageLock = KesaDataPackageLock::take(path, &locked);
            if (locked == KesaDataPackageLock::Result::HeldElsewhere)
                return platform::setError(error, kKesaDocumentErrorDomain, kKesaDocumentOpenElsewhereError,
                                          QStringLiteral("The document \"%1\" is open in another program, which may save it at any moment. "
                                                         "It can be opened read-only: nothing is then written to it, and Save As keeps "
                                                         "changes elsewhere.")
                                              .arg(QFileInfo(path).fileName()));
            // A package that cannot be written here is no failure: it is opened all the same, with
            // read-only access.
            if (locked == KesaDataPackageLock::Result::Unwritable) access = KesaDataPackage::Access::ReadOnly;
        }
        // Remembered by the store, so that saves update this package in place.
        data = KesaDataPackage::kesaDataWithContentsOfPackage(path, true, &loadError, access);
        // The loader has the last word on access: even when ReadWrite was asked for, the package
        // may come back read-only, and then the lock is given up because nothing will be written.
        if (!data) KesaDataPackageLock::discard(std::move(m_packageLock)); // a refused package is left as it was
        else if (data->package().isReadOnly()) m_packageLock.reset();
    } else if (const platform::FileWrapperPtr package = platform::FileWrapper::fromPath(path, &loadError)) {
        // An older package is only read: nothing of it is written, not even a save left unfinished.
        data = KesaDataPackage::kesaDataWithFileWrapper(package, path, true, &loadError);
    }
    setKesaData(data);
    if (data) moveKeyringPasscodesIntoSettings(data->preferences());
    BR_DEBUG_LOG("Done loading package in %.3fms.", nowMs() - start);
    if (data) {
        // Judged by the document's own fileType(), not by the type argument, so the file type must
        // be set before reading; otherwise a current package would be sent through the upgrade.
        if (!isCurrentFileType()) {
            m_documentNeedsUpgrade = true;
            // The version the upgrade starts from: 3 for an older package, 2 for a flat archive
            // (see readFromData). startUpgrade passes it to the recalculation.
            m_currentDocumentDataVersion = 3;
        }
        return true;
    }
    // A caller may pass no error and then gets only false. When the loader failed without saying
    // why, the general unreadable code stands in, so that a caller who asked for an error finds
    // one set.
    if (!error) return false;
    *error = loadError.isSet() ? loadError : platform::Error(kOSStatusErrorDomain, kUnreadableDocumentCode);
    return false;
}

// Decodes the data and the settings into locals, checks both, and only then changes the document.
// The declared type is ignored.
bool KesaDocument::readFromData(const QByteArray& data, const QString&, platform::Error* error)
{
    BR_DEBUG_LOG("Loading document...");
    const double start = nowMs();
    platform::KeyedUnarchiver coder(data);
    std::shared_ptr<KesaData> root;
    if (coder.isValid()) {
        // The first key present ends the search, whatever its decoding yields. An archive with
        // "data" and "kesaData" but no "data20" is read from "data"; if that decodes to null,
        // "kesaData" is not tried and the document is refused below.
        for (const char* key : {"data20", "data", "kesaData"}) {
            if (!coder.containsValueForKey(QLatin1String(key))) continue;
            root = coder.decodeObjectOfClass<KesaData>("KesaData", QLatin1String(key));
            break;
        }
    }
    auto preferences = coder.isValid() && !coder.hasFailed()
                           ? coder.decodeObjectOfClass<KesaDocumentPreferences>("KesaDocumentPreferences", u"documentPreferences")
                           : nullptr;
    // Evaluated after the settings were decoded, because that step can put the coder into the
    // failed state as well.
    const bool failed = !coder.isValid() || coder.hasFailed();
    BR_DEBUG_LOG("Done loading in %.3fms.", nowMs() - start);
    // The decoding failure is reported before the two missing parts, since it is the likely cause
    // of either being null and carries the coder's own reason.
    if (failed) return unreadable(error, QStringLiteral("The document could not be decoded: %1").arg(coder.error().text));
    if (!root) return unreadable(error, QStringLiteral("The document holds no training data."));
    if (!preferences) return unreadable(error, QStringLiteral("The document holds no document settings."));
    // Installed only when complete: a refused document holds nothing.
    setKesaData(root);
    // The archive keeps the settings beside the data under a key of their own, so they are joined
    // to it here, once the data is installed.
    m_kesaData->usePreferences(preferences);
    moveKeyringPasscodesIntoSettings(preferences);
    m_documentNeedsUpgrade = true;
    m_currentDocumentDataVersion = 2;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving

QStringList KesaDocument::writableTypesForSaveOperation(platform::SaveOperation) const
{
    return {KesaDocumentTypes::current};
}

// First half of a save. All the refusals come before any state is changed, and each returns null
// with the error set. After them the store prepares its part here, and the returned writer works
// only on what it captured, so it can run on another thread without touching the document.
// didWrite is the second half.
platform::Document::Writer KesaDocument::prepareWrite(const QString& path, const QString& type,
                                                      platform::SaveOperation operation, platform::Error* error)
{
    // Older forms are read, never written.
    if (type != KesaDocumentTypes::current) {
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kFileWriteUnknownError,
                           QStringLiteral("Documents are saved only in the current form."));
        return nullptr;
    }
    if (platform::DocumentHost* controller = documentController()) {
        const platform::DocumentPtr other = controller->documentForPath(path);
        // Finding this very document at the path is the ordinary save in place and is allowed.
        if (other && other.get() != this) {
            platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kFileWriteUnknownError,
                               QStringLiteral("The document \"%1\" is open; close it before saving over it.").arg(other->displayName()));
            return nullptr;
        }
    }
    // The document's own lock must not count against it, so the check for a foreign holder is
    // skipped for its own package. QFileInfo comparison lets two spellings of one existing path
    // match, where comparing strings would not.
    const bool ownPackage = m_packageLock && QFileInfo(m_packageLock->packagePath()) == QFileInfo(path);
    if (!ownPackage && KesaDataPackageLock::isHeldElsewhere(path)) {
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kFileWriteUnknownError,
                           QStringLiteral("The document \"%1\" is open in another program; it cannot be saved over.")
                               .arg(QFileInfo(path).fileName()));
        return nullptr;
    }
    m_saveStart = nowMs();
    // A timer left from an earlier save must not show the ring for this one.
    m_saveProgress.cancel();
    std::weak_ptr<platform::Document> weak = weak_from_this();
    // didWrite cancels this timer, so a save finished in 0.3 s never shows the ring. The isSaving
    // check covers a timer that fires when no save is running, and the weak pointer a document
    // that has gone.
    m_saveProgress = platform::MainQueue::after(kSaveProgressDelay, [weak] {
        if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock()); self && self->isSaving())
            self->showSaveProgress(true);
    });
    // Has to precede both ways of preparing the save below. didWrite ends the operation again,
    // through didCompleteSaveOperationSuccessfully for a copy and completeSave for the others.
    m_kesaData->package().willBeginSaveOperation();
    if (operation == platform::SaveOperation::SaveTo) {
        // A copy: the tree with this save's changes, written there; the package of the document
        // itself stays the one later saves update.
        BR_DEBUG_LOG("Saving package wrappers...");
        const double start = nowMs();
        platform::FileWrapperPtr tree = m_kesaData->package().documentFileWrapper(false, error);
        if (!tree) return nullptr;
        BR_DEBUG_LOG("Done saving package wrappers in %.3fms.", nowMs() - start);
        m_saveIsTree = true;
        // The tree and path are captured by value, which keeps the tree alive until the copy is
        // written. updateBacking is off because this place is not where the document's later saves
        // go.
        return [tree, path](platform::Error* e) {
            platform::FileWrapper::WriteOptions options;
            options.updateBacking = false;
            return tree->write(path, options, e);
        };
    }
    m_saveIsTree = false;
    // The same save object is shared by the writer, which fills the package, and by m_save,
    // through which didWrite settles it; what write recorded in it is therefore there for
    // completeSave.
    std::shared_ptr<KesaDataPackageSave> save = m_kesaData->package().prepareSave(path, false);
    m_save = save;
    return [save](platform::Error* e) { return save->write(e); };
}

// Passes this as the key of the progress, so that the strip can match the hide to the show. Before
// the main window exists, or after it was removed, there is no strip and nothing happens.
void KesaDocument::showSaveProgress(bool shown)
{
    BRStatusViewController* strip = m_controller ? m_controller->statusViewController() : nullptr;
    if (!strip) return;
    if (shown)
        strip->showProgress(this);
    else
        strip->hideProgress(this);
}

// Second half of a save, called for success and failure alike. The ring goes first in both cases;
// then m_saveIsTree or m_save tells which kind of save prepareWrite had begun.
void KesaDocument::didWrite(const QString&, platform::SaveOperation, bool success)
{
    m_saveProgress.cancel();
    showSaveProgress(false);
    if (m_saveIsTree) {
        // The copy took nothing from the document: every change stays for its own package.
        m_kesaData->package().didCompleteSaveOperationSuccessfully(false);
        m_saveIsTree = false;
    } else if (std::shared_ptr<KesaDataPackageSave> save = std::exchange(m_save, nullptr)) {
        // m_save was emptied by the exchange in the condition, so one save cannot be settled
        // twice.
        save->logCounts();
        m_kesaData->package().completeSave(save, success);
        // The lock moves only after a successful write. When a Save As from A to B fails, the
        // document still belongs to A and keeps the lock there.
        if (success) holdPackageLock(save->path);
    }
    BR_DEBUG_LOG("Done saving document in %.3fms", nowMs() - m_saveStart);
}

// After a Save As from A to B, the lock on B is taken first and the one on A is released by the
// assignment. After a save in place the same lock object is asked to reacquire. Failing to get a
// lock does not undo the save, which is already on disk: it is only logged.
void KesaDocument::holdPackageLock(const QString& path)
{
    // The package written is this document's now: the lock is taken there (again, when the save
    // swapped in a new folder).
    if (!m_packageLock || QFileInfo(m_packageLock->packagePath()) != QFileInfo(path)) {
        KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
        m_packageLock = KesaDataPackageLock::take(path, &locked);
    } else if (!m_packageLock->reacquire()) {
        m_packageLock.reset();
    }
    if (!m_packageLock) BR_LOG("The document package could not be locked for writing");
    // Worked out anew from the package as completeSave left it, so the window does not go on
    // showing the notice from before the save.
    if (m_controller) m_controller->setNotice(readOnlyNotice());
}

// Sends a save that cannot go to the document's present place to Save As, handing the completion
// along. An untitled document passes both tests and goes to the base class.
void KesaDocument::saveDocument(SaveCompletion completion)
{
    // Nothing is written to a package opened read-only: the user chooses another place.
    if (!filePath().isEmpty() && isReadOnly()) {
        saveDocumentAs(std::move(completion));
        return;
    }
    // Catches the older forms: their file type is not among the writable ones, so they would be
    // refused by prepareWrite if saved in place.
    if (!filePath().isEmpty() && !writableTypesForSaveOperation(platform::SaveOperation::SaveAs).contains(fileType())) {
        saveDocumentAs(std::move(completion));
        return;
    }
    Document::saveDocument(std::move(completion));
}

void KesaDocument::saveDocumentAs(SaveCompletion completion)
{
    m_preSaveAsPath = filePath();
    Document::saveDocumentAs(std::move(completion));
}

// The base call comes first because the window names and titles below are built from filePath()
// and displayName(). An empty path makes the document untitled, which is how upgradeComplete
// detaches it from the old file.
void KesaDocument::setFilePath(const QString& path)
{
    Document::setFilePath(path);
    updateWindowControllerFrameNames();
    updateAuxiliaryWindowTitles();
    BR_DEBUG_LOG("New Document URL: %s", qPrintable(path));
    if (path.isEmpty()) m_packageLock.reset();
    if (m_kesaData) {
        if (path.isEmpty()) {
            // Without a path there is no package on disk for the wrappers to stand for.
            m_kesaData->package().invalidateFileWrappers();
        } else if (m_kesaData->package().hasFileWrapper() && m_kesaData->package().packagePath() != path) {
            const double start = nowMs();
            platform::Error error;
            // Reached when the document has a new path but its package still names the old one. A
            // failure is logged only; the new path stays in force.
            if (m_kesaData->package().updateRootFileWrapperFromURL(path, &error))
                BR_DEBUG_LOG("Filewrapper update took %.3fms", nowMs() - start);
            else
                BR_LOG("Filewrapper update failed with error %s", qPrintable(error.description()));
        }
    }
    // The place before a Save As is kept only until the save moved the document.
    m_preSaveAsPath.clear();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool KesaDocument::documentCanClose() const
{
    // The main window asks the same question through the closure given to it in
    // makeKesaWindowController, so window and document refuse together.
    return !m_kesaData || !m_kesaData->backgroundProcessor().isBusy();
}

void KesaDocument::canCloseDocument(std::function<void(bool shouldClose)> answer)
{
    if (!documentCanClose()) {
        answer(false);
        return;
    }
    const bool skip = isDocumentEdited() || filePath().isEmpty() || !m_kesaData || !m_kesaData->package().hasFileWrapper() ||
                      !isCurrentFileType();
    // Kept so that the flag can be put back to what it was rather than to false, which would lose
    // a value set earlier.
    const bool before = m_canSkipSavingPreferencesOnClose;
    if (skip) m_canSkipSavingPreferencesOnClose = true;
    Document::canCloseDocument(std::move(answer));
    // Up only while the check runs: a close answered later decides by the conditions of close().
    if (skip && !isClosed()) m_canSkipSavingPreferencesOnClose = before;
}

// Writes the settings after the base close, since only then is it certain that the document really
// closes. The lock is still held during that write and released last, so no other program can
// start saving in the package meanwhile.
void KesaDocument::close()
{
    if (isClosed()) return;
    auto self = shared_from_this(); // the controller lets go of the document in the base close
    Document::close();
    // An edited document writes nothing: closing it means its changes were given up (Don't Save,
    // whose answer comes after the close check returned), and the settings are among them.
    if (!m_canSkipSavingPreferencesOnClose && !isDocumentEdited() && !isReadOnly() && !filePath().isEmpty() && m_kesaData &&
        m_kesaData->package().hasFileWrapper() && isCurrentFileType()) {
        // The settings go straight into the package folder, without a full save: for a document at
        // "/logs/Run" and a preferred filename "p" the target is "/logs/Run/p".
        const platform::FileWrapperPtr wrapper = m_kesaData->package().preferencesFileWrapper();
        const QString target = filePath() + QLatin1Char('/') + wrapper->preferredFilename();
        BR_DEBUG_LOG("Saving preferences to package at URL %s", qPrintable(QUrl::fromLocalFile(target).toString()));
        // A wrapper without regular file contents yields no bytes, and then nothing is written.
        if (const std::optional<QByteArray> bytes = wrapper->regularFileContents()) platform::writeFileAtomically(target, *bytes);
        m_canSkipSavingPreferencesOnClose = true;
    }
    m_packageLock.reset(); // the package is free for another program
}

// ---------------------------------------------------------------------------------------------
// Windows

void KesaDocument::makeWindowControllers()
{
    // The flag was set by the readers. An untitled document or a current package goes straight to
    // the main window.
    if (!m_documentNeedsUpgrade) {
        makeKesaWindowController();
        return;
    }
    auto upgrade = std::make_unique<KesaDocumentUpgradeWindowController>(m_kesaData);
    std::weak_ptr<platform::Document> weak = weak_from_this();
    upgrade->setActions(
        [weak] {
            if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock())) self->startUpgrade();
        },
        [weak] {
            if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock())) self->cancelUpgrade();
        });
    // A borrowed pointer, taken before ownership moves to the base class; removeWindowController
    // clears it when the controller goes.
    m_upgradeWindowController = upgrade.get();
    // Closing the upgrade window without an answer closes the document. Both answers turn this off
    // before they do anything else to the window.
    upgrade->setShouldCloseDocument(true);
    upgrade->setShouldCascadeWindows(false);
    addWindowController(std::move(upgrade));
}

void KesaDocument::makeKesaWindowController()
{
    std::weak_ptr<platform::Document> weak = weak_from_this();
    auto controller = std::make_unique<KesaWindowController>(m_kesaData, [weak] {
        auto self = std::static_pointer_cast<KesaDocument>(weak.lock());
        // With the document already gone there is no background work left to wait for, so the
        // window may close.
        return !self || self->documentCanClose();
    });
    m_controller = controller.get();
    controller->setShouldCloseDocument(true);
    addWindowController(std::move(controller));
    // Must follow addWindowController: the frame names are given by walking windowControllers(),
    // which would not yet contain the new window.
    updateWindowControllerFrameNames();
    // Runs as long as a window shows the data; stopped when the last window controller is removed,
    // when the data is replaced, or when the document is destroyed.
    m_kesaData->activityGroups()->startRegularDateGroupsUpdates();
    // The token is kept so that the destructor can cancel the post. The data is looked up when the
    // timer fires, not now, and without settings the id sent is empty.
    m_setupNotification = platform::MainQueue::after(1.0, [weak] {
        auto self = std::static_pointer_cast<KesaDocument>(weak.lock());
        if (!self || !self->m_kesaData) return;
        const QString id = self->documentPreferences() ? self->documentPreferences()->documentID() : QString();
        platform::NotificationCenter::defaultCenter().post(
            kKesaDocumentWindowContollerDidFinishSetupNotificationName, self.get(),
            {{kKesaDocumentWindowContollerDidFinishSetupNotificationDocumentIdKey, platform::Value(id)}});
    });
    m_upgradeTasks = platform::MainQueue::after(1.0, [weak] {
        if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock()); self && self->m_kesaData)
            self->m_kesaData->startUpgradeTasksIfNecessary();
    });
    m_controller->setNotice(readOnlyNotice());
    reportReadProblems();
}

void KesaDocument::reportReadProblems()
{
    // A reference into the data, so the descriptions are copied into lines before the list is
    // cleared. Clearing it keeps the same problems from being reported again for another window.
    const auto& problems = m_kesaData->activityProblems();
    if (problems.empty()) return;
    QStringList lines;
    for (const KesaDataActivityProblem& problem : problems) lines << problem.description;
    m_kesaData->clearActivityProblems();
    platform::Error report(QStringLiteral("KesaDocumentReadProblems"), 0,
                           QStringLiteral("The document \"%1\" opened, but not everything in it could be read:\n%2")
                               .arg(displayName(), lines.join(QLatin1Char('\n'))));
    std::weak_ptr<platform::Document> weak = weak_from_this();
    // Once the window shows, so that the alert hangs from it.
    platform::MainQueue::post([weak, report] {
        if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock()))
            if (platform::DocumentHost* controller = self->documentController()) controller->presentError(report, self.get());
    });
}

void KesaDocument::removeWindowController(platform::WindowController* controller)
{
    // The borrowed pointers are cleared before the base class lets go of the controller, so that
    // neither is left pointing to a destroyed window controller.
    if (controller == m_controller) m_controller = nullptr;
    if (controller == m_upgradeWindowController) m_upgradeWindowController = nullptr;
    Document::removeWindowController(controller);
    if (windowControllers().empty() && m_kesaData) m_kesaData->activityGroups()->stopRegularDateGroupsUpdates();
}

QString KesaDocument::frameNameForWindowController(const platform::WindowController& controller, const QString& path)
{
    const char* kind = dynamic_cast<const KesaWindowController*>(&controller)              ? "main"
                       : dynamic_cast<const KesaSummaryWindowController*>(&controller)     ? "summary"
                       : dynamic_cast<const KesaEquipmentWindowController*>(&controller) ? "equipment"
                                                                                          : nullptr;
    if (path.isEmpty() || !kind) return QString();
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QString());
    QString location = url.toString();
    if (!location.isEmpty() && !location.endsWith(QLatin1Char('/'))) location += QLatin1Char('/');
    return QStringLiteral("%1:%2").arg(location, QString::fromLatin1(kind));
}

void KesaDocument::updateWindowControllerFrameNames()
{
    for (platform::WindowController* controller : windowControllers()) {
        const QString name = frameNameForWindowController(*controller, filePath());
        // An untitled document, or a window of another kind, keeps whatever autosave name and
        // cascading it has.
        if (name.isEmpty()) continue;
        if (controller->windowFrameAutosaveName() != name) controller->setWindowFrameAutosaveName(name);
        controller->setShouldCascadeWindows(false);
    }
}

// Either controller may be absent or may not have a window yet; both cases are passed over.
void KesaDocument::updateAuxiliaryWindowTitles()
{
    const QString name = displayName();
    if (KesaSummaryWindowController* summary = summaryWindowController(); summary && summary->window())
        summary->window()->setWindowTitle(KesaSummaryWindowController::windowTitleForDocumentDisplayName(name));
    if (KesaEquipmentWindowController* equipment = equipmentController(); equipment && equipment->window())
        equipment->window()->setWindowTitle(KesaEquipmentWindowController::windowTitleForDocumentDisplayName(name));
}

// ---------------------------------------------------------------------------------------------
// Upgrade

int64_t KesaDocument::upgradeOptions()
{
    // Two independent bits: with both settings on the result holds both, with both off it is 0.
    const AppPreferences& preferences = AppPreferences::sharedPreferences();
    int64_t options = 0;
    if (preferences.recalculateActivitiesDuringUpgrade()) options |= KesaDataRecalculation::UpgradeRecalculateActivities;
    if (preferences.updateTrainingThresholds()) options |= KesaDataRecalculation::UpgradeTrainingThresholds;
    return options;
}

// Starts the upgrade off the main thread. Undo registration is off from here until the end of
// upgradeComplete, so the changes the upgrade makes do not become steps the user could undo.
void KesaDocument::startUpgrade()
{
    undoManager().disableUndoRegistration();
    // Version and options are read now, on the main thread, so that the background step touches
    // neither this member nor the application settings.
    const int64_t version = m_currentDocumentDataVersion;
    const int64_t options = upgradeOptions();
    // A strong reference, unlike the delayed tasks elsewhere: document and data must stay alive
    // until the upgrade and the completion posted after it have run.
    std::shared_ptr<KesaDocument> self = std::static_pointer_cast<KesaDocument>(shared_from_this());
    BRSharedOperationQueue().addOperation([self, version, options] {
        KesaDataRecalculation(*self->m_kesaData).upgradeDataFromPreviousVersion(version, options);
        // Back to the main thread, because the completion makes and closes windows.
        platform::MainQueue::post([self] { self->upgradeComplete(); });
    });
}

void KesaDocument::upgradeComplete()
{
    KesaDocumentUpgradeWindowController* upgrade = m_upgradeWindowController;
    // Must come before the window is closed below, or closing it would take the document with it.
    if (upgrade) upgrade->setShouldCloseDocument(false);
    // Made before the upgrade window goes, so the document is not left without a window during the
    // change.
    makeKesaWindowController();
    if (upgrade) {
        upgrade->closeWindowWithoutAsking();
        removeWindowController(upgrade);
    }
    // Cuts the document off from the old file, which the upgrade leaves as it was: the next save
    // finds no path and has to be given one. With the type set to current on the next line, that
    // save is no longer treated as one of an older form.
    setFilePath(QString());
    setFileType(KesaDocumentTypes::current);
    showWindows();
    undoManager().enableUndoRegistration();
}

void KesaDocument::cancelUpgrade()
{
    // The document is closed directly below, so the window must not ask for that close a second
    // time as it goes. The older file type keeps close() from writing settings into the old file.
    if (KesaDocumentUpgradeWindowController* upgrade = m_upgradeWindowController) upgrade->setShouldCloseDocument(false);
    close();
}
