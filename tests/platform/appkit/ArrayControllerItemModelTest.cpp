#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/ItemSelectionBinding.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class Item : public Observable {
public:
    Item(QString name, double size) : m_name(std::move(name)), m_size(size) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("name", &Item::name)
                                               .property("size", &Item::size)
                                               .property("children", &Item::children, &Item::setChildren);
        return table;
    }
    QString name() const { return m_name; }
    double size() const { return m_size; }
    ValueArray children() const { return m_children; }
    void setChildren(ValueArray children) { changeValue("children", m_children, std::move(children)); }

private:
    QString m_name;
    double m_size;
    ValueArray m_children;
};

Value item(const char* name, double size) { return Value(std::make_shared<Item>(name, size)); }

// Every signal of the model, as "insert 2-2", "remove 0-0 under b", "change 1", "layout", "reset".
struct SignalLog {
    explicit SignalLog(QAbstractItemModel& model)
    {
        const auto under = [](const QModelIndex& parent) {
            return parent.isValid() ? " under " + parent.data().toString() : QString();
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [=, this](const QModelIndex& p, int a, int b) {
            entries << QStringLiteral("insert %1-%2").arg(a).arg(b) + under(p);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [=, this](const QModelIndex& p, int a, int b) {
            entries << QStringLiteral("remove %1-%2").arg(a).arg(b) + under(p);
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex&) {
            entries << QStringLiteral("change %1").arg(a.row());
        });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { entries << "layout"; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { entries << "reset"; });
    }
    QStringList take() { return std::exchange(entries, {}); }
    QStringList entries;
};

QString namesInModel(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QString text;
    for (int row = 0; row < model.rowCount(parent); ++row) text += model.index(row, 0, parent).data().toString();
    return text;
}

std::vector<ArrayControllerItemModel::Column> columns()
{
    return {{"name", "Name", "name"}, {"size", "Size", "size"}};
}

} // namespace

// Each indexed change of the controller reaches the views as the least change, checked by Qt's
// model tester after every signal; only a new arrangement of other objects resets.
TEST(ArrayControllerItemModel, IndexedChangesBecomeRowChangesUnderTheModelTester)
{
    auto controller = std::make_shared<ArrayController>();
    controller->setContent({item("c", 3), item("a", 1), item("b", 2)});
    ArrayControllerItemModel model(controller);
    model.setColumns(columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);
    EXPECT_EQ(namesInModel(model), "cab");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(model.index(0, 1).data().toDouble(), 3.0);

    struct Step {
        const char* name;
        std::function<void()> change;
        QString names;
        QStringList emitted;
    };
    const Step steps[] = {
        {"insert", [&] { controller->insertObject(item("d", 4), 1); }, "cdab", {"insert 1-1"}},
        {"remove", [&] { controller->removeObjectAtArrangedObjectIndex(0); }, "dab", {"remove 0-0"}},
        {"replace", [&] { controller->replaceObjectAtArrangedObjectIndex(2, item("e", 5)); }, "dae", {"change 2"}},
        {"sort", [&] { controller->setSortKeys({{"size", true}}); }, "ade", {"layout"}},
        {"same order again", [&] { controller->rearrangeObjects(); }, "ade", {}},
        {"filter", [&] { controller->setFilterPredicate(ComparisonPredicate::keyPathComparison(
                                    "size", ComparisonPredicate::Operator::GreaterThan, Value(2))); }, "de", {"reset"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(namesInModel(model), step.names);
        EXPECT_EQ(log.take(), step.emitted);
    }
}

// A sort moves rows, so what the view holds (persistent indexes: its current row, its selection)
// follows the objects.
TEST(ArrayControllerItemModel, PersistentIndexesFollowTheirObjectsThroughASort)
{
    auto controller = std::make_shared<ArrayController>();
    controller->setContent({item("c", 3), item("a", 1), item("b", 2)});
    ArrayControllerItemModel model(controller);
    model.setColumns(columns());
    const QPersistentModelIndex c(model.index(0, 1)), b(model.index(2, 0));
    controller->setSortKeys({{"name", true}});
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(c.column(), 1);
    EXPECT_EQ(b.row(), 1);
    EXPECT_EQ(b.data().toString(), "b");
}

// The outline form: children at a key path, read when asked for; changes inside a row object's
// children are row changes under that row.
TEST(ArrayControllerItemModel, OutlineRowsFollowTheirChildren)
{
    auto controller = std::make_shared<ArrayController>();
    const Value group = item("g", 0), other = item("h", 0);
    group.toObject<Item>()->setChildren({item("x", 1), item("y", 2)});
    controller->setContent({group, other});
    ArrayControllerItemModel model(controller, "children");
    model.setColumns(columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(model);
    const QModelIndex g = model.index(0, 0);
    EXPECT_EQ(namesInModel(model, g), "xy");
    EXPECT_FALSE(model.hasChildren(model.index(1, 0)));
    EXPECT_EQ(model.parent(model.index(1, 0, g)), g);

    group.toObject<Item>()->insertValueAtIndexForKey(item("z", 3), 1, "children");
    EXPECT_EQ(namesInModel(model, g), "xzy");
    EXPECT_EQ(log.take(), QStringList{"insert 1-1 under g"});
    group.toObject<Item>()->removeValueAtIndexForKey(0, "children");
    EXPECT_EQ(log.take(), QStringList{"remove 0-0 under g"});
    // A whole new list that is a reordering moves the rows; another list replaces them.
    const ValueArray zy = group.toObject<Item>()->children();
    group.toObject<Item>()->setChildren({zy[1], zy[0]});
    EXPECT_EQ(namesInModel(model, g), "yz");
    EXPECT_EQ(log.take(), QStringList{"layout"});
    group.toObject<Item>()->setChildren({item("w", 4)});
    EXPECT_EQ(namesInModel(model, g), "w");
    EXPECT_EQ(log.take(), (QStringList{"remove 0-1 under g", "insert 0-0 under g"}));

    // A replaced row drops its children before it changes; the new object's are read anew.
    controller->replaceObjectAtArrangedObjectIndex(0, other);
    EXPECT_EQ(log.take(), (QStringList{"remove 0-0 under g", "change 0"}));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    // The dropped group is no longer watched.
    group.toObject<Item>()->setChildren({});
    EXPECT_TRUE(log.take().isEmpty());
}

// The rows under a row are ordered as the rows are: a sort reaches the children shown, and a
// change of a child list under a sort shows sorted.
TEST(ArrayControllerItemModel, OutlineChildrenFollowTheSort)
{
    auto controller = std::make_shared<ArrayController>();
    const Value group = item("g", 5), other = item("h", 1);
    group.toObject<Item>()->setChildren({item("x", 2), item("y", 3), item("w", 1)});
    controller->setContent({group, other});
    ArrayControllerItemModel model(controller, "children");
    model.setColumns(columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex g = model.index(0, 0);
    EXPECT_EQ(namesInModel(model, g), "xyw") << "no sort keys: the children's own order";
    const QPersistentModelIndex y(model.index(1, 0, g));

    controller->setSortKeys({{"size", false}});
    EXPECT_EQ(namesInModel(model), "gh");
    const QModelIndex sortedG = model.index(0, 0);
    EXPECT_EQ(namesInModel(model, sortedG), "yxw");
    EXPECT_EQ(y.row(), 0) << "a view's hold on a child follows it";
    controller->setSortKeys({{"name", true}});
    EXPECT_EQ(namesInModel(model, model.index(0, 0)), "wxy");

    group.toObject<Item>()->insertValueAtIndexForKey(item("a", 9), 3, "children");
    EXPECT_EQ(namesInModel(model, model.index(0, 0)), "awxy");
}

// The view's selection and the controller's selection indexes stay in step both ways, also
// through the model's own changes (no row is shifted twice).
TEST(ArrayControllerItemModel, SelectionStaysInStepBothWays)
{
    auto controller = std::make_shared<ArrayController>();
    controller->setContent({item("a", 1), item("b", 2), item("c", 3), item("d", 4)});
    ArrayControllerItemModel model(controller);
    model.setColumns(columns());
    QItemSelectionModel selection(&model);
    new ItemSelectionBinding(&model, &selection);
    const auto viewRows = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : selection.selectedRows()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{1}));
    selection.select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{1, 3}));

    controller->setSelectionIndexes({0, 2});
    EXPECT_EQ(viewRows(), (std::vector<int>{0, 2}));

    controller->removeObjectAtArrangedObjectIndex(0); // a selected row goes, the other moves up
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{1}));
    EXPECT_EQ(viewRows(), std::vector<int>{1});
    controller->insertObject(item("e", 0), 0);
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{2}));
    EXPECT_EQ(viewRows(), std::vector<int>{2});
    controller->setSortKeys({{"size", false}}); // d c b e: c moves from row 2 to row 1
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{1}));
    EXPECT_EQ(viewRows(), std::vector<int>{1});
    EXPECT_EQ(selection.selectedRows().value(0).data().toString(), "c");
}
