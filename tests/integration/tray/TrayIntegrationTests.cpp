/*
 * Checks, in a private X display and on a private session bus, that a desktop panel shows the
 * helper's tray icon and that clicks on it open menus. The fixture writes the panel's settings,
 * the helper's settings and the device world into a temporary home, and sets the environment that
 * the started programs inherit. The test then gets its evidence from two sides: the bus traffic,
 * collected as text lines by a reader thread, and pictures and window lists of the X display.
 * Order matters: the watcher name must be on the bus and the empty bar photographed before the
 * helper starts, because the icon is found by comparing the bar with that earlier picture.
 */
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "tests/integration/support/BundleTreeTest.h"
#include "tests/integration/support/Eventually.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace ampora::integration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A panel with one plugin, the status tray, which hosts StatusNotifierItems (and XEmbed icons).
constexpr const char* panelConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="22"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// dbus-monitor on a bus, its lines collected by a thread of its own (it prints every message,
// icons' bytes included, so it is read all the time).
class BusMonitor {
public:
    // The reader thread starts inside the constructor, so lines are collected from here on,
    // whether or not anyone is waiting for one.
    explicit BusMonitor(const std::string& address)
        : m_process({ "/usr/bin/dbus-monitor", "--address", address })
        , m_reader([this] { read(); })
    {
    }
    ~BusMonitor()
    {
        // The flag must be set before the join. The reader looks at it between reads of at most
        // 100 ms, so it notices soon even on a silent bus, and the process it reads from is still
        // alive until the join returns.
        m_stopping = true;
        m_reader.join();
    }

    // Serves as a bookmark: taken before an action and passed to waitForLine as `from`, it keeps
    // older lines with the same text from matching. Lines are only appended, so such an index
    // stays valid.
    size_t lineCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }
    // The index of the first line from `from` on that holds `text`, once there is one.
    std::optional<size_t> waitForLine(const std::string& text, size_t from = 0, std::chrono::seconds timeout = 20s)
    {
        std::unique_lock lock(m_mutex);
        std::optional<size_t> found;
        // The predicate advances `from` itself, so a wake-up scans just the lines that came since
        // the last one. With `from` 40 and 42 lines present, it looks at 40 and 41 and goes on at
        // 42 next time. Lines that arrived before the call are found without waiting, and a
        // timeout gives an empty result.
        m_changed.wait_for(lock, timeout, [&] {
            for (; from < m_lines.size() && !found; ++from) {
                if (m_lines[from].find(text) != std::string::npos)
                    found = from;
            }
            return found.has_value();
        });
        return found;
    }

private:
    void read()
    {
        while (!m_stopping) {
            // The read happens outside the lock, so a waiting test can scan the lines while this
            // thread is blocked on the process.
            if (auto line = m_process.readLine(100ms)) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(std::move(*line));
                m_changed.notify_all();
            }
        }
    }

    platform::ChildProcess m_process;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::atomic<bool> m_stopping = false;
    // Declared last because members are built in order of declaration: the thread uses the
    // process, mutex, lines and flag as soon as it starts.
    std::thread m_reader;
};

// A copy of a window's state at the moment of the query. The position is relative to the root
// window, its parent, so it can be added to a place inside the window to get a point on the
// screen.
struct TopLevel {
    xcb_window_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
    std::string instance;
};

// A rectangle of pixels; right and bottom are outside it.
struct Box {
    // With left 3 and right 10 the box covers columns 3 to 9, and width() gives 7.
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The helper on a device world, under a private Xvfb with xfce4-panel as the tray host, on a private
// session bus watched by dbus-monitor; HOME holds the panel's configuration and "showInMenuBar".
class TrayHost : public BundleTreeTest {
protected:
    void SetUp() override
    {
        BundleTreeTest::SetUp();
        ASSERT_TRUE(fs::exists(XFCONFD)) << XFCONFD << " is missing: scripts/install-deps installs xfconf";
        ASSERT_TRUE(fs::exists("/usr/bin/xfce4-panel")) << "xfce4-panel is missing: scripts/install-deps installs it";
        const fs::path channels = m_home / ".config/xfce4/xfconf/xfce-perchannel-xml";
        fs::create_directories(channels);
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the test body starts xfconfd.
        std::ofstream(channels / "xfce4-panel.xml") << panelConfiguration;
        const fs::path suite = m_home / "Library/Group Containers/QZ7M3X9T4P.app.ampora.Ampora/Library/Preferences/QZ7M3X9T4P.app.ampora.Ampora.plist";
        fs::create_directories(suite.parent_path());
        ASSERT_TRUE(platform::writePlistFile(suite.string(), platform::Value::Dictionary { { "showInMenuBar", true } }, platform::PlistFormat::xml));
        // The test depends on this world: the menu it reads later must hold an entry that starts
        // with "Keyboard".
        writeWorld(platform::Value::Dictionary {
            { "powerSources", steady(platform::Value::Array { battery(35) }) },
            { "bluetooth", steady(keyboard(0.8)) },
        });
    }

    void TearDown() override
    {
        // The panel's own output tells why it showed nothing.
        if (HasFailure()) {
            // The test's local processes are gone by now, as the body's variables are destroyed
            // before TearDown. The name must match the log file that the test gives to the panel.
            std::ifstream log(m_root / "panel.log");
            std::cerr << "xfce4-panel's output:\n" << log.rdbuf() << '\n';
        }
    }

    // Starts a program with its output in a log file of the temporary folder.
    std::unique_ptr<platform::ChildProcess> start(const std::vector<std::string>& arguments, const std::string& log)
    {
        // The last "sh" becomes $0, so the program and its arguments arrive as "$@" and need no
        // quoting. Because of exec the shell is replaced, and the ChildProcess stands for the
        // program itself.
        std::vector<std::string> command { "/bin/sh", "-c", "exec \"$@\" >\"" + (m_root / log).string() + "\" 2>&1", "sh" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<platform::ChildProcess>(command);
    }

    // Asks the server afresh at each call, with a round trip per request. A window may vanish
    // between the tree query and the queries about it; its replies are then null and it is left
    // out.
    std::vector<TopLevel> viewableTopLevels()
    {
        auto& connection = m_display.connection();
        auto* c = connection.connection();
        std::vector<TopLevel> found;
        platform::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
        for (int index = 0; tree && index < xcb_query_tree_children_length(tree.get()); ++index) {
            const xcb_window_t window = xcb_query_tree_children(tree.get())[index];
            platform::XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
            platform::XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            auto windowClass = connection.property(window, XCB_ATOM_WM_CLASS);
            // WM_CLASS holds two strings, instance and class, each ended by a zero byte. Building
            // the string from a plain pointer stops at the first zero and so keeps the instance
            // alone.
            std::string instance = windowClass ? std::string(reinterpret_cast<const char*>(windowClass->bytes.data())) : "";
            found.push_back({ window, geometry->x, geometry->y, geometry->width, geometry->height, attributes->override_redirect != 0, instance });
        }
        return found;
    }

    std::optional<TopLevel> panel()
    {
        for (const auto& window : viewableTopLevels()) {
            // The width tells the bar from smaller windows of the same program; one exactly 100
            // wide is still refused.
            if (window.instance == "xfce4-panel" && window.width > 100)
                return window;
        }
        return std::nullopt;
    }

    static std::uint32_t pixel(const platform::Bitmap& image, int x, int y)
    {
        // Steps by bytesPerRow because rows may be padded, and masks off the top byte so that two
        // pixels compare by colour alone.
        return reinterpret_cast<const std::uint32_t*>(image.data() + y * image.bytesPerRow())[x] & 0xffffff;
    }
    // The plain mean of the three channels: 0xff8000 gives (255 + 128 + 0) / 3 = 127.
    static int grey(std::uint32_t rgb) { return int(((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff)) / 3; }

    // Where `after` is clearly darker than `before`: what was drawn over the panel's background.
    static std::optional<Box> darkenedPixels(const platform::Bitmap& before, const platform::Bitmap& after)
    {
        std::optional<Box> box;
        for (int y = 0; y < std::min(before.pixelsHigh(), after.pixelsHigh()); ++y) {
            for (int x = 0; x < std::min(before.pixelsWide(), after.pixelsWide()); ++x) {
                // A background of 200 with 160 drawn over it differs by 40 and is ignored; with
                // 150 it differs by 50 and counts. Pixels that became lighter give a negative
                // difference and are ignored too.
                if (grey(pixel(before, x, y)) - grey(pixel(after, x, y)) < 48)
                    continue;
                if (!box)
                    box = Box { x, y, x + 1, y + 1 };
                // Grows the box to take in this pixel. A first hit at (5, 7) gives 5, 7, 6, 8, and
                // a second at (9, 6) makes it 5, 6, 10, 8.
                box = Box { std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1), std::max(box->bottom, y + 1) };
            }
        }
        return box;
    }

    // Menus and other popups bypass the window manager through override-redirect. With `matching`
    // true this counts those of `instance`, with false those of other programs.
    size_t countOverrideRedirect(const std::string& instance, bool matching)
    {
        auto windows = viewableTopLevels();
        return std::ranges::count_if(windows, [&](const TopLevel& window) { return window.overrideRedirect && (window.instance == instance) == matching; });
    }

    // The display and the bus come before the variables that take their addresses from them. As
    // these are fixture members, the environment is ready before SetUp and before any program is
    // started.
    platform::XcbTestDisplay m_display;
    platform::PrivateBusDaemon m_bus;
    platform::ScopedEnvironmentVariable m_displayVariable { "DISPLAY", m_display.server().displayName() };
    platform::ScopedEnvironmentVariable m_sessionBusVariable { "DBUS_SESSION_BUS_ADDRESS", m_bus.address() };
    platform::ScopedEnvironmentVariable m_windowSystemVariable { "AMPORA_WINDOW_SYSTEM", std::nullopt };
    platform::ScopedEnvironmentVariable m_accessibilityVariable { "NO_AT_BRIDGE", "1" };
};

TEST_F(TrayHost, ThePanelDrawsTheIconAndReadsTheMenuThatAClickOpens)
{
    BusMonitor monitor(m_bus.address());
    auto settingsDaemon = start({ XFCONFD }, "xfconfd.log");
    auto panelProcess = start({ "/usr/bin/xfce4-panel", "--disable-wm-check" }, "panel.log");
    ASSERT_TRUE(monitor.waitForLine("string \"org.kde.StatusNotifierWatcher\"")) << "the panel's tray plugin took no watcher name";
    std::optional<TopLevel> bar;
    // Drawn: its middle shows the panel's background, not the new window's black.
    ASSERT_TRUE(eventually([&] {
        bar = panel();
        return bar && pixel(m_display.windowImage(bar->id), bar->width / 2, bar->height / 2) != 0;
    }));
    // The reference picture for finding the icon, so it has to be taken after the bar is drawn and
    // before the helper runs.
    const platform::Bitmap before = m_display.windowImage(bar->id);

    auto helper = start({ m_helper.string() }, "helper.log");
    ASSERT_TRUE(monitor.waitForLine("member=RegisterStatusNotifierItem"));
    std::optional<Box> icon;
    ASSERT_TRUE(eventually([&] {
        icon = darkenedPixels(before, m_display.windowImage(bar->id));
        return icon && icon->width() >= 10 && icon->height() >= 6;
    })) << "no icon in the panel";
    // Upper limits keep a repaint of the whole bar from passing as an icon: on a bar 30 high, the
    // box may be at most 90 wide.
    EXPECT_LE(icon->height(), bar->height);
    EXPECT_LE(icon->width(), 3 * bar->height);

    // A left click: the host asks the item to activate, which opens our popup menu there; the
    // menu built for it reaches the host, which reads it again.
    const int x = bar->x + (icon->left + icon->right) / 2, y = bar->y + (icon->top + icon->bottom) / 2;
    // Taken before the click, so that the Activate found is the answer to this click.
    size_t mark = monitor.lineCount();
    m_display.click(x, y, 1);
    auto activated = monitor.waitForLine("member=Activate", mark);
    ASSERT_TRUE(activated);
    EXPECT_TRUE(eventually([&] { return countOverrideRedirect("AmporaHelper", true) == 1; })) << "no popup menu of ours";
    // Searching from the Activate line skips layouts that the host read earlier, and the labels
    // below are searched from this GetLayout for the same reason.
    auto layout = monitor.waitForLine("member=GetLayout", *activated);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(monitor.waitForLine("string \"Battery Preferences…\"", *layout));
    EXPECT_TRUE(monitor.waitForLine("string \"Keyboard", *layout));
    m_display.typeKey(0xff1b); // Escape
    // The popup must be gone before the right click, or the open menu could take that click.
    ASSERT_TRUE(eventually([&] { return countOverrideRedirect("AmporaHelper", true) == 0; }));

    // A right click: the host's own menu of the items it read.
    const size_t menusBefore = countOverrideRedirect("AmporaHelper", false);
    // The host may have override-redirect windows of its own already, so the check below is for
    // more than before, not for one.
    mark = monitor.lineCount();
    m_display.click(x, y, 3);
    EXPECT_TRUE(monitor.waitForLine("member=AboutToShow", mark));
    EXPECT_TRUE(eventually([&] { return countOverrideRedirect("AmporaHelper", false) > menusBefore; })) << "the host showed no menu";
}

}
}
