#include "platform/foundation/PropertyList.h"

#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

void appendBigEndian(Bytes& bytes, uint64_t value, size_t size)
{
    for (size_t index = size; index-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

// A binary plist of pre-encoded objects with 8-byte offsets and 4-byte references.
Bytes binaryPlist(const std::vector<Bytes>& objects, uint64_t root = 0, uint64_t claimedCount = 0)
{
    Bytes bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    std::vector<uint64_t> offsets;
    for (const Bytes& object : objects) {
        offsets.push_back(bytes.size());
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    uint64_t table = bytes.size();
    for (uint64_t offset : offsets)
        appendBigEndian(bytes, offset, 8);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(8);
    bytes.push_back(4);
    appendBigEndian(bytes, claimedCount ? claimedCount : objects.size(), 8);
    appendBigEndian(bytes, root, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

Bytes arrayObject(const std::vector<uint32_t>& references)
{
    Bytes object;
    if (references.size() < 15)
        object.push_back(static_cast<uint8_t>(0xA0 | references.size()));
    else {
        object = { 0xAF, 0x13 };
        appendBigEndian(object, references.size(), 8);
    }
    for (uint32_t reference : references)
        appendBigEndian(object, reference, 4);
    return object;
}

const Bytes integerFive { 0x10, 0x05 };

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
        EXPECT_EQ(value->find("huge")->type(), Value::Type::unsignedInteger);
        EXPECT_EQ(value->find("negative")->type(), Value::Type::integer);
    }
}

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
    EXPECT_EQ(value->find("Count")->integerValue(), 4);
    EXPECT_EQ(*value->find("Flags"), Value(Value::Array { Value(true), Value(false), Value(2.5) }));
    EXPECT_EQ(value->find("Empty")->arrayValue()->size(), 0u);
}

TEST(PropertyList, RefusesHostileInput)
{
    std::vector<Bytes> deepChain;
    for (uint32_t index = 0; index < 100000; ++index)
        deepChain.push_back(arrayObject({ index + 1 }));
    deepChain.push_back(integerFive);
    // Each level refers twice to the next: 2^40 values once libplist copies shared objects.
    std::vector<Bytes> laughs;
    for (uint32_t index = 0; index < 40; ++index)
        laughs.push_back(arrayObject({ index + 1, index + 1 }));
    laughs.push_back(integerFive);
    Bytes hugeCount { 0xAF, 0x13 };
    appendBigEndian(hugeCount, uint64_t(1) << 40, 8);
    std::string deepXml = "<plist>";
    for (int index = 0; index < 100000; ++index)
        deepXml += "<array>";
    Bytes valid = binaryPlist({ arrayObject({ 1 }), integerFive });
    Bytes truncated(valid.begin(), valid.end() - 5);

    struct Case {
        std::string name;
        Bytes bytes;
    };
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
        { "deep XML nesting", Bytes(deepXml.begin(), deepXml.end()) },
        { "unterminated XML", { '<', 'p', 'l', 'i', 's', 't', '>', '<', 'd', 'i', 'c', 't', '>', '<', 'k' } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto start = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_FALSE(parsePlist(std::span<const uint8_t>(testCase.bytes), &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    EXPECT_TRUE(parsePlist(std::span<const uint8_t>(valid)));
}

TEST(PropertyList, SerializationRefusesWhatAPlistCannotHold)
{
    struct Case {
        std::string name;
        Value value;
    };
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
    TemporaryDirectory m_temporary;
    const std::filesystem::path& m_folder = m_temporary.path();
};

TEST_F(PropertyListFile, WritesAtomicallyAndReadsBack)
{
    std::string path = (m_folder / "settings.plist").string();
    std::string reason;
    ASSERT_TRUE(writePlistFile(path, sampleValue(), PlistFormat::binary, &reason)) << reason;
    ::chmod(path.c_str(), 0600);
    Value replacement(Value::Dictionary { { "k", Value("v") } });
    ASSERT_TRUE(writePlistFile(path, replacement, PlistFormat::xml, &reason)) << reason;
    auto value = readPlistFile(path, &reason);
    ASSERT_TRUE(value) << reason;
    EXPECT_EQ(*value, replacement);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(PropertyListFile, FailuresGiveReasonsAndKeepTheOldFile)
{
    std::string path = (m_folder / "settings.plist").string();
    std::string reason;
    EXPECT_FALSE(readPlistFile(path, &reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;

    ASSERT_TRUE(writePlistFile(path, Value("old"), PlistFormat::xml));
    EXPECT_FALSE(writePlistFile(path, Value(), PlistFormat::xml, &reason));
    EXPECT_EQ(readPlistFile(path), Value("old"));
    EXPECT_FALSE(writePlistFile((m_folder / "missing" / "x.plist").string(), Value(1), PlistFormat::xml, &reason));
    EXPECT_FALSE(readPlistFile(m_folder.string(), &reason));

    std::ofstream((m_folder / "bad.plist").string()) << "<plist><dict><key>a</key>";
    EXPECT_FALSE(readPlistFile((m_folder / "bad.plist").string(), &reason));
    EXPECT_NE(reason.find("bad.plist"), std::string::npos) << reason;
}

// Feeds mutated plists to the reader: it must answer (a value or a refusal) without crashing.
TEST(PropertyList, SurvivesMutatedInput)
{
    std::vector<Bytes> seeds;
    for (PlistFormat format : { PlistFormat::xml, PlistFormat::binary })
        seeds.push_back(*serializePlist(sampleValue(), format));
    seeds.push_back(*serializePlist(Value(Value::Array { Value::uid(1), Value(Value::Array { Value("a"), Value(2) }) }), PlistFormat::binary));
    std::mt19937 random(20261219);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int iterations = 0;
    for (; iterations < 20000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        Bytes bytes = seeds[random() % seeds.size()];
        int mutations = 1 + random() % 8;
        for (int mutation = 0; mutation < mutations && !bytes.empty(); ++mutation) {
            size_t position = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[position] = static_cast<uint8_t>(random()); break;
            case 1: bytes[position] ^= static_cast<uint8_t>(1 << (random() % 8)); break;
            case 2: bytes.resize(position); break;
            case 3: bytes.insert(bytes.begin() + position, static_cast<uint8_t>(random())); break;
            }
        }
        (void)parsePlist(std::span<const uint8_t>(bytes));
    }
    EXPECT_GT(iterations, 100);
}

} // namespace
} // namespace platform
