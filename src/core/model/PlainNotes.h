#pragma once

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Value.h"

#include <QString>

// The plain text of stored notes. Notes are kept as read: a styled text object, a plain text
// (older files), or nothing. Anything else gives an empty text.
inline QString plainTextOfNotes(const platform::Value& notes)
{
    if (auto text = notes.toObject<platform::AttributedString>()) return text->string();
    if (notes.isString()) return notes.toString();
    return QString();
}
