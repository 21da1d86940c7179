#pragma once

#include "platform/base/Subscription.h"
#include "platform/graphics/Bitmap.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Owns a reply (or event) that xcb allocated, and frees it:
//     XcbReply<xcb_get_property_reply_t> reply(xcb().xcb_get_property_reply(c, cookie, nullptr));
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

// A property's value as the X server holds it: its type, its format (8, 16 or 32 bits per item)
// and its items' bytes.
struct XcbProperty {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;
};

// One connection to an X server, watched on the main run loop: every event the server sends is
// handed, in order, to each event handler. The X11 window system, the strip and the modifier-key
// tap share one connection and add their own handlers.
//
//     auto connection = XcbConnection::open();            // $DISPLAY; null when no server answers
//     auto handler = connection->addEventHandler([](const xcb_generic_event_t& event) { ... });
//     xcb().xcb_map_window(connection->connection(), window);
//     connection->flush();
//
// Requests are buffered: call flush() after sending them. A round trip (a reply) may read events
// into xcb's queue without the socket becoming readable again; flush() also serves those, on the
// next turn of the run loop. Protocol errors are logged, not handed to handlers. When the server
// goes away the connection logs it once, stops watching and answers hasError().
//
// Main thread only (checked in debug builds).
class XcbConnection : public std::enable_shared_from_this<XcbConnection> {
public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    // Connects to `displayName`, or to $DISPLAY when it is empty, loading the X client libraries on
    // the first call (XcbLibrary); none when they cannot be loaded or no X server answers there (the
    // caller says what it does instead).
    static std::shared_ptr<XcbConnection> open(const std::string& displayName = {});
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    // The default screen of the display, and its number (the N of ":0.N").
    const xcb_screen_t& screen() const { return *m_screen; }
    int screenNumber() const { return m_screenNumber; }
    xcb_window_t root() const { return m_screen->root; }
    bool hasError() const;

    // The atom of `name`, interned on first use and cached afterwards.
    xcb_atom_t atom(std::string_view name);
    // Interns several atoms in one round trip (a window system's set at start).
    void internAtoms(std::initializer_list<std::string_view> names);
    // The atom's name as the server knows it (empty when unknown); for tests and logs.
    std::string atomName(xcb_atom_t);

    // The whole value of a property of `window`; none when the window has no such property or
    // does not exist.
    std::optional<XcbProperty> property(xcb_window_t window, xcb_atom_t name);
    // Replaces a property with items of `format` bits each.
    void setProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::uint8_t format,
        const void* items, std::uint32_t count);
    void setAtomsProperty(xcb_window_t window, std::string_view name, const std::vector<xcb_atom_t>&);
    void setCardinalsProperty(xcb_window_t window, std::string_view name, const std::vector<std::uint32_t>&);
    void setTextProperty(xcb_window_t window, std::string_view name, std::string_view utf8);

    // Copies an argb32 bitmap into `drawable` at (x, y) as a Z-format image of `depth` (24 or 32:
    // the native-endian 0xAARRGGBB words as they are), in as many requests as its size needs.
    void putImage(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, const Bitmap&, int x = 0, int y = 0);
    // The pixels of a viewable window (or a pixmap) of that size as an argb32 bitmap of the words the
    // server holds: alpha as a 32-bit drawable has it, 0xff (opaque) for a drawable of fewer bits;
    // none when the server refuses.
    std::optional<Bitmap> image(xcb_drawable_t drawable, int width, int height);

    // The first event code of an extension, none when the server lacks it.
    std::optional<std::uint8_t> extensionFirstEvent(xcb_extension_t*);

    // `handler` receives every event from now until the subscription goes. A handler added while
    // an event is being handled sees the next one; one removed then is not called again.
    Subscription addEventHandler(EventHandler handler);

    void flush();
    // For tests: a round trip to the server, then every event it has sent is handled.
    void sync();

private:
    XcbConnection(xcb_connection_t*, const xcb_screen_t*, int screenNumber);
    void readable();
    void scheduleQueuedEvents();
    void handle(xcb_generic_event_t*);
    void checkConnection();

    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen;
    int m_screenNumber;
    Subscription m_watch;
    std::unordered_map<std::string, xcb_atom_t> m_atoms;
    std::uint64_t m_lastHandlerID = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<EventHandler>>> m_handlers;
    bool m_queuedEventsScheduled = false;
};

}
