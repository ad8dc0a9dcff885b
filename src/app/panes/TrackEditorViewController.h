#pragma once

#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/widgets/BRWindowContentLayout.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/panes/TrackPointTableModel.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/presentation/panes/TrackViewManagementController.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QWidget>
#include <memory>

class KesaActivityTypes;
class KesaDocumentPreferences;

namespace platform {
class UndoManager;
}

// A band across the top of the editor in the colour of its activity's type (nothing painted for a
// type without colour). It stays at the top of its parent, below the part of the window a title bar
// covers (the window's content layout, when one is given), and the client view below it ends at
// its lower edge. Main thread only; the activity is kept until another is set.
class TrackEditorActivityColorBackgroundView : public QWidget, public BRSplitAreaAppearing {
    Q_OBJECT
public:
    explicit TrackEditorActivityColorBackgroundView(QWidget* parent = nullptr);

    const ActivityPtr& activity() const { return m_activity; }
    void setActivity(ActivityPtr activity);
    void setClientView(QWidget* view) { m_clientView = view; }
    // Where the type's colour comes from (not owned; the document's, which outlive the view).
    void setActivityTypes(std::shared_ptr<const KesaActivityTypes> types) { m_activityTypes = std::move(types); }
    QWidget* clientView() const { return m_clientView; }
    // Where the window lets content be laid out (null: no title bar over the content).
    void setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout);
    // The band's colour, none without an activity type colour.
    std::optional<platform::Color> bandColor() const;

    // Lays the band and the client view out again.
    void contentLayoutRectChanged();
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea&) override { contentLayoutRectChanged(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double titleBarInset() const;

    ActivityPtr m_activity;
    std::shared_ptr<const KesaActivityTypes> m_activityTypes;
    QPointer<QWidget> m_clientView;
    std::shared_ptr<const BRWindowContentLayout> m_windowContentLayout;
};

// The editor's root view: passes the split area's appearance notice to each direct child that
// takes it, and lays the band out whenever it is resized.
class TrackEditorRootView : public QWidget, public BRSplitAreaAppearing {
    Q_OBJECT
public:
    explicit TrackEditorRootView(QWidget* parent = nullptr) : QWidget(parent) {}
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The track-point editor: one activity's track as a table, one row per track point
// (TrackPointTableModel), in the window's browser area while the document setting
// editingTrackData is on. A cell edit is one undoable change of the point
// (KesaActivityTrackEditor::modifyTrackPoint, "UNDO:Change Track"; a forced stop also sets the
// point's stop flag in the same step). The rows follow every change of the track (undo, redo, map
// drags, restores) without writing back: nothing is written while the undo manager undoes or
// redoes, while points are restored, while externalUpdateOfValuesInProgress is set or while the map
// applies a drag. Rows of points with a backup are drawn red.
//
// Selection: selected rows are posted as kKesaDataActivityTrackPointSelectionNotificationName (the
// activity as sender, the track indexes in selection order under
// kKesaDataActivityTrackNotificationPointsKey, no user info for none), which the map's track manager
// follows while it edits; the map's point selection comes back through
// trackViewManagementControllerDidChangeCoordinateSelection and selects rows without posting again.
//
// Commands on the first selected row k of n points: trimBefore (k > 0), trimAfter (k < n - 1),
// restoreFromBackup (a selected point has a backup), splitAt (k < n - 1, asked first in a sheet on
// the window; the split button follows the selection for 1 <= k < n - 1). The column setup is
// stored in the document setting "trackPointEditorColumnSetup" whenever the user moves, resizes,
// shows or hides a column, not when a stored setup is restored.
//
// Lifetime: made by the window with the document's data, settings and undo manager (which outlive
// it); the track manager is not owned and is set (or cleared) by the window. Holds its activity,
// with its track loaded, until another comes or it is deactivated. Main thread only.
class TrackEditorViewController : public ActivityCollectionBaseViewController,
                                  public TrackViewManagementControllerEditorDelegate,
                                  public BROutlineViewDelegate {
public:
    TrackEditorViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences,
                              platform::UndoManager* undoManager);
    ~TrackEditorViewController() override;

    static QStringList defaultVisibleColumns();

    const ActivityPtr& activity() const { return m_activity; }
    void setActivity(const ActivityPtr& activity);
    TrackPointTableModel* model() const { return m_model; }
    BROutlineView* outlineView();
    TrackViewManagementController* trackViewManagementController() const { return m_trackManager; }
    void setTrackViewManagementController(TrackViewManagementController* controller) { m_trackManager = controller; }
    bool externalUpdateOfValuesInProgress() const { return m_externalUpdate; }
    void setExternalUpdateOfValuesInProgress(bool inProgress) { m_externalUpdate = inProgress; }
    TrackEditorActivityColorBackgroundView* colorBackgroundView() const { return m_band; }
    QLabel* noDataLabel() const { return m_noDataLabel; }
    QPushButton* splitButton() const { return m_splitButton; }
    QToolButton* trimButton() const { return m_trimButton; }
    QToolButton* toolsButton() const { return m_toolsButton; }
    QLabel* dateField() const { return m_dateField; }
    // The open split question, null when none is asked.
    QMessageBox* splitAlert() const { return m_splitAlert; }

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_activitiesController.get(); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return currentSelection(); }
    platform::ValueArray currentSelection() const override;
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override;
    void activateView(bool activate, const platform::PredicatePtr& predicate,
                      const std::optional<platform::ValueArray>& selection) override;

    // --- the selection ---
    // The selected rows' track indexes in selection order; empty for none.
    std::vector<int64_t> selectedTrackPointIndexes() const;
    std::optional<int64_t> firstSelectedTrackPointIndex() const;
    bool selectionHasBackups() const;
    void trackViewManagementControllerDidChangeCoordinateSelection(TrackViewManagementController& controller,
                                                                   const std::set<int64_t>& indexes) override;

    // --- commands ---
    bool isCommandEnabled(TrackEditorCommand command) const;
    void trimBefore();
    void trimAfter();
    void restoreFromBackup();
    // Asks in a sheet on the editor's window; splitting follows a confirmation (splitAlertDidEnd).
    void splitAt();
    void splitAlertDidEnd(bool confirmed);

    // --- columns ---
    void columnsDidChange();
    void BROutlineViewDidChangeColumnVisibity(BROutlineView&, int) override { columnsDidChange(); }
    void BROutlineViewDidRestoreColumns(BROutlineView&) override { columnsDidChange(); }

    // A row edit from the table: written to the point unless a guard says it is an echo.
    void trackPointProxyDidChangeValue(int64_t index, const QString& key, const platform::Value& value);

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void buildHeader(QWidget* band);
    void buildTools(QWidget* client);
    void updateActivityType();
    void updateUserInterfaceState();
    void updateSplitButton();
    void sendSelectionNotification();
    void observeActivity(bool observe);
    bool writesAreEchoes() const;

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    platform::UndoManager* m_undoManager;
    std::shared_ptr<platform::ArrayController> m_activitiesController = std::make_shared<platform::ArrayController>();
    ActivityPtr m_activity;
    TrackViewManagementController* m_trackManager = nullptr;
    bool m_restoringOriginal = false;
    bool m_settingSelectionIndexPaths = false;
    bool m_externalUpdate = false;
    platform::NotificationCenter::Token m_trackNotification = 0;

    QPointer<TrackPointTableModel> m_model;
    QPointer<BROutlineView> m_outlineView;
    QPointer<TrackEditorActivityColorBackgroundView> m_band;
    QPointer<QLabel> m_activityImageView, m_dateField, m_noDataLabel;
    QPointer<QPushButton> m_closeButton, m_splitButton;
    QPointer<QToolButton> m_toolsButton, m_trimButton;
    QPointer<QMessageBox> m_splitAlert;
    std::unique_ptr<QMenu> m_headerMenu, m_toolsMenu, m_trimMenu;
};
