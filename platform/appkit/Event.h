#pragma once

#include "platform/dispatch/Clock.h"
#include "platform/graphics/Point.h"

#include <cstdint>
#include <string>

namespace platform {

class Window;

// Modifier keys held during an event, as bits of Event::modifierFlags.
namespace ModifierFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}

// Keys that have no text of their own, as Event::specialKey.
enum class SpecialKey { none, upArrow, downArrow, leftArrow, rightArrow, returnKey, enter, escape, tab, backspace, deleteForward, home, end, pageUp, pageDown };

// One input event, made by a window-system backend (or a test) and delivered by Window::sendEvent.
// A value type.
//
// Mouse locations are in the window's coordinates: points from the bottom left corner of its
// content, y growing upwards. Keys carry their text (`characters`, UTF-8, without modifiers
// applied beyond shift) or a special key.
struct Event {
    enum class Type {
        leftMouseDown,
        leftMouseUp,
        leftMouseDragged,
        rightMouseDown,
        rightMouseUp,
        rightMouseDragged,
        mouseMoved,
        mouseExited,
        scrollWheel,
        keyDown,
        keyUp,
        flagsChanged,
    };

    Type type = Type::mouseMoved;
    Point locationInWindow;
    std::uint64_t modifierFlags = 0;
    TimePoint timestamp;
    // 1 for a single click, 2 for a double click; 0 for events that are not clicks.
    int clickCount = 0;
    std::string characters;
    SpecialKey specialKey = SpecialKey::none;
    // The scroll amount in points (positive: content moves down / right).
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;

    static Event mouse(Type type, Point locationInWindow, std::uint64_t modifierFlags = 0);
    static Event key(Type type, std::string characters, SpecialKey specialKey = SpecialKey::none, std::uint64_t modifierFlags = 0);

    bool isMouseEvent() const;
};

} // namespace platform
