/*
 * Checks the type, order and freshness of the default device sources by comparing the lists of two
 * separate calls.
 */
#include "framework/sources/DefaultDeviceProviders.h"

#include "framework/sources/ble/BLEDeviceProvider.h"
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"
#include "framework/sources/mac/MacDeviceProvider.h"
#include "framework/sources/mobiledevice/MobileDeviceProvider.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(DefaultDeviceProviders, NewUnregisteredSourcesInTheirOrder)
{
    auto first = defaultDeviceProviders();
    auto second = defaultDeviceProviders();
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(first.size(), second.size());
    // The cast gives null for another type, so each line ties a position to its source.
    EXPECT_TRUE(std::dynamic_pointer_cast<MacDeviceProvider>(first[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BluetoothDeviceProvider>(first[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BLEDeviceProvider>(first[2]));
    // Stops at 3 because the fourth source is one shared instance, the same in both lists.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(first[i], second[i]);
    EXPECT_EQ(first[3], MobileDeviceProvider::shared());
    EXPECT_EQ(first[3], second[3]);
    for (const auto& provider : first) {
        EXPECT_EQ(provider->delegate(), nullptr);
        EXPECT_TRUE(provider->connectedDevices().empty()) << "a source was started";
    }
}

}
}
