/*
 * Checks how replies become entries and timelines, and how blank and abstract displayables behave.
 * Most conversion checks call the static makeEntry through entryFor and need no helper; one test
 * goes through the provider's public requests with the runtime directory replaced. Tests that
 * compare dates create a TestEnvironment first and take the expected time from it.
 */
#include "extensions/widget/Provider.h"

#include "extensions/widget/EmptyDevice.h"
#include "framework/model/FakeDevice.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <set>

namespace ampora {
namespace {

// Passes a fake through ConcreteDevice::create, so makeEntry receives the same type as in a real
// reply. The name is derived from the identifier, "Device d29" for "d29".
std::shared_ptr<ConcreteDevice> device(std::string identifier, std::uint16_t level, bool isCharging = false)
{
    return ConcreteDevice::create(FakeDevice({ .identifier = identifier, .deviceName = "Device " + identifier, .batteryPercentLevel = level, .isCharging = isCharging }));
}

// Captures the entry by reference, which works because makeEntry calls its completion before it
// returns. If the completion did not run, the expectation fails and a default entry lets the
// calling test continue.
SimpleEntry entryFor(const std::optional<ConcreteDeviceList>& devices, const std::optional<platform::Error>& error)
{
    std::optional<SimpleEntry> made;
    Provider::makeEntry(devices, error, [&](SimpleEntry entry) { made = std::move(entry); });
    EXPECT_TRUE(made);
    return made.value_or(SimpleEntry {});
}

TEST(Provider, EntriesKeepTheReplyInOrderWithItsLevels)
{
    platform::TestEnvironment environment;
    // Levels and their texts; the repeated identifier stays.
    const std::pair<std::uint16_t, const char*> levels[] = { { 0, "0 %" }, { 29, "29 %" }, { 57, "57 %" }, { 58, "58 %" }, { 100, "100 %" } };
    ConcreteDeviceList reply;
    // The levels 29, 57 and 58 are ones whose fraction times 100 lands just below the whole
    // number, so they fail if the text is truncated instead of rounded. Level 57 is also the one
    // charging device.
    for (auto [level, text] : levels)
        reply.push_back(device("d" + std::to_string(level), level, level == 57));
    reply.push_back(device("d29", 29));

    SimpleEntry entry = entryFor(reply, std::nullopt);
    // An exact comparison, so makeEntry has to take its date from the clock that the environment
    // controls.
    EXPECT_EQ(entry.date, environment.now());
    EXPECT_FALSE(entry.didFail);
    EXPECT_FALSE(entry.isPlaceholder);
    // Stops the test on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(entry.devices.size(), reply.size());
    // Covers the five table rows; the sixth device, the repeated "d29", is checked after the loop.
    for (std::size_t index = 0; index < std::size(levels); ++index) {
        SCOPED_TRACE(levels[index].second);
        const auto& shown = *entry.devices[index];
        EXPECT_EQ(shown.id(), reply[index]->identifier());
        EXPECT_EQ(shown.name(), reply[index]->deviceName());
        EXPECT_DOUBLE_EQ(shown.batteryFraction(), levels[index].first / 100.0);
        EXPECT_EQ(shown.percentageText(), levels[index].second);
        EXPECT_EQ(shown.isCharging(), levels[index].first == 57);
        EXPECT_EQ(shown.opacity(), 1.0);
        EXPECT_FALSE(shown.isEmpty());
    }
    EXPECT_EQ(entry.devices.back()->id(), "d29");
}

TEST(Provider, EmptyRepliesAndErrors)
{
    platform::TestEnvironment environment;
    platform::Error error("org.example", 4, {});
    struct Case {
        const char* name;
        std::optional<ConcreteDeviceList> devices;
        std::optional<platform::Error> error;
        std::size_t shown;
        bool didFail;
    };
    // The last case shows that the list and the failure flag are independent: one device stays in
    // the entry although didFail is set.
    const Case cases[] = {
        { "an empty list", ConcreteDeviceList {}, std::nullopt, 0, false },
        { "no list and an error", std::nullopt, error, 0, true },
        { "a list and an error keep both", ConcreteDeviceList { device("a", 10) }, error, 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleEntry entry = entryFor(c.devices, c.error);
        EXPECT_EQ(entry.devices.size(), c.shown);
        EXPECT_EQ(entry.didFail, c.didFail);
    }
}

TEST(Provider, WithTheHelperNotRunningATimelineIsOneFailedEntryReloadedAMinuteAfterItWasBuilt)
{
    platform::TemporaryDirectory runtime;
    // Set before any request is made, and put in a temporary directory so that a helper running on
    // the machine does not answer.
    platform::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path().string());
    platform::TestEnvironment environment;
    platform::LogCapture capture;
    Provider provider;

    SimpleEntry placeholder = provider.placeholder({});
    EXPECT_TRUE(placeholder.isPlaceholder);
    EXPECT_FALSE(placeholder.didFail);
    EXPECT_TRUE(placeholder.devices.empty());
    // Checked before the first request, so an error logged while making the placeholder would show
    // up here.
    EXPECT_FALSE(capture.contains("error: "));

    // An entry of a minute ago gets its reload a minute after the timeline is built.
    SimpleEntry old { environment.now(), false, {}, false };
    // Moves the clock 60 seconds past the old entry's date. A reload counted from that date would
    // fall due right now, while the expected one is 60 seconds ahead, so the two can be told
    // apart.
    environment.advanceBy(platform::seconds(60));
    std::optional<platform::Timeline<SimpleEntry>> built;
    Provider::makeTimeline(old, [&](platform::Timeline<SimpleEntry> timeline) { built = std::move(timeline); });
    ASSERT_TRUE(built);
    EXPECT_EQ(built->policy, platform::TimelineReloadPolicy::after(environment.now() + platform::seconds(60)));

    std::optional<platform::Timeline<SimpleEntry>> timeline;
    provider.getTimeline({}, [&](platform::Timeline<SimpleEntry> answer) { timeline = std::move(answer); });
    // Nothing waits between the request and this check, so the completion must have run by the
    // time getTimeline returns.
    ASSERT_TRUE(timeline);
    // A failed request still yields an entry and a reload date, so the widget has a failure text
    // to show and a time to ask again.
    ASSERT_EQ(timeline->entries.size(), 1u);
    EXPECT_TRUE(timeline->entries[0].didFail);
    EXPECT_TRUE(timeline->entries[0].devices.empty());
    EXPECT_EQ(timeline->policy, platform::TimelineReloadPolicy::after(environment.now() + platform::seconds(60)));
    EXPECT_TRUE(capture.contains("error: "));

    std::optional<SimpleEntry> snapshot;
    provider.getSnapshot({}, [&](SimpleEntry entry) { snapshot = std::move(entry); });
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->didFail);
}

TEST(EmptyDevice, EachHasANewIdentifierAndIsDrawnTransparent)
{
    // A set drops duplicates, so eight blanks leave eight members just when their identifiers all
    // differ.
    std::set<std::string> identifiers;
    for (int index = 0; index < 8; ++index) {
        EmptyDevice blank;
        identifiers.insert(blank.id());
        EXPECT_EQ(blank.name(), "EmptyDevice");
        EXPECT_EQ(blank.percentageText(), "0 %");
        EXPECT_EQ(blank.opacity(), 0.0);
        EXPECT_TRUE(blank.isEmpty());
        EXPECT_FALSE(blank.image());
    }
    EXPECT_EQ(identifiers.size(), 8u);
}

TEST(Displayable, ReadingAnAbstractPropertyIsFatal)
{
    // The class has no pure virtual functions, so it can be instantiated, and a missing override
    // shows up when the property is read. EXPECT_DEATH runs each read in a child process and
    // matches its stderr, so the abort does not end the test run.
    Displayable abstract;
    EXPECT_DEATH(abstract.batteryFraction(), "Fatal error");
    EXPECT_DEATH(abstract.id(), "Fatal error");
}

}
}
