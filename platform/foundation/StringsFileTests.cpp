/*
 * Checks StringsFile::parse() on in-memory input; read() is not exercised. Two tests run tables of
 * named cases through it, one with well-formed text and one with malformed text, and a third
 * covers UTF-16 and an XML property list. bytesOf() supplies the byte view that parse() takes.
 */
#include "platform/foundation/StringsFile.h"

#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The result points into `text`, whose storage must outlive it.
std::span<const uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

TEST(StringsFile, ParsesTheTextForm)
{
    struct Case {
        std::string name;
        std::string text;
        StringsFile::Table expected;
    };
    // Escape cases use raw literals so that the backslashes reach the parser and not the C++
    // compiler. In the octal case `\101` is 65, "A", and the unknown `\q` loses its backslash,
    // giving "Aq".
    const std::vector<Case> cases = {
        { "entries and comments", "/* c */ \"a\" = \"b\";\n// line\n\"c\"=\"d\" ; /* x */", { { "a", "b" }, { "c", "d" } } },
        { "escapes", R"("q\"\\" = "n\nt\tr\r";)", { { "q\"\\", "n\nt\tr\r" } } },
        { "unicode escapes", R"("k" = "\U00e9\u2713\UD83D\UDE00";)", { { "k", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80" } } },
        { "octal and unknown escapes", R"("k" = "\101\q";)", { { "k", "Aq" } } },
        { "unquoted and key alone", "plain = value.1;\n\"solo\";", { { "plain", "value.1" }, { "solo", "solo" } } },
        { "later entry wins", R"("k" = "1"; "k" = "2";)", { { "k", "2" } } },
        { "UTF-8 text and BOM", "\xEF\xBB\xBF\"Akku\" = \"Batterie \xC3\xA9\";", { { "Akku", "Batterie \xC3\xA9" } } },
        { "empty", "", {} },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(StringsFile::parse(bytesOf(testCase.text), testCase.name), testCase.expected);
    }
}

TEST(StringsFile, ReadsUtf16AndPropertyLists)
{
    std::string text = "\"k\" = \"\xC3\xA9\xF0\x9F\x98\x80\";";
    // UTF-16 of the same text, little and big endian, with byte-order marks.
    std::u16string units = u"\"k\" = \"\u00e9\U0001F600\";";
    // The marks are written by hand; parse() needs them to recognise UTF-16 and its byte order.
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    for (char16_t unit : units) {
        // Each unit is split into two bytes, low byte first for little endian and high byte first
        // for big endian.
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    }
    // The first character is one UTF-16 unit and the second a surrogate pair, so both paths of the
    // decoder are covered.
    StringsFile::Table expected { { "k", "\xC3\xA9\xF0\x9F\x98\x80" } };
    EXPECT_EQ(StringsFile::parse(bytesOf(little), "little"), expected);
    EXPECT_EQ(StringsFile::parse(bytesOf(big), "big"), expected);

    std::string xml = "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</string><key>n</key><integer>1</integer></dict></plist>";
    // The integer under "n" is dropped because the table holds strings only.
    EXPECT_EQ(StringsFile::parse(bytesOf(xml), "xml"), (StringsFile::Table { { "a", "b" } }));
}

TEST(StringsFile, MalformedInputKeepsWhatCameBeforeTheErrorAndLogsOnce)
{
    struct Case {
        std::string name;
        std::string text;
        StringsFile::Table expected;
    };
    // The stray brace fails at the first character, so even the valid entry after it is lost. The
    // last case starts with "<?xml" and thus takes the property-list path, which must also log
    // once.
    const std::vector<Case> cases = {
        { "missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", { { "a", "b" } } },
        { "unterminated string", "\"a\" = \"b\"; \"c\" = \"d", { { "a", "b" } } },
        { "unterminated comment", "\"a\" = \"b\"; /* open", { { "a", "b" } } },
        { "missing value", "\"a\" = ;", {} },
        { "stray brace", "{ \"a\" = \"b\"; }", {} },
        { "backslash at end", "\"a\" = \"\\", {} },
        { "broken plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", {} },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Made anew for each case, before parsing, so that the count covers this case alone.
        LogCapture capture;
        EXPECT_EQ(StringsFile::parse(bytesOf(testCase.text), "Test.strings"), testCase.expected);
        EXPECT_EQ(capture.count("Test.strings"), 1u);
    }
}

} // namespace
} // namespace platform
