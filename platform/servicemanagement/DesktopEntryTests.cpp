/*
 * Compares the written form of names and program paths with exact expected text, first for single
 * Exec arguments and then for a whole entry.
 */
#include "platform/servicemanagement/DesktopEntry.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DesktopEntry, QuotesExecArgumentsAndEscapesThemAsStrings)
{
    struct Case {
        const char* argument;
        const char* written;
    };
    // The raw strings show the bytes as they stand in the file. A real newline is left alone by
    // the quoting step and becomes \n in the string step.
    const Case cases[] = {
        { "/opt/helper", R"("/opt/helper")" },
        { "/opt/My Tools/helper", R"("/opt/My Tools/helper")" },
        { "/opt/a\"b", R"("/opt/a\\"b")" },
        { "/opt/a`b", R"("/opt/a\\`b")" },
        { "/opt/$HOME", R"("/opt/\\$HOME")" },
        { "/opt/a\\b", R"("/opt/a\\\\b")" },
        { "/opt/100%/x", R"("/opt/100%%/x")" },
        { "/opt/a\nb\tc\rd", R"("/opt/a\nb\tc\rd")" },
        { "/opt/';|&<>*?#()~", R"("/opt/';|&<>*?#()~")" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.argument);
        EXPECT_EQ(DesktopEntry::quoteExecArgument(testCase.argument), testCase.written);
    }
}

TEST(DesktopEntry, TextHasOneLinePerKeyWithEscapedValues)
{
    // The name ends in a backslash, which must be doubled so that it does not combine with what
    // follows.
    DesktopEntry entry { "Tool\nHelper\\", "/opt/Tool Helper" };
    EXPECT_EQ(entry.text(), "[Desktop Entry]\nType=Application\nName=Tool\\nHelper\\\\\nExec=\"/opt/Tool Helper\"\n");
}

} // namespace
} // namespace platform
