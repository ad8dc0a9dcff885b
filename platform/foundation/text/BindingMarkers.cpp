/*
 * Supplies two marker values and the tests for them, each marker held by a function-local static
 * so that later calls return the same object.
 */
#include "platform/foundation/text/BindingMarkers.h"

#include "platform/foundation/values/Object.h"

namespace platform {

namespace {

class MultipleValuesMarker : public Object {
public:
    const char* className() const override { return "NSMultipleValuesMarker"; }
};

class NoSelectionMarker : public Object {
public:
    const char* className() const override { return "NSNoSelectionMarker"; }
};

bool isSameObject(const Value& value, const Value& marker)
{
    // The kind is checked first, so a value that holds no object answers false before its object
    // is asked for.
    return value.isObject() && value.toObject() == marker.toObject();
}

} // namespace

Value multipleValuesMarker()
{
    static const Value marker(std::make_shared<MultipleValuesMarker>());
    return marker;
}

bool isMultipleValuesMarker(const Value& value) { return isSameObject(value, multipleValuesMarker()); }

Value noSelectionMarker()
{
    static const Value marker(std::make_shared<NoSelectionMarker>());
    return marker;
}

bool isNoSelectionMarker(const Value& value) { return isSameObject(value, noSelectionMarker()); }

} // namespace platform
