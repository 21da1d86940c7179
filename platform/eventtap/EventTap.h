#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A change of the modifier keys, as a listen-only tap sees it: the flags held after the change, as
// bits of ModifierFlags (Shift, Control, Option = Alt, Command = Super, and Caps Lock while it is
// locked).
struct FlagsChangedEvent {
    std::uint64_t flags = 0;
};

// What the session's input system offers a background program: a system-wide, listen-only tap of
// modifier-key changes, hot keys that reach the program whichever application is frontmost, and
// the names of keys in the current layout.
//
//     auto tap = EventTap::shared();                    // none without an input system
//     m_tap = tap->tapFlagsChanged([this](const FlagsChangedEvent& event) { handle(event); });
//     if (!m_tap) { /* no tap could be made: nothing will arrive */ }
//
// Key codes are the virtual key codes of the original platform's ANSI keyboard (0 is "A", 122 is
// F1); modifiers of hot keys and names are its Carbon flags (Command 0x100, Shift 0x200, Option
// 0x800, Control 0x1000). Callbacks run on the main run loop; a tap sees a change once, whichever
// client has the focus or grabs the keyboard, and never delays or alters a key event.
//
// The process's tap (shared()) is a test's override, else the X display's when $DISPLAY answers
// and has the keyboard extension, else none (a Wayland-only session has no global key monitoring):
// the caller then carries on silently. Main thread only.
class EventTap {
public:
    using FlagsChangedCallback = std::function<void(const FlagsChangedEvent&)>;

    static std::shared_ptr<EventTap> shared();
    static OverrideSlot<std::shared_ptr<EventTap>>& sharedOverride();

    virtual ~EventTap() = default;

    // Calls `callback` for every change from now until the subscription goes; an empty
    // subscription when no tap can be made.
    virtual Subscription tapFlagsChanged(FlagsChangedCallback callback) = 0;
    // Calls `pressed` each time the combination is pressed until the subscription goes; an empty
    // subscription when the key is unknown or another client holds the combination.
    virtual Subscription registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> pressed) = 0;
    // The text the key types in the current layout with those modifiers; none when it types none.
    virtual std::optional<std::string> translateKeyCode(std::uint32_t keyCode, std::uint32_t carbonModifiers) = 0;
};

}
