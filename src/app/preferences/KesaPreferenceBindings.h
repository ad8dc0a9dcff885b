#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AppPreferences;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;
namespace platform {
class KeyValueObserver;
}

// Controls of the settings window tied to keys of AppPreferences: each writes its key (through
// key-value coding) as soon as the user changes it, and follows the key when it changes elsewhere
// (another window, a reset, the user defaults). The controls are made here and owned by whatever
// layout they are put in; a control that goes first is simply no longer updated.
//
// Lifetimes: the observations end with this object (the settings outlive it). Main thread only.
class KesaPreferenceBindings {
public:
    explicit KesaPreferenceBindings(AppPreferences& preferences);
    ~KesaPreferenceBindings();
    KesaPreferenceBindings(const KesaPreferenceBindings&) = delete;
    KesaPreferenceBindings& operator=(const KesaPreferenceBindings&) = delete;

    AppPreferences& preferences() const { return m_preferences; }

    // A boolean key; inverted shows the key's opposite (a "show" box over a "hidden" key).
    QCheckBox* checkBox(const QString& title, const QString& key, bool inverted = false);
    // A choice: entry i stands for the value i of an index key, or, for a boolean key, entry 0 for
    // false and entry 1 for true.
    QComboBox* comboBox(const QStringList& entries, const QString& key);
    // An integer key within minimum and maximum, with an optional unit after the number.
    QSpinBox* spinBox(const QString& key, int minimum, int maximum, const QString& suffix = QString());
    QSlider* slider(const QString& key, int minimum, int maximum);
    // A text key, written when editing ends (Return or leaving the field), trimmed.
    QLineEdit* lineEdit(const QString& key, const QString& placeholder = QString());
    // Radio buttons in a column: button i stands for the value i of an index key, or, for a boolean
    // key, button 0 for false and button 1 for true.
    QWidget* radioGroup(const QStringList& titles, const QString& key);

    // Calls update now and after every change of one of the keys.
    void follow(const QStringList& keys, std::function<void()> update);

private:
    AppPreferences& m_preferences;
    struct Observation {
        QString key;
        std::shared_ptr<platform::KeyValueObserver> handle;
    };
    std::vector<Observation> m_observations;
};
