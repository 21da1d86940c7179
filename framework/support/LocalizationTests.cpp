#include "framework/support/Localization.h"

#include "framework/support/FrameworkBundle.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(Localization, UsesTheFrameworkBundleWhateverProgramCalls)
{
    // The test program lies outside every bundle; the texts still come from AmporaKit.framework.
    ASSERT_NE(frameworkBundle(), nullptr);
    EXPECT_EQ(frameworkBundle()->bundleIdentifier(), "app.ampora.AmporaKit");
    EXPECT_EQ(frameworkBundle().get(), frameworkBundle().get());
}

TEST(Localization, MissingKeyComesBackUnchanged)
{
    for (const char* key : { "No such text, Größe 🅛 %d%%", "", " padded " })
        EXPECT_EQ(localized(key), key);
}

}
}
