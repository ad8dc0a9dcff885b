#pragma once

#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Date.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

// A condition editor: rows of one fixed height stacked top to bottom. A compound row ("Any", "All"
// or "None" of the following are true: OR, AND, NOT) holds the rows indented under it; a
// comparison row shows a key pop-up (every template's title), the operators of the chosen
// template, a value field (a date field for dates) and the template's unit: a fixed text or the
// live value of an application setting (BRBoundLabel, the settings of
// OHPredicateEditorRowTemplate::setApplicationSettings). Each row has buttons that remove it, add a
// comparison after it and add a nested compound row after it (inside it, for a compound row). The
// first row is the root compound row; it cannot be removed.
//
// Predicates: setPredicate shows one (an AND root around a lone comparison; a new editor shows
// an AND with one comparison of the first template); predicate() builds platform::Predicate
// objects from the rows ("None" of several rows is NOT of their OR). A comparison whose key path
// has no template, or that is not key path against constant, is kept whole in a read-only row and
// given back unchanged.
//
// Validity: a comparison row is invalid when its value does not read as its template's type
// (integer, real) or the owner's validator refuses it; an invalid row is marked and isValid()
// is false. changed() follows every edit by the user (rows added or removed, a choice, a typed
// character). Main thread only.
class BRPredicateEditor : public QWidget {
    Q_OBJECT
public:
    enum class ValueType { String, Integer, Double, Date };
    struct RowTemplate {
        QString keyPath;
        QString title;
        ValueType valueType = ValueType::String;
        std::vector<platform::ComparisonPredicate::Operator> operators;
        unsigned options = 0;
        QString unit;                  // a fixed (localized) text, or with unitIsSettingKey the setting's key
        bool unitIsSettingKey = false;
    };
    // Whether the typed text of a row of keyPath can be used (beyond its type); none: every text.
    using ValueValidator = std::function<bool(const QString& keyPath, const QString& text)>;

    explicit BRPredicateEditor(QWidget* parent = nullptr);
    ~BRPredicateEditor() override;

    void setRowTemplates(std::vector<RowTemplate> templates);
    const std::vector<RowTemplate>& rowTemplates() const { return m_templates; }
    void setValueValidator(ValueValidator validator);

    void setPredicate(const platform::PredicatePtr& predicate);
    platform::PredicatePtr predicate() const;
    bool isValid() const;

    int numberOfRows() const;
    static int rowHeight();

    // Row operations by row index (display order), as the row buttons do them.
    void removeRow(int row);
    void addComparisonRowAfter(int row);
    void addCompoundRowAfter(int row, platform::CompoundPredicate::Type type);
    // The row's widgets (for tests and pictures): the row itself, and its value field (null for
    // compound rows).
    QWidget* rowWidget(int row) const;
    QWidget* valueField(int row) const;
    bool rowIsValid(int row) const;
    // Chooses a comparison row's template and operator and types its value.
    void setComparison(int row, const QString& keyPath, platform::ComparisonPredicate::Operator op, const QString& text);
    void setCompoundType(int row, platform::CompoundPredicate::Type type);

    QSize sizeHint() const override;

signals:
    void changed();

private:
    struct Node;
    Node* nodeAt(int row) const;
    void clearRows();
    void rebuildRows();
    QWidget* makeRow(Node& node, int depth);
    QWidget* makeComparisonViews(Node& node, QWidget* row);
    void structureChanged();
    std::unique_ptr<Node> comparisonNode(int templateIndex) const;
    std::unique_ptr<Node> nodeFromPredicate(const platform::PredicatePtr& predicate) const;
    platform::PredicatePtr predicateOf(const Node& node) const;
    bool nodeIsValid(const Node& node) const;
    void markValidity(Node& node);

    std::vector<RowTemplate> m_templates;
    ValueValidator m_validator;
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_rows; // display order
    QVBoxLayout* m_layout;
};
