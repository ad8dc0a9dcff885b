/*
 * Builds Qt controls that mirror settings keys in both directions. Each builder sets up its
 * control, calls follow to fill it from the stored value, and only then connects the control's
 * signal, so the first fill is never written back. Later a user's edit goes through the signal to
 * the settings, and a change of the key comes back through the observer to the control. The signal
 * handlers capture this object, so it must outlive the controls' use.
 */
#include "src/app/preferences/KesaPreferenceBindings.h"

#include "src/core/settings/AppPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The value that choice index stands for: false and true for a boolean key, else the index.
platform::Value choiceValue(const platform::Value& current, int index)
{
    // The stored value's present type decides: index 1 becomes true for a boolean key but the
    // integer 1 for any other.
    return current.isBool() ? platform::Value(index != 0) : platform::Value(int64_t(index));
}

} // namespace

KesaPreferenceBindings::KesaPreferenceBindings(AppPreferences& preferences) : m_preferences(preferences) {}

KesaPreferenceBindings::~KesaPreferenceBindings()
{
    // The observers' callbacks reach this object through their captures, so none may stay
    // registered after it.
    for (const Observation& observation : m_observations) m_preferences.removeObserver(observation.handle.get(), observation.key);
}

void KesaPreferenceBindings::follow(const QStringList& keys, std::function<void()> update)
{
    // One copy of update serves the observers of all the keys, so any state it holds is common to
    // them.
    auto shared = std::make_shared<std::function<void()>>(std::move(update));
    for (const QString& key : keys)
        m_observations.push_back(
            {key, m_preferences.addObserver([shared](const QString&, platform::Object*, const platform::ValueDictionary&,
                                                     const void*) { (*shared)(); },
                                            key)});
    (*shared)();
}

QCheckBox* KesaPreferenceBindings::checkBox(const QString& title, const QString& key, bool inverted)
{
    auto* box = new QCheckBox(title);
    // The observation can outlast the box, which its layout may delete first; the guarded pointer
    // then turns the update into a no-op.
    follow({key}, [this, box = QPointer<QCheckBox>(box), key, inverted] {
        // The same comparison inverts in both directions: with inverted set, a stored true shows
        // unticked, and ticking the box stores false.
        if (box) box->setChecked(m_preferences.valueForKey(key).toBool() != inverted);
    });
    // toggled also fires on setChecked, but the value then written equals the stored one, and a
    // repeated setChecked emits nothing, so the round trip ends.
    QObject::connect(box, &QCheckBox::toggled, box, [this, key, inverted](bool checked) {
        m_preferences.setValueForKey(platform::Value(checked != inverted), key);
    });
    return box;
}

QComboBox* KesaPreferenceBindings::comboBox(const QStringList& entries, const QString& key)
{
    auto* combo = new QComboBox;
    combo->addItems(entries);
    follow({key}, [this, combo = QPointer<QComboBox>(combo), key] {
        if (combo) combo->setCurrentIndex(int(m_preferences.valueForKey(key).toInt()));
    });
    // activated fires for a user's choice and not for setCurrentIndex, so updates from the key are
    // not written back.
    QObject::connect(combo, &QComboBox::activated, combo, [this, key](int index) {
        m_preferences.setValueForKey(choiceValue(m_preferences.valueForKey(key), index), key);
    });
    return combo;
}

QSpinBox* KesaPreferenceBindings::spinBox(const QString& key, int minimum, int maximum, const QString& suffix)
{
    auto* spin = new QSpinBox;
    // The range must precede the first fill, or Qt's default of 0 to 99 would clamp a stored 250
    // to 99.
    spin->setRange(minimum, maximum);
    spin->setSuffix(suffix);
    spin->setKeyboardTracking(false); // typed digits are written once the number is complete
    follow({key}, [this, spin = QPointer<QSpinBox>(spin), key] {
        if (spin) spin->setValue(int(m_preferences.valueForKey(key).toInt()));
    });
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [this, key](int value) {
        // Skips the echo of an update from the key. A value set elsewhere beyond the range is
        // clamped by the control, and the clamped number is then stored.
        if (m_preferences.valueForKey(key).toInt() != value) m_preferences.setValueForKey(platform::Value(int64_t(value)), key);
    });
    return spin;
}

QSlider* KesaPreferenceBindings::slider(const QString& key, int minimum, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    follow({key}, [this, slider = QPointer<QSlider>(slider), key] {
        if (slider) slider->setValue(int(m_preferences.valueForKey(key).toInt()));
    });
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, key](int value) {
        if (m_preferences.valueForKey(key).toInt() != value) m_preferences.setValueForKey(platform::Value(int64_t(value)), key);
    });
    return slider;
}

QLineEdit* KesaPreferenceBindings::lineEdit(const QString& key, const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    follow({key}, [this, field = QPointer<QLineEdit>(field), key] {
        const QString text = m_preferences.valueForKey(key).toString();
        // Setting equal text would still move the cursor to the end and drop the field's undo
        // history.
        if (field && field->text() != text) field->setText(text);
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [this, field, key] {
        const QString text = field->text().trimmed();
        if (m_preferences.valueForKey(key).toString() != text) m_preferences.setValueForKey(platform::Value(text), key);
        // Needed when trimming gives the stored text: "abc " over a stored "abc" writes nothing,
        // so no update would remove the space.
        if (field->text() != text) field->setText(text);
    });
    return field;
}

QWidget* KesaPreferenceBindings::radioGroup(const QStringList& titles, const QString& key)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QRadioButton(titles[i]);
        // The id is the button's index, which both the lookup by stored value and the click
        // handler rely on.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    follow({key}, [this, group = QPointer<QButtonGroup>(group), key] {
        if (!group) return;
        // A stored number without a button leaves the current selection as it is.
        if (QAbstractButton* button = group->button(int(m_preferences.valueForKey(key).toInt()))) button->setChecked(true);
    });
    QObject::connect(group, &QButtonGroup::idClicked, group, [this, key](int id) {
        m_preferences.setValueForKey(choiceValue(m_preferences.valueForKey(key), id), key);
    });
    return box;
}
