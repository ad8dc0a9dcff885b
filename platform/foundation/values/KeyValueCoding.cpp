// Object's key-value access and to-many mutators (declared in Object.h). They live in a file of
// their own, above both Object.h and Value.h: a value can hold an object, so Object.h knows values
// only by name and the two headers form no circle.
#include "platform/foundation/values/Object.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/values/Value.h"

namespace platform {

namespace {

// The object reached by all but the last key of a path (at least one link); null when a link is
// missing or not an object. Sets *lastKey to the remaining key.
ObjectPtr objectForSettingPath(const Object& start, const QString& keyPath, QString* lastKey)
{
    // The caller has already found a dot in the path, so there are at least two keys and the first
    // is never also the last.
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    *lastKey = keys.last();
    ObjectPtr current = start.valueForKey(keys.first()).toObject();
    // For "a.b.c" the first key was read from start, the loop reads only "b", and "c" is left for
    // the caller to set. A null link ends the loop early.
    for (int i = 1; current && i + 1 < keys.size(); ++i) current = current->valueForKey(keys[i]).toObject();
    return current;
}

} // namespace

const PropertyTable& Object::staticPropertyTable()
{
    // An empty table: with it every key counts as undefined and ends in the undefined-key hooks
    // below.
    static const PropertyTable table;
    return table;
}

const PropertyTable& Object::propertyTable() const
{
    return staticPropertyTable();
}

Value Object::valueForKey(const QString& key) const
{
    const PropertyTable::Property* property = propertyTable().find(key);
    // A property without a getter is treated like an unknown key.
    if (property && property->get) return property->get(*this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const Value& value, const QString& key)
{
    const PropertyTable::Property* property = propertyTable().find(key);
    // Read-only properties take the same way out as unknown keys. Both this and the null case
    // below return before willChange, so a refused value announces no change.
    if (!property || !property->set) {
        setValueForUndefinedKey(value, key);
        return;
    }
    if (property->scalar && value.isNull()) {
        setNilValueForKey(key);
        return;
    }
    // The hooks must enclose the setter, so that the old value is still in place at willChange and
    // the new one at didChange. Nothing compares the two: setting an equal value is announced as
    // well.
    willChange(key);
    property->set(*this, value);
    didChange(key);
}

Value Object::valueForKeyPath(const QString& keyPath) const
{
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0) return valueForKey(keyPath);
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    // Each step goes by the type of the value reached so far: an object is asked through its own
    // valueForKey, a dictionary is looked up directly, and anything else ends the walk with null.
    Value current = valueForKey(keys.first());
    for (int i = 1; i < keys.size(); ++i) {
        if (current.isObject()) {
            const ObjectPtr object = current.toObject();
            if (!object) return Value();
            current = object->valueForKey(keys[i]);
        } else if (current.isDictionary()) {
            current = current.toDictionary().value(keys[i]);
        } else {
            // A missing link reads as null; so does a path that runs into a plain value.
            return Value();
        }
    }
    return current;
}

void Object::setValueForKeyPath(const Value& value, const QString& keyPath)
{
    if (keyPath.indexOf(QLatin1Char('.')) < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    QString lastKey;
    // When a link is missing nothing is set. The walk goes through objects alone, so a path that
    // reads through a dictionary cannot be used to set a value inside it.
    if (ObjectPtr target = objectForSettingPath(*this, keyPath, &lastKey)) target->setValueForKey(value, lastKey);
}

int Object::countForKey(const QString& key) const
{
    const PropertyTable::Property* property = propertyTable().find(key);
    // To-many properties are counted by their accessor, without building an array of the elements
    // first.
    if (property && property->isToMany()) return property->count(*this);
    return int(valueForKey(key).toArray().size());
}

Value Object::valueAtIndexForKey(int index, const QString& key) const
{
    const PropertyTable::Property* property = propertyTable().find(key);
    if (property && property->isToMany()) {
        // The range is checked here, so the accessor is called only with an index below its own
        // count; outside it the result is null.
        if (index < 0 || index >= property->count(*this)) return Value();
        return property->at(*this, index);
    }
    // The list refers into this value, so the value has to stay alive until the element is copied
    // out.
    const Value all = valueForKey(key);
    const ValueArray& list = all.toArray();
    if (index < 0 || size_t(index) >= list.size()) return Value();
    return list[size_t(index)];
}

namespace {

enum class ListEdit { Insert, Remove, Replace };

// Applies one edit of a to-many property, through its accessors or, for a plain array property,
// by writing back the edited array; announces it through the object's change hooks.
void editList(Object& object, ListEdit edit, int index, const Value& value, const QString& key)
{
    const PropertyTable::Property* property = object.propertyTable().find(key);
    const bool accessors = property && property->isToMany();
    // Replacing through accessors requires both remove and insert, the pair it falls back on when
    // there is no replace accessor. A plain property needs just its setter, since the whole array
    // is written back.
    const bool writable = property && (accessors ? (edit == ListEdit::Insert ? bool(property->insert)
                                                     : edit == ListEdit::Remove ? bool(property->remove)
                                                     : property->remove && property->insert)
                                                 : bool(property->set));
    if (!writable) {
        BR_LOG("%s: \"%s\" is not a mutable list", object.className(), qPrintable(key));
        return;
    }
    const int count = object.countForKey(key);
    // Insertion may also append: with 3 elements it takes 0 to 3, while removal and replacement
    // take 0 to 2. In an empty list only insertion at 0 passes.
    const int limit = edit == ListEdit::Insert ? count : count - 1;
    if (index < 0 || index > limit) {
        BR_LOG("%s: index %d out of range for \"%s\" (%d elements)", object.className(), index, qPrintable(key), count);
        return;
    }
    const KeyValueChange kind = edit == ListEdit::Insert   ? KeyValueChange::Insertion
                                : edit == ListEdit::Remove ? KeyValueChange::Removal
                                                           : KeyValueChange::Replacement;
    const std::vector<int> indexes{index};
    // Every refusal has returned by now, so this call is matched by the didChange at the end with
    // the same kind, indexes and key.
    object.willChange(kind, indexes, key);
    if (accessors) {
        switch (edit) {
        case ListEdit::Insert: property->insert(object, value, index); break;
        case ListEdit::Remove: property->remove(object, index); break;
        case ListEdit::Replace:
            if (property->replace) {
                property->replace(object, index, value);
            } else {
                // Removal comes first: replacing index 1 of [a, b, c] by x gives [a, c], then [a,
                // x, c]. The other way round, the removal would take out x again and leave b.
                property->remove(object, index);
                property->insert(object, value, index);
            }
            break;
        }
    } else {
        ValueArray list = property->get(object).toArray();
        switch (edit) {
        case ListEdit::Insert: list.insert(list.begin() + index, value); break;
        case ListEdit::Remove: list.erase(list.begin() + index); break;
        case ListEdit::Replace: list[size_t(index)] = value; break;
        }
        // The setter is called directly, not through setValueForKey, which would announce a change
        // of the whole value inside the indexed one.
        property->set(object, Value(std::move(list)));
    }
    object.didChange(kind, indexes, key);
}

} // namespace

void Object::insertValueAtIndexForKey(const Value& value, int index, const QString& key)
{
    editList(*this, ListEdit::Insert, index, value, key);
}

void Object::removeValueAtIndexForKey(int index, const QString& key)
{
    // The null value only fills the parameter; a removal does not read it.
    editList(*this, ListEdit::Remove, index, Value(), key);
}

void Object::replaceValueAtIndexForKey(int index, const Value& value, const QString& key)
{
    editList(*this, ListEdit::Replace, index, value, key);
}

void Object::setNilValueForKey(const QString& key)
{
    // Reached from setValueForKey before the setter runs, so the property keeps its previous
    // value.
    BR_LOG("%s: null value for the scalar key \"%s\" ignored", className(), qPrintable(key));
}

Value Object::valueForUndefinedKey(const QString& key) const
{
    BR_LOG("%s: no value for the undefined key \"%s\"", className(), qPrintable(key));
    // Returning null lets a key path that meets an undefined key end quietly as null at its next
    // link.
    return Value();
}

void Object::setValueForUndefinedKey(const Value&, const QString& key)
{
    BR_LOG("%s: cannot set the undefined or read-only key \"%s\"", className(), qPrintable(key));
}

} // namespace platform
