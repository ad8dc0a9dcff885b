#pragma once

#include <QString>

// The user info of a maintenance reminder: which document and which item it is about, so that a
// click on it can show the item.
inline const QString kKesaEquipmentUserNotificationDocumentIdKey = QStringLiteral("kKesaEquipmentUserNotificationDocumentIdKey");
inline const QString kKesaEquipmentUserNotificationEquipmentIdKey = QStringLiteral("kKesaEquipmentUserNotificationEquipmentIdKey");
