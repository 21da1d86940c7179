/*
 * Covers how an entry is decoded from its stored dictionary, encoded back, compared and observed.
 * The decoding cases all start from one smallest valid dictionary and change at most one key of
 * it, so a failing case points at the rule for that key. The encoding test sends its dictionary
 * through a binary property list before decoding it, which ties both directions together. The
 * tests share no state; each builds its own entries.
 */
#include "framework/preferences/PreferenceEntry.h"

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::Value;

// Holds just the four keys that decoding requires. "isVisible" and "notificationPercentage" are
// left out so that their fallbacks, true and 20.0, show in the result.
Value::Dictionary minimal()
{
    return { { "deviceIdentifier", "aa-bb" }, { "deviceName", "Keyboard" }, { "notificationsEnabled", false }, { "sortOrder", 3 } };
}

// Works on its own copy of the dictionary, so the caller's stays as it was. A value of none erases
// the key, which is how `{}` in the case table comes to mean "key missing" rather than "key
// present with an empty value".
Value::Dictionary with(Value::Dictionary dictionary, const std::string& key, Value value)
{
    if (value.isNone())
        dictionary.erase(key);
    else
        dictionary.insert_or_assign(key, std::move(value));
    return dictionary;
}

TEST(PreferenceEntry, DecodesTheStoredDictionaryStepByStep)
{
    struct Expected {
        bool notificationsEnabled;
        bool isVisible;
        double notificationPercentage;
        uint64_t sortOrder;
    };
    struct Case {
        const char* name;
        Value::Dictionary dictionary;
        // nullopt means that decoding must refuse the dictionary and return nullptr.
        std::optional<Expected> expected;
    };
    // A real sortOrder loses its fraction, so 4.9 gives 4. The largest unsigned value has no exact
    // double, so an integer sortOrder must not be read by way of one. The string "NO" for
    // "isVisible" gives true, because a string is not a number and the fallback applies, while the
    // integer 0 gives false.
    const Case cases[] = {
        { "minimal", minimal(), Expected { false, true, 20.0, 3 } },
        { "empty", {}, std::nullopt },
        { "no deviceIdentifier", with(minimal(), "deviceIdentifier", {}), std::nullopt },
        { "deviceIdentifier a number", with(minimal(), "deviceIdentifier", 7), std::nullopt },
        { "no deviceName", with(minimal(), "deviceName", {}), std::nullopt },
        { "deviceName data", with(minimal(), "deviceName", Value::Data {}), std::nullopt },
        { "no notificationsEnabled", with(minimal(), "notificationsEnabled", {}), std::nullopt },
        { "notificationsEnabled YES", with(minimal(), "notificationsEnabled", "YES"), std::nullopt },
        { "notificationsEnabled 2", with(minimal(), "notificationsEnabled", 2), Expected { true, true, 20.0, 3 } },
        { "no sortOrder", with(minimal(), "sortOrder", {}), std::nullopt },
        { "sortOrder a string", with(minimal(), "sortOrder", "3"), std::nullopt },
        { "sortOrder a real", with(minimal(), "sortOrder", 4.9), Expected { false, true, 20.0, 4 } },
        { "sortOrder max", with(minimal(), "sortOrder", UINT64_MAX), Expected { false, true, 20.0, UINT64_MAX } },
        { "isVisible false", with(minimal(), "isVisible", false), Expected { false, false, 20.0, 3 } },
        { "isVisible 0", with(minimal(), "isVisible", 0), Expected { false, false, 20.0, 3 } },
        { "isVisible a string", with(minimal(), "isVisible", "NO"), Expected { false, true, 20.0, 3 } },
        { "percentage integer 15", with(minimal(), "notificationPercentage", 15), Expected { false, true, 15.0, 3 } },
        { "percentage real", with(minimal(), "notificationPercentage", 12.5), Expected { false, true, 12.5, 3 } },
        { "percentage a string", with(minimal(), "notificationPercentage", "15"), Expected { false, true, 20.0, 3 } },
        { "unknown keys ignored", with(minimal(), "extra", "x"), Expected { false, true, 20.0, 3 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto entry = PreferenceEntry::fromDictionary(testCase.dictionary);
        // Must be an ASSERT: the lines below dereference both the entry and the expectation, and
        // only this check guarantees that the two are present or absent together.
        ASSERT_EQ(entry != nullptr, testCase.expected.has_value());
        // A refused dictionary has no fields to compare.
        if (!entry)
            continue;
        EXPECT_EQ(entry->deviceIdentifier(), "aa-bb");
        EXPECT_EQ(entry->deviceName(), "Keyboard");
        EXPECT_EQ(entry->notificationsEnabled(), testCase.expected->notificationsEnabled);
        EXPECT_EQ(entry->isVisible(), testCase.expected->isVisible);
        // Exact comparison works here because 12.5, 15 and 20 have exact binary forms.
        EXPECT_EQ(entry->notificationPercentage(), testCase.expected->notificationPercentage);
        EXPECT_EQ(entry->sortOrder(), testCase.expected->sortOrder);
    }
}

TEST(PreferenceEntry, EncodesAllSixKeysWithTheirPlistTypesAndDecodesToAnEqualEntry)
{
    // Visibility and percentage differ from the decoder's fallbacks (true and 20.0), so a key lost
    // on the way would make the final comparison fail. 17.25 is exact in binary, so rounding plays
    // no part.
    PreferenceEntry entry("id-1", "Mouse", true, false, 17.25, 9);
    Value::Dictionary dictionary = entry.dictionaryRepresentation();
    EXPECT_EQ(dictionary.size(), 6u);
    // The types are checked on their own because the decoder accepts a number of another type for
    // these keys. The round trip below would still pass if a Boolean were written as the integer
    // 1.
    EXPECT_EQ(dictionary.at("notificationsEnabled").type(), Value::Type::boolean);
    EXPECT_EQ(dictionary.at("isVisible").type(), Value::Type::boolean);
    EXPECT_EQ(dictionary.at("sortOrder").type(), Value::Type::unsignedInteger);
    EXPECT_EQ(dictionary.at("notificationPercentage").type(), Value::Type::real);

    // Through a binary plist, as the suite's file stores it.
    auto bytes = platform::serializePlist(Value(dictionary), platform::PlistFormat::binary);
    ASSERT_TRUE(bytes);
    // The span only views the bytes, so they have to outlive the parse.
    auto stored = platform::parsePlist(std::span<const uint8_t>(*bytes));
    ASSERT_TRUE(stored && stored->dictionaryValue());
    auto decoded = PreferenceEntry::fromDictionary(*stored->dictionaryValue());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(&entry));
}

TEST(PreferenceEntry, IsEqualOnlyWhenAllSixFieldsAre)
{
    PreferenceEntry entry("id", "Name", true, true, 20.0, 1);
    struct Case {
        const char* name;
        PreferenceEntry other;
        bool equal;
    };
    // After the first case each entry differs from the reference in exactly one field, so a field
    // left out of the comparison fails the case named after it.
    const Case cases[] = {
        { "same", PreferenceEntry("id", "Name", true, true, 20.0, 1), true },
        { "identifier", PreferenceEntry("other", "Name", true, true, 20.0, 1), false },
        { "name", PreferenceEntry("id", "Other", true, true, 20.0, 1), false },
        { "notifications", PreferenceEntry("id", "Name", false, true, 20.0, 1), false },
        { "visible", PreferenceEntry("id", "Name", true, false, 20.0, 1), false },
        { "percentage", PreferenceEntry("id", "Name", true, true, 20.5, 1), false },
        { "sortOrder", PreferenceEntry("id", "Name", true, true, 20.0, 2), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(entry.isEqual(&testCase.other), testCase.equal);
    }
    // Shares only the base class with an entry, so isEqual() has to check the type before it
    // compares fields.
    platform::Object notAnEntry;
    EXPECT_FALSE(entry.isEqual(&notAnEntry));
    EXPECT_FALSE(entry.isEqual(nullptr));
}

TEST(PreferenceEntry, SettersNotifyObserversAndKeyValueCodingKnowsFiveNames)
{
    PreferenceEntry entry("id", "Name", true, true, 20.0, 1);
    std::vector<std::string> changes;
    // Declared after `changes`, and therefore destroyed before it, because the observers write to
    // `changes` by reference.
    std::vector<platform::Subscription> tokens;
    for (const char* key : { "notificationsEnabled", "isVisible", "notificationPercentage" })
        tokens.push_back(entry.addObserver(key, [&](const std::string& changed) { changes.push_back(changed); }));
    // Each new value differs from the constructor's, so each setter makes a real change.
    entry.setNotificationsEnabled(false);
    entry.setIsVisible(false);
    entry.setNotificationPercentage(5);
    EXPECT_EQ(changes, (std::vector<std::string> { "notificationsEnabled", "isVisible", "notificationPercentage" }));

    EXPECT_EQ(entry.valueForKey("deviceIdentifier"), Value("id"));
    EXPECT_EQ(entry.valueForKey("deviceName"), Value("Name"));
    EXPECT_EQ(entry.valueForKey("notificationsEnabled"), Value(false));
    EXPECT_EQ(entry.valueForKey("isVisible"), Value(false));
    // The integer 5 passed to the setter became a double, hence the comparison with 5.0.
    EXPECT_EQ(entry.valueForKey("notificationPercentage"), Value(5.0));
    // The accessor exists, but key-value coding does not know the name and answers with none.
    EXPECT_EQ(entry.valueForKey("sortOrder"), std::nullopt);
}

}
}
