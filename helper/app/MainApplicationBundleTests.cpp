/*
 * Builds small folder trees on disk and checks which helper locations lead to a main application
 * and which give none.
 */
#include "helper/app/MainApplicationBundle.h"

#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ampora {
namespace {

namespace fs = std::filesystem;

TEST(MainApplicationBundle, IsFourFoldersAboveTheHelperBundleInsideLoginItems)
{
    // `mkdtemp` replaces the six X characters in place, so the string must be writable and holds
    // the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "main-bundle-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path root = pattern;
    const fs::path helperPath = "Contents/Library/LoginItems/Helper.app/Contents";
    fs::create_directories(root / "Main.app" / helperPath);
    // The "Contents" folder makes this an application bundle; the missing ".app" ending must not
    // matter.
    fs::create_directories(root / "Plain" / helperPath);
    fs::create_directories(root / "Other.app/Contents/Library/Elsewhere/Helper.app/Contents");

    const std::pair<fs::path, fs::path> cases[] = {
        { root / "Main.app/Contents/Library/LoginItems/Helper.app", root / "Main.app" },
        { root / "Plain/Contents/Library/LoginItems/Helper.app", root / "Plain" },
        { root / "Other.app/Contents/Library/Elsewhere/Helper.app", "" },
        { root / "Main.app", "" },
    };
    for (const auto& [helper, expected] : cases) {
        SCOPED_TRACE(helper.string());
        auto bundle = mainApplicationBundle(*platform::Bundle::atPath(helper.string()));
        if (expected.empty()) {
            EXPECT_EQ(bundle, nullptr);
        } else {
            ASSERT_NE(bundle, nullptr);
            // The temporary folder may be reached through a symbolic link, so the expected path is
            // resolved before the two are compared.
            EXPECT_EQ(fs::path(bundle->bundlePath()), fs::canonical(expected));
        }
    }
    fs::remove_all(root);
}

TEST(MainApplicationBundle, ATestProgramHasNone)
{
    EXPECT_EQ(mainApplicationBundle(), nullptr);
}

}
}
