#pragma once

#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/values/ValueTransformer.h"

#include <QAbstractItemModel>
#include <memory>
#include <vector>

namespace platform {

// The Qt item model of a table or an outline over an ArrayController: one top-level row per
// arranged object, one column per Column (its value read at its key path). With a children key
// path the model is an outline: each row's children are the array at that key path of its object,
// ordered by the controller's sort keys, read when first asked for and followed through
// observation when the object is Observable.
//
// Changes arrive as the controller (or a row object) announces them and reach the views as the
// least change: an indexed insertion, removal or replacement becomes a row insert, remove or a
// data change of that row; a new arrangement that holds the same objects (a sort) becomes a layout
// change with every row (and its subtree) moved, so persistent indexes and selections follow; any
// other new arrangement resets the level (a filter, new content).
//
// The model reads its own snapshot of each list, taken when a change arrives, so that a view never
// sees a list that changed before it was told. Objects compare by identity, other values by
// equality. Cells show strings, numbers and dates, or the text a column's transformer makes of
// the value (the sort still orders the values themselves); the row's object is objectAtIndex.
//
// Lifetimes: the model keeps the controller alive and stops observing it and every row object when
// it is destroyed. Main thread only.
class ArrayControllerItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The header data role that gives a column's identifier (views that save column setups read it).
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 0x100;

    struct Column {
        QString identifier;
        QString title;
        QString keyPath;
        // Makes the shown text of a value (units, durations); none: the value itself.
        std::shared_ptr<const ValueTransformer> transformer = {};
        // The cells' text alignment; none: the view's default.
        Qt::Alignment alignment = {};
    };

    explicit ArrayControllerItemModel(std::shared_ptr<ArrayController> controller, QString childrenKeyPath = {},
                                      QObject* parent = nullptr);
    ~ArrayControllerItemModel() override;

    ArrayController& controller() const { return *m_controller; }
    const QString& childrenKeyPath() const { return m_childrenKeyPath; }

    // Replaces the columns (a reset).
    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }
    int columnWithIdentifier(const QString& identifier) const;

    // The object of the index's row; null for an invalid index.
    Value objectAtIndex(const QModelIndex& index) const;
    // True while the model passes a change on to its views (views' own signals then follow the
    // model and must not be fed back to the controller).
    bool isApplyingChange() const { return m_applying > 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Changes a column's title (the display role of a horizontal section); nothing else is settable.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node, int column = 0) const;
    ValueArray currentList(const Node& node) const;
    void loadChildren(Node& node) const;
    void observeChildren(Node& node) const;
    void listDidChange(Node& node, const ValueDictionary& change);
    bool rearrange(Node& node, const ValueArray& list);
    void reloadLevel(Node& node, const ValueArray& list);
    void rearrangeLoadedChildren(Node& node);
    void renumber(Node& node, size_t from = 0);

    std::shared_ptr<ArrayController> m_controller;
    QString m_childrenKeyPath;
    std::vector<Column> m_columns;
    std::unique_ptr<Node> m_root;
    std::shared_ptr<KeyValueObserver> m_controllerObservation;
    int m_applying = 0;
};

} // namespace platform
