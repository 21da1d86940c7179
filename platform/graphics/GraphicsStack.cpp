#include "platform/graphics/GraphicsStack.h"

#include "platform/base/PlugInModule.h"
#include "platform/log/LogHandle.h"

#include <cstdlib>

namespace platform {

GraphicsStack& GraphicsStack::shared()
{
    static GraphicsStack& stack = load(PlugInModule::path(GRAPHICS_STACK_MODULE));
    return stack;
}

GraphicsStack& GraphicsStack::load(const std::string& path)
{
    std::string failureReason;
    using Entry = GraphicsStack* (*)();
    auto entry = reinterpret_cast<Entry>(PlugInModule::openEntry(path, "platformGraphicsStack", "graphics module", &failureReason));
    GraphicsStack* stack = entry ? entry() : nullptr;
    if (!stack) {
        LogHandle::named("platform", "Graphics").fault("cannot load the graphics stack (%@): the bundle is broken", failureReason);
        std::abort();
    }
    return *stack;
}

} // namespace platform
