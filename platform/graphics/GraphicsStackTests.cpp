#include "platform/graphics/GraphicsStack.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GraphicsStackDeathTest, AModuleThatCannotBeLoadedIsAFaultNamingItAndTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GraphicsStack::load("/nonexistent/PlugIns/GraphicsStack.so"),
        "cannot load the graphics stack \\(/nonexistent/PlugIns/GraphicsStack.so: cannot open shared object file");
}

} // namespace
} // namespace platform
