/*
 * Runs the suite against real files in a temporary home per test, with HOME pointing there, so
 * that paths, locks and change notices work on an actual file system. Behaviour is checked from
 * three sides: through UserDefaults objects, through the plist read back from disk, and through
 * separate peer processes. Changes made in this process are asserted at once, because their
 * notification is synchronous; those of a peer are waited for with a deadline. Failed writes are
 * provoked by what lies at a path, not by permissions, which root would pass.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/testsupport/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* group = "TEAM.org.example.Shared";

// Observer calls recorded from any thread, waited for with a deadline.
class Recorder {
public:
    // The returned function holds a plain pointer to the recorder, so a recorder must be declared
    // before the subscriptions that use it and thus be destroyed after them.
    std::function<void(const std::string&)> handler()
    {
        return [this](const std::string& key) {
            std::lock_guard lock(m_mutex);
            m_keys.push_back(key);
            m_threads.push_back(std::this_thread::get_id());
            m_changed.notify_all();
        };
    }
    bool waitForCount(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before waiting, so calls that came earlier count. More calls
        // than asked for also satisfy it; a test for an exact number must look at keys().
        return m_changed.wait_for(lock, timeout, [&] { return m_keys.size() >= count; });
    }
    std::vector<std::string> keys()
    {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_keys;
    std::vector<std::thread::id> m_threads;
};

class UserDefaultsTest : public testing::Test {
protected:
    fs::path groupPlist() const { return groupPlistIn(m_home.path()); }
    static fs::path groupPlistIn(const fs::path& home)
    {
        return home / "Library" / "Group Containers" / group / "Library" / "Preferences" / (std::string(group) + ".plist");
    }
    static void writeFile(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    TemporaryDirectory m_home;
    ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
};

TEST_F(UserDefaultsTest, SuiteFilesLieInTheHomeAndNamesMustBeSingleFileNames)
{
    auto standard = UserDefaults::createWithSuiteName("org.example.Tool");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->plistPath(), (m_home.path() / "Library/Preferences/org.example.Tool.plist").string());
    auto shared = UserDefaults::createWithAppGroup(group);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->plistPath(), groupPlist().string());
    EXPECT_TRUE(fs::is_directory(groupPlist().parent_path()));

    for (const char* name : { "", ".", "..", "a/b", "../escape" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UserDefaults::createWithSuiteName(name));
        EXPECT_FALSE(UserDefaults::createWithAppGroup(name));
    }
    ::setenv("HOME", "relative/home", 1);
    // A relative HOME would make the file's place depend on the working directory, so it counts as
    // no home. These two checks come last because they change the variable the fixture has set.
    EXPECT_FALSE(UserDefaults::createWithSuiteName("org.example.Tool"));
    ::unsetenv("HOME");
    EXPECT_FALSE(UserDefaults::createWithAppGroup(group));
}

TEST_F(UserDefaultsTest, TypedGettersFollowThePlatformRules)
{
    struct Case {
        const char* name;
        Value stored;
        bool boolean;
        int64_t integer;
        double real;
    };
    // The unsigned maximum clamps to 9223372036854775807 as an integer but rounds to 2^64 as a
    // double. The number -3 is true because it is not zero, while the string "-5" is false because
    // its first character is neither one of the accepted letters nor a digit 1-9. The string "
    // 3.5" has its blank skipped, reads as 3 for an integer and is true through its first digit.
    const Case cases[] = {
        { "absent", Value(), false, 0, 0 },
        { "true", Value(true), true, 1, 1 },
        { "false", Value(false), false, 0, 0 },
        { "integer 0", Value(0), false, 0, 0 },
        { "integer -3", Value(-3), true, -3, -3 },
        { "unsigned max", Value(std::numeric_limits<uint64_t>::max()), true, std::numeric_limits<int64_t>::max(), 0x1p64 },
        { "real 0.5", Value(0.5), true, 0, 0.5 },
        { "real -2.7", Value(-2.7), true, -2, -2.7 },
        { "real huge", Value(1e300), true, std::numeric_limits<int64_t>::max(), 1e300 },
        { "string YES", Value("YES"), true, 0, 0 },
        { "string  yes", Value("  yes"), true, 0, 0 },
        { "string true", Value("true"), true, 0, 0 },
        { "string NO", Value("NO"), false, 0, 0 },
        { "string 12abc", Value("12abc"), true, 12, 12 },
        { "string 0", Value("0"), false, 0, 0 },
        { "string -5", Value("-5"), false, -5, -5 },
        { "string  3.5", Value(" 3.5"), true, 3, 3.5 },
        { "string empty", Value(""), false, 0, 0 },
        { "string overflow", Value("99999999999999999999"), true, std::numeric_limits<int64_t>::max(), 1e20 },
        { "data", Value(Value::Data { 1 }), false, 0, 0 },
        { "array", Value(Value::Array { Value(1) }), false, 0, 0 },
        { "date", Value::date(5), false, 0, 0 },
    };
    auto defaults = UserDefaults::createWithSuiteName("org.example.Tool");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        defaults->setObject(testCase.stored, "key");
        EXPECT_EQ(defaults->boolForKey("key"), testCase.boolean);
        EXPECT_EQ(defaults->integerForKey("key"), testCase.integer);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("key"), testCase.real);
    }
}

TEST_F(UserDefaultsTest, WritesAreOrdinaryPlistFilesSharedByObjectsOfTheSuite)
{
    auto first = UserDefaults::createWithAppGroup(group);
    auto second = UserDefaults::createWithAppGroup(group);
    // Two objects with one shared file state behind them, which is why the second sees the write
    // without any synchronize().
    ASSERT_NE(first, second);
    first->setBool(true, "enabled");
    first->setInteger(7, "count");
    EXPECT_TRUE(second->boolForKey("enabled"));
    EXPECT_TRUE(first->synchronize());

    auto stored = readPlistFile(groupPlist().string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, Value(Value::Dictionary { { "count", 7 }, { "enabled", true } }));
    EXPECT_EQ(fs::status(groupPlist()).permissions() & fs::perms::all, fs::perms(0644));

    second->removeObjectForKey("count");
    EXPECT_EQ(first->objectForKey("count"), std::nullopt);
    EXPECT_EQ(*readPlistFile(groupPlist().string()), Value(Value::Dictionary { { "enabled", true } }));
}

TEST_F(UserDefaultsTest, ReadsReflectTheFileAsItIsNow)
{
    auto defaults = UserDefaults::createWithAppGroup(group);
    defaults->setInteger(1, "count");
    // The three files differ in one digit and so have equal sizes; the change must be noticed by
    // inode or times. They are written straight to the path, past UserDefaults.
    for (int64_t value : { 2, 3, 4 }) {
        ASSERT_TRUE(writePlistFile(groupPlist().string(), Value(Value::Dictionary { { "count", value } }), PlistFormat::xml));
        EXPECT_EQ(defaults->integerForKey("count"), value);
    }
    fs::remove(groupPlist());
    EXPECT_EQ(defaults->objectForKey("count"), std::nullopt);
}

TEST_F(UserDefaultsTest, ObserversHearChangedKeysOnTheWritingThread)
{
    auto observed = UserDefaults::createWithAppGroup(group);
    auto writer = UserDefaults::createWithAppGroup(group);
    Recorder recorder;
    auto token = observed->addObserver("level", recorder.handler());
    // Shares the recorder, so a wrong call for this key would show up in the same list.
    auto other = observed->addObserver("other", recorder.handler());

    // Waiting for join() is enough: the observers run inside the setters, so by then their calls
    // have been recorded.
    std::thread([&] {
        writer->setInteger(5, "level");
        writer->setInteger(5, "level");
        writer->setObject(Value(5u), "level");
        writer->removeObjectForKey("level");
        writer->removeObjectForKey("level");
    }).join();
    // Only the first write and the removal changed the stored value.
    EXPECT_EQ(recorder.keys(), (std::vector<std::string> { "level", "level" }));
    for (auto thread : recorder.threads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(UserDefaultsTest, AWriteOfAnotherProcessReachesObserversOnTheLayersThread)
{
    auto defaults = UserDefaults::createWithAppGroup(group);
    // Written before the observers exist, so these calls are not recorded and the peer's write is
    // a real change from false to true.
    defaults->setBool(false, "flag");
    defaults->setInteger(1, "untouched");
    Recorder flag, untouched;
    auto flagToken = defaults->addObserver("flag", flag.handler());
    auto untouchedToken = defaults->addObserver("untouched", untouched.handler());

    ChildProcess peer({ USER_DEFAULTS_PEER, "set-bool", group, "flag", "1" });
    EXPECT_EQ(peer.waitForExit(), 0);
    ASSERT_TRUE(flag.waitForCount(1));
    EXPECT_TRUE(defaults->boolForKey("flag"));
    EXPECT_NE(flag.threads().front(), std::this_thread::get_id());
    EXPECT_EQ(defaults->integerForKey("untouched"), 1);
    // The peer replaced the whole file, yet changes are found by comparing values key by key, so
    // an unchanged key stays silent.
    EXPECT_TRUE(untouched.keys().empty());
}

TEST_F(UserDefaultsTest, TwoProcessesWritingTheirOwnKeysLoseNothingAndReadersNeverSeeHalfAFile)
{
    auto defaults = UserDefaults::createWithAppGroup(group);
    defaults->setInteger(0, "first");
    ChildProcess reader({ USER_DEFAULTS_PEER, "parse", groupPlist().string() });
    ChildProcess first({ USER_DEFAULTS_PEER, "write", group, "first", "500" });
    ChildProcess second({ USER_DEFAULTS_PEER, "write", group, "second", "500" });
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(second.waitForExit(), 0);
    // The reader loops until its input closes and prints its report only then, after both writers
    // are done.
    reader.closeInput();
    auto report = reader.readLine();
    ASSERT_TRUE(report);
    // The blank after the zero rejects exactly the case of no reads; without a single parse,
    // failures=0 would prove nothing.
    EXPECT_TRUE(report->starts_with("reads=") && !report->starts_with("reads=0 ")) << *report;
    EXPECT_TRUE(report->ends_with(" failures=0")) << *report;

    // Each writer replaces the whole file 500 times; one that merged into a stale copy could put
    // back an older number of the other's key.
    EXPECT_EQ(defaults->integerForKey("first"), 500);
    EXPECT_EQ(defaults->integerForKey("second"), 500);
    EXPECT_EQ(*readPlistFile(groupPlist().string()), Value(Value::Dictionary { { "first", 500 }, { "second", 500 } }));
}

// A binary plist {"k" = <text>} with one-byte offsets and references.
std::string binarySettingsWithText(const std::string& text)
{
    std::string bytes = "bplist00";
    bytes += "\xD1\x01\x02";
    bytes += "\x51k";
    // The length sits in the low four bits of the marker, so 3 bytes give 0x53. This form holds
    // for texts under 15 bytes.
    bytes += char(0x50 | text.size()) + text;
    std::string trailer(6, '\0');
    trailer += "\x01\x01";
    // bytes.size() is taken before the offsets are appended, so it tells where they begin: 8 + 3 +
    // 2 + 1 + 3 = 17 for a text of 3 bytes.
    trailer += std::string(7, '\0') + '\x03' + std::string(8, '\0') + std::string(7, '\0') + char(bytes.size() + 0);
    // Offsets of the three objects: the dictionary follows the 8-byte header, its 3 bytes put the
    // key at 11, and the key's 2 bytes put the text at 13.
    bytes += std::string { '\x08', '\x0B', '\x0D' };
    return bytes + trailer;
}

TEST_F(UserDefaultsTest, ACorruptFileReadsAsEmptyAndIsKeptBeforeTheNextWrite)
{
    // In turn: no plist, a binary header with too little after it, a plist with an array at the
    // top, a text with a zero byte and one that ends inside a UTF-8 sequence. The explicit length
    // 3 keeps the zero byte from ending the string.
    const std::string cases[] = { "not a plist at all", "bplist00\x01\x02", "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>",
        // Strings that no write could store again.
        binarySettingsWithText(std::string("a\0b", 3)), binarySettingsWithText("a\xC3") };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // A home of its own per case, so no watcher of an earlier case sees this file being written.
        TemporaryDirectory home;
        ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
        const fs::path plist = groupPlistIn(home.path());
        writeFile(plist, bytes);
        // Capturing starts before the suite is opened, because opening already loads the file and
        // logs. The reads below find the same identity, so the count stays at one.
        LogCapture capture;
        auto defaults = UserDefaults::createWithAppGroup(group);
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
        EXPECT_FALSE(defaults->boolForKey("enabled"));
        EXPECT_EQ(capture.count("cannot be read"), 1u);

        defaults->setBool(true, "enabled");
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(readFile(plist.string() + ".corrupt"), bytes);
        EXPECT_EQ(*readPlistFile(plist.string()), Value(Value::Dictionary { { "enabled", true } }));
        EXPECT_TRUE(defaults->boolForKey("enabled"));
    }
}

TEST_F(UserDefaultsTest, AHomeWhereTheSuiteCannotBeMadeGivesASuiteInMemory)
{
    // A file where the folder belongs stops every user, root included.
    writeFile(m_home.path() / "Library", "not a folder");
    LogCapture capture;
    auto defaults = UserDefaults::createWithAppGroup(group);
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(capture.contains("cannot make the settings folder " + groupPlist().parent_path().string()));
    defaults->setInteger(7, "threshold");
    EXPECT_EQ(defaults->integerForKey("threshold"), 7);
    EXPECT_FALSE(defaults->synchronize());
}

TEST_F(UserDefaultsTest, AWriteRemovesTheTemporaryFilesOfKilledWriters)
{
    auto defaults = UserDefaults::createWithAppGroup(group);
    const fs::path folder = groupPlist().parent_path();
    const std::string name = groupPlist().filename().string();
    // What writers killed between creating and renaming their temporary file leave behind.
    for (const char* unique : { "a1B2c3", "ZZZZZZ" })
        writeFile(folder / ("." + name + "." + unique), "partial");
    // Near misses of the pattern, which is a dot, the file name, a dot and six letters or digits:
    // a suffix of four or eight characters, six with punctuation, no leading dot, and another
    // suite's name.
    const std::vector<std::string> others = { "." + name + ".lock", "." + name + ".toolong1", "." + name + ".a-b_cd", name + ".corrupt", ".other.plist.a1B2c3" };
    for (const auto& other : others)
        writeFile(folder / other, "keep");

    defaults->setBool(true, "enabled");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = others;
    expected.push_back(name);
    expected.push_back(name + ".lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(UserDefaultsTest, ASettingsPathThatIsNoRegularFileReadsAsEmptyWithoutBlocking)
{
    // A named pipe would block an open() for reading until some writer comes along.
    fs::create_directories(groupPlist().parent_path());
    ASSERT_EQ(::mkfifo(groupPlist().c_str(), 0600), 0);
    LogCapture capture;
    auto defaults = UserDefaults::createWithAppGroup(group);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    EXPECT_EQ(capture.count("cannot be read"), 1u);

    defaults->setBool(true, "enabled");
    EXPECT_TRUE(defaults->synchronize());
    // The pipe is moved aside by name, without being opened, so it is still a pipe under the new
    // name.
    EXPECT_EQ(fs::status(groupPlist().string() + ".corrupt").type(), fs::file_type::fifo);
    EXPECT_EQ(*readPlistFile(groupPlist().string()), Value(Value::Dictionary { { "enabled", true } }));
}

TEST_F(UserDefaultsTest, AFailedWriteStaysPendingUntilItCanBeWritten)
{
    auto defaults = UserDefaults::createWithAppGroup(group);
    Recorder recorder;
    auto token = defaults->addObserver("enabled", recorder.handler());
    // A folder where the lock file belongs makes every write fail, whoever runs the test.
    fs::create_directories(groupPlist().string() + ".lock");
    LogCapture capture;
    defaults->setBool(true, "enabled");
    EXPECT_TRUE(capture.contains("not written"));
    EXPECT_TRUE(defaults->boolForKey("enabled"));
    // The observer has run although nothing was written: a pending value is already visible to
    // reads, and visibility is what counts as a change.
    EXPECT_EQ(recorder.keys().size(), 1u);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_FALSE(fs::exists(groupPlist()));

    fs::remove(groupPlist().string() + ".lock");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(*readPlistFile(groupPlist().string()), Value(Value::Dictionary { { "enabled", true } }));
    // The successful write makes no visible difference, since the value was reported while
    // pending, so there is no second call.
    EXPECT_EQ(recorder.keys().size(), 1u);
}

}
} // namespace platform
