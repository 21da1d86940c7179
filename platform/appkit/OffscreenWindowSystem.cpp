/*
 * Keeps windows in memory in place of a screen: a number, a visible flag and the last picture for
 * each, with the pictures also written as PNG files when a folder is given. entry() registers a
 * window on first use, and show(), update(), present() and hide() all go through it, while the
 * const lookups never add one. The input methods hand made-up events straight to a window, so
 * their effects are there when the call returns. Windows are keyed by address and not owned, so
 * forget() has to come before a window's address can be used again.
 */
#include "platform/appkit/OffscreenWindowSystem.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/ThreadChecks.h"

#include <fstream>

namespace platform {

OffscreenWindowSystem::OffscreenWindowSystem(double backingScaleFactor, Rect primaryScreenFrame, std::optional<std::filesystem::path> pngFolder)
    : m_backingScaleFactor(backingScaleFactor)
    , m_primaryScreenFrame(primaryScreenFrame)
    , m_pngFolder(std::move(pngFolder))
{
}

OffscreenWindowSystem::Entry& OffscreenWindowSystem::entry(Window& window)
{
    auto found = m_windows.find(&window);
    // Numbers only go up, so a window that was forgotten and comes back gets a new one.
    if (found == m_windows.end())
        found = m_windows.emplace(&window, Entry { ++m_lastNumber, false, std::nullopt }).first;
    return found->second;
}

void OffscreenWindowSystem::show(Window& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    entry(window).isVisible = true;
}

// Only makes sure the window has its number; it does not make it visible.
void OffscreenWindowSystem::update(Window& window)
{
    entry(window);
}

void OffscreenWindowSystem::present(Window& window, const Bitmap& pixels)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    Entry& shown = entry(window);
    // An unchanged picture is neither stored nor written to disk again.
    if (shown.bitmap && *shown.bitmap == pixels)
        return;
    shown.bitmap = pixels;
    // A failed write is only logged; the picture stays available from presentedBitmap().
    if (auto path = pngPath(window); path && !writePng(pixels, *path))
        appKitLog().error("cannot write the window picture %s", path->c_str());
}

bool OffscreenWindowSystem::writePng(const Bitmap& pixels, const std::filesystem::path& path)
{
    // The folder error is not looked at here: if the folder is missing, the file does not open,
    // the write does nothing and the stream reports false.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const auto data = pixels.pngData();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file);
}

void OffscreenWindowSystem::hide(Window& window)
{
    // The number and the last picture are kept, so a window shown again writes to the same file
    // name.
    entry(window).isVisible = false;
}

void OffscreenWindowSystem::forget(Window& window)
{
    m_windows.erase(&window);
}

// Sorted by number, that is in the order windows were first registered; hiding and showing one
// again does not move it.
std::vector<Window*> OffscreenWindowSystem::visibleWindows() const
{
    std::vector<std::pair<int, Window*>> numbered;
    for (const auto& [window, shown] : m_windows) {
        if (shown.isVisible)
            numbered.emplace_back(shown.number, const_cast<Window*>(window));
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<Window*> windows;
    for (auto& [number, window] : numbered)
        windows.push_back(window);
    return windows;
}

// Null until something has been presented. The pointer leads into the window's entry, so it must
// not be kept past forget().
const Bitmap* OffscreenWindowSystem::presentedBitmap(const Window& window) const
{
    auto found = m_windows.find(&window);
    return found != m_windows.end() && found->second.bitmap ? &*found->second.bitmap : nullptr;
}

std::optional<std::filesystem::path> OffscreenWindowSystem::pngPath(const Window& window) const
{
    auto found = m_windows.find(&window);
    if (!m_pngFolder || found == m_windows.end())
        return std::nullopt;
    // The number keeps two windows of the same kind from writing over each other's file.
    return *m_pngFolder / (std::to_string(found->second.number) + "-" + std::string(windowKindName(window.kind())) + ".png");
}

// The location is in the window's coordinates. The window must survive its own press, since the
// release is sent to it next.
void OffscreenWindowSystem::click(Window& window, Point location, std::uint64_t modifierFlags)
{
    window.sendEvent(Event::mouse(Event::Type::leftMouseDown, location, modifierFlags));
    window.sendEvent(Event::mouse(Event::Type::leftMouseUp, location, modifierFlags));
}

void OffscreenWindowSystem::rightClick(Window& window, Point location, std::uint64_t modifierFlags)
{
    window.sendEvent(Event::mouse(Event::Type::rightMouseDown, location, modifierFlags));
    window.sendEvent(Event::mouse(Event::Type::rightMouseUp, location, modifierFlags));
}

// Three points give a press at the first, drags to the second and third and a release at the
// third. A single point gives a press and release with no drag, and an empty path sends nothing.
void OffscreenWindowSystem::drag(Window& window, const std::vector<Point>& path, std::uint64_t modifierFlags)
{
    if (path.empty())
        return;
    window.sendEvent(Event::mouse(Event::Type::leftMouseDown, path.front(), modifierFlags));
    for (size_t index = 1; index < path.size(); ++index)
        window.sendEvent(Event::mouse(Event::Type::leftMouseDragged, path[index], modifierFlags));
    window.sendEvent(Event::mouse(Event::Type::leftMouseUp, path.back(), modifierFlags));
}

// The flags do not alter the characters, so a test of Shift passes "D" itself. The key-up is sent
// even if the key-down closed the window, so the object has to outlive that.
void OffscreenWindowSystem::pressKey(Window& window, std::string characters, SpecialKey specialKey, std::uint64_t modifierFlags)
{
    window.sendEvent(Event::key(Event::Type::keyDown, characters, specialKey, modifierFlags));
    window.sendEvent(Event::key(Event::Type::keyUp, characters, specialKey, modifierFlags));
}

} // namespace platform
