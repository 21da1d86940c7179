/*
 * Runs a centre against a suite file under a temporary HOME and checks what is stored, what is
 * announced, in which order and on which thread. Property observers and the delegate write into
 * one shared event log, so their relative order can be compared as a single list. Changes come
 * from the centre, from a second defaults object, from direct edits of the file and from a child
 * process. Changes made within the process are checked at once, while the child's change has to be
 * waited for.
 */
#include "framework/preferences/PreferencesCenter.h"

#include "framework/preferences/SuiteDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <thread>

namespace ampora {
namespace {

using namespace std::chrono_literals;
using platform::Value;

// What a centre announced, in order: its four properties' did-change notifications and the
// delegate's calls ("delegate"), from whichever thread they came.
class Events {
public:
    // Both lists grow under one lock, so the same index in each belongs to the same event.
    void record(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // Empties the log as it reads it, so each check sees only what came since the one before. The
    // thread list goes too, so threads() has to be called first.
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        m_threads.clear();
        return std::exchange(m_events, {});
    }
    // Looks for the event before sleeping, so one recorded before the call is not missed. Returns
    // false when the time runs out, and leaves the event in the log.
    bool waitFor(const std::string& event, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<std::thread::id> m_threads;
};

// Writes to the same log as the property observers, which is what lets a test see that the
// delegate is called after them.
class RecordingDelegate : public PreferencesCenterDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<Events> events)
        : m_events(std::move(events))
    {
    }
    void preferencesCenterDidUpdate() override { m_events->record("delegate"); }

private:
    std::shared_ptr<Events> m_events;
};

// The exact log of one change. Comparing whole lists also catches a repeated pair or a second
// delegate call.
const std::vector<std::string> oneUpdate { "notificationsEnabled", "devicePreferenceEntries", "showInTouchBar", "showInMenuBar", "delegate" };

class PreferencesCenterTest : public testing::Test {
protected:
    // The observers capture the event log and not the fixture, so a late notification on another
    // thread cannot touch a destroyed fixture. Their tokens pile up in m_tokens with each call, so
    // a test that makes several centres has to clear them in between.
    std::shared_ptr<PreferencesCenter> makeCenter(bool withURL)
    {
        auto center = PreferencesCenter::create(SuiteDefaults::suiteDefaults(),
            withURL ? std::optional(SuiteDefaults::suiteDefaultsPlistURL()) : std::nullopt);
        for (const char* key : { "notificationsEnabled", "devicePreferenceEntries", "showInTouchBar", "showInMenuBar" })
            m_tokens.push_back(center->addObserver(key, [events = m_events](const std::string& key) { events->record(key); }));
        center->setDelegate(m_delegate);
        return center;
    }
    // Reads the file itself, past the centre and its defaults object, and so shows that a setter's
    // value has reached the disk. A missing file and a missing key both give nullopt.
    std::optional<Value> stored(const char* key) const
    {
        auto file = platform::readPlistFile(SuiteDefaults::suiteDefaultsPlistURL());
        const Value* value = file ? file->find(key) : nullptr;
        return value ? std::optional(*value) : std::nullopt;
    }

    // Has to come before the variable that takes its path. Members are destroyed in reverse order,
    // so the directory also outlasts the variable that names it.
    platform::TemporaryDirectory m_home;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
    // Shared with the observers: a settings watcher's notification may still be running on its
    // thread when the test ends, and removing an observer does not wait for it.
    std::shared_ptr<Events> m_events = std::make_shared<Events>();
    // The fixture holds the owning pointer because the centre keeps only a weak one.
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>(m_events);
    std::vector<platform::Subscription> m_tokens;
};

TEST_F(PreferencesCenterTest, EveryChangeOfTheSuiteAnnouncesAllFourPropertiesThenCallsTheDelegateOnce)
{
    auto entry = std::make_shared<PreferenceEntry>("id", "Keyboard", true, true, 20.0, 1);
    struct Case {
        const char* name;
        std::function<void(PreferencesCenter&, platform::UserDefaults& other)> change;
        const char* key;
        Value storedAfter;
    };
    // The cases run in order on one suite, and each must really change the stored value. The
    // second object's write of false counts as a change only because the first case stored true.
    const Case cases[] = {
        { "centre showInTouchBar", [](auto& center, auto&) { center.setShowInTouchBar(true); }, "showInTouchBar", Value(true) },
        { "centre showInMenuBar", [](auto& center, auto&) { center.setShowInMenuBar(true); }, "showInMenuBar", Value(true) },
        { "centre notificationsEnabled", [](auto& center, auto&) { center.setNotificationsEnabled(false); }, "notificationsEnabled", Value(false) },
        { "centre entries", [&](auto& center, auto&) { center.setDevicePreferenceEntries({ entry }); }, "preferenceEntries",
            Value(Value::Array { Value(entry->dictionaryRepresentation()) }) },
        { "other object showInTouchBar", [](auto&, auto& other) { other.setBool(false, "showInTouchBar"); }, "showInTouchBar", Value(false) },
        { "other object entries", [](auto&, auto& other) { other.setObject(Value("junk"), "preferenceEntries"); }, "preferenceEntries", Value("junk") },
    };
    // Runs with and without the path, since passing it must make no difference.
    for (bool withURL : { true, false }) {
        // Each pass needs an empty suite. With the first pass's file, "showInMenuBar" would
        // already be true, and setting it to true again would announce nothing.
        platform::TemporaryDirectory home;
        platform::ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
        auto center = makeCenter(withURL);
        auto other = SuiteDefaults::suiteDefaults();
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(testCase.name) + (withURL ? " (with URL)" : " (without URL)"));
            testCase.change(*center, *other);
            // No wait is needed: a write in this process, even through another defaults object, is
            // announced before the writing call returns.
            EXPECT_EQ(m_events->take(), oneUpdate);
            EXPECT_EQ(stored(testCase.key), testCase.storedAfter);
        }
        // Writing a value that is already stored, or a key the centre does not observe, announces nothing.
        center->setShowInTouchBar(false);
        other->setBool(true, "unrelated");
        EXPECT_TRUE(m_events->take().empty());
        // Drops this pass's observers before the next pass adds its own to the same log.
        m_tokens.clear();
    }
}

TEST_F(PreferencesCenterTest, ReadsGoToTheSuiteEveryTime)
{
    auto center = makeCenter(true);
    // With no file yet, the fallbacks apply: notifications on, Touch Bar off, no entries.
    EXPECT_TRUE(center->notificationsEnabled());
    EXPECT_FALSE(center->showInTouchBar());
    EXPECT_TRUE(center->devicePreferenceEntries().empty());
    // Stored with sort orders 2 and 1, so the checks below also show that reading keeps the list's
    // order and does not sort it.
    PreferenceEntryList entries { std::make_shared<PreferenceEntry>("b", "B", false, true, 15.0, 2),
        std::make_shared<PreferenceEntry>("a", "A", true, false, 30.5, 1) };
    center->setDevicePreferenceEntries(entries);
    auto read = center->devicePreferenceEntries();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0]->isEqual(entries[0].get()));
    EXPECT_TRUE(read[1]->isEqual(entries[1].get()));

    // Replaces the whole file without going through the centre. The entries key is absent, so the
    // list must read as empty afterwards, and the integer 0 must read as false.
    ASSERT_TRUE(platform::writePlistFile(SuiteDefaults::suiteDefaultsPlistURL(),
        Value(Value::Dictionary { { "showInTouchBar", true }, { "notificationsEnabled", 0 } }), platform::PlistFormat::xml));
    // Read straight after the write, without waiting for a notification, because a getter must see
    // the file as it is now.
    EXPECT_TRUE(center->showInTouchBar());
    EXPECT_FALSE(center->notificationsEnabled());
    EXPECT_TRUE(center->devicePreferenceEntries().empty());
    EXPECT_EQ(center->valueForKey("showInTouchBar"), Value(true));
    EXPECT_EQ(center->valueForKey("devicePreferenceEntries"), platform::AnyValue(platform::AnyValue::Array {}));
    EXPECT_EQ(center->valueForKey("unknown"), std::nullopt);
}

TEST_F(PreferencesCenterTest, KeyValueCodingReadsAndWritesEntryObjects)
{
    using platform::AnyValue;
    auto center = makeCenter(true);
    center->setDevicePreferenceEntries({ std::make_shared<PreferenceEntry>("b", "B", false, true, 15.0, 2),
        std::make_shared<PreferenceEntry>("a", "A", true, false, 30.5, 1) });
    // The path collects the identifier of each entry in list order, giving "b" and then "a".
    EXPECT_EQ(center->valueForKeyPath("devicePreferenceEntries.deviceIdentifier"), AnyValue(AnyValue::Array { Value("b"), Value("a") }));

    // Copies the array out, since the value it comes from is a temporary.
    auto entries = *center->valueForKey("devicePreferenceEntries").arrayValue();
    // Writes back an entry object obtained by reading, as an editor would. The new list replaces
    // the old one, so only "a" remains.
    EXPECT_TRUE(center->setValueForKey("devicePreferenceEntries", AnyValue::Array { entries[1] }));
    ASSERT_EQ(center->devicePreferenceEntries().size(), 1u);
    EXPECT_EQ(center->devicePreferenceEntries()[0]->deviceIdentifier(), "a");

    // Anything but an array of entries, or a key that is not settable, writes nothing.
    EXPECT_FALSE(center->setValueForKey("devicePreferenceEntries", AnyValue::Array { Value("a") }));
    // A string is no Boolean here, although the key itself can be set.
    EXPECT_FALSE(center->setValueForKey("showInMenuBar", Value("yes")));
    EXPECT_FALSE(center->setValueForKey("unknown", Value(true)));
    // Still the one entry written above, so the refused array did not clear or replace the list.
    EXPECT_EQ(center->devicePreferenceEntries().size(), 1u);
    EXPECT_TRUE(center->setValueForKey("showInMenuBar", Value(true)));
    EXPECT_TRUE(center->showInMenuBar());
}

TEST_F(PreferencesCenterTest, EntriesAreDecodedAgainOnlyWhenTheStoredListChanged)
{
    auto center = makeCenter(true);
    center->setDevicePreferenceEntries({ std::make_shared<PreferenceEntry>("a", "A", true, true, 20.0, 1) });
    auto first = center->storedPreferenceEntries();
    // Compares the pointers, not the contents: only the very same decoded object passes.
    EXPECT_EQ(center->storedPreferenceEntries(), first);

    // Another key's write makes the file parsed again; the equal list keeps its decoding.
    SuiteDefaults::suiteDefaults()->setBool(true, "unrelated");
    EXPECT_EQ(center->storedPreferenceEntries(), first);

    // Copies handed out for editing leave the shared entries alone.
    auto editable = center->devicePreferenceEntries();
    // Changes a copy that is not written back, so neither later read may show it.
    editable[0]->setIsVisible(false);
    EXPECT_TRUE(center->storedPreferenceEntries()->entries()[0]->isVisible());
    EXPECT_TRUE(center->devicePreferenceEntries()[0]->isVisible());

    // A file replaced behind the suite's back is read as it is now.
    ASSERT_TRUE(platform::writePlistFile(SuiteDefaults::suiteDefaultsPlistURL(),
        Value(Value::Dictionary { { "preferenceEntries", Value(Value::Array { Value(editable[0]->dictionaryRepresentation()) }) } }),
        platform::PlistFormat::xml));
    auto replaced = center->storedPreferenceEntries();
    // `first` is still held, so its address cannot have been reused and different pointers do mean
    // a new decoding.
    EXPECT_NE(replaced, first);
    ASSERT_EQ(replaced->entries().size(), 1u);
    EXPECT_FALSE(replaced->entries()[0]->isVisible());
    // A missing file must read as an empty list and not as the one remembered from before.
    std::filesystem::remove(SuiteDefaults::suiteDefaultsPlistURL());
    EXPECT_TRUE(center->storedPreferenceEntries()->entries().empty());
}

TEST_F(PreferencesCenterTest, WithoutADelegateThePairsAreStillSent)
{
    auto center = makeCenter(true);
    // The fixture owned the only strong pointer, so this destroys the delegate and leaves the
    // centre's weak pointer empty.
    m_delegate.reset();
    center->setShowInMenuBar(true);
    // Expects the usual log without its last element, the delegate's call.
    EXPECT_EQ(m_events->take(), std::vector<std::string>(oneUpdate.begin(), oneUpdate.end() - 1));
    EXPECT_EQ(center->delegate(), nullptr);
}

TEST_F(PreferencesCenterTest, ANotificationPassedToDidUpdateIsIgnored)
{
    auto center = makeCenter(true);
    platform::Object notification;
    // Nothing in the suite has changed: a direct call announces all the same, and the result is
    // equal with an object and with the default null.
    center->preferencesDidUpdate(&notification);
    EXPECT_EQ(m_events->take(), oneUpdate);
    center->preferencesDidUpdate();
    EXPECT_EQ(m_events->take(), oneUpdate);
}

TEST_F(PreferencesCenterTest, AChangeWrittenByAnotherProcessReachesTheDelegate)
{
    auto center = makeCenter(true);
    platform::ChildProcess peer({ USER_DEFAULTS_PEER, "set-bool", SuiteDefaults::suiteName(), "showInTouchBar", "1" });
    // Exit code 0 shows that the peer has finished, not that its change has been reported here,
    // hence the wait that follows.
    EXPECT_EQ(peer.waitForExit(), 0);
    // The delegate's call is the last event of an update, so once it is logged the four property
    // events before it are there too.
    ASSERT_TRUE(m_events->waitFor("delegate"));
    // The first and last events share a thread, and it is not the test's own: the change arrives
    // on the settings layer's thread and the centre does not move it elsewhere.
    EXPECT_EQ(m_events->threads().back(), m_events->threads().front());
    EXPECT_NE(m_events->threads().back(), std::this_thread::get_id());
    EXPECT_EQ(m_events->take(), oneUpdate);
    EXPECT_TRUE(center->showInTouchBar());
}

}
}
