/*
 * Runs the life of the program's documents from start-up restoring to closing, and keeps the
 * stored lists, the progress window and the peer network in step with them. Openings pass through
 * reopenDocumentForPath, which wraps the base class's work in the progress display and hands the
 * outcome to a completion. Restoring counts its requests up and down in one shared counter and
 * falls back step by step until something is open. Adding or removing a document rewrites the
 * stored open list and binds the network anew, so both hooks must run for each document.
 */
#include "src/app/document/KesaDocumentController.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentLoadStoreProgressWindowController.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/settings/AppPreferences.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

// The network is the shared instance and is not owned here; a preferences object passed in must
// outlive the controller, since only its pointer is kept.
KesaDocumentController::KesaDocumentController(platform::UserDefaults* userDefaults, AppPreferences* preferences)
    : DocumentController(userDefaults), m_preferences(preferences), m_network(&KesaNetwork::sharedNetwork())
{
    setDocumentTypes(kesaDocumentTypes());
}

KesaDocumentController::~KesaDocumentController() = default;

std::vector<platform::DocumentType> KesaDocumentController::kesaDocumentTypes()
{
    // One factory serves all three types, so each of them yields a KesaDocument and passes the
    // dynamic_casts used throughout this class.
    const auto make = [] { return std::make_shared<KesaDocument>(); };
    const QString description = QStringLiteral("Training log");
    return {{KesaDocumentTypes::current, {QStringLiteral("kesalog4")}, true, true, make, description},
            {KesaDocumentTypes::olderPackage, {QStringLiteral("kesalog3")}, true, false, make, description},
            {KesaDocumentTypes::flat, {QStringLiteral("kesalog")}, false, false, make, description}};
}

AppPreferences& KesaDocumentController::preferences() const
{
    // Resolved on each call, so the shared preferences are first touched when a setting is needed,
    // not at construction.
    return m_preferences ? *m_preferences : AppPreferences::sharedPreferences();
}

// ---------------------------------------------------------------------------------------------
// Restoring

void KesaDocumentController::restoreDocuments()
{
    // A missing list and an empty one are treated alike: both skip to the most recently closed
    // document, and with that setting off too, nothing is opened.
    const std::optional<QStringList> paths = userDefaults().stringArrayForKey(kOpenDocumentsDefaultsKey);
    if (preferences().restoreOpenDocuments() && paths && !paths->isEmpty()) {
        // One shared count-down: the last completion goes on with the most recently closed document
        // when nothing opened.
        const ReopenCompletion completion = [this](const platform::DocumentPtr&, bool) {
            // With two stored paths whose completions arrive after the loop, the counter reaches
            // 2, then falls to 1 and 0, and only the last one checks whether any document is open.
            // If none is, the fallback raises it to 1 again for its own request.
            if (--m_numberOfDocumentsBeingRestored == 0) internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary();
        };
        for (const QString& path : *paths) reopenDocumentWithPath(path, completion);
        return;
    }
    if (preferences().restoreMostRecentlyClosedDocument()) internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocument();
}

void KesaDocumentController::openUntitledDocument()
{
    openUntitledDocumentAndDisplay(true, nullptr);
}

bool KesaDocumentController::restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary()
{
    // With the setting off the answer is true even when documents are open, and nothing is opened.
    if (!preferences().restoreMostRecentlyClosedDocument()) return true;
    return internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary();
}

bool KesaDocumentController::internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary()
{
    if (!documents().empty()) return false;
    internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocument();
    return true;
}

void KesaDocumentController::internalRestoreMostRecentlyClosedDocumentOrOpenUntitledDocument()
{
    restoreMostRecentlyClosedDocumentWithCompletionHandler([this](const platform::DocumentPtr&, bool success) {
        // Balances the increment made in reopenDocumentWithPath; each completion handed to that
        // method has to do this itself, or the count never returns to zero.
        --m_numberOfDocumentsBeingRestored;
        // Posted instead of called, so the untitled document opens only after the failed reopen
        // has finished its completion.
        if (!success) platform::MainQueue::post([this] { openUntitledDocument(); });
    });
}

void KesaDocumentController::restoreMostRecentlyClosedDocumentWithCompletionHandler(ReopenCompletion completion)
{
    // With no path stored, the empty string takes the early exit of reopenDocumentWithPath and
    // completes as a failure, which leads to an untitled document.
    reopenDocumentWithPath(userDefaults().stringForKey(kMostRecentlyClosedDocumentDefaultsKey), std::move(completion));
}

void KesaDocumentController::reopenDocumentWithPath(const QString& path, ReopenCompletion completion)
{
    // Counted before the empty-path check, because the completion decrements in that case as well.
    ++m_numberOfDocumentsBeingRestored;
    if (path.isEmpty()) {
        completion(nullptr, false);
        return;
    }
    // Goes straight to reopenDocumentForPath, so restoring shows progress but does not ask about
    // read-only opening; a document held elsewhere just counts as not restored.
    reopenDocumentForPath(path, path, true, [completion](const platform::DocumentPtr& document, bool, const platform::Error&) {
        // Success needs a KesaDocument: a document of another class is passed on, but with false.
        completion(document, document && dynamic_cast<KesaDocument*>(document.get()));
    });
}

// ---------------------------------------------------------------------------------------------
// Opening with the progress window

void KesaDocumentController::openDocumentWithContentsOfPath(const QString& path, bool display, OpenCompletion completion)
{
    // Made absolute once, so that the entry in m_readOnlyOpenings matches the form
    // prepareDocumentForReading looks up.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    reopenDocumentForPath(path, path, display, [this, absolute, display, completion](const platform::DocumentPtr& document, bool alreadyOpen,
                                                                                      const platform::Error& error) {
        // Both domain and code must match, since a code alone could belong to another domain;
        // success and all other errors go to the caller unchanged.
        if (error.domain != kKesaDocumentErrorDomain || error.code != kKesaDocumentOpenElsewhereError) {
            completion(document, alreadyOpen, error);
            return;
        }
        offerReadOnlyOpening(absolute, error, [this, absolute, display, completion](bool readOnly) {
            if (!readOnly) {
                completion(nullptr, false, platform::Error(QString::fromLatin1(platform::kCocoaErrorDomain), platform::kUserCancelledError,
                                                           QStringLiteral("Cancelled")));
                windowOfNoDocumentClosed();
                return;
            }
            // Must be listed before the reopen, because prepareDocumentForReading consults the
            // list while that call runs. The second attempt gets the caller's completion directly,
            // so the question is not asked twice.
            m_readOnlyOpenings << absolute;
            reopenDocumentForPath(absolute, absolute, display, completion);
            // A leftover entry would make a later ordinary opening of the same path read-only.
            // Only one entry is removed, so another opening of that path keeps its own.
            m_readOnlyOpenings.removeOne(absolute); // the document was made and told
        });
    });
}

void KesaDocumentController::prepareDocumentForReading(platform::Document& document, const QString& path)
{
    if (auto* kesa = dynamic_cast<KesaDocument*>(&document); kesa && m_readOnlyOpenings.contains(QFileInfo(path).absoluteFilePath()))
        kesa->setOpensReadOnly(true);
}

void KesaDocumentController::offerReadOnlyOpening(const QString&, const platform::Error& error, std::function<void(bool readOnly)> answer)
{
    auto* box = new QMessageBox;
    // The box deletes itself when closed, as open() returns at once and nobody else owns it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(error.text);
    QPushButton* readOnly = box->addButton(QStringLiteral("Open Read-Only"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(readOnly);
    // The clicked button is compared, not the result code, so Cancel, Escape and closing the
    // window all answer false.
    QObject::connect(box, &QMessageBox::finished, box, [box, readOnly, answer](int) { answer(box->clickedButton() == readOnly); });
    box->open();
}

void KesaDocumentController::reopenDocumentForPath(const QString& path, const QString& contentsPath, bool display,
                                                   OpenCompletion completion)
{
    const QString shown = QFileInfo(contentsPath).absoluteFilePath();
    // Shown before the base call, so that a completion arriving during that call finds the
    // progress entry already there to close.
    if (display) showOpenProgressPanelForURL(shown);
    DocumentController::reopenDocumentForPath(path, contentsPath, display,
                                              [this, shown, completion](const platform::DocumentPtr& document, bool alreadyOpen,
                                                                        const platform::Error& error) {
                                                  // Closed before the completion runs, since that may
                                                  // put up the read-only question.
                                                  closeOpenProgressPanelForURL(shown);
                                                  completion(document, alreadyOpen, error);
                                              });
}

void KesaDocumentController::showOpenProgressPanelForURL(const QString& path)
{
    if (!m_progress) m_progress = std::make_unique<KesaDocumentLoadStoreProgressWindowController>();
    m_progress->startingToOpenURL(path);
}

void KesaDocumentController::closeOpenProgressPanelForURL(const QString& path)
{
    // There is no window yet if nothing was opened with display on, as it is created on first use
    // and then kept.
    if (m_progress) m_progress->finishedOpeningURL(path);
}

// ---------------------------------------------------------------------------------------------
// Lists

void KesaDocumentController::noteNewRecentDocument(platform::Document& document)
{
    updateOpenDocumentList();
    DocumentController::noteNewRecentDocument(document);
    auto* kesa = dynamic_cast<KesaDocument*>(&document);
    if (!kesa) return;
    // Checked for each document, because removing the last one may have shut the network down.
    if (!m_network->isStarted()) m_network->startup();
    kesa->setNetwork(m_network);
    m_network->bind(kesa->kesaData(), kesa);
}

void KesaDocumentController::removeDocument(platform::Document& document)
{
    // Taken before the base call and used by updateOpenDocumentList to leave this document out.
    // The document itself is used again after that call, so the caller must keep it alive until
    // this method returns.
    m_closingPath = document.filePath();
    // A separate flag is needed because an untitled document has an empty path yet still counts as
    // closing.
    m_closingPathSet = true;
    // Closing an untitled document leaves the previously stored path in place.
    if (!m_closingPath.isEmpty() && dynamic_cast<KesaDocument*>(&document))
        userDefaults().setObject(platform::Value(m_closingPath), kMostRecentlyClosedDocumentDefaultsKey);
    DocumentController::removeDocument(document);
    if (auto* kesa = dynamic_cast<KesaDocument*>(&document)) bindNetworkAfterRemovingDocument(*kesa);
    // Outside of quitting the list follows the documents that stay open.
    updateOpenDocumentList();
    m_closingPath.clear();
    m_closingPathSet = false;
}

void KesaDocumentController::updateOpenDocumentList()
{
    // While quitting, the list stays as it was with everything open. With A and B open, closing A
    // normally stores only B; during a quit both stay stored and the next start reopens both.
    if (m_applicationIsTerminating && m_closingPathSet) return;
    platform::ValueArray paths;
    for (const platform::DocumentPtr& document : documents()) {
        const QString path = document->filePath();
        // Untitled documents have no path to reopen, and the closing one is skipped even if the
        // base class still lists it.
        if (path.isEmpty() || (m_closingPathSet && path == m_closingPath)) continue;
        paths.emplace_back(path);
    }
    userDefaults().setObject(platform::Value(std::move(paths)), kOpenDocumentsDefaultsKey);
}

bool KesaDocumentController::canCloseAllOpenDocuments() const
{
    // Documents of other classes do not hold up closing, and with no documents the answer is true.
    for (const platform::DocumentPtr& document : documents())
        if (auto* kesa = dynamic_cast<KesaDocument*>(document.get()); kesa && !kesa->documentCanClose()) return false;
    return true;
}

void KesaDocumentController::bindNetworkAfterRemovingDocument(KesaDocument& removed)
{
    // The null check keeps a network without data from matching a document whose data is null too.
    if (m_network->isConnected() && m_network->data() && m_network->data() == removed.kesaData()) m_network->closeConnection();
    KesaDocument* mostRecent = nullptr;
    // No break here: the last match in list order wins. The removed document is excluded by
    // address in case it is still listed.
    for (const platform::DocumentPtr& document : documents())
        if (auto* kesa = dynamic_cast<KesaDocument*>(document.get()); kesa && kesa != &removed) mostRecent = kesa;
    if (!mostRecent && !m_applicationIsTerminating) m_network->shutdown();
    if (mostRecent) mostRecent->setNetwork(m_network);
    // Runs even when nothing remains, passing null for both, so the network is not left bound to
    // the removed document.
    m_network->bind(mostRecent ? mostRecent->kesaData() : nullptr, mostRecent);
}

KesaDocument* KesaDocumentController::firstKesaDocument() const
{
    for (const platform::DocumentPtr& document : documents())
        if (auto* kesa = dynamic_cast<KesaDocument*>(document.get())) return kesa;
    return nullptr;
}
