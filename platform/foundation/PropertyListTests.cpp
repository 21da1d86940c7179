/*
 * Checks that property lists survive writing and reading in both formats and that malformed,
 * oversized or unrepresentable input is refused with a reason. Small helpers assemble binary lists
 * byte by byte, so tests can build encodings and damage that the writer would not produce.
 * Expected results come from hand-written values, from libplist as an independent second
 * implementation, and from comparing the in-place view with the reader on the same bytes. The file
 * tests work in a temporary folder, and the mutation tests use fixed random seeds so that their
 * input sequence repeats.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/BinaryPlistView.h"

#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `size` bytes of `value`, most significant first, and drops higher bytes: 0x0102
// with size 2 gives 01 02. `size` may be at most 8, since a shift by 64 bits or more is undefined.
void appendBigEndian(Bytes& bytes, uint64_t value, size_t size)
{
    // The test compares before it decrements, so the unsigned index runs from size - 1 down to 0
    // and the loop ends without using a wrapped value.
    for (size_t index = size; index-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

// A binary plist of pre-encoded objects with 8-byte offsets and 4-byte references.
Bytes binaryPlist(const std::vector<Bytes>& objects, uint64_t root = 0, uint64_t claimedCount = 0)
{
    // The header takes 8 bytes, so the first object lies at offset 8.
    Bytes bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    std::vector<uint64_t> offsets;
    for (const Bytes& object : objects) {
        // Offsets count from the start of the file, so each is taken just before its object is
        // appended.
        offsets.push_back(bytes.size());
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    // Nothing may be appended between here and the offset loop, because the trailer gives this
    // position as the start of the table.
    uint64_t table = bytes.size();
    for (uint64_t offset : offsets)
        appendBigEndian(bytes, offset, 8);
    // The 32-byte trailer starts here: 6 zero bytes, the offset size (8), the reference size (4),
    // then object count, root index and table position at 8 bytes each. Readers find it by
    // counting back from the end, so nothing may follow it.
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(8);
    bytes.push_back(4);
    // Zero stands for the true count, so a caller can overstate or understate the number of
    // objects but cannot claim that there are none.
    appendBigEndian(bytes, claimedCount ? claimedCount : objects.size(), 8);
    appendBigEndian(bytes, root, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

// Encodes an array whose elements are object indexes. Each reference takes 4 bytes, which must
// match the reference size that binaryPlist puts in its trailer. The indexes are not checked, so
// tests can build cycles and dangling references.
Bytes arrayObject(const std::vector<uint32_t>& references)
{
    Bytes object;
    // The low four bits of the marker hold counts up to 14. The value 15 means that an integer
    // object with the real count follows, so 14 elements give 0xAE and 15 already need the long
    // form.
    if (references.size() < 15)
        object.push_back(static_cast<uint8_t>(0xA0 | references.size()));
    else {
        // 0x13 marks an integer of 2^3 = 8 bytes, the count written next.
        object = { 0xAF, 0x13 };
        appendBigEndian(object, references.size(), 8);
    }
    for (uint32_t reference : references)
        appendBigEndian(object, reference, 4);
    return object;
}

// Marker 0x10 is an integer of 2^0 = 1 byte, and that byte holds 5.
const Bytes integerFive { 0x10, 0x05 };

// Holds values that are easy to lose on the way: text that XML must escape, an integer that only
// fits unsigned, a fraction without an exact binary form, and empty containers. The date is in
// whole seconds because the XML form keeps no fraction; a fractional one would break the round
// trip.
Value sampleValue()
{
    return Value(Value::Dictionary {
        { "string", Value("h\xC3\xA9llo \xE2\x9C\x93 <&>") },
        { "empty", Value("") },
        { "negative", Value(-5) },
        { "big", Value(INT64_MAX) },
        { "huge", Value(UINT64_MAX) },
        { "real", Value(0.1) },
        { "yes", Value(true) },
        { "no", Value(false) },
        { "data", Value(Value::Data { 0, 1, 255 }) },
        { "date", Value::date(788918400) },
        { "array", Value(Value::Array { Value(1), Value(Value::Array {}), Value(Value::Dictionary {}) }) },
        { "nested", Value(Value::Dictionary { { "inner", Value("x") } }) },
    });
}

TEST(PropertyList, RoundTripsInBothFormats)
{
    for (PlistFormat format : { PlistFormat::xml, PlistFormat::binary }) {
        SCOPED_TRACE(format == PlistFormat::xml ? "xml" : "binary");
        std::string reason;
        auto bytes = serializePlist(sampleValue(), format, &reason);
        ASSERT_TRUE(bytes) << reason;
        auto value = parsePlist(std::span<const uint8_t>(*bytes), &reason);
        ASSERT_TRUE(value) << reason;
        EXPECT_EQ(*value, sampleValue()) << value->description();
        // UINT64_MAX does not fit a signed integer and -5 does not fit an unsigned one, so the
        // types are checked as well as the values.
        EXPECT_EQ(value->find("huge")->type(), Value::Type::unsignedInteger);
        EXPECT_EQ(value->find("negative")->type(), Value::Type::integer);
    }
}

// Runs on the binary format alone, as XML would cut the fractions off these dates. The fractions
// .5 and .25 are exact in a double, so plain equality is a fair check.
TEST(PropertyList, BinaryKeepsUidsAndFractionalDates)
{
    Value value(Value::Array { Value::uid(12), Value::date(-1.5), Value::date(10.25), Value::date(-3600) });
    auto bytes = serializePlist(value, PlistFormat::binary);
    ASSERT_TRUE(bytes);
    auto parsed = parsePlist(std::span<const uint8_t>(*bytes));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, value) << parsed->description();
}

TEST(PropertyList, ReadsXmlText)
{
    auto value = parsePlist(std::string_view(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>org.example.Tool</string>
  <key>Count</key><integer>-3</integer>
  <key>Flags</key><array><true/><false/><real>2.5</real></array>
  <key>Empty</key><array/>
  <key>Count</key><integer>4</integer>
</dict></plist>)"));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->find("CFBundleIdentifier")->stringValue(), "org.example.Tool");
    // The key appears twice, first with -3 and then with 4, and the later value must win.
    EXPECT_EQ(value->find("Count")->integerValue(), 4);
    EXPECT_EQ(*value->find("Flags"), Value(Value::Array { Value(true), Value(false), Value(2.5) }));
    EXPECT_EQ(value->find("Empty")->arrayValue()->size(), 0u);
}

TEST(PropertyList, ReadsTheWholeXmlSyntax)
{
    struct Case {
        std::string name;
        std::string xml;
        Value expected;
    };
    // Some expectations need working out. The time 23:59:59.75 just before the epoch gives -1, so
    // the fraction is dropped and not rounded up to 0. The base64 is split by whitespace: AAH/
    // decodes to 0, 1, 255 and YQ== to 'a'. The doctype holds a comment with a '>' in it, which
    // must not end the declaration early.
    const std::vector<Case> cases = {
        { "declaration, doctype with an internal subset, comments and instructions",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ELEMENT plist ANY> <!-- > --> ]>\n<!-- a -->"
            "<plist version=\"1.0\"><?pi x?><array><!-- <true/> --><true/></array><!-- b --></plist>\n",
            Value(Value::Array { Value(true) }) },
        { "a bare value", "<string>x</string>", Value("x") },
        { "references and CDATA", "<string>&lt;&amp;&gt;&quot;&apos;&#233;&#x1F50B;<![CDATA[<!--</string>]]></string>",
            Value("<&>\"'\xC3\xA9\xF0\x9F\x94\x8B<!--</string>") },
        { "comment inside text", "<string>a<!-- x -->b</string>", Value("ab") },
        { "empty forms", "<array><string/><dict/><array></array></array>",
            Value(Value::Array { Value(""), Value(Value::Dictionary {}), Value(Value::Array {}) }) },
        { "numbers", "<array><integer> -5 </integer><integer>0x10</integer><integer>18446744073709551615</integer>"
                     "<real>2.5e3</real><real>-infinity</real></array>",
            Value(Value::Array { Value(-5), Value(16), Value(UINT64_MAX), Value(2500.0), Value(-HUGE_VAL) }) },
        { "dates and data", "<array><date>2001-01-01T00:01:00Z</date><date>2000-12-31T23:59:59.75Z</date>"
                            "<data>\n\tAAH/\n\tYQ==\n</data></array>",
            Value(Value::Array { Value::date(60), Value::date(-1), Value(Value::Data { 0, 1, 255, 'a' }) }) },
        { "a keyed-archive UID", "<dict><key>CF$UID</key><integer>7</integer></dict>", Value::uid(7) },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string reason;
        auto value = parsePlist(testCase.xml, &reason);
        ASSERT_TRUE(value) << reason;
        EXPECT_EQ(*value, testCase.expected) << value->description();
    }
}

// The binary reader and writer are our own: libplist, which writes and reads the XML form, checks
// them in both directions.
TEST(PropertyList, BinaryAgreesWithLibplist)
{
    // 300 characters do not fit the marker's four count bits, which forces the long count form.
    std::string longText(300, 'x');
    // Multiples of 7 become one of three repeated texts, the other 257 indexes distinct integers.
    // Even if equal texts are stored once, that makes 257 + 3 + 1 = 261 objects, more than a
    // one-byte reference can number.
    Value::Array many;
    for (int index = 0; index < 300; ++index)
        many.push_back(Value(index % 7 ? Value(index * 1000) : Value("item " + std::to_string(index % 3))));
    // Twenty entries pass the limit of 14 for a count held in the marker, here for a dictionary.
    Value::Dictionary wide;
    for (int index = 0; index < 20; ++index)
        wide.emplace("key " + std::to_string(index), Value(index));
    // The sizes sit on both sides of encoding boundaries: 255 and 256, 65535 and 65536 for integer
    // widths, a text of exactly 15 characters as the first that needs a separate count, and 70000
    // bytes of data for a count above 16 bits. The texts mix plain ASCII with characters inside
    // and outside the 16-bit range.
    const std::vector<std::pair<std::string, Value>> cases = {
        { "sample", sampleValue() },
        { "integers", Value(Value::Array { Value(0), Value(255), Value(256), Value(65535), Value(65536), Value(int64_t(1) << 40), Value(-1), Value(INT64_MIN), Value(UINT64_MAX) }) },
        { "reals", Value(Value::Array { Value(-0.5), Value(1e300), Value(3.0) }) },
        { "texts", Value(Value::Array { Value(""), Value(longText), Value("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8B battery"), Value("fifteen chars!!") }) },
        { "data", Value(Value::Array { Value(Value::Data {}), Value(Value::Data(70000, 0xAB)) }) },
        { "dates", Value(Value::Array { Value::date(0), Value::date(-86400), Value::date(700000000) }) },
        { "many references", Value(std::move(many)) },
        { "wide dictionary", Value(std::move(wide)) },
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        auto ours = serializePlist(value, PlistFormat::binary);
        ASSERT_TRUE(ours);
        plist_t node = nullptr;
        // First direction: libplist decodes our bytes and its XML form is read back, so an error
        // shared by our binary reader and writer would still show.
        plist_from_bin(reinterpret_cast<const char*>(ours->data()), static_cast<uint32_t>(ours->size()), &node);
        ASSERT_TRUE(node);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &xml, &length);
        auto throughLibplist = parsePlist(std::string_view(xml, length));
        plist_to_xml_free(xml);
        ASSERT_TRUE(throughLibplist);
        EXPECT_EQ(*throughLibplist, value) << throughLibplist->description();

        // Second direction: libplist encodes the same node as binary for our reader. The node must
        // therefore live until plist_to_bin has run, and the buffer until parsePlist has returned.
        char* theirs = nullptr;
        plist_to_bin(node, &theirs, &length);
        plist_free(node);
        auto read = parsePlist(std::span(reinterpret_cast<const uint8_t*>(theirs), length));
        plist_to_bin_free(theirs);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, value) << read->description();
    }
}

struct EncodingCase {
    std::string name;
    Bytes bytes;
    std::optional<Value> expected;
};

// One binary list per encoding a reader meets, with the value it holds (none for a refusal).
std::vector<EncodingCase> binaryEncodingCases()
{
    // Builds a UTF-16 text object with big-endian units. The count goes straight into the marker,
    // so it takes at most 14 units; a surrogate pair counts as two.
    auto text16 = [](std::vector<uint16_t> units) {
        Bytes object { static_cast<uint8_t>(0x60 | units.size()) };
        for (uint16_t unit : units)
            appendBigEndian(object, unit, 2);
        return object;
    };
    // Marker 0x14 is an integer of 2^4 = 16 bytes. With the upper eight bytes zero, the lower
    // eight hold an unsigned value that an eight-byte integer, which is signed, could not express.
    Bytes sixteenByte { 0x14 };
    appendBigEndian(sixteenByte, 0, 8);
    appendBigEndian(sixteenByte, UINT64_MAX, 8);
    Bytes float32 { 0x22 };
    // Marker 0x22 is a real of 2^2 = 4 bytes. 2.5 is exact as a float, so widening it to double
    // gives exactly 2.5.
    appendBigEndian(float32, std::bit_cast<uint32_t>(2.5f), 4);
    Bytes key { 0x51, 'k' };
    // A dictionary lists all key references before its value references. The sequence 1, 1, 2, 3
    // thus means key object 1 twice, paired with objects 2 and 3, that is k = 5 and then k = 6.
    Bytes duplicateKeys { 0xD2 };
    for (uint32_t reference : { 1, 1, 2, 3 })
        appendBigEndian(duplicateKeys, reference, 4);
    // Short integers are unsigned, so the single byte FF is 255, while eight-byte ones are signed
    // and end in FE for -2. An unpaired surrogate becomes U+FFFD and does not cause a refusal. Its
    // expected literal is split before "b" because the letter would otherwise be read as part of
    // the hex escape. The text beyond the file claims 255 characters, far more than the bytes that
    // follow.
    return std::vector<EncodingCase> {
        { "one-byte integer", binaryPlist({ { 0x10, 0xFF } }), Value(255) },
        { "two-byte integer", binaryPlist({ { 0x11, 0x01, 0x00 } }), Value(256) },
        { "eight-byte negative", binaryPlist({ { 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE } }), Value(-2) },
        { "sixteen-byte unsigned", binaryPlist({ sixteenByte }), Value(UINT64_MAX) },
        { "float", binaryPlist({ float32 }), Value(2.5) },
        { "true", binaryPlist({ { 0x09 } }), Value(true) },
        { "set as array", binaryPlist({ { 0xC1, 0, 0, 0, 1 }, integerFive }), Value(Value::Array { Value(5) }) },
        { "surrogate pair", binaryPlist({ text16({ 0xD83D, 0xDD0B }) }), Value("\xF0\x9F\x94\x8B") },
        { "unpaired surrogate", binaryPlist({ text16({ 'a', 0xD83D, 'b' }) }), Value("a\xEF\xBF\xBD" "b") },
        { "shared object", binaryPlist({ arrayObject({ 1, 1 }), integerFive }), Value(Value::Array { Value(5), Value(5) }) },
        { "duplicate key keeps the last", binaryPlist({ duplicateKeys, key, integerFive, { 0x10, 0x06 } }), Value(Value::Dictionary { { "k", Value(6) } }) },
        { "null", binaryPlist({ { 0x00 } }), std::nullopt },
        { "unknown type", binaryPlist({ { 0x70 } }), std::nullopt },
        { "integer of 32 bytes", binaryPlist({ { 0x15, 0x01 } }), std::nullopt },
        { "truncated real", binaryPlist({ { 0x23, 0x01 } }), std::nullopt },
        { "text beyond the file", binaryPlist({ { 0x5F, 0x10, 0xFF, 'a' } }), std::nullopt },
        { "key that is a number", binaryPlist({ { 0xD1, 0, 0, 0, 1, 0, 0, 0, 1 }, integerFive }), std::nullopt },
    };
}

TEST(PropertyList, ReadsEveryBinaryEncoding)
{
    for (const EncodingCase& testCase : binaryEncodingCases()) {
        SCOPED_TRACE(testCase.name);
        std::string reason;
        auto value = parsePlist(std::span<const uint8_t>(testCase.bytes), &reason);
        // Compares presence first, so that the value is only dereferenced when both sides have
        // one.
        ASSERT_EQ(value.has_value(), testCase.expected.has_value()) << reason;
        if (value)
            EXPECT_EQ(*value, *testCase.expected) << value->description();
        else
            EXPECT_FALSE(reason.empty());
    }
}

TEST(PropertyList, RefusesHostileInput)
{
    // 100000 arrays, each holding the next, with an integer at the end. A reader that recursed
    // once per level without a limit could exhaust the stack.
    std::vector<Bytes> deepChain;
    for (uint32_t index = 0; index < 100000; ++index)
        deepChain.push_back(arrayObject({ index + 1 }));
    deepChain.push_back(integerFive);
    // Each level refers twice to the next: 2^40 values once libplist copies shared objects.
    std::vector<Bytes> laughs;
    for (uint32_t index = 0; index < 40; ++index)
        laughs.push_back(arrayObject({ index + 1, index + 1 }));
    laughs.push_back(integerFive);
    // A chain of 100 met first near the root, then again at the end of a chain of 200.
    std::vector<Bytes> deepThroughSharing { arrayObject({ 1, 102 }) };
    for (uint32_t index = 1; index <= 100; ++index)
        deepThroughSharing.push_back(arrayObject({ index + 1 }));
    deepThroughSharing.push_back(integerFive);
    // Objects 102 to 301 form the chain of 200, and the last refers back to object 1. That path
    // nests 1 + 200 + 100 = 301 arrays, above plistDepthLimit, though each chain alone stays below
    // it. A check that skips object 1 because it was already visited would miss this.
    for (uint32_t index = 102; index < 301; ++index)
        deepThroughSharing.push_back(arrayObject({ index + 1 }));
    deepThroughSharing.push_back(arrayObject({ 1 }));
    // Claims 2^40 elements but supplies no references, so the count has to be checked against the
    // bytes present before memory is reserved for it.
    Bytes hugeCount { 0xAF, 0x13 };
    appendBigEndian(hugeCount, uint64_t(1) << 40, 8);
    // The arrays are never closed, so the input is both too deep and unfinished.
    std::string deepXml = "<plist>";
    for (int index = 0; index < 100000; ++index)
        deepXml += "<array>";
    // Markup inside CDATA is text: neither a comment opener nor closing tags may hide the nesting.
    auto nested = [](const std::string& prefix, const std::string& open, const std::string& close) {
        // Wraps 250000 levels of `open` and `close` in one outer array, with `prefix` placed
        // before them as its first element.
        std::string xml = "<plist><array>" + prefix;
        for (int index = 0; index < 250000; ++index)
            xml += open;
        for (int index = 0; index < 250000; ++index)
            xml += close;
        return xml + "</array></plist>";
    };
    std::string behindComment = nested("<string><![CDATA[<!--]]></string>", "<array>", "</array>");
    // The closing tags of the outer array and of plist take 8 characters each, so 16 from the end
    // is just inside the outer array. A scanner that ignored CDATA would take everything between
    // the two strings for a comment and see no nesting.
    behindComment.insert(behindComment.size() - 16, "<string><![CDATA[-->]]></string>");
    std::string closingTagsInText;
    // Counted as real tags, these would lower a depth count by 300, more than plistDepthLimit.
    for (int index = 0; index < 300; ++index)
        closingTagsInText += "</array>";
    std::string behindClosingTags = nested("<string><![CDATA[" + closingTagsInText + "]]></string>", "<array>", "</array>");
    std::string deepDictionaries = nested("", "<dict><key>k</key>", "</dict>");
    // Puts the text one level down, as object 1 of an array, so the refusal has to come from an
    // element and not from the root. The count goes into the marker, which limits the text to 14
    // bytes.
    auto binaryString = [](Bytes text) {
        Bytes object { static_cast<uint8_t>(0x50 | text.size()) };
        object.insert(object.end(), text.begin(), text.end());
        return binaryPlist({ arrayObject({ 1 }), object });
    };
    // Marker 0x33 is a date, stored as an eight-byte double of seconds. 1e12 is far outside the
    // 32-bit range.
    Bytes farDate { 0x33 };
    appendBigEndian(farDate, std::bit_cast<uint64_t>(1e12), 8);
    auto bytesOf = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
    Bytes valid = binaryPlist({ arrayObject({ 1 }), integerFive });
    // Cutting 5 bytes shortens the 32-byte trailer, so its fields no longer lie where a reader
    // counts them from the end.
    Bytes truncated(valid.begin(), valid.end() - 5);

    struct Case {
        std::string name;
        Bytes bytes;
    };
    // Several entries miss validity by one step: the integer is one below INT64_MIN, C3 opens a
    // two-byte UTF-8 sequence that never continues, and the UTF-16 text is a single zero unit.
    // Others contradict themselves, such as a list claiming 1000 objects with a table of one.
    const std::vector<Case> cases = {
        { "empty", {} },
        { "garbage", { 'h', 'e', 'l', 'l', 'o' } },
        { "binary header only", { 'b', 'p', 'l', 'i', 's', 't', '0', '0' } },
        { "truncated binary", truncated },
        { "self cycle", binaryPlist({ arrayObject({ 0 }) }) },
        { "two-object cycle", binaryPlist({ arrayObject({ 1 }), arrayObject({ 0 }) }) },
        { "reference out of range", binaryPlist({ arrayObject({ 9 }) }) },
        { "root out of range", binaryPlist({ integerFive }, 3) },
        { "object count beyond table", binaryPlist({ integerFive }, 0, 1000) },
        { "huge element count", binaryPlist({ hugeCount }) },
        { "deep binary nesting", binaryPlist(deepChain) },
        { "exponential sharing", binaryPlist(laughs) },
        { "deep through a shared object", binaryPlist(deepThroughSharing) },
        { "binary string holding a NUL", binaryString({ 'a', 0, 'b' }) },
        { "binary string that is not UTF-8", binaryString({ 'a', 0xC3 }) },
        { "binary UTF-16 string holding a NUL", binaryPlist({ { 0x61, 0x00, 0x00 } }) },
        { "binary date beyond what a plist stores", binaryPlist({ farDate }) },
        { "XML date beyond what a plist stores", bytesOf("<plist><date>2200-01-01T00:00:00Z</date></plist>") },
        { "deep XML nesting", bytesOf(deepXml) },
        { "deep XML behind a comment opener in CDATA", bytesOf(behindComment) },
        { "deep XML behind closing tags in CDATA", bytesOf(behindClosingTags) },
        { "deep XML dictionaries", bytesOf(deepDictionaries) },
        { "unterminated XML", bytesOf("<plist><dict><k") },
        { "unterminated XML comment", bytesOf("<plist><!-- <true/></plist>") },
        { "XML NUL reference", bytesOf("<plist><string>a&#0;b</string></plist>") },
        { "XML raw NUL", Bytes { '<', 's', 't', 'r', 'i', 'n', 'g', '>', 0, '<', '/', 's', 't', 'r', 'i', 'n', 'g', '>' } },
        { "XML text that is not UTF-8", bytesOf("<plist><string>\xC3</string></plist>") },
        { "XML unknown entity", bytesOf("<plist><string>&nbsp;</string></plist>") },
        { "XML mismatched closing tag", bytesOf("<plist><array></dict></plist>") },
        { "XML key without a value", bytesOf("<plist><dict><key>a</key></dict></plist>") },
        { "XML value without a key", bytesOf("<plist><dict><true/></dict></plist>") },
        { "XML container without a key", bytesOf("<plist><dict><array><true/></array></dict></plist>") },
        { "XML element inside a string", bytesOf("<plist><string>a<true/></string></plist>") },
        { "XML unknown element", bytesOf("<plist><set/></plist>") },
        { "XML text outside an element", bytesOf("<plist>hello<true/></plist>") },
        { "XML second value", bytesOf("<plist><true/><false/></plist>") },
        { "XML bad integer", bytesOf("<plist><integer>12x</integer></plist>") },
        { "XML integer out of range", bytesOf("<plist><integer>-9223372036854775809</integer></plist>") },
        { "XML bad date", bytesOf("<plist><date>2001-13-01T00:00:00Z</date></plist>") },
        { "XML bad base64", bytesOf("<plist><data>AB*=</data></plist>") },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The clock runs per case, so an input that is refused only after expanding its shared
        // objects or rescanning its nesting would fail even though the answer is right.
        auto start = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_FALSE(parsePlist(std::span<const uint8_t>(testCase.bytes), &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // The list that was truncated above parses when whole, which shows that the helpers build
    // acceptable lists and that the refusals come from the damage.
    EXPECT_TRUE(parsePlist(std::span<const uint8_t>(valid)));
}

TEST(PropertyList, SerializationRefusesWhatAPlistCannotHold)
{
    struct Case {
        std::string name;
        Value value;
    };
    // The text with a NUL is built with an explicit length of 3, as a plain literal would end at
    // the NUL and leave just "a". The byte FF occurs nowhere in UTF-8, so that entry checks keys
    // as well as values.
    const Case cases[] = {
        { "none", Value() },
        { "none inside", Value(Value::Array { Value(1), Value() }) },
        { "invalid UTF-8", Value("\xC3") },
        { "NUL in text", Value(std::string("a\0b", 3)) },
        { "invalid key", Value(Value::Dictionary { { "\xFF", Value(1) } }) },
        { "date out of range", Value::date(1e12) },
        { "date not finite", Value::date(std::numeric_limits<double>::quiet_NaN()) },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string reason;
        EXPECT_FALSE(serializePlist(testCase.value, PlistFormat::binary, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

class PropertyListFile : public testing::Test {
protected:
    // Must be declared before m_folder, which is initialized from it: members are initialized in
    // declaration order.
    TemporaryDirectory m_temporary;
    const std::filesystem::path& m_folder = m_temporary.path();
};

TEST_F(PropertyListFile, WritesAtomicallyAndReadsBack)
{
    std::string path = (m_folder / "settings.plist").string();
    std::string reason;
    ASSERT_TRUE(writePlistFile(path, sampleValue(), PlistFormat::binary, &reason)) << reason;
    ::chmod(path.c_str(), 0600);
    // The mode was just set to 0600, which differs from the 0644 of a new file, so the check below
    // can tell a kept mode from a default one. The second write also changes the format, which the
    // read has to detect from the content.
    Value replacement(Value::Dictionary { { "k", Value("v") } });
    ASSERT_TRUE(writePlistFile(path, replacement, PlistFormat::xml, &reason)) << reason;
    auto value = readPlistFile(path, &reason);
    ASSERT_TRUE(value) << reason;
    EXPECT_EQ(*value, replacement);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // One entry in the folder means that neither write left its temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(PropertyListFile, FailuresGiveReasonsAndKeepTheOldFile)
{
    std::string path = (m_folder / "settings.plist").string();
    std::string reason;
    // Nothing has been written yet, so this must fail with the system's own error text in the
    // reason.
    EXPECT_FALSE(readPlistFile(path, &reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;

    ASSERT_TRUE(writePlistFile(path, Value("old"), PlistFormat::xml));
    // A none value cannot be serialized, and the failed write must leave the earlier content in
    // place, as the next line checks.
    EXPECT_FALSE(writePlistFile(path, Value(), PlistFormat::xml, &reason));
    EXPECT_EQ(readPlistFile(path), Value("old"));
    EXPECT_FALSE(writePlistFile((m_folder / "missing" / "x.plist").string(), Value(1), PlistFormat::xml, &reason));
    // The path names a folder, which is not a regular file.
    EXPECT_FALSE(readPlistFile(m_folder.string(), &reason));

    // The stream is a temporary destroyed at the end of this statement, so the text is flushed and
    // closed before the file is read.
    std::ofstream((m_folder / "bad.plist").string()) << "<plist><dict><key>a</key>";
    EXPECT_FALSE(readPlistFile((m_folder / "bad.plist").string(), &reason));
    // The reason must name the file for parse errors too, not just for failures to open it.
    EXPECT_NE(reason.find("bad.plist"), std::string::npos) << reason;
}

// Feeds mutated plists to the reader: it must answer (a value or a refusal) without crashing.
TEST(PropertyList, SurvivesMutatedInput)
{
    std::vector<Bytes> seeds;
    for (PlistFormat format : { PlistFormat::xml, PlistFormat::binary })
        seeds.push_back(*serializePlist(sampleValue(), format));
    // sampleValue holds no UID, so a separate seed brings in that encoding along with nested
    // arrays.
    seeds.push_back(*serializePlist(Value(Value::Array { Value::uid(1), Value(Value::Array { Value("a"), Value(2) }) }), PlistFormat::binary));
    std::mt19937 random(20261219);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int iterations = 0;
    // Stops after 20000 rounds or three seconds, whichever comes first, so slow builds still
    // finish.
    for (; iterations < 20000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        Bytes bytes = seeds[random() % seeds.size()];
        int mutations = 1 + random() % 8;
        // A resize to position 0 can empty the buffer; without this check the next round would
        // compute a remainder by zero.
        for (int mutation = 0; mutation < mutations && !bytes.empty(); ++mutation) {
            size_t position = random() % bytes.size();
            // The four mutations overwrite a byte, flip one bit, cut the tail or insert a byte.
            // The last two move what follows or remove the end, which upsets lengths and offsets.
            switch (random() % 4) {
            case 0: bytes[position] = static_cast<uint8_t>(random()); break;
            case 1: bytes[position] ^= static_cast<uint8_t>(1 << (random() % 8)); break;
            case 2: bytes.resize(position); break;
            case 3: bytes.insert(bytes.begin() + position, static_cast<uint8_t>(random())); break;
            }
        }
        (void)parsePlist(std::span<const uint8_t>(bytes));
    }
    // Guards against a pass in which the deadline ended the loop before much had been tried.
    EXPECT_GT(iterations, 100);
}

// Checks every accessor of the view's object against the value that the reader built from it.
void expectSameAnswers(const BinaryPlistView& view, BinaryPlistView::Object object, const Value& value)
{
    // Different types make the rest pointless, so this stops the comparison of the current object.
    // The accessors below are called whatever the type, so the view must also agree on which of
    // them give no answer.
    ASSERT_EQ(view.type(object), value.type()) << value.description();
    EXPECT_EQ(view.integerValue(object), value.integerValue());
    EXPECT_EQ(view.unsignedValue(object), value.unsignedValue());
    EXPECT_EQ(view.boolValue(object), value.boolValue());
    EXPECT_EQ(view.uidValue(object), value.uidValue());
    std::optional<double> real = view.realValue(object);
    ASSERT_EQ(real.has_value(), value.realValue().has_value());
    if (real) {
        // NaN is not equal to itself, so two NaN results are accepted explicitly; mutated bits can
        // produce one.
        EXPECT_TRUE(*real == *value.realValue() || (std::isnan(*real) && std::isnan(*value.realValue())));
    }
    if (const std::string* text = value.stringValue()) {
        EXPECT_TRUE(view.isText(object, *text));
        // One extra character must not match, which catches a comparison that stops at the end of
        // the stored text.
        EXPECT_FALSE(view.isText(object, *text + "x"));
    }
    EXPECT_EQ(view.text(object), value.stringValue() ? std::optional<std::string>(*value.stringValue()) : std::nullopt);
    // Descends element by element. The depth is bounded because the view was opened with
    // plistDepthLimit.
    if (const Value::Array* elements = value.arrayValue()) {
        ASSERT_EQ(view.count(object), elements->size());
        for (size_t index = 0; index < elements->size(); ++index)
            expectSameAnswers(view, view.element(object, index), (*elements)[index]);
    }
    if (const Value::Dictionary* entries = value.dictionaryValue()) {
        for (const auto& [key, entry] : *entries) {
            std::optional<BinaryPlistView::Object> found = view.find(object, key);
            // For a repeated key the value tree holds the last entry, so find must return that one
            // as well.
            ASSERT_TRUE(found) << key;
            expectSameAnswers(view, *found, entry);
        }
        EXPECT_FALSE(view.find(object, "not a key of the list"));
    }
}

// The view takes exactly what the reader takes, refuses the rest with the same reason, and answers
// as the values read: for every encoding, and for mutations of lists that hold every kind.
TEST(BinaryPlistView, AnswersAsTheReaderOfTheSameBytes)
{
    std::vector<Bytes> inputs;
    for (const EncodingCase& testCase : binaryEncodingCases())
        inputs.push_back(testCase.bytes);
    // The second seed adds kinds that sampleValue lacks: a UID and a fractional date. 2^63 is the
    // first integer too large for a signed one.
    const Bytes seeds[] = {
        *serializePlist(sampleValue(), PlistFormat::binary),
        *serializePlist(Value(Value::Dictionary { { "k", Value(Value::Array { Value::uid(1), Value::date(-5.5), Value("\xC3\xA9t\xC3\xA9") }) },
            { "n", Value(uint64_t(1) << 63) }, { "m", Value(int64_t(-3)) } }), PlistFormat::binary),
    };
    std::mt19937 random(20261220);
    // The remainder by 2 picks the seed and the remainder by 3 the number of bit flips, from 0 to
    // 2. Each seed therefore occurs with each number of flips, and a third of the lists stay
    // unchanged.
    for (int iteration = 0; iteration < 4000; ++iteration) {
        Bytes bytes = seeds[iteration % std::size(seeds)];
        for (int mutation = 0, mutations = iteration % 3; mutation < mutations; ++mutation)
            bytes[8 + random() % (bytes.size() - 8)] ^= static_cast<uint8_t>(1 << (random() % 8));
        inputs.push_back(std::move(bytes));
    }
    size_t accepted = 0;
    for (const Bytes& bytes : inputs) {
        std::string readReason, viewReason;
        // Both are called directly with the same limits, not through parsePlist, so their
        // decisions and reasons can be compared one to one.
        std::optional<Value> value = BinaryPlistReader::read(bytes, plistDepthLimit, plistNodeLimit, &readReason);
        std::optional<BinaryPlistView> view = BinaryPlistView::open(bytes, plistDepthLimit, plistNodeLimit, &viewReason);
        ASSERT_EQ(view.has_value(), value.has_value()) << readReason << " / " << viewReason;
        EXPECT_EQ(viewReason, readReason);
        if (!view)
            continue;
        ++accepted;
        // Rebuilds the whole tree from the view; the call after it then checks the accessors
        // object by object.
        EXPECT_EQ(view->value(view->root()), *value);
        expectSameAnswers(*view, view->root(), *value);
    }
    // Without a fair number of accepted lists the comparisons would prove little, as refused input
    // skips them.
    EXPECT_GT(accepted, 100u);
}

} // namespace
} // namespace platform
