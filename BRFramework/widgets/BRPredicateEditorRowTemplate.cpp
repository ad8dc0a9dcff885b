/*
 * Builds the widgets for one row of a condition editor: a pop-up of keys, a pop-up of operators
 * and a value field, placed side by side at fixed sizes. The derived template takes those three
 * views from the base method and appends a unit label, either a fixed text or a label that follows
 * a setting. Bound labels get their settings through one pointer shared by all templates; it is
 * read when a label is made, so it has to be set before the views are requested.
 */
#include "BRFramework/widgets/BRPredicateEditorRowTemplate.h"

#include "platform/graphics/Font.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <cmath>

using namespace platform;

namespace {

constexpr int kRowHeight = 22;
constexpr int kSpacing = 8;
constexpr int kPopupWidth = 140;
constexpr int kOperatorWidth = 110;
constexpr int kFieldWidth = 80;
constexpr int kUnitLabelWidth = 40;

QComboBox* popup(const std::vector<BRPredicateEditorRowTemplate::Choice>& choices)
{
    // The title is what the user sees; the value is stored as the item's data, so a choice is read
    // back from there and not from its text.
    auto* box = new QComboBox;
    for (const auto& choice : choices) box->addItem(choice.title, choice.value);
    return box;
}

Observable*& settingsSource()
{
    static Observable* settings = nullptr;
    return settings;
}

} // namespace

BRPredicateEditorRowTemplate::BRPredicateEditorRowTemplate(std::vector<Choice> leftExpressions,
                                                           AttributeType rightExpressionAttributeType, int modifier,
                                                           std::vector<Choice> operators, int options)
    : m_leftExpressions(std::move(leftExpressions)), m_attributeType(rightExpressionAttributeType),
      m_modifier(modifier), m_operators(std::move(operators)), m_options(options)
{
}

std::unique_ptr<BRPredicateEditorRowTemplate> BRPredicateEditorRowTemplate::copy() const
{
    // Plain new, because std::make_unique cannot reach the protected copy constructor.
    return std::unique_ptr<BRPredicateEditorRowTemplate>(new BRPredicateEditorRowTemplate(*this));
}

std::vector<QWidget*> BRPredicateEditorRowTemplate::templateViews() const
{
    QComboBox* keys = popup(m_leftExpressions);
    QComboBox* operators = popup(m_operators);
    auto* value = new QLineEdit;
    // The validator is a child of the field and is deleted with it; a String field gets none.
    if (m_attributeType == AttributeType::Double) value->setValidator(new QDoubleValidator(value));
    if (m_attributeType == AttributeType::Integer) value->setValidator(new QIntValidator(value));
    keys->setGeometry(0, 0, kPopupWidth, kRowHeight);
    operators->setGeometry(kPopupWidth + kSpacing, 0, kOperatorWidth, kRowHeight);
    // Starts after both pop-ups and two gaps: 140 + 110 + 2 * 8 = 266.
    value->setGeometry(kPopupWidth + kOperatorWidth + 2 * kSpacing, 0, kFieldWidth, kRowHeight);
    // The order matters: appendUnitLabel takes the third view as the value field.
    return {keys, operators, value};
}

BRBoundLabel::BRBoundLabel(Observable& settings, const QString& keyPath, QWidget* parent)
    : QLabel(parent), m_settings(settings), m_keyPath(keyPath)
{
    // Registers for new values only, so the current one is read separately right after.
    m_settings.addObserver(this, m_keyPath, ObservingOptionNew, nullptr);
    showValue();
}

// The key path and null context match those of the registration.
BRBoundLabel::~BRBoundLabel() { m_settings.removeObserver(this, m_keyPath, nullptr); }

void BRBoundLabel::observeValueForKeyPath(const QString&, Object*, const ValueDictionary&, const void*) { showValue(); }

void BRBoundLabel::showValue()
{
    const Value value = m_settings.valueForKeyPath(m_keyPath);
    setText(value.isNull() ? QString() : value.toString());
}

OHPredicateEditorRowTemplate::OHPredicateEditorRowTemplate(std::vector<Choice> leftExpressions,
                                                           AttributeType rightExpressionAttributeType, int modifier,
                                                           std::vector<Choice> operators, int options,
                                                           bool usesBindingForUnitName,
                                                           const QString& unitNameOrBinding)
    : BRPredicateEditorRowTemplate(std::move(leftExpressions), rightExpressionAttributeType, modifier,
                                   std::move(operators), options),
      m_usesBindingForUnitName(usesBindingForUnitName), m_unitNameOrBinding(unitNameOrBinding)
{
}

void OHPredicateEditorRowTemplate::setApplicationSettings(Observable* settings) { settingsSource() = settings; }

Observable* OHPredicateEditorRowTemplate::applicationSettings() { return settingsSource(); }

std::unique_ptr<BRPredicateEditorRowTemplate> OHPredicateEditorRowTemplate::copy() const
{
    return std::make_unique<OHPredicateEditorRowTemplate>(*this);
}

std::vector<QWidget*> OHPredicateEditorRowTemplate::templateViews() const
{
    return appendUnitLabel(BRPredicateEditorRowTemplate::templateViews());
}

std::vector<QWidget*> OHPredicateEditorRowTemplate::appendUnitLabel(std::vector<QWidget*> views) const
{
    if (views.size() < 3) return views;
    const QRect value = views[2]->geometry();
    // With a binding but no settings the label stays empty instead of showing the raw key path.
    QLabel* label = m_usesBindingForUnitName && settingsSource()
                        ? new BRBoundLabel(*settingsSource(), m_unitNameOrBinding)
                        : new QLabel(m_usesBindingForUnitName ? QString() : m_unitNameOrBinding);
    label->setFont(systemFont(systemFontSizeForControlSize(ControlSize::Mini)));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    label->setGeometry(value.x() + value.width() + 8, value.y(), kUnitLabelWidth, value.height());
    // Replaces the size set above with that of the text, so it comes before the centring, which
    // needs the final height: a label 13 high in a field 22 high moves down by 4.5, truncated to
    // 4.
    label->adjustSize();
    label->move(label->x(), value.y() + int(std::trunc((value.height() - label->height()) * 0.5)));
    views.push_back(label);
    return views;
}
