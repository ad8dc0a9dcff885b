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
#include "src/app/window/KesaWindowController.h"
#include "src/core/export/KesaDemoFileCreator.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QSet<QString> kDocumentExtensions{QStringLiteral("kesalog4"), QStringLiteral("kesalog3"), QStringLiteral("kesalog")};

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toLocalFile();
    return paths;
}

} // namespace

bool KesaWindowController::refuseImportWhileBusy(bool silent)
{
    window();
    const bool busy = !m_syncManager || m_syncManager->isCurrentlyImporting() || m_documentPreferences->editingTrackData();
    if (busy && !silent) platform::systemBeep();
    return busy;
}

bool KesaWindowController::isImporting() const
{
    return m_syncManager && m_syncManager->isCurrentlyImporting();
}

void KesaWindowController::syncWithDevice()
{
    if (refuseImportWhileBusy(false)) return;
    ensureDashboardClosed();
    m_syncManager->syncUsingItemType(KesaSyncItemTypeLocalDevice);
}

void KesaWindowController::syncAll()
{
    if (refuseImportWhileBusy(false)) return;
    ensureDashboardClosed();
    m_syncManager->syncAll();
}

void KesaWindowController::syncUsingManager()
{
    if (refuseImportWhileBusy(false)) return;
    ensureDashboardClosed();
    m_syncManager->setSuppressUI(false);
    m_syncManager->syncUsingManager();
}

const QSet<QString>& KesaWindowController::importFileExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("tcx"),     QStringLiteral("gpx"),      QStringLiteral("xml"), QStringLiteral("log"),
        QStringLiteral("nmea"),    QStringLiteral("fitlog"),   QStringLiteral("sdf"), QStringLiteral("hrm"),
        QStringLiteral("fit"),     QStringLiteral("logbook"),  QStringLiteral("logbook3"), QStringLiteral("csv"),
        QStringLiteral("pwx"),     QStringLiteral("json")};
    return extensions;
}

QString KesaWindowController::importExtensionList(const QSet<QString>& extensions, const platform::Locale& locale)
{
    QStringList sorted(extensions.begin(), extensions.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return platform::compareStrings(a, b, 0, locale) < 0; });
    return platform::localizedUppercaseString(sorted.join(QStringLiteral(", ")), locale);
}

void KesaWindowController::importDataFromFile()
{
    ensureDashboardClosed();
    const QString list = importExtensionList(importFileExtensions(), platform::Locale::current());
    importFilesSheet(platform::localized(QStringLiteral("Import Activities")),
                     platform::format(platform::localized(QStringLiteral("UI:IMPORT:FILES:SHEET")), list),
                     platform::localized(QStringLiteral("Import")), importFileExtensions(), true, false);
}

void KesaWindowController::integrateDataFromDocument()
{
    ensureDashboardClosed();
    importFilesSheet(platform::localized(QStringLiteral("UI-INTEGRATE-TITLE:Integrate")),
                     platform::localized(QStringLiteral("UI-INTEGRATE-MESSAGE:Select a Kesalog file you would like to integrate.")),
                     platform::localized(QStringLiteral("UI-INTEGRATE-BUTTON:Integrate")), {QStringLiteral("kesalog4")}, false, true);
}

QFileDialog* KesaWindowController::importFilesSheet(const QString& title, const QString& message, const QString& button,
                                                    const QSet<QString>& extensions, bool allowsMultiSelect, bool overrideExtensions)
{
    auto* panel = new KesaImportPanel(window(), title, message, button, extensions, allowsMultiSelect);
    const QString last = m_appPreferences->lastImportDirectory();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!last.isEmpty() && QFileInfo(last).isDir()) panel->setDirectory(last);
    else if (!documents.isEmpty() && QFileInfo(documents).isDir()) panel->setDirectory(documents);
    QObject::connect(panel, &QDialog::accepted, panel, [this, panel, extensions, overrideExtensions] {
        panel->hide();
        importPanelDidEnd(panel->chosenPaths(), extensions, overrideExtensions);
    });
    panel->open();
    return panel;
}

void KesaWindowController::importPanelDidEnd(const QStringList& paths, const QSet<QString>& extensions, bool overrideExtensions)
{
    if (!checkImportURLs(paths)) {
        platform::systemBeep();
        return;
    }
    if (paths.isEmpty() || !m_syncManager) return;
    m_appPreferences->setLastImportDirectory(QFileInfo(paths.front()).absolutePath());
    m_syncManager->importFromURLs(paths, overrideExtensions ? std::optional<QSet<QString>>(extensions) : std::nullopt);
}

// Canonical paths, so that a link or a "../" path to the document's own file is refused as well.
bool KesaWindowController::checkImportURLs(const QStringList& paths) const
{
    const auto* document = dynamic_cast<const platform::Document*>(WindowController::document());
    if (!document || document->filePath().isEmpty()) return true;
    const QFileInfo own(document->filePath());
    const QString ownPath = own.exists() ? own.canonicalFilePath() : own.absoluteFilePath();
    for (const QString& path : paths) {
        const QFileInfo chosen(path);
        if ((chosen.exists() ? chosen.canonicalFilePath() : chosen.absoluteFilePath()) == ownPath) return false;
    }
    return true;
}

void KesaWindowController::makeAndImportDemoActivities()
{
    if (refuseImportWhileBusy(true)) return;
    m_syncManager->importFromURLs(localPaths(KesaDemoFileCreator::demoFileURLs()), std::nullopt);
}

KesaWindowController::SplitURLs KesaWindowController::splitFileURLs(const QList<QUrl>& urls)
{
    SplitURLs split;
    for (const QUrl& url : urls)
        (kDocumentExtensions.contains(QFileInfo(url.path()).suffix().toLower()) ? split.documents : split.files) << url;
    return split;
}

// Documents open also while a track is edited; files are refused then, and while the manager
// imports (starting another import would cut into the running one).
void KesaWindowController::fileURLsDropped(const QList<QUrl>& urls)
{
    const SplitURLs split = splitFileURLs(urls);
    if (!split.files.isEmpty() && !refuseImportWhileBusy(false)) m_syncManager->importFromURLs(localPaths(split.files), std::nullopt);
    else if (split.files.isEmpty() && m_documentPreferences->editingTrackData()) platform::systemBeep();
    platform::DocumentController* documents = platform::DocumentController::sharedDocumentController();
    if (!documents) return;
    for (const QUrl& url : split.documents)
        documents->openDocumentWithContentsOfPath(url.toLocalFile(), true, [documents, url](const platform::DocumentPtr&, bool, const platform::Error& error) {
            if (error.isSet()) {
                if (error.code != platform::kUserCancelledError) documents->presentError(error, nullptr);
                return;
            }
            platform::logText(QStringLiteral("Document %1 opened").arg(url.toString()));
        });
}

bool KesaWindowController::importFiles(const QStringList& paths, std::function<void(int64_t added)> done)
{
    window();
    if (paths.isEmpty() || !m_syncManager || m_syncManager->isCurrentlyImporting() || m_syncManager->isRunning()) return false;
    m_importDone = std::move(done);
    m_syncManager->importFromURLs(paths, std::nullopt);
    return true;
}

