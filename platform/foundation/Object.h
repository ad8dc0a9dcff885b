#pragma once

#include <memory>

namespace platform {

// Common base of every object with identity that values can refer to (model objects, settings
// objects, archived objects). Key-value access and observation build on this.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name as it is stored in archives and used by the key-value tables.
    virtual const char* className() const { return "NSObject"; }
};

using ObjectPtr = std::shared_ptr<Object>;

} // namespace platform
