/*
 * Exercises decoding of keyed archives with input that must be refused, input at the edge of the
 * limits, and input damaged at random. Small helpers build archives by hand as a Value, so a test
 * can place a wrong UID or a missing field that the archiver would not be asked to write. In these
 * tables a UID is an index into "$objects", entry 0 is "$null" and the root is entry 1 unless the
 * test passes another. Refused archives must answer nullopt; the malformed and mutated ones share
 * the class set `everything`, except where a case narrows it.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace platform {
namespace {

// A minimal archivable class with one required key, used to test how instances, as opposed to
// built-in values, are admitted and decoded.
struct Named {
    std::string name;

    static const ArchiveClass& archiveClass()
    {
        // The class sets hold pointers to this object, so it has to be a single static that lives
        // as long as the program; the first call creates it, which also serves the namespace-scope
        // set below.
        static const ArchiveClass namedClass = ArchiveClass::make<Named>("Tests.Named", { "NSObject" },
            [](const Named& named, KeyedArchiver& coder) { coder.encodeObject(ArchiveObject(Value(named.name)), "name"); },
            [](KeyedUnarchiver& coder) -> std::shared_ptr<Named> {
                // Only a string is accepted under "name". A number there fails the decoding, and
                // an absent key answers nil; both leave stringValue() empty, so the decoder
                // returns nullptr instead of a half-filled Named.
                ArchiveObject name = coder.decodeObjectOfClass(ArchiveClass::string(), "name");
                return name.stringValue() ? std::make_shared<Named>(Named { *name.stringValue() }) : nullptr;
            });
        return namedClass;
    }
};

const ArchiveClassSet everything { &ArchiveClass::string(), &ArchiveClass::number(), &ArchiveClass::data(), &ArchiveClass::date(),
    &ArchiveClass::array(), &ArchiveClass::dictionary(), &ArchiveClass::error(), &Named::archiveClass() };

// Builds the entry that a "$class" UID points to. "$classes" lists the class alone, without
// superclasses.
Value classRecord(const char* name)
{
    return Value(Value::Dictionary { { "$classname", Value(name) }, { "$classes", Value(Value::Array { Value(name) }) } });
}

Value object(Value::Dictionary fields, uint64_t classUID)
{
    // The class UID is not checked here, so a case can point it at nil (0) or past the end of the
    // table (9) on purpose.
    fields.emplace("$class", Value::uid(classUID));
    return Value(std::move(fields));
}

// Wraps an object table in the outer fields of an archive. With { "$null", array, class record }
// the default root, UID 1, is the array, and the array names its class as UID 2.
Value archiveOf(Value::Array objects, Value root = Value::uid(1))
{
    return Value(Value::Dictionary {
        { "$archiver", Value("NSKeyedArchiver") },
        { "$version", Value(100000) },
        { "$top", Value(Value::Dictionary { { "root", root } }) },
        { "$objects", Value(std::move(objects)) },
    });
}

Value uids(std::initializer_list<uint64_t> values)
{
    Value::Array array;
    for (uint64_t value : values)
        array.push_back(Value::uid(value));
    return Value(std::move(array));
}

// An array of `levels` nested arrays; each level refers to the next `fanOut` times.
Value nestedArrays(size_t levels, size_t fanOut)
{
    Value::Array objects { Value("$null") };
    // "$null" takes index 0 and the arrays take 1 to `levels`, so the class record pushed last
    // lands at levels + 1. For nestedArrays(2, 2) the table is: 0 "$null", 1 array of [2, 2], 2
    // empty array, 3 class record.
    uint64_t classUID = levels + 1;
    for (size_t level = 1; level <= levels; ++level) {
        // The innermost array gets no references, which ends the chain inside the table instead of
        // pointing at the class record.
        Value::Array references(level < levels ? fanOut : 0, Value::uid(level + 1));
        objects.push_back(object({ { "NS.objects", Value(std::move(references)) } }, classUID));
    }
    objects.push_back(classRecord("NSArray"));
    return archiveOf(std::move(objects));
}

TEST(KeyedUnarchiver, MalformedArchivesFailWithAnError)
{
    const Value arrayClass = classRecord("NSArray");
    // A case that gives no class set of its own is decoded with `everything`, so its failure comes
    // from the archive's shape and not from a class being left out.
    struct Case {
        const char* name;
        Value archive;
        ArchiveClassSet classes = everything;
    };
    // The table has 262145 numbers, one above the limit of 262144. Root UID 1 is itself a valid,
    // allowed number, so only the size of the table can make this case fail.
    Value tooMany = archiveOf(Value::Array(KeyedUnarchiver::objectLimit + 1, Value(1)));
    // Most cases break a single rule in an otherwise complete archive. In the cycle of two arrays,
    // entry 1 refers to 2 and entry 2 back to 1, with their class at 3. nestedArrays(40, 2) has no
    // cycle and stays under the depth limit, yet 2^39 paths lead to its innermost array, so
    // following each path separately would never finish in practice.
    const Case cases[] = {
        { "not a dictionary", Value("archive") },
        { "another archiver", Value(Value::Dictionary { { "$archiver", Value("Other") } }) },
        { "no objects", Value(Value::Dictionary { { "$archiver", Value("NSKeyedArchiver") } }) },
        { "empty objects", archiveOf({}) },
        { "root is not a UID", archiveOf({ Value("$null"), Value("a") }, Value(1)) },
        { "root out of range", archiveOf({ Value("$null") }, Value::uid(5)) },
        { "array refers to itself", archiveOf({ Value("$null"), object({ { "NS.objects", uids({ 1 }) } }, 2), arrayClass }) },
        { "two arrays in a cycle", archiveOf({ Value("$null"), object({ { "NS.objects", uids({ 2 }) } }, 3), object({ { "NS.objects", uids({ 1 }) } }, 3), arrayClass }) },
        { "no $class", archiveOf({ Value("$null"), Value(Value::Dictionary { { "NS.objects", uids({}) } }) }) },
        { "$class out of range", archiveOf({ Value("$null"), object({ { "NS.objects", uids({}) } }, 9) }) },
        { "$class is nil", archiveOf({ Value("$null"), object({ { "NS.objects", uids({}) } }, 0) }) },
        { "class record without name", archiveOf({ Value("$null"), object({ { "NS.objects", uids({}) } }, 2), Value(Value::Dictionary {}) }) },
        { "unknown class", archiveOf({ Value("$null"), object({}, 2), classRecord("Tests.Unknown") }) },
        { "class not allowed here", archiveOf({ Value("$null"), object({ { "name", Value::uid(3) } }, 2), classRecord("Tests.Named"), Value("n") }), { &ArchiveClass::array() } },
        { "array without objects", archiveOf({ Value("$null"), object({}, 2), arrayClass }) },
        { "array element is not a UID", archiveOf({ Value("$null"), object({ { "NS.objects", Value(Value::Array { Value(2) }) } }, 2), arrayClass }) },
        { "array holds nil", archiveOf({ Value("$null"), object({ { "NS.objects", uids({ 0 }) } }, 2), arrayClass }) },
        { "dictionary keys and objects differ in count", archiveOf({ Value("$null"), object({ { "NS.keys", uids({ 3 }) }, { "NS.objects", uids({}) } }, 2), classRecord("NSDictionary"), Value("k") }) },
        { "dictionary key is a number", archiveOf({ Value("$null"), object({ { "NS.keys", uids({ 3 }) }, { "NS.objects", uids({ 3 }) } }, 2), classRecord("NSDictionary"), Value(4) }) },
        { "date without time", archiveOf({ Value("$null"), object({}, 2), classRecord("NSDate") }) },
        { "raw date in objects", archiveOf({ Value("$null"), Value::date(4) }) },
        { "raw array in objects", archiveOf({ Value("$null"), Value(Value::Array {}) }) },
        { "string stored as a dictionary", archiveOf({ Value("$null"), object({}, 2), classRecord("NSString") }) },
        { "number where only strings are allowed", archiveOf({ Value("$null"), Value(4) }), { &ArchiveClass::string() } },
        { "instance without its required key", archiveOf({ Value("$null"), object({}, 2), classRecord("Tests.Named") }) },
        { "instance key of another class", archiveOf({ Value("$null"), object({ { "name", Value::uid(3) } }, 2), classRecord("Tests.Named"), Value(4) }) },
        { "nesting deeper than the limit", nestedArrays(KeyedUnarchiver::depthLimit + 1, 1) },
        { "a container shared at every level", nestedArrays(40, 2) },
        { "more objects than the limit", tooMany },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts with code 0, so finding 4864 afterwards shows that the decoder filled the error
        // in.
        Error error("", 0);
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectFromArchive(testCase.classes, testCase.archive, &error));
        EXPECT_EQ(error.domain(), KeyedUnarchiver::errorDomain);
        EXPECT_EQ(error.code(), KeyedUnarchiver::readCorruptErrorCode);
    }
}

// Exactly 64 levels must decode, while the table above refuses 65. Together the two fix the
// boundary, so change them along with the comparison in the decoder.
TEST(KeyedUnarchiver, NestingWithinTheLimitIsRead)
{
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectFromArchive(everything, nestedArrays(KeyedUnarchiver::depthLimit, 1)));
}

// Decodes one archive twice. With only the array class allowed, the Named element is refused
// although the root is fine; adding Named to the set makes the same archive readable.
TEST(KeyedUnarchiver, ElementsOfAnArrayMustBeAllowedToo)
{
    auto named = std::make_shared<Named>(Named { "x" });
    Value archive = KeyedArchiver::archive(ArchiveObject::array({ ArchiveObject::instance(named, Named::archiveClass()) }));
    Error error("", 0);
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectFromArchive({ &ArchiveClass::array() }, archive, &error));
    // The reason has to name the refused class, since that is what tells a caller which class its
    // set lacks.
    EXPECT_NE(error.localizedDescription().find("Tests.Named is not allowed"), std::string::npos) << error.description();
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectFromArchive({ &ArchiveClass::array(), &Named::archiveClass() }, archive));
}

TEST(KeyedUnarchiver, TruncatedDataFails)
{
    auto data = *KeyedArchiver::archivedData(ArchiveObject(Value(Value::Array { Value("a"), Value(2) })));
    // Tries every proper prefix, from no bytes to one byte short. A binary property list ends in a
    // trailer that locates its contents, so losing even the last byte must be noticed.
    for (size_t length = 0; length < data.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(everything, std::span(data.data(), length)));
    }
}

// Mutates valid archives at random (bytes of the binary form, and references inside the object
// table) and decodes each; none may crash, hang or leak. Seeded, so a failure repeats.
TEST(KeyedUnarchiver, SurvivesMutatedArchives)
{
    auto named = std::make_shared<Named>(Named { "shared" });
    // The seeds cover different decoders: an array holding one instance twice beside a number, a
    // dictionary with a nested array of real, date and data, and an Error with a dictionary of its
    // own.
    const ArchiveObject seeds[] = {
        ArchiveObject::array({ ArchiveObject::instance(named, Named::archiveClass()), ArchiveObject::instance(named, Named::archiveClass()), ArchiveObject(Value(7)) }),
        ArchiveObject(Value(Value::Dictionary { { "a", Value(Value::Array { Value(1.5), Value::date(3), Value(Value::Data { 1 }) }) } })),
        ArchiveObject::instance(std::make_shared<Error>("D", 3, Value::Dictionary { { "k", Value("v") } }), ArchiveClass::error()),
    };
    std::mt19937 random(20240601);
    // The time limit only decides how far the fixed random sequence is followed; the mutations
    // themselves are the same in each run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t iterations = 0;
    for (; iterations < 20000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        const ArchiveObject& seed = seeds[random() % std::size(seeds)];
        // Odd rounds damage the encoded bytes, which mainly strains the binary reader. Even rounds
        // keep the list well formed and damage the object table, which gets past that reader to
        // the decoder.
        if (iterations % 2) {
            std::vector<uint8_t> bytes = *KeyedArchiver::archivedData(seed);
            size_t edits = 1 + random() % 4;
            // Truncation at position 0 can empty the buffer, and the next edit would then take a
            // remainder by zero.
            for (size_t edit = 0; edit < edits && !bytes.empty(); ++edit) {
                size_t at = random() % bytes.size();
                switch (random() % 4) {
                case 0: bytes[at] ^= uint8_t(1 << (random() % 8)); break;
                case 1: bytes[at] = uint8_t(random()); break;
                // An insertion shifts all later bytes, so stored offsets no longer point where
                // they did.
                case 2: bytes.insert(bytes.begin() + at, uint8_t(random())); break;
                case 3: bytes.resize(at); break;
                }
            }
            // The result is ignored on purpose: some mutations leave a valid archive, so neither
            // success nor failure can be expected.
            KeyedUnarchiver::unarchivedObject(everything, std::span<const uint8_t>(bytes));
        } else {
            Value archive = KeyedArchiver::archive(seed);
            Value::Array objects = *archive.find("$objects")->arrayValue();
            size_t at = random() % objects.size();
            if (const Value::Dictionary* fields = objects[at].dictionaryValue(); fields && !fields->empty()) {
                Value::Dictionary changed = *fields;
                auto field = std::next(changed.begin(), random() % changed.size());
                // The UID ranges from 0 to size + 1, so a table of 5 entries gets 0 to 6, of which
                // 5 and 6 are out of range. The others put a plain integer, an array of one valid
                // UID or a string where the field may expect something else. All the draws are
                // made whichever replacement is picked.
                Value replacements[] = { Value::uid(random() % (objects.size() + 2)), Value(int64_t(random())), uids({ uint64_t(random() % objects.size()) }), Value("$null") };
                field->second = replacements[random() % std::size(replacements)];
                objects[at] = Value(std::move(changed));
            } else {
                // An entry without fields is replaced by a bare UID, which is a reference standing
                // where an object belongs.
                objects[at] = Value::uid(random() % objects.size());
            }
            // `objects` is a copy, so the original archive still supplies the root reference here.
            KeyedUnarchiver::unarchivedObjectFromArchive(everything, archiveOf(std::move(objects), *archive.find("$top")->find("root")));
        }
    }
    // Guards against a run so slow that the deadline ends it before it has tested much.
    EXPECT_GT(iterations, 100u);
}

}
} // namespace platform
