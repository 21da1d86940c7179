#pragma once

#include "platform/appkit/Event.h"
#include "platform/appkit/WindowSystem.h"

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace platform {

// The window system without a display: every window is the bitmap it last presented. Tests read
// those pixels and inject input through it:
//
//     auto offscreen = std::make_shared<OffscreenWindowSystem>(2.0);
//     ScopedOverride chosen(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(offscreen));
//     auto window = Window::create(WindowKind::titled, { 0, 0, 200, 100 });
//     window->orderFront();
//     offscreen->click(*window, { 20, 30 });
//     Bitmap pixels = *offscreen->presentedBitmap(*window);
//
// With a folder (the constructor's, or AMPORA_OFFSCREEN_PNG_DIR for the process's shared one) it
// writes each window's PNG whenever its pixels change, as "<n>-<kind>.png" (n counts the windows
// the system has shown, from 1), so a headless run can be looked at.
//
// Main thread only.
class OffscreenWindowSystem : public WindowSystem {
public:
    explicit OffscreenWindowSystem(double backingScaleFactor = 1.0, Rect primaryScreenFrame = { 0, 0, 1280, 800 }, std::optional<std::filesystem::path> pngFolder = std::nullopt);

    std::string name() const override { return "offscreen"; }
    double backingScaleFactor() const override { return m_backingScaleFactor; }
    Rect primaryScreenFrame() const override { return m_primaryScreenFrame; }
    void show(Window& window) override;
    void update(Window& window) override;
    void present(Window& window, const Bitmap& pixels) override;
    void hide(Window& window) override;
    void forget(Window& window) override;

    // The shown windows, in the order they were first shown.
    std::vector<Window*> visibleWindows() const;
    // The last bitmap the window presented; none before its first display.
    const Bitmap* presentedBitmap(const Window& window) const;
    // The folder that receives the windows' PNGs, if any.
    const std::optional<std::filesystem::path>& pngFolder() const { return m_pngFolder; }
    // Where the window's PNG is written, when there is a folder.
    std::optional<std::filesystem::path> pngPath(const Window& window) const;
    // Writes `pixels` as a PNG file at `path`, making its folders; whether the file was written.
    static bool writePng(const Bitmap& pixels, const std::filesystem::path& path);

    // Input, delivered at once as the user's would be (locations in the window's points).
    void click(Window& window, Point location, std::uint64_t modifierFlags = 0);
    void rightClick(Window& window, Point location, std::uint64_t modifierFlags = 0);
    // Down at the first point, a drag to every further point, up at the last.
    void drag(Window& window, const std::vector<Point>& path, std::uint64_t modifierFlags = 0);
    void pressKey(Window& window, std::string characters, SpecialKey specialKey = SpecialKey::none, std::uint64_t modifierFlags = 0);

private:
    struct Entry {
        int number;
        bool isVisible = false;
        std::optional<Bitmap> bitmap;
    };

    Entry& entry(Window& window);

    double m_backingScaleFactor;
    Rect m_primaryScreenFrame;
    std::optional<std::filesystem::path> m_pngFolder;
    int m_lastNumber = 0;
    std::map<const Window*, Entry> m_windows;
};

} // namespace platform
