/*
 * Runs LoginItemsXdg against real processes and sockets in a temporary home. The fixture points
 * HOME and XDG_RUNTIME_DIR into that home and builds an application whose login item is a small
 * service program. That program appends its pid to a file on start, so starts() shows how many
 * helpers were launched and which ones to kill afterwards. Some tests bind or listen on the
 * service's socket themselves to play a second process that holds the name.
 */
#include "platform/servicemanagement/LoginItemsXdg.h"

#include "platform/foundation/PropertyList.h"
#include "platform/log/LogCapture.h"
#include "platform/servicemanagement/DesktopEntry.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* helperIdentifier = "org.example.Tool.Helper";

// A private home and runtime folder, and an application bundle at a path with characters that
// need quoting, whose login item is the test service program.
class LoginItemsXdgTest : public testing::Test {
protected:
    // The order of these members matters: the directory must exist before m_root is resolved, and
    // the variables below take their values from m_root.
    TemporaryDirectory m_temporary;
    fs::path m_root = fs::canonical(m_temporary.path());
    ScopedEnvironmentVariable m_home { "HOME", (m_root / "home").string() };
    ScopedEnvironmentVariable m_runtime { "XDG_RUNTIME_DIR", (m_root / "run").string() };
    // With no value here or in XDG_STATE_HOME the code falls back to .config and .local/state
    // under HOME, where entryPath() and the log check look.
    ScopedEnvironmentVariable m_config { "XDG_CONFIG_HOME", std::nullopt };
    ScopedEnvironmentVariable m_state { "XDG_STATE_HOME", std::nullopt };
    struct Tree {
        fs::path application;
        fs::path helper;
        fs::path program;
    };
    Tree m_tree;

    void SetUp() override
    {
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "run");
        // In a desktop entry's Exec line a dollar sign and a double quote need escaping, and a
        // percent sign starts a field code.
        m_tree = makeTree(m_root / "Apps $HOME \"100%\"");
    }

    // Tool.app in `folder`, its login item the test service program.
    static Tree makeTree(const fs::path& folder)
    {
        Tree tree;
        tree.application = folder / "Tool.app";
        // The folder must be named after the identifier, since the service program derives its
        // socket name from it; LoginItemsXdg itself reads the Info.plist.
        tree.helper = tree.application / "Contents" / "Library" / "LoginItems" / (std::string(helperIdentifier) + ".app");
        tree.program = tree.helper / "Contents" / "MacOS" / "Tool Helper";
        writeInfoPlist(tree.application, { { "CFBundleIdentifier", Value("org.example.Tool") } });
        writeInfoPlist(tree.helper, { { "CFBundleIdentifier", Value(helperIdentifier) }, { "CFBundleExecutable", Value("Tool Helper") } });
        fs::create_directories(tree.program.parent_path());
        // A copy rather than a symbolic link: the service finds its bundle through /proc/self/exe,
        // which would resolve a link to a place outside the tree.
        fs::copy_file(TEST_SERVICE_PROGRAM, tree.program);
        return tree;
    }

    // Helpers run in sessions of their own and accept connections until killed, so they would
    // outlive the test.
    void TearDown() override
    {
        for (pid_t pid : starts())
            ::kill(pid, SIGKILL);
    }

    // Returns void because ASSERT_TRUE needs that. A failure leaves this function but not its
    // caller.
    static void writeInfoPlist(const fs::path& bundle, Value::Dictionary info)
    {
        fs::create_directories(bundle / "Contents");
        ASSERT_TRUE(writePlistFile((bundle / "Contents" / "Info.plist").string(), Value(std::move(info)), PlistFormat::xml));
    }

    // The processes of the test service started so far.
    std::vector<pid_t> starts() const
    {
        // Before the first start the file doesn't exist; the stream then fails at once and the
        // list is empty.
        std::ifstream file(m_root / "home" / "service-starts");
        std::vector<pid_t> pids;
        for (pid_t pid; file >> pid;)
            pids.push_back(pid);
        return pids;
    }

    fs::path entryPath() const { return m_root / "home" / ".config" / "autostart" / (std::string(helperIdentifier) + ".desktop"); }

    static std::string contents(const fs::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(LoginItemsXdgTest, WritesTheAutostartEntryAndStartsTheHelperInItsOwnSession)
{
    LoginItemsXdg loginItems(m_tree.application.string());
    ASSERT_TRUE(loginItems.setEnabled(helperIdentifier, true));

    // The helper's Info.plist has no CFBundleName, so the entry shows the identifier as its name.
    EXPECT_EQ(contents(entryPath()), (DesktopEntry { helperIdentifier, m_tree.program.string() }.text()));
    auto started = starts();
    ASSERT_EQ(started.size(), 1u);
    // A process that leads its own session has a session id equal to its pid.
    EXPECT_EQ(::getsid(started[0]), started[0]);
    fs::path logFile = m_root / "home" / ".local" / "state" / "login-items" / (std::string(helperIdentifier) + ".log");
    EXPECT_NE(contents(logFile).find("serving " + (m_root / "run" / "mach" / helperIdentifier).string()), std::string::npos);

    // Registering again refreshes the entry and leaves the running helper alone.
    fs::remove(entryPath());
    ASSERT_TRUE(loginItems.setEnabled(helperIdentifier, true));
    EXPECT_TRUE(fs::exists(entryPath()));
    // The same list of pids means that no second process was started, not even one that ended at
    // once.
    EXPECT_EQ(starts(), started);
}

TEST_F(LoginItemsXdgTest, UsesTheXdgFoldersFromTheEnvironment)
{
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", (m_root / "config").string());
    ScopedEnvironmentVariable state("XDG_STATE_HOME", (m_root / "state").string());
    ASSERT_TRUE(LoginItemsXdg(m_tree.application.string()).setEnabled(helperIdentifier, true));
    EXPECT_TRUE(fs::exists(m_root / "config" / "autostart" / (std::string(helperIdentifier) + ".desktop")));
    EXPECT_TRUE(fs::exists(m_root / "state" / "login-items" / (std::string(helperIdentifier) + ".log")));
}

// A socket bound at the service's path by "another process" that does not listen yet.
int bindServiceSocket(const fs::path& root)
{
    // Until listen is called, a connect to this socket is refused, so registration sees no
    // service, while a helper that tries to bind the same path fails and exits. The caller closes
    // the descriptor.
    fs::path socketPath = root / "run" / "mach" / helperIdentifier;
    ::mkdir(socketPath.parent_path().c_str(), 0700);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return listener;
}

// Whether the process has ended and been reaped.
bool isGone(pid_t pid)
{
    // A process that ended but was not reaped keeps its /proc folder, so a missing folder shows
    // that registration's waitpid has collected it.
    return !fs::exists("/proc/" + std::to_string(pid));
}

TEST_F(LoginItemsXdgTest, StartsNothingWhenTheServiceIsUp)
{
    int listener = bindServiceSocket(m_root);
    // The kernel completes connects from the backlog, so no accept is needed. The listener's pid
    // is that of the test itself, which is alive, so the service counts as up.
    ASSERT_EQ(::listen(listener, 4), 0);

    EXPECT_TRUE(LoginItemsXdg(m_tree.application.string()).setEnabled(helperIdentifier, true));
    EXPECT_TRUE(fs::exists(entryPath()));
    EXPECT_TRUE(starts().empty());
    ::close(listener);
}

TEST_F(LoginItemsXdgTest, AStartedHelperThatEndsAtOnceLeavesItWaitingForTheOneThatServes)
{
    // The started test service finds the name taken and ends; the other process listens once
    // registration has seen that, and registration waits for it.
    int listener = bindServiceSocket(m_root);
    std::thread other([&] {
        // At most 500 tries of 20 ms, about 10 seconds, so a helper that never starts or never
        // ends cannot hang the test.
        for (int tries = 0; (starts().empty() || !isGone(starts()[0])) && tries < 500; ++tries)
            ::poll(nullptr, 0, 20);
        EXPECT_EQ(::listen(listener, 4), 0);
    });
    // The capture is in place before registration starts, so that it sees the messages checked
    // below.
    LogCapture capture;
    EXPECT_TRUE(LoginItemsXdg(m_tree.application.string()).setEnabled(helperIdentifier, true));
    other.join();
    EXPECT_TRUE(capture.contains("ended; waiting for the process that serves"));
    EXPECT_FALSE(capture.contains("ended before it served"));
    EXPECT_FALSE(capture.contains("nobody serves"));
    ::close(listener);
}

TEST_F(LoginItemsXdgTest, ClientsRegisteringAtOnceStartOneHelper)
{
    std::vector<std::thread> clients;
    std::atomic<int> succeeded = 0;
    for (int i = 0; i < 4; ++i) {
        // Every client has its own LoginItemsXdg, so nothing in memory keeps them apart. One takes
        // the file lock and starts the helper; the others find the service up, either at their
        // first look or once they get the lock.
        clients.emplace_back([&] {
            if (LoginItemsXdg(m_tree.application.string()).setEnabled(helperIdentifier, true))
                ++succeeded;
        });
    }
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(succeeded, 4);
    EXPECT_EQ(starts().size(), 1u);
}

TEST_F(LoginItemsXdgTest, RefusesWithoutAStartableHelper)
{
    struct Case {
        const char* name;
        std::function<void(const Tree&)> breakTree;
        // Cases that give no identifier use the right one, so just the broken tree can cause the
        // refusal.
        std::string identifier = helperIdentifier;
    };
    const Case cases[] = {
        { "no helper bundle", [](const Tree& tree) { fs::remove_all(tree.helper); } },
        { "another identifier", [](const Tree&) {}, "org.example.Other.Helper" },
        { "no executable named", [](const Tree& tree) { writeInfoPlist(tree.helper, { { "CFBundleIdentifier", Value(helperIdentifier) } }); } },
        { "executable outside the bundle", [](const Tree& tree) { writeInfoPlist(tree.helper, { { "CFBundleIdentifier", Value(helperIdentifier) }, { "CFBundleExecutable", Value("../../../x") } }); } },
        { "executable missing", [](const Tree& tree) { fs::remove(tree.program); } },
        { "executable not executable", [](const Tree& tree) { fs::permissions(tree.program, fs::perms::owner_read | fs::perms::owner_write); } },
        { "identifier that is a path", [](const Tree&) {}, "../escape" },
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case breaks a fresh tree, cases/0 to cases/6, so no damage carries over to the
        // next.
        Tree tree = makeTree(m_root / "cases" / std::to_string(index++));
        testCase.breakTree(tree);
        LogCapture capture;
        EXPECT_FALSE(LoginItemsXdg(tree.application.string()).setEnabled(testCase.identifier, true));
        // Exactly one message: the step that fails logs the reason, and setEnabled adds none of
        // its own.
        EXPECT_EQ(capture.entries().size(), 1u);
        // Even the folder must be missing, which shows that the refusal came before
        // writeAtomically. Home is shared by the cases, so a folder left by an earlier one would
        // show up too.
        EXPECT_FALSE(fs::exists(m_root / "home" / ".config"));
        EXPECT_TRUE(starts().empty());
    }
}

TEST_F(LoginItemsXdgTest, NeverDisables)
{
    LoginItemsXdg loginItems(m_tree.application.string());
    ASSERT_TRUE(loginItems.setEnabled(helperIdentifier, true));
    EXPECT_FALSE(loginItems.setEnabled(helperIdentifier, false));
    EXPECT_TRUE(fs::exists(entryPath()));
    auto started = starts();
    ASSERT_EQ(started.size(), 1u);
    // Signal 0 delivers nothing and just checks that the process exists.
    EXPECT_EQ(::kill(started[0], 0), 0);
}

} // namespace
} // namespace platform
