#pragma once

#include <QString>

namespace platform {

// A new random UUID as 36 upper-case characters ("6F9619FF-8B86-D011-B42D-00C04FC964FF").
QString uuidString();
// True for a text of that form (either case).
bool isUuidString(const QString& text);

} // namespace platform
