#pragma once

#include "BRFramework/widgets/BRTableView.h"
#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/values/Observable.h"
#include "src/presentation/panes/AthleteLogPresentation.h"

#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <memory>
#include <vector>

class AppPreferences;
class AthleteHistoryTableViewController;
class KesaAthlete;
class KesaAthleteWeightHistoryItem;
class KesaData;
class KesaDocumentAthletePreferences;
class KesaDocumentPreferences;

// The owner of an athlete log table (the training summary window) hears of the user's choices
// through this interface. Rows are indexes into the table's arranged (sorted) entries.
class AthleteHistoryTableViewControllerDelegate {
public:
    virtual ~AthleteHistoryTableViewControllerDelegate() = default;
    // The user selected a row (never sent for an empty selection).
    virtual void athleteHistoryTableViewControllerDidSelectItemAtIndex(AthleteHistoryTableViewController& controller, int row) = 0;
    // The user double-clicked the table: row −1 and a null anchor when no row was hit (empty space,
    // the header). The anchor is a square in the window's coordinates (y down) for a popover.
    virtual void athleteHistoryTableViewControllerDidDoubleClickItemAtIndex(AthleteHistoryTableViewController& controller, int row,
                                                                            const QRectF& anchorFrame) = 0;
};

// The athlete's log entries as a sortable table. The owner hands it the
// entries to show (setItems, in any order); the table sorts them itself.
//
// - Columns: those of athletelog::columns(), ten shown in a new document; the header menu shows
//   and hides the others ("date" cannot be hidden) and resets to the ten. The five mass columns
//   carry the weight unit in their titles.
// - Order: the stored key and direction of the document's athlete settings, else the date, newest
//   first. A click on a header sorts by that column and stores key and direction.
// - Column setup (order, widths, hidden columns): restored from the athlete settings when the view
//   loads; every move, resize, show, hide or reset is stored there, except while restoring.
// - The athlete's current entry is drawn bold and larger whatever the order. The colours are the
//   window's, as in every other table of the program (a near-black table in a light window reads
//   badly); the selected row takes the selection's colours.
// - A unit switch reformats the cells and retitles the mass columns, keeping the selection.
//
// Observation: the application's unit options for the controller's life; the arranged entries'
// selection from the view's loading on. Lifetimes: the view is made on first use and deleted with
// the controller unless a parent took it; the delegate is not owned (clear it before it dies).
// Main thread only.
class AthleteHistoryTableViewController : public BRVisualEffectViewController,
                                          public BRTableViewDelegate,
                                          private platform::KeyValueObserver {
public:
    using ItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // preferences: the document's settings (their athlete settings keep columns and order);
    // appPreferences null: the shared ones.
    AthleteHistoryTableViewController(std::shared_ptr<KesaData> data, const std::shared_ptr<KesaDocumentPreferences>& preferences,
                                      AppPreferences* appPreferences = nullptr);
    ~AthleteHistoryTableViewController() override;

    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    const std::shared_ptr<KesaDocumentAthletePreferences>& preferences() const { return m_preferences; }
    AppPreferences& appPreferences() const { return *m_appPreferences; }
    AthleteHistoryTableViewControllerDelegate* historyDelegate() const { return m_historyDelegate; }
    void setHistoryDelegate(AthleteHistoryTableViewControllerDelegate* delegate) { m_historyDelegate = delegate; }

    // The entries to show, in any order.
    const std::vector<ItemPtr>& items() const { return m_items; }
    void setItems(std::vector<ItemPtr> items);
    // The arranged entries and their selection.
    platform::ArrayController& historyController() const { return *m_historyController; }
    const std::vector<platform::SortKey>& sortDescriptors() const { return m_historyController->sortKeys(); }
    // The first selected entry, or null.
    ItemPtr selectedHistoryItem() const;
    // The arranged entry at the row, or null outside them.
    ItemPtr itemAtRow(int row) const;
    // The popover anchor of a row in window coordinates (athletelog::anchorSquare of its visible
    // part); null for row −1 or a row scrolled out of view.
    QRectF anchorFrameForRow(int row);
    // The table has no editable cells: nothing is pending.
    bool savePendingEdits() { return true; }
    // The double action: tells the delegate the clicked row (−1 for none) and its anchor.
    void tableDoubleClicked(int clickedRow);

    // The titles of the five mass columns for the present weight unit.
    QString weightColumnTitle() const;
    QString muscleMassColumnTitle() const;
    QString boneMassColumnTitle() const;
    QString visceralFatMassColumnTitle() const;
    QString bodyFatMassColumnTitle() const;

    // The table and its model (the view is loaded first).
    BRTableView* historyTable();
    platform::ArrayControllerItemModel* historyModel() const { return m_model.get(); }
    QMenu* historyTableHeaderMenu() const { return m_headerMenu.get(); }
    // How the row's text is drawn (the current entry, the selection).
    athletelog::CellStyle cellStyleForRow(int row) const;

    // The background behind the window, named for the dark appearance; the table's colours
    // follow the window's palette all the same.
    int effectiveVisualEffectsBlendingMode() const override { return 0; }
    std::optional<QString> effectiveAppearanceName() const override;

    void BRTableViewDidChangeColumnVisibity(BRTableView& table, int section) override;
    void BRTableViewDidRestoreColumns(BRTableView& table) override;

protected:
    void loadView() override;

private:
    void buildTable();
    void applySortIndicator();
    void sortDescriptorsDidChange(int section, Qt::SortOrder order);
    void storeColumnSetup();
    void fitDateColumn();
    void selectionIndexChanged();
    void unitOptionsChanged();
    QString titleOfColumn(const char* identifier) const;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaDocumentAthletePreferences> m_preferences;
    AppPreferences* m_appPreferences;
    AthleteHistoryTableViewControllerDelegate* m_historyDelegate = nullptr;
    std::vector<ItemPtr> m_items;
    std::shared_ptr<platform::ArrayController> m_historyController = std::make_shared<platform::ArrayController>();
    std::shared_ptr<athletelog::UnitChoice> m_units = std::make_shared<athletelog::UnitChoice>();
    bool m_settingSelection = false;
    bool m_settingSortIndicator = false;
    bool m_observingSelection = false;

    // The model outlives the table (its selection binding reads the model while the table goes).
    std::unique_ptr<platform::ArrayControllerItemModel> m_model;
    QPointer<BRTableView> m_table;
    std::unique_ptr<QMenu> m_headerMenu;
    std::unique_ptr<QObject> m_doubleClicks; // the double clicks on the table's rows and header
};
