#pragma once

#include <QObject>
#include <memory>

class QItemSelectionModel;

namespace platform {

class ArrayControllerItemModel;
class KeyValueObserver;

// Keeps a view's selection and its ArrayController's selection indexes in step, both ways: rows
// the user selects (top-level rows, any column) become the controller's selection, and a change
// of the controller's selection selects those rows in the view. Changes the view makes to its
// selection only because the model passed on a controller change are not fed back; the
// controller announces its own selection after such a change.
//
// Lifetimes: made with the selection model as its parent (deleted with it); the model and its
// controller outlive it. Main thread only.
class ItemSelectionBinding : public QObject {
    Q_OBJECT
public:
    ItemSelectionBinding(ArrayControllerItemModel* model, QItemSelectionModel* selectionModel);
    ~ItemSelectionBinding() override;

    // Selects the controller's selection in the view (also done once at construction).
    void selectControllerSelection();

private:
    void viewSelectionChanged();

    ArrayControllerItemModel* m_model;
    QItemSelectionModel* m_selectionModel;
    std::shared_ptr<KeyValueObserver> m_observation;
    bool m_updating = false;
};

} // namespace platform
