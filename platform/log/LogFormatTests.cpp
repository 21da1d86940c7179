/*
 * Pins down the text that formatLog() returns for integers, reals, strings, objects, mismatched
 * arguments and long output. Most tests hand check() a table of actual and expected strings. The
 * actual strings are computed while the table is being built, so an exception from formatLog()
 * ends the test before a single row is compared.
 */
#include "platform/log/LogFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

struct Described {
    std::string name;
    std::string description() const { return "<" + name + ">"; }
};

struct Case {
    std::string actual;
    std::string expected;
};

void check(const std::vector<Case>& cases)
{
    // EXPECT_EQ does not stop the loop, so one run reports each failing row; the trace names the
    // row by its expected text.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.actual, testCase.expected);
    }
}

TEST(LogFormat, IntegerConversions)
{
    // The argument's own type decides sign and width, not the conversion letter. The largest
    // uint64_t keeps its value under %d, while -1 under %u wraps at its own size: 4294967295 as an
    // int, 255 as an int8_t.
    check({
        { formatLog("%d", 42), "42" },
        { formatLog("%i|%d", -7, int64_t(-9000000000)), "-7|-9000000000" },
        { formatLog("%u", 7u), "7" },
        { formatLog("%ld %lu %lld %llu %zu", 1L, 2UL, 3LL, 4ULL, size_t(5)), "1 2 3 4 5" },
        { formatLog("%d", uint64_t(18446744073709551615ULL)), "18446744073709551615" },
        { formatLog("%u", -1), "4294967295" },
        { formatLog("%u", int8_t(-1)), "255" },
        { formatLog("%x %X %02x", 255, 255u, uint8_t(10)), "ff FF 0a" },
        { formatLog("%5d|%-4d|", 42, 7), "   42|7   |" },
        { formatLog("%d", true), "1" },
        { formatLog("%hhu %hd", uint8_t(200), short(-3)), "200 -3" },
    });
}

TEST(LogFormat, RealAndTextConversions)
{
    const char* nullText = nullptr;
    std::string_view view = "view";
    // 2.5 lies exactly between two integers and rounds to the even one, hence "2".
    check({
        { formatLog("%f", 1.5), "1.500000" },
        { formatLog("%.2f%%", 99.456f), "99.46%" },
        { formatLog("%.0f", 2.5), "2" },
        { formatLog("%s|%s|%s", std::string("a"), view, "c"), "a|view|c" },
        { formatLog("%s", nullText), "(null)" },
        { formatLog("[%5s][%-3s]", "ab", "x"), "[   ab][x  ]" },
        { formatLog("100%% sure"), "100% sure" },
    });
}

TEST(LogFormat, ObjectConversion)
{
    auto shared = std::make_shared<Described>(Described { "s" });
    std::shared_ptr<Described> empty;
    const char* nullText = nullptr;
    // A null const char* is "nil" here but "(null)" under %s. Empty optionals and empty shared
    // pointers also give "nil", even as elements of a vector.
    check({
        { formatLog("%@", std::string("text")), "text" },
        { formatLog("%@", "literal"), "literal" },
        { formatLog("%@", nullText), "nil" },
        { formatLog("%@", Described { "d" }), "<d>" },
        { formatLog("%@", std::vector<Described> { { "a" }, { "b" } }), "[<a>, <b>]" },
        { formatLog("%@", std::vector<std::string> {}), "[]" },
        { formatLog("%@ %@", std::optional<std::string>("x"), std::optional<Described>()), "x nil" },
        { formatLog("%@ %@", shared, empty), "<s> nil" },
        { formatLog("%@", std::vector<std::shared_ptr<Described>> { shared, nullptr }), "[<s>, nil]" },
        { formatLog("%@ %@", 12, std::vector<int> { 1, 2 }), "12 [1, 2]" },
    });
}

TEST(LogFormat, MismatchesAndMalformedFormatsStayVisible)
{
    // Integers and reals are not converted into each other: %f rejects 5 and %d rejects 1.5. An
    // unfinished or unknown conversion is copied to the output as it stands.
    check({
        { formatLog("%d", "text"), "<?>" },
        { formatLog("%s", 5), "<?>" },
        { formatLog("%f", 5), "<?>" },
        { formatLog("%d", 1.5), "<?>" },
        { formatLog("%s", Described { "d" }), "<?>" },
        { formatLog("a %d b %@ c", 1), "a 1 b <?> c" },
        { formatLog("no conversions", 1, 2), "no conversions" },
        { formatLog("trailing %"), "trailing %" },
        { formatLog("trailing %5"), "trailing %5" },
        { formatLog("unknown %k here", 1), "unknown %k here" },
    });
}

TEST(LogFormat, LongOutputIsNotTruncated)
{
    std::string longText(1000, 'x');
    EXPECT_EQ(formatLog("%s!", longText), longText + "!");
    // One digit padded to width 300 gives 299 spaces and the digit.
    EXPECT_EQ(formatLog("%300d", 1).size(), 300u);
}

} // namespace
} // namespace platform
