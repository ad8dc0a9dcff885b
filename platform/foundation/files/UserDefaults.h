#pragma once

#include "platform/foundation/dispatch/Coalescer.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// The application's persistent settings: a stored domain kept in a file, over registered defaults
// that are never stored. A key reads its stored value, else its registered value, else nothing.
// Values are property-list kinds: bool, integer, double, string, date, data, and arrays and
// dictionaries of them.
//
// Changes are written a short time after the last one (one atomic write for a burst) and by
// synchronize(), which the destructor also calls. Thread-safe; change observers run on the thread
// that made the change.
class UserDefaults {
public:
    // Name of the change notification posted through the default notification centre.
    static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";

    // The process's defaults, kept in defaultFilePath(). Never destroyed before the process ends;
    // pending changes are written when the application quits.
    static UserDefaults& standardUserDefaults();
    // $BR_CONFIG_HOME/defaults.json when that variable is set (tests point it to a temporary
    // folder), else $XDG_CONFIG_HOME (or ~/.config)/<application name>/defaults.json.
    static QString defaultFilePath();

    // Defaults kept in the given file; an unreadable or corrupt file is logged and the stored domain
    // starts empty.
    explicit UserDefaults(const QString& filePath, double writeDelaySeconds = 1.0);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const { return m_filePath; }

    // Adds to (or replaces in) the registered defaults.
    void registerDefaults(const ValueDictionary& defaults);

    Value objectForKey(const QString& key) const;
    // Numbers convert among themselves; a string is read as a number ("YES"/"true" as true);
    // anything else, or nothing, gives false/0.
    bool boolForKey(const QString& key) const;
    int64_t integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // A string, or a number as text; a null QString otherwise.
    QString stringForKey(const QString& key) const;
    std::optional<ValueArray> arrayForKey(const QString& key) const;
    // An array whose members are all strings.
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    std::optional<ValueDictionary> dictionaryForKey(const QString& key) const;
    // Data; a null QByteArray otherwise.
    QByteArray dataForKey(const QString& key) const;
    std::optional<Date> dateForKey(const QString& key) const;

    // Stores value under key; a null value removes the key. A value that is not a property-list
    // kind (sets, object references, and containers holding them) is refused and logged.
    void setObject(const Value& value, const QString& key);
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }
    void setInteger(int64_t value, const QString& key) { setObject(Value(value), key); }
    void setDouble(double value, const QString& key) { setObject(Value(value), key); }
    // Removes the stored value; the key reads its registered default again.
    void removeObjectForKey(const QString& key);

    // Writes pending changes now. False when the file could not be written (the changes stay
    // pending and the next write tries again).
    bool synchronize();

    // Called with the changed key after every change; then kDidChangeNotification is posted
    // through the default notification centre with these defaults as sender and no user info.
    using ChangeObserver = std::function<void(const QString& key)>;
    int addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(int token);

private:
    const Value& lookup(const QString& key) const; // with m_mutex held
    void changed(const QString& key);
    void load();

    const QString m_filePath;
    mutable std::mutex m_mutex;
    ValueDictionary m_values;     // the stored domain
    ValueDictionary m_registered; // registered defaults, never written
    bool m_dirty = false;
    std::vector<std::pair<int, ChangeObserver>> m_observers;
    int m_nextObserverToken = 1;
    std::mutex m_writeMutex; // one write at a time, newest snapshot last
    Coalescer m_writer;
};

} // namespace platform
