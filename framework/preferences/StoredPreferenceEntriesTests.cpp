/*
 * Checks lookups by identifier and the reading of malformed stored values through
 * StoredPreferenceEntries.
 */
#include "framework/preferences/StoredPreferenceEntries.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::Value;

Value entry(const char* identifier, const char* name, uint64_t sortOrder)
{
    return Value(PreferenceEntry(identifier, name, true, true, 20.0, sortOrder).dictionaryRepresentation());
}

TEST(StoredPreferenceEntries, FindsTheFirstEntryOfAnIdentifier)
{
    // The bare dictionary lacks the other fields and is dropped, which leaves First A, B and
    // Second A at positions 0 to 2.
    const Value stored(Value::Array { entry("a", "First A", 1), Value(Value::Dictionary { { "deviceIdentifier", "b" } }), entry("b", "B", 2),
        entry("a", "Second A", 3) });
    StoredPreferenceEntries entries(&stored);
    ASSERT_EQ(entries.entries().size(), 3u);
    EXPECT_EQ(entries.entries()[1]->deviceName(), "B");
    ASSERT_NE(entries.firstEntryWithIdentifier("a"), nullptr);
    EXPECT_EQ((*entries.firstEntryWithIdentifier("a"))->deviceName(), "First A");
    // Compares addresses: the lookup points into the list itself, not at a copy.
    EXPECT_EQ(entries.firstEntryWithIdentifier("b"), &entries.entries()[1]);
    EXPECT_EQ(entries.firstEntryWithIdentifier("c"), nullptr);
}

TEST(StoredPreferenceEntries, FollowsTheSuiteReadingRule)
{
    const Value withNumber(Value::Array { entry("a", "A", 1), Value(3) });
    const Value notAnArray("a");
    // The cast gives the null pointer the type the other items have; a plain nullptr would stop
    // the list's type from being deduced.
    for (const Value* stored : { &withNumber, &notAnArray, static_cast<const Value*>(nullptr) }) {
        StoredPreferenceEntries entries(stored);
        EXPECT_TRUE(entries.entries().empty());
        EXPECT_EQ(entries.firstEntryWithIdentifier("a"), nullptr);
    }
}

}
}
