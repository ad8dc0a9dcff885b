// Import, sync and dropped files: every import of the window goes through the document's sync
// manager, so that it is one undoable change with the sync sheet's result (or the welcome panel's
// progress while the document is empty).
#include "platform/appkit/Document.h"
#include "platform/appkit/DocumentController.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/app/window/KesaImportPanel.h"
#include "src/app/window/KesaWindowImport.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowPaneRequests.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/core/export/KesaDemoFileCreator.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Spelled in lower case and without a dot, because splitFileURLs lowers the suffix before it looks
// here: "Ride.KESALOG4" is found as "kesalog4". A suffix missing from this set makes a dropped
// file count as an activity file.
const QSet<QString> kDocumentExtensions{QStringLiteral("kesalog4"), QStringLiteral("kesalog3"),
                                        QStringLiteral("kesalog")};

// The result has one entry per URL, in order. A URL that is not a local file becomes an empty
// string instead of being dropped.
QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toLocalFile();
    return paths;
}

} // namespace

// Registers the commands through one adapter that takes a pointer to a method without arguments
// and ignores the command object. The sync manager is not touched here; listening to it waits for
// start().
KesaWindowImport::KesaWindowImport(KesaWindowContext& context) : m_context(context)
{
    const auto add = [this](const QString& name, void (KesaWindowImport::*method)()) {
        addCommand(name, [this, method](const platform::Command&) { (this->*method)(); });
    };
    add(KesaCommandNames::importDataFromFile, &KesaWindowImport::importDataFromFile);
    add(KesaCommandNames::integrateDataFromDocument, &KesaWindowImport::integrateDataFromDocument);
    add(KesaCommandNames::syncWithDevice, &KesaWindowImport::syncWithDevice);
    add(KesaCommandNames::syncAll, &KesaWindowImport::syncAll);
    add(KesaCommandNames::syncUsingManager, &KesaWindowImport::syncUsingManager);
    add(QStringLiteral("makeAndImportDemoActivities"), &KesaWindowImport::makeAndImportDemoActivities);
}

KesaWindowImport::~KesaWindowImport()
{
    stop();
}

// The observers are tied to the manager the context holds at this moment, so it must exist
// already. Calling this twice without stop() between would register the handlers twice, and one
// finished run would then be handled two times.
void KesaWindowImport::start()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const void* sync = m_context.syncManager.get();
    const auto add = [&](const QString& name, platform::NotificationHandler handler) {
        m_notificationTokens.push_back(center.addObserver(name, sync, std::move(handler)));
    };
    add(kKesaSyncManagerStartedDataImportNotificationName,
        [this](const platform::Notification&) { m_context.paneRequests->setProgressHidden(false); });
    add(kKesaSyncManagerFinishedDataImportNotificationName,
        [this](const platform::Notification& notification) { finishedDataImport(notification.userInfo); });
    // The groups pane is looked up when the notice arrives, not at registration, so a window
    // without that pane ignores it.
    add(kKesaSyncManagerAddedNewActivitiesNotificationName, [this](const platform::Notification&) {
        if (m_context.panes.groups) m_context.panes.groups->selectLastImported();
    });
}

// The delayed selection and the notice handlers capture this object, so both must be gone before
// it is destroyed. Clearing the tokens makes a repeated call harmless, which the destructor relies
// on after an explicit stop().
void KesaWindowImport::stop()
{
    m_selectAfterImport.cancel();
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
}

// The order matters: the progress goes first, then the filter is applied, so that the callback and
// the later selection meet lists that already follow the new data.
void KesaWindowImport::finishedDataImport(const platform::ValueDictionary& info)
{
    m_context.paneRequests->setProgressHidden(true);
    // The run may have given existing activities new values (a merge): the filter is applied again.
    m_context.filter->filterAgain();
    // The callback is moved out and the member emptied before the call, because done may start
    // another import through importFiles and store a new callback; clearing afterwards would erase
    // that one. The explicit assignment is needed since a moved-from std::function has an
    // unspecified state.
    if (m_importDone) {
        const auto done = std::move(m_importDone);
        m_importDone = {};
        done(info.value(kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey).toInt());
    }
    // From here on it is just about selecting; the callback above has been told the count whatever
    // the setting says.
    if (!m_context.app->selectMostRecentActivityAfterImport()) return;
    if (info.value(kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey).toInt() <= 0) return;
    // If a second run ends within the delay, the first pending selection is replaced, so one
    // selection happens, timed from the later run.
    m_selectAfterImport.cancel();
    m_selectAfterImport = platform::MainQueue::after(kSelectAfterImportDelay, [this] {
        // The view is asked for when the delay has passed, since the user may have switched views
        // meanwhile.
        if (ActivityCollectionBaseViewController* shown = m_context.selection->currentActivityDisplayController())
            shown->selectMostRecentActivity();
    });
}

// A missing sync manager counts as busy. A caller that gets false may therefore use
// m_context.syncManager without testing it, as the sync commands do.
bool KesaWindowImport::refuseImportWhileBusy(bool silent)
{
    m_context.window();
    const bool busy = !m_context.syncManager || m_context.syncManager->isCurrentlyImporting() ||
                      m_context.settings->editingTrackData();
    if (busy && !silent) platform::systemBeep();
    return busy;
}

// A missing manager gives false here, whereas refuseImportWhileBusy treats it as busy; the two are
// not interchangeable as a guard before using the manager.
bool KesaWindowImport::isImporting() const
{
    return m_context.syncManager && m_context.syncManager->isCurrentlyImporting();
}

void KesaWindowImport::syncWithDevice()
{
    // The refusal comes before the dashboard is closed, so a refused command leaves the window as
    // it was.
    if (refuseImportWhileBusy(false)) return;
    m_context.paneRequests->ensureDashboardClosed();
    m_context.syncManager->syncUsingItemType(KesaSyncItemTypeLocalDevice);
}

void KesaWindowImport::syncAll()
{
    if (refuseImportWhileBusy(false)) return;
    m_context.paneRequests->ensureDashboardClosed();
    m_context.syncManager->syncAll();
}

void KesaWindowImport::syncUsingManager()
{
    if (refuseImportWhileBusy(false)) return;
    m_context.paneRequests->ensureDashboardClosed();
    // The suppression is lifted before the run starts; syncWithDevice and syncAll leave that flag
    // as they find it.
    m_context.syncManager->setSuppressUI(false);
    m_context.syncManager->syncUsingManager();
}

// Lower case without dots, built at the first call and kept for the rest of the program, so the
// returned reference stays valid.
const QSet<QString>& KesaWindowImport::importFileExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("tcx"),  QStringLiteral("gpx"),     QStringLiteral("xml"),      QStringLiteral("log"),
        QStringLiteral("nmea"), QStringLiteral("fitlog"),  QStringLiteral("sdf"),      QStringLiteral("hrm"),
        QStringLiteral("fit"),  QStringLiteral("logbook"), QStringLiteral("logbook3"), QStringLiteral("csv"),
        QStringLiteral("pwx"),  QStringLiteral("json")};
    return extensions;
}

// A QSet has no dependable order, so without the sort the message could list the extensions
// differently from one run to the next. For example csv, gpx and fit become "CSV, FIT, GPX" in an
// English locale.
QString KesaWindowImport::importExtensionList(const QSet<QString>& extensions, const platform::Locale& locale)
{
    QStringList sorted(extensions.begin(), extensions.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return platform::compareStrings(a, b, 0, locale) < 0; });
    return platform::localizedUppercaseString(sorted.join(QStringLiteral(", ")), locale);
}

void KesaWindowImport::importDataFromFile()
{
    m_context.paneRequests->ensureDashboardClosed();
    // The list in the message comes from the same set the panel is given, so the text and the
    // choice on offer cannot drift apart.
    const QString list = importExtensionList(importFileExtensions(), platform::Locale::current());
    importFilesSheet(platform::localized(QStringLiteral("Import Activities")),
                     platform::format(platform::localized(QStringLiteral("UI:IMPORT:FILES:SHEET")), list),
                     platform::localized(QStringLiteral("Import")), importFileExtensions(), true, false);
}

void KesaWindowImport::integrateDataFromDocument()
{
    // Unlike the file import, this takes a single file and passes true for overrideExtensions, so
    // the set with "kesalog4" travels on to the sync manager together with the path.
    m_context.paneRequests->ensureDashboardClosed();
    importFilesSheet(
        platform::localized(QStringLiteral("UI-INTEGRATE-TITLE:Integrate")),
        platform::localized(QStringLiteral("UI-INTEGRATE-MESSAGE:Select a Kesalog file you would like to integrate.")),
        platform::localized(QStringLiteral("UI-INTEGRATE-BUTTON:Integrate")), {QStringLiteral("kesalog4")}, false,
        true);
}

// Returns while the panel is still open: open() does not wait for the user, and the choice arrives
// later through the accepted signal. Cancelling emits no such signal, so nothing is imported and
// the remembered folder stays.
QFileDialog* KesaWindowImport::importFilesSheet(const QString& title, const QString& message, const QString& button,
                                                const QSet<QString>& extensions, bool allowsMultiSelect,
                                                bool overrideExtensions)
{
    auto* panel = new KesaImportPanel(m_context.window(), title, message, button, extensions, allowsMultiSelect);
    const QString last = m_context.app->lastImportDirectory();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The remembered folder may have been deleted or its drive removed since, hence the test on
    // disk. When Documents is missing too, the panel keeps its own starting folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        panel->setDirectory(last);
    else if (!documents.isEmpty() && QFileInfo(documents).isDir())
        panel->setDirectory(documents);
    QObject::connect(panel, &QDialog::accepted, panel, [this, panel, extensions, overrideExtensions] {
        panel->hide();
        importPanelDidEnd(panel->chosenPaths(), extensions, overrideExtensions);
    });
    panel->open();
    return panel;
}

void KesaWindowImport::importPanelDidEnd(const QStringList& paths, const QSet<QString>& extensions,
                                         bool overrideExtensions)
{
    // One path naming the document's own file refuses the whole choice with a beep, the other
    // files included. An empty choice passes this check and then ends silently below.
    if (!checkImportURLs(paths)) {
        platform::systemBeep();
        return;
    }
    if (paths.isEmpty() || !m_context.syncManager) return;
    // Stored once the import is certain to be handed over, and taken from the first path alone.
    m_context.app->setLastImportDirectory(QFileInfo(paths.front()).absolutePath());
    m_context.syncManager->importFromURLs(paths,
                                          overrideExtensions ? std::optional<QSet<QString>>(extensions) : std::nullopt);
}

// Canonical paths, so that a link or a "../" path to the document's own file is refused as well.
bool KesaWindowImport::checkImportURLs(const QStringList& paths) const
{
    // A document without a file, such as one not yet saved, has no path of its own to protect, so
    // all choices pass.
    const auto* document = dynamic_cast<const platform::Document*>(m_context.document());
    if (!document || document->filePath().isEmpty()) return true;
    const QFileInfo own(document->filePath());
    // canonicalFilePath() is empty for a file that does not exist, and two missing files would
    // then compare as equal. The absolute path stands in for that case, here and for the chosen
    // files.
    const QString ownPath = own.exists() ? own.canonicalFilePath() : own.absoluteFilePath();
    for (const QString& path : paths) {
        const QFileInfo chosen(path);
        if ((chosen.exists() ? chosen.canonicalFilePath() : chosen.absoluteFilePath()) == ownPath) return false;
    }
    return true;
}

void KesaWindowImport::makeAndImportDemoActivities()
{
    // Silent, so a request while busy is dropped without a beep. Passing this check also means the
    // manager exists.
    if (refuseImportWhileBusy(true)) return;
    m_context.syncManager->importFromURLs(localPaths(KesaDemoFileCreator::demoFileURLs()), std::nullopt);
}

// The conditional picks one of the two lists and the URL is appended to it, so each URL lands in
// exactly one and keeps its relative order. The last suffix decides: "a.kesalog.gpx" is an
// activity file, and so is a name without a suffix.
KesaWindowImport::SplitURLs KesaWindowImport::splitFileURLs(const QList<QUrl>& urls)
{
    SplitURLs split;
    for (const QUrl& url : urls)
        (kDocumentExtensions.contains(QFileInfo(url.path()).suffix().toLower()) ? split.documents : split.files) << url;
    return split;
}

// Documents open also while a track is edited; files are refused then, and while the manager
// imports (starting another import would cut into the running one).
void KesaWindowImport::fileURLsDropped(const QList<QUrl>& urls)
{
    const SplitURLs split = splitFileURLs(urls);
    // The busy check runs only when there are activity files, so a drop of documents alone does
    // not get its beep.
    if (!split.files.isEmpty() && !refuseImportWhileBusy(false))
        m_context.syncManager->importFromURLs(localPaths(split.files), std::nullopt);
    else if (split.files.isEmpty() && m_context.settings->editingTrackData())
        platform::systemBeep();
    platform::DocumentController* documents = platform::DocumentController::sharedDocumentController();
    if (!documents) return;
    // The documents are opened independently; one that fails does not hold back the rest. The
    // callback captures the shared controller and the URL but not this object, so it may run after
    // the window has gone.
    for (const QUrl& url : split.documents)
        documents->openDocumentWithContentsOfPath(
            url.toLocalFile(), true,
            [documents, url](const platform::DocumentPtr&, bool, const platform::Error& error) {
                if (error.isSet()) {
                    // A cancelled opening arrives as an error too, but it was the user's own
                    // choice and is not presented.
                    if (error.code != platform::kUserCancelledError) documents->presentError(error, nullptr);
                    return;
                }
                platform::logText(QStringLiteral("Document %1 opened").arg(url.toString()));
            });
}

// Stricter than isImporting(): a manager that is running without importing is refused as well. A
// refused call returns before the callback is stored, so it cannot displace the one a current run
// still has to answer.
bool KesaWindowImport::importFiles(const QStringList& paths, std::function<void(int64_t added)> done)
{
    m_context.window();
    if (paths.isEmpty() || !m_context.syncManager || m_context.syncManager->isCurrentlyImporting() ||
        m_context.syncManager->isRunning())
        return false;
    // Stored before the import begins, so it is in place however early the finish notice comes.
    m_importDone = std::move(done);
    m_context.syncManager->importFromURLs(paths, std::nullopt);
    return true;
}
