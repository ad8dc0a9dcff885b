#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/appkit/Document.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Geometry.h"
#include "src/app/sheets/NetworkProgressSheetController.h"
#include "src/app/panes/KesaPublishingDataSheetController.h"
#include "src/app/panes/KesaPublishingGeneratorSheetController.h"
#include "src/app/views/NewObjectSheetController.h"
#include "src/core/peer/KesaNetworkDelegate.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <memory>

class KesaData;
class KesaPrintView;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class KesaDataPackageLock;
class KesaDataPackageSave;
class KesaDocumentPreferences;
class KesaDocumentUpgradeWindowController;
class KesaEquipmentWindowController;
class KesaSummaryWindowController;
class KesaExportPanel;
class KesaWindowController;
class AthleteUserPictureSource;
class Activity;
class QFileDialog;

// The document types the program knows. Only the current package is ever written.
namespace KesaDocumentTypes {
inline const QString current = QStringLiteral("com.brightmere.kesalog4.document"); // "kesalog4" package
inline const QString olderPackage = QStringLiteral("com.brightmere.kesalog3.document"); // "kesalog3" package
inline const QString flat = QStringLiteral("com.oakhollow.kesalog");                  // "kesalog" keyed archive
} // namespace KesaDocumentTypes

// Posted (sender: the document) about a second after the main window was made, with the document's
// id under the key below; the application delegate shows pending equipment reminders on it.
inline const QString kKesaDocumentWindowContollerDidFinishSetupNotificationName =
    QStringLiteral("kKesaDocumentWindowContollerDidFinishSetupNotificationName");
inline const QString kKesaDocumentWindowContollerDidFinishSetupNotificationDocumentIdKey =
    QStringLiteral("kKesaDocumentWindowContollerDidFinishSetupNotificationDocumentIdKey");
// The error of opening a package that another program holds open for writing (its advisory lock):
// the document controller offers to open it read-only.
inline const QString kKesaDocumentErrorDomain = QStringLiteral("KesaDocumentErrorDomain");
inline constexpr long long kKesaDocumentOpenElsewhereError = 1;
// The upgrade's parameters handed to the background step.
inline const QString kKesaDocumentUpgradeInfoFromVersionKey = QStringLiteral("kKesaDocumentUpgradeInfoFromVersionKey");
inline const QString kKesaDocumentUpgradeInfoOptionsKey = QStringLiteral("kKesaDocumentUpgradeInfoOptionsKey");

// One open training log: its KesaData, read from the current package, the older package or the
// flat archive; saved only as the current package; its main window (or, for an older document,
// the upgrade window, and after the upgrade the main window of the now untitled document).
//
// Reading: the current package through the store's package reader, which remembers the package so
// that saves update it in place; an older package as a tree (nothing on disk is touched); a flat
// archive by its keys "data20", "data", "kesaData" (the first found) and "documentPreferences".
// Either way a document that opens with unreadable activities reports them once its window shows.
//
// Saving: Save and a Save As to the package's own place update the package in place (only what
// changed, KesaDataPackage::prepareSave / KesaDataPackageSave::write / completeSave); a Save As elsewhere
// writes a new package there, which later saves update in place; a Save To writes the tree with this
// save's changes to the copy's place and gives the changes back, so that the document's own package
// still gets them. The store's part is taken on the main thread; the files are written on the saving
// thread. A save to the place of another open document is refused: one package, one writer.
//
// One writer: a current package is opened for writing under its advisory lock
// (KesaDataPackageLock), held until the document closes and moved to the place a Save As wrote;
// one that another program holds fails to open with kKesaDocumentOpenElsewhereError, and a save
// over it is refused. A document opened read-only (asked for, or a package that cannot be written
// here) writes nothing to its package: a Save becomes a Save As, and its window says it is
// read-only, and when a save of the package was not finished, that the document is shown as that
// save left it.
//
// Closing: refused while the background processor is busy; the "preferences" part is written into
// the package (atomically) at close, except for an edited, untitled or older document, one not read
// from a package, or when it was written already. "Edited" is checked at the close itself too: the
// answer Don't Save comes after the close check has returned, and then nothing is written.
//
// Peer exchange: the document is the delegate of the network it is bound to (the document controller
// binds it, KesaNetwork): it asks the user about a pairing request in an alert on its window (the
// name the peer claims beside the connection's own address), shows the progress sheet while the
// exchange runs and saves in place when asked, reporting whether the save succeeded (an untitled or
// read-only document answers false). It clears itself from the network when it goes.
//
// Main thread, except readFromPath (the reading thread, before anyone else sees the document) and
// the upgrade's background step.
class KesaDocument : public platform::Document,
                     public BaseSheetDocument,
                     public KesaNetworkDelegate,
                     public NetworkProgressSheetControllerDelegate,
                     public NewActivitySheetControllerDelegate,
                     public DuplicateActivitySheetControllerDelegate,
                     public KesaPublishingDataSheetControllerDelegate,
                     public KesaPublishingGeneratorSheetControllerDelegate {
public:
    KesaDocument();
    ~KesaDocument() override;

    // --- Data ---
    const std::shared_ptr<KesaData>& kesaData() const { return m_kesaData; }
    // Replaces the data; the new one gets this document's undo manager.
    void setKesaData(std::shared_ptr<KesaData> data);
    KesaDocumentPreferences* documentPreferences() const;
    bool documentNeedsUpgrade() const { return m_documentNeedsUpgrade; }
    int64_t currentDocumentDataVersion() const { return m_currentDocumentDataVersion; }
    bool isCurrentFileType() const { return fileType() == KesaDocumentTypes::current; }
    // False while the data reads parts and tracks from its package on demand.
    bool isEntireFileLoaded() const;
    // Set before reading: the package is opened read-only (nothing of it is written or locked).
    void setOpensReadOnly(bool readOnly) { m_opensReadOnly = readOnly; }
    // Whether nothing is written to the document's package (opened read-only, or it cannot be written).
    bool isReadOnly() const;
    // What the window says of a read-only document (empty when it is not read-only).
    QString readOnlyNotice() const;

    // --- Reading ---
    bool initializeUntitledDocument(platform::Error* error) override;
    bool canConcurrentlyReadDocumentsOfType(const QString&) const override { return true; }
    bool readFromPath(const QString& path, const QString& type, platform::Error* error) override;
    // The flat archive's bytes.
    bool readFromData(const QByteArray& data, const QString& type, platform::Error* error);

    // --- Saving ---
    Writer prepareWrite(const QString& path, const QString& type, platform::SaveOperation operation,
                        platform::Error* error) override;
    void didWrite(const QString& path, platform::SaveOperation operation, bool success) override;
    // A save that has not ended this long after it began shows the status strip's ring until it ends.
    static constexpr double kSaveProgressDelay = 0.5;
    QStringList writableTypesForSaveOperation(platform::SaveOperation operation) const override;
    // A document of a type that is not written (older forms) is saved with a Save As.
    void saveDocument(SaveCompletion completion = {}) override;
    void saveDocumentAs(SaveCompletion completion = {}) override;
    void setFilePath(const QString& path) override;

    // --- Closing ---
    bool documentCanClose() const;
    void canCloseDocument(std::function<void(bool shouldClose)> answer) override;
    void close() override;
    bool canSkipSavingPreferencesOnClose() const { return m_canSkipSavingPreferencesOnClose; }

    // --- Windows ---
    void makeWindowControllers() override;
    void makeKesaWindowController();
    void removeWindowController(platform::WindowController* controller) override;
    KesaWindowController* controller() const { return m_controller; }
    KesaDocumentUpgradeWindowController* upgradeWindowController() const { return m_upgradeWindowController; }
    // "<file URL, ending in a slash>:main" (or ":summary", ":equipment"); empty for an untitled
    // document or another kind of window.
    static QString frameNameForWindowController(const platform::WindowController& controller, const QString& path);
    void updateWindowControllerFrameNames();
    // The training summary's and the equipment window's titles name the document ("Mara — Equipment");
    // set when they are shown and again when the document gets a new name.
    void updateAuxiliaryWindowTitles();

    // --- Upgrade of an older document ---
    void startUpgrade();
    void cancelUpgrade();
    // The options bits of the upgrade from the application settings.
    static int64_t upgradeOptions();

    // --- Printing (KesaDocument+Printing.cpp) ---
    // One page: the main window's current activity, its map over its chart, or without one a map
    // of the activities the window lists (KesaPrintView). The print command ("printDocument")
    // shows Qt's print dialog on the document's window (window-modal: its printers, Print to File
    // and the number of copies; no page range, current page or selection) when showPrintPanel is
    // set, else prints to the default printer; the preview command ("printPreview") shows the page
    // in Qt's preview dialog. The pictures are made at 300 pixels per inch under a busy cursor; the
    // map waits for its tiles no longer than the map settings' synchronousTileDeadline and keeps
    // placeholders for those that did not come. A page that could not be printed is said in an
    // alert on the window; success says nothing.
    void printDocument(bool showPrintPanel);
    void printPreview();
    // Full page, no margins, high resolution (the page is the whole sheet, scaled to fit it).
    static void preparePrinter(QPrinter& printer);
    // Copies only (and Print to File): no page range, current page, selection or collation.
    static void preparePrintDialog(QPrintDialog& dialog);
    // The page in points: the printer's page rectangle without margins.
    static platform::Rect printablePageRect(const QPrinter& printer);
    // The page for pageRect from the window's current activity or listed activities.
    KesaPrintView printViewForPage(const platform::Rect& pageRect) const;
    // Draws the view onto the printer's page, scaled to fill it; false when the printer could not
    // be drawn on or reported an error.
    static bool drawPrintView(const KesaPrintView& view, QPrinter& printer);
    // Makes the page for the printer and prints it; the end callback follows.
    bool printWithPrinter(QPrinter& printer);
    // The end of a print: nothing on success, an alert on the window otherwise.
    void documentDidRunModalPrintOperation(bool success);
    QPrintDialog* printDialog() const;
    QPrintPreviewDialog* printPreviewDialog() const;
    QMessageBox* printAlert() const { return m_printAlert; }

    // --- Peer exchange (KesaDocument+Network.cpp) ---
    // The network this document is bound to (set by the document controller); cleared from it when
    // the document goes.
    void setNetwork(KesaNetwork* network) { m_network = network; }
    // Shows the progress sheet on the window unless one is shown.
    void showNetworkProgressSheetWithPeerInfo(KesaNetwork& network, const platform::ValueDictionary& peerInfo, const QString& address);
    void networkProgressSheetDidClose(NetworkProgressSheetController& controller) override;
    NetworkProgressSheetController* networkProgressSheet() const { return m_progressSheet.get(); }
    QMessageBox* pairingAlert() const { return m_pairingAlert; }
    // Set while the pairing question is up; cleared when the connection closed first, and then the
    // question's end answers nothing.
    bool shouldHandleNetwork() const { return m_shouldHandleNetwork; }
    // The pairing question's responses, in the order of its buttons: Accept, Always Accept (the peer
    // gets a passcode and is let in unasked from now on), Deny Pairing (also Escape and any close).
    static constexpr int kPairingAcceptResponse = 1000;
    static constexpr int kPairingAlwaysAcceptResponse = 1001;
    static constexpr int kPairingDenyResponse = 1002;

    void networkPerformPairingWith(KesaNetwork& network, const platform::ValueDictionary& peerInfo, const QString& hostText,
                                   const QHostAddress& address) override;
    void networkAcceptedPairingRequestWith(KesaNetwork& network, const platform::ValueDictionary& peerInfo,
                                           const QString& hostText, const QHostAddress& address) override;
    void networkWillDownloadNextItem(KesaNetwork&, const QString& description, int64_t index, int64_t total) override;
    void networkDidDownloadItemWithIndex(KesaNetwork&, int64_t index, int64_t total) override;
    void networkPeerRequestedItem(KesaNetwork&, const QString& description, int64_t index, int64_t total) override;
    void networkDidCloseConnection(KesaNetwork&, platform::PeerConnection&) override;
    void networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool saved)> handler) override;

    // --- Commands of the document (KesaDocument+Commands.cpp) ---
    // Menu items, the toolbar and the window controller send these to the document. Each sheet
    // exists at most once (a second request while it shows is ignored) and is released on the turn
    // after its end; the auxiliary windows join the document's window controllers and come to the
    // front when asked for again.
    //
    // Reveals the document's file in the file manager (org.freedesktop.FileManager1.ShowItems over
    // D-Bus, else its folder opened); nothing for an untitled document.
    void showInFinder();
    // The export panel (KesaExportPanel) on the main window; nothing while one shows or without a
    // window. Choosing a format stores its index in exportFormatSelectionIndex at once.
    void exportActivity();
    KesaExportPanel* exportPanel() const;
    void exportDataPanelSelectedFormatChanged(int index);
    // The panel's end: with a path (confirmed), the stored format's file of the window's listed
    // activities (all) or of its selection is written atomically; a failed write is said in an
    // alert on the window and leaves no file. An empty path (cancelled) does nothing.
    void exportPanelDidEnd(const QString& path, bool all);
    QMessageBox* exportAlert() const { return m_exportAlert; }
    // The athlete's picture from an image file (an open panel on the window; read through the
    // pixel cap) or from the desktop account's picture; an unreadable file or no picture changes
    // nothing. setAthletePictureFromFile answers whether the picture changed.
    void selectAthletePictureFile();
    bool setAthletePictureFromFile(const QString& path);
    void setAthletePictureToUserPicture();
    // Where the account's picture comes from (tests give their own; null: the system's).
    void setUserPictureSource(std::shared_ptr<AthleteUserPictureSource> source) { m_userPictures = std::move(source); }
    // The first window controller of the document that is a T, or null.
    template <class T>
    T* findWindowControllerWithClass() const
    {
        for (platform::WindowController* controller : windowControllers())
            if (auto* found = dynamic_cast<T*>(controller)) return found;
        return nullptr;
    }
    // The training summary window: made and added the first time, then brought forward (its title
    // names the document, files dropped on it are imported by the main window); the athlete log
    // switches the summary window to its log table 0.75 s after showing it.
    static constexpr double kAthleteLogDelay = 0.75;
    KesaSummaryWindowController* showTrainingSummary();
    KesaSummaryWindowController* summaryWindowController() const;
    void showKesaAthleteLog();
    // The equipment window: found or made (with the ids preselected when made here), brought to the
    // front; addNewEquipment opens its new-equipment sheet.
    KesaEquipmentWindowController* equipmentController() const;
    KesaEquipmentWindowController* showKesaEquipment(bool addNewEquipment, const QStringList& initiallySelectedEquipment);
    // Shows one equipment item (a clicked maintenance reminder, a menu): selects it in the open
    // equipment window, else opens the window with it selected.
    void displayEquipmentWithId(const QString& equipmentId);
    // The sheets.
    void showNewActivityWindow();
    void showPublishingDataSheet();
    // The activities published: the listed ones when the settings publish all or there is no
    // current activity, else the selection.
    std::vector<std::shared_ptr<Activity>> activitiesToPublish() const;
    void showPublishingGeneratorSheet();
    void duplicateActivity();
    NewActivitySheetController* newActivitySheetController() const { return m_newActivitySheet.get(); }
    KesaPublishingDataSheetController* publishingDataSheetController() const { return m_publishingDataSheet.get(); }
    KesaPublishingGeneratorSheetController* publishingGeneratorSheetController() const { return m_publishingGeneratorSheet.get(); }
    DuplicateActivitySheetController* duplicateActivitySheetController() const { return m_duplicateSheet.get(); }
    void newActivitySheetDidClose(NewActivitySheetController& sheet) override;
    void publishingDataSheetDidClose(KesaPublishingDataSheetController& sheet) override;
    void publishingGeneratorSheetDidClose(KesaPublishingGeneratorSheetController& sheet) override;
    void duplicateActivitySheetDidClose(DuplicateActivitySheetController& sheet, std::optional<platform::Date> newDate) override;
    // The main window's selection becomes that one activity.
    void selectActivity(const std::shared_ptr<Activity>& activity);
    // Join (consecutive activities) or merge (simultaneous recordings) the selected activities into
    // a new one, selected 0.15 s later; fewer than two selected beep.
    static constexpr double kSelectNewActivityDelay = 0.15;
    void joinSelectedActivities();
    void mergeSelectedActivities();
    // The document's commands on the responder chain, with their enabling.
    void addDocumentCommands();
    bool commandEnabled(const QString& command) const;

private:
    template <class Sheet>
    static void releaseSheetLater(std::unique_ptr<Sheet>& sheet);
    void combineSelectedActivities(bool join);
    void upgradeComplete();
    // After a save wrote the package at path: the document's lock is held there.
    void holdPackageLock(const QString& path);
    void reportReadProblems();
    void pairingAlertDidEnd(int response);
    bool readPackage(const QString& path, const QString& type, platform::Error* error);

    std::shared_ptr<KesaData> m_kesaData;
    KesaWindowController* m_controller = nullptr;
    KesaDocumentUpgradeWindowController* m_upgradeWindowController = nullptr;
    bool m_documentNeedsUpgrade = false;
    int64_t m_currentDocumentDataVersion = 0;
    bool m_canSkipSavingPreferencesOnClose = false;
    bool m_opensReadOnly = false;
    std::unique_ptr<KesaDataPackageLock> m_packageLock; // the package's, while it may be written
    QString m_preSaveAsPath; // the place before a Save As, until the save moved the document
    std::shared_ptr<KesaDataPackageSave> m_save; // the save between prepareWrite and didWrite
    bool m_saveIsTree = false;
    double m_saveStart = 0;
    platform::CancellationToken m_saveProgress; // shows the ring when the save runs long
    // Shows or hides the status strip's ring for the running save.
    void showSaveProgress(bool shown);
    platform::CancellationToken m_setupNotification;
    platform::CancellationToken m_upgradeTasks;
    KesaNetwork* m_network = nullptr;
    std::unique_ptr<NetworkProgressSheetController> m_progressSheet;
    QPointer<QMessageBox> m_pairingAlert;
    KesaNetwork* m_pairingNetwork = nullptr; // the network the question answers (it outlives the question)
    bool m_shouldHandleNetwork = false;
    QHostAddress m_peerAddress; // of the exchange the sheet shows
    // Printing: each deletes itself when closed; the printer belongs to the dialog's run.
    QPointer<QPrintDialog> m_printDialog;
    QPointer<QPrintPreviewDialog> m_printPreviewDialog;
    QPointer<QMessageBox> m_printAlert;
    // Commands: the export panel while it shows, its failure alert, the sheets while they show.
    QPointer<KesaExportPanel> m_exportPanel;
    QPointer<QMessageBox> m_exportAlert;
    QPointer<QFileDialog> m_pictureFilePanel;
    std::shared_ptr<AthleteUserPictureSource> m_userPictures;
    std::unique_ptr<NewActivitySheetController> m_newActivitySheet;
    std::unique_ptr<KesaPublishingDataSheetController> m_publishingDataSheet;
    std::unique_ptr<KesaPublishingGeneratorSheetController> m_publishingGeneratorSheet;
    std::unique_ptr<DuplicateActivitySheetController> m_duplicateSheet;
    platform::CancellationToken m_athleteLogSwitch;
    platform::CancellationToken m_selectNewActivity;
};
