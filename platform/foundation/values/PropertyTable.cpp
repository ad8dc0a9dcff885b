#include "platform/foundation/values/PropertyTable.h"

#include <QSet>

namespace platform {

PropertyTable& PropertyTable::add(const QString& name, Property property)
{
    m_properties.insert(name, std::move(property));
    return *this;
}

PropertyTable& PropertyTable::dependsOn(const QString& key, const QStringList& affectingKeys)
{
    QStringList& list = m_dependsOn[key];
    for (const QString& k : affectingKeys) {
        if (!list.contains(k)) list.append(k);
    }
    rebuildAffected();
    return *this;
}

const PropertyTable::Property* PropertyTable::find(const QString& name) const
{
    auto it = m_properties.constFind(name);
    return it == m_properties.cend() ? nullptr : &it.value();
}

const QStringList* PropertyTable::keysAffectedBy(const QString& key) const
{
    if (m_affected.isEmpty()) return nullptr;
    auto it = m_affected.constFind(key);
    return it == m_affected.cend() ? nullptr : &it.value();
}

// Tables are built once per class, so the transitive closure is simply recomputed on each
// declaration: for every key, the derived keys reachable through the reversed dependencies.
void PropertyTable::rebuildAffected()
{
    QHash<QString, QStringList> direct; // key -> keys derived directly from it
    for (auto it = m_dependsOn.cbegin(); it != m_dependsOn.cend(); ++it) {
        for (const QString& k : it.value()) direct[k].append(it.key());
    }
    m_affected.clear();
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        QStringList closure;
        QSet<QString> seen{it.key()};
        QStringList pending = it.value();
        while (!pending.isEmpty()) {
            const QString k = pending.takeFirst();
            if (seen.contains(k)) continue;
            seen.insert(k);
            closure.append(k);
            pending.append(direct.value(k));
        }
        if (!closure.isEmpty()) m_affected.insert(it.key(), closure);
    }
}

} // namespace platform
