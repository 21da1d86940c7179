/*
 * Runs the X11 window system against a test X display and checks both directions of its work.
 * Model windows are shown and the resulting X windows are read back as pixels, geometry,
 * properties and stacking order, while keys, clicks and requests from a second client go to the
 * server and return through the main run loop as recorded events or changed model state. The
 * window system and the tests share the fixture's connection, so a test that waits for a reply
 * itself may pull events into that connection's queue and has to flush to get them served. The
 * desktop's dpi is read when a system is made, so it is set before that. Server effects arrive
 * late, which is why most checks poll through the display's runUntil.
 */
#include "platform/appkit/WindowSystemX11.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowDelegate.h"
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace platform {
namespace {

// What X shows of a bitmap on a window without an alpha channel: the premultiplied colours.
Bitmap opaque(Bitmap bitmap)
{
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        // Rows are stepped by bytesPerRow rather than by width times four, since a row may be
        // longer than its pixels. The OR sets the top byte and leaves the colours as they are:
        // 0x80402010 becomes 0xff402010, with no division by the old alpha.
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.data() + y * bitmap.bytesPerRow());
        for (int x = 0; x < bitmap.pixelsWide(); ++x)
            row[x] |= 0xff000000u;
    }
    return bitmap;
}

// An action target that counts how often "toggle:" reached it. Tests own it through a shared_ptr,
// because the controls are handed a weak_ptr and would lose their target if the test let go of it.
class Recorder : public ActionTarget {
public:
    Recorder()
    {
        // The lambda captures this, so the method table must not outlive the Recorder it was
        // registered on.
        addActionMethod("toggle:", [this](Object*) { ++toggles; });
    }
    int toggles = 0;
};

// Keeps key and modifier events in one list, so that their relative order can be checked, for
// instance Shift going down before the letter it changes.
class KeyView : public View {
public:
    using View::View;
    // makeFirstResponder() has to succeed on this view for keys to be delivered to it.
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event& event) override { events.push_back(event); }
    void flagsChanged(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
};

// Keeps button, drag and wheel events in one list in order of arrival. Pointer moves without a
// button have no override here, so moving to a starting place adds no entry.
class PointerView : public View {
public:
    using View::View;
    void mouseDown(const Event& event) override { events.push_back(event); }
    void mouseDragged(const Event& event) override { events.push_back(event); }
    void mouseUp(const Event& event) override { events.push_back(event); }
    void rightMouseDown(const Event& event) override { events.push_back(event); }
    void rightMouseUp(const Event& event) override { events.push_back(event); }
    void scrollWheel(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
};

// A window's place in pixels with y counted downwards from the top, unlike the model's frames,
// which are in points from the bottom left. The defaulted comparison lets one assertion cover the
// four values.
struct Placed {
    int x, y, width, height;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// Asks the server where a window is, rather than the model. The answer is relative to the parent
// window; with no window manager to put a frame around it, the parent is the root. The window must
// exist, as an error would give a null reply.
Placed placeOf(XcbConnection& connection, xcb_window_t window)
{
    auto* c = connection.connection();
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // Events read while waiting for the reply are served by the run loop's next turn.
    connection.flush();
    return { geometry->x, geometry->y, geometry->width, geometry->height };
}

class WindowSystemX11Test : public ::testing::Test {
protected:
    // Publishes the dpi as a resource on the root window, for 192 the line "Xft.dpi:", a tab and
    // "192". Call it before makeSystem(): a system that already exists keeps its scale factor.
    void setDpi(int dpi)
    {
        std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        connection().setProperty(connection().root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, resources.data(),
            resources.size());
    }
    XcbConnection& connection() { return display.connection(); }
    std::shared_ptr<WindowSystemX11> makeSystem()
    {
        auto system = WindowSystemX11::create(display.sharedConnection());
        // Throwing fails the test at once with a reason. An ASSERT macro cannot be used here,
        // since it returns without a value and this function returns one.
        if (!system)
            throw std::runtime_error("Xvfb's screen has no visual for the X11 window system");
        return system;
    }
    // Shows `window` and waits until the X window holds what the model renders.
    void showAndWaitForPixels(WindowSystemX11& system, Window& window)
    {
        window.orderFront();
        // Showing the window is what creates its X window, so the id is there to dereference
        // afterwards. A failure here leaves this helper but not the calling test, which goes on.
        ASSERT_TRUE(system.xWindow(window));
        expectShowsRendering(*system.xWindow(window), window);
    }
    // Waits until the X window holds what the model renders; when it never does, writes both
    // images into the test's working folder (inside the build folder) for a person to compare.
    void expectShowsRendering(xcb_window_t id, Window& window)
    {
        // Both images are taken anew at each check, because drawing and copying to the server
        // happen while the run loop turns. Comparing once right after orderFront() could catch the
        // window before its pixels arrived.
        if (display.runUntil([&] { return display.windowImage(id) == opaque(window.renderBitmap()); }))
            return;
        const std::filesystem::path folder = ".";
        // The running test's name keeps the images of different tests apart. Two failures within
        // one test, such as one for each dpi, write to the same files and the later one stays.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        auto write = [&](const char* suffix, const Bitmap& bitmap) {
            auto png = bitmap.pngData();
            std::ofstream(folder / (name + suffix), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        };
        write(".x11.actual.png", display.windowImage(id));
        write(".offscreen.actual.png", opaque(window.renderBitmap()));
        // This failure does not stop the test, so the caller's later expectations still run and
        // report.
        ADD_FAILURE() << "the X window does not show the offscreen rendering; both images are in " << folder / name;
    }

    // The test framework builds a new fixture for each test, so each has its own display object.
    // It outlives the local variables of the test body, among them the systems that share its
    // connection.
    XcbTestDisplay display;
};

// Builds the content that the pixel and click tests share. The caller keeps the target alive,
// since only a weak reference is passed in.
std::shared_ptr<View> controlsView(std::weak_ptr<ActionTarget> target)
{
    auto content = std::make_shared<View>(Rect(0, 0, 240, 80));
    auto checkbox = Button::checkbox("Show percentage", target, "toggle:");
    checkbox->setFrame({ 10, 40, 200, 24 });
    // The checkbox is added before the label because the click test finds it as the first subview.
    content->addSubview(checkbox);
    auto label = TextField::labelWithString("Mouse ⚡ 42 %");
    label->setFrame({ 10, 10, 200, 20 });
    content->addSubview(label);
    return content;
}

TEST_F(WindowSystemX11Test, ShowsThePixelsOfTheOffscreenRenderingAtTheDesktopsScale)
{
    for (int dpi : { 96, 192 }) {
        SCOPED_TRACE(dpi);
        // The resource has to be on the root before makeSystem(), which is why a new system is
        // made in each round.
        setDpi(dpi);
        auto system = makeSystem();
        // At 192 dpi the scale is 2, so the 1280 × 800 pixel screen measures 640 × 400 points. The
        // window's top edge is 100 + 80 = 180 points above the bottom, which is pixel row 800 -
        // 360 = 440, and its size becomes 480 × 160 pixels.
        const double scale = dpi / 96.0;
        EXPECT_EQ(system->backingScaleFactor(), scale);
        EXPECT_EQ(system->primaryScreenFrame(), Rect(0, 0, 1280 / scale, 800 / scale));
        auto recorder = std::make_shared<Recorder>();
        auto window = Window::create(WindowKind::titled, { 100, 100, 240, 80 }, system);
        window->setContentView(controlsView(recorder));
        showAndWaitForPixels(*system, *window);
        // Bottom-left points become top-left pixels of the root.
        EXPECT_EQ(placeOf(connection(), *system->xWindow(*window)),
            (Placed { int(100 * scale), int(800 - 180 * scale), int(240 * scale), int(80 * scale) }));
    }
}

TEST_F(WindowSystemX11Test, AClickThroughTheServerTogglesACheckboxAndSendsItsAction)
{
    auto system = makeSystem();
    auto recorder = std::make_shared<Recorder>();
    auto window = Window::create(WindowKind::titled, { 100, 100, 240, 80 }, system);
    window->setContentView(controlsView(recorder));
    // Waiting for the pixels also makes sure the window is mapped before the click; sent earlier,
    // the click could land on the bare root.
    showAndWaitForPixels(*system, *window);
    auto checkbox = std::dynamic_pointer_cast<Button>(window->contentView()->subviews().front());
    ASSERT_EQ(checkbox->state(), Button::State::off);

    // The checkbox's box lies at the left of its frame: 10 + 8 points in, 40 + 12 up.
    display.click(100 + 18, 800 - 100 - 52);
    // The click travels to the server and back as events, so the toggle is visible only after the
    // run loop has served them. The button's state is read after that.
    ASSERT_TRUE(display.runUntil([&] { return recorder->toggles == 1; }));
    EXPECT_EQ(checkbox->state(), Button::State::on);
    // The checked box must reach the screen too, not just the model; the redraw may come some
    // turns after the action.
    expectShowsRendering(*system->xWindow(*window), *window);
}

TEST_F(WindowSystemX11Test, KeysReachTheFirstResponderWithTheirTextAndModifiers)
{
    auto system = makeSystem();
    auto window = Window::create(WindowKind::titled, { 0, 0, 100, 40 }, system);
    auto view = std::make_shared<KeyView>(Rect(0, 0, 100, 40));
    window->setContentView(view);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    // Without a window manager nobody hands out the keyboard focus, so the test sets it. The
    // server refuses focus for a window that is not viewable; the window was shown over this same
    // connection, whose requests are handled in order.
    xcb_set_input_focus(connection().connection(), XCB_INPUT_FOCUS_POINTER_ROOT, *system->xWindow(*window), XCB_CURRENT_TIME);

    struct Case {
        std::uint32_t keysym;
        Event::Type type;
        std::string characters;
        SpecialKey special;
        std::uint64_t flags;
    };
    // Five typed keysyms give seven events: 'A' needs Shift and so yields a modifier change before
    // and after its keyDown, while the others yield one keyDown each. Key releases are not
    // recorded by KeyView.
    const Case cases[] = {
        { 'a', Event::Type::keyDown, "a", SpecialKey::none, 0 },
        { 'A', Event::Type::flagsChanged, "", SpecialKey::none, ModifierFlags::shift }, // Shift goes down first
        { 'A', Event::Type::keyDown, "A", SpecialKey::none, ModifierFlags::shift },
        { 'A', Event::Type::flagsChanged, "", SpecialKey::none, 0 },
        { 0xff51, Event::Type::keyDown, "", SpecialKey::leftArrow, 0 },
        { 0xff0d, Event::Type::keyDown, "", SpecialKey::returnKey, 0 },
        { 0xff1b, Event::Type::keyDown, "", SpecialKey::escape, 0 },
    };
    for (std::uint32_t keysym : { 0x61u, 0x41u, 0xff51u, 0xff0du, 0xff1bu })
        display.typeKey(keysym);
    // Waiting for at least the expected number and then asserting the exact number lets surplus
    // events fail the test, and keeps the loop below within the list.
    ASSERT_TRUE(display.runUntil([&] { return view->events.size() >= std::size(cases); }));
    ASSERT_EQ(view->events.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        const Event& event = view->events[index];
        EXPECT_EQ(event.type, cases[index].type);
        EXPECT_EQ(event.characters, cases[index].characters);
        EXPECT_EQ(event.specialKey, cases[index].special);
        EXPECT_EQ(event.modifierFlags, cases[index].flags);
    }
}

TEST_F(WindowSystemX11Test, PointerInputArrivesAsTheModelsEventsInPoints)
{
    setDpi(192);
    auto system = makeSystem();
    // 100 × 50 points at the bottom left corner of the screen: pixels 0-199 × 700-799.
    auto window = Window::create(WindowKind::titled, { 0, 0, 100, 50 }, system);
    auto view = std::make_shared<PointerView>(Rect(0, 0, 100, 50));
    window->setContentView(view);
    showAndWaitForPixels(*system, *window);

    // Locations are pixel centres turned into points at scale 2. Pixel (20, 780) lies 80 rows
    // below the window's top at 700, so x is 20.5 / 2 = 10.25 and y is (100 - 80.5) / 2 = 9.75.
    // Pixel (60, 740) gives (30.25, 29.75) in the same way.
    display.movePointer(20, 780);
    display.pressButton(1);
    display.movePointer(60, 740);
    display.releaseButton(1);
    display.click(60, 740);
    // X reports the right button as 3 and a wheel step up as a press of button 4. The press and
    // release of button 4 together must give one scrollWheel event and no mouse events.
    display.click(60, 740, 3);
    display.click(60, 740, 4);
    struct Expected {
        Event::Type type;
        Point location;
        int clickCount;
    };
    // Button events carry a click count of at least 1, drags and wheel steps carry 0. The first
    // release keeps the count of its press although the pointer was dragged 40 pixels in between.
    const Expected expected[] = {
        { Event::Type::leftMouseDown, { 10.25, 9.75 }, 1 },
        { Event::Type::leftMouseDragged, { 30.25, 29.75 }, 0 },
        { Event::Type::leftMouseUp, { 30.25, 29.75 }, 1 },
        { Event::Type::leftMouseDown, { 30.25, 29.75 }, 1 }, // moved too far from the first for a double click
        { Event::Type::leftMouseUp, { 30.25, 29.75 }, 1 },
        { Event::Type::rightMouseDown, { 30.25, 29.75 }, 1 },
        { Event::Type::rightMouseUp, { 30.25, 29.75 }, 1 },
        { Event::Type::scrollWheel, { 30.25, 29.75 }, 0 },
    };
    ASSERT_TRUE(display.runUntil([&] { return view->events.size() >= std::size(expected); }));
    ASSERT_EQ(view->events.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(view->events[index].type, expected[index].type);
        EXPECT_EQ(view->events[index].locationInWindow, expected[index].location);
        EXPECT_EQ(view->events[index].clickCount, expected[index].clickCount);
    }
    // One wheel step up is a positive delta of 10.
    EXPECT_EQ(view->events.back().scrollingDeltaY, 10);

    // The list is emptied so that the next two clicks fill indexes 0 to 3 as down, up, down, up.
    // The second click is one pixel away in both directions, near enough to count as a double
    // click, and its release repeats the count 2.
    view->events.clear();
    display.click(60, 740);
    display.click(61, 741);
    ASSERT_TRUE(display.runUntil([&] { return view->events.size() == 4; }));
    EXPECT_EQ(view->events[0].clickCount, 1) << "the button before was another";
    EXPECT_EQ(view->events[2].clickCount, 2) << "a second click near the first, soon after it";
    EXPECT_EQ(view->events[3].clickCount, 2);
}

// Xvfb has no window manager: what one would read is asserted on the window's properties.
TEST_F(WindowSystemX11Test, EachKindOfWindowCarriesItsTypeStatesAndHints)
{
    auto system = makeSystem();
    // What the server should hold for a window of each kind. The states are compared as a list, so
    // their order matters as well as their presence. The undecorated flag also stands for being on
    // every desktop, since in this table the two go together.
    struct Case {
        WindowKind kind;
        bool overrideRedirect;
        const char* type;
        std::vector<std::string> states;
        bool input;
        bool closable;
        bool transient;
        bool undecorated;
    };
    const Case cases[] = {
        { WindowKind::titled, false, "_NET_WM_WINDOW_TYPE_NORMAL", {}, true, true, false, false },
        { WindowKind::modalDialog, false, "_NET_WM_WINDOW_TYPE_DIALOG", { "_NET_WM_STATE_MODAL" }, true, true, true, false },
        { WindowKind::popupMenu, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU", {}, false, false, false, false },
        { WindowKind::strip, true, "_NET_WM_WINDOW_TYPE_NOTIFICATION", { "_NET_WM_STATE_ABOVE" }, false, false, false, false },
        { WindowKind::desktopWidget, false, "_NET_WM_WINDOW_TYPE_NORMAL",
            { "_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" },
            true, true, false, true },
        { WindowKind::panel, false, "_NET_WM_WINDOW_TYPE_UTILITY", {}, true, true, true, false },
        { WindowKind::statusPanel, false, "_NET_WM_WINDOW_TYPE_UTILITY",
            { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" },
            true, true, false, true },
    };
    auto* c = connection().connection();
    // Reads a property as a list of atoms, four bytes each, and turns them into names. A property
    // that is absent and one that is empty both give an empty list, so an expected empty list
    // accepts either.
    auto atomsOf = [&](xcb_window_t window, const char* name) {
        std::vector<std::string> names;
        if (auto property = connection().property(window, connection().atom(name))) {
            const auto* atoms = reinterpret_cast<const xcb_atom_t*>(property->bytes.data());
            for (std::size_t index = 0; index < property->bytes.size() / 4; ++index)
                names.push_back(connection().atomName(atoms[index]));
        }
        return names;
    };
    // The same reading for properties of plain 32-bit numbers. Callers check the list's size or
    // emptiness before they index into it.
    auto cardinalsOf = [&](xcb_window_t window, const char* name) {
        std::vector<std::uint32_t> values;
        if (auto property = connection().property(window, connection().atom(name))) {
            const auto* items = reinterpret_cast<const std::uint32_t*>(property->bytes.data());
            values.assign(items, items + property->bytes.size() / 4);
        }
        return values;
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(windowKindName(testCase.kind)));
        auto window = Window::create(testCase.kind, { 20, 20, 120, 30 }, system);
        window->setTitle("Battery");
        window->orderFront();
        xcb_window_t id = *system->xWindow(*window);
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->override_redirect != 0, testCase.overrideRedirect);
        EXPECT_EQ(atomsOf(id, "_NET_WM_WINDOW_TYPE"), std::vector<std::string> { testCase.type });
        EXPECT_EQ(atomsOf(id, "_NET_WM_STATE"), testCase.states);
        // WM_HINTS starts with a flags word, followed by the input field, so index 1 tells whether
        // the window accepts the keyboard focus. The size is asserted first because an absent
        // property gives an empty list.
        auto hints = cardinalsOf(id, "WM_HINTS");
        ASSERT_GE(hints.size(), 2u);
        EXPECT_EQ(hints[1] != 0, testCase.input);
        using Names = std::vector<std::string>;
        EXPECT_EQ(atomsOf(id, "WM_PROTOCOLS"), testCase.closable ? Names { "WM_DELETE_WINDOW" } : Names {});
        // Just the presence of the property is checked, not which window it names.
        EXPECT_EQ(connection().property(id, XCB_ATOM_WM_TRANSIENT_FOR).has_value(), testCase.transient);
        // The third number of the Motif hints is the decorations field, and 0 there asks for no
        // frame. A window without the property counts as decorated.
        auto motif = cardinalsOf(id, "_MOTIF_WM_HINTS");
        EXPECT_EQ(!motif.empty() && motif[2] == 0, testCase.undecorated);
        using Cardinals = std::vector<std::uint32_t>;
        // The value 0xffffffff is the EWMH way to say every desktop.
        EXPECT_EQ(cardinalsOf(id, "_NET_WM_DESKTOP"), testCase.undecorated ? Cardinals { 0xffffffffu } : Cardinals {});
        auto name = connection().property(id, connection().atom("_NET_WM_NAME"));
        ASSERT_TRUE(name);
        // The property holds bare bytes without a terminating zero, so the string is built from
        // its whole length.
        EXPECT_EQ(std::string(name->bytes.begin(), name->bytes.end()), "Battery");
        // Closing must also make the system drop its entry, after which the window has no X window
        // id.
        window->close();
        EXPECT_FALSE(system->xWindow(*window));
    }
}

TEST_F(WindowSystemX11Test, TheStripLiesAlongTheBottomOfThePrimaryMonitorAndStaysOnTop)
{
    setDpi(192);
    auto system = makeSystem();
    auto strip = Window::create(WindowKind::strip, { 0, 0, 600, 30 }, system);
    strip->orderFront();
    xcb_window_t id = *system->xWindow(*strip);
    Placed placed = placeOf(connection(), id);
    // At scale 2 the 30-point strip is 60 pixels high, so its top is at row 740 and its lower edge
    // meets the end of the 800-pixel screen.
    EXPECT_EQ(placed.y + placed.height, 800);
    EXPECT_EQ(placed.height, 60);

    // Another client's window mapped over it: the strip comes back on top.
    auto other = XcbConnection::open(display.server().displayName());
    xcb_window_t cover = xcb_generate_id(other->connection());
    const std::uint32_t overrideRedirect = 1;
    // The cover spans the full width and rows 700 to 799, so it hides the strip's rows 740 to 799
    // completely.
    xcb_create_window(other->connection(), XCB_COPY_FROM_PARENT, cover, other->root(), 0, 700, 1280, 100, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(other->connection(), cover);
    // Requests wait in the client's buffer until flushed; without this the server might not see
    // the cover at all.
    other->flush();
    auto topmost = [&] {
        auto* c = connection().connection();
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection().root()), nullptr));
        // Waiting for the reply may have read the strip's visibility event into the connection's
        // queue, where no readable socket announces it: have the run loop serve the queue.
        connection().flush();
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // The server lists the root's children from bottom to top, so the last one is the topmost.
        // The strip and the cover are both children of the root, so the list is not empty.
        return children[xcb_query_tree_children_length(tree.get()) - 1];
    };
    EXPECT_TRUE(display.runUntil([&] { return topmost() == id; }));
}

// The server confirms each move later; a confirmation of an older one must not undo a newer one.
TEST_F(WindowSystemX11Test, MovesInQuickSuccessionAreNotUndoneByTheServersLateConfirmations)
{
    auto system = makeSystem();
    auto window = Window::create(WindowKind::titled, { 100, 100, 240, 80 }, system);
    showAndWaitForPixels(*system, *window);
    struct ResizeCounter : WindowDelegate {
        void windowDidResize(Window&) override { ++resizes; }
        int resizes = 0;
    };
    auto counter = std::make_shared<ResizeCounter>();
    // Set after the window was first shown, so that the counter sees just the two resizes below.
    window->setDelegate(counter);
    // Both frames differ in size from the one before: 240 × 80, then 300 × 80, then 200 × 60.
    // Going back to 300 × 80 on a late confirmation would add a resize and push the count past 2,
    // even if the final frame came out right.
    window->setFrame({ 200, 100, 300, 80 });
    window->setFrame({ 300, 200, 200, 60 });
    xcb_window_t id = *system->xWindow(*window);
    // The server's answers to both moves must have arrived before the run loop turns; otherwise
    // the expectations could pass while a stale confirmation was still on its way.
    display.connection().sync();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(window->frame(), Rect(300, 200, 200, 60));
    EXPECT_EQ(counter->resizes, 2) << "the model went back to an older frame on the way";
    EXPECT_EQ(placeOf(connection(), id), (Placed { 300, 800 - 260, 200, 60 }));
}

// A modal run serves the main run loop from inside the test: the server's events still arrive.
TEST_F(WindowSystemX11Test, AnAlertRunsModallyUntilAClickOnTheServerPressesAButton)
{
    auto system = makeSystem();
    // The alert is given no window system of its own, so the shared one is replaced for this
    // scope, before the alert is made.
    ScopedOverride chosen(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(system));
    Alert alert;
    alert.setMessageText("Cannot reach the helper.");
    alert.addButtonWithTitle("OK");
    alert.addButtonWithTitle("Quit");
    // Queued before runModal() and run from inside it, when the alert's window is already on the
    // display. The captured references stay valid because runModal() does not return until a
    // button is pressed.
    RunLoop::main().perform([&] {
        Placed placed = placeOf(connection(), *system->xWindow(*alert.window()));
        Point quit = alert.buttons()[1]->frame().center();
        // The button's centre is measured from the window's bottom, the pointer from the top of
        // the screen, so y is subtracted from the window's lower edge. Points serve as pixels here
        // because the scale is 1.
        display.click(placed.x + int(quit.x), placed.y + placed.height - int(quit.y));
    });
    // Return values count up from the first button, so "Quit", added second, gives the first value
    // plus one.
    EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn + 1);
}

// What a window manager does arrives as requests from another client.
TEST_F(WindowSystemX11Test, AWindowManagersMoveResizeAndCloseReachTheModel)
{
    auto system = makeSystem();
    auto window = Window::create(WindowKind::titled, { 100, 100, 240, 80 }, system);
    showAndWaitForPixels(*system, *window);
    xcb_window_t id = *system->xWindow(*window);

    auto manager = XcbConnection::open(display.server().displayName());
    ASSERT_TRUE(manager);
    // The values must follow the order of the mask's bits: x, y, width, height. They are pixels
    // from the top left, so the lower edge is at 200 + 100 = 300 and the model's y becomes 800 -
    // 300 = 500.
    std::array<std::uint32_t, 4> geometry { 300, 200, 320, 100 };
    xcb_configure_window(manager->connection(), id,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry.data());
    manager->flush();
    EXPECT_TRUE(display.runUntil([&] { return window->frame() == Rect(300, 800 - 300, 320, 100); }));
    // The larger size calls for a new rendering, which has to reach the X window as well.
    expectShowsRendering(id, *window);

    xcb_client_message_event_t close {};
    close.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the server treat the data as 32-bit items. The protocol's atom goes in the
    // first and a timestamp in the second.
    close.format = 32;
    close.window = id;
    // Atoms belong to the server, not to a connection, so those looked up by the manager match the
    // ones the window system knows.
    close.type = manager->atom("WM_PROTOCOLS");
    close.data.data32[0] = manager->atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client selected.
    xcb_send_event(manager->connection(), 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    manager->flush();
    EXPECT_TRUE(display.runUntil([&] { return window->isClosed(); }));
}

TEST_F(WindowSystemX11Test, IsChosenWhenTheDisplayAnswersElseOffscreenWithOneLogLine)
{
    struct Case {
        std::optional<std::string> requested;
        std::optional<std::string> displayName;
        const char* chosen;
        const char* logged; // nullptr: nothing
    };
    // With a working display, X11 is chosen unless offscreen is requested, and neither choice logs
    // anything. Falling back to offscreen logs one line, worded differently for a display that is
    // not set and one that does not answer.
    const Case cases[] = {
        { std::nullopt, display.server().displayName(), "x11", nullptr },
        { "offscreen", display.server().displayName(), "offscreen", nullptr },
        { std::nullopt, std::nullopt, "offscreen", "no display to show windows on: drawing them offscreen" },
        { std::nullopt, ":4093", "offscreen", "cannot connect to the X display \":4093\": drawing windows offscreen" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.displayName.value_or("(none)"));
        // Both variables are set for one round before choose() reads them, and the capture begins
        // before it too, so the line it logs is counted.
        ScopedEnvironmentVariable requested("AMPORA_WINDOW_SYSTEM", testCase.requested);
        ScopedEnvironmentVariable displayName("DISPLAY", testCase.displayName);
        LogCapture capture;
        EXPECT_EQ(WindowSystem::choose()->name(), testCase.chosen);
        // The exact count catches a second log line, which looking for the expected text alone
        // would miss.
        EXPECT_EQ(capture.messages().size(), testCase.logged ? 1u : 0u);
        if (testCase.logged) {
            EXPECT_TRUE(capture.contains(testCase.logged));
        }
    }
}

}
}
