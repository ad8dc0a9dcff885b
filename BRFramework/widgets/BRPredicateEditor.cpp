/*
 * Edits a predicate as a tree of nodes shown as a flat list of indented rows. setPredicate builds
 * the tree, rebuildRows walks it depth first into m_rows and makes one widget row per node, and
 * predicate() turns the tree back into a predicate. The widgets write straight into their nodes;
 * edits that alter the set of rows or their controls go through structureChanged, which makes all
 * rows anew. Templates must be set first, because comparison nodes refer to them by index.
 * Predicates that match no template are kept whole and shown as disabled text.
 */
#include "BRFramework/widgets/BRPredicateEditor.h"

#include "BRFramework/widgets/BRPredicateEditorRowTemplate.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Date.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using platform::Value;
using Op = ComparisonPredicate::Operator;

namespace {

constexpr int kEditorRowHeight = 30;

// A new date row starts at the present moment, as the rest of the program reads it.
QDateTime nowAsDateTime()
{
    return QDateTime::fromSecsSinceEpoch(qint64(platform::Date::now().timeIntervalSince1970()));
}
constexpr int kEditorIndent = 22;
constexpr int kEditorMinimumValueWidth = 50;

QString editorOperatorTitle(Op op)
{
    switch (op) {
    case Op::EqualTo: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is"));
    case Op::NotEqualTo: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is not"));
    case Op::Contains: return platform::localized(QStringLiteral("PREDICATE-EDITOR:contains"));
    case Op::BeginsWith: return platform::localized(QStringLiteral("PREDICATE-EDITOR:begins with"));
    case Op::EndsWith: return platform::localized(QStringLiteral("PREDICATE-EDITOR:ends with"));
    case Op::LessThan: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is less than"));
    case Op::GreaterThan: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is greater than"));
    case Op::LessThanOrEqualTo: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is at most"));
    case Op::GreaterThanOrEqualTo: return platform::localized(QStringLiteral("PREDICATE-EDITOR:is at least"));
    // An operator without a title here still gets a visible entry, its number.
    default: return QString::number(int(op));
    }
}

// Compound types in the pop-up's order: Any (OR), All (AND), None (NOT).
const CompoundPredicate::Type kEditorCompoundTypes[] = {CompoundPredicate::Type::Or, CompoundPredicate::Type::And,
                                                  CompoundPredicate::Type::Not};

int editorCompoundIndex(CompoundPredicate::Type type)
{
    for (int i = 0; i < 3; ++i)
        if (kEditorCompoundTypes[i] == type) return i;
    // A type not in the table shows as All.
    return 1;
}

std::optional<double> editorReadNumber(const QString& text, bool integer)
{
    // The plain C form is tried first and the user's locale second. In a German locale "1,5" fails
    // the first attempt and reads as 1.5 in the second, while "1.5" is accepted at once. Empty
    // text gives nullopt, and so does an integer outside the range of int.
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (integer) {
        int value = trimmed.toInt(&ok);
        if (!ok) value = QLocale().toInt(trimmed, &ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    double value = trimmed.toDouble(&ok);
    if (!ok) value = QLocale().toDouble(trimmed, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QToolButton* editorRowButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(false);
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

// One row of the editor. A node is a compound, a kept predicate or a template comparison, tested
// in that spirit throughout: kept, when set, overrides the template fields. Children are held by
// unique_ptr so that a node's address survives changes to the vector around it; m_rows and the
// widgets' connections rely on that. The parent pointer is null only for the root.
struct BRPredicateEditor::Node {
    bool compound = false;
    CompoundPredicate::Type type = CompoundPredicate::Type::And;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    // Comparison rows.
    int templateIndex = 0;
    // Index into the operators of the node's template, not an Op value, so it must be worked out
    // again whenever templateIndex changes.
    int operatorIndex = 0;
    QString text;
    QDateTime date;
    // A comparison without a template, kept whole.
    PredicatePtr kept;
    // The row's widgets while shown.
    QWidget* row = nullptr;
    // A child widget of row, deleted along with it. It stays null for compound and kept rows.
    QWidget* value = nullptr;
};

BRPredicateEditor::BRPredicateEditor(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

BRPredicateEditor::~BRPredicateEditor()
{
    clearRows(); // the rows' connections point into the nodes
}

void BRPredicateEditor::setRowTemplates(std::vector<RowTemplate> templates)
{
    m_templates = std::move(templates);
    // Existing nodes hold indexes into the old list, so the tree is dropped for a single default
    // row. A caller that wants its predicate back must set it again afterwards.
    setPredicate(nullptr);
}

void BRPredicateEditor::setValueValidator(ValueValidator validator)
{
    m_validator = std::move(validator);
    // Rows already on screen are judged by the new validator at once, without a rebuild.
    for (Node* node : m_rows) markValidity(*node);
}

int BRPredicateEditor::rowHeight() { return kEditorRowHeight; }

int BRPredicateEditor::numberOfRows() const { return int(m_rows.size()); }

QSize BRPredicateEditor::sizeHint() const { return {560, numberOfRows() * kEditorRowHeight}; }

BRPredicateEditor::Node* BRPredicateEditor::nodeAt(int row) const
{
    // Callers pass row numbers from outside; a number out of range gives null, which they treat as
    // nothing to do.
    return row >= 0 && row < numberOfRows() ? m_rows[size_t(row)] : nullptr;
}

std::unique_ptr<BRPredicateEditor::Node> BRPredicateEditor::comparisonNode(int templateIndex) const
{
    auto node = std::make_unique<Node>();
    node->templateIndex = templateIndex;
    // Set whatever the key's type, so that a later switch to a date key finds a day to show. Text
    // starts empty, which makes a new number row invalid until something is typed.
    node->date = nowAsDateTime();
    return node;
}

void BRPredicateEditor::setPredicate(const PredicatePtr& predicate)
{
    std::unique_ptr<Node> root = predicate ? nodeFromPredicate(predicate) : nullptr;
    // The root is made a compound in every case, so each comparison row has a parent to insert
    // siblings into. A lone "a = 1" becomes All of [a = 1], and null becomes All with one default
    // row from template 0.
    if (!root || !root->compound) {
        auto wrapper = std::make_unique<Node>();
        wrapper->compound = true;
        std::unique_ptr<Node> child = root ? std::move(root) : comparisonNode(0);
        child->parent = wrapper.get();
        wrapper->children.push_back(std::move(child));
        root = std::move(wrapper);
    }
    clearRows(); // the rows point into the old tree
    m_root = std::move(root);
    // Calls rebuildRows rather than structureChanged, so loading a predicate does not emit
    // changed().
    rebuildRows();
}

std::unique_ptr<BRPredicateEditor::Node> BRPredicateEditor::nodeFromPredicate(const PredicatePtr& predicate) const
{
    auto node = std::make_unique<Node>();
    if (predicate->kind() == platform::Predicate::Kind::Compound) {
        const auto& compound = static_cast<const CompoundPredicate&>(*predicate);
        node->compound = true;
        node->type = compound.compoundPredicateType();
        std::vector<PredicatePtr> subpredicates = compound.subpredicates();
        // "None of a, b" is stored as NOT (a OR b).
        if (node->type == CompoundPredicate::Type::Not && subpredicates.size() == 1 &&
            subpredicates.front()->kind() == platform::Predicate::Kind::Compound &&
            static_cast<const CompoundPredicate&>(*subpredicates.front()).compoundPredicateType() == CompoundPredicate::Type::Or)
            subpredicates = static_cast<const CompoundPredicate&>(*subpredicates.front()).subpredicates();
        for (const PredicatePtr& sub : subpredicates) {
            std::unique_ptr<Node> child = nodeFromPredicate(sub);
            child->parent = node.get();
            node->children.push_back(std::move(child));
        }
        return node;
    }
    // Kept is set first and cleared only once a template fits, so each early return below leaves
    // the predicate untouched.
    node->kept = predicate;
    if (predicate->kind() != platform::Predicate::Kind::Comparison) return node;
    const auto& comparison = static_cast<const ComparisonPredicate&>(*predicate);
    if (comparison.leftExpression()->expressionType() != platform::Expression::Type::KeyPath ||
        comparison.rightExpression()->expressionType() != platform::Expression::Type::ConstantValue)
        return node;
    for (size_t t = 0; t < m_templates.size(); ++t) {
        const RowTemplate& row = m_templates[t];
        if (row.keyPath != comparison.leftExpression()->keyPath()) continue;
        const auto op = std::find(row.operators.begin(), row.operators.end(), comparison.predicateOperatorType());
        // The first template with the key path decides: if it lacks the operator, later templates
        // for the same key are not tried and the predicate stays kept.
        if (op == row.operators.end()) return node;
        const Value& constant = comparison.rightExpression()->constantValue();
        node->kept = nullptr;
        node->templateIndex = int(t);
        node->operatorIndex = int(op - row.operators.begin());
        if (row.valueType == ValueType::Date) {
            node->date = constant.isDate()
                             ? QDateTime::fromSecsSinceEpoch(qint64(constant.toDate().timeIntervalSince1970()))
                             : nowAsDateTime();
        } else if (constant.isNull()) {
            node->text.clear();
        } else if (row.valueType == ValueType::Integer) {
            // The fraction is cut off, so a constant of 3.7 appears as 3.
            node->text = QString::number(qint64(constant.toDouble()));
        } else if (row.valueType == ValueType::Double) {
            // Up to ten significant digits: a third appears as 0.3333333333, and predicate() reads
            // that text back.
            node->text = QString::number(constant.toDouble(), 'g', 10);
        } else {
            node->text = constant.toString();
        }
        return node;
    }
    return node;
}

PredicatePtr BRPredicateEditor::predicate() const
{
    return m_root ? predicateOf(*m_root) : nullptr;
}

// The reverse of nodeFromPredicate, working from the leaves up. None of [a, b] becomes NOT (a OR
// b), the form nodeFromPredicate unpacks again, while None of [a] becomes a plain NOT a.
PredicatePtr BRPredicateEditor::predicateOf(const Node& node) const
{
    if (node.kept) return node.kept;
    if (node.compound) {
        std::vector<PredicatePtr> subpredicates;
        for (const auto& child : node.children) subpredicates.push_back(predicateOf(*child));
        if (node.type != CompoundPredicate::Type::Not) return CompoundPredicate::create(node.type, std::move(subpredicates));
        if (subpredicates.size() == 1) return CompoundPredicate::notPredicate(subpredicates.front());
        return CompoundPredicate::notPredicate(CompoundPredicate::orPredicate(std::move(subpredicates)));
    }
    const RowTemplate& row = m_templates[size_t(node.templateIndex)];
    const Op op = row.operators[size_t(node.operatorIndex)];
    // Number text that does not parse leaves this null instead of failing, so a caller should ask
    // isValid() before it uses the predicate.
    Value value;
    switch (row.valueType) {
    case ValueType::Date: value = Value(platform::Date::fromUnixTime(double(node.date.toSecsSinceEpoch()))); break;
    case ValueType::Integer: value = editorReadNumber(node.text, true) ? Value(int(*editorReadNumber(node.text, true))) : Value(); break;
    case ValueType::Double: value = editorReadNumber(node.text, false) ? Value(*editorReadNumber(node.text, false)) : Value(); break;
    case ValueType::String: value = Value(node.text); break;
    }
    return ComparisonPredicate::keyPathComparison(row.keyPath, op, value, row.options);
}

bool BRPredicateEditor::nodeIsValid(const Node& node) const
{
    // Neither kind has a value field, so there is nothing to judge.
    if (node.compound || node.kept) return true;
    const RowTemplate& row = m_templates[size_t(node.templateIndex)];
    if (row.valueType == ValueType::Integer && !editorReadNumber(node.text, true)) return false;
    if (row.valueType == ValueType::Double && !editorReadNumber(node.text, false)) return false;
    // Asked last, so for number keys the validator sees only text that already parses. Date rows
    // are never passed to it.
    if (row.valueType != ValueType::Date && m_validator && !m_validator(row.keyPath, node.text)) return false;
    return true;
}

bool BRPredicateEditor::isValid() const
{
    // m_rows holds every node of the tree, so no separate walk through the children is needed.
    for (const Node* node : m_rows)
        if (!nodeIsValid(*node)) return false;
    return true;
}

bool BRPredicateEditor::rowIsValid(int row) const
{
    const Node* node = nodeAt(row);
    return node && nodeIsValid(*node);
}

void BRPredicateEditor::markValidity(Node& node)
{
    // Compound and kept rows have no value widget.
    if (!node.value) return;
    const bool valid = nodeIsValid(node);
    node.value->setProperty("invalid", !valid);
    node.value->setStyleSheet(valid ? QString() : QStringLiteral("background: #ffd9d9;"));
    node.value->setToolTip(valid ? QString() : platform::localized(QStringLiteral("PREDICATE-EDITOR:Invalid value")));
}

QWidget* BRPredicateEditor::rowWidget(int row) const
{
    const Node* node = nodeAt(row);
    return node ? node->row : nullptr;
}

QWidget* BRPredicateEditor::valueField(int row) const
{
    const Node* node = nodeAt(row);
    // Null for compound and kept rows too. The widget lives only until the next rebuild, so the
    // pointer should not be stored.
    return node ? node->value : nullptr;
}

void BRPredicateEditor::removeRow(int row)
{
    Node* node = nodeAt(row);
    // The root has no parent and cannot be removed.
    if (!node || !node->parent) return;
    clearRows(); // the rows point into the node going
    auto& siblings = node->parent->children;
    // The node goes with its whole subtree, so removing a group also removes the rows under it.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; }));
    structureChanged();
}

namespace {
// Where a new row goes: inside a compound row (first), else after the row among its siblings.
template <typename NodeT>
void editorInsertAfter(NodeT* at, std::unique_ptr<NodeT> added)
{
    if (at->compound) {
        added->parent = at;
        at->children.insert(at->children.begin(), std::move(added));
        return;
    }
    // Not null here: only compounds can be the root, and those have returned above.
    NodeT* parent = at->parent;
    auto& siblings = parent->children;
    const auto position = std::find_if(siblings.begin(), siblings.end(), [at](const auto& c) { return c.get() == at; });
    added->parent = parent;
    siblings.insert(position + 1, std::move(added));
}
} // namespace

void BRPredicateEditor::addComparisonRowAfter(int row)
{
    Node* node = nodeAt(row);
    if (!node || m_templates.empty()) return;
    // A new comparison repeats the key of the row it follows, as a start for the next condition.
    const int templateIndex = !node->compound && !node->kept ? node->templateIndex : 0;
    editorInsertAfter(node, comparisonNode(templateIndex));
    structureChanged();
}

void BRPredicateEditor::addCompoundRowAfter(int row, CompoundPredicate::Type type)
{
    Node* node = nodeAt(row);
    if (!node || m_templates.empty()) return;
    auto compound = std::make_unique<Node>();
    compound->compound = true;
    compound->type = type;
    // A new group starts with one comparison, so it is not empty when it appears.
    std::unique_ptr<Node> child = comparisonNode(0);
    child->parent = compound.get();
    compound->children.push_back(std::move(child));
    editorInsertAfter(node, std::move(compound));
    structureChanged();
}

void BRPredicateEditor::setComparison(int row, const QString& keyPath, Op op, const QString& text)
{
    Node* node = nodeAt(row);
    if (!node || node->compound) return;
    // An unknown key path falls out of the loop with the node unchanged and no changed() signal.
    for (size_t t = 0; t < m_templates.size(); ++t) {
        if (m_templates[t].keyPath != keyPath) continue;
        const auto& ops = m_templates[t].operators;
        node->kept = nullptr;
        node->templateIndex = int(t);
        const auto found = std::find(ops.begin(), ops.end(), op);
        // An operator the template does not offer falls back to its first one.
        node->operatorIndex = found == ops.end() ? 0 : int(found - ops.begin());
        node->text = text;
        structureChanged();
        return;
    }
}

void BRPredicateEditor::setCompoundType(int row, CompoundPredicate::Type type)
{
    Node* node = nodeAt(row);
    if (!node || !node->compound) return;
    node->type = type;
    // A rebuild, because the row's pop-up has to show the new type; when the user picks the type
    // there, it already does.
    structureChanged();
}

void BRPredicateEditor::structureChanged()
{
    // Before the signal, so that a listener sees the new row count and widgets.
    rebuildRows();
    emit changed();
}

void BRPredicateEditor::clearRows()
{
    // Reads each node, so it must run while the nodes in m_rows still exist, before a tree or
    // subtree is freed. It deletes the widgets at once, so it must not be called directly from a
    // signal of one of them; the handlers that lead here queue their calls for that reason.
    for (Node* node : m_rows) {
        delete node->row;
        node->row = nullptr;
        node->value = nullptr;
    }
    m_rows.clear();
}

void BRPredicateEditor::rebuildRows()
{
    clearRows();
    // Depth first, parent before children: Any of [a, All of [b, c]] gives the rows Any, a, All,
    // b, c at depths 0, 1, 1, 2, 2 and a height of 5 * 30 = 150. It is a std::function so that it
    // can call itself.
    std::function<void(Node&, int)> add = [&](Node& node, int depth) {
        // Added before makeRow, which takes the row's index from numberOfRows() - 1.
        m_rows.push_back(&node);
        node.row = makeRow(node, depth);
        m_layout->addWidget(node.row);
        for (const auto& child : node.children) add(*child, depth + 1);
    };
    if (m_root) add(*m_root, 0);
    setFixedHeight(numberOfRows() * kEditorRowHeight);
    updateGeometry();
}

QWidget* BRPredicateEditor::makeRow(Node& node, int depth)
{
    auto* row = new QWidget(this);
    row->setFixedHeight(kEditorRowHeight);
    auto* line = new QHBoxLayout(row);
    // Each level shifts the row by 22 pixels: a row at depth 2 starts at 4 + 2 * 22 = 48.
    line->setContentsMargins(4 + depth * kEditorIndent, 2, 4, 2);
    line->setSpacing(6);
    if (node.compound) {
        auto* types = new QComboBox(row);
        for (const char* key : {"PREDICATE-EDITOR:Any", "PREDICATE-EDITOR:All", "PREDICATE-EDITOR:None"})
            types->addItem(platform::localized(QString::fromLatin1(key)));
        types->setCurrentIndex(editorCompoundIndex(node.type));
        // Holding a reference to the node is sound because clearRows deletes the widgets before
        // their nodes are freed. No rebuild is needed, since the type affects no other control.
        connect(types, qOverload<int>(&QComboBox::activated), this, [this, &node](int index) {
            node.type = kEditorCompoundTypes[index];
            emit changed();
        });
        line->addWidget(types);
        line->addWidget(new QLabel(platform::localized(QStringLiteral("PREDICATE-EDITOR:of the following are true")), row));
    } else if (node.kept) {
        // Shown for reading only, but the row can still be removed and others added after it.
        auto* label = new QLabel(node.kept->predicateFormat(), row);
        label->setEnabled(false);
        line->addWidget(label);
    } else {
        makeComparisonViews(node, row);
    }
    line->addStretch(1);
    // The buttons capture this number; it remains theirs because each change to the row order
    // makes all rows anew.
    const int index = numberOfRows() - 1;
    QToolButton* remove = editorRowButton(QStringLiteral("\u2212"), platform::localized(QStringLiteral("PREDICATE-EDITOR:Remove")), row);
    remove->setEnabled(node.parent != nullptr);
    QToolButton* add = editorRowButton(QStringLiteral("+"), platform::localized(QStringLiteral("PREDICATE-EDITOR:Add Condition")), row);
    QToolButton* nest = editorRowButton(QStringLiteral("\u2026"), platform::localized(QStringLiteral("PREDICATE-EDITOR:Add Group")), row);
    line->addWidget(remove);
    line->addWidget(add);
    line->addWidget(nest);
    // Queued: the buttons rebuild the rows, their own row among them.
    connect(remove, &QToolButton::clicked, this, [this, index] { QMetaObject::invokeMethod(this, [this, index] { removeRow(index); }, Qt::QueuedConnection); });
    connect(add, &QToolButton::clicked, this, [this, index] { QMetaObject::invokeMethod(this, [this, index] { addComparisonRowAfter(index); }, Qt::QueuedConnection); });
    connect(nest, &QToolButton::clicked, this, [this, index] {
        QMetaObject::invokeMethod(this, [this, index] { addCompoundRowAfter(index, CompoundPredicate::Type::Or); }, Qt::QueuedConnection);
    });
    return row;
}

QWidget* BRPredicateEditor::makeComparisonViews(Node& node, QWidget* row)
{
    // Relies on makeRow having given the row a QHBoxLayout before this call.
    auto* line = static_cast<QHBoxLayout*>(row->layout());
    const RowTemplate& shape = m_templates[size_t(node.templateIndex)];
    auto* keys = new QComboBox(row);
    for (const RowTemplate& t : m_templates) keys->addItem(t.title);
    keys->setCurrentIndex(node.templateIndex);
    keys->setMaxVisibleItems(20);
    auto* operators = new QComboBox(row);
    for (const Op op : shape.operators) operators->addItem(editorOperatorTitle(op));
    operators->setCurrentIndex(node.operatorIndex);
    line->addWidget(keys);
    line->addWidget(operators);
    connect(keys, qOverload<int>(&QComboBox::activated), this, [this, &node](int index) {
        if (index == node.templateIndex) return;
        // Read before templateIndex changes, because operatorIndex has meaning only with the old
        // template. If the new key offers the same operator it stays selected, at its new
        // position; otherwise the first one is taken. The typed text is carried over and judged
        // again in the rebuilt row.
        const Op op = m_templates[size_t(node.templateIndex)].operators[size_t(node.operatorIndex)];
        const auto& ops = m_templates[size_t(index)].operators;
        const auto same = std::find(ops.begin(), ops.end(), op);
        node.templateIndex = index;
        node.operatorIndex = same == ops.end() ? 0 : int(same - ops.begin());
        // Queued: this pop-up goes with the rebuilt row.
        QMetaObject::invokeMethod(this, [this] { structureChanged(); }, Qt::QueuedConnection);
    });
    connect(operators, qOverload<int>(&QComboBox::activated), this, [this, &node](int index) {
        // The value field does not depend on the operator, so the row can stay as it is.
        node.operatorIndex = index;
        emit changed();
    });

    if (shape.valueType == ValueType::Date) {
        auto* date = new QDateEdit(node.date.date(), row);
        date->setCalendarPopup(true);
        connect(date, &QDateEdit::dateChanged, this, [this, &node](QDate day) {
            // The field edits only the day; the time of day is carried over, so 14:30 on the 5th
            // becomes 14:30 on the 9th.
            node.date = QDateTime(day, node.date.time());
            emit changed();
        });
        node.value = date;
    } else {
        auto* field = new QLineEdit(node.text, row);
        field->setMinimumWidth(kEditorMinimumValueWidth);
        connect(field, &QLineEdit::textChanged, this, [this, &node](const QString& text) {
            node.text = text;
            markValidity(node);
            // Sent on each edit of the text, even when it has just become invalid, so listeners
            // must check validity themselves.
            emit changed();
        });
        node.value = field;
    }
    line->addWidget(node.value, 1);
    if (!shape.unit.isEmpty()) {
        // The unit is either literal text or a settings key. A key needs the settings object to
        // bind to; without one the label stays empty rather than showing the key.
        platform::Observable* settings = OHPredicateEditorRowTemplate::applicationSettings();
        QLabel* unit = shape.unitIsSettingKey && settings ? new BRBoundLabel(*settings, shape.unit, row)
                                                          : new QLabel(shape.unitIsSettingKey ? QString() : shape.unit, row);
        unit->setObjectName(QStringLiteral("unit"));
        unit->setMinimumWidth(40);
        line->addWidget(unit);
    }
    // Marks a fresh row right away, so an empty number field is tinted before the user types.
    markValidity(node);
    return node.value;
}
