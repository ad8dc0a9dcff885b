#pragma once

#include "platform/foundation/text/KeyValueSource.h"
#include "platform/foundation/text/TimeZone.h"
#include "platform/foundation/values/ValueTransformer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform {

class TokenField;

// How a binding shows and takes values.
struct BindingOptions {
    // Turns the model's value into what the widget shows, and an edited value back.
    ValueTransformerPtr transformer{};
    // Texts shown (greyed, as placeholders) for differing values of a selection, for no
    // selection and for a null value.
    QString multipleValuesPlaceholder{};
    QString noSelectionPlaceholder{};
    QString nullPlaceholder{};
    // What a widget that always shows a value (a date-time edit) shows for differing values.
    Value multipleValuesPlaceholderValue{};
    // false: a field whose selection holds differing values cannot be edited.
    bool allowsEditingMultipleValues = true;
    // Texts of numbers: shown and read back. Defaults: up to two decimals in the current locale;
    // an empty text reads as null.
    std::function<QString(const Value&)> format{};
    std::function<Value(const QString&)> parse{};
};

// Keeps one widget and one key path of a KeyValueSource in step, both ways. Made by the bind
// functions below; it is a child of its widget (deleted with it) and replaces an earlier binding
// of that widget. It holds its source shared, so a source outlives the widgets bound to it.
//
// Showing: the model's value (or marker) is read whenever the source reports a change of the key
// path and shown through the transformer; differing values and no selection show their
// placeholders, a null value the null placeholder.
//
// Editing: what the user types is pending until it is committed - Return or leaving a text field,
// choosing an entry of a pop-up or combo box, clicking a check box - or until commitEditing;
// discardEditing shows the model's value again. A committed value goes back through the
// transformer to the source; a selection marker (an untouched field of differing values) writes
// nothing.
//
// The combo rule: an editable combo box bound to differing values reports the marker while its
// text is empty, so a field left empty keeps every object's own value; Delete or Backspace in it
// ends that, and an empty field then clears the value of every object.
//
// Main thread only.
class Binding : public QObject {
    Q_OBJECT
public:
    using SourcePtr = std::shared_ptr<KeyValueSource>;

    static Binding* bind(QLineEdit* field, SourcePtr source, const QString& keyPath, BindingOptions options = {});
    // An editable combo box (its text is the value; BRFixedBindingComboBox answers the marker);
    // its entries are the caller's.
    static Binding* bindComboBox(QComboBox* combo, SourcePtr source, const QString& keyPath,
                                 BindingOptions options = {});
    // A pop-up: a non-editable combo box whose entries stand for the given values (title, value).
    // A value none of them matches, differing values and no selection select nothing and show the
    // placeholder.
    static Binding* bindPopUp(QComboBox* popUp, SourcePtr source, const QString& keyPath,
                              std::vector<std::pair<QString, Value>> choices, BindingOptions options = {});
    // A check box: differing values show the third state; a click sets all.
    static Binding* bind(QCheckBox* box, SourcePtr source, const QString& keyPath, BindingOptions options = {});
    // A date-time edit of a Date: shown as wall-clock time of the binding's time zone
    // (setTimeZone; the default zone until set); a zone change keeps the moment.
    static Binding* bind(QDateTimeEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options = {});
    // A plain text edit: the text is pending while typed, committed when the edit loses the focus.
    static Binding* bind(QPlainTextEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options = {});
    // A token field over a list of texts (null for no tokens); each change of the tokens is
    // committed at once. Differing lists show no tokens, and stay untouched until the user changes
    // the tokens.
    static Binding* bind(TokenField* field, SourcePtr source, const QString& keyPath, BindingOptions options = {});
    // A label: shows the value, never edits.
    static Binding* bind(QLabel* label, SourcePtr source, const QString& keyPath, BindingOptions options = {});

    // The widget's binding, nullptr when it has none.
    static Binding* bindingOf(const QWidget* widget);
    // Removes the widget's binding.
    static void unbind(QWidget* widget);

    ~Binding() override;

    QWidget* widget() const { return m_widget; }
    const QString& keyPath() const { return m_keyPath; }
    const SourcePtr& source() const { return m_source; }

    // The model's value as last shown: the value, or a marker.
    const Value& modelValue() const { return m_modelValue; }
    bool hasPendingEdit() const { return m_pending; }
    // Writes the pending edit (if any) to the source; true when something was written.
    bool commitEditing();
    // Drops the pending edit and shows the model's value again.
    void discardEditing();
    // Reads the model again and shows it (also done on every reported change).
    void refresh();

    // For date-time edits: the zone the moment is shown and entered in; nullopt: the default zone.
    void setTimeZone(std::optional<TimeZone> zone);

    // Placeholder of the current state ("" when the value is shown).
    QString currentPlaceholder() const;

protected:
    Binding(QWidget* widget, SourcePtr source, QString keyPath, BindingOptions options);

    // Shows the (transformed) value; called with updating() true.
    virtual void show(const Value& shown) = 0;
    // The edited value as the widget has it (before the reverse transformation), or a marker.
    virtual Value editedValue() const = 0;

    const BindingOptions& options() const { return m_options; }
    bool isMultiple() const;
    bool isNoSelection() const;
    bool updating() const { return m_updating; }
    void markPending();
    void install();
    QString textOf(const Value& value) const;
    Value valueOfText(const QString& text) const;
    const std::optional<TimeZone>& timeZone() const { return m_timeZone; }

private:
    QWidget* m_widget;
    SourcePtr m_source;
    QString m_keyPath;
    BindingOptions m_options;
    KeyValueSource::Observation m_observation;
    Value m_modelValue;
    std::optional<TimeZone> m_timeZone;
    bool m_pending = false;
    bool m_updating = false;
};

// The bindings of one editor, made from its binding table: commits or discards the field being
// edited, rebinds all against a new source. The bindings belong to their widgets; the set only
// refers to them (a binding deleted with its widget leaves the set).
class BindingSet {
public:
    void add(Binding* binding);
    // Commits every pending edit; true when something was written.
    bool commitEditing();
    void discardEditing();
    void refresh();
    std::vector<Binding*> bindings() const;
    void clear() { m_bindings.clear(); }

private:
    std::vector<QPointer<Binding>> m_bindings;
};

} // namespace platform
