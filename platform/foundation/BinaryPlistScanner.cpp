/*
 * Walks the objects of a binary property list from its root and gives a reason to refuse it, or
 * nullopt, without building values. The trailer is read into a Graph that the helpers share, then
 * check() goes depth first over a stack of its own, so nesting costs heap and not call stack. An
 * object is expanded once: its node count is kept when its frame is popped and added again
 * wherever another reference leads to it. The helpers look offsets up by index and rely on the
 * caller having compared that index with objectCount.
 */
#include "platform/foundation/BinaryPlistScanner.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr size_t headerSize = 8;
constexpr size_t trailerSize = 32;

uint64_t readBigEndian(const uint8_t* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t index = 0; index < size; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

struct Graph {
    std::span<const uint8_t> bytes;
    size_t offsetSize;
    size_t referenceSize;
    uint64_t objectCount;
    uint64_t root;
    uint64_t tableOffset;
    // First byte of the trailer, the bound against which offsets and counts are compared.
    uint64_t dataEnd;
};

// `start` is a byte offset and `count` a number of references, which for a dictionary is twice its
// pairs; the first `keyCount` of them are keys.
struct References {
    uint64_t start { 0 };
    uint64_t count { 0 };
    uint64_t keyCount { 0 };
};

std::optional<std::string> readTrailer(std::span<const uint8_t> bytes, Graph& graph)
{
    if (bytes.size() < headerSize + trailerSize)
        return "binary property list is truncated";
    const uint8_t* trailer = bytes.data() + bytes.size() - trailerSize;
    graph = { bytes, trailer[6], trailer[7], readBigEndian(trailer + 8, 8), readBigEndian(trailer + 16, 8),
        readBigEndian(trailer + 24, 8), bytes.size() - trailerSize };
    // A width above 8 would not fit the 64-bit results, and an offset width of 0 would divide by
    // zero in the table check below.
    if (graph.offsetSize < 1 || graph.offsetSize > 8 || graph.referenceSize < 1 || graph.referenceSize > 8)
        return "binary property list has an invalid trailer";
    if (graph.objectCount == 0 || graph.root >= graph.objectCount)
        return "binary property list has an invalid root object";
    // Dividing avoids the overflow that objectCount * offsetSize could have. With dataEnd 68,
    // tableOffset 60 and offsetSize 2, at most 4 objects fit. This also bounds the vectors that
    // check() sizes by objectCount.
    if (graph.tableOffset < headerSize || graph.tableOffset > graph.dataEnd
        || graph.objectCount > (graph.dataEnd - graph.tableOffset) / graph.offsetSize)
        return "binary property list has an invalid offset table";
    return std::nullopt;
}

// The references held by an object: none for scalars; array and set elements; dictionary keys then values.
std::optional<References> referencesOf(const Graph& graph, uint64_t object)
{
    uint64_t offset = readBigEndian(graph.bytes.data() + graph.tableOffset + object * graph.offsetSize, graph.offsetSize);
    if (offset < headerSize || offset >= graph.dataEnd)
        return std::nullopt;
    uint8_t marker = graph.bytes[offset];
    uint8_t type = marker >> 4;
    if (type != 0xA && type != 0xC && type != 0xD)
        return References {};
    References references { offset + 1, static_cast<uint64_t>(marker & 0xF) };
    // A low nibble of 0xF means that the count follows as an integer object. The bytes AF 11 01 00
    // give size 2 and count 256, with the references starting at offset + 4.
    if (references.count == 0xF) {
        if (offset + 2 > graph.dataEnd || (graph.bytes[offset + 1] >> 4) != 0x1)
            return std::nullopt;
        size_t size = size_t(1) << (graph.bytes[offset + 1] & 0xF);
        if (size > 8 || offset + 2 + size > graph.dataEnd)
            return std::nullopt;
        references = { offset + 2 + size, readBigEndian(graph.bytes.data() + offset + 2, size) };
    }
    uint64_t perEntry = type == 0xD ? 2 : 1;
    // The count may be any 64-bit number, so it is tested by division before it is doubled below.
    // With 60 bytes left and 2-byte references, a dictionary can have at most 15 pairs.
    if (references.count > (graph.dataEnd - references.start) / graph.referenceSize / perEntry)
        return std::nullopt;
    references.keyCount = type == 0xD ? references.count : 0;
    references.count *= perEntry;
    return references;
}

// Keys must be strings without NUL characters, as a writer could not write them back.
bool isAcceptableKey(const Graph& graph, uint64_t object)
{
    uint64_t offset = readBigEndian(graph.bytes.data() + graph.tableOffset + object * graph.offsetSize, graph.offsetSize);
    if (offset < headerSize || offset >= graph.dataEnd)
        return false;
    uint8_t marker = graph.bytes[offset];
    uint8_t type = marker >> 4;
    if (type != 0x5 && type != 0x6)
        return false;
    uint64_t start = offset + 1;
    uint64_t count = marker & 0xF;
    if (count == 0xF) {
        if (offset + 2 > graph.dataEnd || (graph.bytes[offset + 1] >> 4) != 0x1)
            return false;
        size_t size = size_t(1) << (graph.bytes[offset + 1] & 0xF);
        if (size > 8 || offset + 2 + size > graph.dataEnd)
            return false;
        count = readBigEndian(graph.bytes.data() + offset + 2, size);
        start = offset + 2 + size;
    }
    uint64_t unit = type == 0x6 ? 2 : 1;
    if (count > (graph.dataEnd - start) / unit)
        return false;
    // Whole units are compared, so the UTF-16 unit 00 41 passes although one of its bytes is zero.
    // An empty key passes too.
    for (uint64_t index = 0; index < count; ++index) {
        if (readBigEndian(graph.bytes.data() + start + index * unit, unit) == 0)
            return false;
    }
    return true;
}

struct Frame {
    uint64_t object;
    References references;
    uint64_t next { 0 };
    uint32_t childDepth { 0 };
    uint64_t nodes { 1 };
};

} // namespace

std::optional<std::string> BinaryPlistScanner::check(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit)
{
    Graph graph;
    if (auto failure = readTrailer(bytes, graph))
        return failure;

    enum : uint8_t { unvisited, active, done };
    std::vector<uint8_t> state(graph.objectCount, unvisited);
    std::vector<uint32_t> depth(graph.objectCount, 0);
    std::vector<uint64_t> nodes(graph.objectCount, 0);
    std::vector<Frame> stack;

    auto enter = [&](uint64_t object) -> std::optional<std::string> {
        auto references = referencesOf(graph, object);
        if (!references)
            return "binary property list has an object outside the file";
        // Only objects with references count as a level, so a scalar or an empty container may
        // still sit just below the deepest allowed one.
        if (references->count && stack.size() >= depthLimit)
            return "property list is nested too deeply";
        state[object] = active;
        stack.push_back({ object, *references });
        return std::nullopt;
    };
    if (auto failure = enter(graph.root))
        return failure;
    while (!stack.empty()) {
        // This reference must not be used after enter(), whose push_back may move the frames.
        Frame& frame = stack.back();
        if (frame.next < frame.references.count) {
            uint64_t position = frame.references.start + frame.next++ * graph.referenceSize;
            uint64_t child = readBigEndian(bytes.data() + position, graph.referenceSize);
            if (child >= graph.objectCount)
                return "binary property list refers to a missing object";
            // `next` has already moved past this reference, hence <= and not <: with 3 keys, the
            // values 1 to 3 belong to keys.
            if (frame.next <= frame.references.keyCount && !isAcceptableKey(graph, child))
                return "binary property list has a dictionary key that is not a valid string";
            if (state[child] == active)
                return "binary property list contains a cycle";
            if (state[child] == done) {
                frame.childDepth = std::max(frame.childDepth, depth[child]);
                // Capping at nodeLimit + 1 keeps "too many" recognisable while sums stay small,
                // even when shared objects double the total at each level. With a limit of 100, 60
                // + 60 is kept as 101.
                frame.nodes = std::min<uint64_t>(frame.nodes + nodes[child], nodeLimit + 1);
            } else if (auto failure = enter(child))
                return failure;
            continue;
        }
        uint64_t object = frame.object;
        depth[object] = frame.references.count ? frame.childDepth + 1 : 0;
        nodes[object] = frame.nodes;
        state[object] = done;
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().childDepth = std::max(stack.back().childDepth, depth[object]);
            stack.back().nodes = std::min<uint64_t>(stack.back().nodes + nodes[object], nodeLimit + 1);
        }
    }
    if (nodes[graph.root] > nodeLimit)
        return "property list holds too many values";
    return std::nullopt;
}

} // namespace platform
