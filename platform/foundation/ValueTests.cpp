/*
 * Checks Value through its public interface. Two tests run tables of cases in a loop, with a
 * scoped trace naming the failing row; the others state single expectations on number conversion,
 * equality and very deep nesting. The deep test builds separate but equal trees, so that
 * comparison cannot stop early at shared storage.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Value, AccessorsAnswerOnlyForTheirType)
{
    struct Case {
        Value value;
        Value::Type type;
    };
    const Case cases[] = {
        { Value(), Value::Type::none },
        { Value("text"), Value::Type::string },
        { Value(-3), Value::Type::integer },
        { Value(3u), Value::Type::unsignedInteger },
        { Value(1.5), Value::Type::real },
        { Value(true), Value::Type::boolean },
        { Value(Value::Data { 1, 2 }), Value::Type::data },
        { Value::date(10), Value::Type::date },
        { Value(Value::Array { Value(1) }), Value::Type::array },
        { Value(Value::Dictionary { { "k", Value(1) } }), Value::Type::dictionary },
        { Value::uid(7), Value::Type::uid },
    };
    // Each accessor is tried on every row, so an accessor that answers for a wrong type fails too.
    // integerValue and unsignedValue are left to the next test, as their answers depend on the
    // number.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(Value::typeName(testCase.type)));
        const Value& value = testCase.value;
        Value::Type type = testCase.type;
        bool integral = type == Value::Type::integer || type == Value::Type::unsignedInteger;
        EXPECT_EQ(value.type(), type);
        EXPECT_EQ(value.isNone(), type == Value::Type::none);
        EXPECT_EQ(value.stringValue() != nullptr, type == Value::Type::string);
        // realValue is the one accessor in this loop that answers for several types: reals and
        // both integer kinds.
        EXPECT_EQ(value.realValue().has_value(), integral || type == Value::Type::real);
        EXPECT_EQ(value.boolValue().has_value(), type == Value::Type::boolean);
        EXPECT_EQ(value.dataValue() != nullptr, type == Value::Type::data);
        EXPECT_EQ(value.dateValue().has_value(), type == Value::Type::date);
        EXPECT_EQ(value.arrayValue() != nullptr, type == Value::Type::array);
        EXPECT_EQ(value.dictionaryValue() != nullptr, type == Value::Type::dictionary);
        EXPECT_EQ(value.uidValue().has_value(), type == Value::Type::uid);
        // Only the dictionary row holds "k"; for the other rows find must return null instead of
        // failing.
        EXPECT_EQ(value.find("k") != nullptr, type == Value::Type::dictionary);
    }
}

TEST(Value, IntegerKindsConvertWhereTheNumberFits)
{
    EXPECT_EQ(Value(-1).integerValue(), -1);
    EXPECT_EQ(Value(-1).unsignedValue(), std::nullopt);
    EXPECT_EQ(Value(UINT64_MAX).integerValue(), std::nullopt);
    EXPECT_EQ(Value(UINT64_MAX).unsignedValue(), UINT64_MAX);
    EXPECT_EQ(Value(uint16_t(100)).integerValue(), 100);
    // INT64_MIN is a power of two, -2^63, so its conversion to double is exact and can be compared
    // directly.
    EXPECT_EQ(Value(INT64_MIN).realValue(), -9223372036854775808.0);
    EXPECT_FALSE(Value(1.0).integerValue());
}

TEST(Value, Equality)
{
    EXPECT_EQ(Value(5), Value(5u));
    // Both hold the same 64 bits, so this fails if equality ever compares raw storage instead of
    // numbers.
    EXPECT_NE(Value(-1), Value(UINT64_MAX));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value::date(3), Value(3.0));
    EXPECT_NE(Value::uid(3), Value(3));
    EXPECT_EQ(Value(), Value());
    // None has no storage at all, while an empty string does.
    EXPECT_NE(Value(), Value(""));
    Value::Dictionary dictionary { { "a", Value(Value::Array { Value("x"), Value(2) }) } };
    // Each Value gets its own copy of the map, so the outer entries are really compared, but the
    // inner array shares storage and matches at once.
    EXPECT_EQ(Value(dictionary), Value(dictionary));
    Value::Dictionary other = dictionary;
    other["b"] = Value(false);
    EXPECT_NE(Value(dictionary), Value(other));
    Value copy = Value(other);
    EXPECT_EQ(copy, Value(other));
}

TEST(Value, Description)
{
    struct Case {
        Value value;
        std::string expected;
    };
    const Case cases[] = {
        { Value(), "nil" },
        { Value("plain text"), "plain text" },
        { Value(-42), "-42" },
        { Value(UINT64_MAX), "18446744073709551615" },
        { Value(0.25), "0.25" },
        { Value(false), "false" },
        { Value(Value::Data { 0x0a, 0xff }), "<0aff>" },
        { Value::date(0), "2001-01-01 00:00:00 +0000" },
        { Value::date(-1), "2000-12-31 23:59:59 +0000" },
        { Value::uid(3), "uid(3)" },
        { Value(Value::Array { Value("a b"), Value("id"), Value(Value::Array {}) }), "[\"a b\", id, []]" },
        { Value(Value::Dictionary { { "name", Value("Pad \"2\"") }, { "level", Value(5) } }),
            "{level = 5; name = \"Pad \\\"2\\\"\";}" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.value.description(), testCase.expected);
    }
    // Of 100 bytes, 64 are printed as 128 digits. The fixed parts add 15 characters, giving 143;
    // only the length is compared, so their order in the literal does not matter.
    EXPECT_EQ(Value(Value::Data(100, 0)).description().size(), std::string("<>... 100 bytes").size() + 128);
}

// A tree far deeper than any reader accepts, as code may build one: comparing, describing and
// freeing it must not recurse once per level.
TEST(Value, DeepTreesAreComparedDescribedAndFreedInConstantStack)
{
    constexpr int depth = 200000;
    auto chain = [](Value leaf) {
        Value value = std::move(leaf);
        // Even levels wrap the value in a dictionary and odd ones in an array, so both container
        // kinds are nested and the outermost, level 199999, is an array.
        for (int level = 0; level < depth; ++level)
            value = Value(level % 2 ? Value(Value::Array { value }) : Value(Value::Dictionary { { "k", value } }));
        return value;
    };
    Value deep = chain(Value(1));
    EXPECT_TRUE(deep == chain(Value(1)));
    // The trees differ only in the innermost leaf, so the comparison has to go through every level
    // before it can answer.
    EXPECT_FALSE(deep == chain(Value(2)));
    std::string description = deep.description();
    // An array level adds 2 characters and a dictionary level 7. The 257 printed levels, 129
    // arrays and 128 dictionaries, plus "..." make 1157, below the limit of 2048.
    EXPECT_LT(description.size(), 8 * Value::describedDepthLimit);
    EXPECT_NE(description.find("..."), std::string::npos);
    // Drops the last reference, so the whole chain is freed here.
    deep = Value();
}

} // namespace
} // namespace platform
