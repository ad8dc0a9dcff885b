/*
 * Shows an ArrayController's arranged objects to Qt views as a tree of nodes that serves as a
 * snapshot of the lists. Views pull rows through index and rowCount, which fill a node through
 * loadChildren on first use and start observing its object. Changes go the other way: observers
 * call listDidChange, which edits the nodes between Qt's begin and end signals. It falls back to
 * reloadLevel when a change does not fit the snapshot. Model indexes carry node pointers, so nodes
 * must stay at their address while rows move, and their row numbers must be renewed before an
 * index is made from them.
 */
#include "platform/appkit/ArrayControllerItemModel.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace platform {

namespace {

const QString kArrangedObjectsKey = QStringLiteral("arrangedObjects");

// An object resolves the key path itself; a dictionary is asked for the whole path at once, which
// is not split here. Other values give a null Value.
Value valueAtKeyPath(const Value& object, const QString& keyPath)
{
    if (const ObjectPtr o = object.toObject()) return o->valueForKeyPath(keyPath);
    if (object.isDictionary()) return object.toDictionary().value(keyPath);
    return {};
}

// The address serves as a hash key and for comparison. Null means "not an object", which sends
// rearrange to its comparison by equality.
const void* identity(const Value& v) { return v.isObject() ? static_cast<const void*>(v.toObject().get()) : nullptr; }

QVariant displayVariant(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool: return value.toBool();
    case Value::Type::Int: return qlonglong(value.toInt());
    case Value::Type::Double: return value.toDouble();
    case Value::Type::String: return value.toString();
    case Value::Type::Date:
        // Seconds are shifted to the Unix epoch and turned into milliseconds; the cast drops the
        // rest, so a sum of 12.3456 s becomes 12345 ms.
        return QDateTime::fromMSecsSinceEpoch(
            qint64((value.toDate().timeIntervalSinceReferenceDate + Date::kUnixOffset) * 1000.0), Qt::UTC);
    default: return {};
    }
}

// Returns the indexes in ascending order, which the insertion loop needs going forwards and the
// removal loop going backwards. A change without indexes gives an empty vector.
std::vector<int> changeIndexes(const ValueDictionary& change)
{
    std::vector<int> indexes;
    for (const Value& v : change.value(kKeyValueChangeIndexesKey).toArray()) indexes.push_back(int(v.toInt()));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

// One row (or the invisible root). A row's children are read when first asked for; an Observable
// row object is observed at the children key path from then on, until the node goes.
struct ArrayControllerItemModel::Node {
    Value object;
    // Null for the root alone; parent() relies on top-level rows pointing at the root.
    Node* parent = nullptr;
    // Position in the parent's children. indexOfNode trusts it, so edits of a child list call
    // renumber before ending their signals.
    int row = 0;
    // Tells a list not read yet from one read and found empty, so a row without children is not
    // read again.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
    // Held so that the object still exists when the observer is removed from it.
    std::shared_ptr<Observable> observed;
    std::shared_ptr<KeyValueObserver> observation;

    Node(Value o, Node* p) : object(std::move(o)), parent(p) {}
    ~Node() { stopObserving(); }
    // May be called repeatedly: both pointers are reset, so a second call does nothing.
    // Replacement calls it to reuse the node for another object.
    void stopObserving()
    {
        if (observed && observation) observed->removeObserver(observation.get());
        observed.reset();
        observation.reset();
    }
};

ArrayControllerItemModel::ArrayControllerItemModel(std::shared_ptr<ArrayController> controller, QString childrenKeyPath,
                                                   QObject* parent)
    : QAbstractItemModel(parent), m_controller(std::move(controller)), m_childrenKeyPath(std::move(childrenKeyPath)),
      m_root(std::make_unique<Node>(Value(), nullptr))
{
    // The root is loaded before observing starts, because listDidChange ignores changes to a node
    // that is not loaded.
    loadChildren(*m_root);
    m_controllerObservation = m_controller->addObserver(
        [this](const QString&, Object*, const ValueDictionary& change, const void*) { listDidChange(*m_root, change); },
        kArrangedObjectsKey);
}

ArrayControllerItemModel::~ArrayControllerItemModel()
{
    // The observer's callback holds this, and the controller may outlive the model through other
    // owners.
    m_controller->removeObserver(m_controllerObservation.get());
}

void ArrayControllerItemModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

int ArrayControllerItemModel::columnWithIdentifier(const QString& identifier) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].identifier == identifier) return int(i);
    return -1;
}

ArrayControllerItemModel::Node* ArrayControllerItemModel::nodeOf(const QModelIndex& index) const
{
    // Qt names the top level by an invalid index, which stands for the root node here.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex ArrayControllerItemModel::indexOfNode(const Node* node, int column) const
{
    if (node == m_root.get()) return {};
    return createIndex(node->row, column, const_cast<Node*>(node));
}

Value ArrayControllerItemModel::objectAtIndex(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->object : Value();
}

// Reads the live list, not the snapshot. The root's list comes already arranged; a row's children
// are sorted here with the controller's keys.
ValueArray ArrayControllerItemModel::currentList(const Node& node) const
{
    if (&node == m_root.get()) return m_controller->arrangedObjects();
    if (m_childrenKeyPath.isEmpty()) return {};
    return m_controller->sortedBySortKeys(valueAtKeyPath(node.object, m_childrenKeyPath).toArray());
}

void ArrayControllerItemModel::loadChildren(Node& node) const
{
    if (node.loaded) return;
    node.loaded = true;
    const ValueArray list = currentList(node);
    node.children.reserve(list.size());
    for (const Value& object : list) node.children.push_back(std::make_unique<Node>(object, &node));
    const_cast<ArrayControllerItemModel*>(this)->renumber(node);
    // The root has no object of its own; the constructor's observer on the controller covers it.
    if (&node != m_root.get()) observeChildren(node);
}

void ArrayControllerItemModel::observeChildren(Node& node) const
{
    if (m_childrenKeyPath.isEmpty()) return;
    // Null when the object is not Observable; its children then stay as read until the level is
    // loaded or arranged anew.
    node.observed = std::dynamic_pointer_cast<Observable>(node.object.toObject());
    if (!node.observed) return;
    auto* self = const_cast<ArrayControllerItemModel*>(this);
    // The raw pointer holds because nodes live on the heap and a reordering moves only the owning
    // pointers. The node's destructor removes the observer.
    Node* observedNode = &node;
    node.observation = node.observed->addObserver(
        [self, observedNode](const QString&, Object*, const ValueDictionary& change, const void*) {
            self->listDidChange(*observedNode, change);
        },
        m_childrenKeyPath);
}

void ArrayControllerItemModel::renumber(Node& node, size_t from)
{
    for (size_t i = from; i < node.children.size(); ++i) node.children[i]->row = int(i);
}

// Brings one loaded level of the snapshot in line with its current list. Indexed changes are
// applied row by row, and a Setting is first tried as a rearrangement. Indexes that do not fit
// mark the change as inconsistent, and the level is then reloaded.
void ArrayControllerItemModel::listDidChange(Node& node, const ValueDictionary& change)
{
    if (!node.loaded) return; // nothing was shown of this list yet
    auto kind = KeyValueChange(change.value(kKeyValueChangeKindKey).toInt());
    // A row's children are shown sorted: an index into its own list says nothing of where it shows.
    if (&node != m_root.get() && !m_controller->sortKeys().empty()) kind = KeyValueChange::Setting;
    const ValueArray list = currentList(node);
    const QModelIndex parentIndex = indexOfNode(&node);
    auto& children = node.children;
    // A counter rather than a flag, so a nested change does not end the outer one's applying
    // state.
    ++m_applying;
    bool consistent = true;
    switch (kind) {
    case KeyValueChange::Insertion:
        // Ascending order makes each index right at its turn. From [A, D] to [A, B, C, D] with
        // indexes 1 and 2, B goes in at 1, giving [A, B, D], then C at 2. An index equal to the
        // present size appends.
        for (int i : changeIndexes(change)) {
            if (i < 0 || size_t(i) > children.size() || size_t(i) >= list.size()) {
                consistent = false;
                break;
            }
            beginInsertRows(parentIndex, i, i);
            children.insert(children.begin() + i, std::make_unique<Node>(list[size_t(i)], &node));
            renumber(node, size_t(i));
            endInsertRows();
        }
        break;
    case KeyValueChange::Removal: {
        const std::vector<int> indexes = changeIndexes(change);
        // Descending order keeps the remaining indexes right. Removing 1 and 3 from [A, B, C, D]
        // takes D first, then B; going upwards, D would already have moved to 2.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            const int i = *it;
            if (i < 0 || size_t(i) >= children.size()) {
                consistent = false;
                break;
            }
            beginRemoveRows(parentIndex, i, i);
            children.erase(children.begin() + i);
            renumber(node, size_t(i));
            endRemoveRows();
        }
        break;
    }
    case KeyValueChange::Replacement:
        for (int i : changeIndexes(change)) {
            if (i < 0 || size_t(i) >= children.size() || size_t(i) >= list.size()) {
                consistent = false;
                break;
            }
            // The node is kept and given the new object, so indexes that point at this row stay
            // usable.
            Node& child = *children[size_t(i)];
            // The new object's children are read anew when asked for.
            if (!child.children.empty()) {
                // The old object's child rows are announced as removed while the node still has
                // its row number and parent index.
                beginRemoveRows(indexOfNode(&child), 0, int(child.children.size()) - 1);
                child.children.clear();
                endRemoveRows();
            }
            // Ends the old object's notices to this row. Clearing loaded then lets loadChildren
            // read and observe the new object.
            child.stopObserving();
            child.loaded = false;
            child.object = list[size_t(i)];
            // With no columns, max keeps the last column at 0 instead of -1.
            emit dataChanged(indexOfNode(&child, 0), indexOfNode(&child, std::max(0, columnCount() - 1)));
        }
        break;
    case KeyValueChange::Setting:
        consistent = rearrange(node, list);
        break;
    }
    // Also catches a list that has moved on since the notice was made, or a notice without
    // indexes: the sizes then differ.
    if (!consistent || children.size() != list.size()) reloadLevel(node, list);
    // A new order of the rows (a sort) orders the rows under them the same way.
    if (&node == m_root.get() && kind == KeyValueChange::Setting) rearrangeLoadedChildren(node);
    --m_applying;
}

// For the root this is a model reset; for a row's children the old rows are removed and the new
// ones inserted, leaving other levels alone. The row's object stays the same, so its observation
// and loaded mark are kept.
void ArrayControllerItemModel::reloadLevel(Node& node, const ValueArray& list)
{
    // A new list that is not a rearrangement of the old one: the level starts over.
    auto& children = node.children;
    if (&node == m_root.get()) {
        beginResetModel();
        node.children.clear();
        // Without this, loadChildren would return at once and leave the root empty.
        node.loaded = false;
        loadChildren(node);
        endResetModel();
        return;
    }
    const QModelIndex parentIndex = indexOfNode(&node);
    // An empty level is skipped because the row range would run from 0 to -1, which Qt does not
    // accept; the insertion below is guarded likewise.
    if (!children.empty()) {
        beginRemoveRows(parentIndex, 0, int(children.size()) - 1);
        children.clear();
        endRemoveRows();
    }
    if (!list.empty()) {
        beginInsertRows(parentIndex, 0, int(list.size()) - 1);
        for (const Value& object : list) children.push_back(std::make_unique<Node>(object, &node));
        renumber(node);
        endInsertRows();
    }
}

void ArrayControllerItemModel::rearrangeLoadedChildren(Node& node)
{
    if (m_childrenKeyPath.isEmpty()) return;
    for (const auto& child : node.children) {
        // Lists not read yet need nothing: currentList sorts them with the new keys when they are
        // first asked for.
        if (!child->loaded) continue;
        const ValueArray list = currentList(*child);
        if (!rearrange(*child, list)) reloadLevel(*child, list);
        rearrangeLoadedChildren(*child);
    }
}

// Tries to express the new list as a reordering of the present rows. Returns false, with nothing
// changed or signalled, when the sizes differ or a row's object has no place left in the list. An
// unchanged order returns true without a signal.
bool ArrayControllerItemModel::rearrange(Node& node, const ValueArray& list)
{
    auto& children = node.children;
    const size_t n = children.size();
    if (list.size() != n) return false;
    // Where each row's object stands in the new list: objects by identity, values by equality.
    QHash<const void*, std::vector<int>> positions;
    // Filled from the end so that back() gives the lowest free position. An object listed twice,
    // at 0 and 1, thus keeps its two rows in order.
    for (size_t j = n; j-- > 0;)
        if (const void* id = identity(list[j])) positions[id].push_back(int(j));
    // target[i] is the new position of old row i. From [A, B, C] to [C, A, B] it becomes [1, 2,
    // 0].
    std::vector<int> target(n, -1);
    std::vector<bool> taken(n, false);
    bool moved = false;
    for (size_t i = 0; i < n; ++i) {
        const Value& object = children[i]->object;
        int j = -1;
        if (const void* id = identity(object)) {
            auto found = positions.find(id);
            if (found == positions.end() || found->empty()) return false;
            j = found->back();
            found->pop_back();
        } else {
            for (size_t k = 0; k < n; ++k) {
                // The taken mark makes equal values claim different positions: of two rows "x",
                // the first takes 0 and the second 1.
                if (!taken[k] && !identity(list[k]) && list[k] == object) {
                    j = int(k);
                    break;
                }
            }
            if (j < 0) return false;
        }
        taken[size_t(j)] = true;
        target[i] = j;
        moved = moved || j != int(i);
    }
    if (!moved) return true;

    // An empty parent list tells views that the whole model may change; otherwise the change is
    // limited to this node's children.
    const QList<QPersistentModelIndex> parents =
        &node == m_root.get() ? QList<QPersistentModelIndex>() : QList<QPersistentModelIndex>{indexOfNode(&node)};
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    std::vector<std::unique_ptr<Node>> reordered(n);
    // With equal sizes and no position given twice, target is a permutation, so no slot of
    // reordered stays null.
    for (size_t i = 0; i < n; ++i) reordered[size_t(target[i])] = std::move(children[i]);
    children = std::move(reordered);
    renumber(node);
    // Rows keep their node (the index's internal pointer); only their row number changes.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList from, to;
    for (const QModelIndex& index : persistent) {
        Node* moving = nodeOf(index);
        // Skips indexes of other levels and rows that did not move. index.row() is still the old
        // row here, while the node already has the new one.
        if (moving->parent != &node || moving->row == index.row()) continue;
        from.push_back(index);
        to.push_back(createIndex(moving->row, index.column(), moving));
    }
    // Must come after the reordering and before layoutChanged, when views read their persistent
    // indexes again.
    changePersistentIndexList(from, to);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    return true;
}

QModelIndex ArrayControllerItemModel::index(int row, int column, const QModelIndex& parent) const
{
    // Children hang from column 0 alone, as Qt's tree views expect; an invalid parent has column
    // -1 and passes.
    if (column < 0 || column >= columnCount() || row < 0 || parent.column() > 0) return {};
    Node* node = nodeOf(parent);
    if (node != m_root.get() && m_childrenKeyPath.isEmpty()) return {};
    loadChildren(*node);
    if (size_t(row) >= node->children.size()) return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex ArrayControllerItemModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return indexOfNode(nodeOf(child)->parent);
}

int ArrayControllerItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    Node* node = nodeOf(parent);
    if (node != m_root.get() && m_childrenKeyPath.isEmpty()) return 0;
    // Loading here needs no insert signals, since the view learns this level's row count from this
    // very answer.
    loadChildren(*node);
    return int(node->children.size());
}

int ArrayControllerItemModel::columnCount(const QModelIndex&) const { return int(m_columns.size()); }

// Answers by loading the row's children, so asking about a row also starts observing its object if
// that is Observable.
bool ArrayControllerItemModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant ArrayControllerItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.column()) >= m_columns.size()) return {};
    const Column& column = m_columns[size_t(index.column())];
    if (role == Qt::TextAlignmentRole && column.alignment) return QVariant::fromValue(column.alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Value value = valueAtKeyPath(nodeOf(index)->object, column.keyPath);
    // The edit role skips the transformer and gives the value itself; null values skip it too and
    // show as an empty cell.
    if (column.transformer && role == Qt::DisplayRole && !value.isNull()) return displayVariant(column.transformer->transformedValue(value));
    return displayVariant(value);
}

QVariant ArrayControllerItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns[size_t(section)].title;
    if (role == kColumnIdentifierRole) return m_columns[size_t(section)].identifier;
    return {};
}

bool ArrayControllerItemModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        size_t(section) >= m_columns.size())
        return false;
    // The identifier is untouched, so columnWithIdentifier still finds a renamed column.
    m_columns[size_t(section)].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace platform
