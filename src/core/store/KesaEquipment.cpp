/*
 * Registers the equipment collection under its archive name and gives its other operations neutral
 * bodies. These change nothing and answer with a null string, an empty list or a weight of zero,
 * whatever ids or names they are given.
 */
#include "src/core/store/KesaEquipment.h"

#include "platform/foundation/ArchiveClassRegistry.h"

#include <mutex>

void KesaEquipment::registerArchiveClasses()
{
    // The flag is shared by all callers, so repeated or simultaneous calls register the class
    // once, and a second thread waits until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] { platform::ArchiveClassRegistry::registerClass<KesaEquipment>("KesaEquipment"); });
}

void KesaEquipment::makeGroups() {}
void KesaEquipment::updateGroups() {}
void KesaEquipment::upgradeActivityTypesIfNecessary() {}

void KesaEquipment::takeNoteOfEquipmentChangeForActivity(Activity&, const std::optional<QStringList>&,
                                                         const std::optional<QStringList>&)
{
}

void KesaEquipment::takeNoteOfActivity(Activity&, const QStringList&) {}

QString KesaEquipment::addEquipmentNamed(const QString&)
{
    return QString();
}

void KesaEquipment::addUniqueItemsFrom(const KesaEquipment&, QSet<QString>*) {}

QStringList KesaEquipment::autoAssignableItemIdsMatchingActivityTypeId(const QString&) const
{
    return {};
}

QStringList KesaEquipment::findPartsOf(const QStringList&) const
{
    return {};
}

QString KesaEquipment::makeEquipmentListForIds(const QStringList&) const
{
    return QString();
}

double KesaEquipment::weightForEquipmentWithIds(const QStringList&) const
{
    return 0;
}
