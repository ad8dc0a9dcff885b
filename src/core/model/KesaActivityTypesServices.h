#pragma once

#include "platform/graphics/Color.h"

#include <QString>

// The document's activity types, as the history charts colour and name them.
class KesaActivityTypesServices {
public:
    virtual ~KesaActivityTypesServices() = default;
    virtual platform::Color colorForId(const QString& typeId) const = 0;
    virtual QString localizedNameForId(const QString& typeId) const = 0;
};
