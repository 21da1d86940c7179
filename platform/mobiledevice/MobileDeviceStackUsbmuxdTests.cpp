/*
 * Opens the module that the build made and checks that each function pointer in its table is set,
 * then checks the exact reasons given for two paths that must be refused. The module has to exist
 * at modulePath() for the first half to pass.
 */
#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

#include <gtest/gtest.h>

namespace {

TEST(MobileDeviceStackUsbmuxd, OpensTheBuiltModuleAndRefusesAnythingElse)
{
    std::string reason;
    const platform::MobileDeviceStackUsbmuxd* stack = platform::MobileDeviceStackUsbmuxd::open(platform::MobileDeviceStackUsbmuxd::modulePath(), &reason);
    ASSERT_TRUE(stack) << reason;
    EXPECT_TRUE(stack->eventSubscribe && stack->deviceNewWithOptions && stack->deviceFree && stack->readPairRecord
        && stack->lockdownClientNew && stack->lockdownStartSession && stack->lockdownGetValue && stack->lockdownClientFree
        && stack->plistToBinary && stack->plistToBinaryFree && stack->plistFree);

    // The first path fails in the dynamic loader; the second names an existing library that is not
    // the module.
    const std::pair<std::string, std::string> refused[] = {
        { "/nonexistent/MobileDeviceStack.so", "/nonexistent/MobileDeviceStack.so: cannot open shared object file: No such file or directory" },
        { "libm.so.6", "libm.so.6 is not this build's mobile-device module" },
    };
    for (const auto& [path, expected] : refused) {
        SCOPED_TRACE(path);
        // Cleared so that the reason of the previous path cannot satisfy the check.
        reason.clear();
        EXPECT_FALSE(platform::MobileDeviceStackUsbmuxd::open(path, &reason));
        EXPECT_EQ(reason, expected);
    }
}

}
