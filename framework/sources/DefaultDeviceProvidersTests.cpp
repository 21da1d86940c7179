#include "framework/sources/DefaultDeviceProviders.h"

#include "framework/sources/ble/BLEDeviceProvider.h"
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"
#include "framework/sources/mac/MacDeviceProvider.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(DefaultDeviceProviders, NewUnregisteredSourcesInTheirOrder)
{
    auto first = defaultDeviceProviders();
    auto second = defaultDeviceProviders();
    ASSERT_GE(first.size(), 3u);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<MacDeviceProvider>(first[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BluetoothDeviceProvider>(first[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BLEDeviceProvider>(first[2]));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(first[i], second[i]);
    for (const auto& provider : first) {
        EXPECT_EQ(provider->delegate(), nullptr);
        EXPECT_TRUE(provider->connectedDevices().empty()) << "a source was started";
    }
}

}
}
