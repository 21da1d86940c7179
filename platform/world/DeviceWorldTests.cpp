/*
 * Feeds hand-built values to DeviceWorld and checks the resulting times, states and log entries.
 * The step() helper builds entries, including wrong ones, and times() reduces a timeline to
 * numbers that compare in one line. The last test goes through a real file and the environment
 * variable instead.
 */
#include "platform/world/DeviceWorld.h"

#include "platform/foundation/PropertyList.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

// `at` is a Value rather than a double so that tests can pass text or a boolean.
Value step(Value at, Value state)
{
    return Value::Dictionary { { "at", std::move(at) }, { "state", std::move(state) } };
}

std::vector<double> times(const std::vector<WorldStep>& steps)
{
    std::vector<double> result;
    for (const auto& step : steps)
        result.push_back(step.at);
    return result;
}

TEST(DeviceWorld, RootMustBeADictionary)
{
    LogCapture capture;
    EXPECT_EQ(DeviceWorld::fromValue(Value::Array {}), nullptr);
    EXPECT_EQ(DeviceWorld::fromValue(Value()), nullptr);
    EXPECT_TRUE(capture.contains("dictionary of sections"));
    EXPECT_NE(DeviceWorld::fromValue(Value::Dictionary {}), nullptr);
}

TEST(DeviceWorld, TimelinesAreSortedAndMalformedStepsDropped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value section;
        std::vector<double> expected;
        // Entries expected in the log: one for each dropped step, or one for a whole section of
        // the wrong type.
        size_t logged;
    };
    // In the second case six of seven entries fail: a negative time, NaN, text, a boolean, a
    // missing "state" and a non-dictionary. The integer 7 is kept and read as 7.0.
    const Case cases[] = {
        { "sorted by time, equal times keep their order",
            Value::Array { step(30, "c"), step(0.5, "a"), step(30, "d"), step(10, "b") }, { 0.5, 10, 30, 30 }, 0 },
        { "malformed steps are dropped one by one",
            Value::Array { step(-1, "negative"), step(nan, "nan"), step("5", "text"), step(true, "boolean"),
                Value::Dictionary { { "at", 3 } }, Value("not a step"), step(uint64_t(7), "kept") },
            { 7 }, 6 },
        { "a section that is not an array", Value::Dictionary {}, {}, 1 },
        { "an empty section", Value::Array {}, {}, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new capture for each case starts the count at zero. Making the world from a dictionary
        // logs nothing, so the entries counted come from timeline().
        LogCapture capture;
        auto world = DeviceWorld::fromValue(Value::Dictionary { { "powerSources", test.section } });
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->hasSection("powerSources"));
        EXPECT_EQ(times(world->timeline("powerSources")), test.expected);
        EXPECT_EQ(capture.entries().size(), test.logged);
    }
    // Times alone cannot tell "c" from "d", both at 30, so their order is checked by state.
    auto world = DeviceWorld::fromValue(Value::Dictionary { { "powerSources", Value::Array { step(30, "c"), step(30, "d") } } });
    auto steps = world->timeline("powerSources");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(*steps[0].state.stringValue(), "c");
    EXPECT_EQ(*steps[1].state.stringValue(), "d");
    EXPECT_FALSE(world->hasSection("bluetooth"));
    EXPECT_TRUE(world->timeline("bluetooth").empty());
}

// Each test runs in a process of its own, so this is the process's first and only read.
TEST(DeviceWorld, FromEnvironmentReadsTheNamedFileOnce)
{
    TemporaryDirectory folder;
    const auto path = folder.path() / "world.plist";
    ASSERT_TRUE(writePlistFile(path, Value::Dictionary { { "powerSources", Value::Array { step(0, Value::Array {}) } } }, PlistFormat::binary));
    // The variable has to be set before the first fromEnvironment() call, whose result is kept for
    // the whole process.
    ScopedEnvironmentVariable variable("DEVICE_WORLD_FILE", path.string());
    auto world = DeviceWorld::fromEnvironment();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->timeline("powerSources").size(), 1u);
    // This compares pointers: the second call must return the same object, not an equal one.
    EXPECT_EQ(DeviceWorld::fromEnvironment(), world);
}

}
}
