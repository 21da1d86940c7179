#include "platform/graphics/GraphicsStack.h"

#include "platform/base/PlugInModule.h"
#include "platform/log/LogHandle.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// What the stack answers while its module cannot be loaded.
class UnloadedGraphicsStack final : public GraphicsStack {
public:
    std::unique_ptr<GraphicsCanvas> createCanvas(Bitmap&, bool, double) override { return nullptr; }
    bool decodePNG(std::span<const std::uint8_t>, Bitmap&) override { return false; }
    std::vector<std::uint8_t> encodePNG(const Bitmap&) override { return {}; }
    Size measureText(std::string_view, const Font&, const TextOptions&) override { return {}; }
};

LogHandle graphicsLog()
{
    return LogHandle::named("platform", "Graphics");
}

}

GraphicsStack& GraphicsStack::shared()
{
    static std::atomic<GraphicsStack*> loaded { nullptr };
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // stack fully constructed.
    if (GraphicsStack* stack = loaded.load(std::memory_order_acquire))
        return *stack;
    static std::mutex loading;
    static bool shortageLogged = false;
    static UnloadedGraphicsStack unloaded;
    std::lock_guard lock(loading);
    // Another thread may have finished loading while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough.
    if (GraphicsStack* stack = loaded.load(std::memory_order_relaxed))
        return *stack;
    std::string shortage;
    GraphicsStack* stack = load(PlugInModule::path(GRAPHICS_STACK_MODULE), &shortage);
    if (!stack) {
        // exchange returns the old value, so the first shortage logs and later ones stay silent.
        // The flag is a plain bool because it is touched only under the lock.
        if (!std::exchange(shortageLogged, true))
            graphicsLog().error("cannot load the graphics stack yet (%@): nothing is drawn until it can be", shortage);
        // loaded stays null, so the next call tries again. A caller that keeps this reference
        // keeps the failing answers, so fetch shared() anew for each use.
        return unloaded;
    }
    loaded.store(stack, std::memory_order_release);
    return *stack;
}

GraphicsStack* GraphicsStack::load(const std::string& path, std::string* shortage)
{
    std::string failureReason;
    bool shortOfResources = false;
    using Entry = GraphicsStack* (*)();
    auto entry = reinterpret_cast<Entry>(PlugInModule::openEntry(path, "platformGraphicsStack", "graphics module", &failureReason, &shortOfResources));
    if (!entry && shortOfResources) {
        *shortage = failureReason;
        return nullptr;
    }
    // A missing entry point and an entry that returns null both end in the abort below.
    GraphicsStack* stack = entry ? entry() : nullptr;
    if (!stack) {
        graphicsLog().fault("cannot load the graphics stack (%@): the bundle is broken", failureReason);
        std::abort();
    }
    return stack;
}

} // namespace platform
