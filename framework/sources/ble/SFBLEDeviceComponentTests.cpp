/*
 * Checks the conversion at both ends of the valid range, just outside it at 0 and 5, and for a
 * negative value.
 */
#include "framework/sources/ble/SFBLEDeviceComponent.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(SFBLEDeviceComponent, FromRawValue)
{
    EXPECT_EQ(fromRawValue<SFBLEDeviceComponent>(1), SFBLEDeviceComponent::case_);
    EXPECT_EQ(fromRawValue<SFBLEDeviceComponent>(4), SFBLEDeviceComponent::unique);
    for (std::int64_t raw : { 0, 5, 7, -1 })
        EXPECT_EQ(fromRawValue<SFBLEDeviceComponent>(raw), std::nullopt) << raw;
}

}
}
