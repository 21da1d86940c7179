/*
 * Runs an X connection from the main run loop. The socket's watch drains incoming events into
 * handle(), which logs protocol errors and passes everything else to the registered handlers.
 * Waiting for a reply can move events into xcb's own queue without waking the socket again, so the
 * methods that wait also schedule a drain of that queue for a later turn, which keeps handlers
 * from running inside the caller. The atom cache, the handler list and the scheduling flag have no
 * lock and rely on being used from the main thread.
 */
#include "platform/appkit/XcbConnection.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/XcbLibrary.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Deduces the reply type, so a raw xcb result can be wrapped where it is returned. A null result
// becomes an empty pointer that tests false.
template<typename Reply>
XcbReply<Reply> owned(Reply* reply)
{
    return XcbReply<Reply>(reply);
}

}

std::shared_ptr<XcbConnection> XcbConnection::open(const std::string& displayName)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!XcbLibrary::shared())
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb().xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    auto screens = xcb().xcb_setup_roots_iterator(xcb().xcb_get_setup(connection));
    // Steps to the screen the display name selects: number 0 takes no step, number 1 takes one. A
    // number past the last root runs rem down to 0, which is turned into a failure below.
    for (int index = 0; !xcb().xcb_connection_has_error(connection) && index < screenNumber && screens.rem; ++index)
        xcb().xcb_screen_next(&screens);
    if (xcb().xcb_connection_has_error(connection) || !screens.rem) {
        // xcb_connect() hands back an object even when it fails, and that object still has to be
        // released with xcb_disconnect().
        xcb().xcb_disconnect(connection);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. The watch is added only
    // afterwards because its callback needs a weak pointer to an object that is already shared.
    std::shared_ptr<XcbConnection> result(new XcbConnection(connection, screens.data, screenNumber));
    // The connection owns the watch and the watch owns this callback; a strong pointer here would
    // form a cycle and the destructor would never run.
    std::weak_ptr<XcbConnection> weak = result;
    result->m_watch = RunLoop::main().addFileDescriptor(xcb().xcb_get_file_descriptor(connection), [weak] {
        if (auto connection = weak.lock())
            connection->readable();
    });
    return result;
}

// The screen points into the setup data that xcb keeps with the connection, so it stays valid only
// until the destructor disconnects.
XcbConnection::XcbConnection(xcb_connection_t* connection, const xcb_screen_t* screen, int screenNumber)
    : m_connection(connection)
    , m_screen(screen)
    , m_screenNumber(screenNumber)
{
}

XcbConnection::~XcbConnection()
{
    // The watch must go first: disconnecting closes the socket, and its descriptor number could
    // then be reused for something else while still being watched.
    m_watch.reset();
    xcb().xcb_disconnect(m_connection);
}

bool XcbConnection::hasError() const
{
    return xcb().xcb_connection_has_error(m_connection) != 0;
}

xcb_atom_t XcbConnection::atom(std::string_view name)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (auto known = m_atoms.find(std::string(name)); known != m_atoms.end())
        return known->second;
    // Stores an entry for the name even when the request fails, so the lookup below finds a value:
    // the atom, or XCB_ATOM_NONE.
    internAtoms({ name });
    return m_atoms[std::string(name)];
}

void XcbConnection::internAtoms(std::initializer_list<std::string_view> names)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // All requests are sent before the first reply is awaited, so ten new names cost about one
    // round trip instead of ten. Names already cached send nothing.
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> cookies;
    for (auto name : names) {
        if (!m_atoms.contains(std::string(name)))
            cookies.emplace_back(name, xcb().xcb_intern_atom(m_connection, 0, name.size(), name.data()));
    }
    for (auto& [name, cookie] : cookies) {
        auto reply = owned(xcb().xcb_intern_atom_reply(m_connection, cookie, nullptr));
        m_atoms[name] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    scheduleQueuedEvents();
}

std::string XcbConnection::atomName(xcb_atom_t atom)
{
    auto reply = owned(xcb().xcb_get_atom_name_reply(m_connection, xcb().xcb_get_atom_name(m_connection, atom), nullptr));
    scheduleQueuedEvents();
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed along.
    return std::string(xcb().xcb_get_atom_name_name(reply.get()), xcb().xcb_get_atom_name_name_length(reply.get()));
}

std::optional<XcbProperty> XcbConnection::property(xcb_window_t window, xcb_atom_t name)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Lengths count 32-bit units; ask for all of it at once.
    auto cookie = xcb().xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
    auto reply = owned(xcb().xcb_get_property_reply(m_connection, cookie, nullptr));
    scheduleQueuedEvents();
    // A window without the property still gets a reply, but with type NONE; a window that does not
    // exist gets no reply at all. Both come out as none, whereas an existing empty property comes
    // out with no bytes.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    auto* items = static_cast<const std::uint8_t*>(xcb().xcb_get_property_value(reply.get()));
    int length = xcb().xcb_get_property_value_length(reply.get());
    return XcbProperty { reply->type, reply->format, std::vector<std::uint8_t>(items, items + length) };
}

// The count is in items, not bytes: two atoms at format 32 are a count of 2 and 8 bytes of data.
// The request is only buffered here.
void XcbConnection::setProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::uint8_t format,
    const void* items, std::uint32_t count)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    xcb().xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, name, type, format, count, items);
}

void XcbConnection::setAtomsProperty(xcb_window_t window, std::string_view name, const std::vector<xcb_atom_t>& atoms)
{
    // Format 32 makes the server read 4 bytes per item, which matches the vector because
    // xcb_atom_t is a 32-bit integer.
    setProperty(window, atom(name), XCB_ATOM_ATOM, 32, atoms.data(), atoms.size());
}

void XcbConnection::setCardinalsProperty(xcb_window_t window, std::string_view name, const std::vector<std::uint32_t>& values)
{
    setProperty(window, atom(name), XCB_ATOM_CARDINAL, 32, values.data(), values.size());
}

void XcbConnection::setTextProperty(xcb_window_t window, std::string_view name, std::string_view utf8)
{
    // At format 8 an item is one byte, so the count is the UTF-8 length: "Réglages" has 8 letters
    // but counts 9.
    setProperty(window, atom(name), atom("UTF8_STRING"), 8, utf8.data(), utf8.size());
}

void XcbConnection::putImage(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, const Bitmap& bitmap, int x, int y)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    const int rowBytes = bitmap.pixelsWide() * 4;
    // An empty bitmap has nothing to send, and its row size of 0 would be the divisor below.
    if (rowBytes == 0)
        return;
    // A request's length counts 4-byte units, PutImage's header included.
    const std::uint64_t requestBytes = std::uint64_t(xcb().xcb_get_maximum_request_length(m_connection)) * 4 - 64;
    // With a limit of 65535 units, 262076 bytes remain after the reserve. A 1920 pixel row takes
    // 7680 bytes, so 34 rows fit and an image 1080 high goes out in 32 requests. The minimum of 1
    // keeps the loop advancing when a row is larger than that.
    const int rowsPerRequest = std::max<int>(1, requestBytes / rowBytes);
    std::vector<std::uint8_t> rows;
    for (int top = 0; top < bitmap.pixelsHigh(); top += rowsPerRequest) {
        int count = std::min(rowsPerRequest, bitmap.pixelsHigh() - top);
        const std::uint8_t* data = bitmap.data() + std::size_t(top) * bitmap.bytesPerRow();
        // The server expects rows of exactly width * 4 bytes. A bitmap with padded rows is packed
        // into a buffer first; one without padding is sent straight from its own memory.
        if (bitmap.bytesPerRow() != rowBytes) {
            rows.resize(std::size_t(count) * rowBytes);
            for (int row = 0; row < count; ++row)
                std::memcpy(rows.data() + std::size_t(row) * rowBytes, data + std::size_t(row) * bitmap.bytesPerRow(), rowBytes);
            data = rows.data();
        }
        xcb().xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, bitmap.pixelsWide(), count, x, y + top, 0,
            depth, std::uint32_t(count) * rowBytes, data);
    }
}

std::optional<Bitmap> XcbConnection::image(xcb_drawable_t drawable, int width, int height)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto cookie = xcb().xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, width, height, ~0u);
    // A refusal (the window is not viewable yet, say) is an answer here, not an error to log.
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb().xcb_get_image_reply(m_connection, cookie, &error));
    std::free(error);
    scheduleQueuedEvents();
    // A drawable with fewer bytes per pixel, such as one of 16 bits, returns less data than the
    // copy below would read, so it is answered with none.
    if (!reply || xcb().xcb_get_image_data_length(reply.get()) < width * height * 4)
        return std::nullopt;
    Bitmap bitmap(width, height, PixelFormat::argb32);
    const auto* pixels = xcb().xcb_get_image_data(reply.get());
    // Rows in the reply are packed, while the bitmap may pad its own, so each row is copied to its
    // own offset.
    for (int row = 0; row < bitmap.pixelsHigh(); ++row)
        std::memcpy(bitmap.data() + std::size_t(row) * bitmap.bytesPerRow(), pixels + std::size_t(row) * width * 4, std::size_t(width) * 4);
    // Below 32 bits the server keeps no alpha: the byte it returns there is padding.
    if (reply->depth < 32) {
        // Sets the top byte only: 0x00336699 becomes 0xff336699.
        for (int row = 0; row < bitmap.pixelsHigh(); ++row) {
            auto* words = reinterpret_cast<std::uint32_t*>(bitmap.data() + std::size_t(row) * bitmap.bytesPerRow());
            for (int x = 0; x < bitmap.pixelsWide(); ++x)
                words[x] |= 0xff000000u;
        }
    }
    return bitmap;
}

std::optional<std::uint8_t> XcbConnection::extensionFirstEvent(xcb_extension_t* extension)
{
    // xcb caches this data and keeps ownership, so it is not wrapped for freeing. The first query
    // for an extension may wait for the server, hence the scheduling after it.
    const auto* data = xcb().xcb_get_extension_data(m_connection, extension);
    scheduleQueuedEvents();
    if (!data || !data->present)
        return std::nullopt;
    return data->first_event;
}

Subscription XcbConnection::addEventHandler(EventHandler handler)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Ids only count up, so an old subscription can't remove a handler added later. The handler
    // sits behind a shared pointer so that it stays alive while it runs, even if it removes
    // itself.
    std::uint64_t id = ++m_lastHandlerID;
    m_handlers.emplace_back(id, std::make_shared<EventHandler>(std::move(handler)));
    std::weak_ptr<XcbConnection> weak = weak_from_this();
    return Subscription([weak, id] {
        if (auto connection = weak.lock())
            std::erase_if(connection->m_handlers, [id](const auto& entry) { return entry.first == id; });
    });
}

void XcbConnection::flush()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    xcb().xcb_flush(m_connection);
    scheduleQueuedEvents();
    checkConnection();
}

void XcbConnection::sync()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The answer itself is of no interest. The server works through requests in order, so once
    // this reply has arrived, the events caused by earlier requests are in xcb's queue.
    owned(xcb().xcb_get_input_focus_reply(m_connection, xcb().xcb_get_input_focus(m_connection), nullptr));
    while (auto* event = xcb().xcb_poll_for_queued_event(m_connection))
        handle(event);
    checkConnection();
}

void XcbConnection::readable()
{
    // Drains until nothing is left, since one read may bring in several events and the socket
    // won't signal again for those already read. A null result also means a lost connection, which
    // the check afterwards tells apart.
    while (auto* event = xcb().xcb_poll_for_event(m_connection))
        handle(event);
    checkConnection();
}

void XcbConnection::scheduleQueuedEvents()
{
    // However many round trips happen before the next turn, one drain serves them all.
    if (m_queuedEventsScheduled)
        return;
    m_queuedEventsScheduled = true;
    std::weak_ptr<XcbConnection> weak = weak_from_this();
    RunLoop::main().perform([weak] {
        auto connection = weak.lock();
        if (!connection)
            return;
        // Cleared before draining, so a handler that makes a round trip of its own can schedule
        // another turn.
        connection->m_queuedEventsScheduled = false;
        while (auto* event = xcb().xcb_poll_for_queued_event(connection->m_connection))
            connection->handle(event);
    });
}

void XcbConnection::handle(xcb_generic_event_t* event)
{
    // Takes ownership at once, so the event is freed on the early return for errors as well as
    // after the handlers.
    auto owner = owned(event);
    if (event->response_type == 0) {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        appKitLog().error("X request %d.%d failed with error %d (resource 0x%x)",
            error->major_code, error->minor_code, error->error_code, error->resource_id);
        return;
    }
    // Handlers may add or remove handlers while they run, so the loop walks a copy. Each id is
    // then looked up in the live list, which skips one that an earlier handler has just removed.
    auto handlers = m_handlers;
    for (const auto& [id, handler] : handlers) {
        auto stillThere = [id = id](const auto& entry) { return entry.first == id; };
        if (std::ranges::any_of(m_handlers, stillThere))
            (*handler)(*event);
    }
}

void XcbConnection::checkConnection()
{
    // The watch doubles as the mark that the loss is still unreported. The first failure logs and
    // resets it, and later calls return here.
    if (!m_watch || !hasError())
        return;
    appKitLog().error("the connection to the X server was lost (xcb error %d)", xcb().xcb_connection_has_error(m_connection));
    m_watch.reset();
}

}
