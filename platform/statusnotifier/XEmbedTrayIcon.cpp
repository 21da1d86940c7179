/*
 * Docks a status item's button in the X11 tray and draws it there. findManager() looks up the
 * selection's owner and calls dock(), which creates the icon window and asks the manager to embed
 * it; drawing waits until the server reports the icon mapped or exposed. From then on X events and
 * item changes lead to draw(), undock() or another findManager(). m_manager and m_icon are 0 while
 * there is no tray or no icon window, and the methods test them before they act.
 */
#include "platform/statusnotifier/XEmbedTrayIcon.h"

#include "platform/appkit/XcbConnection.h"
#include "platform/appkit/XcbDisplayInfo.h"
#include "platform/appkit/XcbLibrary.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>

namespace platform {

namespace {

constexpr std::uint32_t requestDock = 0;
constexpr std::uint32_t xembedMapped = 1;

// Draws premultiplied `source` over `destination` with its top left corner at (left, top).
void compositeOver(Bitmap& destination, const Bitmap& source, int left, int top)
{
    // Both loops visit only pixels that lie in both bitmaps: with top = -2 the first source row
    // used is 2, and it lands in row 0.
    for (int y = std::max(0, -top); y < source.pixelsHigh() && y + top < destination.pixelsHigh(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.data() + y * source.bytesPerRow());
        auto* to = reinterpret_cast<std::uint32_t*>(destination.data() + (y + top) * destination.bytesPerRow());
        for (int x = std::max(0, -left); x < source.pixelsWide() && x + left < destination.pixelsWide(); ++x) {
            const std::uint32_t over = from[x];
            const std::uint32_t under = to[x + left];
            // The source's colours are already multiplied by its alpha, so only the pixel below is
            // weighted; adding 127 rounds the division. 0x80800000 over 0xff808080 gives keep =
            // 127, red 128 + 64, green and blue 0 + 64, alpha 128 + 127: 0xffc04040.
            const std::uint32_t keep = 255 - (over >> 24);
            std::uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t channel = ((over >> shift) & 0xff) + (((under >> shift) & 0xff) * keep + 127) / 255;
                // The cap keeps a channel from carrying into the next one when a source colour is
                // larger than its alpha.
                result |= std::min<std::uint32_t>(channel, 255) << shift;
            }
            to[x + left] = result;
        }
    }
}

}

// A nested type, so that the header can declare the event handler's owner without naming an XCB
// type.
struct XEmbedTrayIcon::Events {
    static void handle(XEmbedTrayIcon&, const xcb_generic_event_t&);
};

XEmbedTrayIcon::XEmbedTrayIcon(StatusItem& item, std::shared_ptr<XcbConnection> connection, double scale)
    : m_item(item)
    , m_connection(std::move(connection))
    , m_scale(scale)
{
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(m_connection->screenNumber());
    m_connection->internAtoms({ selection, "MANAGER", "_NET_SYSTEM_TRAY_OPCODE", "_NET_SYSTEM_TRAY_VISUAL", "_XEMBED_INFO", "UTF8_STRING", "_NET_WM_NAME" });
    m_selection = m_connection->atom(selection);
    // A manager announces itself to the root window's StructureNotify listeners.
    auto* c = m_connection->connection();
    const xcb_window_t root = m_connection->root();
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb().xcb_get_window_attributes_reply(c, xcb().xcb_get_window_attributes(c, root), nullptr));
    // Setting the event mask replaces this client's whole mask on the root window, so the bits
    // selected earlier on the shared connection are kept.
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb().xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    m_events = m_connection->addEventHandler([this](const xcb_generic_event_t& event) { Events::handle(*this, event); });
    // Comes after the root's events are selected: a manager that takes over later is then heard
    // through its announcement, and one already there is found here.
    findManager();
}

XEmbedTrayIcon::~XEmbedTrayIcon()
{
    undock();
}

void XEmbedTrayIcon::statusItemDidChange(StatusItem&, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    switch (change) {
    case Change::visibility:
        m_item.isVisible() ? dock() : undock();
        break;
    // A new length only changes the scale inside the present window; the size asked of the tray is
    // worked out in dock().
    case Change::length:
    case Change::content:
        draw();
        break;
    case Change::menu:
    case Change::menuContent:
        break;
    }
}

void XEmbedTrayIcon::findManager()
{
    auto* c = m_connection->connection();
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb().xcb_get_selection_owner_reply(c, xcb().xcb_get_selection_owner(c, m_selection), nullptr));
    // A failed reply counts as no owner.
    m_manager = owner ? owner->owner : 0;
    if (m_manager) {
        // Its DestroyNotify says when it goes; a manager that is already gone has no tray to dock in.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The checked request waits for the server's answer, so an owner destroyed since the
        // lookup shows up here as an error.
        XcbReply<xcb_generic_error_t> error(xcb().xcb_request_check(c, xcb().xcb_change_window_attributes_checked(c, m_manager, XCB_CW_EVENT_MASK, &mask)));
        if (error)
            m_manager = 0;
    }
    if (m_manager && m_item.isVisible())
        dock();
    m_connection->flush();
}

void XEmbedTrayIcon::dock()
{
    // Makes repeated calls harmless: an icon that exists is kept, and without a manager nothing is
    // created.
    if (m_icon || !m_manager)
        return;
    auto* c = m_connection->connection();
    const auto& screen = m_connection->screen();
    xcb_visualid_t visual = screen.root_visual;
    if (auto advertised = m_connection->property(m_manager, m_connection->atom("_NET_SYSTEM_TRAY_VISUAL"));
        advertised && advertised->format == 32 && advertised->bytes.size() >= 4) {
        const auto id = *reinterpret_cast<const std::uint32_t*>(advertised->bytes.data());
        // An advertised visual of another depth, or one the screen doesn't know as 32-bit, leaves
        // the root's visual in use.
        if (XcbDisplayInfo::rgbVisualDepth(screen, id) == 32)
            visual = id;
    }
    // Rounded up and at least 1, as X refuses a window of size 0: 26 points at scale 1.25 are
    // 32.5, so 33 pixels.
    m_width = std::max(1, static_cast<int>(std::ceil(m_item.width() * m_scale)));
    m_height = std::max(1, static_cast<int>(std::ceil(StatusItem::height * m_scale)));
    m_viewable = false;
    m_icon = xcb().xcb_generate_id(c);
    // With presses selected, the server grabs the pointer for this window at a press, so the
    // release is reported here too and the click doesn't pass on to the tray's window.
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    if (visual == screen.root_visual) {
        // The tray's background shows through wherever the button is transparent.
        m_depth = screen.root_depth;
        // A ParentRelative background needs a parent of the same depth. The values stand in the
        // order of their mask bits, here and below.
        const std::array<std::uint32_t, 2> values { XCB_BACK_PIXMAP_PARENT_RELATIVE, events };
        xcb().xcb_create_window(c, m_depth, m_icon, screen.root, 0, 0, m_width, m_height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values.data());
    } else {
        m_depth = 32;
        m_colormap = xcb().xcb_generate_id(c);
        xcb().xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, m_colormap, screen.root, visual);
        // A window whose depth differs from its parent's needs its own border pixel and colormap,
        // or the server rejects it. Background pixel 0 is fully transparent.
        const std::array<std::uint32_t, 4> values { 0, 0, events, m_colormap };
        xcb().xcb_create_window(c, m_depth, m_icon, screen.root, 0, 0, m_width, m_height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values.data());
    }
    m_gc = xcb().xcb_generate_id(c);
    xcb().xcb_create_gc(c, m_gc, m_icon, 0, nullptr);
    // Protocol version 0, then the flags. They are set before the dock request so that the manager
    // can read them when it embeds the icon; mapping the window is left to the manager.
    const std::array<std::uint32_t, 2> info { 0, xembedMapped };
    m_connection->setProperty(m_icon, m_connection->atom("_XEMBED_INFO"), m_connection->atom("_XEMBED_INFO"), 32, info.data(), info.size());
    const std::string program = program_invocation_short_name;
    // WM_CLASS is two strings, instance and class, each ended by a zero byte; the size passed
    // counts both zeros.
    const std::string windowClass = program + '\0' + program + '\0';
    m_connection->setProperty(m_icon, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, windowClass.data(), windowClass.size());
    m_connection->setTextProperty(m_icon, "_NET_WM_NAME", program);

    xcb_client_message_event_t request {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_manager;
    request.type = m_connection->atom("_NET_SYSTEM_TRAY_OPCODE");
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = requestDock;
    request.data.data32[2] = m_icon;
    // With an empty event mask the server delivers the message to the client that created the
    // manager's window.
    xcb().xcb_send_event(c, 0, m_manager, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    m_connection->flush();
}

void XEmbedTrayIcon::undock()
{
    if (!m_icon)
        return;
    // The tray may have destroyed the icon with its socket already: that is no error.
    xcb().xcb_discard_reply(m_connection->connection(), xcb().xcb_destroy_window_checked(m_connection->connection(), m_icon).sequence);
    forgetIcon();
}

// Frees what the server keeps after the window is gone, and clears the ids so that dock() can
// start anew. Expects the window to be destroyed already, by undock() or by the tray.
void XEmbedTrayIcon::forgetIcon()
{
    auto* c = m_connection->connection();
    xcb().xcb_free_gc(c, m_gc);
    if (m_colormap)
        xcb().xcb_free_colormap(c, m_colormap);
    m_icon = m_gc = m_colormap = 0;
    m_viewable = false;
    m_connection->flush();
}

void XEmbedTrayIcon::draw()
{
    // The server gives no pixels of a window that isn't viewable, so there would be no background
    // to read.
    if (!m_icon || !m_viewable)
        return;
    Bitmap canvas(m_width, m_height, PixelFormat::argb32);
    if (m_depth != 32) {
        // Clearing paints the tray's background into the icon (ParentRelative); the button goes over it.
        xcb().xcb_clear_area(m_connection->connection(), 0, m_icon, 0, 0, 0, 0);
        auto background = m_connection->image(m_icon, m_width, m_height);
        if (!background)
            return;
        canvas = std::move(*background);
    }
    // The smaller ratio makes the whole button fit. In a 24 × 24 window a 26 × 22 button gets
    // min(0.92, 1.09), is 24 pixels wide and 21 high, and starts at row (24 - 21) / 2 = 1.
    const double scale = std::min(m_width / m_item.width(), m_height / StatusItem::height);
    const Bitmap content = m_item.button()->renderBitmap(scale);
    compositeOver(canvas, content, (m_width - content.pixelsWide()) / 2, (m_height - content.pixelsHigh()) / 2);
    m_connection->putImage(m_icon, m_gc, m_depth, canvas);
    m_connection->flush();
}

void XEmbedTrayIcon::Events::handle(XEmbedTrayIcon& icon, const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client, as a manager's announcement is.
    switch (event.response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.window == icon.m_connection->root() && message.format == 32 && message.type == icon.m_connection->atom("MANAGER")
            && message.data.data32[1] == icon.m_selection) {
            // dock() does nothing while an icon exists, so the old one must go before the new
            // manager is asked.
            icon.undock();
            icon.findManager();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // A late notice for a window that undock() destroyed doesn't match, as m_icon has been
        // cleared or replaced by then.
        if (icon.m_icon && destroyed.window == icon.m_icon)
            icon.forgetIcon();
        if (icon.m_manager && destroyed.window == icon.m_manager) {
            // If the icon was still in place it is destroyed here; then another owner may already
            // hold the selection.
            icon.undock();
            icon.findManager();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // Moves are reported as well; only a new size needs drawing.
        if (icon.m_icon && configure.window == icon.m_icon && (configure.width != icon.m_width || configure.height != icon.m_height)) {
            icon.m_width = std::max<int>(1, configure.width);
            icon.m_height = std::max<int>(1, configure.height);
            icon.draw();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
        if (icon.m_icon && reinterpret_cast<const xcb_map_notify_event_t&>(event).window == icon.m_icon) {
            icon.m_viewable = true;
            icon.draw();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == icon.m_icon)
            icon.m_viewable = false;
        break;
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        // Count is the number of Expose events still to follow, so a run of them draws once. An
        // exposed window is viewable, even if its parent was mapped after it.
        if (icon.m_icon && expose.window == icon.m_icon && expose.count == 0) {
            icon.m_viewable = true;
            icon.draw();
        }
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_release_event_t&>(event);
        if (icon.m_icon && button.event == icon.m_icon && (button.detail == XCB_BUTTON_INDEX_1 || button.detail == XCB_BUTTON_INDEX_3))
            icon.m_item.popUpMenu(button.root_x, button.root_y);
        break;
    }
    default:
        break;
    }
}

}
