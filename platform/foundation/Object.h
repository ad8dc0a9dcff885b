#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace platform {

class Value;
class PropertyTable;

// Common base of every object with identity that values can refer to (model objects, settings
// objects, archived objects). Key-value access and observation build on this.
//
// Key-value access goes through the class's property table (PropertyTable.h): a subclass overrides
// propertyTable() to return its own static table, which extends the table of its base class.
// On an Observable the setters and to-many mutators below announce the change to observers.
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

    // Hooks. The defaults log the fault and leave the object unchanged (reading gives null).
    virtual void setNilValueForKey(const QString& key);
    virtual Value valueForUndefinedKey(const QString& key) const;
    virtual void setValueForUndefinedKey(const Value& value, const QString& key);
};

using ObjectPtr = std::shared_ptr<Object>;

} // namespace platform
