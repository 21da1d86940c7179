/*
 * Picks the process's window system from environment variables and hands out one shared instance.
 * shared() prefers an override; otherwise its first call without one runs choose(), and that
 * result is kept.
 */
#include "platform/appkit/WindowSystem.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/WindowSystemX11.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/Screen.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::shared_ptr<WindowSystem> makeOffscreen()
{
    std::optional<std::filesystem::path> folder;
    if (const char* path = std::getenv("AMPORA_OFFSCREEN_PNG_DIR"); path && *path)
        folder = path;
    return std::make_shared<OffscreenWindowSystem>(Screen::mainBackingScaleFactor().value_or(1.0), Rect { 0, 0, 1280, 800 }, folder);
}

} // namespace

std::shared_ptr<WindowSystem> WindowSystem::choose()
{
    const char* requested = std::getenv("AMPORA_WINDOW_SYSTEM");
    if (requested && std::strcmp(requested, "offscreen") == 0)
        return makeOffscreen();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        appKitLog().info("no display to show windows on: drawing them offscreen");
        return makeOffscreen();
    }
    // createOnDisplay() reports its own failures, so falling back to offscreen adds no log line
    // here.
    if (auto x11 = WindowSystemX11::createOnDisplay())
        return x11;
    return makeOffscreen();
}

OverrideSlot<std::shared_ptr<WindowSystem>>& WindowSystem::sharedOverride()
{
    static OverrideSlot<std::shared_ptr<WindowSystem>> slot;
    return slot;
}

std::shared_ptr<WindowSystem> WindowSystem::shared()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The override is looked up before the static is initialised, so while one is set no display
    // connection is opened here.
    if (auto chosen = sharedOverride().get())
        return chosen;
    static std::shared_ptr<WindowSystem> system = choose();
    return system;
}

} // namespace platform
