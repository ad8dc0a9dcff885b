#include "platform/foundation/text/BindingMarkers.h"

#include "platform/foundation/values/Object.h"

namespace platform {

namespace {

class MultipleValuesMarker : public Object {
public:
    const char* className() const override { return "NSMultipleValuesMarker"; }
};

} // namespace

Value multipleValuesMarker()
{
    static const Value marker(std::make_shared<MultipleValuesMarker>());
    return marker;
}

bool isMultipleValuesMarker(const Value& value)
{
    return value.isObject() && value.toObject() == multipleValuesMarker().toObject();
}

} // namespace platform
