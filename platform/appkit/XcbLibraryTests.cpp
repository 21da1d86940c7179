/*
 * Opens tables from three sets of sonames and checks the outcome together with the log. The good
 * set must give pointers equal to the linked ones and log nothing. Each broken set must give no
 * table and exactly one log line.
 */
#include "platform/appkit/XcbLibrary.h"

#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>
#include <xcb/xcbext.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(XcbLibrary, OpensTheInstalledLibrariesAndRefusesAMissingLibraryOrEntryPoint)
{
    struct Case {
        const char* name;
        XcbLibrary::Sonames sonames;
        // What the one log line names; none when the table opens.
        std::vector<std::string> logged;
    };
    XcbLibrary::Sonames missingLibrary;
    missingLibrary.xkb = "libxcb-no-such-extension.so.1";
    XcbLibrary::Sonames missingEntry;
    // The core library has none of RandR's entry points.
    missingEntry.randr = "libxcb.so.1";
    const Case cases[] = {
        { "installed", {}, {} },
        { "missing library", missingLibrary,
            { "\"libxcb-no-such-extension.so.1\"", "cannot open shared object file", "without the X display" } },
        { "missing entry point", missingEntry,
            { "\"libxcb.so.1\" lacks xcb_randr_id", "undefined symbol", "without the X display" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LogCapture capture;
        auto table = XcbLibrary::open(testCase.sonames);
        if (testCase.logged.empty()) {
            ASSERT_NE(table, nullptr);
            // The test also names these functions directly, so the dynamically found addresses can
            // be compared with the linked ones.
            EXPECT_EQ(table->xcb_connect, &::xcb_connect);
            EXPECT_EQ(table->xkb_x11_state_new_from_device, &::xkb_x11_state_new_from_device);
            // A data symbol's member holds its address, so reading the name through it shows that
            // it points at the real extension record.
            EXPECT_STREQ(table->xcb_xkb_id->name, "XKEYBOARD");
            EXPECT_TRUE(capture.messages().empty());
            continue;
        }
        EXPECT_EQ(table, nullptr);
        // One line proves that the loader went quiet after its first failure, and makes front()
        // below valid.
        ASSERT_EQ(capture.messages().size(), 1u);
        for (const auto& part : testCase.logged)
            EXPECT_TRUE(capture.contains(part)) << capture.messages().front();
    }
}

}
}
