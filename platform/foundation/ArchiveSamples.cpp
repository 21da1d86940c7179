/*
 * Builds a fixed list of named object graphs for comparing encoder output, and computes the digest
 * used for that comparison. Node and Odd are small instance classes whose encoders exercise the
 * field types, links, key order and repeated keys; their decoders return nullptr, so both serve
 * writing only. The contents are constants, since a changed value, name or order would no longer
 * match recorded sizes and digests.
 */
#include "platform/foundation/ArchiveSamples.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <string>

namespace platform {

namespace {

// Every kind of field, and a link to another instance.
struct Node {
    std::string name;
    int64_t count = 0;
    double weight = 0;
    bool flag = false;
    // Shared, so one node can be reached by several paths; null ends the chain and is encoded as
    // nil.
    std::shared_ptr<Node> next;

    static const ArchiveClass& archiveClass()
    {
        static const ArchiveClass nodeClass = ArchiveClass::make<Node>("Tests.Node", { "Tests.Base", "NSObject" },
            [](const Node& node, KeyedArchiver& coder) {
                coder.encodeObject(ArchiveObject(Value(node.name)), "name");
                coder.encodeInt64(node.count, "count");
                coder.encodeDouble(node.weight, "weight");
                coder.encodeBool(node.flag, "flag");
                // Runs when a node is encoded, after nodeClass has been initialised. Calling
                // archiveClass() while that static was still being built would re-enter its
                // initialisation, which is undefined.
                coder.encodeObject(ArchiveObject::instance(node.next, archiveClass()), "next");
            },
            [](KeyedUnarchiver&) -> std::shared_ptr<Node> { return nullptr; });
        return nodeClass;
    }
};

// Writes its keys out of order, one of them twice (the second time as a string without an object),
// and keys that sort before and after "$class".
struct Odd {
    static const ArchiveClass& archiveClass()
    {
        // With no ancestors given, classNames() holds just the class's own name.
        static const ArchiveClass oddClass = ArchiveClass::make<Odd>("Tests.Odd", {},
            [](const Odd&, KeyedArchiver& coder) {
                coder.encodeInt64(1, "zeta");
                coder.encodeObject(ArchiveObject(Value("first")), "alpha");
                coder.encodeBool(true, "!bang");
                coder.encodeString("second", "alpha");
                // Negative zero compares equal to 0.0 but has its sign bit set, so a writer that
                // treats the two as one loses a bit.
                coder.encodeDouble(-0.0, "$classy");
                // The key string is destroyed when this statement ends, so an encoder that kept
                // only a view of it would later read freed memory.
                coder.encodeObject(ArchiveObject(Value(Value::Dictionary { { "k", Value(1) } })), std::string("long key written from a temporary string"));
            },
            [](KeyedUnarchiver&) -> std::shared_ptr<Odd> { return nullptr; });
        return oddClass;
    }
};

} // namespace


std::vector<ArchiveSample> archiveSamples()
{
    // The tail comes first because the head links to it. Below, the tail is reached both through
    // the head and directly, and the head is listed twice.
    auto tail = std::make_shared<Node>(Node { "tail", -2, 0.5, true, nullptr });
    auto head = std::make_shared<Node>(Node { "héad ✓", 1, 1e300, false, tail });
    ArchiveObject::Array many;
    // Gives 300 separately made elements with 150 distinct texts: index 150 repeats "item 0", so
    // equal strings lie far apart.
    for (int index = 0; index < 300; ++index)
        many.push_back(ArchiveObject(Value("item " + std::to_string(index % 150))));
    // The integer sample holds 7 once as unsigned and once as signed, and has values on both sides
    // of the one-byte limit (255 and 256). The list of 300 is moved into the last entry, so it
    // must not be used after that.
    return {
        { "nil root", ArchiveObject() },
        { "empty array", ArchiveObject::array({}) },
        { "empty dictionary", ArchiveObject::dictionary({}) },
        { "empty string", ArchiveObject(Value("")) },
        { "ASCII string of 15 characters and more", ArchiveObject(Value("fifteen letters and then some")) },
        { "non-ASCII strings", ArchiveObject::array({ ArchiveObject(Value("Café ✓")), ArchiveObject(Value("😀 astral")), ArchiveObject(Value("Café ✓")) }) },
        { "a string that reads $null", ArchiveObject::array({ ArchiveObject(Value("$null")) }) },
        { "integers at every width", ArchiveObject(Value(Value::Array { Value(INT64_MIN), Value(int64_t(-1)), Value(0), Value(255), Value(256),
            Value(65536), Value(int64_t(1) << 32), Value(INT64_MAX), Value(UINT64_MAX), Value(uint64_t(7)), Value(7) })) },
        { "reals, Booleans, data and a date", ArchiveObject(Value(Value::Array { Value(2.5), Value(-0.0), Value(true), Value(false), Value(true),
            Value(Value::Data {}), Value(Value::Data(40, 0xAB)), Value::date(-1234.25) })) },
        { "nested containers", ArchiveObject(Value(Value::Dictionary { { "list", Value(Value::Array { Value(Value::Array {}), Value(Value::Dictionary { { "list", Value("list") } }) }) },
            { "é", Value(Value::Dictionary {}) }, { "NS.keys", Value("NS.objects") } })) },
        { "shared instances and strings", ArchiveObject::array({ ArchiveObject::instance(head, Node::archiveClass()), ArchiveObject::instance(tail, Node::archiveClass()),
            ArchiveObject::instance(head, Node::archiveClass()), ArchiveObject(Value("tail")) }) },
        { "an error with user info", ArchiveObject::instance(std::make_shared<Error>(Error("Tests.Domain", -7,
            { { Error::localizedDescriptionKey, Value("it broke") }, { "count", Value(3) }, { "when", Value::date(5) } })), ArchiveClass::error()) },
        { "keys written out of order and twice", ArchiveObject::instance(std::make_shared<Odd>(), Odd::archiveClass()) },
        { "more than 255 objects", ArchiveObject::array(std::move(many)) },
    };
}

uint64_t fnv1aDigest(std::span<const uint8_t> bytes)
{
    // The FNV offset basis, which is also the digest of empty input.
    uint64_t hash = 0xcbf29ce484222325;
    // FNV-1a mixes the byte in before multiplying; swapping the two steps gives the different
    // FNV-1 digest. The product wraps modulo 2 to the 64th, as the algorithm intends.
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3;
    return hash;
}


} // namespace platform
