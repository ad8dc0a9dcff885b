#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace platform {

class Value;
class PropertyTable;

// Kinds of change (values as stored under "kind" in change notices).
enum class KeyValueChange : int { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };

// Common base of every object with identity that values can refer to (model objects, settings
// objects, archived objects). Key-value access and observation build on this.
//
// Key-value access goes through the class's property table (PropertyTable.h): a subclass overrides
// propertyTable() to return its own static table, which extends the table of its base class.
// The setters and to-many mutators below announce each change through the change hooks, which
// Observable overrides to tell its observers.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name as it is stored in archives and used by the key-value tables.
    virtual const char* className() const { return "NSObject"; }

    // The key-value table of this object's class; the base table has no properties.
    virtual const PropertyTable& propertyTable() const;
    static const PropertyTable& staticPropertyTable();

    // Key-value access. A key without a property goes to valueForUndefinedKey /
    // setValueForUndefinedKey; a null value for a scalar property goes to setNilValueForKey.
    Value valueForKey(const QString& key) const;
    void setValueForKey(const Value& value, const QString& key);
    // Dotted key paths ("weatherData.temperature") walk through object references (and, for
    // reading, through dictionary values). A null link on the way reads as null and ignores a set.
    Value valueForKeyPath(const QString& keyPath) const;
    void setValueForKeyPath(const Value& value, const QString& keyPath);

    // To-many access. Properties with to-many accessors use them; a plain array-valued property is
    // read, changed and written back through its setter. On an Observable the mutators announce
    // insertion, removal or replacement at the index.
    int countForKey(const QString& key) const;
    Value valueAtIndexForKey(int index, const QString& key) const;
    void insertValueAtIndexForKey(const Value& value, int index, const QString& key);
    void removeValueAtIndexForKey(int index, const QString& key);
    void replaceValueAtIndexForKey(int index, const Value& value, const QString& key);

    // Change hooks, called around every write that goes through the key-value setters and to-many
    // mutators above (and by setters that announce their own changes). A plain object does nothing;
    // Observable overrides them to tell its observers. To-many changes carry sorted indexes (for an
    // insertion: the indexes in the new list).
    virtual void willChange(const QString& key) { (void)key; }
    virtual void didChange(const QString& key) { (void)key; }
    virtual void willChange(KeyValueChange kind, const std::vector<int>& indexes, const QString& key)
    {
        (void)kind, (void)indexes, (void)key;
    }
    virtual void didChange(KeyValueChange kind, const std::vector<int>& indexes, const QString& key)
    {
        (void)kind, (void)indexes, (void)key;
    }

    // Hooks. The defaults log the fault and leave the object unchanged (reading gives null).
    virtual void setNilValueForKey(const QString& key);
    virtual Value valueForUndefinedKey(const QString& key) const;
    virtual void setValueForUndefinedKey(const Value& value, const QString& key);
};

using ObjectPtr = std::shared_ptr<Object>;

} // namespace platform
