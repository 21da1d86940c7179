/*
 * Tests the identifiers, the path comparison and the termination decision as plain functions, so
 * no process is looked up or ended. The path and decision rules are tables of cases, and each case
 * is traced by name when it fails.
 */
#include "app/HelperTermination.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(HelperTermination, HelperIdentifiersAreFormedFromTheApplicationIdentifier)
{
    EXPECT_EQ(currentHelperBundleIdentifier(), "app.ampora.Ampora.Helper");
    EXPECT_EQ(legacyHelperBundleIdentifier(), "QZ7M3X9T4P.app.ampora.AmporaHelper");
}

TEST(HelperTermination, PathsAreInsideAFolderByWholeComponents)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    // The folder itself counts as inside, with or without a trailing slash. The ".old" and ".ap"
    // rows fail where a comparison of characters could go wrong: "/opt/Ampora.app" is a textual
    // prefix of the first, and "/opt/Ampora.ap" is a textual prefix of the folder. The "/opt" row
    // has fewer components than the folder, and the last two rows cover an empty path on either
    // side.
    const Case cases[] = {
        { "/opt/Ampora.app/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app", "/opt/Ampora.app", true },
        { "/opt/Ampora.app", "/opt/Ampora.app", true },
        { "/opt/Ampora.app/", "/opt/Ampora.app", true },
        { "/opt/Ampora.app.old/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app", "/opt/Ampora.app", false },
        { "/opt/Ampora.ap", "/opt/Ampora.app", false },
        { "/srv/Ampora.app/Contents", "/opt/Ampora.app", false },
        { "/opt", "/opt/Ampora.app", false },
        { "", "/opt/Ampora.app", false },
        { "/opt/Ampora.app/Contents", "", false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.path) + " in " + test.folder);
        EXPECT_EQ(isPathInsideFolder(test.path, test.folder), test.inside);
    }
}

TEST(HelperTermination, OnlyStrayKeepsTheCurrentHelperOfThisBundleAndNothingElse)
{
    const std::string mainBundle = "/opt/Ampora.app";
    const std::string own = "/opt/Ampora.app/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app";
    const std::string other = "/opt/Ampora.app.old/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app";
    struct Case {
        bool onlyStray;
        bool legacy;
        std::optional<std::string> helper;
        bool terminate;
    };
    // Just the first row survives: only stray helpers wanted, a current helper, and a path inside
    // the main bundle. The next three rows each change one of its inputs, to another bundle, an
    // unknown path or a legacy identifier. The last two show that location no longer matters once
    // onlyStray is false.
    const Case cases[] = {
        { true, false, own, false },
        { true, false, other, true },
        { true, false, std::nullopt, true },
        { true, true, own, true },
        { false, false, own, true },
        { false, true, other, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.helper.value_or("(null)") + (test.legacy ? " legacy" : "") + (test.onlyStray ? " only stray" : ""));
        EXPECT_EQ(shouldTerminateHelper(test.onlyStray, test.legacy, test.helper, mainBundle), test.terminate);
    }
}

}
}
