/*
 * Turns X keyboard events into flag changes and hot-key calls. create() puts one handler on the
 * connection, and handle() sorts what arrives: key presses go to the matching entry of m_grabs,
 * state changes of the keyboard extension to the callbacks in m_taps. Both maps take their ids
 * from one counter. The subscriptions handed out reach the tap through a weak pointer, so they may
 * outlive it.
 */
#include "platform/eventtap/EventTapX11.h"

#include "platform/appkit/Event.h"
#include "platform/appkit/XcbConnection.h"
#include "platform/appkit/XcbKeyboard.h"
#include "platform/appkit/XcbLibrary.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/eventtap/VirtualKeyCodes.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Caps Lock and Num Lock (Mod2) may be on or off while a hot key is pressed.
constexpr std::array<std::uint16_t, 4> lockVariants { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };

// Mods 0x05 (Shift 0x01, Control 0x04) give shift | control. Num Lock (Mod2) has no flag, so
// toggling it leaves the result as it was.
std::uint64_t flagsOf(std::uint8_t mods)
{
    std::uint64_t flags = 0;
    if (mods & XCB_MOD_MASK_SHIFT)
        flags |= ModifierFlags::shift;
    if (mods & XCB_MOD_MASK_CONTROL)
        flags |= ModifierFlags::control;
    if (mods & XCB_MOD_MASK_1)
        flags |= ModifierFlags::option;
    if (mods & XCB_MOD_MASK_4)
        flags |= ModifierFlags::command;
    if (mods & XCB_MOD_MASK_LOCK)
        flags |= ModifierFlags::capsLock;
    return flags;
}

// Carbon 0x1200 (Control and Shift) gives X mask 0x05; bits other than these four are dropped.
std::uint16_t xModifiersOf(std::uint32_t carbonModifiers)
{
    std::uint16_t mods = 0;
    if (carbonModifiers & 0x100)
        mods |= XCB_MOD_MASK_4;
    if (carbonModifiers & 0x200)
        mods |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & 0x800)
        mods |= XCB_MOD_MASK_1;
    if (carbonModifiers & 0x1000)
        mods |= XCB_MOD_MASK_CONTROL;
    return mods;
}

// Virtual key 0 ("A") is evdev code 30 and so X key code 38.
std::optional<std::uint8_t> xKeyCode(std::uint32_t virtualKeyCode)
{
    auto evdev = evdevKeyCode(virtualKeyCode);
    return evdev ? std::optional<std::uint8_t>(*evdev + 8) : std::nullopt;
}

}

std::shared_ptr<EventTapX11> EventTapX11::create(std::shared_ptr<XcbConnection> connection)
{
    auto keyboard = XcbKeyboard::create(connection);
    // The server assigns the extension's event number at run time, so handle() has to be given it
    // to recognise these events.
    auto firstEvent = keyboard ? connection->extensionFirstEvent(xcb().xcb_xkb_id) : std::nullopt;
    if (!firstEvent)
        return nullptr;
    auto* c = connection->connection();
    xcb().xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr);
    std::shared_ptr<EventTapX11> tap(new EventTapX11(std::move(connection), std::move(keyboard), *firstEvent));
    // Asked after the events are selected, so a change in between still arrives as an event.
    // Modifiers already held become the starting point for handle()'s comparison; without a reply
    // it stays 0.
    XcbReply<xcb_xkb_get_state_reply_t> state(xcb().xcb_xkb_get_state_reply(c, xcb().xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (state)
        tap->m_lastFlags = flagsOf(state->mods);
    // The tap owns the connection that holds this handler, so a shared pointer here would form a
    // cycle and keep both alive.
    tap->m_handler = tap->m_connection->addEventHandler([weakTap = std::weak_ptr(tap)](const xcb_generic_event_t& event) {
        if (auto tap = weakTap.lock())
            tap->handle(&event);
    });
    tap->m_connection->flush();
    return tap;
}

std::shared_ptr<EventTapX11> EventTapX11::createOnDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    auto connection = XcbConnection::open();
    return connection ? create(std::move(connection)) : nullptr;
}

EventTapX11::EventTapX11(std::shared_ptr<XcbConnection> connection, std::unique_ptr<XcbKeyboard> keyboard, std::uint8_t firstEvent)
    : m_connection(std::move(connection))
    , m_keyboard(std::move(keyboard))
    , m_firstEvent(firstEvent)
{
}

EventTapX11::~EventTapX11() = default;

Subscription EventTapX11::tapFlagsChanged(FlagsChangedCallback callback)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    const auto id = ++m_lastID;
    m_taps.emplace(id, std::move(callback));
    return Subscription([weakSelf = weak_from_this(), id] {
        if (auto self = weakSelf.lock())
            self->m_taps.erase(id);
    });
}

Subscription EventTapX11::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> pressed)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto keycode = xKeyCode(keyCode);
    if (!keycode)
        return {};
    auto* c = m_connection->connection();
    const std::uint16_t modifiers = xModifiersOf(carbonModifiers);
    std::vector<xcb_void_cookie_t> cookies;
    // All four requests are queued before the first check, so the server answers them together
    // instead of in four round trips.
    for (auto locks : lockVariants)
        cookies.push_back(xcb().xcb_grab_key_checked(c, 0, m_connection->root(), modifiers | locks, *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (auto cookie : cookies) {
        if (XcbReply<xcb_generic_error_t> error { xcb().xcb_request_check(c, cookie) })
            refused = true;
    }
    // Captures the connection, not the tap, so the keys can be released even after the tap is
    // gone.
    auto ungrab = [connection = m_connection, keycode = *keycode, modifiers] {
        for (auto locks : lockVariants)
            xcb().xcb_ungrab_key(connection->connection(), keycode, connection->root(), modifiers | locks);
        connection->flush();
    };
    // A combination is held in all four lock variants or not at all: one refusal gives back those
    // that were granted.
    if (refused) {
        ungrab();
        return {};
    }
    const auto id = ++m_lastID;
    m_grabs.emplace(id, Grab { *keycode, modifiers, std::move(pressed) });
    return Subscription([weakSelf = weak_from_this(), id, ungrab] {
        ungrab();
        if (auto self = weakSelf.lock())
            self->m_grabs.erase(id);
    });
}

std::optional<std::string> EventTapX11::translateKeyCode(std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto keycode = xKeyCode(keyCode);
    if (!keycode)
        return std::nullopt;
    auto key = m_keyboard->translate(*keycode, xModifiersOf(carbonModifiers));
    return key.characters.empty() ? std::nullopt : std::optional(key.characters);
}

void EventTapX11::handle(const void* rawEvent)
{
    const auto& event = *static_cast<const xcb_generic_event_t*>(rawEvent);
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        // Drops the locks and, above the low eight bits, the pointer buttons, to compare with the
        // single value stored for all four grabs. Control with Num Lock, 0x14, becomes 0x04.
        const std::uint16_t modifiers = press.state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
        for (auto& [id, grab] : m_grabs) {
            if (grab.keycode == press.detail && grab.modifiers == modifiers) {
                // A copy, because the callback may end its own subscription, which erases the
                // entry and would destroy the function while it runs.
                auto pressed = grab.pressed;
                pressed();
                return;
            }
        }
        return;
    }
    // The extension's events share one event number; xkbType tells them apart.
    if (type != m_firstEvent || reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).xkbType != XCB_XKB_STATE_NOTIFY)
        return;
    const std::uint64_t flags = flagsOf(reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).mods);
    // Notifies that change no flag, such as one for Num Lock alone, end here.
    if (flags == m_lastFlags)
        return;
    m_lastFlags = flags;
    // Callbacks may add or drop taps, which would disturb a loop over m_taps. A tap dropped by an
    // earlier callback still receives this change.
    std::vector<FlagsChangedCallback> callbacks;
    for (auto& [id, callback] : m_taps)
        callbacks.push_back(callback);
    for (auto& callback : callbacks)
        callback({ flags });
}

}
