#pragma once

#include <QString>

// A display name paired with an enumeration value, for pop-up menus of map settings.
struct BRMapPreferenceIndexDescription {
    QString name;
    long index = 0;

    static BRMapPreferenceIndexDescription indexDescriptionWithName(const QString& name, long index)
    {
        return {name, index};
    }
    bool operator==(const BRMapPreferenceIndexDescription&) const = default;
};
