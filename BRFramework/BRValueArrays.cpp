/*
 * Filters one value array by another with a linear search per member, so the cost grows with the
 * product of both sizes.
 */
#include "BRFramework/BRValueArrays.h"

#include <algorithm>

using platform::Value;
using platform::ValueArray;

ValueArray arrayByRemovingObjectsFromArray(const ValueArray& array, const ValueArray& other)
{
    ValueArray result;
    result.reserve(array.size());
    for (const Value& member : array)
        if (std::find(other.begin(), other.end(), member) == other.end()) result.push_back(member);
    return result;
}
