#pragma once

#include "platform/foundation/values/Value.h"

// A copy of array without every member equal (Value ==) to a member of other, all occurrences.
platform::ValueArray arrayByRemovingObjectsFromArray(const platform::ValueArray& array,
                                                     const platform::ValueArray& other);
