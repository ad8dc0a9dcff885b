/*
 * Mirrors row selection between an array controller and a Qt selection model. A controller change
 * arrives through the observer and is written as row ranges; a view change arrives through the
 * signal and is written as an index set. Both directions share m_updating, so a write to one side
 * does not echo back from the other.
 */
#include "platform/appkit/ItemSelectionBinding.h"

#include "platform/appkit/ArrayControllerItemModel.h"

#include <QItemSelectionModel>
#include <algorithm>

namespace platform {

ItemSelectionBinding::ItemSelectionBinding(ArrayControllerItemModel* model, QItemSelectionModel* selectionModel)
    : QObject(selectionModel), m_model(model), m_selectionModel(selectionModel)
{
    m_observation = m_model->controller().addObserver(
        [this](const QString&, Object*, const ValueDictionary&, const void*) { selectControllerSelection(); },
        QStringLiteral("selectionIndexes"));
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this, &ItemSelectionBinding::viewSelectionChanged);
    selectControllerSelection();
}

// The observer's lambda captures this, so it has to be gone before the object is.
ItemSelectionBinding::~ItemSelectionBinding() { m_model->controller().removeObserver(m_observation.get()); }

void ItemSelectionBinding::selectControllerSelection()
{
    if (m_updating) return;
    m_updating = true;
    QItemSelection selection;
    const int lastColumn = std::max(0, m_model->columnCount() - 1);
    const std::vector<int>& rows = m_model->controller().selectionIndexes().indexes();
    // Consecutive rows as one range each.
    for (size_t i = 0; i < rows.size();) {
        // Rows 2, 3, 4, 7 become two ranges, 2 to 4 and 7 to 7.
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn));
        i = j + 1;
    }
    // ClearAndSelect also makes an empty controller selection clear the view.
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_updating = false;
}

void ItemSelectionBinding::viewSelectionChanged()
{
    if (m_updating || m_model->isApplyingChange()) return;
    std::vector<int> rows;
    // Selected indexes come per cell, so a row selected across three columns is pushed three
    // times.
    for (const QModelIndex& index : m_selectionModel->selectedIndexes())
        if (!index.parent().isValid()) rows.push_back(index.row());
    m_updating = true;
    m_model->controller().setSelectionIndexes(IndexSet::fromVector(std::move(rows)));
    m_updating = false;
}

} // namespace platform
