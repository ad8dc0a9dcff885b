#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/text/ArrayController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/presentation/browsing/ActivityTypesEditorRules.h"

#include "BRFramework/widgets/BRTableView.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <vector>

class ActivityTypesEditorWindowController;
class BRImageBadgeTextCell;
class KesaActivityTypes;
namespace platform {
class UndoManager;
}

// Told when the types editor sheet has closed (the owner lets it go).
class ActivityTypesEditorWindowControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void activityTypesEditorWindowControllerDidClose(ActivityTypesEditorWindowController& sheet) = 0;
};

// The table model of the types editor: the rows of the array controller, the name, category and
// the five words edited as text, the default flag as a check box, the intensity measure chosen
// from a pop-up (its value as the edit role; only the collection's measures are taken), the
// colour as the cell's colour,
// and image drops on a row (ActivityTypesEditorRules::draggedImage: local files and image bytes
// only, under the pixel cap). Edits go through key-value access, so the collection records them
// for undo.
class ActivityTypesTableModel : public platform::ArrayControllerItemModel {
    Q_OBJECT
public:
    explicit ActivityTypesTableModel(std::shared_ptr<platform::ArrayController> controller, QObject* parent = nullptr);
    static constexpr int kNameColumn = 0;
    static constexpr int kColorColumn = 2;
    static constexpr int kDefaultColumn = 3;
    static constexpr int kIntensityColumn = 4;
    // The intensity column's choices: a list of (value, title) lists.
    static constexpr int kChoicesRole = Qt::UserRole + 40;

    KesaActivityTypePtr typeAtRow(int row) const;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Every row shows its type again (after changes the rows do not announce: colours, images).
    void refreshRows();

    // --- drops ---
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // A drop on a row (row == -1, parent valid) with an image; between rows (row >= 0) never.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;
    static ActivityTypesEditorRules::DraggedContent draggedContent(const QMimeData& data);

private:
    bool setIntensity(const QModelIndex& index, KesaActivityType& type, const QVariant& value);
};

// The activity types editor sheet: a searchable table of the document's types (name with image and
// usage badges, category, colour, default, intensity, and the words for parts of activities), Add,
// Remove (only when no selected type is used), Use Default Image and Done/Cancel. Edits are made
// at once on the document's types and undo with the document's undo manager; both buttons keep
// them. A click on a colour cell opens the shared colour panel (platform::ColorPanel), whose
// colour then goes to every selected type. Image files or image data dropped on a row become the
// row's type's picture.
//
// Lifetime: types and undo manager are the document's (the types shared and kept, the undo manager
// outlives the sheet); the controller owns its sheet and gives the colour panel back when it goes.
// Main thread only.
class ActivityTypesEditorWindowController : public BaseSheetController {
public:
    ActivityTypesEditorWindowController(BaseSheetDocument* document, std::shared_ptr<KesaActivityTypes> types,
                                        platform::UndoManager* undoManager);
    ~ActivityTypesEditorWindowController() override;

    const std::shared_ptr<KesaActivityTypes>& activityTypes() const { return m_types; }
    platform::UndoManager* windowWillReturnUndoManager() const { return m_undoManager; }
    platform::ArrayController& arrayController() const { return *m_arrayController; }
    BRTableView* tableView() const { return m_table; }
    ActivityTypesTableModel* tableModel() const { return m_model; }
    QLineEdit* searchField() const { return m_searchField; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* resetImageButton() const { return m_resetImageButton; }

    const QString& searchFilter() const { return m_searchFilter; }
    void setSearchFilter(const QString& text);
    std::vector<KesaActivityTypePtr> selectedTypes() const;

    void addActivityType();
    void removeActivityType();
    void useDefaultActivityImageForSelection();
    // Opens the shared colour panel with the row's colour; its changes go to the selected types.
    void colorClick(int row);
    void changeColor(const platform::Color& color);
    void done();
    void cancel();
    // Enables Remove and Use Default Image for the selection.
    void validateButtons();

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    void configureNameCell(BRImageBadgeTextCell& cell, const QModelIndex& index) const;

    std::shared_ptr<KesaActivityTypes> m_types;
    platform::UndoManager* m_undoManager;
    std::shared_ptr<platform::ArrayController> m_arrayController = std::make_shared<platform::ArrayController>();
    QString m_searchFilter;
    bool m_settingColorInPanel = false;
    std::shared_ptr<platform::KeyValueObserver> m_selectionObservation;
    QPointer<BRTableView> m_table;
    QPointer<ActivityTypesTableModel> m_model;
    QPointer<QLineEdit> m_searchField;
    QPointer<QPushButton> m_removeButton;
    QPointer<QPushButton> m_resetImageButton;
};
