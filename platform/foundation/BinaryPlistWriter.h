#pragma once

#include "platform/foundation/FlatIndex.h"
#include "platform/foundation/TextArena.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes a binary property list ("bplist00") in one pass, without building an intermediate
// document: either a whole Value (write) or values added one by one in the order a walk of the
// tree would meet them (containers first, then their elements). Equal strings and keys, small
// integers and UIDs are written once and shared; containers are written in full at every place.
// ASCII text is stored as single bytes, other text as UTF-16. The two ways give the same bytes
// for the same tree.
//
//   BinaryPlistWriter writer(plistDepthLimit);
//   writer.beginDictionary();
//   writer.addString("kind");       // each entry: its key, then its value, keys in byte order
//   writer.addInteger(1);
//   writer.endContainer();
//   auto bytes = writer.finish();
//
// The first value added is the root. The first failure (text that isWritableText refuses, a date
// that isWritableDate refuses, nesting deeper than the limit, a none value) is kept and makes
// finish() fail; what is added after it is ignored. One writer per list, on one thread; write()
// is thread-safe.
class BinaryPlistWriter {
public:
    // The bytes; nullopt with a reason when the tree cannot be written.
    static std::optional<std::vector<uint8_t>> write(const Value&, size_t depthLimit, std::string* failureReason = nullptr);

    // Valid UTF-8 without NUL characters: what a property list (in either format) can hold.
    static bool isWritableText(std::string_view);
    // Finite and within the range of 32-bit seconds, as every reader of the files can take it.
    static bool isWritableDate(double secondsSinceReferenceDate);

    explicit BinaryPlistWriter(size_t depthLimit);

    // A whole value, containers with everything in them.
    void add(const Value&);
    void addString(std::string_view);
    void addInteger(int64_t);
    void addUnsigned(uint64_t);
    void addReal(double);
    void addBoolean(bool);
    void addData(std::span<const uint8_t>);
    void addDate(double secondsSinceReferenceDate);
    void addUID(uint64_t);
    // A container whose elements are the values added until its endContainer().
    void beginArray();
    void beginDictionary();
    void endContainer();

    // The list, after `prefixSize` zero bytes that the caller may fill (a frame's length); nullopt
    // with the first failure's reason.
    std::optional<std::vector<uint8_t>> finish(size_t prefixSize = 0, std::string* failureReason = nullptr) const;

private:
    struct Object {
        uint8_t marker;
        // Scalars: their encoded bytes in m_scalars. Containers: their references in m_references.
        size_t begin;
        size_t end;
    };
    struct Open {
        uint64_t index;
        size_t base;
        uint8_t marker;
    };

    // False, with nothing done, after a failure or past the depth limit.
    bool admit();
    void fail(const char* reason);
    void place(uint64_t index);
    void addScalar(size_t encodedStart);
    void addInteger(uint64_t bits, bool isUnsigned);
    void beginContainer(uint8_t marker);

    const size_t m_depthLimit;
    const char* m_failure = nullptr;
    std::vector<Object> m_objects;
    std::vector<uint64_t> m_references;
    std::string m_scalars;
    // The containers being written, innermost last, and the references of their elements so far.
    std::vector<Open> m_open;
    std::vector<uint64_t> m_pendingReferences;
    // Shared scalars: texts (copies in m_texts), small integers and the UIDs of keyed archives,
    // which are small and dense; notShared where none is written yet.
    static constexpr uint64_t notShared = UINT64_MAX;
    static constexpr size_t sharedIntegerLimit = 256;
    static constexpr size_t sharedUIDLimit = 1 << 16;
    TextArena m_texts;
    FlatIndex<std::string_view> m_strings;
    uint64_t m_integers[sharedIntegerLimit];
    std::vector<uint64_t> m_uids;
};

} // namespace platform
