#pragma once

#include "platform/foundation/values/Value.h"

namespace platform {

// The value a control bound to several selected objects gives back when its field stands for
// "several values": a binding that receives it leaves each object's own value unchanged. One
// object, compared by identity.
Value multipleValuesMarker();
bool isMultipleValuesMarker(const Value& value);

} // namespace platform
