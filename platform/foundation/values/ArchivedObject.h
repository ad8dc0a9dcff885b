#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// An object of a class that is not registered, kept as read so that it can be written back:
// its class chain, its keys with their values, and which keys held object references.
class ArchivedObject : public Object {
public:
    const char* className() const override { return m_name.constData(); }
    const QByteArray& archivedClassName() const { return m_name; }
    const std::vector<QByteArray>& archivedClasses() const { return m_classes; }
    const ValueDictionary& values() const { return m_values; }

private:
    // The archivers read and write the kept contents.
    friend class KeyedArchiver;
    friend class KeyedUnarchiver;
    QByteArray m_name;
    std::vector<QByteArray> m_classes;
    ValueDictionary m_values;
    QStringList m_objectKeys; // keys whose values are object references
    QStringList m_arrayKeys;  // keys whose values are inline arrays of object references
};

} // namespace platform
