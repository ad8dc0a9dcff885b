#pragma once

#include "platform/foundation/values/Observable.h"

#include <QLabel>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

// One kind of row of a condition editor (the custom groups' rules): a pop-up of keys (left
// expressions), a pop-up of operators and a value field. The editor that stacks rows copies a
// template for each row (copy) and asks it for the row's views (templateViews), laid out left to
// right at y 0. Main thread only.
class BRPredicateEditorRowTemplate {
public:
    struct Choice {
        QString title;
        QString value; // the key path or operator the choice stands for
    };
    enum class AttributeType { String, Integer, Double };

    BRPredicateEditorRowTemplate(std::vector<Choice> leftExpressions, AttributeType rightExpressionAttributeType,
                                 int modifier, std::vector<Choice> operators, int options);
    virtual ~BRPredicateEditorRowTemplate() = default;

    virtual std::unique_ptr<BRPredicateEditorRowTemplate> copy() const;
    // New views (the caller owns them): key pop-up, operator pop-up, value field.
    virtual std::vector<QWidget*> templateViews() const;

    const std::vector<Choice>& leftExpressions() const { return m_leftExpressions; }
    const std::vector<Choice>& operators() const { return m_operators; }
    AttributeType rightExpressionAttributeType() const { return m_attributeType; }
    int modifier() const { return m_modifier; }
    int options() const { return m_options; }

protected:
    BRPredicateEditorRowTemplate(const BRPredicateEditorRowTemplate&) = default;

private:
    std::vector<Choice> m_leftExpressions;
    AttributeType m_attributeType;
    int m_modifier;
    std::vector<Choice> m_operators;
    int m_options;
};

// A label showing a setting's value as text and following it while it lives. The settings object
// outlives the label (it is kept for the run).
class BRBoundLabel : public QLabel, private platform::KeyValueObserver {
    Q_OBJECT
public:
    BRBoundLabel(platform::Observable& settings, const QString& keyPath, QWidget* parent = nullptr);
    ~BRBoundLabel() override;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                const platform::ValueDictionary& change, const void* context) override;
    void showValue();

    platform::Observable& m_settings;
    QString m_keyPath;
};

// A row template with the unit of its value (the distance unit, say) in a small label after the
// value field: a fixed text, or, with usesBindingForUnitName, the live value of the application
// setting named by unitNameOrBinding, so that every row follows the user's unit choice at once.
// Rows whose template gives fewer than three views get no label. Copies keep both fields.
class OHPredicateEditorRowTemplate : public BRPredicateEditorRowTemplate {
public:
    OHPredicateEditorRowTemplate(std::vector<Choice> leftExpressions, AttributeType rightExpressionAttributeType,
                                 int modifier, std::vector<Choice> operators, int options,
                                 bool usesBindingForUnitName, const QString& unitNameOrBinding);

    // The application settings the bound labels read (the program sets its shared settings once;
    // not owned, kept for the run). Without them a bound label shows the key path's value as none.
    static void setApplicationSettings(platform::Observable* settings);
    static platform::Observable* applicationSettings();

    std::unique_ptr<BRPredicateEditorRowTemplate> copy() const override;
    std::vector<QWidget*> templateViews() const override;
    // The views of the inherited template with the unit label appended (for templates whose
    // views come from elsewhere).
    std::vector<QWidget*> appendUnitLabel(std::vector<QWidget*> views) const;

    bool usesBindingForUnitName() const { return m_usesBindingForUnitName; }
    void setUsesBindingForUnitName(bool uses) { m_usesBindingForUnitName = uses; }
    const QString& unitNameOrBinding() const { return m_unitNameOrBinding; }
    void setUnitNameOrBinding(const QString& text) { m_unitNameOrBinding = text; }

private:
    bool m_usesBindingForUnitName;
    QString m_unitNameOrBinding;
};
