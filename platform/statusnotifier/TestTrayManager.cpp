/*
 * Plays the tray's side of the X11 docking protocol with plain XCB calls. The constructor takes
 * the tray selection with a small input-only window, listens for dock requests sent to that
 * window, then announces it on the root window. Each request goes to embed(), which records the
 * icon and puts it in a new socket window; resizeIcon() works on the last icon recorded.
 */
#include "platform/statusnotifier/TestTrayManager.h"

#include "platform/appkit/XcbTestDisplay.h"

#include <array>
#include <string>

namespace platform {

TestTrayManager::TestTrayManager(XcbTestDisplay& display, int x, int y, int iconWidth, int iconHeight,
    std::optional<xcb_visualid_t> advertisedVisual)
    : m_connection(display.connection())
    , m_x(x)
    , m_y(y)
    , m_width(iconWidth)
    , m_height(iconHeight)
{
    auto* c = m_connection.connection();
    const xcb_atom_t selection = m_connection.atom("_NET_SYSTEM_TRAY_S" + std::to_string(m_connection.screenNumber()));
    m_owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_owner, m_connection.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    // Set before the selection is taken, so a client that finds this owner can already read the
    // visual.
    if (advertisedVisual)
        m_connection.setProperty(m_owner, m_connection.atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 32, &*advertisedVisual, 1);
    xcb_set_selection_owner(c, m_owner, selection, XCB_CURRENT_TIME);
    m_events = m_connection.addEventHandler([this](const xcb_generic_event_t& event) {
        // For a dock request data32[1] holds the opcode, 0, and data32[2] the icon's window.
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if ((event.response_type & 0x7f) == XCB_CLIENT_MESSAGE && message.window == m_owner
            && message.type == m_connection.atom("_NET_SYSTEM_TRAY_OPCODE") && message.data.data32[1] == 0)
            embed(message.data.data32[2]);
    });
    xcb_client_message_event_t announcement {};
    announcement.response_type = XCB_CLIENT_MESSAGE;
    announcement.format = 32;
    announcement.window = m_connection.root();
    announcement.type = m_connection.atom("MANAGER");
    announcement.data.data32[0] = XCB_CURRENT_TIME;
    announcement.data.data32[1] = selection;
    announcement.data.data32[2] = m_owner;
    xcb_send_event(c, 0, m_connection.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announcement));
    m_connection.flush();
}

TestTrayManager::~TestTrayManager()
{
    auto* c = m_connection.connection();
    // An icon still embedded is a child of the socket, so the server destroys it too.
    if (m_socket)
        xcb_destroy_window(c, m_socket);
    xcb_destroy_window(c, m_owner);
    m_connection.flush();
}

void TestTrayManager::embed(xcb_window_t icon)
{
    m_dockRequests.push_back(icon);
    auto* c = m_connection.connection();
    // The old socket takes an icon still inside it along, so there is one socket at a time.
    if (m_socket)
        xcb_destroy_window(c, m_socket);
    m_socket = xcb_generate_id(c);
    // An X pixel at the usual depth of 24 has no alpha: 0xff808080 becomes 0x808080.
    const std::uint32_t grey = background & 0xffffff;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_socket, m_connection.root(), m_x, m_y, m_width, m_height, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &grey);
    xcb_map_window(c, m_socket);
    // The icon is moved into the socket and sized before it is mapped, so it first appears in its
    // place.
    xcb_reparent_window(c, icon, m_socket, 0, 0);
    const std::array<std::uint32_t, 2> size { std::uint32_t(m_width), std::uint32_t(m_height) };
    xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    xcb_map_window(c, icon);
    m_connection.flush();
}

void TestTrayManager::resizeIcon(int width, int height)
{
    m_width = width;
    m_height = height;
    auto* c = m_connection.connection();
    const std::array<std::uint32_t, 2> size { std::uint32_t(width), std::uint32_t(height) };
    xcb_configure_window(c, m_socket, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    if (!m_dockRequests.empty())
        xcb_configure_window(c, m_dockRequests.back(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    m_connection.flush();
}

}
