/*
 * Checks that a second store under a key replaces the first, and that a key never stored or since
 * cleared answers null.
 */
#include "platform/graphics/ImageCache.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ImageCache, KeepsTheLatestImagePerKey)
{
    // No handler is needed, since the images are only compared by pointer.
    auto first = Image::createWithDrawingHandler({ 1, 1 }, false, nullptr);
    auto second = Image::createWithDrawingHandler({ 1, 1 }, false, nullptr);
    ImageCache<std::string> cache;
    EXPECT_EQ(cache.object("iPadMini"), nullptr);
    cache.setObject(first, "iPadMini");
    cache.setObject(second, "iPadMini");
    EXPECT_EQ(cache.object("iPadMini"), second);
    EXPECT_EQ(cache.object("iPadAir"), nullptr);
    cache.removeAllObjects();
    EXPECT_EQ(cache.object("iPadMini"), nullptr);
}

} // namespace
} // namespace platform
