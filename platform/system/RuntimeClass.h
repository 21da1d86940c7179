#pragma once

#include "platform/system/RuntimeObject.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A class looked up by name at run time and sent messages by selector name, as code written for
// a dynamic object runtime does to reach private classes of the system. This platform has no
// private classes of its own: `named` answers nothing unless a class was registered under the
// name (tests register fakes to exercise the callers' success paths).
//
// Thread-safe: lookups and registrations may happen on any thread.
class RuntimeClass {
public:
    virtual ~RuntimeClass() = default;

    // The class registered under `name`, or none.
    static std::shared_ptr<RuntimeClass> named(std::string_view name);
    // Registers (or, with an empty pointer, removes) the class answered for `name`.
    static void registerClass(const std::string& name, std::shared_ptr<RuntimeClass> runtimeClass);

    // Whether the class object can be sent messages by name.
    virtual bool conformsToObjectProtocol() const = 0;
    // Sends the class the message `selector` without arguments; none when it answers nothing.
    virtual std::shared_ptr<RuntimeObject> perform(std::string_view selector) const = 0;
    // Whether `object` is an instance of this class.
    virtual bool isInstance(const RuntimeObject& object) const = 0;
};

} // namespace platform
