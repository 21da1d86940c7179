/*
 * Turns X key codes into symbols and text with an xkbcommon keymap and state read from the
 * server's core keyboard. Creation sets up the XKB extension, subscribes to keyboard changes and
 * then loads the keymap; an XKB event about a new keyboard or map loads it again. Translation
 * overwrites the one shared state object on each call, so nothing carries over from one key event
 * to the next.
 */
#include "platform/appkit/XcbKeyboard.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/XcbConnection.h"
#include "platform/appkit/XcbLibrary.h"

namespace platform {

namespace {

// xkbcommon returns the length the full text needs, even when the buffer cut it short, so the
// length is capped at the 63 bytes that fit before the terminating zero. Zero or a negative length
// gives an empty string.
std::string utf8Of(xkb_state* state, xkb_keycode_t keycode)
{
    char text[64];
    int length = xcb().xkb_state_key_get_utf8(state, keycode, text, sizeof text);
    return length > 0 ? std::string(text, std::min<int>(length, sizeof text - 1)) : std::string();
}

}

std::unique_ptr<XcbKeyboard> XcbKeyboard::create(std::shared_ptr<XcbConnection> connection)
{
    std::uint8_t firstEvent = 0;
    if (!xcb().xkb_x11_setup_xkb_extension(connection->connection(), XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr)) {
        appKitLog().error("the X server lacks the keyboard extension: keys are not read");
        return nullptr;
    }
    // The device ID is -1 on failure. The context may be null in the branch below, which
    // xkb_context_unref accepts.
    std::int32_t deviceID = xcb().xkb_x11_get_core_keyboard_device_id(connection->connection());
    xkb_context* context = xcb().xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (deviceID < 0 || !context) {
        appKitLog().error("cannot read the X server's keyboard: keys are not read");
        xcb().xkb_context_unref(context);
        return nullptr;
    }
    // The keyboard owns the context from here on, so when loadKeymap fails its destructor releases
    // it.
    std::unique_ptr<XcbKeyboard> keyboard(new XcbKeyboard(std::move(connection), context, deviceID, firstEvent));
    if (!keyboard->loadKeymap())
        return nullptr;
    return keyboard;
}

XcbKeyboard::XcbKeyboard(std::shared_ptr<XcbConnection> connection, xkb_context* context, std::int32_t deviceID,
    std::uint8_t firstEvent)
    : m_connection(std::move(connection))
    , m_context(context)
    , m_deviceID(deviceID)
    , m_firstEvent(firstEvent)
{
    // Events are selected before create() loads the first keymap, so a change made while it loads
    // still brings an event and a reload.
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb().xcb_xkb_select_events(m_connection->connection(), m_deviceID, events, 0, events, 0, 0, nullptr);
    // A held key repeats as presses only, without a release before each.
    const std::uint32_t autoRepeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // Nobody reads this request's reply; without the discard it would stay queued in the
    // connection.
    xcb().xcb_discard_reply(m_connection->connection(),
        xcb().xcb_xkb_per_client_flags(m_connection->connection(), m_deviceID, autoRepeat, autoRepeat, 0, 0, 0).sequence);
    m_connection->flush();
    // The handler captures a bare `this`, so it must not run once the keyboard is gone.
    m_handler = m_connection->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

XcbKeyboard::~XcbKeyboard()
{
    xcb().xkb_state_unref(m_state);
    xcb().xkb_keymap_unref(m_keymap);
    xcb().xkb_context_unref(m_context);
}

// Builds the new keymap and state completely before dropping the old pair, so a failed reload
// leaves translate() working with the previous one. On the first load the old pointers are null
// and the unref calls do nothing.
bool XcbKeyboard::loadKeymap()
{
    xkb_keymap* keymap = xcb().xkb_x11_keymap_new_from_device(m_context, m_connection->connection(), m_deviceID,
        XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xcb().xkb_x11_state_new_from_device(keymap, m_connection->connection(), m_deviceID) : nullptr;
    m_connection->flush();
    if (!state) {
        appKitLog().error("cannot read the X server's keymap: keys keep their previous meaning");
        xcb().xkb_keymap_unref(keymap);
        return false;
    }
    xcb().xkb_state_unref(m_state);
    xcb().xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
    return true;
}

XcbKeyboard::Key XcbKeyboard::translate(xcb_keycode_t keycode, std::uint16_t state) const
{
    // The core event's state holds the modifiers in its low byte and the group in bits 13-14.
    const xkb_layout_index_t group = (state >> 13) & 3;
    // For state 0x2005 (second group, Shift and Control) the group is 1, the symbol is looked up
    // with modifiers 0x05 and the text with 0x01.
    Key key;
    xcb().xkb_state_update_mask(m_state, state & 0xff, 0, 0, 0, 0, group);
    key.keysym = xcb().xkb_state_key_get_one_sym(m_state, keycode);
    xcb().xkb_state_update_mask(m_state, state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK), 0, 0, 0, 0, group);
    key.characters = utf8Of(m_state, keycode);
    // Return, Escape, Backspace and Delete yield a single control character even without Control;
    // they count as keys that type no text.
    if (key.characters.size() == 1 && (static_cast<unsigned char>(key.characters[0]) < 0x20 || key.characters[0] == 0x7f))
        key.characters.clear();
    return key;
}

void XcbKeyboard::handle(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event.response_type & 0x7f) != m_firstEvent)
        return;
    // Every XKB event shares the extension's one event code and names its kind in the next byte.
    auto kind = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(event).xkbType;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
        loadKeymap();
}

}
