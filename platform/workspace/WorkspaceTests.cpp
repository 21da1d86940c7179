/*
 * Checks which program a URL leads to, how the launch is reported, and how wake notices reach
 * observers. Scripts in a temporary folder stand in for the desktop programs, so the search path
 * and the desktop's name decide what a test finds. Tests that wait for a callback make a
 * TestEnvironment first, call Workspace::shared(), run the environment, and only then read the
 * locals that the callback wrote by reference.
 */
#include "platform/workspace/Workspace.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace platform {
namespace {

// A folder of executable scripts standing in for the programs on PATH.
class FakePrograms {
public:
    // The script writes its arguments to a file named after itself plus ".arguments", then exits
    // with the given status. Adding a name again overwrites the script, which lets one test change
    // the status between launches.
    void add(const std::string& name, int exitStatus = 0)
    {
        auto path = m_folder.path() / name;
        std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"$0.arguments\"\nexit " << exitStatus << "\n";
        // A file made by ofstream has no execute permission, so the script could not be started
        // without this. The stream is a temporary, already closed here, so the text is complete on
        // disk.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::string path() const { return m_folder.path().string(); }
    std::string program(const std::string& name) const { return (m_folder.path() / name).string(); }

private:
    TemporaryDirectory m_folder;
};

TEST(Workspace, BatterySettingsOpenTheCurrentDesktopsPowerSettingsOthersXdgOpen)
{
    FakePrograms programs;
    // No LXQt program is added, so the LXQt row below covers a known desktop whose program is
    // absent.
    for (const char* name : { "xdg-open", "gnome-control-center", "systemsettings", "xfce4-power-manager-settings", "mate-power-preferences" })
        programs.add(name);
    using Command = std::optional<std::vector<std::string>>;
    // "ubuntu:GNOME" is a list split by colons, in which the second name has to match. The space
    // in the web address must not split it into two arguments.
    const std::vector<std::tuple<std::string, std::string, Command>> cases = {
        { Workspace::batterySettingsURL, "ubuntu:GNOME", std::vector { programs.program("gnome-control-center"), std::string("power") } },
        { Workspace::batterySettingsURL, "KDE", std::vector { programs.program("systemsettings"), std::string("kcm_powerdevilprofilesconfig") } },
        { Workspace::batterySettingsURL, "XFCE", std::vector { programs.program("xfce4-power-manager-settings") } },
        { Workspace::batterySettingsURL, "MATE", std::vector { programs.program("mate-power-preferences") } },
        // Installed desktops only; an unknown or absent desktop has no power settings.
        { Workspace::batterySettingsURL, "LXQt", std::nullopt },
        { Workspace::batterySettingsURL, "i3", std::nullopt },
        { Workspace::batterySettingsURL, "", std::nullopt },
        { "https://example.org/a b", "GNOME", std::vector { programs.program("xdg-open"), std::string("https://example.org/a b") } },
    };
    for (const auto& [url, desktop, expected] : cases) {
        SCOPED_TRACE(url + " on " + desktop);
        // The leading folder holds no programs, so the search has to go on to the second entry of
        // the path.
        EXPECT_EQ(Workspace::commandForURL(url, desktop, "/nonexistent:" + programs.path()), expected);
    }
    EXPECT_EQ(Workspace::commandForURL("https://example.org", "GNOME", "/nonexistent"), std::nullopt);
}

TEST(Workspace, OpeningReportsXdgOpensExitStatusOnTheMainQueue)
{
    TestEnvironment environment;
    FakePrograms programs;
    ScopedEnvironmentVariable path("PATH", programs.path());
    for (const auto& [status, expected] : std::vector<std::pair<int, std::optional<std::string>>> {
             { 0, std::nullopt }, { 4, programs.program("xdg-open") + " failed with status 4" } }) {
        programs.add("xdg-open", status);
        // The outer optional tells that the completion ran, the inner one carries its error.
        // Success is thus a set outer value holding an empty inner one, which a single optional
        // could not tell from "not called yet".
        std::optional<std::optional<std::string>> outcome;
        Workspace::shared().openURL("file:///tmp/report.txt", [&](const std::optional<std::string>& error) {
            EXPECT_TRUE(RunLoop::isMainThread());
            outcome = error;
        });
        ASSERT_TRUE(environment.runUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, expected);
    }
    // Both launches write the same file and the shell's ">" empties it first, so this is the
    // record of the second launch, the one that exited with 4.
    std::ifstream arguments(programs.program("xdg-open") + ".arguments");
    std::string line;
    std::getline(arguments, line);
    EXPECT_EQ(line, "file:///tmp/report.txt");
}

TEST(Workspace, BatterySettingsWithoutAProgramReportTheReason)
{
    TestEnvironment environment;
    ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", "i3");
    std::optional<std::string> error;
    // Success would be stored as "none", so an unset `error` can only mean that the completion did
    // not run.
    Workspace::shared().openURL(Workspace::batterySettingsURL, [&](const std::optional<std::string>& result) { error = result.value_or("none"); });
    environment.runUntilIdle();
    EXPECT_EQ(error, "no power settings program for this desktop");
}

TEST(Workspace, OpeningAURLStartsNoSystemBusWatcher)
{
    TestEnvironment environment;
    PrivateBusDaemon systemBus;
    // A watcher started by mistake would connect to this private bus and show up in its list of
    // names. The check relies on no wake observer having been added earlier in the process.
    ScopedEnvironmentVariable address("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
    ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", "i3");
    bool opened = false;
    Workspace::shared().openURL(Workspace::batterySettingsURL, [&](const std::optional<std::string>&) { opened = true; });
    environment.runUntilIdle();
    ASSERT_TRUE(opened);

    // The only client of the bus is the one that asks.
    auto asking = DBusConnection::connect(systemBus.address());
    ASSERT_TRUE(asking);
    std::optional<DBusReply> reply;
    auto call = asking->call({ "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames" },
        [&](const DBusReply& answer) { reply = answer; });
    ASSERT_TRUE(environment.runUntil([&] { return reply.has_value(); }));
    ASSERT_FALSE(reply->error);
    auto names = reply->arguments.at(0).stringsValue().value();
    // The bus gives each connection a unique name that starts with ":", while its own name does
    // not. `asking` accounts for the 1; a watcher would make it 2.
    EXPECT_EQ(std::ranges::count_if(names, [](const std::string& name) { return name.starts_with(":"); }), 1);
}

TEST(Workspace, DidWakeReachesEachObserverOnItsQueueUntilItsTokenGoes)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("wake");
    int onQueue = 0;
    int onMain = 0;
    // Adding the bool counts only runs on the right queue, so a count of 1 proves both the
    // delivery and its place. The tokens are declared after the counters and the queue, and so are
    // destroyed before what the observers refer to.
    auto queueToken = Workspace::shared().addDidWakeObserver(queue, [&] { onQueue += queue->isCurrent(); });
    auto mainToken = Workspace::shared().addDidWakeObserver(DispatchQueue::main(), [&] { onMain += RunLoop::isMainThread(); });

    Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(onQueue, 1);
    EXPECT_EQ(onMain, 1);

    queueToken.reset();
    Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(onQueue, 1);
    EXPECT_EQ(onMain, 2);
}

}
}
