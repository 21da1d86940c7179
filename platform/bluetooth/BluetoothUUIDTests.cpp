/*
 * Checks parsing against a table of accepted and rejected texts, then checks that short and full
 * spellings compare equal. Accepted texts are printed back, so the table covers string() as well.
 */
#include "platform/bluetooth/BluetoothUUID.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(BluetoothUUID, FromString)
{
    struct Case {
        const char* text;
        const char* expected; // nullptr: rejected
    };
    // Among the rejected texts, "0x180F0" has five digits after its prefix, and the last one has a
    // plus sign where the fourth hyphen belongs.
    const Case cases[] = {
        { "0x180F", "0000180F-0000-1000-8000-00805F9B34FB" },
        { "2a19", "00002A19-0000-1000-8000-00805F9B34FB" },
        { "0X2A19", "00002A19-0000-1000-8000-00805F9B34FB" },
        { "1234ABCD", "1234ABCD-0000-1000-8000-00805F9B34FB" },
        { "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "", nullptr },
        { "0x", nullptr },
        { "180", nullptr },
        { "18G0", nullptr },
        { "0x180F0", nullptr },
        { "e621e1f8c36c495a93fc0c247a3e6e5f", nullptr },
        { "e621e1f8-c36c-495a-93fc-0c247a3e6e5g", nullptr },
        { "e621e1f8-c36c-495a-93fc+0c247a3e6e5f", nullptr },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto uuid = BluetoothUUID::fromString(testCase.text);
        if (!testCase.expected) {
            EXPECT_FALSE(uuid);
            continue;
        }
        // Ends the whole test on failure, since the next line dereferences the result.
        ASSERT_TRUE(uuid);
        EXPECT_EQ(uuid->string(), testCase.expected);
    }
}

TEST(BluetoothUUID, ShortAndFullFormsAreEqual)
{
    EXPECT_EQ(BluetoothUUID::fromString("180F"), BluetoothUUID::fromString("0000180f-0000-1000-8000-00805f9b34fb"));
    // Both share the base UUID and differ only in bytes 2 and 3.
    EXPECT_NE(BluetoothUUID::fromString("180F"), BluetoothUUID::fromString("2A19"));
}

}
}
