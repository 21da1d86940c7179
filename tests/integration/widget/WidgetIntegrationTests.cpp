/*
 * Runs the helper and the widget extension from a copied bundle, without a display, and compares
 * the picture in the widget host's window with what the extension's render mode draws. The helper
 * reads a scripted world in which the battery falls after six seconds, which should make the host
 * reload and rewrite its PNG file. Tests wait on folder events and re-read the files, so the
 * programs' own pace drives them. The fixture gives the processes their own home, runtime folder
 * and world through the environment, and these folders must exist before the watches are set. A
 * second test covers rendering without a helper and the refusal of bad arguments.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With a maximum of 100, `level` reads directly as a percentage. The name and serial number are
// fixed, so the steps of a world describe one battery that changes.
platform::Value battery(int level)
{
    return platform::Value::Dictionary {
        { "Name", "BAT0" }, { "Type", "InternalBattery" }, { "Is Present", true },
        { "Current Capacity", level }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
        { "Power Source State", "Battery Power" }, { "Hardware Serial Number", "SIM-BAT" },
    };
}

// The computer's battery at 80 %, falling to 30 % six seconds after the helper starts.
platform::Value fallingBatteryWorld()
{
    platform::Value::Array steps;
    // Gives two entries, { at 0.0, level 80 } and { at 6.0, level 30 }, each with a complete list
    // of power sources as its state.
    for (auto [at, level] : { std::pair { 0.0, 80 }, std::pair { 6.0, 30 } })
        steps.push_back(platform::Value::Dictionary { { "at", at }, { "state", platform::Value::Array { battery(level) } } });
    return platform::Value::Dictionary { { "powerSources", steps } };
}

// A file that is missing or can't be opened gives an empty string, so the waits can call this
// before the file exists.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Waits until `done`, re-checking whenever a file is written or made in one of the watched
// folders (the other processes' own pace; no timer of ours), or until the deadline.
class FolderEvents {
public:
    // The folders must exist already, and the watches should be set before the writing program
    // starts: events are queued from here on, even while nobody waits.
    explicit FolderEvents(const std::vector<fs::path>& folders)
        : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        for (const auto& folder : folders)
            inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
    }
    ~FolderEvents() { close(m_fd); }

    bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout = 30s)
    {
        // One deadline for the whole wait, however many events come: after 12 of 30 seconds, the
        // next poll gets 18000 ms.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd events { m_fd, POLLIN, 0 };
            // A negative timeout would make poll wait without end, hence the test of `left` first.
            // On a timeout or an error, the condition gets one last look.
            if (left.count() <= 0 || poll(&events, 1, static_cast<int>(left.count())) <= 0)
                return done();
            char buffer[4096];
            // Empties the queue before `done` is asked again; the descriptor is non-blocking, so
            // the read fails once nothing is left. An event that comes after this stays queued and
            // wakes the next poll, so no change is lost between check and wait.
            while (read(m_fd, buffer, sizeof buffer) > 0) { }
        }
        return true;
    }

private:
    int m_fd;
};

class WidgetIntegrationTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Symbolic links are copied as links, so those that are relative lead into the copy and
        // not back to the built bundle.
        fs::copy(AMPORA_APP_BUNDLE, m_bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(m_home);
        fs::create_directories(m_runtime);
        fs::create_directories(m_windows);
        // Made here because the first test watches this folder before it starts the helper.
        fs::create_directories(m_runtime / "mach");
        fs::permissions(m_runtime, fs::perms::owner_all);
        fs::permissions(m_runtime / "mach", fs::perms::owner_all);
        ASSERT_TRUE(platform::writePlistFile(m_world.string(), fallingBatteryWorld(), platform::PlistFormat::xml));
    }

    // A program of the bundle with its log in `log`.
    std::unique_ptr<platform::ChildProcess> start(const fs::path& program, const std::string& arguments, const fs::path& log, const std::string& environment = "")
    {
        // The program and log paths are passed as $0 and $1, but `arguments` and `environment`
        // become part of the script. The shell splits them into words, so callers must quote paths
        // in them.
        return std::make_unique<platform::ChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", "exec env " + environment + " \"$0\" " + arguments + " >\"$1\" 2>&1", program.string(), log.string() });
    }

    // `--render small` into a new file; its PNG data.
    std::string render(int number)
    {
        const fs::path file = m_folder.path() / ("render-" + std::to_string(number) + ".png");
        auto process = start(m_extension, "--render small \"" + file.string() + "\"", m_folder.path() / "render.log");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a string. The log is truncated by each run, so it shows the latest one.
        EXPECT_EQ(process->waitForExit(), 0) << readFile(m_folder.path() / "render.log");
        return readFile(file);
    }

    // Comes first, since the paths below are built from it, and the environment variables from
    // those paths.
    platform::TemporaryDirectory m_folder;
    const fs::path m_bundle = m_folder.path() / "Ampora.app";
    const fs::path m_home = m_folder.path() / "home";
    const fs::path m_runtime = m_folder.path() / "run";
    const fs::path m_windows = m_folder.path() / "windows";
    const fs::path m_world = m_folder.path() / "world.plist";
    const fs::path m_helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
    const fs::path m_extension = m_bundle / "Contents/PlugIns/AmporaWidgetExtension.appex/Contents/MacOS/AmporaWidgetExtension";
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.string() };
    platform::ScopedEnvironmentVariable m_worldVariable { "DEVICE_WORLD_FILE", m_world.string() };
    platform::ScopedEnvironmentVariable m_busVariable { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    platform::ScopedEnvironmentVariable m_displayVariable { "DISPLAY", std::nullopt };
    platform::ScopedEnvironmentVariable m_scaleVariable { "GDK_SCALE", std::nullopt };
    platform::ScopedEnvironmentVariable m_windowSystemVariable { "AMPORA_WINDOW_SYSTEM", "offscreen" };
    platform::ScopedEnvironmentVariable m_debugVariable { "PLATFORM_LOG_DEBUG", "1" };
};

TEST_F(WidgetIntegrationTests, ALevelChangeReloadsTheHostAndRenderingDrawsWhatItsWindowShows)
{
    // Set before either program starts, so the making of the helper's entry and of the window's
    // PNG file can't slip by.
    FolderEvents events({ m_runtime / "mach", m_windows });
    auto helper = start(m_helper, "", m_folder.path() / "helper.log");
    ASSERT_TRUE(events.waitFor([&] { return fs::exists(m_runtime / "mach/app.ampora.Ampora.Helper"); })) << readFile(m_folder.path() / "helper.log");
    // The PNG folder is given to this process alone, so the render runs below are not told to
    // write there.
    auto host = start(m_extension, "", m_folder.path() / "host.log", "AMPORA_OFFSCREEN_PNG_DIR=\"" + m_windows.string() + "\"");
    const fs::path window = m_windows / "1-desktop-widget.png";

    // The host shows the helper's first list as the render mode draws it.
    std::string first = render(1);
    // The helper's start, the host's start and this render have to fit into the six seconds before
    // the fall, or this picture would already show the lower level.
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(events.waitFor([&] { return readFile(window) == first; })) << readFile(m_folder.path() / "host.log");
    auto pixels = platform::Bitmap::fromPNGData(std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixelsWide(), 170);

    // The level falls: the helper asks the host to reload (its own 60-second reload is far off) and
    // the window shows the new entry, again as the render mode draws it.
    ASSERT_TRUE(events.waitFor([&] { auto shown = readFile(window); return !shown.empty() && shown != first; })) << readFile(m_folder.path() / "host.log");
    // Rendered after the window has changed, so the helper is asked at the new level. The window
    // file may have been caught half written above, so the next wait compares whole contents.
    std::string second = render(2);
    EXPECT_NE(second, first);
    EXPECT_TRUE(events.waitFor([&] { return readFile(window) == second; }));
    EXPECT_NE(readFile(m_folder.path() / "helper.log").find("sent to 1 widget hosts"), std::string::npos);
}

TEST_F(WidgetIntegrationTests, WithoutTheHelperTheRenderShowsTheFailureAndBadArgumentsAreRefused)
{
    // Without a helper the extension still exits with 0, which render() expects, and draws a
    // picture of the normal width; the failure shows in its log.
    std::string failed = render(1);
    auto pixels = platform::Bitmap::fromPNGData(std::span(reinterpret_cast<const std::uint8_t*>(failed.data()), failed.size()));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixelsWide(), 170);
    EXPECT_NE(readFile(m_folder.path() / "render.log").find("error: "), std::string::npos);

    // An unknown size, a missing file, a missing size, another unknown size and an unknown option.
    // The first has a file name, so that the size is its only mistake.
    for (const char* arguments : { "--render huge out.png", "--render small", "--place", "--place tiny", "--unknown" }) {
        SCOPED_TRACE(arguments);
        auto process = start(m_extension, arguments, m_folder.path() / "bad.log");
        EXPECT_EQ(process->waitForExit(), 2);
        EXPECT_NE(readFile(m_folder.path() / "bad.log").find("usage:"), std::string::npos);
    }
}

}
