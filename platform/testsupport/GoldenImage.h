#pragma once

#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {

// Compares a rendering with a golden PNG committed in the source tree.
//
//     EXPECT_TRUE(GoldenImage::compare(window->renderBitmap(), "platform/appkit/goldens/Controls@2x.png"));
//
// The path is relative to the source tree (AMPORA_SOURCE_DIR, which every registered test has).
// Pixels are compared after both images went through PNG (straight, not premultiplied colours);
// a pixel matches when every channel is within `tolerance` of the golden's. On a mismatch, or when
// the golden is missing, the rendering is written beside the golden as `<name>.actual.png` for a
// person to look at (never commit those), and the result names the file and how many pixels
// differ. With AMPORA_UPDATE_GOLDENS=1 in the environment the golden is (re)written instead and the
// comparison succeeds. Tests only.
class GoldenImage {
public:
    static ::testing::AssertionResult compare(const Bitmap& rendering, const std::filesystem::path& relativePath, int tolerance = 0);
    // The absolute path of a file in the source tree.
    static std::filesystem::path sourcePath(const std::filesystem::path& relativePath);
};

} // namespace platform
