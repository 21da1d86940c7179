/*
 * Writes small power_supply trees to temporary folders and checks what the backend makes of them.
 * The first test is a table of trees and the full descriptions expected, so a surplus key fails as
 * well as a missing one. The others run on the test environment's clock: they change a file,
 * advance to the next re-read or post a wake, and count the callbacks. There the timing matters,
 * since a written file goes unnoticed until something triggers a read.
 */
#include "platform/iokit/PowerSourcesSysfs.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace platform {
namespace {

namespace fs = std::filesystem;

using Supply = std::map<std::string, std::string>; // attribute file -> contents
using Tree = std::map<std::string, Supply>;        // supply folder -> attributes

class FixtureTree {
public:
    // Only attributes create folders, so a supply without any would not appear in the tree.
    explicit FixtureTree(const Tree& tree)
    {
        for (const auto& [supply, attributes] : tree)
            for (const auto& [name, contents] : attributes)
                write(supply, name, contents);
    }

    void write(const std::string& supply, const std::string& name, const std::string& contents)
    {
        // Does nothing when the folder exists, so the same call builds the tree and later changes
        // a reading.
        fs::create_directories(root() / supply);
        std::ofstream(root() / supply / name) << contents;
    }
    const fs::path& root() const { return m_folder.path(); }

private:
    TemporaryDirectory m_folder;
};

const Supply mainsOnline { { "type", "Mains\n" }, { "online", "1\n" } };
const Supply mainsOffline { { "type", "Mains\n" }, { "online", "0\n" } };

// Adds the keys that a present battery has in every description, which leaves the cases to list
// only what their files decide.
Value::Dictionary battery(std::string name, Value::Dictionary keys)
{
    keys.emplace("Name", std::move(name));
    keys.emplace("Type", "InternalBattery");
    keys.emplace("Is Present", true);
    return keys;
}

TEST(PowerSourcesSysfs, DescribesTheSystemBatteries)
{
    struct Case {
        const char* name;
        Tree tree;
        std::vector<Value> expected;
    };
    // The expected times follow from the files: 30000000 at 10000000 is 180 minutes to empty, the
    // missing 10000000 at 20000000 is 30 minutes to full, 2000000 at -1000000 is 120 minutes, and
    // a reported 3600 seconds is 60.
    const Case cases[] = {
        { "laptop discharging on battery",
            { { "AC", mainsOffline },
                { "BAT0",
                    { { "type", "Battery\n" }, { "status", "Discharging\n" }, { "capacity", "57\n" }, { "energy_now", "30000000\n" },
                        { "energy_full", "52000000\n" }, { "power_now", "10000000\n" }, { "serial_number", " 4A21 \n" } } } },
            { battery("BAT0",
                { { "Current Capacity", 57 }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
                    { "Power Source State", "Battery Power" }, { "Time to Empty", 180 }, { "Hardware Serial Number", "4A21" } }) } },
        { "charging on AC, level from energy",
            { { "ADP1", mainsOnline },
                { "BAT1",
                    { { "type", "Battery" }, { "status", "Charging" }, { "energy_now", "40000000" }, { "energy_full", "50000000" },
                        { "power_now", "20000000" }, { "serial_number", "" } } } },
            { battery("BAT1",
                { { "Current Capacity", 40000000 }, { "Max Capacity", 50000000 }, { "Is Charging", true }, { "Is Charged", false },
                    { "Power Source State", "AC Power" }, { "Time to Full Charge", 30 } }) } },
        { "full on USB power, the kernel's own estimate",
            { { "ucsi-source-psy-USBC000:001", { { "type", "USB" }, { "online", "1" } } },
                { "BAT0", { { "type", "Battery" }, { "status", "Full" }, { "capacity", "100" }, { "time_to_full_now", "0" } } } },
            { battery("BAT0",
                { { "Current Capacity", 100 }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", true },
                    { "Power Source State", "AC Power" } }) } },
        { "level from charge, current reported negative, no mains supply listed",
            { { "BAT0",
                { { "type", "Battery" }, { "status", "Discharging" }, { "capacity", "n/a" }, { "charge_now", "2000000" },
                    { "charge_full", "4000000" }, { "current_now", "-1000000" }, { "present", "1" } } } },
            { battery("BAT0",
                { { "Current Capacity", 2000000 }, { "Max Capacity", 4000000 }, { "Is Charging", false }, { "Is Charged", false },
                    { "Power Source State", "Battery Power" }, { "Time to Empty", 120 } }) } },
        { "kernel estimate in seconds wins; charging without a mains supply listed means AC",
            { { "BAT0", { { "type", "Battery" }, { "status", "Charging" }, { "capacity", "30" }, { "time_to_full_now", "3600" } } } },
            { battery("BAT0",
                { { "Current Capacity", 30 }, { "Max Capacity", 100 }, { "Is Charging", true }, { "Is Charged", false },
                    { "Power Source State", "AC Power" }, { "Time to Full Charge", 60 } }) } },
        { "a full value of 0 is no reading: charge is tried next, else no level",
            { { "BAT0", { { "type", "Battery" }, { "energy_now", "40000000" }, { "energy_full", "0" }, { "charge_now", "3" }, { "charge_full", "4" } } },
                { "BAT1", { { "type", "Battery" }, { "charge_now", "2000000" }, { "charge_full", "0" } } } },
            { battery("BAT0", { { "Current Capacity", 3 }, { "Max Capacity", 4 }, { "Power Source State", "Battery Power" } }),
                battery("BAT1", { { "Power Source State", "Battery Power" } }) } },
        { "desktop without a battery", { { "AC", mainsOnline } }, {} },
        { "a peripheral's battery is ignored",
            { { "hidpp_battery_0", { { "type", "Battery" }, { "scope", "Device" }, { "capacity", "80" }, { "status", "Discharging" } } },
                { "AC", mainsOnline } },
            {} },
        { "missing and non-numeric files fall back",
            { { "BAT0",
                { { "type", "Battery" }, { "status", "Unknown" }, { "capacity", "12a" }, { "energy_now", "" }, { "present", "yes" },
                    { "power_now", "0" } } },
                { "BAT1", { { "type", "Battery" }, { "present", "0" }, { "status", "Discharging" }, { "energy_now", "5" }, { "energy_full", "10" }, { "power_now", "0" } } },
                { "broken", { { "status", "Charging" } } } },
            { battery("BAT0", { { "Power Source State", "Battery Power" } }),
                [] {
                    // The level comes from energy, 5 of 10, because there is no capacity file. The
                    // power of 0 allows no estimate, so "Time to Empty" is absent although the
                    // battery is discharging.
                    auto description = battery("BAT1",
                        { { "Current Capacity", 5 }, { "Max Capacity", 10 }, { "Is Charging", false }, { "Is Charged", false },
                            { "Power Source State", "Battery Power" } });
                    // battery() has already put true here, and this fixture's present file says 0.
                    description["Is Present"] = false;
                    return Value(description);
                }() } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FixtureTree tree(test.tree);
        PowerSourcesSysfs backend(tree.root());
        EXPECT_EQ(backend.descriptions(), test.expected);
    }
    // A root that does not exist reads as a computer without batteries.
    EXPECT_TRUE(PowerSourcesSysfs::read("/nonexistent/power_supply").empty());
}

TEST(PowerSourcesSysfs, NotifiesOnTheRunLoopOnlyWhenAReadingChanged)
{
    TestEnvironment environment;
    // The mains supply is listed but offline, so switching it on later changes the power state of
    // BAT0 without touching the battery's own files.
    FixtureTree tree({ { "AC", mainsOffline }, { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "capacity", "57" } } } });
    PowerSourcesSysfs backend(tree.root());
    int notified = 0;
    bool onMainThread = true;
    // The callback refers to the two locals above; watch is declared after them and so is
    // destroyed before them.
    auto watch = backend.watch(RunLoop::main(), [&] {
        ++notified;
        // Once false it stays false, so a single call on another thread fails the check at the
        // end.
        onMainThread = onMainThread && RunLoop::isMainThread();
    });

    // Ten re-read periods of 30 seconds pass, which also leaves the clock on a period boundary for
    // the timing below.
    environment.advanceBy(seconds(300));
    EXPECT_EQ(notified, 0) << "an unchanged battery caused a notification";

    tree.write("BAT0", "capacity", "56");
    // Just short of the next re-read, to show that the write alone does not notify; the remaining
    // 0.1 seconds complete the period.
    environment.advanceBy(seconds(29.9));
    EXPECT_EQ(notified, 0);
    environment.advanceBy(seconds(0.1));
    EXPECT_EQ(notified, 1) << "the periodic re-read missed a level change";

    tree.write("AC", "online", "1");
    // The clock is not advanced after this, so the periodic re-read cannot be what finds the
    // change.
    Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(notified, 2) << "waking from sleep did not re-read";
    EXPECT_TRUE(onMainThread);

    watch.reset();
    tree.write("BAT0", "capacity", "55");
    // Long enough for two re-reads, either of which would have found the new level if the watch
    // were still active.
    environment.advanceBy(seconds(60));
    EXPECT_EQ(notified, 2);
}

// Follows the shared monitor through its life: two watches use it, it outlasts the one that
// created it, and a new one is made after the last watch is gone.
TEST(PowerSourcesSysfs, WatchesShareOneMonitor)
{
    TestEnvironment environment;
    FixtureTree tree({ { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "capacity", "57" } } } });
    PowerSourcesSysfs backend(tree.root());
    // Separate counters tell which watch was called; the third watch later adds to the first
    // counter again.
    int first = 0, second = 0;
    auto firstWatch = backend.watch(RunLoop::main(), [&] { ++first; });
    auto secondWatch = backend.watch(RunLoop::main(), [&] { ++second; });

    tree.write("BAT0", "capacity", "56");
    environment.advanceBy(seconds(30));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // This watch started the monitor, so releasing it shows that the second subscription keeps the
    // monitor alive on its own.
    firstWatch.reset();
    tree.write("BAT0", "capacity", "55");
    environment.advanceBy(seconds(30));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2) << "the remaining watch lost the shared monitor";

    // A watch made after all were released starts a monitor of its own.
    secondWatch.reset();
    auto thirdWatch = backend.watch(RunLoop::main(), [&] { ++first; });
    // Written after the watch is made, so the level changes from 55 to 54 while the new monitor is
    // running.
    tree.write("BAT0", "capacity", "54");
    environment.advanceBy(seconds(30));
    // The first counter stood at 1 and its old watch is gone, so the one added call comes from the
    // third watch.
    EXPECT_EQ(first, 2);
}

}
}
