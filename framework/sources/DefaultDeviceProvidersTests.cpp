#include "framework/sources/DefaultDeviceProviders.h"

#include "framework/sources/mac/MacDeviceProvider.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(DefaultDeviceProviders, NewUnregisteredSourcesWithTheMacFirst)
{
    auto first = defaultDeviceProviders();
    auto second = defaultDeviceProviders();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<MacDeviceProvider>(first[0]));
    EXPECT_NE(first[0], second[0]);
    for (const auto& provider : first) {
        EXPECT_EQ(provider->delegate(), nullptr);
        EXPECT_TRUE(provider->connectedDevices().empty()) << "a source was started";
    }
}

}
}
