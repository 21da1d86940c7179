/*
 * Checks both ways in which loading the graphics module can fail: a missing file ends the process,
 * while a shortage of descriptors leaves it able to try again. Both run in a death test's child
 * process, so neither the abort nor the lowered limit touches other tests.
 */
#include "platform/graphics/GraphicsStack.h"

#include "platform/graphics/GraphicsContext.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GraphicsStackDeathTest, AModuleThatCannotBeLoadedIsAFaultNamingItAndTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string shortage;
    EXPECT_DEATH(GraphicsStack::load("/nonexistent/PlugIns/GraphicsStack.so", &shortage),
        "cannot load the graphics stack \\(/nonexistent/PlugIns/GraphicsStack.so: cannot open shared object file");
}

bool drawsOnlyOnceDescriptorsAreFree()
{
    const rlimit limit { 64, 64 };
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> filling;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filling.push_back(fd);
    auto draws = [] { return GraphicsContext::createBitmapContext(4, 4, PixelFormat::argb32, 1) != nullptr; };
    // The second attempt runs only when the first has failed, taking the shortage path twice
    // before any descriptor is freed.
    const bool drewShort = draws() || draws();
    for (int fd : filling)
        ::close(fd);
    return !drewShort && draws();
}

// Out of descriptors at the first drawing: nothing is drawn, and the next drawing once some are
// free loads the stack.
TEST(GraphicsStackDeathTest, ALoadShortOfDescriptorsIsLoggedOnceAndTriedAgain)
{
    // This style runs the test binary afresh for the child, so no earlier test has loaded the
    // stack there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(drawsOnlyOnceDescriptorsAreFree() ? 0 : 1), testing::ExitedWithCode(0),
        "cannot load the graphics stack yet \\(.*Too many open files\\): nothing is drawn until it can be");
}

} // namespace
} // namespace platform
