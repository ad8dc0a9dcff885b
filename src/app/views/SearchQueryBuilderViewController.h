#pragma once

#include "BRFramework/widgets/BRViewController.h"
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <vector>

class SearchQueryBuilderViewController;

// Hears the builder's add button.
class SearchQueryBuilderTarget {
public:
    virtual ~SearchQueryBuilderTarget() = default;
    virtual void searchQueryBuilderViewControllerHasNewSearchTerm(SearchQueryBuilderViewController& builder) = 0;
};

// Composes one search term from a field, an operator and a value: a field popup (the field table
// sorted by localized description), the field's operators, a value field with the field's unit
// beside it, and an add button. The field list and its unit names are those of the unit choices
// at creation. Choosing a field refills the operators (the selected index stays when still
// valid), shows its unit and empties the value. The add button tells the target, then empties the
// value again. Return in the value field is the add button. The target is not owned.
// Main thread only.
class SearchQueryBuilderViewController : public BRViewController {
public:
    SearchQueryBuilderViewController(SearchQueryBuilderTarget* target, int64_t unitOptions);
    ~SearchQueryBuilderViewController() override;

    const std::vector<SearchQueryField>& searchableFields() const { return m_fields; }
    void selectFieldAtIndex(int index);
    // "key op value", or nullopt when no field or operator is chosen or the value is blank.
    std::optional<QString> searchTerm() const;
    void addButtonClicked();

    QComboBox* fieldsPopup() const { return m_fieldsPopup; }
    QComboBox* operatorsPopup() const { return m_operatorsPopup; }
    QLineEdit* valueField() const { return m_valueField; }
    QLabel* unitLabel() const { return m_unitLabel; }
    QPushButton* addButton() const { return m_addButton; }

protected:
    void loadView() override;

private:
    void updateOperatorsPopupWithOperators(const QStringList& operators);
    const SearchQueryField* selectedField() const;

    SearchQueryBuilderTarget* m_target;
    std::vector<SearchQueryField> m_fields;
    QPointer<QComboBox> m_fieldsPopup;
    QPointer<QComboBox> m_operatorsPopup;
    QPointer<QLineEdit> m_valueField;
    QPointer<QLabel> m_unitLabel;
    QPointer<QPushButton> m_addButton;
};
