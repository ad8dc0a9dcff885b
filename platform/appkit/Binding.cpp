/*
 * Keeps Qt widgets and values of a KeyValueSource in step, through one base class and a small
 * subclass per kind of widget. Data goes out through refresh, which reads the model's value,
 * transforms it and hands it to the subclass's show; it comes back through commitEditing, which
 * asks editedValue, reverses the transformation, writes to the source and refreshes. Two flags
 * steer this: m_pending marks input not yet written, and m_updating keeps signals caused by show
 * from counting as input. A subclass must have its widget pointer set before it calls install.
 * BindingSet passes commit, discard and refresh on to a group of bindings.
 */
#include "platform/appkit/Binding.h"

#include "platform/appkit/TokenField.h"
#include "platform/appkit/TypedNumber.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/values/Date.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <cmath>

namespace platform {

namespace {

const char* const kBindingProperty = "platform.binding";

QString defaultFormat(const Value& value)
{
    if (value.isNull()) return {};
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isNumber()) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) return {};
        // Two fixed decimals, then the zeros are trimmed: where the locale writes a decimal point,
        // 2.50 becomes "2.5" and 3.00 goes through "3." to "3". The trimming needs the decimal
        // point to be there, since a plain "100" would lose its zeros.
        QString text = QLocale().toString(number, 'f', 2);
        const QChar point = QLocale().decimalPoint().front();
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(point)) text.chop(1);
        }
        return text;
    }
    return value.toString();
}

// Wall-clock time of a zone as a UTC date-time (the edit knows no zones), and back.
QDateTime wallClockOf(Date date, const TimeZone& zone)
{
    const double unix = date.timeIntervalSince1970() + zone.secondsFromGMT(date);
    // Labelled UTC to match the edit's time spec: for a zone at +3600 seconds the moment 0 becomes
    // 01:00 UTC, and the edit shows those digits unchanged.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unix * 1000.0)), Qt::UTC);
}

Date dateOfWallClock(const QDateTime& wall, const TimeZone& zone)
{
    const Date asUtc = Date::fromUnixTime(double(wall.toMSecsSinceEpoch()) / 1000.0);
    // The zone's offset at the moment itself: guessed from the offset at the wall-clock time read
    // as UTC, then taken at the moment so found (one step settles every rule but a skipped hour).
    const Date first = asUtc.dateByAddingTimeInterval(-zone.secondsFromGMT(asUtc));
    // Example with a zone going from +1 h to +2 h at 01:00 UTC and a wall clock of 01:30 that day:
    // the offset at 01:30 UTC is +2 h, so first is 23:30 the day before; the offset there is +1 h,
    // which gives the right moment, 00:30 UTC.
    return asUtc.dateByAddingTimeInterval(-zone.secondsFromGMT(first));
}

// ---------------------------------------------------------------------------------------------

class LineEditBinding final : public Binding {
public:
    LineEditBinding(QLineEdit* field, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(field, std::move(source), keyPath, std::move(options)), m_field(field)
    {
        // textEdited reports what the user types but not setText, so show cannot make an edit
        // pending here.
        connect(field, &QLineEdit::textEdited, this, [this] { markPending(); });
        connect(field, &QLineEdit::editingFinished, this, [this] { commitEditing(); });
        // Called here and not in the base constructor: install ends in refresh, which calls the
        // virtual show, and that needs this class's override and its m_field.
        install();
    }

private:
    void show(const Value& shown) override
    {
        m_field->setText(isMultiple() || isNoSelection() ? QString() : textOf(shown));
        m_field->setPlaceholderText(currentPlaceholder());
        m_field->setReadOnly(isNoSelection() || (isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override { return valueOfText(m_field->text()); }

    QLineEdit* m_field;
};

class ComboBoxBinding final : public Binding {
public:
    ComboBoxBinding(QComboBox* combo, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(combo, std::move(source), keyPath, std::move(options)), m_combo(combo)
    {
        // Must come first: a combo box has a line edit only while it is editable, and the
        // connections and the event filter below need it.
        combo->setEditable(true);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { markPending(); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this] { commitEditing(); });
        connect(combo, &QComboBox::activated, this, [this] {
            // Choosing an entry raises no textEdited, so the edit is marked by hand; otherwise
            // commitEditing would return at once.
            markPending();
            commitEditing();
        });
        combo->lineEdit()->installEventFilter(this);
        install();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                // Backspace in a field that is already empty changes no text and raises no
                // textEdited, so the deletion is noted here. The event is passed on, and the key
                // still edits the text.
                m_deleted = true;
                markPending();
            }
        }
        return Binding::eventFilter(watched, event);
    }

private:
    void show(const Value& shown) override
    {
        // A deletion counts only for the edit it belongs to; after each showing the field is
        // untouched again.
        m_deleted = false;
        m_combo->lineEdit()->setText(isMultiple() || isNoSelection() ? QString() : textOf(shown));
        m_combo->lineEdit()->setPlaceholderText(currentPlaceholder());
        m_combo->setEnabled(!isNoSelection() && !(isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override
    {
        const QString text = m_combo->currentText();
        // The combo rule: empty stands for "untouched" over differing values until a deletion.
        if (text.isEmpty() && isMultiple() && !m_deleted) return multipleValuesMarker();
        // After a deletion the empty text gets here too; it becomes null unless parse says
        // otherwise, and commitEditing writes it.
        return valueOfText(text);
    }

    QComboBox* m_combo;
    bool m_deleted = false;
};

class PopUpBinding final : public Binding {
public:
    PopUpBinding(QComboBox* popUp, SourcePtr source, const QString& keyPath,
                 std::vector<std::pair<QString, Value>> choices, BindingOptions options)
        : Binding(popUp, std::move(source), keyPath, std::move(options)), m_popUp(popUp), m_choices(std::move(choices))
    {
        popUp->setEditable(false);
        popUp->clear();
        // Entry i stands for m_choices[i], in show as in editedValue, so the entries must not be
        // added, removed or reordered elsewhere.
        for (const auto& choice : m_choices) popUp->addItem(choice.first);
        connect(popUp, &QComboBox::activated, this, [this] {
            markPending();
            commitEditing();
        });
        install();
    }

private:
    void show(const Value& shown) override
    {
        // -1 selects nothing, which lets the placeholder show. The search does not stop at a hit,
        // so of two equal choices the later one is selected.
        int index = -1;
        if (!isMultiple() && !isNoSelection())
            for (size_t i = 0; i < m_choices.size(); ++i)
                if (m_choices[i].second == shown) index = int(i);
        m_popUp->setPlaceholderText(currentPlaceholder());
        m_popUp->setCurrentIndex(index);
        m_popUp->setEnabled(!isNoSelection() && !(isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override
    {
        const int index = m_popUp->currentIndex();
        if (index < 0 || index >= int(m_choices.size())) return multipleValuesMarker();
        return m_choices[size_t(index)].second;
    }

    QComboBox* m_popUp;
    std::vector<std::pair<QString, Value>> m_choices;
};

class CheckBoxBinding final : public Binding {
public:
    CheckBoxBinding(QCheckBox* box, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(box, std::move(source), keyPath, std::move(options)), m_box(box)
    {
        connect(box, &QCheckBox::clicked, this, [this] {
            // A click on differing values goes from the third state to checked, then two states.
            m_box->setTristate(false);
            markPending();
            commitEditing();
        });
        install();
    }

private:
    void show(const Value& shown) override
    {
        const bool mixed = isMultiple();
        m_box->setTristate(mixed);
        m_box->setCheckState(mixed ? Qt::PartiallyChecked
                                   : (ValueTransformer::boolValue(shown).value_or(false) ? Qt::Checked : Qt::Unchecked));
        m_box->setEnabled(!isNoSelection() && !(mixed && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override
    {
        if (m_box->checkState() == Qt::PartiallyChecked) return multipleValuesMarker();
        return Value(m_box->checkState() == Qt::Checked);
    }

    QCheckBox* m_box;
};

class DateTimeBinding final : public Binding {
public:
    DateTimeBinding(QDateTimeEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(edit, std::move(source), keyPath, std::move(options)), m_edit(edit)
    {
        // The edit gets wall-clock digits labelled as UTC, so it must work in UTC as well; in
        // local time Qt would shift them by the machine's own offset.
        edit->setTimeSpec(Qt::UTC);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // Unlike a line edit's textEdited, dateTimeChanged also fires when show sets the
            // date-time, and that must not count as an edit.
            if (!updating()) markPending();
        });
        connect(edit, &QDateTimeEdit::editingFinished, this, [this] { commitEditing(); });
        install();
    }

private:
    TimeZone zone() const { return timeZone().value_or(TimeZone::defaultZone()); }
    void show(const Value& shown) override
    {
        Value date = shown;
        if (isMultiple()) date = options().multipleValuesPlaceholderValue;
        // Whatever is no Date, such as null or an unset placeholder value, shows the current time,
        // since the edit needs some date-time. This alone writes nothing, as no edit is pending.
        if (!date.isDate()) date = Value(Date::now());
        m_edit->setDateTime(wallClockOf(date.toDate(), zone()));
        m_edit->setEnabled(!isNoSelection() && !(isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override { return Value(dateOfWallClock(m_edit->dateTime(), zone())); }

    QDateTimeEdit* m_edit;
};

class PlainTextBinding final : public Binding {
public:
    PlainTextBinding(QPlainTextEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(edit, std::move(source), keyPath, std::move(options)), m_edit(edit)
    {
        // textChanged fires for setPlainText too; markPending ignores it while show runs.
        connect(edit, &QPlainTextEdit::textChanged, this, [this] { markPending(); });
        edit->installEventFilter(this);
        install();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A plain text edit has no editingFinished signal, so the loss of focus is caught here.
        // The event is then passed on, as the edit needs it too.
        if (event->type() == QEvent::FocusOut) commitEditing();
        return Binding::eventFilter(watched, event);
    }

private:
    void show(const Value& shown) override
    {
        m_edit->setPlainText(isMultiple() || isNoSelection() ? QString() : textOf(shown));
        m_edit->setPlaceholderText(currentPlaceholder());
        m_edit->setReadOnly(isNoSelection() || (isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override
    {
        const QString text = m_edit->toPlainText();
        return text.isEmpty() ? Value() : Value(text);
    }

    QPlainTextEdit* m_edit;
};

class TokenFieldBinding final : public Binding {
public:
    TokenFieldBinding(TokenField* field, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(field, std::move(source), keyPath, std::move(options)), m_field(field)
    {
        // Should setObjects raise this signal while show runs, markPending ignores it and
        // commitEditing finds nothing pending, so showing a value never writes it back.
        connect(field, &TokenField::objectsChanged, this, [this] {
            markPending();
            commitEditing();
        });
        install();
    }

private:
    void show(const Value& shown) override
    {
        QVariantList objects;
        if (shown.isArray())
            for (const Value& token : shown.toArray())
                if (token.isString()) objects.push_back(token.toString());
        m_field->setObjects(objects);
        m_field->setToolTip(currentPlaceholder());
        m_field->setEnabled(!isNoSelection() && !(isMultiple() && !options().allowsEditingMultipleValues));
    }
    Value editedValue() const override
    {
        ValueArray tokens;
        for (const QVariant& object : m_field->objects()) tokens.push_back(Value(object.toString()));
        if (tokens.empty()) return Value();
        return Value(std::move(tokens));
    }

    TokenField* m_field;
};

class LabelBinding final : public Binding {
public:
    LabelBinding(QLabel* label, SourcePtr source, const QString& keyPath, BindingOptions options)
        : Binding(label, std::move(source), keyPath, std::move(options)), m_label(label)
    {
        install();
    }

private:
    void show(const Value& shown) override
    {
        const QString placeholder = currentPlaceholder();
        // The placeholder wins over the value. For a null model value without a null placeholder,
        // a transformer that turns null into "none" still gets its text shown; with a null
        // placeholder set, that text is shown instead.
        m_label->setText(placeholder.isEmpty() && !shown.isNull() ? textOf(shown) : placeholder);
    }
    Value editedValue() const override { return multipleValuesMarker(); }

    QLabel* m_label;
};

template <class B, class W, class... Args>
Binding* make(W* widget, Args&&... args)
{
    // The old binding has to go before the new one is made: both use the same widget property, so
    // unbinding afterwards would delete the new one. A pending edit of the old binding is dropped,
    // not written.
    Binding::unbind(widget);
    return new B(widget, std::forward<Args>(args)...);
}

} // namespace

// ---------------------------------------------------------------------------------------------

Binding::Binding(QWidget* widget, SourcePtr source, QString keyPath, BindingOptions options)
    : QObject(widget), m_widget(widget), m_source(std::move(source)), m_keyPath(std::move(keyPath)),
      m_options(std::move(options))
{
    // textOf calls format without a check, so it must be set here; parse may stay empty, as
    // valueOfText tests for it.
    if (!m_options.format) m_options.format = defaultFormat;
    widget->setProperty(kBindingProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Binding::~Binding()
{
    // The observer's callback uses this object, so the observation is ended before the members it
    // touches are destroyed.
    m_observation.reset();
}

void Binding::install()
{
    // A change from elsewhere while the user types keeps the typed text until it is committed or
    // discarded.
    if (m_source)
        m_observation = m_source->observeKeyPath(m_keyPath, [this] {
            // While an edit is pending just the model value is updated, so that isMultiple and the
            // number check in valueOfText follow the source without touching the typed text.
            if (m_pending) m_modelValue = m_source->valueForKeyPath(m_keyPath);
            else refresh();
        });
    refresh();
}

Binding* Binding::bind(QLineEdit* field, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<LineEditBinding>(field, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bindComboBox(QComboBox* combo, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<ComboBoxBinding>(combo, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bindPopUp(QComboBox* popUp, SourcePtr source, const QString& keyPath,
                            std::vector<std::pair<QString, Value>> choices, BindingOptions options)
{
    return make<PopUpBinding>(popUp, std::move(source), keyPath, std::move(choices), std::move(options));
}

Binding* Binding::bind(QCheckBox* box, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<CheckBoxBinding>(box, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bind(QDateTimeEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<DateTimeBinding>(edit, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bind(QPlainTextEdit* edit, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<PlainTextBinding>(edit, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bind(TokenField* field, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<TokenFieldBinding>(field, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bind(QLabel* label, SourcePtr source, const QString& keyPath, BindingOptions options)
{
    return make<LabelBinding>(label, std::move(source), keyPath, std::move(options));
}

Binding* Binding::bindingOf(const QWidget* widget)
{
    if (!widget) return nullptr;
    return qobject_cast<Binding*>(widget->property(kBindingProperty).value<QObject*>());
}

void Binding::unbind(QWidget* widget)
{
    if (Binding* binding = bindingOf(widget)) {
        // Cleared before the delete: the property holds a plain pointer, and bindingOf must not
        // find a deleted binding through it.
        widget->setProperty(kBindingProperty, QVariant());
        delete binding;
    }
}

// Both checks look at the model's value, not the shown one, so a transformer's result has no say
// in them.
bool Binding::isMultiple() const { return isMultipleValuesMarker(m_modelValue); }
bool Binding::isNoSelection() const { return isNoSelectionMarker(m_modelValue); }

void Binding::markPending()
{
    if (!m_updating) m_pending = true;
}

QString Binding::currentPlaceholder() const
{
    if (isMultiple()) return m_options.multipleValuesPlaceholder;
    if (isNoSelection()) return m_options.noSelectionPlaceholder;
    if (m_modelValue.isNull()) return m_options.nullPlaceholder;
    return {};
}

QString Binding::textOf(const Value& value) const { return m_options.format(value); }

Value Binding::valueOfText(const QString& text) const
{
    if (m_options.parse) return m_options.parse(text);
    if (text.isEmpty()) return {};
    // Numbers stay numbers when the model (or what the transformer reads back) holds numbers.
    const bool numeric = m_options.transformer
                             ? m_options.transformer->transformedValueClass() == ValueTransformer::ValueClass::Number
                             : m_modelValue.isNumber();
    if (numeric) {
        // Read as the locale writes numbers (its thousands separators too), a unit after it left;
        // a text it would not write is refused (the stored value stays, with a beep) rather than
        // stored cut short ("1,5" as 1, "16,396.44" as 16).
        if (const auto number = typedNumber(text)) return Value(*number);
        systemBeep();
        // The marker stands for "write nothing" here: commitEditing sees it, shows the stored
        // value again and returns false.
        return noSelectionMarker();
    }
    return Value(text);
}

void Binding::refresh()
{
    m_pending = false;
    // Without a source the binding acts as if nothing were selected, which leaves editing widgets
    // read-only or disabled.
    m_modelValue = m_source ? m_source->valueForKeyPath(m_keyPath) : noSelectionMarker();
    Value shown = m_modelValue;
    if (!isSelectionMarker(shown) && m_options.transformer) shown = m_options.transformer->transformedValue(shown);
    m_updating = true;
    show(shown);
    m_updating = false;
}

bool Binding::commitEditing()
{
    if (!m_pending) return false;
    // Cleared before the write: if the source reports the change during setValueForKeyPath, the
    // observer must refresh and not take the edit as still pending, and a nested commit must not
    // write again.
    m_pending = false;
    Value value = editedValue();
    if (isSelectionMarker(value) || !m_source) {
        refresh();
        return false;
    }
    if (m_options.transformer && m_options.transformer->allowsReverseTransformation())
        value = m_options.transformer->reverseTransformedValue(value);
    m_source->setValueForKeyPath(value, m_keyPath);
    // Shows what the source now holds, formatted anew: in a locale with a decimal point, "2.50"
    // stored as the number 2.5 comes back as "2.5" under the default format.
    refresh();
    return true;
}

void Binding::discardEditing()
{
    m_pending = false;
    refresh();
}

void Binding::setTimeZone(std::optional<TimeZone> zone)
{
    m_timeZone = std::move(zone);
    // A refresh would drop the pending edit, so the typed wall-clock time stays on screen;
    // editedValue reads it in the new zone when it is committed.
    if (!m_pending) refresh();
}

// ---------------------------------------------------------------------------------------------

void BindingSet::add(Binding* binding)
{
    // Drops entries whose binding is gone, the same binding added before, and one for the same
    // widget, so a widget is never committed twice. With a null binding it only clears out the
    // dead entries.
    std::erase_if(m_bindings, [binding](const QPointer<Binding>& b) {
        return !b || b == binding || (binding && b->widget() == binding->widget());
    });
    if (binding) m_bindings.emplace_back(binding);
}

bool BindingSet::commitEditing()
{
    bool wrote = false;
    // The |= does not short-circuit, so each binding commits even after an earlier one has
    // written.
    for (Binding* binding : bindings()) wrote |= binding->commitEditing();
    return wrote;
}

void BindingSet::discardEditing()
{
    for (Binding* binding : bindings()) binding->discardEditing();
}

void BindingSet::refresh()
{
    for (Binding* binding : bindings()) binding->refresh();
}

std::vector<Binding*> BindingSet::bindings() const
{
    // A snapshot, so that adding to the set during a loop over it does no harm. Its plain pointers
    // hold only as long as none of these bindings is deleted.
    std::vector<Binding*> list;
    for (const QPointer<Binding>& binding : m_bindings)
        if (binding) list.push_back(binding.data());
    return list;
}

} // namespace platform
