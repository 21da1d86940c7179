/*
 * Shows windows on an X11 server through XCB. Each window that has been shown has an entry with
 * its X window id, pixel geometry, title and last bitmap; calls from the window look up that
 * entry, send requests and flush. In the other direction, a handler on the connection finds the
 * window by X id, translates the X event into the model's terms and delivers it. The entry's
 * geometry is the common point of comparison: both directions check it before acting, which keeps
 * a move or resize from bouncing between window and server.
 */
#include "platform/appkit/WindowSystemX11.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/XcbConnection.h"
#include "platform/appkit/XcbDisplayInfo.h"
#include "platform/appkit/XcbKeyboard.h"
#include "platform/appkit/XcbLibrary.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr std::uint32_t normalState = 1;
// Server timestamps are in milliseconds. A gap of exactly 500 still counts as a repeated click, as
// does a shift of 4 pixels along either axis.
constexpr xcb_timestamp_t doubleClickInterval = 500;
constexpr int doubleClickDistance = 4;
constexpr double scrollLineStep = 10;

// WM_HINTS and WM_NORMAL_HINTS (ICCCM 4.1.2.3-4), _MOTIF_WM_HINTS: arrays of CARD32.
enum : std::uint32_t { inputHint = 1, stateHint = 2, windowGroupHint = 64 };
enum : std::uint32_t { userPosition = 1, userSize = 2, programPosition = 4, programSize = 8 };
constexpr std::uint32_t motifDecorationsHint = 2;

// The server maps and places such windows without the window manager, so setKindProperties() also
// gives these two kinds no input hint and no close protocol.
bool isOverrideRedirect(WindowKind kind)
{
    return kind == WindowKind::popupMenu || kind == WindowKind::strip;
}

// A desktop widget shares the titled type and a status panel the panel type; what sets them apart
// comes from windowStates() and the Motif hints.
std::string_view windowType(WindowKind kind)
{
    switch (kind) {
    case WindowKind::titled:
    case WindowKind::desktopWidget: return "_NET_WM_WINDOW_TYPE_NORMAL";
    case WindowKind::modalDialog: return "_NET_WM_WINDOW_TYPE_DIALOG";
    case WindowKind::popupMenu: return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    case WindowKind::strip: return "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    case WindowKind::panel:
    case WindowKind::statusPanel: return "_NET_WM_WINDOW_TYPE_UTILITY";
    }
    return "_NET_WM_WINDOW_TYPE_NORMAL";
}

// An empty list (titled windows, popup menus, panels) leaves _NET_WM_STATE unset.
std::vector<std::string_view> windowStates(WindowKind kind)
{
    switch (kind) {
    case WindowKind::modalDialog: return { "_NET_WM_STATE_MODAL" };
    case WindowKind::strip: return { "_NET_WM_STATE_ABOVE" };
    case WindowKind::desktopWidget:
        return { "_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" };
    case WindowKind::statusPanel:
        return { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" };
    default: return {};
    }
}

// The state word also carries mouse button bits and other modifiers, which are dropped. Mod1 and
// Mod4 are read as option and command without consulting the server's modifier map.
std::uint64_t modifierFlagsOf(std::uint16_t state)
{
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= ModifierFlags::shift;
    if (state & XCB_MOD_MASK_LOCK)
        flags |= ModifierFlags::capsLock;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= ModifierFlags::control;
    if (state & XCB_MOD_MASK_1)
        flags |= ModifierFlags::option;
    if (state & XCB_MOD_MASK_4)
        flags |= ModifierFlags::command;
    return flags;
}

// The modifier a modifier key stands for; 0 for other keys.
std::uint64_t modifierOfKey(std::uint32_t keysym)
{
    switch (keysym) {
    case 0xffe1: case 0xffe2: return ModifierFlags::shift;
    case 0xffe3: case 0xffe4: return ModifierFlags::control;
    case 0xffe5: return ModifierFlags::capsLock;
    case 0xffe7: case 0xffe8: case 0xffe9: case 0xffea: return ModifierFlags::option;
    case 0xffeb: case 0xffec: return ModifierFlags::command;
    default: return 0;
    }
}

// A keysym that is not listed gives none, and keyEvent() then sends the translated characters
// instead.
SpecialKey specialKeyOf(std::uint32_t keysym)
{
    switch (keysym) {
    case 0xff52: case 0xff97: return SpecialKey::upArrow;
    case 0xff54: case 0xff99: return SpecialKey::downArrow;
    case 0xff51: case 0xff96: return SpecialKey::leftArrow;
    case 0xff53: case 0xff98: return SpecialKey::rightArrow;
    case 0xff0d: return SpecialKey::returnKey;
    case 0xff8d: return SpecialKey::enter;
    case 0xff1b: return SpecialKey::escape;
    case 0xff09: case 0xfe20: return SpecialKey::tab;
    case 0xff08: return SpecialKey::backspace;
    case 0xffff: case 0xff9f: return SpecialKey::deleteForward;
    case 0xff50: case 0xff95: return SpecialKey::home;
    case 0xff57: case 0xff9c: return SpecialKey::end;
    case 0xff55: case 0xff9a: return SpecialKey::pageUp;
    case 0xff56: case 0xff9b: return SpecialKey::pageDown;
    default: return SpecialKey::none;
    }
}

// Whether bitmaps (native-endian 0xAARRGGBB words) can be copied to windows of the screen's root
// visual as they are.
bool canCopyBitmaps(const xcb_setup_t* setup, const xcb_screen_t& screen)
{
    // Bitmap words are sent unconverted, so the server's byte order must equal this machine's:
    // both least significant byte first, or both most significant first.
    bool nativeOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
    bool thirtyTwoBits = false;
    for (auto formats = xcb().xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb().xcb_format_next(&formats))
        thirtyTwoBits |= formats.data->depth == screen.root_depth && formats.data->bits_per_pixel == 32;
    return nativeOrder && thirtyTwoBits && XcbDisplayInfo::rgbVisualDepth(screen, screen.root_visual).has_value() && screen.root_depth >= 24;
}

std::string hostName()
{
    // The array starts zeroed and its last byte is withheld from the call, so a name that is cut
    // short still ends in a NUL. A failure gives an empty string.
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}

// Being nested, these functions can use the window system's private entries, keyboard and click
// state. They receive a window that handle() has already looked up, so its entry exists when they
// call at().
struct WindowSystemX11::EventHandling {
    static void handle(WindowSystemX11&, const xcb_generic_event_t&);
    static void buttonEvent(WindowSystemX11&, Window&, const xcb_button_press_event_t&, bool pressed);
    static void motionEvent(WindowSystemX11&, Window&, const xcb_motion_notify_event_t&);
    static void keyEvent(WindowSystemX11&, Window&, const xcb_key_press_event_t&, bool pressed);
    static void configured(WindowSystemX11&, Window&, const xcb_configure_notify_event_t&);
};

std::shared_ptr<WindowSystemX11> WindowSystemX11::create(std::shared_ptr<XcbConnection> connection)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Checked before anything is created on the server, so a refusal leaves nothing to undo.
    if (!canCopyBitmaps(xcb().xcb_get_setup(connection->connection()), connection->screen()))
        return nullptr;
    double scaleFactor = XcbDisplayInfo::scaleFactor(*connection);
    Rect primary = XcbDisplayInfo::primaryMonitor(*connection).frame;
    std::shared_ptr<WindowSystemX11> system(new WindowSystemX11(std::move(connection), scaleFactor, primary));
    std::weak_ptr<WindowSystemX11> weak = system;
    // The system owns m_handler and shares the connection, so a strong capture could make it keep
    // itself alive. The locked pointer holds the system in place while one event is handled.
    system->m_handler = system->m_connection->addEventHandler([weak](const xcb_generic_event_t& event) {
        if (auto system = weak.lock())
            EventHandling::handle(*system, event);
    });
    return system;
}

std::shared_ptr<WindowSystemX11> WindowSystemX11::createOnDisplay()
{
    // Without the X client libraries there is no display to connect to (their loader said why).
    if (!XcbLibrary::shared())
        return nullptr;
    const char* display = std::getenv("DISPLAY");
    auto connection = XcbConnection::open();
    if (!connection) {
        appKitLog().error("cannot connect to the X display \"%s\": drawing windows offscreen", display);
        return nullptr;
    }
    auto system = create(std::move(connection));
    if (!system)
        appKitLog().error("the X display \"%s\" has no visual to draw windows in: drawing them offscreen", display);
    return system;
}

WindowSystemX11::WindowSystemX11(std::shared_ptr<XcbConnection> connection, double scaleFactor, Rect primaryMonitor)
    : m_connection(std::move(connection))
    , m_keyboard(XcbKeyboard::create(m_connection))
    , m_scaleFactor(scaleFactor)
    , m_primaryMonitor(primaryMonitor)
{
    auto* c = m_connection->connection();
    // The atoms named in the code below are interned here in one batch; a name added further down
    // belongs in this list too.
    m_connection->internAtoms({ "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CLIENT_LEADER", "UTF8_STRING",
        "_NET_WM_NAME", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_DESKTOP", "_MOTIF_WM_HINTS",
        windowType(WindowKind::titled), windowType(WindowKind::modalDialog), windowType(WindowKind::popupMenu),
        windowType(WindowKind::strip), windowType(WindowKind::panel), "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
    // The group leader: an unmapped window that names the application for the window manager.
    m_leader = xcb().xcb_generate_id(c);
    xcb().xcb_create_window(c, XCB_COPY_FROM_PARENT, m_leader, m_connection->root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    std::string program = program_invocation_short_name;
    // WM_CLASS is two strings, instance and class, each ended by a NUL. A program called demo
    // gives 10 bytes, so the length has to come from size() and not from a C string function.
    m_windowClass = program + '\0' + program + '\0';
    m_connection->setProperty(m_leader, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, m_windowClass.data(), m_windowClass.size());
    std::string host = hostName();
    m_connection->setProperty(m_leader, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, host.data(), host.size());
    m_connection->setCardinalsProperty(m_leader, "_NET_WM_PID", { static_cast<std::uint32_t>(::getpid()) });
    m_connection->setProperty(m_leader, m_connection->atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, &m_leader, 1);
    m_gc = xcb().xcb_generate_id(c);
    // Turns off the GraphicsExpose and NoExpose events that the server could otherwise send for
    // copies made with this context.
    std::uint32_t noExposures = 0;
    xcb().xcb_create_gc(c, m_gc, m_connection->root(), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_connection->flush();
}

WindowSystemX11::~WindowSystemX11()
{
    auto* c = m_connection->connection();
    // The grab is given up first, while the window holding it still exists. The flush at the end
    // matters because the requests here are only queued.
    releaseInput();
    for (const auto& [window, entry] : m_windows)
        xcb().xcb_destroy_window(c, entry.id);
    xcb().xcb_free_gc(c, m_gc);
    xcb().xcb_destroy_window(c, m_leader);
    m_connection->flush();
}

Rect WindowSystemX11::primaryScreenFrame() const
{
    // The monitor is kept in pixels and may lie anywhere on the root window, while callers get
    // points from 0,0. A 2560 by 1440 monitor at scale 2 gives 1280 by 720.
    return { 0, 0, m_primaryMonitor.size.width / m_scaleFactor, m_primaryMonitor.size.height / m_scaleFactor };
}

std::optional<std::uint32_t> WindowSystemX11::xWindow(const Window& window) const
{
    auto found = m_windows.find(&window);
    if (found == m_windows.end())
        return std::nullopt;
    return found->second.id;
}

void WindowSystemX11::show(Window& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // One lookup finds the entry or adds a blank one. A new X window is built from the current
    // frame and title, so earlier update() calls that found no entry lose nothing.
    auto [found, isNew] = m_windows.try_emplace(&window);
    Entry& entry = found->second;
    if (isNew)
        createWindow(window, entry);
    else
        place(window, entry);
    if (!entry.mapped) {
        xcb().xcb_map_window(m_connection->connection(), entry.id);
        entry.mapped = true;
        // The server refuses a grab for a window that is not viewable, so this has to follow the
        // map request.
        if (window.kind() == WindowKind::popupMenu)
            grabInput(entry);
    }
    m_connection->flush();
}

void WindowSystemX11::update(Window& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = m_windows.find(&window);
    if (found == m_windows.end())
        return;
    place(window, found->second);
    // Comparing with the cached title spares two property writes on every move or resize.
    if (found->second.title != window.title())
        setTitle(found->second, window.title());
    m_connection->flush();
}

void WindowSystemX11::present(Window& window, const Bitmap& pixels)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = m_windows.find(&window);
    if (found == m_windows.end())
        return;
    if (pixels.format() != PixelFormat::argb32) {
        appKitLog().error("a window presented a bitmap that is not argb32; it is not shown");
        return;
    }
    Entry& entry = found->second;
    // Kept even while the window is unmapped: an Expose event redraws from this bitmap without
    // asking the window to render again.
    entry.bitmap = pixels;
    // The X window follows the bitmap, so no edge is cut off or left uncovered. X rejects a zero
    // width or height, hence the minimum of 1. The size goes out before the image because the
    // server carries out requests in order.
    if (pixels.pixelsWide() != entry.geometry.width || pixels.pixelsHigh() != entry.geometry.height) {
        Geometry sized = entry.geometry;
        sized.width = std::max(1, pixels.pixelsWide());
        sized.height = std::max(1, pixels.pixelsHigh());
        configure(entry, sized, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
    }
    putImage(entry);
    m_connection->flush();
}

void WindowSystemX11::hide(Window& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = m_windows.find(&window);
    if (found == m_windows.end() || !found->second.mapped)
        return;
    if (m_grabbing == found->second.id)
        releaseInput();
    // The entry, the X window and the bitmap stay, so a later show() only has to place and map the
    // window again.
    xcb().xcb_unmap_window(m_connection->connection(), found->second.id);
    found->second.mapped = false;
    m_connection->flush();
}

void WindowSystemX11::forget(Window& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = m_windows.find(&window);
    if (found == m_windows.end())
        return;
    if (m_grabbing == found->second.id)
        releaseInput();
    xcb().xcb_destroy_window(m_connection->connection(), found->second.id);
    // The map is keyed by the window's address, so the entry must be gone before that address can
    // belong to another Window.
    m_windows.erase(found);
    m_connection->flush();
}

void WindowSystemX11::createWindow(Window& window, Entry& entry)
{
    auto* c = m_connection->connection();
    entry.id = xcb().xcb_generate_id(c);
    entry.geometry = geometryOf(window.frame());
    const Geometry& geometry = entry.geometry;
    // Values in the order of their mask bits: background, border, override-redirect, events.
    std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
        | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Only strips ask for visibility events, because only they raise themselves when covered.
    if (window.kind() == WindowKind::strip)
        events |= XCB_EVENT_MASK_VISIBILITY_CHANGE;
    // Without a background the server does not paint exposed areas itself, which avoids a flash of
    // plain colour before putImage() fills them.
    std::array<std::uint32_t, 4> values { XCB_BACK_PIXMAP_NONE, 0, isOverrideRedirect(window.kind()) ? 1u : 0u, events };
    xcb().xcb_create_window(c, m_connection->screen().root_depth, entry.id, m_connection->root(), geometry.x, geometry.y,
        geometry.width, geometry.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_connection->screen().root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values.data());
    // Both calls run before show() maps the window, since a window manager reads these properties
    // when it first handles the window. The size hints are taken from entry.geometry, which must
    // therefore be set by now.
    setKindProperties(window, entry);
    setTitle(entry, window.title());
}

void WindowSystemX11::setKindProperties(Window& window, const Entry& entry)
{
    const WindowKind kind = window.kind();
    const bool takesFocus = !isOverrideRedirect(kind);
    // The flags word announces input, state and group only. The five zeros are the icon fields,
    // which a reader ignores because their flags are not set.
    std::array<std::uint32_t, 9> hints { inputHint | stateHint | windowGroupHint, takesFocus ? 1u : 0u, normalState,
        0, 0, 0, 0, 0, m_leader };
    m_connection->setProperty(entry.id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints.data(), hints.size());
    std::array<std::uint32_t, 18> sizeHints {};
    // Claiming a position and size from both user and program asks the window manager to keep the
    // given place instead of choosing one. A negative coordinate keeps its two's complement bits
    // when stored as an unsigned word.
    sizeHints[0] = userPosition | userSize | programPosition | programSize;
    sizeHints[1] = entry.geometry.x;
    sizeHints[2] = entry.geometry.y;
    sizeHints[3] = entry.geometry.width;
    sizeHints[4] = entry.geometry.height;
    m_connection->setProperty(entry.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, sizeHints.data(), sizeHints.size());
    m_connection->setProperty(entry.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, m_windowClass.data(), m_windowClass.size());
    m_connection->setProperty(entry.id, m_connection->atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, &m_leader, 1);
    m_connection->setCardinalsProperty(entry.id, "_NET_WM_PID", { static_cast<std::uint32_t>(::getpid()) });
    m_connection->setAtomsProperty(entry.id, "_NET_WM_WINDOW_TYPE", { m_connection->atom(windowType(kind)) });
    std::vector<xcb_atom_t> states;
    for (auto state : windowStates(kind))
        states.push_back(m_connection->atom(state));
    if (!states.empty())
        m_connection->setAtomsProperty(entry.id, "_NET_WM_STATE", states);
    // With this protocol the window manager sends a message when the user closes the window, and
    // handle() turns it into performClose(). Without it, closing the window would usually cut the
    // program's whole connection.
    if (takesFocus)
        m_connection->setAtomsProperty(entry.id, "WM_PROTOCOLS", { m_connection->atom("WM_DELETE_WINDOW") });
    if (kind == WindowKind::modalDialog || kind == WindowKind::panel) {
        // Transient for the root: for every window of the application's group (EWMH).
        xcb_window_t root = m_connection->root();
        m_connection->setProperty(entry.id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &root, 1);
    }
    if (kind == WindowKind::desktopWidget || kind == WindowKind::statusPanel) {
        // The flag says that the decorations field is meaningful, and that field is 0: no title
        // bar and no border.
        std::array<std::uint32_t, 5> motif { motifDecorationsHint, 0, 0, 0, 0 };
        m_connection->setProperty(entry.id, m_connection->atom("_MOTIF_WM_HINTS"), m_connection->atom("_MOTIF_WM_HINTS"), 32,
            motif.data(), motif.size());
        // The EWMH value for a window that appears on all desktops.
        m_connection->setCardinalsProperty(entry.id, "_NET_WM_DESKTOP", { 0xffffffffu });
    }
}

void WindowSystemX11::place(Window& window, Entry& entry)
{
    Geometry geometry = geometryOf(window.frame());
    // Title changes arrive through update() as well, so an unchanged place must send nothing. A
    // needless request would also advance configureSequence and make configured() discard events
    // that are still valid.
    if (geometry == entry.geometry)
        return;
    configure(entry, geometry, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
}

void WindowSystemX11::configure(Entry& entry, const Geometry& geometry, std::uint16_t mask)
{
    // Recorded at once, before the server has answered. If the window manager settles on something
    // else, configured() corrects it.
    entry.geometry = geometry;
    std::array<std::uint32_t, 4> all { std::uint32_t(geometry.x), std::uint32_t(geometry.y),
        std::uint32_t(geometry.width), std::uint32_t(geometry.height) };
    // The values of the mask's bits, in bit order.
    std::vector<std::uint32_t> values;
    // Bits 0 to 3 stand for x, y, width and height. present() passes width and height, 4 + 8 = 12,
    // so the list becomes all[2], all[3]. The server matches values to set bits by position, so a
    // missing value would shift the rest, and the mask may hold no bit above 3.
    for (int bit = 0; bit < 4; ++bit) {
        if (mask & (1 << bit))
            values.push_back(all[bit]);
    }
    // configured() uses this number to recognise events that are older than the request.
    entry.configureSequence = xcb().xcb_configure_window(m_connection->connection(), entry.id, mask, values.data()).sequence;
}

void WindowSystemX11::setTitle(Entry& entry, const std::string& title)
{
    entry.title = title;
    // The title goes under both the ICCCM and the EWMH name, since window managers differ in which
    // one they read.
    m_connection->setProperty(entry.id, XCB_ATOM_WM_NAME, m_connection->atom("UTF8_STRING"), 8, title.data(), title.size());
    m_connection->setTextProperty(entry.id, "_NET_WM_NAME", title);
}

void WindowSystemX11::putImage(const Entry& entry)
{
    // An unmapped window has nowhere to put pixels and one without a bitmap has not been rendered
    // yet; a later Expose event or present() brings the image.
    if (entry.mapped && entry.bitmap)
        m_connection->putImage(entry.id, m_gc, m_connection->screen().root_depth, *entry.bitmap);
}

void WindowSystemX11::grabInput(const Entry& entry)
{
    auto* c = m_connection->connection();
    const std::uint16_t pointerEvents
        = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    // The owner-events argument of 1 lets events over this program's own windows reach those
    // windows, while pointer events elsewhere on the screen go to the popup, so it hears clicks
    // outside itself. Neither reply is awaited: m_grabbing records that a grab was requested, not
    // that it was granted.
    xcb().xcb_discard_reply(c, xcb().xcb_grab_pointer(c, 1, entry.id, pointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
        XCB_NONE, XCB_NONE, XCB_CURRENT_TIME).sequence);
    xcb().xcb_discard_reply(c, xcb().xcb_grab_keyboard(c, 1, entry.id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC).sequence);
    m_grabbing = entry.id;
}

// Zero in m_grabbing means that no grab is recorded. The requests are only queued here; hide(),
// forget() and the destructor flush afterwards.
void WindowSystemX11::releaseInput()
{
    if (!m_grabbing)
        return;
    xcb().xcb_ungrab_pointer(m_connection->connection(), XCB_CURRENT_TIME);
    xcb().xcb_ungrab_keyboard(m_connection->connection(), XCB_CURRENT_TIME);
    m_grabbing = 0;
}

// Returns null for an id without an entry, which happens when events are still queued for a window
// already forgotten. The cast is valid because show() inserts the key from a non-const Window.
Window* WindowSystemX11::windowOf(std::uint32_t id) const
{
    for (const auto& [window, entry] : m_windows) {
        if (entry.id == id)
            return const_cast<Window*>(window);
    }
    return nullptr;
}

void WindowSystemX11::EventHandling::handle(WindowSystemX11& system, const xcb_generic_event_t& event)
{
    // The top bit marks an event sent by a client rather than made by the server; it is not part
    // of the type.
    switch (event.response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        // The count says how many Expose events of the same series still follow. Waiting for 0
        // draws the whole bitmap once instead of once per rectangle.
        if (auto* window = system.windowOf(expose.window); window && expose.count == 0)
            system.putImage(system.m_windows.at(window));
        system.m_connection->flush();
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (auto* window = system.windowOf(button.event))
            buttonEvent(system, *window, button, (event.response_type & 0x7f) == XCB_BUTTON_PRESS);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        if (auto* window = system.windowOf(motion.event))
            motionEvent(system, *window, motion);
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto& leave = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
        // A grab that starts or ends also produces leave events, with another mode, although the
        // pointer has not moved; those are ignored.
        if (auto* window = system.windowOf(leave.event); window && leave.mode == XCB_NOTIFY_MODE_NORMAL)
            system.deliver(*window, Event::mouse(Event::Type::mouseExited,
                system.locationIn(system.m_windows.at(window), leave.event_x, leave.event_y), modifierFlagsOf(leave.state)));
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (auto* window = system.windowOf(key.event))
            keyEvent(system, *window, key, (event.response_type & 0x7f) == XCB_KEY_PRESS);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (auto* window = system.windowOf(configure.window))
            configured(system, *window, configure);
        break;
    }
    case XCB_VISIBILITY_NOTIFY: {
        // No window manager keeps an override-redirect strip on top: it raises itself when covered.
        const auto& visibility = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
        auto* window = system.windowOf(visibility.window);
        if (window && window->kind() == WindowKind::strip && visibility.state != XCB_VISIBILITY_UNOBSCURED) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb().xcb_configure_window(system.m_connection->connection(), visibility.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            system.m_connection->flush();
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        auto* window = system.windowOf(message.window);
        if (window && message.format == 32 && message.type == system.m_connection->atom("WM_PROTOCOLS")
            && message.data.data32[0] == system.m_connection->atom("WM_DELETE_WINDOW")) {
            // Closing may make the owner let go of the window, so this reference keeps it alive
            // until performClose() returns.
            auto keep = window->shared_from_this();
            window->performClose();
        }
        break;
    }
    default:
        break;
    }
}

void WindowSystemX11::EventHandling::buttonEvent(WindowSystemX11& system, Window& window,
    const xcb_button_press_event_t& button, bool pressed)
{
    const Entry& entry = system.m_windows.at(&window);
    Point location = system.locationIn(entry, button.event_x, button.event_y);
    std::uint64_t flags = modifierFlagsOf(button.state);
    // X reports a wheel step as a press and a release of buttons 4 to 7. Only the press scrolls,
    // or each step would count twice. Button 4 gives a vertical delta of 10 and 5 gives -10;
    // buttons 6 and 7 do the same horizontally.
    if (button.detail >= 4 && button.detail <= 7) {
        if (!pressed)
            return;
        Event scroll = Event::mouse(Event::Type::scrollWheel, location, flags);
        scroll.scrollingDeltaY = button.detail == 4 ? scrollLineStep : button.detail == 5 ? -scrollLineStep : 0;
        scroll.scrollingDeltaX = button.detail == 6 ? scrollLineStep : button.detail == 7 ? -scrollLineStep : 0;
        system.deliver(window, scroll);
        return;
    }
    if (button.detail != XCB_BUTTON_INDEX_1 && button.detail != XCB_BUTTON_INDEX_3)
        return;
    bool left = button.detail == XCB_BUTTON_INDEX_1;
    if (pressed) {
        // Each press is compared with the one before it, not with the first of the series. Presses
        // on one spot at 1000, 1400 and 1800 count 1, 2, 3; a third at 1901 comes 501 after the
        // second and starts again at 1. The unsigned subtraction stays right when the server's
        // clock wraps.
        bool repeated = system.m_lastClick.button == button.detail && button.time - system.m_lastClick.time <= doubleClickInterval
            && std::abs(button.root_x - system.m_lastClick.x) <= doubleClickDistance
            && std::abs(button.root_y - system.m_lastClick.y) <= doubleClickDistance;
        system.m_lastClick = { button.time, button.detail, button.root_x, button.root_y, repeated ? system.m_lastClick.count + 1 : 1 };
    }
    auto type = left ? (pressed ? Event::Type::leftMouseDown : Event::Type::leftMouseUp)
                     : (pressed ? Event::Type::rightMouseDown : Event::Type::rightMouseUp);
    Event event = Event::mouse(type, location, flags);
    // Only a press changes m_lastClick, so a release repeats the count of the latest press: the
    // second down and up of a double click both carry 2.
    event.clickCount = system.m_lastClick.count;
    system.deliver(window, event);
}

void WindowSystemX11::EventHandling::motionEvent(WindowSystemX11& system, Window& window,
    const xcb_motion_notify_event_t& motion)
{
    // With both buttons held, the left one decides the type of the drag.
    auto type = (motion.state & XCB_BUTTON_MASK_1) ? Event::Type::leftMouseDragged
        : (motion.state & XCB_BUTTON_MASK_3)       ? Event::Type::rightMouseDragged
                                                   : Event::Type::mouseMoved;
    Point location = system.locationIn(system.m_windows.at(&window), motion.event_x, motion.event_y);
    system.deliver(window, Event::mouse(type, location, modifierFlagsOf(motion.state)));
}

void WindowSystemX11::EventHandling::keyEvent(WindowSystemX11& system, Window& window,
    const xcb_key_press_event_t& key, bool pressed)
{
    // Without a keyboard translation key events are dropped, while the mouse goes on working.
    if (!system.m_keyboard)
        return;
    XcbKeyboard::Key translated = system.m_keyboard->translate(key.detail, key.state);
    std::uint64_t flags = modifierFlagsOf(key.state);
    // A modifier key is sent as a flags change, not as a key down or up. Pressing Shift alone
    // arrives with an empty state and is sent with shift set; its release arrives with shift set
    // and is sent without it.
    if (std::uint64_t modifier = modifierOfKey(translated.keysym)) {
        // The event's state is the one before the key: apply the key itself.
        if (modifier == ModifierFlags::capsLock)
            flags = pressed ? flags ^ modifier : flags;
        else
            flags = pressed ? flags | modifier : flags & ~modifier;
        system.deliver(window, Event::key(Event::Type::flagsChanged, "", SpecialKey::none, flags));
        return;
    }
    SpecialKey special = specialKeyOf(translated.keysym);
    // A recognised special key carries an empty string, so a receiver has to look at the special
    // value; other keys carry their characters and none.
    system.deliver(window, Event::key(pressed ? Event::Type::keyDown : Event::Type::keyUp,
        special == SpecialKey::none ? translated.characters : std::string(), special, flags));
}

void WindowSystemX11::EventHandling::configured(WindowSystemX11& system, Window& window,
    const xcb_configure_notify_event_t& configure)
{
    // The 16-bit difference is read as signed, so it survives wrapping. If our last request was
    // 65538, its low bits are 2; an event numbered 65535 gives 2 - 65535, which becomes 3, and is
    // skipped as stale. An event numbered 2 gives 0 and is used. Otherwise an old geometry could
    // undo a newer request.
    Entry& entry = system.m_windows.at(&window);
    // Events carry the low 16 bits of the last request the server had processed.
    if (static_cast<std::int16_t>(static_cast<std::uint16_t>(entry.configureSequence) - configure.sequence) > 0)
        return;
    Geometry geometry { configure.x, configure.y, configure.width, configure.height };
    if (!(configure.response_type & 0x80)) {
        // A real event under a reparenting window manager is relative to its frame: ask for the root's.
        auto* c = system.m_connection->connection();
        // This waits for the server's answer. If there is none, the position from the event is
        // used.
        auto cookie = xcb().xcb_translate_coordinates(c, entry.id, system.m_connection->root(), 0, 0);
        XcbReply<xcb_translate_coordinates_reply_t> reply(xcb().xcb_translate_coordinates_reply(c, cookie, nullptr));
        if (reply) {
            geometry.x = reply->dst_x;
            geometry.y = reply->dst_y;
        }
        system.m_connection->flush();
    }
    // Compared in pixels first because rounding is not reversible: a width of 101 points at scale
    // 1.5 becomes 152 pixels, which frameOf() reads back as 101.33 points. Without this check a
    // mere confirmation would change the window's frame.
    if (geometry == entry.geometry)
        return;
    // Stored before setFrame(), so that an update() coming back from the window is compared with
    // the new geometry and place() sends nothing when they agree.
    entry.geometry = geometry;
    Rect frame = system.frameOf(geometry);
    if (frame != window.frame()) {
        auto keep = window.shared_from_this();
        window.setFrame(frame);
    }
}

void WindowSystemX11::deliver(Window& window, const Event& event)
{
    // A handler may close the window and drop its last owner, so this reference keeps it valid
    // until sendEvent() returns. The window must be owned by a shared_ptr.
    auto keep = window.shared_from_this();
    window.sendEvent(event);
}

// X counts rows downwards and the model upwards, hence the subtraction from the height. At scale 2
// in a window 200 pixels high, pixel 10,0 becomes 5.25,99.75, and the bottom row, 199, becomes
// 0.25.
Point WindowSystemX11::locationIn(const Entry& entry, int x, int y) const
{
    // The centre of the pixel, in points from the bottom left corner.
    return { (x + 0.5) / m_scaleFactor, (entry.geometry.height - y - 0.5) / m_scaleFactor };
}

WindowSystemX11::Geometry WindowSystemX11::geometryOf(const Rect& frame) const
{
    // Sizes round up, as the model's renderings do.
    auto pixels = [this](double points) { return static_cast<int>(std::lround(points * m_scaleFactor)); };
    auto size = [this](double points) { return std::max(1, static_cast<int>(std::ceil(points * m_scaleFactor))); };
    int height = size(frame.size.height);
    // X wants the top edge, so the rounded height is subtracted above the frame's bottom edge. On
    // a 1920 by 1080 monitor at 0,0 and scale 1.5, a frame at 10,20 sized 101 by 33 becomes x 15,
    // y 1080 - 30 - 50 = 1000, width 152 and height 50.
    return { static_cast<int>(m_primaryMonitor.minX()) + pixels(frame.minX()),
        static_cast<int>(m_primaryMonitor.maxY()) - pixels(frame.minY()) - height, size(frame.size.width), height };
}

// Reverses geometryOf() except for its rounding: y 1000 with height 50 on that 1080 pixel monitor
// gives (1080 - 1000 - 50) / 1.5 = 20 again, but the height comes back as 33.33 instead of 33.
Rect WindowSystemX11::frameOf(const Geometry& geometry) const
{
    return { (geometry.x - m_primaryMonitor.minX()) / m_scaleFactor,
        (m_primaryMonitor.maxY() - geometry.y - geometry.height) / m_scaleFactor, geometry.width / m_scaleFactor,
        geometry.height / m_scaleFactor };
}

}
