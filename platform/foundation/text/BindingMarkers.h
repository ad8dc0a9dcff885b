#pragma once

#include "platform/foundation/values/Value.h"

namespace platform {

// The value a control bound to several selected objects gives back when its field stands for
// "several values": a binding that receives it leaves each object's own value unchanged. One
// object, compared by identity. A selection proxy answers it for a key whose selected objects
// hold differing values.
Value multipleValuesMarker();
bool isMultipleValuesMarker(const Value& value);

// What a selection proxy answers for any key while nothing is selected; one object, compared by
// identity. Writing it changes nothing.
Value noSelectionMarker();
bool isNoSelectionMarker(const Value& value);

// Either marker: the value stands for no single value of the model.
inline bool isSelectionMarker(const Value& value) { return isMultipleValuesMarker(value) || isNoSelectionMarker(value); }

} // namespace platform
