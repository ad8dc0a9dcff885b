/*
 * Builds the row of widgets that composes one search term and keeps them in step with the chosen
 * field. The popup is filled from m_fields after sorting, so a popup index is also an index into
 * m_fields. The first load, a user's choice and the add button all go through selectFieldAtIndex,
 * which refills the operators and empties the value. The target receives the builder, not the
 * term, so it has to read searchTerm during its callback, before the value is cleared.
 */
#include "src/app/views/SearchQueryBuilderViewController.h"

#include "platform/foundation/text/TextTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

SearchQueryBuilderViewController::SearchQueryBuilderViewController(SearchQueryBuilderTarget* target, int64_t unitOptions)
    : m_target(target)
    , m_fields(KesaSearchFilterPredicateProducer::availableSearchQueryFields(unitOptions))
{
    // The stable sort leaves fields with equal descriptions in the order the producer gave them.
    std::stable_sort(m_fields.begin(), m_fields.end(), [](const SearchQueryField& a, const SearchQueryField& b) {
        return QString::localeAwareCompare(a.description(), b.description()) < 0;
    });
}

SearchQueryBuilderViewController::~SearchQueryBuilderViewController() = default;

void SearchQueryBuilderViewController::loadView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    m_fieldsPopup = new QComboBox(view);
    for (const SearchQueryField& field : m_fields) m_fieldsPopup->addItem(field.description());
    m_operatorsPopup = new QComboBox(view);
    m_valueField = new QLineEdit(view);
    m_valueField->setMinimumWidth(70);
    m_unitLabel = new QLabel(view);
    m_unitLabel->setMinimumWidth(36);
    m_addButton = new QPushButton(QStringLiteral("+"), view);
    m_addButton->setToolTip(platform::localized(QStringLiteral("UI-SEACHFILTER:Add Term")));
    m_addButton->setFixedWidth(32);
    for (QWidget* part : std::initializer_list<QWidget*>{m_fieldsPopup, m_operatorsPopup, m_valueField, m_unitLabel, m_addButton})
        row->addWidget(part);
    row->setStretch(2, 1);
    setView(view);

    QObject::connect(m_fieldsPopup, qOverload<int>(&QComboBox::activated), view, [this](int index) { selectFieldAtIndex(index); });
    QObject::connect(m_addButton, &QPushButton::clicked, view, [this] { addButtonClicked(); });
    QObject::connect(m_valueField, &QLineEdit::returnPressed, view, [this] { addButtonClicked(); });
    // The first fill needs this direct call, since activated fires for user choices only. It
    // follows setView because selectFieldAtIndex itself asks for view().
    selectFieldAtIndex(0);
}

void SearchQueryBuilderViewController::selectFieldAtIndex(int index)
{
    view();
    if (index < 0 || index >= int(m_fields.size())) return;
    const SearchQueryField& field = m_fields[size_t(index)];
    if (m_fieldsPopup->currentIndex() != index) m_fieldsPopup->setCurrentIndex(index);
    updateOperatorsPopupWithOperators(field.operators);
    m_unitLabel->setText(field.unitName);
    m_valueField->clear();
}

void SearchQueryBuilderViewController::updateOperatorsPopupWithOperators(const QStringList& operators)
{
    // The position is kept, not the operator: at index 2, a list of four stays at 2 and a list of
    // two falls back to 0.
    const int previous = m_operatorsPopup->currentIndex();
    m_operatorsPopup->clear();
    m_operatorsPopup->addItems(operators);
    m_operatorsPopup->setCurrentIndex(previous >= 0 && previous < operators.size() ? previous : 0);
}

const SearchQueryField* SearchQueryBuilderViewController::selectedField() const
{
    // The popup is null until loadView has run and again once its widget is gone.
    if (!m_fieldsPopup) return nullptr;
    const int index = m_fieldsPopup->currentIndex();
    return index >= 0 && index < int(m_fields.size()) ? &m_fields[size_t(index)] : nullptr;
}

std::optional<QString> SearchQueryBuilderViewController::searchTerm() const
{
    if (!m_operatorsPopup) return std::nullopt;
    return SearchQueryBuilder::searchTerm(selectedField(), m_operatorsPopup->currentText(), m_valueField->text());
}

void SearchQueryBuilderViewController::addButtonClicked()
{
    if (m_target) m_target->searchQueryBuilderViewControllerHasNewSearchTerm(*this);
    selectFieldAtIndex(m_fieldsPopup->currentIndex());
}
