/*
 * Checks the rule from product type to picture kind on sample identifiers, then the agreement
 * between the kinds, their order and their names.
 */
#include "framework/catalogue/DeviceImageKind.h"

#include <gtest/gtest.h>

#include <string>

namespace ampora {
namespace {

TEST(DeviceImageKind, ProductRule)
{
    struct Case {
        std::string_view productType;
        DeviceImageKind kind;
    };
    // iPad14,1 is in both product sets and shows that the Face ID set is asked first. iPhone15,2
    // has a known prefix but no catalogue row, and iphone12,1 differs from a listed one only in
    // case; both give unknown.
    const Case cases[] = {
        { "iPhone12,1", DeviceImageKind::iPhoneFaceID },
        { "iPhone10,3", DeviceImageKind::iPhoneGeneric },
        { "iPhone10,6", DeviceImageKind::iPhoneFaceID },
        { "iPhone12,8", DeviceImageKind::iPhoneFaceID },
        { "iPhone1,1", DeviceImageKind::iPhoneGeneric },
        { "iPad14,1", DeviceImageKind::iPadFaceID },
        { "iPad11,1", DeviceImageKind::iPadMini },
        { "iPad7,5", DeviceImageKind::iPadAir },
        { "iPad8,9", DeviceImageKind::iPadFaceID },
        { "iPod9,1", DeviceImageKind::iPodTouch },
        { "Watch6,9", DeviceImageKind::appleWatch },
        { "Watch1,1", DeviceImageKind::appleWatch },
        { "iPhone15,2", DeviceImageKind::unknown },
        { "iphone12,1", DeviceImageKind::unknown },
        { "", DeviceImageKind::unknown },
        { "AirPods1,1", DeviceImageKind::unknown },
    };
    for (const Case& test : cases) {
        // Adds the identifier to a failure message, since all cases share one EXPECT line.
        SCOPED_TRACE(std::string(test.productType));
        EXPECT_EQ(deviceImageKind(test.productType), test.kind);
    }
}

TEST(DeviceImageKind, RawValueIsTheCaseName)
{
    auto kinds = allCases<DeviceImageKind>();
    // Ends the test on a wrong size, as front() and back() need a non-empty span.
    ASSERT_EQ(kinds.size(), 32u);
    EXPECT_EQ(rawValue(kinds.front()), "iPhoneGeneric");
    EXPECT_EQ(rawValue(DeviceImageKind::beatsPill), "beatsPill");
    EXPECT_EQ(std::size_t(DeviceImageKind::beatsPill), 24u);
    EXPECT_EQ(rawValue(kinds.back()), "unknown");
}

} // namespace
} // namespace ampora
