#pragma once

namespace platform {

// An object made by a `RuntimeClass`. Code that gets one casts it (dynamic_pointer_cast) to the
// interface it expects and treats a failed cast as "not an instance of that class".
class RuntimeObject {
public:
    virtual ~RuntimeObject() = default;
};

} // namespace platform
