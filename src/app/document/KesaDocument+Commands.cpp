// The document's commands: revealing its file, the export panel, the athlete's picture, the
// auxiliary windows (training summary, athlete log, equipment), the sheets (new activity,
// publishing settings and run, duplicate) and joining or merging the selected activities.
#include "BRFramework/BRImages.h"
#include "platform/appkit/FilePanels.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaExportPanel.h"
#include "src/app/document/KesaFileReveal.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/core/export/KesaTrackExport.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/store/KesaDataDerivedActivities.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/commands/KesaExportFormatMenu.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QImageReader>

namespace {

// Image files Qt can read, as the open panel's filter.
QString imageFileFilter()
{
    QStringList patterns;
    // With PNG and JPEG readers this gives "Select Athlete Image (*.png *.jpg)"; the dialog takes
    // its patterns from the part in parentheses. The formats come from Qt's image plugins, so the
    // list can differ between installations.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return platform::localized(QStringLiteral("Select Athlete Image")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

} // namespace

// ---- reveal -----------------------------------------------------------------------------------

void KesaDocument::showInFinder()
{
    // An untitled document has no file to reveal. commandEnabled disables the command for the same
    // case; this check covers direct calls.
    if (filePath().isEmpty()) return;
    revealFileInFileManager(filePath());
}

// ---- export -------------------------------------------------------------------------------------

KesaExportPanel* KesaDocument::exportPanel() const { return m_exportPanel; }

// Runs in two halves: this one opens the panel and returns, and exportPanelDidEnd writes the file
// once the panel has finished. In between, format changes go through the preferences, which is
// where the second half reads them.
void KesaDocument::exportActivity()
{
    // One panel at a time, and none without a main window to attach it to.
    if (m_exportPanel || !m_controller) return;
    auto* panel = new KesaExportPanel(m_controller->window(), AppPreferences::sharedPreferences().exportFormatSelectionIndex());
    m_exportPanel = panel;
    panel->setFormatChanged([this](int index) { exportDataPanelSelectedFormatChanged(index); });
    // A cancelled panel is reported as an empty path, which exportPanelDidEnd takes as nothing to
    // do. The panel is also the connection's context, so the lambda's pointer to it cannot be used
    // after it is gone.
    QObject::connect(panel, &QDialog::finished, panel, [this, panel](int result) {
        const bool accepted = result == QDialog::Accepted;
        exportPanelDidEnd(accepted ? panel->chosenPath() : QString(), panel->allCheckbox()->isChecked());
    });
    panel->open();
}

// Stores the choice at once, even if the panel is cancelled later, so the next panel opens with
// it.
void KesaDocument::exportDataPanelSelectedFormatChanged(int index)
{
    AppPreferences::sharedPreferences().setExportFormatSelectionIndex(index);
    // The panel itself reports its changes here. Setting the index back only when it differs keeps
    // the two from calling each other in a circle.
    if (m_exportPanel && m_exportPanel->formatIndex() != index) m_exportPanel->setFormatIndex(index);
}

// Exports either the whole listed collection or just the selection, depending on the panel's
// checkbox. Success is silent; a failure is logged and then shown in an alert.
void KesaDocument::exportPanelDidEnd(const QString& path, bool all)
{
    // The controller is checked again because the panel ran without blocking, and the state seen
    // when it opened need not hold any more.
    if (path.isEmpty() || !m_controller) return;
    // The format is read from the preferences, not from the panel: the panel opened with this
    // index and exportDataPanelSelectedFormatChanged has kept it current since.
    const int64_t index = AppPreferences::sharedPreferences().exportFormatSelectionIndex();
    const std::vector<ActivityPtr> activities = all ? m_controller->browsing().currentActivityCollection()
                                                    : m_controller->browsing().currentActivitySelection();
    // The path written can differ from the one chosen, as the extension is made to fit the format.
    // The log line and the alert therefore name target, not path.
    const QString target = KesaExportFormatMenu::pathWithExtension(path, index);
    platform::Error error;
    if (exportActivities(*m_kesaData, activities, target, KesaExportFormatMenu::formatForIndex(index), &error)) return;
    BR_LOG("Export: %s could not be written: %s", qPrintable(target), qPrintable(error.description()));
    // A further failure while an alert is still up is only logged, so alerts do not pile up on the
    // window.
    if (m_exportAlert) return;
    auto* alert = new QMessageBox(windowForSheet());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The informative text contains a file name and an error description. As plain text,
    // characters such as < and & in them are shown as they are and not read as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("The activities could not be exported."));
    alert->setInformativeText(QStringLiteral("The file \"%1\" could not be written (%2). Choose a folder you may write to, "
                                             "or make room on the disk, and try again.")
                                  .arg(QFileInfo(target).fileName(), error.description()));
    alert->setStandardButtons(QMessageBox::Ok);
    m_exportAlert = alert;
    alert->open();
}

// ---- athlete picture ----------------------------------------------------------------------------

void KesaDocument::selectAthletePictureFile()
{
    if (m_pictureFilePanel || !m_controller) return;
    auto* panel = new QFileDialog(m_controller->window(), platform::localized(QStringLiteral("Select Athlete Image")));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    platform::fitFileDialog(*panel);
    panel->setNameFilter(imageFileFilter());
    m_pictureFilePanel = panel;
    // filesSelected is emitted only when the dialog is accepted, so cancelling leaves the
    // athlete's picture alone. ExistingFile mode limits the choice to a single file, hence
    // first().
    QObject::connect(panel, &QFileDialog::filesSelected, panel, [this](const QStringList& files) {
        if (!files.isEmpty()) setAthletePictureFromFile(files.first());
    });
    panel->open();
}

// Answers false, with the old picture kept, when the file does not give an image or the document
// has no athlete.
bool KesaDocument::setAthletePictureFromFile(const QString& path)
{
    const QImage image = imageWithContentsOfFile(path);
    if (image.isNull() || !m_kesaData->athlete()) return false;
    m_kesaData->athlete()->setPicture(image);
    return true;
}

void KesaDocument::setAthletePictureToUserPicture()
{
    // The system source is made on first use and kept. A source already in place is used instead,
    // so this must not overwrite it.
    if (!m_userPictures) m_userPictures = AthleteUserPictureSource::system();
    const QImage image = m_userPictures->userPicture();
    if (image.isNull() || !m_kesaData->athlete()) return;
    m_kesaData->athlete()->setPicture(image);
}

// ---- auxiliary windows ----------------------------------------------------------------------------

KesaSummaryWindowController* KesaDocument::summaryWindowController() const
{
    // The window controllers are searched by class and no separate pointer is kept, so there is
    // none to clear when the window goes. Null means no summary window exists.
    return findWindowControllerWithClass<KesaSummaryWindowController>();
}

// Reuses the document's summary window if there is one, otherwise makes it and hands it to the
// document. Both ways end with current titles and the window shown.
KesaSummaryWindowController* KesaDocument::showTrainingSummary()
{
    KesaSummaryWindowController* summary = summaryWindowController();
    if (!summary) {
        auto made = std::make_unique<KesaSummaryWindowController>(m_kesaData, m_kesaData->preferences());
        // Ownership moves to the document with addWindowController below; this plain pointer is
        // for use after made has been emptied.
        summary = made.get();
        // Files dropped on the summary are imported by the main window.
        std::weak_ptr<platform::Document> weak = weak_from_this();
        // The document holds the controller and the controller holds this handler. A strong
        // pointer here would close that circle and keep both alive, so the handler locks a weak
        // one for each drop.
        summary->setDroppedFilesHandler([weak](const QList<QUrl>& urls) {
            auto self = std::static_pointer_cast<KesaDocument>(weak.lock());
            if (self && self->m_controller) self->m_controller->importer().fileURLsDropped(urls);
        });
        addWindowController(std::move(made));
        updateWindowControllerFrameNames();
    }
    updateAuxiliaryWindowTitles();
    summary->showWindow();
    return summary;
}

// Shows the summary window first and switches it to the athlete log after kAthleteLogDelay, not in
// the same call.
void KesaDocument::showKesaAthleteLog()
{
    KesaSummaryWindowController* summary = showTrainingSummary();
    if (!summary) return;
    std::weak_ptr<platform::Document> weak = weak_from_this();
    // A switch still pending from an earlier call is dropped, so two quick calls lead to one
    // switch, timed from the later call.
    m_athleteLogSwitch.cancel();
    // The window may be closed during the delay, which would leave summary dangling. It is
    // therefore compared with the current controller before it is used.
    m_athleteLogSwitch = platform::MainQueue::after(kAthleteLogDelay, [weak, summary] {
        auto self = std::static_pointer_cast<KesaDocument>(weak.lock());
        // Only while that window is still the document's summary window.
        if (self && self->summaryWindowController() == summary) summary->showAthleteLog();
    });
}

KesaEquipmentWindowController* KesaDocument::equipmentController() const
{
    return findWindowControllerWithClass<KesaEquipmentWindowController>();
}

// initiallySelectedEquipment counts only when the window is made here; a window that already
// exists is shown with its selection untouched. Callers who need a certain item selected go
// through displayEquipmentWithId.
KesaEquipmentWindowController* KesaDocument::showKesaEquipment(bool addNewEquipment, const QStringList& initiallySelectedEquipment)
{
    KesaEquipmentWindowController* equipment = equipmentController();
    if (!equipment) {
        auto made = std::make_unique<KesaEquipmentWindowController>(m_kesaData, m_kesaData->preferences(), initiallySelectedEquipment);
        equipment = made.get();
        addWindowController(std::move(made));
        updateWindowControllerFrameNames();
    }
    equipment->showWindow();
    updateAuxiliaryWindowTitles();
    if (addNewEquipment) equipment->addNewEquipment();
    return equipment;
}

void KesaDocument::displayEquipmentWithId(const QString& equipmentId)
{
    // An open window ignores an initial selection, so it is told directly which item to present.
    // Without a window, the id is passed as the initial selection of a new one.
    if (KesaEquipmentWindowController* equipment = equipmentController()) {
        equipment->showWindow();
        equipment->presentEquipmentWithId(equipmentId);
        return;
    }
    showKesaEquipment(false, {equipmentId});
}

// ---- sheets ---------------------------------------------------------------------------------------

template <class Sheet>
void KesaDocument::releaseSheetLater(std::unique_ptr<Sheet>& sheet)
{
    // The sheet is still on the stack of its own end: it goes on the next turn.
    std::shared_ptr<Sheet> closing(sheet.release());
    // From here until it is destroyed, the sheet can no longer call back into the document. The
    // member is already empty after release(), so a new sheet may open straight away.
    closing->setDelegate(nullptr);
    // The empty task does nothing but hold a reference: the sheet is destroyed when the queue lets
    // go of the task, after the current call has unwound.
    platform::MainQueue::post([closing] {});
}

void KesaDocument::showNewActivityWindow()
{
    // The member doubles as the "sheet is up" flag: it is set here and emptied in
    // newActivitySheetDidClose. The other sheets below follow the same pattern.
    if (m_newActivitySheet || !m_controller || !m_controller->window()) return;
    m_newActivitySheet = std::make_unique<NewActivitySheetController>(this, *m_kesaData);
    // Set before the sheet is shown, because the close report is what empties the member. If it
    // were missed, the guard above would refuse each later call.
    m_newActivitySheet->setDelegate(static_cast<NewActivitySheetControllerDelegate*>(this));
    m_newActivitySheet->displaySheetForWindow(*m_controller->window());
}

void KesaDocument::newActivitySheetDidClose(NewActivitySheetController& sheet)
{
    // A report from a sheet that is not the current one is ignored. That includes a second report
    // from the same sheet, as the member is null by then.
    if (&sheet == m_newActivitySheet.get()) releaseSheetLater(m_newActivitySheet);
}

// First of two publishing steps: this sheet edits the settings, and a return code of 1 from it
// leads on to the generator sheet, which does the run.
void KesaDocument::showPublishingDataSheet()
{
    if (m_publishingDataSheet || !m_controller || !m_controller->window()) return;
    m_publishingDataSheet = std::make_unique<KesaPublishingDataSheetController>(
        this, m_kesaData->preferences()->publishingPreferences(), m_controller->browsing().currentActivity(),
        m_controller->browsing().currentActivityCollection());
    m_publishingDataSheet->setDelegate(static_cast<KesaPublishingDataSheetControllerDelegate*>(this));
    m_publishingDataSheet->displaySheetForWindow(*m_controller->window());
}

void KesaDocument::publishingDataSheetDidClose(KesaPublishingDataSheetController& sheet)
{
    if (&sheet != m_publishingDataSheet.get()) return;
    // The generator sheet is set up while the settings sheet still exists; each has its own
    // member, so the guard in showPublishingGeneratorSheet does not see the closing one.
    if (sheet.returnCode() == 1) showPublishingGeneratorSheet();
    releaseSheetLater(m_publishingDataSheet);
}

// With 40 activities listed and 3 selected, this gives the 3, or all 40 if publishAll is set.
// Without a current activity it gives the listed ones too, so the run does not depend on a
// selection. Missing publishing preferences count as publishAll being off.
std::vector<ActivityPtr> KesaDocument::activitiesToPublish() const
{
    if (!m_controller) return {};
    const auto& publishing = m_kesaData->preferences()->publishingPreferences();
    if ((publishing && publishing->publishAll()) || !m_controller->browsing().currentActivity())
        return m_controller->browsing().currentActivityCollection();
    return m_controller->browsing().currentActivitySelection();
}

void KesaDocument::showPublishingGeneratorSheet()
{
    if (m_publishingGeneratorSheet || !m_controller || !m_controller->window()) return;
    // The activities are worked out at this point, after the settings sheet has ended, so a
    // publishAll changed there is already taken into account.
    m_publishingGeneratorSheet = std::make_unique<KesaPublishingGeneratorSheetController>(
        this, m_kesaData->preferences(), activitiesToPublish(), m_kesaData->athlete(), m_kesaData->activityTypes(),
        m_kesaData->segments());
    m_publishingGeneratorSheet->setPreferences(m_kesaData->preferences());
    m_publishingGeneratorSheet->setDelegate(static_cast<KesaPublishingGeneratorSheetControllerDelegate*>(this));
    m_publishingGeneratorSheet->displaySheetForWindow(*m_controller->window());
}

void KesaDocument::publishingGeneratorSheetDidClose(KesaPublishingGeneratorSheetController& sheet)
{
    if (&sheet == m_publishingGeneratorSheet.get()) releaseSheetLater(m_publishingGeneratorSheet);
}

void KesaDocument::duplicateActivity()
{
    if (m_duplicateSheet || !m_controller || !m_controller->window()) return;
    const ActivityPtr activity = m_controller->browsing().currentActivity();
    // The sheet is built from an activity, so without a current one there is nothing to open.
    if (!activity) return;
    m_duplicateSheet = std::make_unique<DuplicateActivitySheetController>(this, *activity);
    m_duplicateSheet->setDelegate(static_cast<DuplicateActivitySheetControllerDelegate*>(this));
    m_duplicateSheet->displaySheetForWindow(*m_controller->window());
}

void KesaDocument::duplicateActivitySheetDidClose(DuplicateActivitySheetController& sheet, std::optional<platform::Date> newDate)
{
    if (&sheet != m_duplicateSheet.get()) return;
    const ActivityPtr activity = m_controller ? m_controller->browsing().currentActivity() : nullptr;
    // An empty newDate means the sheet ended without a date to use; no activity is made then, but
    // the sheet is still released below.
    if (newDate && activity) KesaDataDerivedActivities(*m_kesaData).createActivityByDuplicatingActivity(*activity, *newDate);
    releaseSheetLater(m_duplicateSheet);
}

// ---- selection ------------------------------------------------------------------------------------

void KesaDocument::selectActivity(const ActivityPtr& activity)
{
    // Replaces the whole selection with this one activity; a null activity leaves the selection as
    // it was.
    if (m_controller && activity) m_controller->browsing().setCurrentActivitySelection({activity});
}

void KesaDocument::joinSelectedActivities() { combineSelectedActivities(true); }

void KesaDocument::mergeSelectedActivities() { combineSelectedActivities(false); }

// Joining and merging share everything but the call that makes the new activity: the check for at
// least two, and the delayed selection of the result.
void KesaDocument::combineSelectedActivities(bool join)
{
    const std::vector<ActivityPtr> selection =
        m_controller ? m_controller->browsing().currentActivitySelection() : std::vector<ActivityPtr>{};
    // No controller gives an empty selection, so that case beeps as well. The menu command is
    // already disabled below two; the beep answers other callers.
    if (selection.size() < 2) {
        platform::systemBeep();
        return;
    }
    KesaDataDerivedActivities derived(*m_kesaData);
    const ActivityPtr made = join ? derived.createActivityByJoiningActivities(selection)
                                  : derived.createActivityByMergingActivities(selection);
    // Nothing was made, so the present selection stays.
    if (!made) return;
    // The browser lists the new activity once the activity list has updated.
    std::weak_ptr<platform::Document> weak = weak_from_this();
    // If a second activity is made before the delay is over, only the later one gets selected.
    m_selectNewActivity.cancel();
    // The task holds the new activity itself but the document only weakly: a document closed in
    // the meantime is not kept alive for the sake of a selection.
    m_selectNewActivity = platform::MainQueue::after(kSelectNewActivityDelay, [weak, made] {
        if (auto self = std::static_pointer_cast<KesaDocument>(weak.lock())) self->selectActivity(made);
    });
}

// ---- the responder chain ----------------------------------------------------------------------------

void KesaDocument::addDocumentCommands()
{
    // Ties a name to its action and to commandEnabled, which is asked by that same name. The
    // lambdas copy run and command because they outlive this call. A name that commandEnabled does
    // not list is enabled at all times, so a new command with conditions needs an entry there too.
    const auto add = [this](const char* name, std::function<void()> run) {
        const QString command = QString::fromLatin1(name);
        addCommand(command, [run](const platform::Command&) { run(); },
                   [this, command](platform::CommandValidation&) { return commandEnabled(command); });
    };
    add("showInFinder", [this] { showInFinder(); });
    add("exportActivity", [this] { exportActivity(); });
    add("selectAthletePictureFile", [this] { selectAthletePictureFile(); });
    add("setAthletePictureToUserPicture", [this] { setAthletePictureToUserPicture(); });
    add("showTrainingSummary", [this] { showTrainingSummary(); });
    // Does the same as showTrainingSummary: a window already open is shown again, not closed.
    add("toggleKesaSummary", [this] { showTrainingSummary(); });
    add("showKesaAthleteLog", [this] { showKesaAthleteLog(); });
    add("toggleKesaEquipment", [this] { showKesaEquipment(false, {}); });
    add("showKesaEquipmentAndOpenNewEquipmentSheet", [this] { showKesaEquipment(true, {}); });
    add("showNewActivityWindow", [this] { showNewActivityWindow(); });
    add("showPublishingDataSheet", [this] { showPublishingDataSheet(); });
    add("duplicateActivity", [this] { duplicateActivity(); });
    add("joinSelectedActivities", [this] { joinSelectedActivities(); });
    add("mergeSelectedActivities", [this] { mergeSelectedActivities(); });
}

bool KesaDocument::commandEnabled(const QString& command) const
{
    // Answered before the window's state is read, since it depends on the file alone and holds for
    // older types and over the dashboard too.
    if (command == QLatin1String("showInFinder")) return !filePath().isEmpty();
    const KesaWindowCommands::State s = m_controller ? m_controller->commands().state() : KesaWindowCommands::State{};
    // Commands that make or write activities: not over the dashboard, not for a document of an
    // older type (an untitled document, of no type yet, is a current one).
    const bool older = fileType() == KesaDocumentTypes::olderPackage || fileType() == KesaDocumentTypes::flat;
    const bool open = !s.dashboard && !older;
    // Beyond the general conditions, the window's own command table must have export enabled, and
    // without a controller there is no table to ask.
    if (command == QLatin1String("exportActivity"))
        return m_controller && m_controller->commands().appearance(command).enabled && open;
    if (command == QLatin1String("duplicateActivity")) return s.hasCurrentActivity && open && !s.editing;
    // Publishing does not look at editing, unlike its neighbours. With two activities selected
    // during an edit, publishing stays enabled while duplicate, join and merge are off.
    if (command == QLatin1String("showPublishingDataSheet")) return s.selectionCount >= 1 && open;
    if (command == QLatin1String("joinSelectedActivities") || command == QLatin1String("mergeSelectedActivities"))
        return s.selectionCount >= 2 && open && !s.editing;
    if (command == QLatin1String("showNewActivityWindow")) return open && !s.editing;
    // The rest, such as the auxiliary windows and the athlete's picture, do not depend on the
    // selection or the document's type.
    return true;
}
