/*
 * Checks the keyed archiver by writing object graphs and reading them back through
 * KeyedUnarchiver, and by looking at the archive itself. The round-trip tests go through one
 * helper that archives to bytes and decodes them against a set of allowed classes; a small linked
 * node type stands in for client classes and exercises shared and nil references. The layout tests
 * use the property-list form, where UIDs can be inspected directly. The last test pins sizes and
 * digests for a list of samples and ties both output forms together.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/ArchiveSamples.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A node whose link is a shared_ptr, so that two places can hold the same node and a test can tell
// sharing from copying by comparing pointers.
struct Pair {
    std::string name;
    int64_t count = 0;
    std::shared_ptr<Pair> next;

    static const ArchiveClass& archiveClass()
    {
        // The encoder and decoder call archiveClass() again for the next node. That works because
        // they run after this static is initialised; entering the function again during
        // initialisation would be undefined behaviour.
        static const ArchiveClass pairClass = ArchiveClass::make<Pair>("Tests.Pair", { "NSObject" },
            [](const Pair& pair, KeyedArchiver& coder) {
                // The name goes into "$objects" and the node keeps its UID, while the count on the
                // next line is stored inside the node's own dictionary.
                coder.encodeObject(ArchiveObject(Value(pair.name)), "name");
                coder.encodeInt64(pair.count, "count");
                coder.encodeObject(ArchiveObject::instance(pair.next, archiveClass()), "next");
            },
            [](KeyedUnarchiver& coder) -> std::shared_ptr<Pair> {
                ArchiveObject name = coder.decodeObjectOfClass(ArchiveClass::string(), "name");
                // A missing or nil name leaves no string here. Returning null makes the unarchiver
                // fail the whole decode, unless an earlier error is already recorded, which then
                // stays.
                if (!name.stringValue())
                    return nullptr;
                auto pair = std::make_shared<Pair>();
                pair->name = *name.stringValue();
                pair->count = coder.decodeInt64("count");
                // At the last node the reference is UID 0, which decodes to a nil object and ends
                // the chain with a null pointer.
                pair->next = coder.decodeObjectOfClass(archiveClass(), "next").instance<Pair>(archiveClass());
                return pair;
            });
        return pairClass;
    }
};

const ArchiveClassSet plistClasses { &ArchiveClass::string(), &ArchiveClass::number(), &ArchiveClass::data(),
    &ArchiveClass::date(), &ArchiveClass::array(), &ArchiveClass::dictionary() };

// Archives the object and decodes it with the given classes. A failed decode is reported with the
// unarchiver's own description and comes back as nil, so a caller expecting nil depends on the
// check in here to tell the two apart.
ArchiveObject roundTrip(const ArchiveObject& object, const ArchiveClassSet& classes)
{
    auto data = KeyedArchiver::archivedData(object);
    EXPECT_TRUE(data);
    Error error("", 0);
    auto decoded = KeyedUnarchiver::unarchivedObject(classes, std::span<const uint8_t>(*data), &error);
    EXPECT_TRUE(decoded) << error.description();
    return decoded.value_or(ArchiveObject());
}

TEST(KeyedArchiver, PropertyListValuesSurviveARoundTrip)
{
    // Two to the power 63 is one more than int64_t can hold, so that entry passes only if unsigned
    // integers stay unsigned. The nested empty containers and strings cover entries without
    // contents.
    const Value values[] = {
        Value("text"),
        Value(""),
        Value(int64_t(-5)),
        Value(uint64_t(1) << 63),
        Value(2.5),
        Value(true),
        Value(Value::Data { 0, 1, 255 }),
        Value::date(123456.5),
        Value(Value::Array { Value("a"), Value(1), Value(Value::Array {}) }),
        Value(Value::Dictionary { { "k", Value("v") }, { "n", Value(Value::Dictionary { { "x", Value(false) } }) } }),
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.description());
        EXPECT_EQ(roundTrip(ArchiveObject(value), plistClasses).propertyListValue(), value);
    }
}

TEST(KeyedArchiver, WritesTheKeyedArchiveLayout)
{
    // The two strings are separate objects with equal text, so sharing here has to come from
    // comparing contents and not addresses.
    Value archive = KeyedArchiver::archive(ArchiveObject::array({ ArchiveObject(Value("a")), ArchiveObject(Value("a")) }));
    EXPECT_EQ(*archive.find("$archiver"), Value("NSKeyedArchiver"));
    EXPECT_EQ(*archive.find("$version"), Value(100000));
    EXPECT_EQ(archive.find("$top")->find("root")->uidValue(), 1u);
    const Value::Array& objects = *archive.find("$objects")->arrayValue();
    ASSERT_EQ(objects.size(), 4u); // $null, the array, one shared "a", the class record
    EXPECT_EQ(objects[0], Value("$null"));
    EXPECT_EQ(*objects[1].find("NS.objects"), Value(Value::Array { Value::uid(2), Value::uid(2) }));
    EXPECT_EQ(objects[2], Value("a"));
    // UIDs follow the walk: the array takes 1, its element 2, and the class record comes after the
    // elements as 3.
    EXPECT_EQ(*objects[1].find("$class"), Value::uid(3));
    EXPECT_EQ(*objects[3].find("$classname"), Value("NSArray"));
    EXPECT_EQ(*objects[3].find("$classes"), Value(Value::Array { Value("NSArray"), Value("NSObject") }));
}

TEST(KeyedArchiver, InstancesKeepTheirFieldsAndSharing)
{
    auto tail = std::make_shared<Pair>(Pair { "tail", 2, nullptr });
    auto head = std::make_shared<Pair>(Pair { "head", 1, tail });
    // The tail is reachable twice, through the head's link and as the second element.
    ArchiveObject list = ArchiveObject::array({ ArchiveObject::instance(head, Pair::archiveClass()), ArchiveObject::instance(tail, Pair::archiveClass()) });

    // Strings need not be in this set although the nodes hold names: the node's decoder passes its
    // own classes for each key.
    ArchiveObject decoded = roundTrip(list, { &ArchiveClass::array(), &Pair::archiveClass() });
    ASSERT_TRUE(decoded.arrayValue());
    ASSERT_EQ(decoded.arrayValue()->size(), 2u);
    auto decodedHead = (*decoded.arrayValue())[0].instance<Pair>(Pair::archiveClass());
    auto decodedTail = (*decoded.arrayValue())[1].instance<Pair>(Pair::archiveClass());
    ASSERT_TRUE(decodedHead && decodedTail);
    EXPECT_EQ(decodedHead->name, "head");
    EXPECT_EQ(decodedHead->count, 1);
    EXPECT_EQ(decodedTail->name, "tail");
    // This compares addresses, so a second copy of the tail with equal fields would fail. Decoding
    // the head already decodes the tail, and the second element must then get that same object.
    EXPECT_EQ(decodedHead->next, decodedTail);
    EXPECT_EQ(decodedTail->next, nullptr);
}

TEST(KeyedArchiver, ErrorsKeepDomainCodeAndUserInfo)
{
    Error error("Tests.Domain", -7, { { Error::localizedDescriptionKey, Value("it broke") }, { "count", Value(3) } });
    ArchiveObject decoded = roundTrip(ArchiveObject::instance(std::make_shared<Error>(error), ArchiveClass::error()), { &ArchiveClass::error() });
    auto decodedError = decoded.instance<Error>(ArchiveClass::error());
    ASSERT_TRUE(decodedError);
    EXPECT_EQ(*decodedError, error);
}

TEST(KeyedArchiver, NilRootAndNilKeys)
{
    EXPECT_TRUE(roundTrip(ArchiveObject(), plistClasses).isNil());
    auto lone = std::make_shared<Pair>(Pair { "lone", 0, nullptr });
    Value archive = KeyedArchiver::archive(ArchiveObject::instance(lone, Pair::archiveClass()));
    // The root instance has UID 1, right after "$null". Its nil link must be present as UID 0 and
    // not be left out.
    EXPECT_EQ(*(*archive.find("$objects")->arrayValue())[1].find("next"), Value::uid(0));
}

TEST(KeyedArchiver, TextThatIsNotUTF8CannotBeWritten)
{
    std::string reason;
    EXPECT_FALSE(KeyedArchiver::archivedData(ArchiveObject(Value(std::string("\xff\xfe"))), &reason));
    EXPECT_FALSE(reason.empty());
}

// The archives of the samples as the encoder that built property-list values first wrote them.
// Archives are sent to processes of other builds and may be stored, so their bytes must not change.
TEST(KeyedArchiver, WritesTheSameBytesAsBefore)
{
    // Rows are matched to the samples by position and the names are not compared, so a sample
    // added or moved needs the same change here.
    const WrittenBytes written[] = {
        { "nil root", 135, 0x9a6deae012dda6e4ull },
        { "empty array", 219, 0x5f9edba46a79aa2aull },
        { "empty dictionary", 237, 0x5cbe136e95fbd98cull },
        { "empty string", 138, 0x1eadf124677be1fdull },
        { "ASCII string of 15 characters and more", 169, 0xeb4fcd35ae0f362cull },
        { "non-ASCII strings", 264, 0xc377f5a3782f1ecdull },
        { "a string that reads $null", 224, 0x31364e0466c0da41ull },
        { "integers at every width", 395, 0x4001daad638ad61aull },
        { "reals, Booleans, data and a date", 423, 0x16bf0ca86e4ee9d1ull },
        { "nested containers", 401, 0x9382e6775509e77aull },
        { "shared instances and strings", 447, 0x29632bddb27cb0d0ull },
        { "an error with user info", 516, 0xba665e59dfe8cffcull },
        { "keys written out of order and twice", 445, 0x9ba4d83dbfb03518ull },
        { "more than 255 objects", 3310, 0x35f567bb61945981ull },
    };
    const std::vector<ArchiveSample> cases = archiveSamples();
    // Stops the test before the loop can index past the end of the table.
    ASSERT_EQ(std::size(written), cases.size());
    for (size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        std::optional<std::vector<uint8_t>> bytes = KeyedArchiver::archivedData(cases[index].root);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), written[index].size);
        EXPECT_EQ(fnv1aDigest(*bytes), written[index].digest);
        // The property-list form is the same archive, and reads back as the same value.
        EXPECT_EQ(serializePlist(KeyedArchiver::archive(cases[index].root), PlistFormat::binary), bytes);
        EXPECT_EQ(parsePlist(*bytes), KeyedArchiver::archive(cases[index].root));
    }
}

}
} // namespace platform
