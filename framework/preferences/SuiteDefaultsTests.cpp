/*
 * Runs the suite functions against user defaults kept in a temporary home folder. The fixture
 * gives each test its own home, so stored values do not leak from one test to the next. The tables
 * store one value after another under the same key and compare what the getters make of each. The
 * last test takes the home away to reach the fatal paths.
 */
#include "framework/preferences/SuiteDefaults.h"

#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ampora {
namespace {

namespace fs = std::filesystem;
using platform::Value;

Value entryDictionary(const std::string& identifier, uint64_t sortOrder)
{
    return Value(PreferenceEntry(identifier, "Device " + identifier, true, true, 20.0, sortOrder).dictionaryRepresentation());
}

class SuiteDefaultsTest : public testing::Test {
protected:
    // Spells the path out instead of asking the code under test, so a changed identifier or folder
    // layout fails the comparison.
    fs::path preferencesFolder() const
    {
        return m_home.path() / "Library" / "Group Containers" / "QZ7M3X9T4P.app.ampora.Ampora" / "Library" / "Preferences";
    }

    platform::TemporaryDirectory m_home;
    // Must be declared after m_home, whose path it uses; being destroyed first, it ends its hold
    // on HOME before the folder object goes.
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
};

TEST_F(SuiteDefaultsTest, TheSuiteLiesInTheAppGroupContainer)
{
    EXPECT_EQ(SuiteDefaults::suiteName(), "QZ7M3X9T4P.app.ampora.Ampora");
    std::string path = SuiteDefaults::suiteDefaultsPlistURL();
    EXPECT_EQ(path, (preferencesFolder() / "QZ7M3X9T4P.app.ampora.Ampora.plist").string());
    ASSERT_TRUE(fs::is_directory(preferencesFolder()));
    // A file put in the folder shows that the second call leaves an existing folder's contents
    // alone.
    std::ofstream(preferencesFolder() / "other") << "kept";
    EXPECT_EQ(SuiteDefaults::suiteDefaultsPlistURL(), path);
    EXPECT_TRUE(fs::exists(preferencesFolder() / "other"));
    EXPECT_EQ(SuiteDefaults::suiteDefaults()->plistPath(), path);
}

TEST_F(SuiteDefaultsTest, EveryReadOpensANewObjectOnTheSameSuite)
{
    auto first = SuiteDefaults::suiteDefaults();
    auto second = SuiteDefaults::suiteDefaults();
    EXPECT_NE(first, second);
    SuiteDefaults::setShowInMenuBar(*first, true);
    // Reads through the other object with no explicit flush in between.
    EXPECT_TRUE(SuiteDefaults::showInMenuBar(*second));
}

TEST_F(SuiteDefaultsTest, PreferenceEntriesReadTheStoredArrayOrNothing)
{
    Value::Dictionary undecodable = *entryDictionary("b", 2).dictionaryValue();
    // One missing field is enough to make the dictionary undecodable.
    undecodable.erase("sortOrder");
    struct Case {
        const char* name;
        Value stored;
        std::vector<std::string> identifiers;
    };
    // A stray number empties the list, but an undecodable dictionary drops out alone: a, broken b,
    // c reads as a, c.
    const Case cases[] = {
        { "absent", Value(), {} },
        { "a dictionary", entryDictionary("a", 1), {} },
        { "a string", Value("entries"), {} },
        { "an empty array", Value(Value::Array {}), {} },
        { "three in order", Value(Value::Array { entryDictionary("c", 3), entryDictionary("a", 1), entryDictionary("b", 2) }), { "c", "a", "b" } },
        { "second lacks sortOrder", Value(Value::Array { entryDictionary("a", 1), Value(undecodable), entryDictionary("c", 3) }), { "a", "c" } },
        { "two dictionaries and a number", Value(Value::Array { entryDictionary("a", 1), entryDictionary("b", 2), Value(3) }), {} },
        { "an empty dictionary is dropped", Value(Value::Array { Value(Value::Dictionary {}), entryDictionary("a", 1) }), { "a" } },
    };
    auto defaults = SuiteDefaults::suiteDefaults();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // For the "absent" case, storing a none value stands for the missing key.
        defaults->setObject(testCase.stored, "preferenceEntries");
        std::vector<std::string> identifiers;
        for (const auto& entry : SuiteDefaults::preferenceEntries(*defaults))
            identifiers.push_back(entry->deviceIdentifier());
        EXPECT_EQ(identifiers, testCase.identifiers);
    }
}

TEST_F(SuiteDefaultsTest, WritingEntriesStoresTheirDictionariesInOrder)
{
    auto defaults = SuiteDefaults::suiteDefaults();
    // The sort orders run 2, 1, against the list order, so a read that sorted the entries would
    // fail below.
    PreferenceEntryList entries { std::make_shared<PreferenceEntry>("b", "B", false, true, 15.0, 2),
        std::make_shared<PreferenceEntry>("a", "A", true, false, 30.5, 1) };
    SuiteDefaults::setPreferenceEntries(*defaults, entries);
    auto read = SuiteDefaults::preferenceEntries(*defaults);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0]->isEqual(entries[0].get()));
    EXPECT_TRUE(read[1]->isEqual(entries[1].get()));
    // Looks at the file itself, so the stored form is checked without going through the decoder.
    auto file = platform::readPlistFile(SuiteDefaults::suiteDefaultsPlistURL());
    ASSERT_TRUE(file);
    EXPECT_EQ(*file->find("preferenceEntries"),
        Value(Value::Array { Value(entries[0]->dictionaryRepresentation()), Value(entries[1]->dictionaryRepresentation()) }));

    SuiteDefaults::setPreferenceEntries(*defaults, {});
    // Clearing the entries leaves the key present with an empty array.
    EXPECT_EQ(defaults->objectForKey("preferenceEntries"), Value(Value::Array {}));
    EXPECT_TRUE(SuiteDefaults::preferenceEntries(*defaults).empty());
}

TEST_F(SuiteDefaultsTest, BooleanKeysReadWithTheirOwnDefaults)
{
    struct Case {
        const char* name;
        Value stored;
        bool notificationsEnabled;
        bool showInMenuBar;
    };
    // The two rules part on the absent, NO and data cases: notifications fall back to true there,
    // while boolForKey gives false.
    const Case cases[] = {
        { "absent", Value(), true, false },
        { "true", Value(true), true, true },
        { "false", Value(false), false, false },
        { "number 0", Value(0), false, false },
        { "number 2", Value(2), true, true },
        { "real 0.0", Value(0.0), false, false },
        { "string NO", Value("NO"), true, false },
        { "string YES", Value("YES"), true, true },
        { "data", Value(Value::Data { 1 }), true, false },
    };
    auto defaults = SuiteDefaults::suiteDefaults();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        defaults->setObject(testCase.stored, "notificationsEnabled");
        defaults->setObject(testCase.stored, "showInMenuBar");
        defaults->setObject(testCase.stored, "showInTouchBar");
        EXPECT_EQ(SuiteDefaults::notificationsEnabled(*defaults), testCase.notificationsEnabled);
        EXPECT_EQ(SuiteDefaults::showInMenuBar(*defaults), testCase.showInMenuBar);
        // Shares the menu bar's expectation, since both keys are read with boolForKey.
        EXPECT_EQ(SuiteDefaults::showInTouchBar(*defaults), testCase.showInMenuBar);
    }
    SuiteDefaults::setNotificationsEnabled(*defaults, false);
    // Off must be stored as an explicit false; a removed key would read as true.
    EXPECT_EQ(defaults->objectForKey("notificationsEnabled"), Value(false));
}

TEST_F(SuiteDefaultsTest, NoHomeForTheAppGroupIsAFatalError)
{
    // The threadsafe style starts the test program afresh for each death check, so the child
    // passes through the fixture and the unsetenv again before it reaches the call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::unsetenv("HOME");
    EXPECT_DEATH(SuiteDefaults::suiteDefaults(), "Cannot open the settings suite");
    EXPECT_DEATH(SuiteDefaults::suiteDefaultsPlistURL(), "Cannot find the container");
}

}
}
