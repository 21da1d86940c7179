#pragma once

#include "platform/base/Subscription.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

class XcbConnection;

// The keyboard of an X display as xkbcommon reads it: turns the key code and modifier state of a
// key event into the key's symbol and text. Follows keymap changes (a layout switch, a new
// keyboard) through XKB events on the shared connection, and asks the server for detectable
// auto-repeat, so a held key sends repeated presses and one release.
//
// Main thread only. Keeps a reference to its connection.
class XcbKeyboard {
public:
    struct Key {
        // The key's symbol at the level the event's modifiers select.
        std::uint32_t keysym = 0;
        // The text the key types with Shift and Caps Lock applied and no other modifier (Control
        // and Alt do not turn "a" into a control character); empty for keys that type none.
        std::string characters;
    };

    // None (with a log line) when the server lacks the keyboard extension.
    static std::unique_ptr<XcbKeyboard> create(std::shared_ptr<XcbConnection>);
    ~XcbKeyboard();
    XcbKeyboard(const XcbKeyboard&) = delete;
    XcbKeyboard& operator=(const XcbKeyboard&) = delete;

    // `state` is the modifier and group state of the key event (its `state` field).
    Key translate(xcb_keycode_t, std::uint16_t state) const;

private:
    XcbKeyboard(std::shared_ptr<XcbConnection>, xkb_context*, std::int32_t deviceID, std::uint8_t firstEvent);
    bool loadKeymap();
    void handle(const xcb_generic_event_t&);

    std::shared_ptr<XcbConnection> m_connection;
    xkb_context* m_context;
    std::int32_t m_deviceID;
    std::uint8_t m_firstEvent;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    Subscription m_handler;
};

}
