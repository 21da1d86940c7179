#pragma once

#include "platform/eventtap/EventTap.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

class XcbConnection;
class XcbKeyboard;

// The X display's input system, over a connection of its own on the main run loop:
// - the tap selects the keyboard extension's state-change events of the core keyboard, which the
//   server sends every client whichever one has the focus, also during another client's grab, and
//   once per change (a released key is not repeated as raw key events can be); each change of the
//   effective modifiers is mapped to the flags (Shift, Control, Mod1 = Option, Mod4 = Command,
//   Lock = Caps Lock) and handed on when they differ from the last ones;
// - hot keys are passive grabs of the key on the root window, with and without Caps Lock and Num
//   Lock, so that those locks do not stop them;
// - names come from xkbcommon with the server's current keymap.
//
// Main thread only.
class EventTapX11 : public EventTap, public std::enable_shared_from_this<EventTapX11> {
public:
    // None when the connection's server lacks the keyboard extension.
    static std::shared_ptr<EventTapX11> create(std::shared_ptr<XcbConnection>);
    // On $DISPLAY; none, silently, when there is no display or it cannot be used.
    static std::shared_ptr<EventTapX11> createOnDisplay();
    ~EventTapX11() override;

    Subscription tapFlagsChanged(FlagsChangedCallback callback) override;
    Subscription registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> pressed) override;
    std::optional<std::string> translateKeyCode(std::uint32_t keyCode, std::uint32_t carbonModifiers) override;

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        std::function<void()> pressed;
    };

    EventTapX11(std::shared_ptr<XcbConnection>, std::unique_ptr<XcbKeyboard>, std::uint8_t firstEvent);
    void handle(const void* event);

    std::shared_ptr<XcbConnection> m_connection;
    std::unique_ptr<XcbKeyboard> m_keyboard;
    std::uint8_t m_firstEvent;
    std::uint64_t m_lastFlags = 0;
    std::uint64_t m_lastID = 0;
    std::map<std::uint64_t, FlagsChangedCallback> m_taps;
    std::map<std::uint64_t, Grab> m_grabs;
    Subscription m_handler;
};

}
